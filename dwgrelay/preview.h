#ifndef DWG_PREVIEW_H
#define DWG_PREVIEW_H

#include "drawing.h"

#include <QByteArray>
#include <QImage>

namespace dwg {

// The thumbnail CAD file dialogs show: square, as the net is, and of about
// the pixel count AutoCAD's own thumbnails have.
constexpr int PreviewSize = 160;

// The entities fitted into the thumbnail, in their colours on the dark
// background of AutoCAD's model space; texts as bars through their middle.
// An 8-bit grey image whose levels are indices into AutoCAD's 256-colour
// thumbnail palette, so that the bitmap takes its rows as they are.
QImage previewPixels(const Drawing &drawing);

// The picture as the preview stores it: a bitmap without file header, 8 bits
// a pixel over the palette, rows bottom-up.
QByteArray previewBitmap(const QImage &pixels);

} // namespace dwg

#endif
