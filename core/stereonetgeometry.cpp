/*
 * Turns dip direction and dip, in degrees, into points on a net of radius 1 with x to the east and
 * y to the north. validateAndProject passes a record to projectRecord after the range check; that
 * places three points of the great circle, has fitCircle put a circle through them, and derives
 * the arc's angles and the pole. Apart from the net, intersectionLine works on two normals as
 * planeNormal builds them, and computeApparentDips compares a record with the slope.
 */
#include "core/stereonetgeometry.h"

#include "core/structuralplane.h"

#include <cmath>

namespace Stereonet {

namespace {

    // Side lengths closer to degenerate than this make the arc points collinear.
    constexpr double collinearTolerance = 3e-7;

    QPointF polar(double radius, double mathAngle)
    {
        return QPointF(radius * cosDeg(mathAngle), radius * sinDeg(mathAngle));
    }

    double distance(const QPointF &a, const QPointF &b)
    {
        return std::hypot(a.x() - b.x(), a.y() - b.y());
    }

    bool withinPrimitive(const QPointF &point, double tolerance)
    {
        return std::hypot(point.x(), point.y()) <= 1.0 + tolerance;
    }

    bool fitCircle(ArcGeometry &geometry)
    {
        const QPointF p1 = geometry.StartPoint;
        const QPointF p2 = geometry.MidPoint;
        const QPointF p3 = geometry.EndPoint;
        const double f = distance(p1, p2);
        const double l = distance(p1, p3);
        const double m = distance(p2, p3);
        const double s = (f + l + m) / 2.0;
        // s minus a side falls to 0 when the points lie on one line. Dip 90 puts MidPoint at the
        // centre: sides 1, 1 and 2 give s = 2 and s - l = 0, so no circle is set.
        if (std::fabs(s - m) < collinearTolerance || std::fabs(s - l) < collinearTolerance
            || std::fabs(s - f) < collinearTolerance)
            return false;
        const double area = std::sqrt(s * (s - m) * (s - l) * (s - f));
        geometry.CircleRadius = f * l * m / (4.0 * area);

        const double d = 2.0
            * (p1.x() * (p2.y() - p3.y()) + p2.x() * (p3.y() - p1.y())
               + p3.x() * (p1.y() - p2.y()));
        const double q1 = p1.x() * p1.x() + p1.y() * p1.y();
        const double q2 = p2.x() * p2.x() + p2.y() * p2.y();
        const double q3 = p3.x() * p3.x() + p3.y() * p3.y();
        geometry.CenterPoint = QPointF(
            (q1 * (p2.y() - p3.y()) + q2 * (p3.y() - p1.y()) + q3 * (p1.y() - p2.y())) / d,
            (q1 * (p3.x() - p2.x()) + q2 * (p1.x() - p3.x()) + q3 * (p2.x() - p1.x())) / d);
        return true;
    }

} // namespace

double directionAngle(double x, double y)
{
    if (std::fabs(y) < angleEpsilon)
        return x >= 0.0 ? 0.0 : 180.0;
    if (std::fabs(x) < angleEpsilon)
        return y > 0.0 ? 90.0 : 270.0;
    const double t = atanDeg(y / x);
    // The quotient has the same sign in opposite quadrants, so y decides: (-1, -1) gives t = 45
    // and the result 225, (1, -1) gives -45 and 315.
    if (t > 0.0)
        return y >= 0.0 ? t : t + 180.0;
    return y < 0.0 ? t + 360.0 : t + 180.0;
}

bool isValidRecord(double direction, double dip)
{
    // Written as positive comparisons so that NaN is rejected.
    return dip >= 0.0 && dip <= maxValidDip && direction >= 0.0 && direction <= maxValidDirection;
}

bool projectRecord(ArcGeometry &geometry, double direction, double dip, bool upperMode)
{
    // A compass direction d is the angle 90 - d here, and the strike lies 90 degrees to either
    // side: direction 90 gives the north and south points.
    const QPointF strikeA = polar(1.0, 180.0 - direction);
    const QPointF strikeB = polar(1.0, 360.0 - direction);
    const double r = tanDeg(45.0 - dip / 2.0);
    // Swapping the strike points keeps the arc counter-clockwise in both hemispheres.
    if (upperMode) {
        geometry.StartPoint = strikeA;
        geometry.EndPoint = strikeB;
        geometry.MidPoint = polar(r, 270.0 - direction);
    } else {
        geometry.StartPoint = strikeB;
        geometry.EndPoint = strikeA;
        geometry.MidPoint = polar(r, 90.0 - direction);
    }

    const bool fitted = fitCircle(geometry);
    if (fitted) {
        const QPointF toStart = geometry.StartPoint - geometry.CenterPoint;
        const QPointF toEnd = geometry.EndPoint - geometry.CenterPoint;
        geometry.StartAngle = directionAngle(toStart.x(), toStart.y());
        double span = directionAngle(toEnd.x(), toEnd.y()) - geometry.StartAngle;
        // The arc may run past 0 degrees: direction 90 and dip 45 in lower mode start at 315 and
        // end at 45, and -270 becomes 90.
        if (span < 0.0)
            span += 360.0;
        geometry.SpanRadius = span;
    } else {
        // A straight arc sets the span alone; StartAngle, CenterPoint and CircleRadius keep their
        // old values, which the false result tells the caller.
        geometry.SpanRadius = 180.0;
    }

    const double poleDistance = tanDeg(dip / 2.0);
    geometry.PolePoint = polar(poleDistance, upperMode ? 90.0 - direction : 270.0 - direction);
    return fitted;
}

void validateAndProject(StructuralPlane &record, bool upperMode)
{
    // A rejected record keeps its former geometry, so calculated must be read before it.
    record.calculated = isValidRecord(record.direction, record.angle);
    if (record.calculated)
        projectRecord(record.geometry, record.direction, record.angle, upperMode);
}

bool isPossibleProjection(const ArcGeometry &g)
{
    // A value rounded to 6 significant digits is off by at most 5e-6 of itself.
    constexpr double tolerance = 1e-5;
    // The great circle of dip d has its centre tan d and its radius 1 / cos d
    // from the net centre.
    const double largestCentreDistance = tanDeg(maxValidDip) * (1.0 + tolerance);
    const double largestRadius = 1.0 / cosDeg(maxValidDip) * (1.0 + tolerance);
    // Written as positive comparisons so that NaN fails each of them.
    return withinPrimitive(g.StartPoint, tolerance) && withinPrimitive(g.MidPoint, tolerance)
        && withinPrimitive(g.EndPoint, tolerance) && withinPrimitive(g.PolePoint, tolerance)
        && std::hypot(g.CenterPoint.x(), g.CenterPoint.y()) <= largestCentreDistance
        && g.CircleRadius >= 1.0 - tolerance && g.CircleRadius <= largestRadius
        && g.StartAngle >= 0.0 && g.StartAngle <= 360.0 && g.SpanRadius >= 0.0
        && g.SpanRadius <= 180.0 * (1.0 + tolerance);
}

Vector3 planeNormal(double direction, double dip)
{
    return { { sinDeg(direction) * sinDeg(dip), cosDeg(direction) * sinDeg(dip), cosDeg(dip) } };
}

bool intersectionLine(const Vector3 &a, const Vector3 &b, double *trend, double *plunge)
{
    double lx = a[1] * b[2] - a[2] * b[1];
    double ly = a[2] * b[0] - a[0] * b[2];
    double lz = a[0] * b[1] - a[1] * b[0];
    // The cross product has no vertical part when the planes are parallel or their line is
    // horizontal; both count as no line, and the outputs stay unwritten.
    if (std::fabs(lz) < angleEpsilon)
        return false;
    if (lz < 0.0) {
        lx = -lx;
        ly = -ly;
        lz = -lz;
    }
    if (std::fabs(lx) < angleEpsilon && std::fabs(ly) < angleEpsilon)
        return false;
    // lx and ly belong to the upward end, so their negatives point down the plunge. The next step
    // turns m into a compass bearing: 0 becomes 90 and 180 becomes 270.
    const double m = directionAngle(-lx, -ly);
    *trend = m <= 90.0 ? 90.0 - m : 450.0 - m;
    *plunge = atanDeg(lz / std::sqrt(lx * lx + ly * ly));
    return true;
}

void computeApparentDips(StructuralPlane &record, const StructuralPlane &slope)
{
    // Directions 350 and 10 differ by 340, which folds to 20, so diff stays within 0 to 180 for
    // directions from 0 to 360.
    double diff = std::fabs(record.direction - slope.direction);
    if (diff > 180.0)
        diff = 360.0 - diff;
    record.directionDiff = diff;
    if (std::fabs(record.angle - 90.0) < angleEpsilon) {
        record.apparentDip = 90.0;
        record.slopeApparentDip = 0.0;
        return;
    }
    // Beyond 90 degrees c is negative and turns the dips negative too: dip 45 gives 26.6 at diff
    // 60 and -26.6 at 120.
    const double c = cosDeg(diff);
    record.apparentDip = atanDeg(tanDeg(record.angle) * c);
    record.slopeApparentDip = atanDeg(tanDeg(slope.angle) * c);
}

} // namespace Stereonet
