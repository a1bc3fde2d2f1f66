#include "app/desktopshortcut.h"

#include "app/fileassociation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

QString DesktopShortcut::path(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name + QStringLiteral(".desktop");
}

bool DesktopShortcut::create(const QString &folder, const QString &name, const QString &programPath)
{
    const QString exec = FileAssociation::execProgram(programPath);
    // A relative desktop folder (a user-dirs entry without $HOME) would put
    // the launcher wherever the program was started.
    if (!QDir::isAbsolutePath(folder) || exec.isEmpty())
        return false;
    // NewOnly fails on any existing name, a dangling link included, so
    // nothing already there is replaced or followed; the permissions are
    // then set on the open file, not through the name.
    QFile file(path(folder, name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QString entry;
    entry += QStringLiteral("[Desktop Entry]\n");
    entry += QStringLiteral("Type=Application\n");
    entry += QStringLiteral("Name=") + name + QLatin1Char('\n');
    entry += QStringLiteral("Exec=") + exec + QLatin1Char('\n');
    entry += QStringLiteral("Icon=") + FileAssociation::applicationIconName(programPath)
        + QLatin1Char('\n');
    entry += QStringLiteral("Terminal=false\n");
    const QByteArray content = entry.toUtf8();
    if (file.write(content) != content.size()
        || !file.setPermissions(file.permissions() | QFileDevice::ExeOwner
                                | QFileDevice::ExeUser)) {
        file.remove();
        return false;
    }
    file.close();
    // GNOME also wants the launcher marked trusted; without gio (or its
    // daemon) the desktop asks once instead.
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty())
        QProcess::startDetached(gio,
                                { QStringLiteral("set"), file.fileName(),
                                  QStringLiteral("metadata::trusted"), QStringLiteral("true") });
    return true;
}
