/*
 * Checks the stereonet arithmetic against values that can be worked out by hand: the angle of a
 * vector, the arc and pole of a projected plane, the line where two planes meet, and apparent
 * dips. Qt Test calls a function ending in _data first and then runs its partner once per row, so
 * the column names and types must agree in both. The Stereonet functions are called directly, and
 * DataCenter is brought in where the calculated flag of its records decides whether they are
 * projected. Points lie on a net of radius 1, with x to the east and y to the north.
 */
#include "core/datacenter.h"
#include "core/stereonetgeometry.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Half a unit of the sixth decimal.
constexpr double sixDecimals = 5e-7;

class TestGeometry : public QObject
{
    Q_OBJECT

private slots:
    void directionAngle_data();
    void directionAngle();
    void projection_data();
    void projection();
    void nearVerticalFit();
    void everyAcceptedRecordFits();
    void validation_data();
    void validation();
    void invalidRecordKeepsGeometry();
    void calculatedFlagIsACache();
    void intersectionLine_data();
    void intersectionLine();
    void apparentDips_data();
    void apparentDips();
};

// Angles run counterclockwise from east, in degrees from 0 up to but not including 360, so north
// is 90 and south is 270. The lengths 2 and 3 show that only the direction of the vector counts.
void TestGeometry::directionAngle_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("expected");
    QTest::newRow("east") << 1.0 << 0.0 << 0.0;
    QTest::newRow("north") << 0.0 << 2.0 << 90.0;
    QTest::newRow("west") << -1.0 << 0.0 << 180.0;
    QTest::newRow("south") << 0.0 << -3.0 << 270.0;
    QTest::newRow("first quadrant") << 1.0 << 1.0 << 45.0;
    QTest::newRow("second quadrant") << -1.0 << 1.0 << 135.0;
    QTest::newRow("third quadrant") << -1.0 << -1.0 << 225.0;
    QTest::newRow("fourth quadrant") << 1.0 << -1.0 << 315.0;
    // Unsnapped, this vector would give about 359.9995, since atan(9e-6) is roughly 0.0005
    // degrees. A coordinate this small has to be taken as zero so that the angle becomes exactly 0
    // and does not jump to the far end of the range.
    QTest::newRow("y within tolerance, east") << 1.0 << -9e-6 << 0.0;
    QTest::newRow("y within tolerance, west") << -1.0 << 9e-6 << 180.0;
    QTest::newRow("x within tolerance, south") << 9e-6 << -1.0 << 270.0;
    // The zero vector has no direction; the agreed answer is 0.
    QTest::newRow("origin") << 0.0 << 0.0 << 0.0;
}

void TestGeometry::directionAngle()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, expected);
    // The bound of 1e-9 is far below the 0.0005 degrees that the tolerance rows would miss by, so
    // they pass only if the small coordinate really is snapped to the axis.
    QVERIFY(std::fabs(Stereonet::directionAngle(x, y) - expected) < 1e-9);
}

