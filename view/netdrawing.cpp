#include "view/netdrawing.h"

#include "core/datacenter.h"
#include "core/netlabels.h"
#include "core/drawingstyle.h"

#include <QFont>
#include <QPainter>

#include <cmath>

namespace {
const QString labelFamily = QStringLiteral("SimSun");

// Arcs narrower than this are drawn as two chords through the dip point.
constexpr double minimumArcSpan = 6.0;

QPen highlightPen()
{
    return QPen(Qt::green, 3);
}

double bounded(double value)
{
    if (std::isnan(value))
        return 0.0;
    return qBound(-NetDrawing::coordinateLimit, value, NetDrawing::coordinateLimit);
}

int boundedInt(double value)
{
    return int(bounded(value));
}

QPointF boundedPoint(double x, double y)
{
    return QPointF(bounded(x), bounded(y));
}

QFont labelFont(int pixelSize)
{
    QFont font(labelFamily);
    font.setPixelSize(qMax(1, pixelSize));
    return font;
}
} // namespace

NetDrawing::NetDrawing(DataCenter &document, const DrawingStyle &style)
    : m_document(document)
    , m_style(style)
{
}

int NetDrawing::labelFontSize(int fontSize, double radius)
{
    return boundedInt(fontSize * radius / 300.0);
}

void NetDrawing::drawNet(QPainter *painter, double radius)
{
    m_radius = radius;
    m_fontSize = labelFontSize(m_style.fontSize, radius);
    if (!m_document.analysisOff) {
        m_document.judgeZone.paint(painter, radius, m_document.slope.direction);
        drawWedgeMarks(painter);
    }
    drawNetFrame(painter);
    if (m_document.slope.calculated) {
        painter->save();
        painter->setPen(QPen(Qt::black, 2));
        drawPlaneCurve(painter, m_document.slope);
        painter->restore();
    }
    if (m_document.baseInfo.BigCircle)
        drawPlaneCurves(painter);
    else
        drawPoleMarks(painter);
}

void NetDrawing::drawNetFrame(QPainter *painter)
{
    const double R = m_radius;
    const int fs = m_fontSize;
    painter->save();
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(boundedInt(-R), boundedInt(-R), boundedInt(2 * R), boundedInt(2 * R));
    const int c = boundedInt(0.05 * R);
    painter->drawLine(-c, 0, c, 0);
    painter->drawLine(0, -c, 0, c);

    painter->setFont(labelFont(boundedInt(1.25 * fs)));
    const double b = 1.25 * fs;
    const double h = 0.625 * fs;
    // The boxes only anchor the alignment: a substitute font may rise
    // higher than SimSun and must not lose the foot of its letters.
    painter->drawText(QPointF(2, -2), QStringLiteral("O"));
    painter->drawText(QRectF(-h, -R - b, b, b), Qt::AlignHCenter | Qt::TextDontClip,
                      QStringLiteral("N"));
    painter->drawText(QRectF(R + 2, -h, b, b), Qt::AlignVCenter | Qt::TextDontClip,
                      QStringLiteral("E"));
    painter->drawText(QRectF(-h, R, b, b), Qt::AlignHCenter | Qt::TextDontClip,
                      QStringLiteral("S"));
    painter->drawText(QRectF(-R - b - 2, -h, b, b),
                      Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, QStringLiteral("W"));

    painter->setFont(labelFont(fs));
    const QRectF scaleRect(-fs, -R - fs, 2 * fs, fs);
    for (int a = 0; a < 360; a += 10) {
        if (a % 30 == 0) {
            painter->drawLine(0, boundedInt(-R), 0, boundedInt(10 - R));
            if (a % 90 != 0)
                painter->drawText(scaleRect, Qt::AlignHCenter | Qt::TextDontClip,
                                  QString::number(a));
        } else {
            painter->drawLine(0, boundedInt(-R), 0, boundedInt(5 - R));
        }
        painter->rotate(10);
    }
    painter->restore();
}

