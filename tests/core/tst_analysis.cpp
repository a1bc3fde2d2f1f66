/*
 * Checks DataCenter::recalculate() against worked numbers: the verdict code of each plane, the
 * lines in which pairs of planes meet, their ids and order, and what happens while analysisOff is
 * set. The tests build a DataCenter by hand, switch analysisOff to false, recalculate and read the
 * results back from data.planes and data.wedges. Several tests are table-driven: Qt runs such a
 * test once per row of its _data slot, and QFETCH looks the columns up by name and type, so both
 * sides must change together.
 */
#include "core/datacenter.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Only id and angles are set. The rest keeps the defaults of a fresh record: kind Joint, state
// NotEvaluated and not yet calculated.
StructuralPlane makePlane(qint32 id, double direction, double dip)
{
    StructuralPlane plane;
    plane.id = id;
    plane.direction = direction;
    plane.angle = dip;
    return plane;
}

// The worked example: slope 0/60, beta 30, phi 27, toppling on (20, 30).
void setUpExample(DataCenter &data)
{
    data.slope.direction = 0.0;
    data.slope.angle = 60.0;
    // The slope of a new DataCenter already counts as calculated. Without clearing the flag,
    // computeSlopeGeometry() would keep the geometry of the default angles instead of projecting
    // 0/60.
    data.slope.calculated = false;
    data.computeSlopeGeometry();
    data.baseInfo.IncludedAnglePlanar = 30.0;
    data.baseInfo.FrictionAnglePlanar = 27.0;
    data.baseInfo.Topple = true;
    data.baseInfo.IncludedAngleTopple = 20.0;
    data.baseInfo.FrictionAngleTopple = 30.0;
    data.planes = { makePlane(1, 10, 40), makePlane(2, 170, 70), makePlane(3, 60, 30),
                    makePlane(4, 0, 20), makePlane(5, 350, 75) };
    data.computePlaneGeometry();
    // A new DataCenter starts with the analysis off, and recalculate() would then leave planes and
    // wedges untouched.
    data.analysisOff = false;
}

// Returns the first wedge with this id, or null when the pair left no line. The pointer leads into
// data.wedges, so it must not be used after the next recalculate().
const StructuralPlane *findWedge(const DataCenter &data, qint32 id)
{
    for (const StructuralPlane &wedge : data.wedges) {
        if (wedge.id == id)
            return &wedge;
    }
    return nullptr;
}

} // namespace

class TestAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void workedExamplePlanes_data();
    void workedExamplePlanes();
    void workedExampleWedges_data();
    void workedExampleWedges();
    void planeCodes_data();
    void planeCodes();
    void wedgeCodes_data();
    void wedgeCodes();
    void wedgeOrderAndIds();
    void halfFilledPlaneTakesPart();
    void fewerThanTwoPlanesGiveNoWedges();
    void editingModeOnlyStampsTime();
    void hugeIdsSaturate_data();
    void hugeIdsSaturate();
};

void TestAnalysis::workedExamplePlanes_data()
{
    QTest::addColumn<bool>("topple");
    QTest::addColumn<double>("plane2Dip");
    QTest::addColumn<QVector<int>>("codes");
    // Against the slope 0/60: plane 1 (10/40) lies below the slope's apparent dip of 59.6, above
    // friction 27 and inside the window of 30, so 34. Plane 3 is 60 degrees off, outside the
    // window, so 14. Plane 4 dips 20, below friction, so 12. Plane 5 dips 75, steeper than the
    // slope, so 11. Plane 2 faces the other way and is the only one that toppling changes, from 10
    // to 40.
    QTest::newRow("toppling on") << true << 70.0 << QVector<int> { 34, 40, 14, 12, 11 };
    QTest::newRow("toppling off") << false << 70.0 << QVector<int> { 34, 10, 14, 12, 11 };
    // The usual toppling check compares 90 - dip + friction with the slope's angle. A dip of 70
    // gives 20 + 30 = 50, under the apparent 59.6; a dip of 60 gives 60, just over it, so the
    // verdict drops back to 10.
    QTest::newRow("plane 2 at 60") << true << 60.0 << QVector<int> { 34, 10, 14, 12, 11 };
}

