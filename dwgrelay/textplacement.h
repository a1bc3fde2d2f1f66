#ifndef DWG_TEXTPLACEMENT_H
#define DWG_TEXTPLACEMENT_H

#include "drawing.h"

namespace dwg {

// The insertion point a DWG file stores for a text: the left end of its
// baseline, worked out from the anchor, alignment, height and rotation. CAD
// programs draw a text from this point until it is edited. Measured as
// SimSun, the typeface of every text of the drawing: the height is one em, a
// single-byte character advances half an em, any other character a whole one.
QPointF textInsertionPoint(const Entity &text);

// The advance of the whole text, measured as above.
double textWidth(const Entity &text);

} // namespace dwg

#endif
