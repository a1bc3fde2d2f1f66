/*
 * Fits a net to a picture of any size: an 800 by 600 picture puts the centre at (376, 300) and
 * passes radius 240.
 */
#include "view/netpicture.h"

#include "view/netdrawing.h"

#include <QPainter>

void NetPicture::paint(QPainter &painter, QSize size, const DrawNet &drawNet)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(0.47 * size.width(), 0.5 * size.height());
    drawNet(&painter, 0.4 * qMin(size.width(), size.height()));
}

NetPicture::DrawNet NetPicture::ofDocument(DataCenter &document, const DrawingStyle &style)
{
    // Both objects are captured by reference and must outlive the returned function.
    return [&document, &style](QPainter *painter, double radius) {
        NetDrawing(NetScene(document), style).drawNet(painter, radius);
    };
}