// For a given dip the middle of the arc lies tan((90 - dip) / 2) from the net's centre, the pole
// tan(dip / 2), and the circle's centre tan(dip). The circle's radius is 1 / cos(dip) and the arc
// spans 180 - 2 * dip degrees. For 45 degrees that makes 0.414214, 0.414214, 1, 1.414214 and 90.
void TestGeometry::projection_data()
{
    QTest::addColumn<double>("direction");
    QTest::addColumn<double>("dip");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("mid");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("startAngle");
    QTest::addColumn<double>("span");
    QTest::addColumn<QPointF>("pole");

    QTest::newRow("0/45 upper") << 0.0 << 45.0 << true << QPointF(-1, 0) << QPointF(0, -0.414214)
                                << QPointF(1, 0) << QPointF(0, 1) << 1.414214 << 225.0 << 90.0
                                << QPointF(0, 0.414214);
    // The lower hemisphere mirrors each point through the net's centre, which also swaps the start
    // and end points. The start angle turns by 180, from 225 to 45, while radius and span stay.
    QTest::newRow("0/45 lower") << 0.0 << 45.0 << false << QPointF(1, 0) << QPointF(0, 0.414214)
                                << QPointF(-1, 0) << QPointF(0, -1) << 1.414214 << 45.0 << 90.0
                                << QPointF(0, -0.414214);
    // The dip direction 120 is the unit vector (0.866025, -0.5). In the upper hemisphere the arc's
    // middle lies against it at tan(15) = 0.267949, giving (-0.232051, 0.133975), and the pole
    // lies along it at tan(30) = 0.577350, giving (0.5, -0.288675). From the centre to the start
    // point is (-1, 1.732051), which is 120 degrees.
    QTest::newRow("120/60 upper") << 120.0 << 60.0 << true << QPointF(0.5, 0.866025)
                                  << QPointF(-0.232051, 0.133975) << QPointF(-0.5, -0.866025)
                                  << QPointF(1.5, -0.866025) << 2.0 << 120.0 << 60.0
                                  << QPointF(0.5, -0.288675);
    // A horizontal plane is the primitive itself.
    QTest::newRow("horizontal, upper")
        << 0.0 << 0.0 << true << QPointF(-1, 0) << QPointF(0, -1) << QPointF(1, 0) << QPointF(0, 0)
        << 1.0 << 180.0 << 180.0 << QPointF(0, 0);
    // The direction still fixes where the half circle begins, even though a horizontal plane dips
    // nowhere: 90 puts the start at south, angle 270.
    QTest::newRow("horizontal, lower")
        << 90.0 << 0.0 << false << QPointF(0, -1) << QPointF(1, 0) << QPointF(0, 1) << QPointF(0, 0)
        << 1.0 << 270.0 << 180.0 << QPointF(0, 0);
}

// Compares each coordinate by itself, not the distance. A NaN on either side fails, because a
// comparison with NaN is false.
static bool near(const QPointF &a, const QPointF &b, double tolerance)
{
    return std::fabs(a.x() - b.x()) < tolerance && std::fabs(a.y() - b.y()) < tolerance;
}

// Ten significant digits, so that a miss in the sixth decimal can be seen in the failure message.
static QByteArray show(const QPointF &p)
{
    return QByteArray::number(p.x(), 'g', 10) + ", " + QByteArray::number(p.y(), 'g', 10);
}

// Has to be a macro: QVERIFY2 returns from the function it stands in, so inside a helper function
// a failure would end only the helper and the test would run on. The text made by show() lives
// until the end of the full expression, long enough for its pointer to be used.
#define COMPARE_POINT(actual, expected)                                                            \
    QVERIFY2(near(actual, expected, sixDecimals), show(actual).constData())

void TestGeometry::projection()
{
    QFETCH(double, direction);
    QFETCH(double, dip);
    QFETCH(bool, upper);
    QFETCH(QPointF, start);
    QFETCH(QPointF, mid);
    QFETCH(QPointF, end);
    QFETCH(QPointF, centre);
    QFETCH(double, radius);
    QFETCH(double, startAngle);
    QFETCH(double, span);
    QFETCH(QPointF, pole);

    ArcGeometry g;
    QVERIFY(Stereonet::projectRecord(g, direction, dip, upper));
    COMPARE_POINT(g.StartPoint, start);
    COMPARE_POINT(g.MidPoint, mid);
    COMPARE_POINT(g.EndPoint, end);
    COMPARE_POINT(g.CenterPoint, centre);
    COMPARE_POINT(g.PolePoint, pole);
    QVERIFY2(std::fabs(g.CircleRadius - radius) < sixDecimals,
             QByteArray::number(g.CircleRadius, 'g', 10));
    QVERIFY2(std::fabs(g.StartAngle - startAngle) < sixDecimals,
             QByteArray::number(g.StartAngle, 'g', 10));
    QVERIFY2(std::fabs(g.SpanRadius - span) < sixDecimals,
             QByteArray::number(g.SpanRadius, 'g', 10));
}

