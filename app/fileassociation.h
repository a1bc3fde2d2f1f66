#pragma once

#include <QString>
#include <QStringList>

// A document type registered for this user the freedesktop way, in the
// user's data folder (normally ~/.local/share):
// - mime/packages/<stem>.xml: the MIME type application/x-<stem>, a kind of
//   XML, named by the type name, matched by the extension;
// - icons/hicolor/<size>/mimetypes and apps: the document and program icons;
// - applications/<stem>.desktop: the program, started with the documents;
// and the program made the type's default handler with xdg-mime.
// The stem is the ProgID in lower case with dots as dashes.
class FileAssociation
{
public:
    FileAssociation(const QString &progId, const QString &typeName, const QString &extension,
                    int iconIndex);

    // Defaults: the running program's absolute path; the user's data folder.
    void setProgramPath(const QString &path) { m_programPath = path; }
    void setDataFolder(const QString &folder) { m_dataFolder = folder; }
    // Name shown for the program in "open with" lists.
    void setProgramName(const QString &name) { m_programName = name; }
    // Resource paths of the icons the program carries, the program's own
    // first; the icon index picks the document type's icon among them.
    void setIcons(const QStringList &icons) { m_icons = icons; }

    QString mimeType() const;
    QString desktopEntryName() const;
    QString desktopEntryPath() const;
    QString mimePackagePath() const;
    static QString applicationIconName(const QString &programPath);

    // Current when our desktop entry starts this program file and records
    // the same document icon, and the MIME package is there; both must be
    // regular files (links followed), anything else counts as missing.
    bool isCurrent() const;
    // Writes every file afresh, replacing whatever stands at its name (a
    // link is replaced, not followed); false when one could not be written.
    bool write() const;
    // Refreshes the user's MIME and desktop databases and icon cache and sets
    // the default handler, with whichever of the tools are installed. Does
    // not wait.
    void refreshDatabases() const;
    // Whether the icon theme folder's cache covers every folder in it; a
    // refresh rebuilds it (when the tool is installed). Does not wait.
    bool iconCacheCurrent() const;
    void refreshIconCache() const;

    // The program path as the first word of a desktop entry's Exec value;
    // empty for a path that cannot be written there.
    static QString execProgram(const QString &programPath);

private:
    QString stem() const;
    QString iconThemeFolder() const;
    QString documentIconName() const;
    QString execKey() const;
    QString desktopEntry() const;
    QByteArray mimePackage() const;
    bool writeIcon(const QString &resource, const QString &context, const QString &name) const;

    QString m_progId;
    QString m_typeName;
    QString m_extension;
    int m_iconIndex;
    QString m_programPath;
    QString m_dataFolder;
    QString m_programName;
    QStringList m_icons;
};
