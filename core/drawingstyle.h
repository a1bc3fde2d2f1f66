#pragma once

#include <QColor>

// The label font size and the colour of each plane kind, shared by every
// document window of the process and read at each paint. Colours are
// numbers of Qt's global colours (Qt::GlobalColor).
struct DrawingStyle
{
    int fontSize = 20;
    int jointColor = 9;
    int beddingColor = 11;
    int faultColor = 7;

    // The colour number of a plane kind: bedding and fault have their own,
    // every other kind draws as a joint.
    int colorOfKind(int type) const;

    bool operator==(const DrawingStyle &other) const;
    bool operator!=(const DrawingStyle &other) const { return !(*this == other); }

    // The one record of the process.
    static DrawingStyle &current();

    // True for the numbers of Qt's global colours, color0 to transparent.
    static bool isColorNumber(int number);
    // The colour of a global colour number; an invalid colour for any
    // other number, which must never index Qt's colour table.
    static QColor color(int number);
};
