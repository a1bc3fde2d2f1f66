#include "view/netdrawing.h"

#include "core/datacenter.h"
#include "core/netlabels.h"
#include "core/drawingstyle.h"
#include "view/labelglyphs.h"
#include "view/netpicture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QThreadPool>
#include <QVector>
#include <QtConcurrent>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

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

// Bands of fewer rows cost more in marks drawn twice than they save.
constexpr int minimumBandRows = 128;
// Below this many marks a second thread and a copy of the image cost more
// than the drawing they share.
constexpr int minimumBandedMarks = 1000;

// How far a wedge's cross reaches above and below its point, in the
// highlight pen with its antialiased edge.
constexpr double crossReach = 8.0;

// How far a wedge's label may reach above and below its point at most,
// before its letters are looked at: the baseline runs through the point.
double wedgeReachAbove(int fontSize)
{
    return 2.0 * fontSize + 4.0;
}

double wedgeReachBelow(int fontSize)
{
    return fontSize + 4.0;
}

// The rows a label's letters cover, above (negative) and below its
// baseline, from the ink of each letter in the font that draws it.
class LabelInk
{
public:
    using Rows = QPair<double, double>;

    explicit LabelInk(const QFont &font) : m_metrics(font) { }

    Rows rows(const QString &label)
    {
        // Antialiasing darkens a pixel beyond the ink's edge.
        constexpr double edge = 2.0;
        Rows rows(0.0, 0.0);
        for (const QChar c : label) {
            // A letter outside the basic plane has no ink of its own here.
            if (c.isSurrogate())
                return Rows(-std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::infinity());
            const auto known = m_letters.constFind(c);
            const QRectF ink = known != m_letters.constEnd()
                ? *known
                : *m_letters.insert(c, m_metrics.boundingRect(c));
            rows.first = qMin(rows.first, ink.top() - edge);
            rows.second = qMax(rows.second, ink.bottom() + edge);
        }
        return rows;
    }

private:
    QFontMetricsF m_metrics;
    QHash<QChar, QRectF> m_letters;
};

QFont labelFont(int pixelSize)
{
    QFont font(labelFamily);
    font.setPixelSize(qMax(1, pixelSize));
    return font;
}

// Writes only to highlighted records, so that lists a drawing still shares
// are not copied for nothing.
void spendShownHighlights(QList<StructuralPlane> &records)
{
    for (int i = 0; i < records.size(); ++i) {
        const StructuralPlane &record = records.at(i);
        if (record.highlighted && record.calculated)
            records[i].highlighted = false;
    }
}
} // namespace

NetDrawing::NetDrawing(NetScene scene, const DrawingStyle &style)
    : m_scene(std::move(scene)), m_style(style)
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
    if (!m_scene.analysisOff) {
        m_scene.zones->paint(painter, radius, m_scene.slope.direction);
        drawWedgeMarks(painter);
    }
    drawNetFrame(painter);
    if (m_scene.slope.calculated) {
        painter->save();
        painter->setPen(QPen(Qt::black, 2));
        drawPlaneCurve(painter, m_scene.slope);
        painter->restore();
    }
    if (m_scene.baseInfo.BigCircle)
        drawPlaneCurves(painter);
    else
        drawPoleMarks(painter);
}

void NetDrawing::drawWindowPicture(QImage &image)
{
    image.fill(Qt::white);
    const QSize logical = image.size() / image.devicePixelRatio();
    drawInBands(image, [logical](NetDrawing &drawing, QPainter &painter) {
        drawing.drawFramedNet(painter, logical);
    });
}

void NetDrawing::drawPicture(QImage &image)
{
    const QSize size = image.size();
    drawInBands(image, [size](NetDrawing &drawing, QPainter &painter) {
        NetPicture::paint(painter, size, [&drawing](QPainter *netPainter, double radius) {
            drawing.drawNet(netPainter, radius);
        });
    });
}

