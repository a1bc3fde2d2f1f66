/*
 * Reads an AC1018 file back into plain section data and checks the layers on the way.
 * readContainer unmasks the header block, follows it to the page map, then to the section info and
 * the data pages, and leaves the joined plaintext in Container::data. The preview, object map and
 * record readers work on those sections, so it has to run first; BitReader then walks the bits of
 * one record. The bool functions stop at the first mismatch with a message in error, and whatever
 * they had already appended to the output stays there.
 */
#include "containerprobe.h"

#include "dwgrelay/checksums.h"

#include <cstring>

namespace probe {

// Low byte first: 34 12 00 00 gives 0x1234. Nothing is range-checked, so the caller must have four
// bytes from at onwards.
uint32_t readRL(const QByteArray &bytes, int at)
{
    uint32_t v = 0;
    // The cast to uint8_t keeps a byte of 0x80 or more from spreading its sign over the higher
    // bytes.
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return v;
}

static uint64_t readRLL(const QByteArray &bytes, int at)
{
    return uint64_t(readRL(bytes, at)) | uint64_t(readRL(bytes, at + 4)) << 32;
}

QByteArray decompress(const QByteArray &in, int expectedSize, QString *error)
{
    QByteArray out;
    int pos = 0;
    // End of input is -1 and not a byte value, so it stays distinct from 0xFF.
    auto next = [&]() -> int { return pos < in.size() ? uint8_t(in[pos++]) : -1; };
    // Each zero byte adds 255 and the first other byte closes the sum: with base 18, the bytes 00
    // 00 05 give 255 + 255 + 5 + 18 = 533.
    auto extended = [&](int base) {
        int total = 0;
        int b;
        while ((b = next()) == 0)
            total += 255;
        return b < 0 ? -1 : total + b + base;
    };
    // Ops 1 to 15 stand for 4 to 18 literals; op 0 continues from 19 with extra bytes. A cut-off
    // length comes back as -1, which copyLiterals refuses.
    auto literalLength = [&](int op) { return op ? op + 3 : extended(18); };
    auto copyLiterals = [&](int count) {
        if (count < 0 || pos + count > in.size())
            return false;
        out.append(in.constData() + pos, count);
        pos += count;
        return true;
    };
    auto fail = [&](const QString &why) {
        *error = why;
        return QByteArray();
    };

    int op = next();
    if (op < 0 || (op & 0xF0) != 0)
        return fail(QStringLiteral("stream does not open with a literal run"));
    if (!copyLiterals(literalLength(op)))
        return fail(QStringLiteral("first literal run overruns the input"));
    op = next();
    for (;;) {
        if (op < 0)
            return fail(QStringLiteral("stream ends without 0x11"));
        if (op == 0x11)
            break;
        int length, distance, literals;
        // Short copy: length 3 to 14, distance up to 0x400. Op 0x4D with next byte 2 copies 3
        // bytes from 12 back, ((3 | 8) + 1), and 1 literal follows.
        if (op >= 0x40) {
            length = (op >> 4) - 1;
            const int b2 = next();
            distance = (((op >> 2) & 3) | (b2 << 2)) + 1;
            literals = op & 3;
        } else if (op >= 0x20) {
            // Low five bits of 1 to 31 mean lengths 3 to 33; zero extends from 34 up. The two
            // distance bytes carry 14 bits plus the literal count, so the reach is 0x4000.
            length = (op & 0x1F) ? (op & 0x1F) + 2 : extended(0x1F) + 2;
            const int b1 = next(), b2 = next();
            distance = ((b1 >> 2) | (b2 << 6)) + 1;
            literals = b1 & 3;
        } else if (op >= 0x10) {
            // Far copy: the distance starts at 0x4000, or at 0x8000 when bit 3 of the op is set.
            // Op 0x11 never gets here because it ends the stream.
            length = (op & 7) ? (op & 7) + 2 : extended(7) + 2;
            const int b1 = next(), b2 = next();
            distance = ((b1 >> 2) | (b2 << 6)) + 0x4000 + ((op & 8) ? 0x4000 : 0);
            literals = b1 & 3;
        } else {
            return fail(QStringLiteral("literal length where an op was due at %1").arg(pos - 1));
        }
        if (distance > out.size())
            return fail(QStringLiteral("copy reaches before the start at %1").arg(pos));
        // Byte by byte, since source and target may overlap: the size grows with each append, so
        // distance 1 and length 5 repeat the last byte five times.
        for (int i = 0; i < length; ++i)
            out.append(out[out.size() - distance]);
        // One to three literals are counted in the copy op itself, and then another copy op must
        // follow. Only a count of zero allows a separate run of four or more, which is why a byte
        // below 0x10 at the top of the loop is an error.
        if (literals) {
            if (!copyLiterals(literals))
                return fail(QStringLiteral("literals overrun the input"));
            op = next();
        } else {
            op = next();
            if (op >= 0 && (op & 0xF0) == 0) {
                if (!copyLiterals(literalLength(op)))
                    return fail(QStringLiteral("literal run overruns the input"));
                op = next();
            }
        }
    }
    // AutoCAD counts two zero bytes after the terminator.
    if (pos + 2 != in.size() || in[pos] != 0 || in[pos + 1] != 0)
        return fail(QStringLiteral("terminator not followed by exactly 00 00"));
    // A negative expectedSize switches this check off.
    if (expectedSize >= 0 && out.size() != expectedSize)
        return fail(
            QStringLiteral("decompressed %1 bytes, expected %2").arg(out.size()).arg(expectedSize));
    return out;
}

// Loads a page map or section info page: a 20-byte header in the clear, then the compressed data.
// An empty result counts as failure, because that is how decompress reports one.
static bool readSystemPage(const QByteArray &file, uint32_t address, uint32_t type,
                           QByteArray *plain, QString *error)
{
    if (address + 20 > uint32_t(file.size())) {
        *error = QStringLiteral("system page beyond the end");
        return false;
    }
    QByteArray header = file.mid(int(address), 20);
    if (readRL(header, 0) != type) {
        *error = QStringLiteral("system page type %1").arg(readRL(header, 0), 0, 16);
        return false;
    }
    const uint32_t plainSize = readRL(header, 4);
    const uint32_t storedSize = readRL(header, 8);
    const uint32_t checksum = readRL(header, 16);
    const QByteArray stored = file.mid(int(address) + 20, int(storedSize));
    // The checksum was taken with its own field zero, so the field is cleared after its value has
    // been read.
    for (int i = 16; i < 20; ++i)
        header[i] = 0;
    // The header's sum is the seed for the data's sum, so one value covers both.
    if (dwg::pageChecksum(dwg::pageChecksum(0, header), stored) != checksum) {
        *error = QStringLiteral("system page checksum");
        return false;
    }
    *plain = decompress(stored, int(plainSize), error);
    return !plain->isEmpty();
}

bool readContainer(const QByteArray &file, Container *c, QString *error)
{
    if (file.size() < 0x100 || !file.startsWith("AC1018")) {
        *error = QStringLiteral("not an AC1018 file");
        return false;
    }
    // XOR with the same stream both masks and unmasks the block.
    const QByteArray stream = dwg::headerStream(0, 0x6C);
    QByteArray block = file.mid(0x80, 0x6C);
    for (int i = 0; i < 0x6C; ++i)
        block[i] = char(block[i] ^ stream[i]);
    c->headerBlock = block;
    const uint32_t storedCrc = readRL(block, 0x68);
    // The CRC-32 covers the whole block with its own four bytes set to zero.
    QByteArray zeroed = block;
    zeroed.replace(0x68, 4, QByteArray(4, '\0'));
    if (!block.startsWith(QByteArray("AcFssFcAJMB\0", 12)) || dwg::crc32(zeroed) != storedCrc) {
        *error = QStringLiteral("file header block id or CRC-32");
        return false;
    }
    const uint64_t secondHeader = readRLL(block, 0x34);
    // Both copies are compared as they lie in the file, still masked.
    if (file.mid(int(secondHeader), 0x6C) != file.mid(0x80, 0x6C)) {
        *error = QStringLiteral("second header copy differs");
        return false;
    }

    QByteArray map;
    // The header block stores this address relative to 0x100, where the pages begin.
    if (!readSystemPage(file, uint32_t(readRLL(block, 0x54) + 0x100), 0x41630E3B, &map, error))
        return false;
    // The map lists numbers and sizes but no addresses, so these are summed up in file order:
    // sizes 0x400 and 0x80 put the pages at 0x100 and 0x500 and the end at 0x580.
    uint32_t address = 0x100;
    for (int at = 0; at + 8 <= map.size(); at += 8) {
        PageInfo page { readRL(map, at), address, readRL(map, at + 4) };
        c->pages.append(page);
        address += page.size;
    }
    if (address - 0x100 != readRLL(block, 0x2C)) {
        *error = QStringLiteral("last section end disagrees with the page map");
        return false;
    }
    if (uint32_t(c->pages.size()) != readRL(block, 0x40)) {
        *error = QStringLiteral("page count disagrees with the page map");
        return false;
    }
    // The 64-bit result leaves room for -1 beside the whole range of 32-bit addresses.
    auto pageAddress = [c](uint32_t number) -> int64_t {
        for (const PageInfo &p : c->pages) {
            if (p.number == number)
                return p.address;
        }
        return -1;
    };

    QByteArray info;
    const int64_t infoAddress = pageAddress(readRL(block, 0x5C));
    if (infoAddress < 0 || !readSystemPage(file, uint32_t(infoAddress), 0x4163003B, &info, error))
        return false;
    const uint32_t count = readRL(info, 0);
    // The section entries begin after a 20-byte head; each takes 96 bytes, 64 of them the name,
    // and then 16 for each of its pages.
    int at = 20;
    for (uint32_t i = 0; i < count; ++i) {
        SectionInfo s;
        s.size = readRLL(info, at);
        const uint32_t pages = readRL(info, at + 8);
        s.pageSize = readRL(info, at + 12);
        s.compressed = readRL(info, at + 20);
        s.id = readRL(info, at + 24);
        s.name = info.mid(at + 32, 64);
        // The name ends at its first zero; the bound of 64 covers a name that fills its field.
        s.name.truncate(int(qstrnlen(s.name.constData(), 64)));
        at += 96;
        QByteArray plain;
        for (uint32_t k = 0; k < pages; ++k) {
            const uint32_t number = readRL(info, at);
            const uint32_t storedSize = readRL(info, at + 4);
            const uint64_t start = readRLL(info, at + 8);
            at += 16;
            s.pages.append(number);
            s.storedSizes.append(storedSize);
            const int64_t pageAt = pageAddress(number);
            if (pageAt < 0 || (pageAt & 0x1F)) {
                *error = QStringLiteral("page %1 missing or misaligned").arg(number);
                return false;
            }
            QByteArray header = file.mid(int(pageAt), 32);
            // The mask depends on the page's address, so a header sealed for another position does
            // not decode here.
            const uint32_t mask = 0x4164536B ^ uint32_t(pageAt);
            for (int w = 0; w < 32; w += 4) {
                const uint32_t v = readRL(header, w) ^ mask;
                for (int b = 0; b < 4; ++b)
                    header[w + b] = char(v >> (8 * b));
            }
            const uint32_t stored = readRL(header, 8);
            const QByteArray data = file.mid(int(pageAt) + 32, int(stored));
            const uint32_t headerChecksum = readRL(header, 0x18);
            const uint32_t dataChecksum = readRL(header, 0x1C);
            // Just the header's own checksum is cleared. The data checksum stays in place, as it
            // is both part of the summed header and the seed of that sum.
            header.replace(0x18, 4, QByteArray(4, '\0'));
            if (readRL(header, 0) != 0x4163043B || readRL(header, 4) != s.id || stored != storedSize
                || readRLL(header, 0x10) != start || dwg::pageChecksum(0, data) != dataChecksum
                || dwg::pageChecksum(dataChecksum, header) != headerChecksum) {
                *error = QStringLiteral("data page %1 of %2: header or checksums")
                             .arg(number)
                             .arg(QString::fromLatin1(s.name));
                return false;
            }
            if (s.compressed == 2) {
                // A compressed page must unpack to exactly pageSize, padding included.
                const QByteArray part = decompress(data, int(s.pageSize), error);
                if (part.isEmpty())
                    return false;
                plain += part;
            } else {
                plain += data;
            }
        }
        // Cutting to the section's size removes the padding of the last page. A section without a
        // name is listed in sections but gets no entry in data.
        if (!s.name.isEmpty())
            c->data.insert(s.name, plain.left(int(s.size)));
        c->sections.append(s);
    }
    return true;
}

bool readPreview(const QByteArray &file, const Container &container, QVector<PreviewEntry> *entries,
                 QString *error)
{
    static const QByteArray start = QByteArray::fromHex("1F256D07D43628289D57CA3F9D44102B");
    static const QByteArray end = QByteArray::fromHex("E0DA92F82BC9D7D762A835C062BBEFD4");
    const QByteArray section = container.data.value("AcDb:Preview");
    // The file header holds the file offset of the section's data.
    const uint32_t base = readRL(file, 0x0D);
    // 37 bytes is the least possible: two sentinels of 16, the size field of 4 and the count of 1.
    // A missing section arrives here as an empty array and fails the same test.
    if (section.size() < 37 || !section.startsWith(start)
        || file.mid(int(base), section.size()) != section) {
        *error = QStringLiteral("no preview section at the file header's address");
        return false;
    }
    const uint32_t overall = readRL(section, 16);
    // The sum is done in 64 bits so that a huge stored size cannot wrap round to a match.
    if (20 + qint64(overall) + 16 != section.size() || section.mid(20 + int(overall)) != end) {
        *error = QStringLiteral("overall size %1 does not reach the end sentinel").arg(overall);
        return false;
    }
    const int count = uint8_t(section[20]);
    // Entry data follows the table, one entry after another.
    uint32_t next = base + 21 + 9 * uint32_t(count);
    for (int i = 0; i < count; ++i) {
        const int at = 21 + 9 * i;
        PreviewEntry entry;
        entry.code = uint8_t(section[at]);
        entry.address = readRL(section, at + 1);
        entry.size = readRL(section, at + 5);
        if (entry.address != next || entry.address + entry.size > base + 20 + overall) {
            *error = QStringLiteral("entry %1 at %2, size %3")
                         .arg(i)
                         .arg(entry.address)
                         .arg(entry.size);
            return false;
        }
        entry.data = file.mid(int(entry.address), int(entry.size));
        next += entry.size;
        entries->append(entry);
    }
    if (next != base + 20 + overall) {
        *error = QStringLiteral("entries end at %1, data at %2").arg(next).arg(base + 20 + overall);
        return false;
    }
    return true;
}

// Takes the highest bit of a byte first: 3 bits of 0xA5 give 5. Past the end it delivers zeros and
// still moves on, which is what overrun() detects.
unsigned BitReader::bits(int count)
{
    unsigned v = 0;
    for (int i = 0; i < count; ++i, ++m_bit) {
        const int byte = int(m_bit >> 3);
        const unsigned bit
            = byte < m_bytes.size() ? (uint8_t(m_bytes[byte]) >> (7 - (m_bit & 7))) & 1 : 0;
        v = (v << 1) | bit;
    }
    return v;
}

int BitReader::bs()
{
    switch (bits(2)) {
    case 0: {
        // The low byte is read in a statement of its own because C++ does not fix the order in
        // which the operands of | are evaluated.
        const unsigned lo = bits(8);
        return int16_t(lo | bits(8) << 8);
    }
    case 1:
        return int(bits(8));
    case 2:
        return 0;
    default:
        return 256;
    }
}

uint32_t BitReader::rl()
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(bits(8)) << (8 * i);
    return v;
}

