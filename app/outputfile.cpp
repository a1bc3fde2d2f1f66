#include "app/outputfile.h"

#include "fileio/replacingfile.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace {

// The failures a user can act on, in words; the rest as the system says them.
QString systemErrorText(int error)
{
    const char *context = "OutputFile";
    switch (error) {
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
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace

bool writeOutputFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    // Unbuffered, so that a short write (full disk, size limit) shows here
    // and not in a buffer flush that reports success. The reason is taken
    // before commit(), which forgets it.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (file.write(bytes) != bytes.size()) {
            if (reason)
                *reason = file.errorString();
            file.cancelWriting();
            file.commit();
            return false;
        }
        if (file.commit())
            return true;
    }
    if (reason)
        *reason = file.errorString();
    return false;
}

bool writeNamedOutput(const QString &path, const QByteArray &bytes, OutputReaders readers,
                      QString *reason)
{
    return writeNamedOutput(
        path,
        [&bytes](QIODevice *file) {
            file->write(bytes);
            return true;
        },
        readers, reason);
}

bool writeNamedOutput(const QString &path, const std::function<bool(QIODevice *)> &write,
                      OutputReaders readers, QString *reason)
{
    int error = 0;
    if (writeReplacingFile(path, write, readers == OutputReaders::OwnerOnly ? 0600 : 0666, &error))
        return true;
    if (reason && error != 0)
        *reason = systemErrorText(error);
    return false;
}
