#include "compressor.h"

#include <vector>

namespace dwg {

namespace {

    constexpr int MinMatch = 3;
    // A copy beyond the two-byte short form costs three bytes; shorter ones do not pay.
    constexpr int MinFarMatch = 5;
    constexpr int ShortDistance = 0x400;
    constexpr int MediumDistance = 0x4000;
    constexpr int MaxDistance = 0xBFFF;
    constexpr int MaxMatch = 0x7400;
    constexpr int HashBits = 15;

    unsigned hashAt(const uint8_t *p)
    {
        const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        return (v * 2654435761u) >> (32 - HashBits);
    }

    // Length bytes that follow an op whose length field is zero: each 0x00 adds
    // 255, the final byte adds its value.
    void appendExtendedLength(QByteArray &out, int rest)
    {
        while (rest > 255) {
            out.append(char(0));
            rest -= 255;
        }
        out.append(char(rest));
    }

    void appendLiteralRun(QByteArray &out, const char *bytes, int count)
    {
        if (count <= 18) {
            out.append(char(count - 3));
        } else {
            out.append(char(0));
            appendExtendedLength(out, count - 18);
        }
        out.append(bytes, count);
    }

    // A copy op; `literals` (0-3) is the count of literal bytes that follow it.
    void appendCopy(QByteArray &out, int length, int distance, int literals)
    {
        if (length <= 14 && distance <= ShortDistance) {
            const int d = distance - 1;
            out.append(char(((length + 1) << 4) | ((d & 3) << 2) | literals));
            out.append(char(d >> 2));
            return;
        }
        int v;
        if (distance <= MediumDistance) {
            if (length <= 33) {
                out.append(char(0x20 | (length - 2)));
            } else {
                out.append(char(0x20));
                appendExtendedLength(out, length - 33);
            }
            v = distance - 1;
        } else {
            // Long form: bit 3 of the op adds another 0x4000. Lengths start at
            // MinFarMatch, so the op never becomes the terminator 0x11.
            v = distance - 0x4000;
            const int farther = v >= 0x4000 ? 0x08 : 0;
            v &= 0x3FFF;
            if (length <= 9) {
                out.append(char(0x10 | farther | (length - 2)));
            } else {
                out.append(char(0x10 | farther));
                appendExtendedLength(out, length - 9);
            }
        }
        out.append(char(((v & 0x3F) << 2) | literals));
        out.append(char(v >> 6));
    }

} // namespace

QByteArray compressPage(const QByteArray &data)
{
    const auto *in = reinterpret_cast<const uint8_t *>(data.constData());
    const int size = data.size();
    QByteArray out;
    out.reserve(size / 2 + 64);
    std::vector<int> lastPosition(size_t(1) << HashBits, -1);

    int literalStart = 0;
    bool copyPending = false;
    int pendingLength = 0, pendingDistance = 0;

    // Writes the pending copy together with the literal run that ends at `end`.
    auto flush = [&](int end) {
        const int literals = end - literalStart;
        if (!copyPending) {
            appendLiteralRun(out, data.constData() + literalStart, literals);
        } else if (literals <= 3) {
            appendCopy(out, pendingLength, pendingDistance, literals);
            out.append(data.constData() + literalStart, literals);
        } else {
            appendCopy(out, pendingLength, pendingDistance, 0);
            appendLiteralRun(out, data.constData() + literalStart, literals);
        }
    };

    int i = 0;
    while (i + MinMatch <= size) {
        const unsigned h = hashAt(in + i);
        const int candidate = lastPosition[h];
        lastPosition[h] = i;
        int length = 0;
        if (candidate >= 0 && i - candidate <= MaxDistance) {
            const int limit = qMin(size - i, MaxMatch);
            while (length < limit && in[candidate + length] == in[i + length])
                ++length;
        }
        // The stream must open with a literal run of at least four bytes.
        const int minimum = i - candidate <= ShortDistance ? MinMatch : MinFarMatch;
        if (length < minimum || (!copyPending && i < 4)) {
            ++i;
            continue;
        }
        flush(i);
        copyPending = true;
        pendingLength = length;
        pendingDistance = i - candidate;
        const int end = i + length;
        for (++i; i < end && i + MinMatch <= size; ++i)
            lastPosition[hashAt(in + i)] = i;
        i = end;
        literalStart = end;
    }
    flush(size);
    out.append("\x11\x00\x00", 3);
    return out;
}

} // namespace dwg