void NetDrawing::drawPlaneCurve(QPainter *painter, StructuralPlane &record)
{
    const double R = m_radius;
    const ArcGeometry &g = record.geometry;
    const QPen callerPen = painter->pen();
    if (takeHighlight(record))
        painter->setPen(highlightPen());
    if (g.SpanRadius < minimumArcSpan) {
        const QPointF start = boundedPoint(R * g.StartPoint.x(), -R * g.StartPoint.y());
        const QPointF mid = boundedPoint(R * g.MidPoint.x(), -R * g.MidPoint.y());
        const QPointF end = boundedPoint(R * g.EndPoint.x(), -R * g.EndPoint.y());
        painter->drawLine(start, mid);
        painter->drawLine(mid, end);
    } else {
        const double r = g.CircleRadius;
        const QRectF box(boundedPoint((g.CenterPoint.x() - r) * R, (-g.CenterPoint.y() - r) * R),
                         boundedPoint((g.CenterPoint.x() + r) * R, (-g.CenterPoint.y() + r) * R));
        painter->drawArc(box, boundedInt(g.StartAngle * 16), boundedInt(g.SpanRadius * 16));
    }
    painter->drawEllipse(boundedInt(R * g.MidPoint.x() - 3), boundedInt(-R * g.MidPoint.y() - 3), 6,
                         6);
    painter->setPen(callerPen);

    if (!labelsShown())
        return;
    const bool isSlope = &record == &m_document.slope;
    if (m_document.baseInfo.ShowMark == 1) {
        drawMidPointLabel(painter, g.MidPoint,
                          isSlope ? QStringLiteral("S") : NetLabels::planeNumber(record));
        return;
    }
    const QPointF anchor = g.EndPoint.x() > g.StartPoint.x() ? g.EndPoint : g.StartPoint;
    const double x = R * anchor.x() + m_fontSize;
    double y = R * anchor.y();
    // Strike ends below the horizontal diameter move down, clear of the arc.
    if (y < -1e-5)
        y -= 20;
    drawLabel(painter, boundedInt(x), boundedInt(-y),
              isSlope ? NetLabels::slopeFull(record) : NetLabels::planeFull(record));
}

void NetDrawing::drawPlaneCurves(QPainter *painter)
{
    for (StructuralPlane &plane : m_document.planes) {
        if (!plane.calculated)
            continue;
        painter->save();
        painter->setPen(QPen(DrawingStyle::color(m_style.colorOfKind(plane.type)), 1));
        painter->setBrush(Qt::NoBrush);
        drawPlaneCurve(painter, plane);
        painter->restore();
    }
}

void NetDrawing::drawPoleMark(QPainter *painter, StructuralPlane &record)
{
    const QPointF pole = record.geometry.PolePoint;
    painter->save();
    if (takeHighlight(record))
        painter->setPen(highlightPen());
    painter->drawEllipse(boundedInt(m_radius * pole.x() - 3), boundedInt(-m_radius * pole.y() - 3),
                         6, 6);
    painter->restore();
    if (!labelsShown())
        return;
    if (m_document.baseInfo.ShowMark == 1)
        drawMidPointLabel(painter, pole, NetLabels::planeNumber(record));
    else if (m_document.baseInfo.ShowMark == 3)
        drawMidPointLabel(painter, pole, NetLabels::poleFull(record));
}

void NetDrawing::drawPoleMarks(QPainter *painter)
{
    for (StructuralPlane &plane : m_document.planes) {
        if (!plane.calculated)
            continue;
        const QColor colour(Qt::GlobalColor(m_style.colorOfKind(plane.type)));
        painter->save();
        painter->setPen(QPen(colour, 1));
        painter->setBrush(colour);
        drawPoleMark(painter, plane);
        painter->restore();
    }
}

void NetDrawing::drawWedgeMarks(QPainter *painter)
{
    const double R = m_radius;
    for (StructuralPlane &wedge : m_document.wedges) {
        if (!wedge.calculated)
            continue;
        painter->save();
        if (takeHighlight(wedge)) {
            painter->setPen(highlightPen());
        } else {
            painter->setPen(QPen(Qt::red, 1));
        }
        const QPointF point = m_document.baseInfo.BigCircle ? wedge.geometry.MidPoint
                                                            : wedge.geometry.PolePoint;
        const double X = R * point.x();
        const double Y = R * point.y();
        painter->drawLine(boundedInt(X - 5), boundedInt(-Y - 5), boundedInt(X + 5),
                          boundedInt(5 - Y));
        painter->drawLine(boundedInt(X - 5), boundedInt(5 - Y), boundedInt(X + 5),
                          boundedInt(-Y - 5));
        painter->restore();
        if (!labelsShown())
            continue;
        if (m_document.baseInfo.ShowMark == 1)
            drawMidPointLabel(painter, point, NetLabels::wedgeNumber(wedge));
        else if (m_document.baseInfo.ShowMark == 3)
            drawMidPointLabel(painter, point, NetLabels::wedgeFull(wedge));
    }
}

bool NetDrawing::takeHighlight(StructuralPlane &record)
{
    if (!record.highlighted)
        return false;
    record.highlighted = false;
    m_highlightShown = true;
    return true;
}

bool NetDrawing::labelsShown() const
{
    return m_document.baseInfo.ShowMark != 0 && !m_document.analysisOff;
}

void NetDrawing::drawMidPointLabel(QPainter *painter, const QPointF &point, const QString &text)
{
    drawLabel(painter, boundedInt(m_radius * point.x() + 10), boundedInt(-m_radius * point.y()),
              text);
}

void NetDrawing::drawLabel(QPainter *painter, int x, int y, const QString &text)
{
    if (text.isEmpty())
        return;
    painter->save();
    painter->setPen(Qt::black);
    painter->setFont(labelFont(m_fontSize));
    painter->drawText(QPoint(x, y), text);
    painter->restore();
}
