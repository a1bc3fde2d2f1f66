// Stands in for the DWG library: writes the entity list it finds on the
// clipboard to the requested file, so a test sees what the library would
// read and where. A path ending in "refuse.dwg" makes it report failure.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

extern "C" Q_DECL_EXPORT bool writeDwg(const char16_t *path)
{
    const QString fileName = QString::fromUtf16(path);
    if (fileName.endsWith(QLatin1String("refuse.dwg")))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QGuiApplication::clipboard()->text().toUtf8());
    return true;
}
