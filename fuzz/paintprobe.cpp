/*
 * Records what a QPainter sends to a device without rendering it. The painter gets the engine from
 * PaintProbe::paintEngine, and the engine's draw functions pass their coordinates to check, which
 * keeps the first one beyond the limit. Ellipses are also stored with the pen colour from the
 * latest updateState. Nothing is cleared in begin, so several painters on one probe add to the
 * same record.
 */
#include "fuzz/paintprobe.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

class ProbeEngine : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating missing ones, which would hand over
    // transformed or converted shapes instead of the original coordinates.
    explicit ProbeEngine(double coordinateLimit)
        : QPaintEngine(QPaintEngine::AllFeatures), limit(coordinateLimit)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // The pen in the state is meant to be read only when its dirty flag is set, so the last colour
    // is kept until then.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyPen)
            pen = state.pen().color();
    }

    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            check(rects[i], "rectangle");
    }
    void drawRects(const QRect *rects, int count) override
    {
        // The conversion keeps the true extent: a QRect of width 10 at 0 has right() 9, while the
        // QRectF ends at 10.
        for (int i = 0; i < count; ++i)
            check(QRectF(rects[i]), "rectangle");
    }
    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            check(lines[i].p1(), "line");
            check(lines[i].p2(), "line");
        }
    }
    void drawLines(const QLine *lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            check(QPointF(lines[i].p1()), "line");
            check(QPointF(lines[i].p2()), "line");
        }
    }
    void drawEllipse(const QRectF &rect) override
    {
        check(rect, "ellipse");
        ellipses.append({ rect, pen });
    }
    void drawEllipse(const QRect &rect) override { drawEllipse(QRectF(rect)); }
    void drawPath(const QPainterPath &path) override
    {
        // Control points of curves are path elements too, so one beyond the limit is reported even
        // if the curve itself stays inside.
        for (int i = 0; i < path.elementCount(); ++i)
            check(QPointF(path.elementAt(i)), "path");
    }
    void drawPoints(const QPointF *points, int count) override
    {
        for (int i = 0; i < count; ++i)
            check(points[i], "point");
    }
    void drawPoints(const QPoint *points, int count) override
    {
        for (int i = 0; i < count; ++i)
            check(QPointF(points[i]), "point");
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override
    {
        // Vertices of a polygon are therefore reported as "point".
        drawPoints(points, count);
    }
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode) override
    {
        drawPoints(points, count);
    }
    void drawTextItem(const QPointF &p, const QTextItem &) override { check(p, "text"); }
    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override
    {
        check(r, "pixmap");
    }
    void drawImage(const QRectF &r, const QImage &, const QRectF &,
                   Qt::ImageConversionFlags) override
    {
        check(r, "image");
    }
    void drawTiledPixmap(const QRectF &r, const QPixmap &, const QPointF &) override
    {
        check(r, "pixmap");
    }

    QVector<PaintProbe::Ellipse> ellipses;
    QString outOfRange;

private:
    // The first hit is kept and later ones are ignored. NaN and infinity are passed over, and a
    // value equal to the limit is allowed: with a limit of 100, -100.5 on a line gives "line at
    // -100.5". Seventeen digits identify a double exactly.
    void check(double value, const char *what)
    {
        if (outOfRange.isEmpty() && std::isfinite(value) && std::fabs(value) > limit)
            outOfRange = QStringLiteral("%1 at %2").arg(QLatin1String(what)).arg(value, 0, 'g', 17);
    }
    void check(const QPointF &p, const char *what)
    {
        check(p.x(), what);
        check(p.y(), what);
    }
    // Two opposite corners hold all four edge values, so the other two need no test.
    void check(const QRectF &r, const char *what)
    {
        check(r.topLeft(), what);
        check(r.bottomRight(), what);
    }

    double limit;
    QColor pen;
};

PaintProbe::PaintProbe(double limit, int deviceSide)
    : engine(std::make_unique<ProbeEngine>(limit)), side(deviceSide)
{
}

// Defined here because the unique_ptr needs the complete ProbeEngine to delete it, and the header
// only declares that class.
PaintProbe::~PaintProbe() = default;

// The probe keeps ownership; the pointer is valid as long as the probe lives.
QPaintEngine *PaintProbe::paintEngine() const
{
    return engine.get();
}

const QVector<PaintProbe::Ellipse> &PaintProbe::ellipses() const
{
    return engine->ellipses;
}

const QString &PaintProbe::outOfRange() const
{
    return engine->outOfRange;
}

int PaintProbe::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
    case PdmHeight:
        return side;
    case PdmWidthMM:
    case PdmHeightMM:
        // Pixels to millimetres at 96 dpi, 25.4 / 96 in integers: a side of 400 gives 105, a side
        // of 48 gives 12.
        return side * 254 / 960;
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
}
