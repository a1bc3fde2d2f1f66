// Reader of DWG bit-coded streams (most significant bit of each byte first).
// Reading past the end never fails loudly: it returns zeros and sets `overrun`.
#pragma once

#include "dwgcheckreader.h"

#include <QTextCodec>

namespace dwgcheck {

class BitReader
{
public:
    BitReader(const char *data, qint64 sizeBytes)
        : data_(reinterpret_cast<const uchar *>(data)), limit_(sizeBytes * 8)
    {
    }

    qint64 pos = 0; // bit position
    bool overrun = false;
    QTextCodec *codec = nullptr; // for TV strings; Latin-1 when null
    int unterminatedStrings = 0; // non-empty TV strings whose length leaves out the zero

    qint64 limit() const { return limit_; }
    void setLimit(qint64 bits) { limit_ = bits; }
    qint64 remaining() const { return limit_ - pos; }

    int bit();
    quint32 bits(int n);
    quint8 rc() { return quint8(bits(8)); }
    quint16 rs();
    quint32 rl();
    quint64 rll();
    double rd();
    int bb() { return int(bits(2)); }
    int threeB();
    quint16 bs();
    quint32 bl();
    double bd();
    double dd(double def);
    double bt();
    Point be();
    Point p3bd();
    Point p2rd();
    Point p3rd();
    HandleRef h(quint64 base);
    QByteArray tvBytes();
    QString tv();
    Color cmc();
    Color enc();
    void skipBytes(qint64 n);

private:
    const uchar *data_;
    qint64 limit_;
};

// Byte-level little-endian reading with bounds checks, for the container.
class ByteReader
{
public:
    ByteReader(const QByteArray &bytes, qint64 start = 0) : b_(bytes), pos(start) { }
    qint64 pos;
    bool overrun = false;
    bool has(qint64 n) const { return pos >= 0 && pos + n <= b_.size(); }
    quint8 u8();
    quint16 u16();
    quint16 u16be();
    quint32 u32();
    quint64 u64();
    QByteArray bytes(qint64 n);
    qint64 modularChar(bool isSigned);
    quint32 modularShort();

private:
    const QByteArray &b_;
};

} // namespace dwgcheck
