/*
 * Computes the checksums of the file format and the pseudo-random bytes used for masking and
 * filling. The results depend on the arguments alone. The three checksum functions can be chained:
 * passing the result for one block as the seed for the next gives the same value as one call over
 * both.
 */
#include "checksums.h"

#include <array>

namespace dwg {

namespace {

    // Each entry is the effect of eight single-bit steps, low bit first. For 128, seven shifts
    // leave 1 and the eighth yields 0xA001.
    std::array<uint16_t, 256> makeCrc16Table()
    {
        std::array<uint16_t, 256> table {};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned value = i;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) ? (value >> 1) ^ 0xA001u : value >> 1;
            table[i] = uint16_t(value);
        }
        return table;
    }

    std::array<uint32_t, 256> makeCrc32Table()
    {
        std::array<uint32_t, 256> table {};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
            table[i] = value;
        }
        return table;
    }

} // namespace

uint16_t crc16(const QByteArray &data, uint16_t seed)
{
    static const auto table = makeCrc16Table();
    uint16_t crc = seed;
    for (char c : data)
        crc = uint16_t((crc >> 8) ^ table[(crc ^ uint8_t(c)) & 0xFF]);
    return crc;
}

uint32_t crc32(const QByteArray &data, uint32_t seed)
{
    static const auto table = makeCrc32Table();
    // Inverting here and on return makes the seed a finished CRC, so empty data returns the seed
    // unchanged.
    uint32_t crc = ~seed;
    for (char c : data)
        crc = (crc >> 8) ^ table[(crc ^ uint8_t(c)) & 0xFF];
    return ~crc;
}

uint32_t pageChecksum(uint32_t seed, const QByteArray &data)
{
    // Modulo after every 0x15B0 bytes keeps both sums inside 32 bits.
    uint32_t sum1 = seed & 0xFFFF;
    uint32_t sum2 = seed >> 16;
    int position = 0;
    while (position < data.size()) {
        const int chunk = qMin(0x15B0, data.size() - position);
        for (int i = 0; i < chunk; ++i) {
            sum1 += uint8_t(data[position + i]);
            sum2 += sum1;
        }
        sum1 %= 0xFFF1;
        sum2 %= 0xFFF1;
        position += chunk;
    }
    // With seed 0 the bytes 1, 2 give sum1 = 3 and sum2 = 1 + 3 = 4, hence 0x00040003.
    return (sum2 << 16) | sum1;
}

QByteArray headerStream(int from, int count)
{
    QByteArray out;
    out.reserve(count);
    // The state restarts at 1 and wraps at 32 bits; skipped bytes are still generated. The first
    // step gives 0x29E2C0, whose bits 16 to 23 make the first byte 0x29.
    uint32_t seed = 1;
    for (int i = 0; i < from + count; ++i) {
        seed = seed * 0x343FDu + 0x269EC3u;
        if (i >= from)
            out.append(char((seed >> 16) & 0xFF));
    }
    return out;
}

} // namespace dwg
