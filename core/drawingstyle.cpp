/*
 * Picks a plane kind's colour number, turns numbers into colours behind a range check, and keeps
 * one style record that the first call builds.
 */
#include "core/drawingstyle.h"

#include "core/planekind.h"

DrawingStyle &DrawingStyle::current()
{
    static DrawingStyle style;
    return style;
}

bool DrawingStyle::isColorNumber(int number)
{
    return number >= Qt::color0 && number <= Qt::transparent;
}

QColor DrawingStyle::color(int number)
{
    return isColorNumber(number) ? QColor(static_cast<Qt::GlobalColor>(number)) : QColor();
}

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

bool DrawingStyle::operator==(const DrawingStyle &other) const
{
    // A new field must join this comparison, or != would miss a change to it.
    return fontSize == other.fontSize && jointColor == other.jointColor
        && beddingColor == other.beddingColor && faultColor == other.faultColor;
}
