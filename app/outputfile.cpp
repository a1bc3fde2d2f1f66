#include "app/outputfile.h"

#include "fileio/replacingfile.h"
#include "fileio/systemerror.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// In a shared folder with the sticky bit only the owner may replace an entry.
bool isOtherUsersEntry(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid != ::geteuid();
}

} // namespace

bool writeOutputFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    // Unbuffered, so that a short write (full disk, size limit) shows here
    // and not in a buffer flush that reports success. The reason is taken
    // before commit(), which forgets it.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (file.write(bytes) != bytes.size()) {
            // The failed write() was the last system call to set errno.
            const int error = errno;
            if (reason)
                *reason = systemErrorText(error, file.errorString());
            file.cancelWriting();
            file.commit();
            return false;
        }
        if (file.commit())
            return true;
    }
    if (reason)
        *reason = file.errorString();
    return false;
}

bool writeNamedOutput(const QString &path, const QByteArray &bytes, OutputReaders readers,
                      QString *reason)
{
    return writeNamedOutput(
        path,
        [&bytes](QIODevice *file) {
            file->write(bytes);
            return true;
        },
        readers, reason);
}

bool writeNamedOutput(const QString &path, const std::function<bool(QIODevice *)> &write,
                      OutputReaders readers, QString *reason)
{
    int error = 0;
    if (writeReplacingFile(path, write, readers == OutputReaders::OwnerOnly ? 0600 : 0666, &error))
        return true;
    if (reason && error != 0)
        *reason = (error == EPERM || error == EACCES) && isOtherUsersEntry(path)
            ? QCoreApplication::translate("OutputFile", "同名的文件属于其他用户，不能替换")
            : systemErrorText(error);
    return false;
}
