/*
 * Draws a slope section with its caption, scaled to the widget. setSketch stores the angles and
 * the caption value and schedules a repaint; paintEvent then draws the frame and, when something
 * is selected, the caption and the section.
 */
#include "view/slopesketch.h"

#include "dialogs/angletext.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

SlopeSketch::SlopeSketch(QWidget *parent)
    : QWidget(parent)
{
    QPalette whitePalette = palette();
    whitePalette.setColor(QPalette::Window, Qt::white);
    setPalette(whitePalette);
    setAutoFillBackground(true);
}

void SlopeSketch::setSketch(double a, double b, double value)
{
    faceAngle = qAbs(a);
    // The sign of `a` only chooses the side the hatch leans to: a = -60, b = 30 gives face 60 and
    // hatch -30. Zero counts as negative.
    hatchAngle = a > 0 ? b : -b;
    captionValue = value;
    update();
}

QString SlopeSketch::captionText(double value)
{
    return AngleText::withoutZeroDecimals(
        tr("产状相对边坡视倾角为%1°").arg(AngleText::oneDecimal(value)));
}

void SlopeSketch::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    // Drawn before antialiasing is turned on, so the thin frame stays sharp.
    painter.drawRect(1, 1, w - 2, h - 2);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // A caption value of 200 or more means nothing is selected.
    if (captionValue >= 200.0)
        return;

    QFont captionFont = font();
    captionFont.setPixelSize(20);
    painter.setFont(captionFont);
    painter.drawText(QPointF(10, 20), captionText(captionValue));

    painter.setPen(QPen(Qt::black, 2));
    // The section is 8 units wide and at most 6 high. A 480 by 400 widget gives unit 40 and the
    // toe at (160, 240), so the outline spans x 80 to 400 and y 80 to 320, centred.
    const double unit = qMin(0.125 * h, w / 12.0);
    painter.translate(w / 2 - 2 * unit, h / 2 + unit);
    drawSection(painter, unit);
}

// The section around the toe at (0, 0), y down: face up to the crest,
// crest surface, right edge, base, left edge and the ground before the toe.
void SlopeSketch::drawSection(QPainter &painter, double unit) const
{
    const double theta = qDegreesToRadians(faceAngle);
    // Steep faces keep the height at 4 units and shorten the run; others keep the run and lower
    // the crest. Both give (4, -4) units at 45 degrees, and neither leaves the space reserved for
    // the face.
    const QPointF crest = faceAngle > 45.0 ? QPointF(4 * unit / qTan(theta), -4 * unit)
                                           : QPointF(4 * unit, -4 * unit * qTan(theta));
    QPainterPath outline(QPointF(0, 0));
    outline.lineTo(crest);
    outline.lineTo(6 * unit, crest.y());
    outline.lineTo(6 * unit, 2 * unit);
    outline.lineTo(-2 * unit, 2 * unit);
    outline.lineTo(-2 * unit, 0);
    outline.closeSubpath();

    QBrush hatch(Qt::blue, Qt::HorPattern);
    QTransform hatchTransform;
    // With y down, a positive rotation turns clockwise, so the sign is reversed to make positive
    // angles rise to the right.
    hatchTransform.rotate(-hatchAngle);
    hatchTransform.scale(2, 2);
    hatch.setTransform(hatchTransform);
    painter.setBrush(hatch);
    painter.drawPath(outline);
}
