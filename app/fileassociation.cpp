#include "app/fileassociation.h"

#include "fileio/replacingfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamWriter>

namespace {

const QString iconIndexKey = QStringLiteral("X-Strelk-DocumentIcon=");

// Hicolor requires 48 pixels; the large one serves high-density screens.
const int iconSizes[] = { 48, 256 };

// The data folder may be the home of another user than the one running
// the program: a link planted at one of our names is replaced, never
// written through. The files are for the whole desktop to read.
bool writeWhole(const QString &path, const QByteArray &content)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && writeReplacingFile(path, content, 0666);
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// Starts `tool` when it is installed and leaves it running on its own.
void runDetached(const QString &tool, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (!program.isEmpty())
        QProcess::startDetached(program, arguments);
}

} // namespace

FileAssociation::FileAssociation(const QString &progId, const QString &typeName,
                                 const QString &extension, int iconIndex)
    : m_progId(progId), m_typeName(typeName), m_extension(extension), m_iconIndex(iconIndex),
      m_programPath(QCoreApplication::applicationFilePath()),
      m_dataFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)),
      m_programName(progId)
{
}

QString FileAssociation::stem() const
{
    return m_progId.toLower().replace(QLatin1Char('.'), QLatin1Char('-'));
}

QString FileAssociation::mimeType() const
{
    return QStringLiteral("application/x-") + stem();
}

// The icon-naming convention for MIME types: the slash becomes a dash.
QString FileAssociation::documentIconName() const
{
    return QString(mimeType()).replace(QLatin1Char('/'), QLatin1Char('-'));
}

QString FileAssociation::applicationIconName(const QString &programPath)
{
    return QFileInfo(programPath).fileName().section(QLatin1Char('.'), 0, 0).toLower();
}

QString FileAssociation::desktopEntryName() const
{
    return stem() + QStringLiteral(".desktop");
}

QString FileAssociation::desktopEntryPath() const
{
    return m_dataFolder + QStringLiteral("/applications/") + desktopEntryName();
}

QString FileAssociation::mimePackagePath() const
{
    return m_dataFolder + QStringLiteral("/mime/packages/") + stem() + QStringLiteral(".xml");
}

// The path is one quoted argument: inside the quotes a backslash escapes
// " ` $ and \, a literal % is doubled, and then the value itself escapes
// every backslash once more. Paths with control characters cannot be
// written; they get an empty line.
QString FileAssociation::execProgram(const QString &programPath)
{
    if (programPath.isEmpty() || hasControlCharacter(programPath))
        return QString();
    QString quoted;
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    QString word = QLatin1Char('"') + quoted + QLatin1Char('"');
    return word.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// The documents follow the program as separate arguments.
QString FileAssociation::execKey() const
{
    return QStringLiteral("Exec=") + execProgram(m_programPath) + QStringLiteral(" %F");
}

QString FileAssociation::desktopEntry() const
{
    QString entry;
    entry += QStringLiteral("[Desktop Entry]\n");
    entry += QStringLiteral("Type=Application\n");
    entry += QStringLiteral("Name=") + m_programName + QLatin1Char('\n');
    entry += QStringLiteral("Comment=") + m_typeName + QLatin1Char('\n');
    entry += execKey() + QLatin1Char('\n');
    entry += QStringLiteral("Icon=") + applicationIconName(m_programPath) + QLatin1Char('\n');
    entry += QStringLiteral("MimeType=") + mimeType() + QStringLiteral(";\n");
    entry += QStringLiteral("Terminal=false\n");
    entry += QStringLiteral("Categories=Science;Geoscience;\n");
    entry += iconIndexKey + QString::number(m_iconIndex) + QLatin1Char('\n');
    return entry;
}

QByteArray FileAssociation::mimePackage() const
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeDefaultNamespace(
        QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    writer.writeStartElement(QStringLiteral("mime-info"));
    writer.writeStartElement(QStringLiteral("mime-type"));
    writer.writeAttribute(QStringLiteral("type"), mimeType());
    writer.writeEmptyElement(QStringLiteral("sub-class-of"));
    writer.writeAttribute(QStringLiteral("type"), QStringLiteral("application/xml"));
    writer.writeTextElement(QStringLiteral("comment"), m_typeName);
    writer.writeEmptyElement(QStringLiteral("icon"));
    writer.writeAttribute(QStringLiteral("name"), documentIconName());
    writer.writeEmptyElement(QStringLiteral("glob"));
    writer.writeAttribute(QStringLiteral("pattern"), QLatin1Char('*') + m_extension);
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

bool FileAssociation::writeIcon(const QString &resource, const QString &context,
                                const QString &name) const
{
    const QImage image(resource);
    if (image.isNull())
        return false;
    for (const int size : iconSizes) {
        const QString path = m_dataFolder + QStringLiteral("/icons/hicolor/%1x%1/").arg(size)
            + context + QLatin1Char('/') + name + QStringLiteral(".png");
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly)
            || !image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    .save(&buffer, "PNG")
            || !writeWhole(path, png))
            return false;
    }
    return true;
}

