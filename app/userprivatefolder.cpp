#include "app/userprivatefolder.h"

#include <QDir>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool isUserPrivateFolder(const QString &path)
{
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

QString userPrivateFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isUserPrivateFolder(runtime))
        return runtime;

    const QString own = QDir::tempPath() + QStringLiteral("/strelk-%1").arg(geteuid());
    // mkdir fails on anything already there, a planted link included; the
    // check below then decides whether what is there can be trusted.
    if (mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return isUserPrivateFolder(own) ? own : QString();
}
