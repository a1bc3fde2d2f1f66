#include "fileio/cadoutput.h"

#include <QFile>
#include <QString>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

bool openCadOutput(QFile &file, const QString &path, int mode)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // Removing a link removes the link itself; a failure shows up as EEXIST below.
    ::unlink(name.constData());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode_t(mode));
    if (fd < 0)
        return false;
    return file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
#else
    Q_UNUSED(mode)
    file.setFileName(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
#endif
}
