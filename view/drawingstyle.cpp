/*
 * Maps plane kinds to colours, unlisted kinds to the joint colour, and creates the style on first
 * call.
 */
#include "view/drawingstyle.h"

#include "core/planekind.h"

int DrawingStyle::colorOfKind(int type) const
{
    switch (type) {
    case Bedding:
        return beddingColor;
    case Fault:
        return faultColor;
    default:
        return jointColor;
    }
}

DrawingStyle &drawingStyle()
{
    static DrawingStyle style;
    return style;
}