// 89.91 degrees is the steepest dip whose arc fit succeeds.
void TestGeometry::nearVerticalFit()
{
    ArcGeometry steep;
    QVERIFY(Stereonet::projectRecord(steep, 30.0, 89.91, true));
    // 1 / cos(89.91) is 636.62, and 180 - 2 * 89.91 is 0.18.
    QVERIFY2(std::fabs(steep.CircleRadius - 636.6) < 0.05,
             QByteArray::number(steep.CircleRadius, 'g', 10));
    QVERIFY2(std::fabs(steep.SpanRadius - 0.18) < 0.005,
             QByteArray::number(steep.SpanRadius, 'g', 10));

    // Odd values are planted first, to tell fields that the failed fit leaves alone from fields it
    // writes.
    ArcGeometry collinear;
    collinear.CenterPoint = QPointF(7, 8);
    collinear.CircleRadius = 9.0;
    collinear.StartAngle = 10.0;
    collinear.SpanRadius = 11.0;
    QVERIFY(!Stereonet::projectRecord(collinear, 30.0, 89.92, true));
    // A failed fit sets only the span among the four arc fields; 180 replaces the planted 11, and
    // the centre, radius and start angle keep what they held.
    QCOMPARE(collinear.SpanRadius, 180.0);
    QCOMPARE(collinear.CenterPoint, QPointF(7, 8));
    QCOMPARE(collinear.CircleRadius, 9.0);
    QCOMPARE(collinear.StartAngle, 10.0);
    // Points and pole are still placed.
    QVERIFY(near(collinear.StartPoint, steep.StartPoint, 1e-12));
    // The pole would be at tan(44.96), about 0.9986 from the centre. The Manhattan length is never
    // shorter than that distance, so 0.9 only shows that the pole has left its default place.
    QVERIFY(collinear.PolePoint.manhattanLength() > 0.9);
}

// The validation bound keeps every accepted great circle clear of the
// collinear case, whatever its direction.
void TestGeometry::everyAcceptedRecordFits()
{
    // The fit works from rounded coordinates, so whether three points count as collinear could
    // depend on the direction. All 3600 tenths of a degree are therefore tried in both
    // hemispheres, at the steepest valid dip, where the arc is flattest.
    for (bool upper : { true, false }) {
        for (int tenths = 0; tenths <= 3599; ++tenths) {
            ArcGeometry g;
            QVERIFY2(Stereonet::projectRecord(g, tenths / 10.0, Stereonet::maxValidDip, upper),
                     QByteArray::number(tenths));
            QVERIFY(std::fabs(g.SpanRadius - 0.18) < 0.005);
        }
    }
}

// Both limits are inclusive, and the rejected rows lie just outside them. The dip limit is the
// steepest one for which an arc can be fitted.
void TestGeometry::validation_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("direction");
    QTest::addColumn<double>("dip");
    QTest::addColumn<bool>("valid");
    QTest::newRow("lower bounds") << 0.0 << 0.0 << true;
    QTest::newRow("upper bounds") << 359.9 << 89.91 << true;
    QTest::newRow("dip above 89.91") << 10.0 << 89.92 << false;
    QTest::newRow("direction above 359.9") << 359.91 << 45.0 << false;
    QTest::newRow("negative direction") << -0.001 << 45.0 << false;
    QTest::newRow("negative dip") << 10.0 << -0.001 << false;
    // A direction of -1 beside a good dip: both numbers have to be in range.
    QTest::newRow("half filled row") << -1.0 << 45.0 << false;
    QTest::newRow("vertical") << 10.0 << 90.0 << false;
    // Each comparison with NaN is false, so a check that only looks for values below or above the
    // limits would let NaN through. It has to ask whether the value lies inside.
    QTest::newRow("nan direction") << nan << 45.0 << false;
    QTest::newRow("nan dip") << 10.0 << nan << false;
    QTest::newRow("infinite direction") << inf << 45.0 << false;
    QTest::newRow("negative infinite dip") << 10.0 << -inf << false;
}

void TestGeometry::validation()
{
    QFETCH(double, direction);
    QFETCH(double, dip);
    QFETCH(bool, valid);
    QCOMPARE(Stereonet::isValidRecord(direction, dip), valid);

    DataCenter data;
    StructuralPlane plane;
    plane.id = 1;
    plane.direction = direction;
    plane.angle = dip;
    data.planes.append(plane);
    data.slope.direction = direction;
    data.slope.angle = dip;
    // The slope of a new DataCenter is already flagged as calculated, so the flag must be cleared
    // or the slope would be skipped and its true flag would prove nothing.
    data.slope.calculated = false;
    data.computePlaneGeometry();
    data.computeSlopeGeometry();
    // After computing, the flag tells whether the record was projected, and it must agree with
    // isValidRecord() for planes and for the slope alike.
    QCOMPARE(data.planes.first().calculated, valid);
    QCOMPARE(data.slope.calculated, valid);
}

