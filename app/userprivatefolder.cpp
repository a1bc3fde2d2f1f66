#include "app/userprivatefolder.h"

#include <QDir>
#include <QSysInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates `path` owner-only unless something stands there already, and
// returns it when what stands there now is our private folder.
QString privateFolderAt(const QString &path)
{
    // mkdir fails on anything already there, a planted link included; the
    // check below then decides whether what is there can be trusted.
    if (mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return isUserPrivateFolder(path) ? path : QString();
}

// The user's cache folder as the base-directory convention names it; a
// relative XDG_CACHE_HOME is invalid there and ignored.
QString cacheFolder()
{
    const QString configured = qEnvironmentVariable("XDG_CACHE_HOME");
    return QDir::isAbsolutePath(configured) ? configured
                                            : QDir::homePath() + QStringLiteral("/.cache");
}

// Nobody else may rename or replace entries in it, so a folder we checked
// there stays ours. Links to it are fine: a cache on another disk is common.
bool isOwnUnsharedFolder(const QString &path)
{
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 022) == 0;
}

// Homes shared across machines must not share the folder: each machine's
// instances meet in their own. The name is kept to one path component.
QString hostFolderName()
{
    QString host = QSysInfo::machineHostName();
    for (QChar &c : host) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    return QStringLiteral("strelk-") + host;
}

} // namespace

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

    const QString temporary
        = privateFolderAt(QDir::tempPath() + QStringLiteral("/strelk-%1").arg(geteuid()));
    if (!temporary.isEmpty())
        return temporary;

    // Another local user can take that name first; the user's own cache
    // folder is out of their reach. Every instance tries the same places in
    // the same order, so they still find each other.
    const QString cache = cacheFolder();
    mkdir(QFile::encodeName(cache).constData(), 0700);
    if (!isOwnUnsharedFolder(cache))
        return {};
    return privateFolderAt(cache + QLatin1Char('/') + hostFolderName());
}
