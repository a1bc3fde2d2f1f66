#ifndef DWG_DWGFILEWRITER_H
#define DWG_DWGFILEWRITER_H

#include "drawing.h"

#include <QByteArray>
#include <QString>

namespace dwg {

// The drawing as the bytes of an AutoCAD 2004 (AC1018) file.
QByteArray encodeDrawing(const Drawing &drawing);
// The same, dropping the drawing's entities once they are encoded, before
// the file is put together: a large drawing's entities take more memory
// than its file.
QByteArray encodeDrawing(Drawing &&drawing);

// Writes the file completely or not at all; false when it cannot be written.
bool writeDrawing(const Drawing &drawing, const QString &path);

} // namespace dwg

#endif