void TestGeometry::invalidRecordKeepsGeometry()
{
    DataCenter data;
    const ArcGeometry before = data.slope.geometry;
    // 95 is past the dip limit, so the record is refused and the geometry of the earlier, valid
    // slope stays in place while the flag stays false.
    data.slope.angle = 95.0;
    data.slope.calculated = false;
    data.computeSlopeGeometry();
    QVERIFY(!data.slope.calculated);
    QCOMPARE(data.slope.geometry.MidPoint, before.MidPoint);
    QCOMPARE(data.slope.geometry.CircleRadius, before.CircleRadius);
}

// Records flagged as calculated are never projected again, even when the
// hemisphere changed; the shell clears the flags first.
void TestGeometry::calculatedFlagIsACache()
{
    DataCenter data;
    QVERIFY(data.slope.calculated);
    const QPointF upperMid = data.slope.geometry.MidPoint;
    QVERIFY(near(upperMid, QPointF(0, -0.414214), sixDecimals));

    // Changing the hemisphere alone moves nothing. Only once the flag is cleared does the middle
    // of the 0/45 arc go from y = -0.414214 to 0.414214.
    data.baseInfo.UpperMode = false;
    data.computeSlopeGeometry();
    QCOMPARE(data.slope.geometry.MidPoint, upperMid);

    data.slope.calculated = false;
    data.computeSlopeGeometry();
    QVERIFY(near(data.slope.geometry.MidPoint, QPointF(0, 0.414214), sixDecimals));

    StructuralPlane stored;
    stored.direction = 120.0;
    stored.angle = 60.0;
    stored.calculated = true;
    // No 120/60 plane has this radius; its true value is 2. If 42 survives, the flagged record was
    // left alone, while the otherwise equal unflagged copy has to come out as 2.
    stored.geometry.CircleRadius = 42.0;
    StructuralPlane fresh = stored;
    fresh.calculated = false;
    data.planes << stored << fresh;
    data.computePlaneGeometry();
    QCOMPARE(data.planes.at(0).geometry.CircleRadius, 42.0);
    QVERIFY(std::fabs(data.planes.at(1).geometry.CircleRadius - 2.0) < sixDecimals);
}

// The plunge follows from either plane: tan(plunge) = tan(dip) * cos(trend - direction). For
// 120/60 and 240/60 the trend is 180, so tan(60) * cos(60) = 0.866 and the plunge is 40.893. The
// order of the planes must not matter.
void TestGeometry::intersectionLine_data()
{
    QTest::addColumn<double>("direction1");
    QTest::addColumn<double>("dip1");
    QTest::addColumn<double>("direction2");
    QTest::addColumn<double>("dip2");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<double>("trend");
    QTest::addColumn<double>("plunge");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("120/60 x 240/60")
        << 120.0 << 60.0 << 240.0 << 60.0 << true << 180.0 << 40.893 << 5e-4;
    QTest::newRow("240/60 x 120/60")
        << 240.0 << 60.0 << 120.0 << 60.0 << true << 180.0 << 40.893 << 5e-4;
    QTest::newRow("10/40 x 60/30")
        << 10.0 << 40.0 << 60.0 << 30.0 << true << 56.618 << 29.957 << 5e-4;
    // The expected trend has only two decimals, hence the wider tolerance.
    QTest::newRow("10/40 x 170/70")
        << 10.0 << 40.0 << 170.0 << 70.0 << true << 84.64 << 12.531 << 5e-3;
    // Rounding can leave a trend due north a hair below zero. It must still come out near 0, since
    // 360 would fail the comparison.
    QTest::newRow("60/45 x 300/45, trend due north")
        << 60.0 << 45.0 << 300.0 << 45.0 << true << 0.0 << 26.565 << 5e-4;
    // Parallel normals give no single line. In the rows without a line the trend, plunge and
    // tolerance are fillers that are not compared.
    QTest::newRow("identical planes")
        << 120.0 << 60.0 << 120.0 << 60.0 << false << 0.0 << 0.0 << 0.0;
    // These planes do meet, but in a horizontal line, whose trend could be read from either end;
    // it counts as no line.
    QTest::newRow("same strike, horizontal line")
        << 170.0 << 70.0 << 350.0 << 75.0 << false << 0.0 << 0.0 << 0.0;
    // A vertical line has no trend, so it is refused as well.
    QTest::newRow("two vertical planes, vertical line")
        << 0.0 << 90.0 << 90.0 << 90.0 << false << 0.0 << 0.0 << 0.0;
}

