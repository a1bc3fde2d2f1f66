/*
 * Decodes the primitive types of a DWG stream, from packed bits in BitReader and from whole bytes
 * in ByteReader. Each BitReader value is built from bit(), which advances pos, so a multi-byte
 * field may start at any bit. Wider little-endian integers are composed of narrower ones with the
 * low part read first, and the compressed types read a two-bit prefix that selects stored data or
 * a constant. In both classes a read past the end sets overrun and nothing here clears it, so
 * callers can decode a run of fields and test it once.
 */
#include "bitreader.h"

#include <cstring>

namespace dwgcheck {

int BitReader::bit()
{
    if (pos >= limit_ || pos < 0) {
        overrun = true;
        return 0;
    }
    // The top bit of a byte comes first: pos 10 selects byte 1 and shifts it right by 5.
    const int value = (data_[pos >> 3] >> (7 - (pos & 7))) & 1;
    ++pos;
    return value;
}

quint32 BitReader::bits(int n)
{
    quint32 value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 1) | quint32(bit());
    return value;
}

quint16 BitReader::rs()
{
    // Read in its own statement because the operands of | have no fixed evaluation order; two rc()
    // calls in one expression could swap the bytes.
    const quint16 low = rc();
    return quint16(low | (quint16(rc()) << 8));
}

quint32 BitReader::rl()
{
    const quint32 low = rs();
    return low | (quint32(rs()) << 16);
}

quint64 BitReader::rll()
{
    const quint64 low = rl();
    return low | (quint64(rl()) << 32);
}