// Each band is drawn by one painter on a whole image of the picture's size,
// as one painter would draw the picture, but skipping the wedges that
// reach none of the band's rows; the band's rows are then taken from it.
// A painter on a smaller image, or with a clip, would cut lines crossing
// its edge and step along the cut lines a little differently.
void NetDrawing::drawInBands(QImage &image,
                             const std::function<void(NetDrawing &, QPainter &)> &draw)
{
    const int rows = image.height();
    const int bandCount = m_scene.markCount() < minimumBandedMarks
        ? 1
        : qBound(1, rows / minimumBandRows, threads()->maxThreadCount());
    QVector<QImage> copies(bandCount);
    for (int band = 1; band < bandCount; ++band) {
        copies[band] = image.copy();
        if (copies.at(band).isNull()) {
            copies.clear();
            break;
        }
    }
    if (copies.size() <= 1) {
        QPainter painter(&image);
        draw(*this, painter);
        return;
    }

    const auto edge = [rows, bandCount](int band) { return rows * band / bandCount; };
    std::atomic_bool highlightShown { false };
    const auto drawBand = [&](int band) {
        NetDrawing drawing(m_scene, m_style);
        drawing.m_stop = m_stop;
        drawing.m_bandRows = { edge(band), edge(band + 1) };
        QPainter painter(band == 0 ? &image : &copies[band]);
        draw(drawing, painter);
        if (drawing.highlightShown())
            highlightShown = true;
    };
    QVector<QFuture<void>> helpers;
    for (int band = 1; band < bandCount; ++band)
        helpers << QtConcurrent::run(threads(), [&drawBand, band] { drawBand(band); });
    drawBand(0);
    // A helper that no thread has taken yet runs here.
    for (QFuture<void> &helper : helpers)
        helper.waitForFinished();
    const int stride = image.bytesPerLine();
    for (int band = 1; band < bandCount; ++band)
        std::memcpy(image.scanLine(edge(band)), copies.at(band).constScanLine(edge(band)),
                    size_t(stride) * size_t(edge(band + 1) - edge(band)));
    m_highlightShown = m_highlightShown || highlightShown;
}