void TestGeometry::intersectionLine()
{
    QFETCH(double, direction1);
    QFETCH(double, dip1);
    QFETCH(double, direction2);
    QFETCH(double, dip2);
    QFETCH(bool, exists);
    QFETCH(double, trend);
    QFETCH(double, plunge);
    QFETCH(double, tolerance);

    // -1 is no valid trend or plunge, so a result that was not written shows up in the comparison.
    double actualTrend = -1.0;
    double actualPlunge = -1.0;
    QCOMPARE(Stereonet::intersectionLine(Stereonet::planeNormal(direction1, dip1),
                                         Stereonet::planeNormal(direction2, dip2), &actualTrend,
                                         &actualPlunge),
             exists);
    if (!exists)
        return;
    QVERIFY2(std::fabs(actualTrend - trend) < tolerance, QByteArray::number(actualTrend, 'g', 10));
    QVERIFY2(std::fabs(actualPlunge - plunge) < tolerance,
             QByteArray::number(actualPlunge, 'g', 10));
}

// The apparent dip of the plane is atan(tan(dip) * cos(difference)), and the slope's is the same
// with the slope's dip. For 10/40 against a slope of 0/60: tan(40) * cos(10) = 0.8264, which is
// 39.5687 degrees.
void TestGeometry::apparentDips_data()
{
    QTest::addColumn<double>("slopeDirection");
    QTest::addColumn<double>("slopeDip");
    QTest::addColumn<double>("direction");
    QTest::addColumn<double>("dip");
    QTest::addColumn<double>("directionDiff");
    QTest::addColumn<double>("apparentDip");
    QTest::addColumn<double>("slopeApparentDip");
    QTest::addColumn<double>("tolerance");
    // The slope's apparent dip in the plane's direction is printed to three decimals.
    QTest::newRow("10/40") << 0.0 << 60.0 << 10.0 << 40.0 << 10.0 << 39.5687 << 59.619 << 5e-4;
    // Beyond a difference of 90 the cosine is negative, and both apparent dips become negative
    // with it.
    QTest::newRow("170/70") << 0.0 << 60.0 << 170.0 << 70.0 << 170.0 << -69.7164 << -59.619 << 5e-4;
    QTest::newRow("60/30") << 0.0 << 60.0 << 60.0 << 30.0 << 60.0 << 16.1021 << 40.893 << 5e-4;
    // 350 - 10 is 340, which folds to 360 - 340 = 20, so the difference stays between 0 and 180.
    QTest::newRow("difference folded past north")
        << 10.0 << 60.0 << 350.0 << 40.0 << 20.0 << 38.2556 << 58.4333 << 5e-4;
    // A special case: the plain formula would head for -90 and -60 here, but a vertical plane is
    // given 90 and 0.
    QTest::newRow("vertical plane")
        << 0.0 << 60.0 << 180.0 << 90.0 << 180.0 << 90.0 << 0.0 << 1e-12;
}

void TestGeometry::apparentDips()
{
    QFETCH(double, slopeDirection);
    QFETCH(double, slopeDip);
    QFETCH(double, direction);
    QFETCH(double, dip);
    QFETCH(double, directionDiff);
    QFETCH(double, apparentDip);
    QFETCH(double, slopeApparentDip);
    QFETCH(double, tolerance);

    StructuralPlane slope;
    slope.direction = slopeDirection;
    slope.angle = slopeDip;
    StructuralPlane plane;
    plane.direction = direction;
    plane.angle = dip;
    Stereonet::computeApparentDips(plane, slope);
    QVERIFY(std::fabs(plane.directionDiff - directionDiff) < 1e-9);
    QVERIFY2(std::fabs(plane.apparentDip - apparentDip) < tolerance,
             QByteArray::number(plane.apparentDip, 'g', 10));
    QVERIFY2(std::fabs(plane.slopeApparentDip - slopeApparentDip) < tolerance,
             QByteArray::number(plane.slopeApparentDip, 'g', 10));
}

QTEST_GUILESS_MAIN(TestGeometry)
#include "tst_geometry.moc"
