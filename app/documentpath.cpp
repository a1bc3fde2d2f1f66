/*
 * Classifies a path by what stat finds there and words that result for the user.
 */
#include "app/documentpath.h"

#include <QFile>

#include <sys/stat.h>

DocumentPath::Kind DocumentPath::kindOf(const QString &path)
{
    struct stat info;
    // Every stat failure counts as Missing, including a dangling link or a parent folder that may
    // not be searched.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return Missing;
    if (S_ISREG(info.st_mode))
        return File;
    if (S_ISDIR(info.st_mode))
        return Folder;
    if (S_ISFIFO(info.st_mode))
        return Pipe;
    if (S_ISSOCK(info.st_mode))
        return Socket;
    return Device;
}

QString DocumentPath::problem(Kind kind)
{
    switch (kind) {
    case File:
        return {};
    case Missing:
        return tr("文件不存在");
    case Folder:
        return tr("是文件夹，不是数据文件");
    case Pipe:
        return tr("是命名管道，不是数据文件");
    case Socket:
        return tr("是套接字，不是数据文件");
    case Device:
        // Shares the return after the switch, which the function needs for values outside the
        // enum.
        break;
    }
    return tr("是设备，不是数据文件");
}
