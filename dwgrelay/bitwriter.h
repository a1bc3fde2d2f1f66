#ifndef DWG_BITWRITER_H
#define DWG_BITWRITER_H

#include <QByteArray>
#include <cstdint>

namespace dwg {

// Colour methods of the CMC word (top byte of its RGB value).
enum ColorMethod : uint32_t {
    ColorByLayer = 0xC0000000u,
    ColorByBlock = 0xC1000000u,
    ColorIndexed = 0xC3000000u,
};

// Handle reference codes as a reader resolves them.
enum HandleCode : uint8_t {
    OwnHandle = 0,
    SoftOwner = 2,
    HardOwner = 3,
    SoftPointer = 4,
    HardPointer = 5,
};

struct Point3
{
    double x = 0, y = 0, z = 0;
};

// The most bytes of a TV string: its length is a BS that counts the
// terminating zero.
constexpr int MaxTVBytes = 65534;

// A DWG bit stream: bits fill each byte from its most significant bit, raw
// multi-byte values go least significant byte first and may straddle bytes.
class BitWriter
{
public:
    void writeBits(uint64_t value, int count);
    void writeB(bool value) { writeBits(value ? 1 : 0, 1); }
    void writeBB(unsigned value) { writeBits(value & 3u, 2); }
    void write3B(unsigned value);
    void writeRC(uint8_t value) { writeBits(value, 8); }
    void writeRS(uint16_t value);
    void writeRL(uint32_t value);
    void writeRLL(uint64_t value);
    void writeRD(double value);
    void writeBS(int value);
    void writeBL(uint32_t value);
    void writeBLL(uint64_t value);
    void writeBD(double value);
    void writeDD(double value, double defaultValue);
    void write2RD(double x, double y);
    void write2BD(double x, double y);
    void write3BD(const Point3 &point);
    void writeBT(double thickness);
    void writeBE(const Point3 &extrusion);
    // TV: the bytes are already in the drawing code page; non-empty strings
    // carry their terminating zero, as AutoCAD writes them.
    void writeTV(const QByteArray &text);
    void writeH(unsigned code, uint32_t handle);
    void writeCMC(uint32_t rgbWord);
    void writeENC(int colorIndex);
    void writeTimeBLL(uint32_t day, uint32_t milliseconds);
    void append(const BitWriter &other);
    // Fills the last byte with `fill` bits (AutoCAD pads object records with 1s).
    void padToByte(bool fill = false);

    qint64 bitCount() const { return m_bitCount; }
    // Every byte written to, the last one filled up with zero bits.
    QByteArray bytes() const { return m_buffer.left(byteCount()); }
    void appendBytesTo(QByteArray &out) const { out.append(m_buffer.constData(), byteCount()); }

private:
    int byteCount() const { return int((m_bitCount + 7) >> 3); }
    void writeBytes(const char *bytes, int count);
    // The byte that holds the next bit, with room for `bytes` bytes from it.
    uint8_t *room(int bytes);

    // Grows ahead of the bits, in steps, so that most writes are a single
    // word store; bytes past the last bit are not part of the stream.
    QByteArray m_buffer;
    qint64 m_bitCount = 0;
};

// Byte-aligned variable-length codes of the object map and object records,
// appended to `out` or returned.
void appendModularChar(QByteArray &out, qint64 value); // MC, signed
void appendUnsignedModularChar(QByteArray &out, uint64_t value); // UMC
void appendModularShort(QByteArray &out, uint32_t value); // MS
QByteArray modularChar(qint64 value);
QByteArray unsignedModularChar(uint64_t value);
QByteArray modularShort(uint32_t value);

} // namespace dwg

#endif
