#include "app/outputfile.h"

#include <QSaveFile>

bool writeOutputFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    // Unbuffered, so that a short write (full disk, size limit) shows here
    // and not in a buffer flush that reports success.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size()
        && file.commit())
        return true;
    if (reason)
        *reason = file.errorString();
    return false;
}
