/*
 * Writes a file through a uniquely named temporary beside it, then renames that over the final
 * name. open() must succeed before device() yields anything to write to; commit() then syncs,
 * closes and renames, in that order. It keeps the first failure for systemError(), while failed
 * writes are recorded by the device itself. Dropping the object without a successful commit()
 * closes and removes the temporary. writeReplacingFile() runs the whole sequence;
 * isReadableByOthers() stands apart and inspects permission bits along a path.
 */
#include "fileio/replacingfile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Writes straight to the descriptor and keeps the errno of a failed write,
// which QFile turns into text.
class ReplacingFile::Descriptor : public QIODevice
{
public:
    explicit Descriptor(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    ~Descriptor() override { closeDescriptor(); }

    int fd() const { return m_fd; }
    int writeError() const { return m_writeError; }
    // Returns 0 when the descriptor closed cleanly, else the errno.
    int closeDescriptor()
    {
        if (m_fd < 0)
            return 0;
        const int closed = ::close(m_fd);
        // Forgotten even when close() fails, so the destructor cannot close a number the system
        // may have handed out again.
        m_fd = -1;
        return closed == 0 ? 0 : errno;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const ssize_t written
                = ::write(m_fd, data + done, size_t(qMin<qint64>(size - done, 1 << 30)));
            if (written < 0 && errno == EINTR)
                continue;
            // A write of zero bytes counts as EIO, since retrying it could loop for ever. Bytes
            // already written are still reported; the kept error makes commit() fail.
            if (written <= 0) {
                m_writeError = written < 0 ? errno : EIO;
                return done > 0 ? done : -1;
            }
            done += written;
        }
        return done;
    }

private:
    int m_fd;
    int m_writeError = 0;
};

namespace {

#ifdef Q_OS_UNIX
// A name no other writer uses; a planted entry at it makes the exclusive
// create fail, and the next name is tried.
QByteArray temporaryNameBeside(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    // "a/b.dwg" splits into "a/" and "b.dwg"; the temporary stays in that folder because rename()
    // cannot cross file systems.
    const QByteArray folder = slash < 0 ? QByteArray() : path.left(slash + 1);
    const QByteArray name = slash < 0 ? path : path.mid(slash + 1);
    // Kept below NAME_MAX whatever the final name's length.
    return folder + '.' + name.left(200) + '.'
        + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".part";
}

// An old file of the user's that was made narrower than `mode` stays so.
void keepNarrowerPermissions(int fd, const QByteArray &path, int mode)
{
    struct stat old;
    if (::lstat(path.constData(), &old) != 0 || !S_ISREG(old.st_mode) || old.st_uid != ::geteuid())
        return;
    struct stat fresh;
    if (::fstat(fd, &fresh) != 0)
        return;
    // Bits are only taken away: with mode 0666 and umask 022 a fresh file has 0644; an old 0600
    // narrows it to 0600, while an old 0666 leaves 0644.
    const mode_t narrowed = fresh.st_mode & old.st_mode & mode_t(mode) & 0777;
    if (narrowed != (fresh.st_mode & 0777))
        ::fchmod(fd, narrowed);
}
#endif

} // namespace

ReplacingFile::ReplacingFile(const QString &path) : m_path(path) { }

ReplacingFile::~ReplacingFile()
{
    discard();
}

QIODevice *ReplacingFile::device()
{
    return m_file.get();
}

bool ReplacingFile::open(int mode)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < 16; ++attempt) {
        m_temporary = temporaryNameBeside(name);
        const int fd = ::open(m_temporary.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
        if (fd >= 0) {
            keepNarrowerPermissions(fd, name, mode);
            m_file = std::make_unique<Descriptor>(fd);
            return true;
        }
        // An error other than a taken name ends the loop at once; sixteen taken names leave EEXIST
        // as the error.
        if (errno != EEXIST)
            break;
    }
    m_error = errno;
    // Nothing was created under this name, so discard() must not unlink it.
    m_temporary.clear();
    return false;
#else
    // Other platforms have no links to plant in a user's folder.
    Q_UNUSED(mode)
    m_error = ENOSYS;
    return false;
#endif
}

int ReplacingFile::systemError() const
{
    return (m_error != 0 || !m_file) ? m_error : m_file->writeError();
}

bool ReplacingFile::commit()
{
    if (!m_file)
        return false;
    m_error = m_file->writeError();
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (m_error == 0 && ::fsync(m_file->fd()) != 0)
        m_error = errno;
    const int closeError = m_file->closeDescriptor();
    if (m_error == 0)
        m_error = closeError;
    if (m_error == 0
        && ::rename(m_temporary.constData(), QFile::encodeName(m_path).constData()) != 0)
        m_error = errno;
    if (m_error != 0) {
        discard();
        return false;
    }
    m_file.reset();
    m_temporary.clear();
    return true;
}

void ReplacingFile::discard()
{
    m_file.reset();
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

bool writeReplacingFile(const QString &path, const QByteArray &bytes, int mode, int *systemError)
{
    return writeReplacingFile(
        path,
        [&bytes](QIODevice *device) {
            // The result can be ignored: the device keeps the errno and commit() checks it before
            // renaming.
            device->write(bytes);
            return true;
        },
        mode, systemError);
}

bool writeReplacingFile(const QString &path, const std::function<bool(QIODevice *)> &write,
                        int mode, int *systemError)
{
    ReplacingFile file(path);
    if (file.open(mode) && write(file.device()) && file.commit())
        return true;
    // Read while the device still exists: when `write` itself gave up, m_error is 0 and the
    // device's own error is returned.
    if (systemError)
        *systemError = file.systemError();
    return false;
}

bool isReadableByOthers(const QString &path)
{
#ifdef Q_OS_UNIX
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return false;
    QByteArray real(resolved);
    struct stat info;
    if (::stat(real.constData(), &info) != 0 || !(info.st_mode & S_IROTH))
        return false;
    // Others reach the file only through folders they may search.
    for (int slash = real.lastIndexOf('/'); slash > 0; slash = real.lastIndexOf('/')) {
        // For "/home/u/a.dwg" this checks "/home/u" and then "/home"; the loop ends at slash 0, so
        // the root is checked after it.
        real.truncate(slash);
        if (::stat(real.constData(), &info) != 0 || !(info.st_mode & S_IXOTH))
            return false;
    }
    return ::stat("/", &info) == 0 && (info.st_mode & S_IXOTH);
#else
    Q_UNUSED(path)
    return true;
#endif
}