void TestAnalysis::workedExamplePlanes()
{
    QFETCH(bool, topple);
    QFETCH(double, plane2Dip);
    QFETCH(QVector<int>, codes);

    DataCenter data;
    setUpExample(data);
    data.baseInfo.Topple = topple;
    data.planes[1].angle = plane2Dip;
    data.recalculate();

    QVector<int> actual;
    for (const StructuralPlane &plane : data.planes)
        actual << plane.state;
    QCOMPARE(actual, codes);

    const StructuralPlane &first = data.planes.at(0);
    QCOMPARE(first.directionDiff, 10.0);
    QVERIFY(std::fabs(first.slopeApparentDip - 59.619) < 5e-4);
    const StructuralPlane &second = data.planes.at(1);
    QCOMPARE(second.directionDiff, 170.0);
    // The slope's apparent dip is atan(tan 60 * cos 170): the cosine is negative, so a plane that
    // dips into the slope sees the same 59.619 with a minus sign.
    QVERIFY(std::fabs(second.slopeApparentDip + 59.619) < 5e-4);
    QVERIFY(std::fabs(data.planes.at(2).slopeApparentDip - 40.893) < 5e-4);
    QCOMPARE(data.slope.apparentDip, 60.0);
    QCOMPARE(data.slope.slopeApparentDip, 60.0);

    // Normals are unit vectors pointing up.
    for (const StructuralPlane &plane : data.planes) {
        const auto &n = plane.normal;
        QVERIFY(std::fabs(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] - 1.0) < 1e-12);
        QVERIFY(n[2] > 0.0);
    }
}

void TestAnalysis::workedExampleWedges_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("trend");
    QTest::addColumn<double>("plunge");
    QTest::addColumn<double>("slopeApparentDip");
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("tolerance");
    // The line trends 56.6 degrees off the slope, far outside the planar window of 30, and still
    // gets 32: the window does not bind wedges. It plunges 29.957, above friction 27 and below the
    // slope's apparent dip of 43.622.
    QTest::newRow("103") << 103 << 56.618 << 29.957 << 43.622 << 32 << 5e-4;
    // Plunge 12.531 is below friction 27, yet the code is 11 and not 12, because it also exceeds
    // the apparent dip of 9.190 and that check wins. The trend is known to two decimals only,
    // hence the wider tolerance.
    QTest::newRow("102") << 102 << 84.64 << 12.531 << 9.190 << 11 << 5e-3;
}

void TestAnalysis::workedExampleWedges()
{
    QFETCH(int, id);
    QFETCH(double, trend);
    QFETCH(double, plunge);
    QFETCH(double, slopeApparentDip);
    QFETCH(int, code);
    QFETCH(double, tolerance);

    DataCenter data;
    setUpExample(data);
    data.recalculate();

    // Planes 2 and 5 share their strike: their line is horizontal.
    QVERIFY(!findWedge(data, 205));
    // Five planes form 5 * 4 / 2 = 10 pairs; the one pair without a line leaves 9.
    QCOMPARE(data.wedges.size(), 9);

    const StructuralPlane *wedge = findWedge(data, id);
    QVERIFY(wedge);
    QVERIFY2(std::fabs(wedge->direction - trend) < tolerance,
             QByteArray::number(wedge->direction, 'g', 10));
    QVERIFY2(std::fabs(wedge->angle - plunge) < 5e-4, QByteArray::number(wedge->angle, 'g', 10));
    QVERIFY2(std::fabs(wedge->slopeApparentDip - slopeApparentDip) < 5e-4,
             QByteArray::number(wedge->slopeApparentDip, 'g', 10));
    QCOMPARE(wedge->state, code);
    QVERIFY(wedge->calculated);
    QCOMPARE(wedge->type, int(Joint));
    QVERIFY(wedge->notes.isEmpty());
}

