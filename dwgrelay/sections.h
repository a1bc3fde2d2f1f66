#ifndef DWG_SECTIONS_H
#define DWG_SECTIONS_H

#include "container.h"
#include "objectrecord.h"
#include "writecontext.h"

#include <QByteArray>
#include <QVector>
#include <utility>

namespace dwg {

// Julian day and milliseconds of the day, the DWG form of a date.
struct JulianDate
{
    uint32_t day = 0;
    uint32_t milliseconds = 0;
};
JulianDate julianDate(const QDateTime &utc);

struct Extents
{
    Point3 min { 1e20, 1e20, 1e20 };
    Point3 max { -1e20, -1e20, -1e20 };
};
Extents drawingExtents(const Drawing &drawing);

// A bit-coded section as stored: start sentinel, size, data, CRC-16 of size
// and data, end sentinel.
QByteArray framed(const char *start, const char *end, const BitWriter &data);

// Each builder returns the plaintext of one section.
QByteArray headerSection(const WriteContext &context);
QByteArray classesSection();

struct ObjectsSection
{
    CompressedPages data;
    QVector<std::pair<uint32_t, uint32_t>> offsets; // handle -> offset, ascending handles

    // Places a record after all others; its handle is above theirs.
    void append(const ObjectRecord &record);
};
// Records are placed in ascending handle order.
ObjectsSection objectsSection(const EncodedRecords &records);
QByteArray objectMapSection(const QVector<std::pair<uint32_t, uint32_t>> &offsets);

QByteArray summaryInfoSection(const WriteContext &context);
// The thumbnail container with a header entry and the bitmap; `dataAddress`
// is the file offset where the section's data will lie, as its entries
// record absolute offsets.
QByteArray previewSection(const QByteArray &bitmap, uint32_t dataAddress);
QByteArray appInfoSection();
QByteArray fileDependencySection();
QByteArray revisionHistorySection();
QByteArray freeSpaceSection(const WriteContext &context, int objectCount);
QByteArray templateSection();
QByteArray auxiliaryHeaderSection(const WriteContext &context);

} // namespace dwg

#endif
