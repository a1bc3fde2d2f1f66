/*
 * Builds a fixed-layout binary record around a drawing's path and publishes it on the clipboard
 * under the format names chosen for the CAD program.
 */
#include "app/cadclipboardrecord.h"

#include "cad/caddialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>

#include <cstring>

namespace CadClipboardRecord {

namespace {
void putUtf16(QByteArray &record, int offset, const QString &text)
{
    // Each unit takes two bytes, low byte first on any host. The terminator comes from the
    // zero-filled record.
    for (int i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), record.data() + offset + 2 * i);
}

void putDouble(QByteArray &record, int offset, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint64>(bits, record.data() + offset);
}
} // namespace

QByteArray build(const QString &drawingPath)
{
    // The longest path, 259 units, ends at byte 518, clear of the next field at 1040. A longer one
    // is refused rather than cut.
    if (drawingPath.size() > maximumPathLength)
        return {};
    QByteArray record(recordSize, '\0');
    putUtf16(record, 0, drawingPath);
    putUtf16(record, 1040, QStringLiteral("R15"));
    putDouble(record, 1056, 0.1);
    putDouble(record, 1064, 0.2);
    putDouble(record, 1072, 0.2);
    return record;
}

QStringList formatNames(int cadProgram)
{
    if (cadProgram == CADDialog::GstarCad)
        return {QStringLiteral("AutoCAD.r18")};
    return {QStringLiteral("AutoCAD.r18"), QStringLiteral("AutoCAD.r22"),
            QStringLiteral("AutoCAD.r16"), QStringLiteral("AutoCAD.r17"),
            QStringLiteral("AutoCAD.r19")};
}

void placeOnClipboard(const QByteArray &record, int cadProgram)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto *mimeData = new QMimeData;
    // Handing the same object over again after each format keeps every
    // format offered.
    for (const QString &format : formatNames(cadProgram)) {
        mimeData->setData(format, record);
        // The clipboard takes ownership of the object, so it is not deleted here.
        clipboard->setMimeData(mimeData);
    }
}

} // namespace CadClipboardRecord
