#ifndef DWG_COMPRESSOR_H
#define DWG_COMPRESSOR_H

#include <QByteArray>

namespace dwg {

// Encodes data (at least 4 bytes) as an AC1018 page stream: literal runs and
// back-references up to 0xBFFF bytes back, ended by 0x11 00 00.
QByteArray compressPage(const QByteArray &data);

} // namespace dwg

#endif
