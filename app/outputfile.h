#pragma once

#include <QByteArray>
#include <QString>

// Writes `bytes` to `path` through a temporary file that replaces the old
// one only when complete, so a failed write leaves nothing half written.
// On failure `reason` receives the system's explanation.
bool writeOutputFile(const QString &path, const QByteArray &bytes, QString *reason);