// Unlike bs(), there is no short code for 256; codes 2 and 3 both give zero.
uint32_t BitReader::bl()
{
    switch (bits(2)) {
    case 0:
        return rl();
    case 1:
        return bits(8);
    default:
        return 0;
    }
}

double BitReader::rd()
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(bits(8)) << (8 * i);
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

double BitReader::bd()
{
    switch (bits(2)) {
    case 0:
        return rd();
    case 1:
        return 1.0;
    default:
        return 0.0;
    }
}

// The stored length counts a closing zero, which is dropped; a length of zero or less gives an
// empty text.
QByteArray BitReader::tv()
{
    const int length = bs();
    QByteArray text;
    for (int i = 0; i < length; ++i)
        text.append(char(bits(8)));
    if (text.endsWith('\0'))
        text.chop(1);
    return text;
}

// The first byte holds the code above and the byte count below, then the value follows high byte
// first: 51 10 is code 5, handle 0x10.
uint32_t BitReader::h(unsigned *code)
{
    const unsigned first = bits(8);
    if (code)
        *code = first >> 4;
    uint32_t v = 0;
    for (unsigned i = 0; i < (first & 0xF); ++i)
        v = (v << 8) | bits(8);
    return v;
}

// The record's length comes in words of 15 bits, low part first, with the top bit set while more
// follow: 00 80 01 00 is 0x8000. The offset must point at a complete record.
RecordView recordAt(const QByteArray &objects, int offset)
{
    RecordView view;
    uint32_t size = 0;
    int shift = 0;
    int at = offset;
    for (;;) {
        const uint16_t word = uint16_t(uint8_t(objects[at]) | uint8_t(objects[at + 1]) << 8);
        at += 2;
        size |= uint32_t(word & 0x7FFF) << shift;
        shift += 15;
        if (!(word & 0x8000))
            break;
    }
    view.data = objects.mid(at, int(size));
    const uint16_t stored
        = uint16_t(uint8_t(objects[at + int(size)]) | uint8_t(objects[at + int(size) + 1]) << 8);
    // The CRC covers the length words as well as the data, and is stored low byte first behind
    // them.
    view.crcValid = dwg::crc16(objects.mid(offset, at - offset + int(size))) == stored;
    probe::BitReader reader(view.data);
    view.type = reader.bs();
    view.bitSize = reader.rl();
    view.handle = reader.h();
    return view;
}

