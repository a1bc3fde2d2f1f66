/*
 * Prints one page by running a painter over the printer from top to bottom. The heading lines go
 * first, each moving a running offset down, and the net's picture takes whatever height is left.
 * The caller supplies the drawing function and the picture's size in its own units.
 */
#include "app/netprint.h"

#include "core/datacenter.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

QStringList NetPrint::headingLines(const DataCenter &document)
{
    // Indexes beyond the end of the list give empty strings, so the heading keeps four lines.
    const QStringList settings = document.settingLines();
    // The project, the slope, the sliding and the toppling criteria.
    return { QCoreApplication::translate("DataCenter", "工程名称：%1")
                 .arg(document.baseInfo.ProjectName),
             settings.value(0), settings.value(3), settings.value(4) };
}

bool NetPrint::print(QPrinter &printer, const DataCenter &document, QSize pictureSize,
                     const NetPicture::DrawNet &drawNet)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The painter's origin is the corner of the printable area, so the margin offset is removed.
    const QRectF page = printer.pageRect(QPrinter::DevicePixel)
                            .translated(-printer.pageRect(QPrinter::DevicePixel).topLeft());
    QFont font(QStringLiteral("SimSun"));
    font.setPointSize(12);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &printer);
    double top = 0.0;
    for (const QString &line : headingLines(document)) {
        painter.drawText(QPointF(0.0, top + metrics.ascent()), line);
        top += metrics.lineSpacing();
    }
    top += metrics.lineSpacing();

    // The window's picture, scaled as a whole so that labels and marks keep
    // their size relative to the net.
    const QRectF room(0.0, top, page.width(), page.height() - top);
    // A picture of 800 by 600 in a room of 4000 by 4500 gives ratios 5 and 7.5; the smaller, 5,
    // fits both ways.
    const double scale
        = qMin(room.width() / pictureSize.width(), room.height() / pictureSize.height());
    painter.translate(room.left() + (room.width() - scale * pictureSize.width()) / 2, room.top());
    painter.scale(scale, scale);
    NetPicture::paint(painter, pictureSize, drawNet);
    return painter.end();
}
