#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

// A file whose name the program makes up (an output named after a
// document, in a folder others may write to), written so that whatever
// stands at that name is replaced, never written through: the bytes go to
// a fresh temporary file in the same folder, created exclusively and never
// through a link, which commit() renames over the name. A link at the name
// is replaced by the new file and its target stays untouched. Until
// commit() succeeds the old file stays as it was; an uncommitted temporary
// file is removed.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Creates the temporary file with the permission bits `mode`, less the
    // umask. An old regular file of the user's at the name keeps its own
    // permissions where they are narrower.
    bool open(int mode);
    // Where the content goes, unbuffered, so that a short write (full disk,
    // size limit) shows at once.
    QIODevice *device();
    // Flushes the content to the disk and puts the file in place.
    bool commit();
    // The errno of the call that failed, a write to device() included.
    int systemError() const;

private:
    class Descriptor;

    void discard();

    QString m_path;
    QByteArray m_temporary;
    std::unique_ptr<Descriptor> m_file;
    int m_error = 0;
};

// Writes `bytes` as a ReplacingFile at `path`; on failure `systemError`
// receives the errno of the failing call.
bool writeReplacingFile(const QString &path, const QByteArray &bytes, int mode,
                        int *systemError = nullptr);
// The same for content written as it is made: `write` puts it on the device
// it is given. When `write` returns false nothing is replaced, and
// `systemError` is 0 unless a write to the device failed.
bool writeReplacingFile(const QString &path, const std::function<bool(QIODevice *)> &write,
                        int mode, int *systemError = nullptr);

// Whether a file at `path` can be read by every local user: the file
// grants it, and so does every folder on its real path (links resolved).
bool isReadableByOthers(const QString &path);