bool readObjectMap(const QByteArray &section, QVector<std::pair<uint32_t, uint32_t>> *entries,
                   QString *error)
{
    int at = 0;
    for (;;) {
        // Sizes and CRCs are high byte first here. The size counts its own two bytes but not the
        // CRC, so a page of size 2 is empty and ends the map.
        const int size = uint8_t(section[at]) << 8 | uint8_t(section[at + 1]);
        const uint16_t crc
            = uint16_t(uint8_t(section[at + size]) << 8 | uint8_t(section[at + size + 1]));
        if (size > 2032 || dwg::crc16(section.mid(at, size)) != crc) {
            *error = QStringLiteral("object map page at %1").arg(at);
            return false;
        }
        if (size == 2)
            return true;
        int pos = at + 2;
        // Handle and offset start again from zero in each page, so a page can be decoded without
        // the ones before it.
        uint32_t handle = 0;
        int64_t offset = 0;
        while (pos < at + size) {
            uint64_t delta = 0;
            int shift = 0;
            uint8_t b;
            do {
                b = uint8_t(section[pos++]);
                // Seven bits per byte, low part first: b1 17 gives 49 + 23 * 128 = 2993.
                delta |= uint64_t(b & 0x7F) << shift;
                shift += 7;
            } while (b & 0x80);
            handle += uint32_t(delta);
            // Offsets may run backwards, so this delta is signed. The last byte has six value bits
            // and the sign at 0x40: c8 41 gives 72 + 128, negated to -200.
            int64_t value = 0;
            shift = 0;
            for (;;) {
                b = uint8_t(section[pos++]);
                if (b & 0x80) {
                    value |= int64_t(b & 0x7F) << shift;
                    shift += 7;
                    continue;
                }
                value |= int64_t(b & 0x3F) << shift;
                if (b & 0x40)
                    value = -value;
                break;
            }
            offset += value;
            entries->append({ handle, uint32_t(offset) });
        }
        at += size + 2;
    }
}

} // namespace probe
