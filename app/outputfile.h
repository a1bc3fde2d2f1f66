#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Writes `bytes` to `path`, a name the user chose, through a temporary file
// that replaces the old one only when complete, so a failed write leaves
// nothing half written. On failure `reason` receives the system's
// explanation.
bool writeOutputFile(const QString &path, const QByteArray &bytes, QString *reason);

// Who may read an output the program names itself.
enum class OutputReaders { AsUsual, OwnerOnly };

// Writes `bytes` to `path`, a name the program made up, so that whatever
// stands there is replaced and never written through (a planted link
// included). On failure `reason` says why in the user's words.
bool writeNamedOutput(const QString &path, const QByteArray &bytes, OutputReaders readers,
                      QString *reason);
// The same for an output written as it is made, never held whole: `write`
// puts it on the device it is given. When `write` returns false nothing is
// written, and `reason` keeps what `write` put there unless writing to the
// file failed.
bool writeNamedOutput(const QString &path, const std::function<bool(QIODevice *)> &write,
                      OutputReaders readers, QString *reason);
