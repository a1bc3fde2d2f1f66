// Decoding of one object record of AcDb:AcDbObjects.
#pragma once

#include "dwgcheckreader.h"

class QTextCodec;

namespace dwgcheck {

DwgObject decodeObject(const QByteArray &objects, quint32 offset, quint64 handle,
                       const Document &doc, QTextCodec *codec);

QString fixedTypeName(int type);

} // namespace dwgcheck
