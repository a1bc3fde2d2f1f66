/*
 * Completes file names by their ending and tries candidate folders in turn for the dialogs.
 */
#include "view/filechoice.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

QString withFileSuffix(const QString &fileName, const QStringList &acceptedSuffixes,
                       const QString &appendedSuffix)
{
    for (const QString &suffix : acceptedSuffixes) {
        if (fileName.endsWith(suffix, Qt::CaseInsensitive))
            return fileName;
    }
    // Another suffix is kept, not replaced: "a.txt" with ".html" appended becomes "a.txt.html".
    return fileName + appendedSuffix;
}

QString dialogStartFolder()
{
    const QString lastPath = QSettings().value(QStringLiteral("lastpath")).toString();
    if (!lastPath.isEmpty() && QFileInfo(lastPath).isDir())
        return lastPath;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The location Qt returns may not exist yet, so it is tested before use.
    const QString folder
        = !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
    return QDir::toNativeSeparators(folder);
}