bool FileAssociation::isCurrent() const
{
    QFile file(desktopEntryPath());
    // Links are followed, but only regular files count: opening a FIFO
    // would wait for a writer, a device might never end.
    if (!QFileInfo(mimePackagePath()).isFile() || !QFileInfo(file.fileName()).isFile()
        || !file.open(QIODevice::ReadOnly))
        return false;
    // Our entry is a few hundred bytes; read no more than a screenful.
    const QStringList lines = QString::fromUtf8(file.read(64 * 1024)).split(QLatin1Char('\n'));
    // Entries of older versions were hidden from the applications menu.
    return lines.contains(execKey()) && lines.contains(iconIndexKey + QString::number(m_iconIndex))
        && !lines.contains(QStringLiteral("NoDisplay=true"));
}

bool FileAssociation::write() const
{
    if (execProgram(m_programPath).isEmpty() || m_dataFolder.isEmpty())
        return false;
    if (!writeWhole(mimePackagePath(), mimePackage()))
        return false;
    if (!m_icons.isEmpty()
        && !writeIcon(m_icons.first(), QStringLiteral("apps"), applicationIconName(m_programPath)))
        return false;
    const QString documentIcon = m_icons.value(m_iconIndex);
    if (!documentIcon.isEmpty()
        && !writeIcon(documentIcon, QStringLiteral("mimetypes"), documentIconName()))
        return false;
    // Last, so that a write that stopped half way is not taken as current.
    return writeWhole(desktopEntryPath(), desktopEntry().toUtf8());
}

void FileAssociation::refreshDatabases() const
{
    runDetached(QStringLiteral("update-mime-database"), { m_dataFolder + QStringLiteral("/mime") });
    runDetached(QStringLiteral("update-desktop-database"),
                { m_dataFolder + QStringLiteral("/applications") });
    runDetached(QStringLiteral("xdg-mime"),
                { QStringLiteral("default"), desktopEntryName(), mimeType() });
    refreshIconCache();
}

QString FileAssociation::iconThemeFolder() const
{
    return m_dataFolder + QStringLiteral("/icons/hicolor");
}

// A theme folder without a current cache is searched for every icon looked
// up in the theme (ours on each start, and any other program's) in each of
// the hundreds of size folders the theme's index lists: some 20 ms of every
// start after the first.
void FileAssociation::refreshIconCache() const
{
    runDetached(QStringLiteral("gtk-update-icon-cache"),
                { QStringLiteral("--force"), QStringLiteral("--ignore-theme-index"),
                  QStringLiteral("--quiet"), iconThemeFolder() });
}

// Readers ignore a cache older than a folder it covers.
bool FileAssociation::iconCacheCurrent() const
{
    const QString folder = iconThemeFolder();
    const QFileInfo cache(folder + QStringLiteral("/icon-theme.cache"));
    if (!cache.isFile())
        return false;
    const QDateTime written = cache.lastModified();
    if (QFileInfo(folder).lastModified() > written)
        return false;
    QDirIterator folders(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        if (QFileInfo(folders.next()).lastModified() > written)
            return false;
    }
    return true;
}