double BitReader::rd()
{
    const quint64 raw = rll();
    double value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

int BitReader::threeB()
{
    // A zero bit ends the code early, so the bits 0, 10, 110 and 111 give 0, 2, 6 and 7.
    int value = 0;
    for (int i = 0; i < 3; ++i) {
        const int b = bit();
        value = (value << 1) | b;
        if (!b)
            break;
    }
    return value;
}

quint16 BitReader::bs()
{
    switch (bb()) {
    case 0:
        return rs();
    case 1:
        return rc();
    case 2:
        return 0;
    default:
        return 256;
    }
}

quint32 BitReader::bl()
{
    switch (bb()) {
    case 0:
        return rl();
    case 1:
        return rc();
    case 2:
        return 0;
    default:
        // Undefined in the format; treat as damage.
        overrun = true;
        return 0;
    }
}

double BitReader::bd()
{
    switch (bb()) {
    case 0:
        return rd();
    case 1:
        return 1.0;
    case 2:
        return 0.0;
    default:
        overrun = true;
        return 0.0;
    }
}

// Patches the bytes of def with the stored ones. Prefix 1 replaces bytes 0 to 3; prefix 2 reads
// bytes 4 and 5 before 0 to 3. The indices assume a little-endian double, whose sign and exponent
// in bytes 6 and 7 then still come from def.
double BitReader::dd(double def)
{
    unsigned char image[8];
    std::memcpy(image, &def, 8);
    switch (bb()) {
    case 0:
        return def;
    case 1:
        for (int i = 0; i < 4; ++i)
            image[i] = rc();
        break;
    case 2:
        image[4] = rc();
        image[5] = rc();
        for (int i = 0; i < 4; ++i)
            image[i] = rc();
        break;
    default:
        return rd();
    }
    double value;
    std::memcpy(&value, image, 8);
    return value;
}

double BitReader::bt()
{
    return bit() ? 0.0 : bd();
}

Point BitReader::be()
{
    if (bit())
        return Point { 0, 0, 1 };
    Point p = p3bd();
    return p;
}

Point BitReader::p3bd()
{
    Point p;
    p.x = bd();
    p.y = bd();
    p.z = bd();
    return p;
}

Point BitReader::p2rd()
{
    Point p;
    p.x = rd();
    p.y = rd();
    return p;
}

Point BitReader::p3rd()
{
    Point p;
    p.x = rd();
    p.y = rd();
    p.z = rd();
    return p;
}

// The first byte holds the code in its high half and the byte count in its low half; the value
// follows with its high byte first. Codes 6, 8, 0xA and 0xC are relative to base: with base 0x50,
// the bytes A1 03 give 0x53.
HandleRef BitReader::h(quint64 base)
{
    HandleRef ref;
    const quint8 first = rc();
    ref.code = first >> 4;
    const int length = first & 0x0F;
    if (length > 8)
        overrun = true;
    for (int i = 0; i < length && i < 8; ++i)
        ref.value = (ref.value << 8) | rc();
    switch (ref.code) {
    case 6:
        ref.absolute = base + 1;
        break;
    case 8:
        ref.absolute = base - 1;
        break;
    case 0xA:
        ref.absolute = base + ref.value;
        break;
    case 0xC:
        ref.absolute = base - ref.value;
        break;
    default:
        ref.absolute = ref.value;
    }
    return ref;
}

QByteArray BitReader::tvBytes()
{
    const int length = bs();
    // Testing the length first makes a damaged one return an empty array instead of a string
    // padded with zeros.
    if (qint64(length) * 8 > remaining()) {
        overrun = true;
        return QByteArray();
    }
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = char(rc());
    return bytes;
}

QString BitReader::tv()
{
    QByteArray bytes = tvBytes();
    // AutoCAD counts the terminating zero in the length.
    if (!bytes.isEmpty() && !bytes.endsWith('\0'))
        ++unterminatedStrings;
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
}

Color BitReader::cmc()
{
    Color color;
    color.index = bs();
    color.rgb = bl();
    color.flags = rc();
    if (color.flags & 1)
        color.name = tv();
    if (color.flags & 2)
        color.book = tv();
    return color;
}

Color BitReader::enc()
{
    Color color;
    // Bit 8 belongs to the index and is masked out of the flags: 0x8105 gives index 0x105 and
    // flags 0x80, so an rgb value follows.
    const quint16 raw = bs();
    color.index = raw & 0x1FF;
    color.flags = raw >> 8 & 0xFE;
    if ((color.flags & 0x80) && !(color.flags & 0x40))
        color.rgb = bl();
    if ((color.flags & 0x41) == 0x41)
        color.name = tv();
    if ((color.flags & 0x42) == 0x42)
        color.book = tv();
    if (color.flags & 0x20)
        color.transparency = bl();
    return color;
}

void BitReader::skipBytes(qint64 n)
{
    if (n < 0 || n * 8 > remaining()) {
        overrun = true;
        // Moving to the limit makes later reads return zeros instead of decoding from the wrong
        // place.
        pos = limit_;
        return;
    }
    pos += n * 8;
}

quint8 ByteReader::u8()
{
    if (!has(1)) {
        overrun = true;
        return 0;
    }
    return quint8(b_[int(pos++)]);
}

quint16 ByteReader::u16()
{
    const quint16 low = u8();
    return quint16(low | (quint16(u8()) << 8));
}

quint16 ByteReader::u16be()
{
    const quint16 high = u8();
    return quint16((high << 8) | u8());
}

quint32 ByteReader::u32()
{
    const quint32 low = u16();
    return low | (quint32(u16()) << 16);
}

quint64 ByteReader::u64()
{
    const quint64 low = u32();
    return low | (quint64(u32()) << 32);
}

QByteArray ByteReader::bytes(qint64 n)
{
    if (n < 0 || !has(n)) {
        overrun = true;
        return QByteArray();
    }
    const QByteArray out = b_.mid(int(pos), int(n));
    pos += n;
    return out;
}

// Each byte adds seven bits, lowest group first, while its top bit is set. In signed form the last
// byte gives six bits and a sign bit: 81 41 is 1 + (1 << 7), negated to -129. A fifth byte that
// still asks for more counts as overrun.
qint64 ByteReader::modularChar(bool isSigned)
{
    quint64 value = 0;
    int shift = 0;
    for (int i = 0; i < 5; ++i) {
        const quint8 byte = u8();
        if (overrun)
            return 0;
        if (byte & 0x80) {
            value |= quint64(byte & 0x7F) << shift;
            shift += 7;
            continue;
        }
        if (isSigned) {
            value |= quint64(byte & 0x3F) << shift;
            return (byte & 0x40) ? -qint64(value) : qint64(value);
        }
        value |= quint64(byte & 0x7F) << shift;
        return qint64(value);
    }
    overrun = true;
    return 0;
}

// Works like modularChar() with 15 bits per word: 0x8001, 0x0002 gives 1 + (2 << 15) = 65537.
quint32 ByteReader::modularShort()
{
    quint32 value = 0;
    int shift = 0;
    for (int i = 0; i < 3; ++i) {
        const quint16 word = u16();
        if (overrun)
            return 0;
        value |= quint32(word & 0x7FFF) << shift;
        if (!(word & 0x8000))
            return value;
        shift += 15;
    }
    overrun = true;
    return 0;
}

} // namespace dwgcheck
