#pragma once

class QFile;
class QString;

// Opens `path` for writing, emptied, without following a link planted there:
// the drawing goes to a fixed file name that another user could anticipate.
// Refuses anything but a plain file of our own with a single name.
bool openCadOutput(QFile &file, const QString &path);
