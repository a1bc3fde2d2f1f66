#pragma once

class QFile;
class QString;

// Opens a fresh file at `path` for writing. The drawing goes to a fixed file
// name that another user could anticipate, so whatever stands at that path
// (a link, a second name of some file, a FIFO) is removed rather than
// written through, and the new file is created exclusively; when the old
// entry cannot be removed, nothing is written. `mode` gives the new file's
// permission bits, less the umask: owner-only for drawings, 0666 for the
// files other programs of the user's desktop read.
bool openCadOutput(QFile &file, const QString &path, int mode = 0600);
