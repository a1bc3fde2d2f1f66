#ifndef DWG_CHECKSUMS_H
#define DWG_CHECKSUMS_H

#include <QByteArray>
#include <cstdint>

namespace dwg {

// CRC-16/ARC register; DWG starts it at 0xC0C1 for objects, header, classes
// and object-map pages.
constexpr uint16_t Crc16Seed = 0xC0C1;
uint16_t crc16(const QByteArray &data, uint16_t seed = Crc16Seed);

// zlib CRC-32 with a zero seed (the encrypted file-header block).
uint32_t crc32(const QByteArray &data, uint32_t seed = 0);

// The Adler-32 relative that seals page headers and page data.
uint32_t pageChecksum(uint32_t seed, const QByteArray &data);

// The linear congruential byte stream that masks the file-header block and
// fills the gaps after pages: bytes [from, from + count).
QByteArray headerStream(int from, int count);

} // namespace dwg

#endif
