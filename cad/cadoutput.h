#pragma once

class QFile;
class QString;

// Opens a fresh file at `path` for writing. The drawing goes to a fixed file
// name that another user could anticipate, so whatever stands at that path
// (a link, a second name of some file, a FIFO) is removed rather than
// written through, and the new file is created exclusively; when the old
// entry cannot be removed, nothing is written.
bool openCadOutput(QFile &file, const QString &path);
