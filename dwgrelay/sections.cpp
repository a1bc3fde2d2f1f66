/*
 * Builds the plaintext bytes of a drawing's sections. Bit-coded data goes through BitWriter and
 * framed(), byte-aligned data through the local RawWriter. The object data and its map work as a
 * pair: objectsSection() lays the encoded records out by handle and notes where each one starts,
 * append() can add further records behind them, and objectMapSection() turns the collected pairs
 * into pages of differences. The map therefore has to be built after the last append(). The other
 * builders share no state and depend only on their arguments.
 */
#include "sections.h"

#include "checksums.h"

#include <algorithm>

namespace dwg {

namespace {

    // As string literals these arrays hold 17 bytes with the terminating zero, so their users pass
    // the length 16 explicitly.
    const char ClassesStart[] = "\x8D\xA1\xC4\xB8\xC4\xA9\xF8\xC5\xC0\xDC\xF4\x5F\xE7\xCF\xB6\x8A";
    const char ClassesEnd[] = "\x72\x5E\x3B\x47\x3B\x56\x07\x3A\x3F\x23\x0B\xA0\x18\x30\x49\x75";
    const char PreviewStart[] = "\x1F\x25\x6D\x07\xD4\x36\x28\x28\x9D\x57\xCA\x3F\x9D\x44\x10\x2B";
    const char PreviewEnd[] = "\xE0\xDA\x92\xF8\x2B\xC9\xD7\xD7\x62\xA8\x35\xC0\x62\xBB\xEF\xD4";

    // AcDb:AcDbObjects begins with this word; object offsets count it.
    constexpr uint32_t ObjectsPrefix = 0x0DCA;
    // Object-map pages hold at most this many bytes with their size field.
    constexpr int MapPageLimit = 2032;

    // DWG version numbers this writer claims in the auxiliary header.
    constexpr uint16_t DwgVersion = 0x19;
    constexpr uint16_t MaintenanceVersion = 0x68;

    // Byte-aligned, little-endian output. The wider methods split down to rc(), low part first:
    // rl(0x0DCA) appends CA 0D 00 00.
    class RawWriter
    {
    public:
        void rc(uint8_t v) { bytes.append(char(v)); }
        void rs(uint16_t v)
        {
            rc(uint8_t(v));
            rc(uint8_t(v >> 8));
        }
        void rl(uint32_t v)
        {
            rs(uint16_t(v));
            rs(uint16_t(v >> 16));
        }
        void rll(uint64_t v)
        {
            rl(uint32_t(v));
            rl(uint32_t(v >> 32));
        }
        void date(const JulianDate &d)
        {
            rl(d.day);
            rl(d.milliseconds);
        }
        // RS character count with the terminator, UTF-16LE, zero terminator.
        void unicode(const QString &text)
        {
            // The count is 16 bits wide and includes the terminator, so a text may have at most
            // 65,534 units. "2.0" becomes the count 4, three units and a zero: 10 bytes.
            rs(uint16_t(text.size() + 1));
            for (QChar c : text)
                rs(c.unicode());
            rs(0);
        }
        QByteArray bytes;
    };

} // namespace

// Both sentinels must be 16 bytes long. The size counts the data alone, and the CRC is taken
// before the sentinels are added, so it doesn't cover them. The frame adds 38 bytes to the data.
QByteArray framed(const char *start, const char *end, const BitWriter &data)
{
    const QByteArray bytes = data.bytes();
    QByteArray sized;
    const uint32_t size = uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i)
        sized.append(char(size >> (8 * i)));
    sized += bytes;
    const uint16_t crc = crc16(sized);
    QByteArray out(start, 16);
    out += sized;
    // The CRC goes low byte first here, the reverse of the object map pages.
    out.append(char(crc & 0xFF));
    out.append(char(crc >> 8));
    out.append(end, 16);
    return out;
}

