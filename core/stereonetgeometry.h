#pragma once

#include "core/arcgeometry.h"

#include <array>
#include <cmath>

struct StructuralPlane;

// Equal-angle (Wulff) net on the unit primitive circle, x east, y north.
// Angles are in degrees; a dip direction is an azimuth clockwise from north.
namespace Stereonet {
constexpr double degToRad = 0.017453292519943295;
constexpr double radToDeg = 57.29577951308232;

// Tolerance of every angle comparison of the analysis, in degrees.
constexpr double angleEpsilon = 1e-5;

// Trigonometry in degrees.
inline double sinDeg(double a)
{
    return std::sin(a * degToRad);
}
inline double cosDeg(double a)
{
    return std::cos(a * degToRad);
}
inline double tanDeg(double a)
{
    return std::tan(a * degToRad);
}
inline double atanDeg(double t)
{
    return std::atan(t) * radToDeg;
}
inline double acosDeg(double t)
{
    return std::acos(t) * radToDeg;
}

// Largest dip the arc fit accepts with margin: at 89.92 degrees the three
// points of the great circle are collinear within the fit's tolerance.
constexpr double maxValidDip = 89.91;
constexpr double maxValidDirection = 359.9;

using Vector3 = std::array<double, 3>;

// Direction of (x, y) counter-clockwise from +x, in [0, 360).
double directionAngle(double x, double y);

// True when direction and dip lie in the accepted ranges (NaN never does).
bool isValidRecord(double direction, double dip);

// Projects a plane (or a line given by trend and plunge) onto the net. When
// the three arc points are collinear the fit fails: SpanRadius becomes 180,
// CenterPoint, CircleRadius and StartAngle keep their values, and the
// result is false.
bool projectRecord(ArcGeometry &geometry, double direction, double dip, bool upperMode);

// Validates a record and projects it when valid; sets `calculated`.
void validateAndProject(StructuralPlane &record, bool upperMode);

// True when every field lies where a projection of an accepted record can
// put it, allowing for the 6 significant digits of a document file: the
// points within the primitive, the great circle no farther out and no
// larger than that of the steepest accepted dip, the angles in their
// ranges. NaN never does.
bool isPossibleProjection(const ArcGeometry &geometry);

// Upward normal of a plane: east, north, up.
Vector3 planeNormal(double direction, double dip);

// Intersection line of two planes given by their normals. Returns false when
// the planes are parallel or the line is horizontal or vertical.
bool intersectionLine(const Vector3 &first, const Vector3 &second, double *trend, double *plunge);

// directionDiff, apparentDip and slopeApparentDip of a record against the
// slope face.
void computeApparentDips(StructuralPlane &record, const StructuralPlane &slope);

} // namespace Stereonet