void TestAnalysis::planeCodes_data()
{
    QTest::addColumn<double>("slopeDip");
    QTest::addColumn<double>("included");
    QTest::addColumn<double>("friction");
    QTest::addColumn<bool>("topple");
    QTest::addColumn<double>("toppleIncluded");
    QTest::addColumn<double>("direction");
    QTest::addColumn<double>("dip");
    QTest::addColumn<int>("code");

    // Slope 0/60: a plane dipping due north sees the slope's full dip, 60.
    QTest::newRow("10 dips away") << 60.0 << 30.0 << 27.0 << false << 20.0 << 180.0 << 50.0 << 10;
    QTest::newRow("11 steeper") << 60.0 << 30.0 << 27.0 << false << 20.0 << 0.0 << 70.0 << 11;
    // This row and the next enclose the comparison tolerance: 0.5e-5 degrees below the apparent
    // dip still counts as equal, 2e-5 below does not. The friction and window rows further down
    // use the same two offsets.
    QTest::newRow("11 equal to apparent dip within eps")
        << 60.0 << 30.0 << 27.0 << false << 20.0 << 0.0 << 60.0 - 0.5e-5 << 11;
    QTest::newRow("34 just below apparent dip")
        << 60.0 << 30.0 << 27.0 << false << 20.0 << 0.0 << 60.0 - 2e-5 << 34;
    // At 90 degrees the slope's apparent dip is 0, so even a plane of 10 degrees is steeper than
    // it.
    QTest::newRow("11 direction difference 90")
        << 60.0 << 30.0 << 27.0 << false << 20.0 << 90.0 << 10.0 << 11;
    QTest::newRow("11 vertical plane, toppling on")
        << 60.0 << 30.0 << 27.0 << true << 20.0 << 180.0 << 90.0 << 11;
    QTest::newRow("12 below friction")
        << 60.0 << 30.0 << 27.0 << false << 20.0 << 0.0 << 20.0 << 12;
    QTest::newRow("12 just below friction")
        << 60.0 << 30.0 << 27.0 << false << 20.0 << 0.0 << 27.0 - 2e-5 << 12;
    QTest::newRow("34 friction within eps")
        << 60.0 << 30.0 << 27.0 << false << 20.0 << 0.0 << 27.0 - 0.5e-5 << 34;
    QTest::newRow("14 outside window")
        << 60.0 << 30.0 << 27.0 << false << 20.0 << 40.0 << 40.0 << 14;
    // Zero friction selects the odd code of each pair: 13 instead of 14 here, and 31 instead of 32
    // or 33 instead of 34 below.
    QTest::newRow("13 outside window, no friction")
        << 60.0 << 30.0 << 0.0 << false << 20.0 << 40.0 << 40.0 << 13;
    QTest::newRow("34 window edge within eps")
        << 60.0 << 30.0 << 27.0 << false << 20.0 << 30.0 + 0.5e-5 << 40.0 << 34;
    QTest::newRow("14 just outside window edge")
        << 60.0 << 30.0 << 27.0 << false << 20.0 << 30.0 + 2e-5 << 40.0 << 14;
    // A window of 90 gives 31 and 32 in place of 33 and 34. At 80 degrees off, the slope's
    // apparent dip is atan(tan 60 * cos 80) = 16.7, so a dip of 10 stays below it.
    QTest::newRow("31 window 90, no friction")
        << 60.0 << 90.0 << 0.0 << false << 20.0 << 80.0 << 10.0 << 31;
    QTest::newRow("32 window 90, inside")
        << 60.0 << 90.0 << 27.0 << false << 20.0 << 20.0 << 40.0 << 32;
    QTest::newRow("33 no friction") << 60.0 << 30.0 << 0.0 << false << 20.0 << 10.0 << 40.0 << 33;
    QTest::newRow("34 inside window")
        << 60.0 << 30.0 << 27.0 << false << 20.0 << 10.0 << 40.0 << 34;
    QTest::newRow("40 toppling") << 60.0 << 30.0 << 27.0 << true << 20.0 << 170.0 << 70.0 << 40;
    QTest::newRow("40 at 160 degrees")
        << 60.0 << 30.0 << 27.0 << true << 20.0 << 160.0 << 70.0 << 40;
    // The toppling zone starts at a direction difference of 160, so 159.9 falls just short and
    // remains 10.
    QTest::newRow("10 just inside 160 degrees")
        << 60.0 << 30.0 << 27.0 << true << 20.0 << 159.9 << 70.0 << 10;
    QTest::newRow("10 slope apparent dip not above 30")
        << 30.0 << 30.0 << 27.0 << true << 20.0 << 180.0 << 89.0 << 10;
    // The verdict's 160 degrees does not follow a wider toppling zone.
    QTest::newRow("10 at 150 with toppling window 40")
        << 60.0 << 30.0 << 27.0 << true << 40.0 << 150.0 << 85.0 << 10;
}