QByteArray classesSection()
{
    struct ClassEntry
    {
        int number;
        const char *cppName;
        const char *dxfName;
        uint32_t instances;
        int version;
        int maintenance;
    };
    const ClassEntry classes[] = {
        { 500, "AcDbDictionaryWithDefault", "ACDBDICTIONARYWDFLT", 1, 22, 42 },
        { 501, "AcDbPlaceHolder", "ACDBPLACEHOLDER", 1, 22, 42 },
        { 502, "AcDbLayout", "LAYOUT", 2, 22, 42 },
        { 503, "AcDbDictionaryVar", "DICTIONARYVAR", 2, 20, 0 },
    };
    BitWriter d;
    // The highest class number in the table above; a class added there with a higher number has to
    // raise this too.
    d.writeBS(503);
    d.writeRC(0);
    d.writeRC(0);
    d.writeB(true);
    for (const ClassEntry &c : classes) {
        d.writeBS(c.number);
        d.writeBS(0); // proxy flags
        d.writeTV("ObjectDBX Classes");
        d.writeTV(c.cppName);
        d.writeTV(c.dxfName);
        d.writeB(false); // was a zombie
        d.writeBS(0x1F3); // object, not entity
        d.writeBL(c.instances);
        d.writeBS(c.version);
        d.writeBS(c.maintenance);
        d.writeBL(0);
        d.writeBL(0);
    }
    // Fills up the last byte, so that the size and CRC in framed() describe whole bytes.
    d.padToByte();
    // The eight zero bytes follow the end sentinel and count in neither the size nor the CRC.
    return framed(ClassesStart, ClassesEnd, d) + QByteArray(8, '\0');
}

ObjectsSection objectsSection(const EncodedRecords &records)
{
    // Sorts a copy, so `records` keeps its own order. Ascending handles are what lets
    // objectMapSection() store unsigned differences.
    QVector<EncodedRecords::Entry> entries = records.entries();
    std::sort(entries.begin(), entries.end(),
              [](const EncodedRecords::Entry &a, const EncodedRecords::Entry &b) {
                  return a.handle < b.handle;
              });
    ObjectsSection section;
    RawWriter prefix;
    prefix.rl(ObjectsPrefix);
    section.data.append(prefix.bytes);
    for (const EncodedRecords::Entry &entry : entries) {
        // The size before the record is appended is the record's start. The first record gets
        // offset 4, right behind the prefix.
        section.offsets.append({ entry.handle, uint32_t(section.data.size()) });
        section.data.append(records.bytes().mid(entry.offset, entry.size));
    }
    return section;
}

void ObjectsSection::append(const ObjectRecord &record)
{
    // Checked in debug builds only; elsewhere the caller has to keep the order. A lower handle
    // would make the unsigned difference in objectMapSection() wrap around.
    Q_ASSERT(offsets.isEmpty() || record.handle() > offsets.last().first);
    offsets.append({ record.handle(), uint32_t(data.size()) });
    data.append(record.encode());
}

// Stores each pair as its difference from the one before: (1, 4), (5, 104) becomes (1, 4), (4,
// 100). Handles must ascend, while offsets may also go back, as their difference is signed.
QByteArray objectMapSection(const QVector<std::pair<uint32_t, uint32_t>> &offsets)
{
    QByteArray out;
    auto closePage = [&out](const QByteArray &entries) {
        // The size field counts itself but not the CRC, and both are stored high byte first.
        const int size = entries.size() + 2;
        QByteArray page;
        page.append(char(size >> 8));
        page.append(char(size & 0xFF));
        page += entries;
        const uint16_t crc = crc16(page);
        page.append(char(crc >> 8));
        page.append(char(crc & 0xFF));
        out += page;
    };
    QByteArray entries;
    uint32_t lastHandle = 0;
    int64_t lastOffset = 0;
    for (const auto &entry : offsets) {
        // Remembers where this pair starts, so that a pair that overflows the page can be cut off
        // whole and encoded again for the next one. No pair is split between pages.
        const int pageEnd = entries.size();
        appendUnsignedModularChar(entries, entry.first - lastHandle);
        appendModularChar(entries, int64_t(entry.second) - lastOffset);
        // With the two bytes of the size field, this leaves at most 2030 bytes of pairs in a page.
        if (entries.size() + 2 > MapPageLimit) {
            entries.truncate(pageEnd);
            closePage(entries);
            entries.clear();
            // Every page starts again from handle 0 and offset 0.
            appendUnsignedModularChar(entries, entry.first);
            appendModularChar(entries, entry.second);
        }
        // Needed after a page change too: the pair that opened the page is absolute, the next one
        // is again relative to it.
        lastHandle = entry.first;
        lastOffset = entry.second;
    }
    if (!entries.isEmpty())
        closePage(entries);
    // An empty page, size 2 and its CRC, ends the map. An empty list yields just these four bytes.
    closePage({});
    return out;
}

QByteArray summaryInfoSection(const WriteContext &context)
{
    const JulianDate created = julianDate(context.drawing.header.created);
    RawWriter w;
    // Title, subject, author, keywords, comments, last saved by, revision, hyperlink base.
    for (int i = 0; i < 8; ++i) {
        // An empty string here is a count of 1 for the terminator and a single zero byte, unlike
        // the two-byte units of unicode().
        w.rs(1);
        w.rc(0);
    }
    w.date({}); // editing time
    w.date(created);
    w.date(created);
    w.rs(0); // custom properties
    w.rl(0);
    w.rl(0);
    return w.bytes;
}

