#include "bitwriter.h"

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

void BitWriter::writeBits(uint64_t value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        const int bitInByte = int(m_bitCount & 7);
        if (bitInByte == 0)
            m_bytes.append(char(0));
        if ((value >> i) & 1u)
            m_bytes[m_bytes.size() - 1] = char(uint8_t(m_bytes.back()) | (0x80u >> bitInByte));
        ++m_bitCount;
    }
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
    default:
        writeBits(7, 3);
        break;
    }
}

void BitWriter::writeRS(uint16_t value)
{
    writeRC(uint8_t(value));
    writeRC(uint8_t(value >> 8));
}

void BitWriter::writeRL(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        writeRC(uint8_t(value >> (8 * i)));
}

void BitWriter::writeRLL(uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        writeRC(uint8_t(value >> (8 * i)));
}

void BitWriter::writeRD(double value)
{
    writeRLL(doubleBits(value));
}

void BitWriter::writeBS(int value)
{
    const uint16_t v = uint16_t(value);
    if (v == 0) {
        writeBB(2);
    } else if (v == 256) {
        writeBB(3);
    } else if (v < 256) {
        writeBB(1);
        writeRC(uint8_t(v));
    } else {
        writeBB(0);
        writeRS(v);
    }
}

void BitWriter::writeBL(uint32_t value)
{
    if (value == 0) {
        writeBB(2);
    } else if (value < 256) {
        writeBB(1);
        writeRC(uint8_t(value));
    } else {
        writeBB(0);
        writeRL(value);
    }
}

void BitWriter::writeBLL(uint64_t value)
{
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

void BitWriter::writeDD(double value, double defaultValue)
{
    const uint64_t v = doubleBits(value);
    const uint64_t d = doubleBits(defaultValue);
    if (v == d) {
        writeBB(0);
    } else if ((v >> 32) == (d >> 32)) {
        writeBB(1);
        for (int i = 0; i < 4; ++i)
            writeRC(uint8_t(v >> (8 * i)));
    } else if ((v >> 48) == (d >> 48)) {
        writeBB(2);
        writeRC(uint8_t(v >> 32));
        writeRC(uint8_t(v >> 40));
        for (int i = 0; i < 4; ++i)
            writeRC(uint8_t(v >> (8 * i)));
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
    if (doubleBits(thickness) == 0) {
        writeB(true);
    } else {
        writeB(false);
        writeBD(thickness);
    }
}

void BitWriter::writeBE(const Point3 &extrusion)
{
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
    writeBS(text.size() + 1);
    for (char c : text)
        writeRC(uint8_t(c));
    writeRC(0);
}

void BitWriter::writeH(unsigned code, uint32_t handle)
{
    uint8_t value[4];
    int length = 0;
    for (uint32_t h = handle; h; h >>= 8)
        ++length;
    for (int i = 0; i < length; ++i)
        value[i] = uint8_t(handle >> (8 * (length - 1 - i)));
    writeRC(uint8_t((code << 4) | unsigned(length)));
    for (int i = 0; i < length; ++i)
        writeRC(value[i]);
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
    const qint64 fullBytes = other.m_bitCount / 8;
    if ((m_bitCount & 7) == 0) {
        m_bytes.append(other.m_bytes.constData(), int(fullBytes));
        m_bitCount += fullBytes * 8;
    } else {
        for (qint64 i = 0; i < fullBytes; ++i)
            writeRC(uint8_t(other.m_bytes[int(i)]));
    }
    const int rest = int(other.m_bitCount & 7);
    if (rest)
        writeBits(uint8_t(other.m_bytes.back()) >> (8 - rest), rest);
}

void BitWriter::padToByte(bool fill)
{
    const int rest = int(m_bitCount & 7);
    if (rest)
        writeBits(fill ? 0xFFu : 0u, 8 - rest);
}

QByteArray modularChar(qint64 value)
{
    QByteArray out;
    const bool negative = value < 0;
    uint64_t magnitude = negative ? uint64_t(-value) : uint64_t(value);
    while (magnitude >= 0x40) {
        out.append(char(0x80 | (magnitude & 0x7F)));
        magnitude >>= 7;
    }
    out.append(char(magnitude | (negative ? 0x40 : 0)));
    return out;
}

QByteArray unsignedModularChar(uint64_t value)
{
    QByteArray out;
    while (value >= 0x80) {
        out.append(char(0x80 | (value & 0x7F)));
        value >>= 7;
    }
    out.append(char(value));
    return out;
}

QByteArray modularShort(uint32_t value)
{
    QByteArray out;
    while (value >= 0x8000) {
        const uint16_t word = uint16_t(0x8000 | (value & 0x7FFF));
        out.append(char(word & 0xFF));
        out.append(char(word >> 8));
        value >>= 15;
    }
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
    return out;
}

} // namespace dwg
