/*
 * Picks a message for an errno, grouping codes that share a remedy, such as EACCES with EPERM; the
 * fixed texts pass through translate() under one context, so an installed translation can replace
 * them.
 */
#include "fileio/systemerror.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

QString systemErrorText(int error, const QString &fallback)
{
    const char *context = "SystemError";
    switch (error) {
    case 0:
        return fallback;
    case ENOSPC:
        return QCoreApplication::translate(context, "磁盘已满");
    case EDQUOT:
        return QCoreApplication::translate(context, "超出磁盘配额");
    case EFBIG:
        return QCoreApplication::translate(context, "文件超过允许的大小");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate(context, "没有写入权限");
    case EROFS:
        return QCoreApplication::translate(context, "文件系统只读");
    case EISDIR:
        return QCoreApplication::translate(context, "同名的文件夹已存在");
    case ENOENT:
    case ENOTDIR:
        return QCoreApplication::translate(context, "文件夹不存在");
    default:
        // strerror() returns bytes in the locale's encoding, hence the local 8-bit conversion.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}
