#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The 1120-byte record that CAD programs read from the clipboard to paste
// a drawing file, and the clipboard formats it is offered under.
namespace CadClipboardRecord {

constexpr int recordSize = 1120;
// UTF-16 units of the path field, without its terminating zero.
constexpr int maximumPathLength = 259;

// Empty when the path does not fit the record.
QByteArray build(const QString &drawingPath);
QStringList formatNames(int cadProgram);
// Offers the record under every format of the program, as one object.
void placeOnClipboard(const QByteArray &record, int cadProgram);

} // namespace CadClipboardRecord
