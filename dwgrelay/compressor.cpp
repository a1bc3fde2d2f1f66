#include "compressor.h"

#include <QtAlgorithms>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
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

    // The last position of every hash, kept from call to call: clearing it for
    // each page cost more than compressing most pages. A call's positions are
    // stored offset by its own base, so entries below the base are from
    // earlier calls and count as empty.
    class LastPositions
    {
    public:
        void startCall(int size)
        {
            if (uint64_t(m_nextBase) + uint64_t(size) + 1 > UINT32_MAX) {
                std::fill(m_table.begin(), m_table.end(), 0u);
                m_nextBase = 1;
            }
            m_base = m_nextBase;
            m_nextBase += uint32_t(size) + 1;
        }
        // -1 when the hash has no position yet.
        int at(unsigned hash) const
        {
            const uint32_t stored = m_table[hash];
            return stored >= m_base ? int(stored - m_base) : -1;
        }
        void set(unsigned hash, int position) { m_table[hash] = m_base + uint32_t(position); }

    private:
        std::vector<uint32_t> m_table = std::vector<uint32_t>(size_t(1) << HashBits, 0u);
        uint32_t m_base = 1;
        uint32_t m_nextBase = 1;
    };

    int wordCommonLength(const uint8_t *a, const uint8_t *b, int limit)
    {
        int length = 0;
        while (length + 8 <= limit) {
            const uint64_t difference
                = qFromLittleEndian<quint64>(a + length) ^ qFromLittleEndian<quint64>(b + length);
            if (difference)
                return length + qCountTrailingZeroBits(difference) / 8;
            length += 8;
        }
        while (length < limit && a[length] == b[length])
            ++length;
        return length;
    }

    // Length of the common start of a and b, at most `limit`. Most candidates
    // differ within a few words; a long copy (the zero padding of a page)
    // goes on in blocks.
    int commonLength(const uint8_t *a, const uint8_t *b, int limit)
    {
        constexpr int Block = 256;
        int length = wordCommonLength(a, b, qMin(limit, Block));
        if (length < Block)
            return length;
        while (length + Block <= limit && std::memcmp(a + length, b + length, Block) == 0)
            length += Block;
        return length + wordCommonLength(a + length, b + length, limit - length);
    }

    // End of the run of equal bytes that starts at `from`, at most `limit`:
    // each byte equals the one after it.
    int runEnd(const uint8_t *in, int from, int limit)
    {
        return from + 1 + commonLength(in + from, in + from + 1, limit - from - 1);
    }

    // The compressed stream, written through a pointer: a byte at a time
    // through QByteArray::append cost more than finding the matches.
    class StreamWriter
    {
    public:
        explicit StreamWriter(int expectedSize) : m_bytes(expectedSize, Qt::Uninitialized)
        {
            m_data = m_bytes.data();
        }
        void put(int byte)
        {
            makeRoom(1);
            m_data[m_size++] = char(byte);
        }
        void put(const char *bytes, int count)
        {
            makeRoom(count);
            std::memcpy(m_data + m_size, bytes, size_t(count));
            m_size += count;
        }
        QByteArray take()
        {
            m_bytes.resize(m_size);
            return std::move(m_bytes);
        }

    private:
        void makeRoom(int count)
        {
            if (m_size + count > m_bytes.size()) {
                m_bytes.resize(2 * (m_size + count));
                m_data = m_bytes.data();
            }
        }

        QByteArray m_bytes;
        char *m_data = nullptr;
        int m_size = 0;
    };

    // Length bytes that follow an op whose length field is zero: each 0x00 adds
    // 255, the final byte adds its value.
    void appendExtendedLength(StreamWriter &out, int rest)
    {
        while (rest > 255) {
            out.put(0);
            rest -= 255;
        }
        out.put(rest);
    }

    void appendLiteralRun(StreamWriter &out, const char *bytes, int count)
    {
        if (count <= 18) {
            out.put(count - 3);
        } else {
            out.put(0);
            appendExtendedLength(out, count - 18);
        }
        out.put(bytes, count);
    }

    // A copy op; `literals` (0-3) is the count of literal bytes that follow it.
    void appendCopy(StreamWriter &out, int length, int distance, int literals)
    {
        if (length <= 14 && distance <= ShortDistance) {
            const int d = distance - 1;
            out.put(((length + 1) << 4) | ((d & 3) << 2) | literals);
            out.put(d >> 2);
            return;
        }
        int v;
        if (distance <= MediumDistance) {
            if (length <= 33) {
                out.put(0x20 | (length - 2));
            } else {
                out.put(0x20);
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
                out.put(0x10 | farther | (length - 2));
            } else {
                out.put(0x10 | farther);
                appendExtendedLength(out, length - 9);
            }
        }
        out.put(((v & 0x3F) << 2) | literals);
        out.put(v >> 6);
    }

} // namespace

QByteArray compressPage(const QByteArray &data)
{
    const auto *in = reinterpret_cast<const uint8_t *>(data.constData());
    const int size = data.size();
    StreamWriter out(size / 2 + 64);
    thread_local LastPositions lastPosition;
    lastPosition.startCall(size);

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
            out.put(data.constData() + literalStart, literals);
        } else {
            appendCopy(out, pendingLength, pendingDistance, 0);
            appendLiteralRun(out, data.constData() + literalStart, literals);
        }
    };

    int i = 0;
    while (i + MinMatch <= size) {
        const unsigned h = hashAt(in + i);
        const int candidate = lastPosition.at(h);
        lastPosition.set(h, i);
        int length = 0;
        if (candidate >= 0 && i - candidate <= MaxDistance)
            length = commonLength(in + candidate, in + i, qMin(size - i, MaxMatch));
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
        // Every position the copy covers is hashed; inside a run of one byte
        // value the later positions overwrite the same entry, so only the
        // last of them is stored.
        const int last = qMin(end, size - MinMatch + 1);
        for (++i; i < last; ++i) {
            if (in[i + 1] == in[i] && in[i + 2] == in[i]) {
                const int run = runEnd(in, i, size);
                if (run - i > MinMatch)
                    i = qMin(run - MinMatch, last - 1);
            }
            lastPosition.set(hashAt(in + i), i);
        }
        i = end;
        literalStart = end;
    }
    flush(size);
    out.put("\x11\x00\x00", 3);
    return out.take();
}

} // namespace dwg