void TestAnalysis::planeCodes()
{
    QFETCH(double, slopeDip);
    QFETCH(double, included);
    QFETCH(double, friction);
    QFETCH(bool, topple);
    QFETCH(double, toppleIncluded);
    QFETCH(double, direction);
    QFETCH(double, dip);
    QFETCH(int, code);

    DataCenter data;
    // The slope keeps its default direction 0, so each row's direction is also its direction
    // difference. The slope is not projected again, since the verdicts follow from its angles.
    data.slope.angle = slopeDip;
    data.baseInfo.IncludedAnglePlanar = included;
    data.baseInfo.FrictionAnglePlanar = friction;
    data.baseInfo.Topple = topple;
    data.baseInfo.IncludedAngleTopple = toppleIncluded;
    data.planes = { makePlane(1, direction, dip) };
    data.analysisOff = false;
    data.recalculate();
    QCOMPARE(data.planes.first().state, code);
    QCOMPARE(data.planes.first().state / 10, code / 10);
}

void TestAnalysis::wedgeCodes_data()
{
    QTest::addColumn<double>("direction1");
    QTest::addColumn<double>("direction2");
    QTest::addColumn<double>("dip");
    QTest::addColumn<double>("friction");
    QTest::addColumn<int>("code");
    // Symmetric pairs give a line along the bisector; tan(plunge) = tan(dip) cos 45.
    const double plunge20
        = std::atan(std::tan(20.0 * M_PI / 180.0) / std::cos(M_PI / 4.0)) * 180.0 / M_PI;
    // Despite their names, both values are dips of the two planes, chosen so that their line
    // plunges 20 or 40: a dip of 49.9 gives tan 49.9 * cos 45 = 0.839, the tangent of 40.
    const double plunge40
        = std::atan(std::tan(40.0 * M_PI / 180.0) / std::cos(M_PI / 4.0)) * 180.0 / M_PI;
    QTest::newRow("10 line dips away") << 135.0 << 225.0 << plunge40 << 27.0 << 10;
    // Two planes of 75 degrees meet in a line of atan(tan 75 * cos 45) = 69.3, steeper than the
    // slope's 60.
    QTest::newRow("11 line steeper than slope") << 315.0 << 45.0 << 75.0 << 27.0 << 11;
    QTest::newRow("12 line below friction") << 315.0 << 45.0 << plunge20 << 27.0 << 12;
    QTest::newRow("31 no friction") << 315.0 << 45.0 << plunge20 << 0.0 << 31;
    QTest::newRow("32 above friction") << 315.0 << 45.0 << plunge40 << 27.0 << 32;
}

void TestAnalysis::wedgeCodes()
{
    QFETCH(double, direction1);
    QFETCH(double, direction2);
    QFETCH(double, dip);
    QFETCH(double, friction);
    QFETCH(int, code);

    DataCenter data;
    data.slope.angle = 60.0;
    data.baseInfo.FrictionAnglePlanar = friction;
    data.planes = { makePlane(1, direction1, dip), makePlane(2, direction2, dip) };
    data.analysisOff = false;
    data.recalculate();
    QCOMPARE(data.wedges.size(), 1);
    QCOMPARE(data.wedges.first().id, 102);
    QCOMPARE(data.wedges.first().state, code);
}

void TestAnalysis::wedgeOrderAndIds()
{
    DataCenter data;
    data.planes = { makePlane(3, 10, 40), makePlane(1, 60, 30), makePlane(7, 120, 60),
                    makePlane(2, 240, 60) };
    data.analysisOff = false;
    data.recalculate();
    QVector<qint32> ids;
    for (const StructuralPlane &wedge : data.wedges)
        ids << wedge.id;
    // List order and the planes' own ids, the earlier plane first; planes 1
    // and 2 share their strike and leave no line.
    QCOMPARE(ids, (QVector<qint32> { 301, 307, 302, 107, 702 }));
    // Planes 7 and 2 lie 60 degrees either side of 180, so their line trends 180 and plunges
    // atan(tan 60 * cos 60) = 40.893.
    QVERIFY(std::fabs(findWedge(data, 702)->direction - 180.0) < 5e-4);
    QVERIFY(std::fabs(findWedge(data, 702)->angle - 40.893) < 5e-4);
}

