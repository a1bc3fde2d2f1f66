#pragma once

#include <QSize>

#include <functional>

class DataCenter;
class QPainter;
struct DrawingStyle;

// The net as a picture shows it (the copied picture, the report's picture,
// the exported figures): no frame, the net centred and scaled to the
// picture with no lower limit. One layout for every paint device, so a
// vector figure and a bitmap of the same size agree.
class NetPicture
{
public:
    // Draws the net with a painter already moved to the net centre.
    using DrawNet = std::function<void(QPainter *painter, double radius)>;

    // Draws onto a painter whose device already holds the white background.
    static void paint(QPainter &painter, QSize size, const DrawNet &drawNet);

    // Draws `document` in `style` directly, for pictures without a window.
    static DrawNet ofDocument(DataCenter &document, const DrawingStyle &style);
};
