#include "app/userfolders.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

bool isAbsolute(const QByteArray &path)
{
    return path.startsWith('/');
}

} // namespace

void ignoreRelativeXdgVariables()
{
    for (const char *name : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                              "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" }) {
        if (qEnvironmentVariableIsSet(name) && !isAbsolute(qgetenv(name)))
            qunsetenv(name);
    }
    // In the search lists only the relative entries go.
    for (const char *name : { "XDG_DATA_DIRS", "XDG_CONFIG_DIRS" }) {
        const QList<QByteArray> folders = qgetenv(name).split(':');
        QList<QByteArray> kept;
        for (const QByteArray &folder : folders) {
            if (isAbsolute(folder))
                kept << folder;
        }
        if (kept.size() == folders.size())
            continue;
        if (kept.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, kept.join(':'));
    }
}

namespace {

// The files QSettings reads for this user: the application's, then the
// organisation's that it falls back on.
QStringList userSettingsFiles()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1Char('/');
    const QString organization = QCoreApplication::organizationName();
    return { folder + organization + QLatin1Char('/') + QCoreApplication::applicationName()
                 + QStringLiteral(".conf"),
             folder + organization + QStringLiteral(".conf") };
}

// Absent, a regular file or a folder: nothing that can hold up the first
// read (QSettings fails to open a folder and reads nothing).
bool isSafeToRead(const QString &path)
{
    const QFileInfo file(path);
    return !file.exists() || file.isFile() || file.isDir();
}

void avoidIrregularSettingsFiles()
{
    for (const QString &path : userSettingsFiles()) {
        if (isSafeToRead(path))
            continue;
        static QTemporaryDir sessionStore;
        // Without a temporary folder the odd file itself stands for the
        // store's folder: nothing can be read or created below it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           sessionStore.isValid() ? sessionStore.path() : path);
        return;
    }
}

} // namespace

void prepareUserFolders()
{
    ignoreRelativeXdgVariables();
    avoidIrregularSettingsFiles();
}