// A half-filled row keeps -1: it is not drawn but still makes wedges and verdicts.
void TestAnalysis::halfFilledPlaneTakesPart()
{
    DataCenter data;
    data.planes = { makePlane(1, 10, 40), makePlane(2, -1, 50) };
    data.computePlaneGeometry();
    // Direction -1 is no valid angle, so the projection leaves the record uncalculated; the
    // analysis below must not change that flag either.
    QVERIFY(!data.planes.at(1).calculated);
    data.analysisOff = false;
    data.recalculate();
    QCOMPARE(data.wedges.size(), 1);
    QVERIFY(data.planes.at(1).state != NotEvaluated);
    QVERIFY(!data.planes.at(1).calculated);
}

void TestAnalysis::fewerThanTwoPlanesGiveNoWedges()
{
    DataCenter data;
    data.analysisOff = false;
    data.recalculate();
    QVERIFY(data.wedges.isEmpty());
    data.planes = { makePlane(1, 10, 40) };
    data.recalculate();
    QVERIFY(data.wedges.isEmpty());
    // A single plane still gets its verdict: 40 lies between friction 27 and the default slope's
    // apparent dip of 44.6.
    QCOMPARE(data.planes.first().state, 34);
}

void TestAnalysis::editingModeOnlyStampsTime()
{
    DataCenter data;
    setUpExample(data);
    // Takes back what setUpExample() switched on, so this recalculate() may only write the time.
    data.analysisOff = true;
    data.recalculate();
    QVERIFY(
        QDateTime::fromString(data.analysisTime, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
    QVERIFY(data.wedges.isEmpty());
    QVERIFY(data.judgeZone.slideZone.isEmpty());
    for (const StructuralPlane &plane : data.planes)
        QCOMPARE(plane.state, int(NotEvaluated));

    // Switching off keeps the results of the last analysis.
    data.analysisOff = false;
    data.recalculate();
    const int wedgeCount = data.wedges.size();
    data.analysisOff = true;
    // If recalculate() analysed now, an empty plane list would empty the wedges too, so an
    // unchanged count proves that it did not.
    data.planes.clear();
    data.recalculate();
    QCOMPARE(data.wedges.size(), wedgeCount);
}

void TestAnalysis::hugeIdsSaturate_data()
{
    const qint32 max = std::numeric_limits<qint32>::max();
    const qint32 min = std::numeric_limits<qint32>::min();
    QTest::addColumn<qint32>("first");
    QTest::addColumn<qint32>("second");
    QTest::addColumn<qint32>("id");
    QTest::newRow("ordinary") << 1 << 2 << 102;
    QTest::newRow("second at maximum") << 0 << max << max;
    QTest::newRow("first at maximum") << max << 1 << max;
    QTest::newRow("first at minimum") << min << 1 << min;
    // The id is first * 100 + second, held within the range of qint32. The sum keeps its sign: -3
    // * 100 + 4 = -296.
    QTest::newRow("negative") << -3 << 4 << -296;
    // 21474835 * 100 + 47 = 2147483547 still fits in 32 bits and must come out exact, not clamped.
    QTest::newRow("largest exact") << 21474835 << 47 << 2147483547;
}

void TestAnalysis::hugeIdsSaturate()
{
    QFETCH(qint32, first);
    QFETCH(qint32, second);
    QFETCH(qint32, id);
    DataCenter data;
    // The two strikes differ, so exactly one wedge exists whatever the ids are.
    data.planes = { makePlane(first, 10, 40), makePlane(second, 60, 30) };
    data.analysisOff = false;
    data.recalculate();
    QCOMPARE(data.wedges.size(), 1);
    QCOMPARE(data.wedges.first().id, id);
}

QTEST_GUILESS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