void NetDrawing::drawFramedNet(QPainter &painter, const QSize &logical)
{
    const int w = logical.width();
    const int h = logical.height();
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(1, 1, 1, h - 2);
    painter.drawLine(1, h - 2, w - 1, h - 2);
    painter.drawLine(w - 1, h - 2, w - 1, 1);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(0.47 * w, 0.5 * h);
    // The net never shrinks below a radius of 160 px, even in a small window.
    drawNet(&painter, 0.4 * qMax(qMin(w, h), 400));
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

void NetDrawing::drawPlaneCurve(QPainter *painter, const StructuralPlane &record)
{
    const double R = m_radius;
    const ArcGeometry &g = record.geometry;
    const QPen callerPen = painter->pen();
    if (showsHighlight(record))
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
    const bool isSlope = &record == &m_scene.slope;
    if (m_scene.baseInfo.ShowMark == 1) {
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
    for (const StructuralPlane &plane : m_scene.planes) {
        if (stopped())
            return;
        if (!plane.calculated)
            continue;
        painter->save();
        painter->setPen(QPen(DrawingStyle::color(m_style.colorOfKind(plane.type)), 1));
        painter->setBrush(Qt::NoBrush);
        drawPlaneCurve(painter, plane);
        painter->restore();
    }
}

void NetDrawing::drawPoleMark(QPainter *painter, const StructuralPlane &record)
{
    const QPointF pole = record.geometry.PolePoint;
    painter->save();
    if (showsHighlight(record))
        painter->setPen(highlightPen());
    painter->drawEllipse(boundedInt(m_radius * pole.x() - 3), boundedInt(-m_radius * pole.y() - 3),
                         6, 6);
    painter->restore();
    if (!labelsShown())
        return;
    if (m_scene.baseInfo.ShowMark == 1)
        drawMidPointLabel(painter, pole, NetLabels::planeNumber(record));
    else if (m_scene.baseInfo.ShowMark == 3)
        drawMidPointLabel(painter, pole, NetLabels::poleFull(record));
}

void NetDrawing::drawPoleMarks(QPainter *painter)
{
    for (const StructuralPlane &plane : m_scene.planes) {
        if (stopped())
            return;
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

// One painter state for all wedges: saving and restoring it, and setting
// the label font, for each of up to half a million crosses costs more than
// the crosses themselves.
void NetDrawing::drawWedgeMarks(QPainter *painter)
{
    const double R = m_radius;
    const QPen crossPen(Qt::red, 1);
    const qint16 labelMode = labelsShown() ? m_scene.baseInfo.ShowMark : 0;
    if (m_bandRows) {
        const QRectF device(0, m_bandRows->first, painter->device()->width(),
                            m_bandRows->second - m_bandRows->first);
        const QRectF rows = painter->deviceTransform().inverted().mapRect(device);
        m_bandTop = rows.top();
        m_bandBottom = rows.bottom();
    }
    const double reachAbove = wedgeReachAbove(m_fontSize);
    const double reachBelow = wedgeReachBelow(m_fontSize);
    painter->save();
    painter->setFont(labelFont(m_fontSize));
    LabelInk ink(painter->font());
    // Glyph runs give the same pixels as text on an image; a vector device
    // (SVG, PDF, printer) would get outlines instead of text.
    std::optional<LabelGlyphs> glyphs;
    if (painter->paintEngine() && painter->paintEngine()->type() == QPaintEngine::Raster)
        glyphs.emplace(painter->font());
    for (const StructuralPlane &wedge : m_scene.wedges) {
        if (stopped())
            break;
        if (!wedge.calculated)
            continue;
        const bool highlighted = showsHighlight(wedge);
        const QPointF point
            = m_scene.baseInfo.BigCircle ? wedge.geometry.MidPoint : wedge.geometry.PolePoint;
        const double X = R * point.x();
        const double Y = R * point.y();
        const double y = bounded(-Y);
        const bool crossShown = rowsVisible(y - crossReach, y + crossReach);
        if (!crossShown && (labelMode == 0 || !rowsVisible(y - reachAbove, y + reachBelow)))
            continue;
        QString label;
        if (labelMode == 1)
            label = NetLabels::wedgeNumber(wedge);
        else if (labelMode == 3)
            label = NetLabels::wedgeFull(wedge);
        const QPoint labelAt = midPointLabelAt(point);
        if (!crossShown) {
            const LabelInk::Rows rows = ink.rows(label);
            if (!rowsVisible(labelAt.y() + rows.first, labelAt.y() + rows.second))
                continue;
        }
        painter->setPen(highlighted ? highlightPen() : crossPen);
        painter->drawLine(boundedInt(X - 5), boundedInt(-Y - 5), boundedInt(X + 5),
                          boundedInt(5 - Y));
        painter->drawLine(boundedInt(X - 5), boundedInt(5 - Y), boundedInt(X + 5),
                          boundedInt(-Y - 5));
        if (label.isEmpty())
            continue;
        painter->setPen(Qt::black);
        if (!glyphs || !glyphs->draw(painter, labelAt, label))
            painter->drawText(labelAt, label);
    }
    painter->restore();
}

bool NetDrawing::showsHighlight(const StructuralPlane &record)
{
    m_highlightShown = m_highlightShown || record.highlighted;
    return record.highlighted;
}

void NetDrawing::spendHighlights(DataCenter &document)
{
    if (document.slope.calculated)
        document.slope.highlighted = false;
    spendShownHighlights(document.planes);
    if (!document.analysisOff)
        spendShownHighlights(document.wedges);
}

// Outside a band every row is visible; rows that are not a number are
// drawn as before, wherever the painter puts them.
bool NetDrawing::rowsVisible(double top, double bottom) const
{
    return !m_bandRows || !(bottom < m_bandTop || top > m_bandBottom);
}

QThreadPool *NetDrawing::threads()
{
    static QThreadPool pool;
    return &pool;
}

bool NetDrawing::labelsShown() const
{
    return m_scene.baseInfo.ShowMark != 0 && !m_scene.analysisOff;
}

QPoint NetDrawing::midPointLabelAt(const QPointF &point) const
{
    return QPoint(boundedInt(m_radius * point.x() + 10), boundedInt(-m_radius * point.y()));
}

void NetDrawing::drawMidPointLabel(QPainter *painter, const QPointF &point, const QString &text)
{
    const QPoint at = midPointLabelAt(point);
    drawLabel(painter, at.x(), at.y(), text);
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
