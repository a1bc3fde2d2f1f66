/*
 * Draws the critical zones of a JudgeZone through a CadSink, once for each output format. Zone
 * points are stored relative to the slope, as half outlines for a net of radius 1; ZoneFrame
 * scales, turns and mirrors them into the drawing. Both writers share drawZones and so agree in
 * shape.
 */
#include "core/judgezone.h"

#include "cad/makedwg.h"
#include "cad/makedxf.h"

#include <QtMath>

namespace {

// A stored zone point (u, v) in drawing units: (R·u, −R·v) turned
// counter-clockwise by `rotation` degrees about the net centre.
class ZoneFrame
{
public:
    ZoneFrame(int radius, double rotation)
        : r(radius), c(std::cos(qDegreesToRadians(rotation))),
          s(std::sin(qDegreesToRadians(rotation)))
    {
    }

    QPointF operator()(QPointF p) const
    {
        const double x = r * p.x();
        // The stored v runs downwards while drawing units run upwards, so the sign changes before
        // the rotation.
        const double y = -r * p.y();
        return QPointF(x * c - y * s, x * s + y * c);
    }

    // The stored half followed by its mirror image back to the axis: 2n − 1 points.
    QVector<QPointF> outline(const QVector<QPointF> &half) const
    {
        QVector<QPointF> points;
        // `half` must hold at least one point; the callers test for this.
        points.reserve(2 * half.size() - 1);
        for (const QPointF &p : half)
            points.append((*this)(p));
        // Starting at the last but one point keeps the axis point from appearing twice: three
        // stored points a, b, c give a, b, c, b', a'.
        for (int i = half.size() - 2; i >= 0; --i)
            points.append((*this)(QPointF(-half[i].x(), half[i].y())));
        return points;
    }

private:
    double r;
    double c;
    double s;
};

void drawZones(CadSink &sink, const JudgeZone &zone, int radius, double slopeDirection)
{
    constexpr int zoneType = 6;
    constexpr int zoneColour = 150;
    const double scale = 0.005 * radius;
    const double windowRotation = zone.upperMode ? 180 - slopeDirection : -slopeDirection;
    // For a slope direction of 135 with great circles this is 45 in upper mode and 225 in lower
    // mode; with poles it is -135 and 45.
    const double toppleRotation
        = (zone.bigCircle ? 180 - slopeDirection : -slopeDirection) + (zone.upperMode ? 0 : 180);
    const ZoneFrame window(radius, windowRotation);
    const QPointF centre(0, 0);

    // A friction circle this close to radius 1 would fall on the frame circle, so it is left out.
    if (zone.frictionRadius < 0.99999)
        sink.circle(centre, radius * zone.frictionRadius, zoneType, zoneColour, scale);
    if (std::abs(zone.windowEnd1.y()) > 1e-5) {
        sink.line(centre, window(zone.windowEnd1), zoneType, zoneColour, scale);
        sink.line(centre, window(zone.windowEnd2), zoneType, zoneColour, scale);
    }
    if (!zone.bigCircle && !zone.poleEnvelope.isEmpty())
        sink.polyline(window.outline(zone.poleEnvelope), zoneType, scale);
    if (zone.toppleZone.size() >= 2)
        sink.polyline(ZoneFrame(radius, toppleRotation).outline(zone.toppleZone), zoneType, scale);
}

} // namespace

int JudgeZone::writeZonesDxf(QTextStream &out, int handle, int radius, double slopeDirection) const
{
    DxfSink sink(out, handle);
    drawZones(sink, *this, radius, slopeDirection);
    return sink.lastHandle();
}

void JudgeZone::writeZonesXml(QXmlStreamWriter &writer, int radius, double slopeDirection) const
{
    XmlSink sink(writer);
    drawZones(sink, *this, radius, slopeDirection);
}
