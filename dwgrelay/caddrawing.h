#ifndef DWG_CADDRAWING_H
#define DWG_CADDRAWING_H

#include "drawing.h"

namespace dwg {

// Names of the tables every drawing of the stereonet carries.
extern const char *const NetLayer; // "KSCPTY"
extern const char *const NetTextStyle; // "CPTYZT"
extern const char *const NetShapeFile; // "CPTYPX"
extern const char *const SlopeLineType; // "CPTYBP"
extern const char *const ZoneLineType; // "ACAD_ISO02W100"

// Header values, text styles, line types and layer of the net drawing, added
// to a new drawing.
void initCadDrawing(Drawing &drawing);

} // namespace dwg

#endif
