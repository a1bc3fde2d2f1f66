/*
 * Packs values into a byte buffer as a stream of bits, the top bit of each byte first. writeBits
 * and writeBytes do the packing; the typed writers build on them and, where a type has several
 * codes, pick a short one marked by a leading tag. m_bitCount is the true length, as the buffer is
 * enlarged ahead of need. Both packers leave the unused low bits of a partly filled last byte
 * zero, and the next write depends on that. The free functions at the end append whole bytes to a
 * separate array.
 */
#include "bitwriter.h"

#include <QtEndian>
#include <cstring>

namespace dwg {

namespace {

    uint64_t doubleBits(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

} // namespace

// Returns the byte that holds the next free bit, with the given number of bytes available from
// there. Growing may move the buffer, so a pointer from an earlier call must not be kept.
uint8_t *BitWriter::room(int bytes)
{
    const int at = int(m_bitCount >> 3);
    if (at + bytes > m_buffer.size()) {
        // Object records are short: a first block holds most of them.
        m_buffer.resize(qMax(64, 2 * (at + bytes)));
    }
    return reinterpret_cast<uint8_t *>(m_buffer.data()) + at;
}

void BitWriter::writeBits(uint64_t value, int count)
{
    // A partly filled byte and up to 56 new bits fit one word.
    if (count > 56) {
        // A 64-bit value goes out as its upper 32 bits, then its lower 32.
        writeBits(value >> 32, count - 32);
        count = 32;
    }
    if (count <= 0)
        return;
    // Callers may pass extra high bits, as padToByte does; they are cut off here. With count
    // between 1 and 56 the shift is well defined.
    value &= (uint64_t(1) << count) - 1;
    const int used = int(m_bitCount & 7);
    uint8_t *out = room(8);
    // The bits written so far in this byte stay; the ones after them are zero.
    quint64 word = value << (64 - used - count);
    // With 3 bits used and a count of 2, the value was moved up 59 places and sits right behind
    // the 3 old bits merged in here.
    if (used)
        word |= uint64_t(out[0]) << 56;
    // Storing all eight bytes also clears the bits behind the new ones.
    qToBigEndian(word, out);
    m_bitCount += count;
}

void BitWriter::writeBytes(const char *bytes, int count)
{
    if (count <= 0)
        return;
    const int used = int(m_bitCount & 7);
    // The extra byte takes the bits pushed past the end when the position is not on a byte
    // boundary.
    uint8_t *out = room(count + 1);
    m_bitCount += qint64(count) * 8;
    if (!used) {
        std::memcpy(out, bytes, size_t(count));
        return;
    }
    uint8_t carry = out[0];
    for (int i = 0; i < count; ++i) {
        const uint8_t b = uint8_t(bytes[i]);
        // With 3 bits used, each byte puts its upper 5 bits here and carries its lower 3 into the
        // next.
        out[i] = uint8_t(carry | (b >> used));
        carry = uint8_t(b << (8 - used));
    }
    out[count] = carry;
}

void BitWriter::write3B(unsigned value)
{
    // Values 0, 2, 6, 7: ones until a zero, at most three bits.
    switch (value) {
    case 0:
        writeBits(0, 1);
        break;
    case 2:
        writeBits(2, 2);
        break;
    case 6:
        writeBits(6, 3);
        break;
    // Any value other than 0, 2 and 6 is written as 7.
    default:
        writeBits(7, 3);
        break;
    }
}

// Raw values: the byte-swapped value, written from its top bit, puts the
// least significant byte first.
void BitWriter::writeRS(uint16_t value)
{
    // 0x1234 is swapped to 0x3412 and goes out as the bytes 34 12.
    writeBits(qbswap(value), 16);
}

void BitWriter::writeRL(uint32_t value)
{
    writeBits(qbswap(value), 32);
}

void BitWriter::writeRLL(uint64_t value)
{
    writeBits(qbswap(quint64(value)), 64);
}

void BitWriter::writeRD(double value)
{
    writeRLL(doubleBits(value));
}

void BitWriter::writeBS(int value)
{
    // Only the low 16 bits count: -1 becomes 0xFFFF and takes the 18-bit form.
    const uint16_t v = uint16_t(value);
    if (v == 0) {
        writeBB(2);
    } else if (v == 256) {
        writeBB(3);
    } else if (v < 256) {
        // The 0x100 bit supplies the tag, so 5 is written as 01 00000101.
        writeBits(0x100u | v, 10); // BB 1, RC
    } else {
        writeBits(qbswap(v), 18); // BB 0, RS
    }
}

// Unlike in writeBS, 256 has no code of its own here and takes the 34-bit form.
void BitWriter::writeBL(uint32_t value)
{
    if (value == 0) {
        writeBB(2);
    } else if (value < 256) {
        writeBits(0x100u | value, 10); // BB 1, RC
    } else {
        writeBits(qbswap(value), 34); // BB 0, RL
    }
}

void BitWriter::writeBLL(uint64_t value)
{
    // Counts the significant bytes: 0x1234 gives length 2, then the bytes 34 12. Zero writes only
    // the three length bits.
    int length = 0;
    for (uint64_t v = value; v; v >>= 8)
        ++length;
    writeBits(unsigned(length), 3);
    for (int i = 0; i < length; ++i)
        writeRC(uint8_t(value >> (8 * i)));
}

void BitWriter::writeBD(double value)
{
    // Compare bit patterns so that -0.0 keeps its sign.
    const uint64_t bits = doubleBits(value);
    if (bits == doubleBits(1.0)) {
        writeBB(1);
    } else if (bits == 0) {
        writeBB(2);
    } else {
        writeBB(0);
        writeRD(value);
    }
}

// The more leading bits the value shares with the default, the fewer are written: 2, 34, 50 or 66
// in all. Against a default of 1.0, 1.03125 shares the top 16 bits but not the top 32 and takes
// 50. A reader needs the same default to rebuild the value.
void BitWriter::writeDD(double value, double defaultValue)
{
    const uint64_t v = doubleBits(value);
    const uint64_t d = doubleBits(defaultValue);
    if (v == d) {
        writeBB(0);
    } else if ((v >> 32) == (d >> 32)) {
        writeBits(uint64_t(1) << 32 | qbswap(uint32_t(v)), 34); // BB 1, low four bytes
    } else if ((v >> 48) == (d >> 48)) {
        writeBits(uint64_t(2) << 16 | qbswap(uint16_t(v >> 32)), 18); // BB 2, bits 32-47
        writeRL(uint32_t(v));
    } else {
        writeBB(3);
        writeRD(value);
    }
}

void BitWriter::write2RD(double x, double y)
{
    writeRD(x);
    writeRD(y);
}

void BitWriter::write2BD(double x, double y)
{
    writeBD(x);
    writeBD(y);
}

void BitWriter::write3BD(const Point3 &point)
{
    writeBD(point.x);
    writeBD(point.y);
    writeBD(point.z);
}

void BitWriter::writeBT(double thickness)
{
    // The bit pattern decides, so -0.0 is written out in full.
    if (doubleBits(thickness) == 0) {
        writeB(true);
    } else {
        writeB(false);
        writeBD(thickness);
    }
}

void BitWriter::writeBE(const Point3 &extrusion)
{
    // The direction (0, 0, 1) is reduced to the flag. This is a numeric comparison, so -0.0 passes
    // as 0, unlike in writeBT.
    if (extrusion.x == 0 && extrusion.y == 0 && extrusion.z == 1) {
        writeB(true);
    } else {
        writeB(false);
        write3BD(extrusion);
    }
}

void BitWriter::writeTV(const QByteArray &text)
{
    if (text.isEmpty()) {
        writeBS(0);
        return;
    }
    // The length counts the terminating zero: AB is written as 3, then three bytes.
    writeBS(text.size() + 1);
    // constData() ends with the terminating zero.
    writeBytes(text.constData(), text.size() + 1);
}

void BitWriter::writeH(unsigned code, uint32_t handle)
{
    // Code and length in one byte, then the handle's bytes most significant first.
    int length = 0;
    for (uint32_t h = handle; h; h >>= 8)
        ++length;
    // Code 5 with handle 0x1F2 gives 0x52, then 01 F2, 24 bits in all. Handle 0 has length 0 and
    // leaves only this byte.
    const uint64_t codeAndLength = ((code << 4) | unsigned(length)) & 0xFFu;
    writeBits(codeAndLength << (8 * length) | handle, 8 + 8 * length);
}

void BitWriter::writeCMC(uint32_t rgbWord)
{
    writeBS(0);
    writeBL(rgbWord);
    writeRC(0);
}

void BitWriter::writeENC(int colorIndex)
{
    writeBS(colorIndex & 0x1FF);
}

void BitWriter::writeTimeBLL(uint32_t day, uint32_t milliseconds)
{
    writeBL(day);
    writeBL(milliseconds);
}

void BitWriter::append(const BitWriter &other)
{
    // Neither writer has to be on a byte boundary. Of 19 bits, two whole bytes are copied first,
    // then the last byte is shifted down by 5 to give the remaining 3 bits.
    const int fullBytes = int(other.m_bitCount >> 3);
    writeBytes(other.m_buffer.constData(), fullBytes);
    const int rest = int(other.m_bitCount & 7);
    if (rest)
        writeBits(uint8_t(other.m_buffer[fullBytes]) >> (8 - rest), rest);
}

void BitWriter::padToByte(bool fill)
{
    const int rest = int(m_bitCount & 7);
    // On a byte boundary nothing is added, not a whole byte of padding.
    if (rest)
        writeBits(fill ? 0xFFu : 0u, 8 - rest);
}

void appendModularChar(QByteArray &out, qint64 value)
{
    const bool negative = value < 0;
    uint64_t magnitude = negative ? uint64_t(-value) : uint64_t(value);
    // The last byte spends bit 0x40 on the sign and has room for six bits, hence the bound: 100
    // becomes E4 00 and -5 becomes 45.
    while (magnitude >= 0x40) {
        out.append(char(0x80 | (magnitude & 0x7F)));
        magnitude >>= 7;
    }
    out.append(char(magnitude | (negative ? 0x40 : 0)));
}

void appendUnsignedModularChar(QByteArray &out, uint64_t value)
{
    // Without a sign the last byte holds seven bits: 300 becomes AC 02.
    while (value >= 0x80) {
        out.append(char(0x80 | (value & 0x7F)));
        value >>= 7;
    }
    out.append(char(value));
}

void appendModularShort(QByteArray &out, uint32_t value)
{
    // Each word carries 15 bits, low byte first, with 0x8000 set while more follow: 0x12345
    // becomes 45 A3 02 00.
    while (value >= 0x8000) {
        const uint16_t word = uint16_t(0x8000 | (value & 0x7FFF));
        out.append(char(word & 0xFF));
        out.append(char(word >> 8));
        value >>= 15;
    }
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

// Returns a fresh array instead of appending. Zero still takes one byte here, and two in
// modularShort.
QByteArray modularChar(qint64 value)
{
    QByteArray out;
    appendModularChar(out, value);
    return out;
}

QByteArray unsignedModularChar(uint64_t value)
{
    QByteArray out;
    appendUnsignedModularChar(out, value);
    return out;
}

QByteArray modularShort(uint32_t value)
{
    QByteArray out;
    appendModularShort(out, value);
    return out;
}

} // namespace dwg