QByteArray previewSection(const QByteArray &bitmap, uint32_t dataAddress)
{
    // Two entries as AutoCAD writes them: an all-zero header record, then
    // the bitmap; each by code, absolute file offset and size.
    constexpr uint8_t HeaderCode = 1, BitmapCode = 2;
    constexpr uint32_t HeaderDataSize = 80;
    // The entry count takes one byte; an entry takes nine: code 1, address 4, size 4.
    constexpr uint32_t EntriesSize = 1 + 2 * 9;
    // Skips the sentinel, the size field and the entries, 39 bytes. With dataAddress 256 the
    // header record lies at 295 and the bitmap at 375.
    const uint32_t headerAt = dataAddress + 16 + 4 + EntriesSize;
    RawWriter w;
    w.bytes = QByteArray(PreviewStart, 16);
    // Counts from the entry count to the end of the bitmap, without the sentinels. No CRC is
    // written here, unlike in framed().
    w.rl(EntriesSize + HeaderDataSize + uint32_t(bitmap.size()));
    w.rc(2);
    w.rc(HeaderCode);
    w.rl(headerAt);
    w.rl(HeaderDataSize);
    w.rc(BitmapCode);
    w.rl(headerAt + HeaderDataSize);
    w.rl(uint32_t(bitmap.size()));
    w.bytes.append(QByteArray(int(HeaderDataSize), '\0'));
    w.bytes += bitmap;
    w.bytes.append(PreviewEnd, 16);
    return w.bytes;
}

QByteArray appInfoSection()
{
    RawWriter w;
    w.rl(3);
    w.unicode(QStringLiteral("AppInfoDataList"));
    w.rl(2);
    w.bytes.append(QByteArray(16, '\0'));
    w.unicode(QStringLiteral("2.0"));
    w.bytes.append(QByteArray(16, '\0'));
    w.unicode(QStringLiteral("DwgRelay"));
    return w.bytes;
}

QByteArray fileDependencySection()
{
    RawWriter w;
    w.rl(0); // features
    w.rl(0); // files
    return w.bytes;
}

QByteArray revisionHistorySection()
{
    RawWriter w;
    for (uint32_t v : { 0u, 0u, 1u, 0u })
        w.rl(v);
    return w.bytes;
}

// The result is 53 bytes for any drawing; only the object count and the creation date vary.
QByteArray freeSpaceSection(const WriteContext &context, int objectCount)
{
    RawWriter w;
    w.rl(0);
    w.rl(uint32_t(objectCount));
    w.date(julianDate(context.drawing.header.created));
    w.rl(0);
    w.rc(4);
    for (uint64_t v : { 0x32ull, 0x64ull, 0x200ull, 0xFFFFFFFFull })
        w.rll(v);
    return w.bytes;
}

QByteArray templateSection()
{
    RawWriter w;
    w.rs(0); // no description
    w.rs(1); // MEASUREMENT: metric
    return w.bytes;
}

// A fixed layout of 123 bytes in which only the two dates and the handle seed depend on the
// drawing. Fields have no tags, so adding or dropping one shifts the rest.
QByteArray auxiliaryHeaderSection(const WriteContext &context)
{
    const JulianDate created = julianDate(context.drawing.header.created);
    RawWriter w;
    w.rc(0xFF);
    w.rc(0x77);
    w.rc(0x01);
    w.rs(DwgVersion);
    w.rs(MaintenanceVersion);
    w.rl(1); // saves
    w.rl(0xFFFFFFFF);
    w.rs(1);
    w.rs(0);
    w.rl(0);
    for (int i = 0; i < 2; ++i) {
        w.rs(DwgVersion);
        w.rs(MaintenanceVersion);
    }
    for (uint16_t v : { 5, 0x893, 5, 0x893, 0, 1 })
        w.rs(v);
    for (int i = 0; i < 5; ++i)
        w.rl(0);
    w.date(created);
    w.date(created);
    // A seed of 0x7FFFFFFF or more is replaced by 0xFFFFFFFF; a smaller one, such as 0x200, is
    // written as it is.
    w.rl(context.handleSeed < 0x7FFFFFFF ? context.handleSeed : 0xFFFFFFFF);
    w.rl(0); // educational stamp
    w.rs(0);
    w.rs(1);
    for (int i = 0; i < 3; ++i)
        w.rl(0);
    w.rl(1);
    for (int i = 0; i < 4; ++i)
        w.rl(0);
    return w.bytes;
}

} // namespace dwg
