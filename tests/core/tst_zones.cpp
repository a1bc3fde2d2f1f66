/*
 * Checks the sliding and toppling zones that JudgeZone builds as polygons in a net of radius 1,
 * and how DataCenter::recalculate() and JudgeZone::paint() use them. The builder tests call one
 * builder on a zone and compare point counts, end points and radii with values worked out from the
 * angles. The tests of recalculate() go through a DataCenter, whose inputs and analysisOff are set
 * before the call. The paint test follows the whole path from inputs to pixels and reads back one
 * pixel per row. Tests share no state.
 */
#include "core/datacenter.h"
#include "core/judgezone.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {

// Radii in these tests are tangents of half angles. A plane of dip 60 has its pole at tan(30) =
// 0.577 from the centre, and its great circle comes nearest to the centre at tan(45 - 30) = 0.268.
// Callers do the halving.
double tanDeg(double a)
{
    return std::tan(a * M_PI / 180.0);
}

// True for an empty list, so a test that needs points must check the size too. Negative x is
// refused because the polygons hold just the half of the figure on one side of the axis.
bool allFiniteInNet(const QVector<QPointF> &points)
{
    for (const QPointF &p : points) {
        // NaN compares false with everything, so without isfinite() it would slip through both
        // range checks. The 1e-9 leaves room for rounding on the rim and on the axis.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || std::hypot(p.x(), p.y()) > 1.0 + 1e-9
            || p.x() < -1e-9)
            return false;
    }
    return true;
}

// The tolerance is absolute because many expected coordinates are 0. A relative comparison, as
// QCOMPARE makes for doubles, would refuse 1e-17 against 0.
bool near(const QPointF &a, const QPointF &b)
{
    return std::fabs(a.x() - b.x()) < 1e-9 && std::fabs(a.y() - b.y()) < 1e-9;
}

// The zones the builders give for a 60° slope, upper hemisphere, toppling judged.
void buildZones(JudgeZone &zone, bool bigCircle, double included, double planarFriction,
                double toppleFriction)
{
    // The modes come first because the toppling builders read the toppling flag: with it off they
    // leave toppleZone empty.
    zone.setModes(true, bigCircle, true);
    if (bigCircle) {
        zone.buildCircleSlideZone(60.0, included, planarFriction);
        zone.buildCircleToppleZone(60.0, included, toppleFriction);
    } else {
        zone.buildPoleSlideZone(60.0, included, planarFriction);
        zone.buildPoleToppleZone(60.0, included, toppleFriction);
    }
}

} // namespace

class TestZones : public QObject
{
    Q_OBJECT

private slots:
    void circleSlideZone_data();
    void circleSlideZone();
    void poleSlideZone_data();
    void poleSlideZone();
    void frictionSteeperThanSlope_data();
    void frictionSteeperThanSlope();
    void zeroFriction();
    void toppleZone_data();
    void toppleZone();
    void noToppleZone_data();
    void noToppleZone();
    void includedAnglesFromFilesAreBounded_data();
    void includedAnglesFromFilesAreBounded();
    void frictionAnglesFromFilesAreBounded_data();
    void frictionAnglesFromFilesAreBounded();
    void recalculateBuildsCurrentRepresentation();
    void paint_data();
    void paint();
};

// The friction circle crosses the slope's great circle where cos(theta) = tan(27) / tan(60) =
// 0.294, which is 72.89 degrees from the dip line. A window of 80 passes the crossing and leaves
// no wings, while one of 30 stops short and leaves a wing beyond it.
void TestZones::circleSlideZone_data()
{
    QTest::addColumn<double>("included");
    QTest::addColumn<int>("zoneCount");
    QTest::addColumn<int>("wingCount");
    // psi 60, phi 27: theta-phi is 72.89 degrees.
    QTest::newRow("window reaches the crossing") << 80.0 << 92 << 0;
    QTest::newRow("window with wings") << 30.0 << 38 << 59;
}

void TestZones::circleSlideZone()
{
    QFETCH(double, included);
    QFETCH(int, zoneCount);
    QFETCH(int, wingCount);

    JudgeZone zone;
    zone.buildCircleSlideZone(60.0, included, 27.0);
    // The exact counts pin how finely the curves are sampled, so a change of step fails here even
    // if the shape stays the same.
    QCOMPARE(zone.slideZone.size(), zoneCount);
    QCOMPARE(zone.slideWings.size(), wingCount);
    QVERIFY(std::fabs(zone.frictionRadius - tanDeg(45.0 - 13.5)) < 1e-12);
    // For a window of 30 degrees the ends lie on the rim at (0.5, -0.866) and (-0.5, -0.866).
    QVERIFY(near(zone.windowEnd1,
                 QPointF(std::sin(included * M_PI / 180), -std::cos(included * M_PI / 180))));
    QVERIFY(near(zone.windowEnd2,
                 QPointF(-std::sin(included * M_PI / 180), -std::cos(included * M_PI / 180))));
    // From the slope's dip line to the friction circle, both on the axis.
    QVERIFY(near(zone.slideZone.first(), QPointF(0.0, tanDeg(15.0))));
    QVERIFY(near(zone.slideZone.last(), QPointF(0.0, zone.frictionRadius)));
    QVERIFY(allFiniteInNet(zone.slideZone));
    QVERIFY(allFiniteInNet(zone.slideWings));
    // A wing is a closed outline of its own, so it ends where it starts. The guard is needed
    // because first() and last() must not be called on an empty vector.
    if (wingCount > 0)
        QVERIFY(near(zone.slideWings.first(), zone.slideWings.last()));
}

void TestZones::poleSlideZone_data()
{
    QTest::addColumn<double>("included");
    QTest::addColumn<int>("zoneCount");
    QTest::addColumn<int>("wingCount");
    QTest::newRow("window reaches the crossing") << 80.0 << 148 << 0;
    QTest::newRow("window with wings") << 30.0 << 64 << 90;
}

// The pole builder also fills poleEnvelope, from the centre out to the slope's pole at (0, 0.577).
// Sliding poles lie between the friction circle and that envelope, so the zone starts at tan(13.5)
// = 0.240 and ends at the slope's pole.
void TestZones::poleSlideZone()
{
    QFETCH(double, included);
    QFETCH(int, zoneCount);
    QFETCH(int, wingCount);

    JudgeZone zone;
    zone.buildPoleSlideZone(60.0, included, 27.0);
    QCOMPARE(zone.poleEnvelope.size(), 91);
    QVERIFY(near(zone.poleEnvelope.first(), QPointF(0, 0)));
    // The last envelope point is the pole of the slope itself.
    QVERIFY(near(zone.poleEnvelope.last(), QPointF(0, tanDeg(30.0))));
    QCOMPARE(zone.slideZone.size(), zoneCount);
    QCOMPARE(zone.slideWings.size(), wingCount);
    QVERIFY(std::fabs(zone.frictionRadius - tanDeg(13.5)) < 1e-12);
    // The window ends have positive y here, while the great circle builder puts them at negative
    // y.
    QVERIFY(near(zone.windowEnd1,
                 QPointF(std::sin(included * M_PI / 180), std::cos(included * M_PI / 180))));
    QVERIFY(near(zone.slideZone.first(), QPointF(0.0, zone.frictionRadius)));
    QVERIFY(near(zone.slideZone.last(), QPointF(0.0, tanDeg(30.0))));
    QVERIFY(allFiniteInNet(zone.poleEnvelope));
    QVERIFY(allFiniteInNet(zone.slideZone));
    QVERIFY(allFiniteInNet(zone.slideWings));
    if (wingCount > 0)
        QVERIFY(near(zone.slideWings.first(), zone.slideWings.last()));
}

void TestZones::frictionSteeperThanSlope_data()
{
    QTest::addColumn<bool>("bigCircle");
    QTest::addColumn<double>("slopeDip");
    QTest::addColumn<double>("friction");
    for (bool bigCircle : { true, false }) {
        const char *const kind = bigCircle ? "great circles" : "poles";
        QTest::addRow("%s", kind) << bigCircle << 40.0 << 45.0;
        QTest::addRow("%s, friction equal to slope", kind) << bigCircle << 60.0 << 60.0;
        // Friction of 60 - 0.5e-5 is still below the slope, yet the zones must be empty. The
        // builders therefore have to compare with a tolerance wider than 0.5e-5.
        QTest::addRow("%s, friction within eps above slope", kind)
            << bigCircle << 60.0 << 60.0 + 0.5e-5;
        QTest::addRow("%s, friction within eps below slope", kind)
            << bigCircle << 60.0 << 60.0 - 0.5e-5;
    }
}

// Nothing can slide, but the friction circle and the window are still set.
void TestZones::frictionSteeperThanSlope()
{
    QFETCH(bool, bigCircle);
    QFETCH(double, slopeDip);
    QFETCH(double, friction);
    JudgeZone zone;
    // The zones start with leftover points, so a builder that returns early without clearing them
    // fails the test.
    zone.slideZone = { QPointF(0, 0), QPointF(0, 1) };
    zone.slideWings = zone.slideZone;
    if (bigCircle)
        zone.buildCircleSlideZone(slopeDip, 30.0, friction);
    else
        zone.buildPoleSlideZone(slopeDip, 30.0, friction);
    QVERIFY(zone.slideZone.isEmpty());
    QVERIFY(zone.slideWings.isEmpty());
    // Friction 45 gives tan(22.5) = 0.414 by either formula. The rows near 60 are the ones that
    // tell them apart: 0.268 for great circles and 0.577 for poles.
    const double radius = bigCircle ? tanDeg(45.0 - friction / 2.0) : tanDeg(friction / 2.0);
    QVERIFY(std::fabs(zone.frictionRadius - radius) < 1e-12);
    QVERIFY(std::fabs(zone.windowEnd1.x() - 0.5) < 1e-12);
    // The great circle builder does not touch poleEnvelope, which is still empty in a fresh zone.
    QCOMPARE(zone.poleEnvelope.size(), bigCircle ? 0 : 91);
}

// Without friction the great circle radius is tan(45) = 1, the rim itself, and the pole radius is
// 0. One zone serves both builders, since a zone can be rebuilt without a reset.
void TestZones::zeroFriction()
{
    JudgeZone zone;
    zone.buildCircleSlideZone(60.0, 30.0, 0.0);
    QVERIFY(std::fabs(zone.frictionRadius - 1.0) < 1e-12);
    QVERIFY(!zone.slideZone.isEmpty());
    zone.buildPoleSlideZone(60.0, 30.0, 0.0);
    QCOMPARE(zone.frictionRadius, 0.0);
}

// The least toppling dip is 90 - slope + friction: 90 - 60 + 30 = 60, and 90 - 30 + 20 = 80. Great
// circles run from tan(45 - dip / 2) in to the centre, poles from tan(dip / 2) out to the rim. The
// great circle counts agree with one point per degree plus the centre: a window of 20 gives 21 + 1
// = 22, and windows of 1 and 0.5 both give 2 + 1 = 3.
void TestZones::toppleZone_data()
{
    QTest::addColumn<bool>("bigCircle");
    QTest::addColumn<double>("slopeDip");
    QTest::addColumn<double>("friction");
    QTest::addColumn<double>("included");
    QTest::addColumn<int>("count");
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QPointF>("last");
    // Slope 60, toppling friction 30: the least toppling dip is 60.
    QTest::newRow("great circles")
        << true << 60.0 << 30.0 << 20.0 << 22 << QPointF(0, tanDeg(15)) << QPointF(0, 0);
    QTest::newRow("great circles, window 1")
        << true << 60.0 << 30.0 << 1.0 << 3 << QPointF(0, tanDeg(15)) << QPointF(0, 0);
    QTest::newRow("great circles, window 0.5")
        << true << 60.0 << 30.0 << 0.5 << 3 << QPointF(0, tanDeg(15)) << QPointF(0, 0);
    QTest::newRow("poles") << false << 60.0 << 30.0 << 20.0 << 34 << QPointF(0, tanDeg(30))
                           << QPointF(0, 1);
    // The lowest slope that topples, with friction 20: the least toppling dip is 80.
    QTest::newRow("great circles, slope of 30")
        << true << 30.0 << 20.0 << 20.0 << 22 << QPointF(0, tanDeg(5)) << QPointF(0, 0);
    QTest::newRow("poles, slope of 30")
        << false << 30.0 << 20.0 << 20.0 << 40 << QPointF(0, tanDeg(40)) << QPointF(0, 1);
}

void TestZones::toppleZone()
{
    QFETCH(bool, bigCircle);
    QFETCH(double, slopeDip);
    QFETCH(double, friction);
    QFETCH(double, included);
    QFETCH(int, count);
    QFETCH(QPointF, first);
    QFETCH(QPointF, last);

    JudgeZone zone;
    zone.setModes(true, bigCircle, true);
    if (bigCircle)
        zone.buildCircleToppleZone(slopeDip, included, friction);
    else
        zone.buildPoleToppleZone(slopeDip, included, friction);
    QCOMPARE(zone.toppleZone.size(), count);
    QVERIFY(near(zone.toppleZone.first(), first));
    QVERIFY(near(zone.toppleZone.last(), last));
    QVERIFY(allFiniteInNet(zone.toppleZone));
}

// Each row has one reason for an empty zone. At slope 29.9 the friction would still leave dips
// from 80.1 up, so it is the limit of 30 that decides. Friction equal to the slope puts the least
// dip at 90, which leaves no range.
void TestZones::noToppleZone_data()
{
    QTest::addColumn<double>("slopeDip");
    QTest::addColumn<bool>("topple");
    QTest::addColumn<double>("friction");
    QTest::newRow("slope below 30") << 29.9 << true << 20.0;
    QTest::newRow("toppling off") << 60.0 << false << 30.0;
    QTest::newRow("friction equal to slope") << 60.0 << true << 60.0;
    QTest::newRow("friction within eps of slope") << 60.0 << true << 60.0 - 0.5e-5;
}

void TestZones::noToppleZone()
{
    QFETCH(double, slopeDip);
    QFETCH(bool, topple);
    QFETCH(double, friction);
    for (bool bigCircle : { true, false }) {
        JudgeZone zone;
        // Leftover points show whether the builder clears the zone before it gives up.
        zone.toppleZone = { QPointF(0, 0), QPointF(0, 1) };
        zone.setModes(true, bigCircle, topple);
        if (bigCircle)
            zone.buildCircleToppleZone(slopeDip, 20.0, friction);
        else
            zone.buildPoleToppleZone(slopeDip, 20.0, friction);
        QVERIFY(zone.toppleZone.isEmpty());
    }
}

void TestZones::includedAnglesFromFilesAreBounded_data()
{
    QTest::addColumn<double>("included");
    QTest::addColumn<double>("equivalent");
    QTest::newRow("1e9") << 1e9 << 90.0;
    // 1e300 fits no integer type, so the bound has to be applied before any conversion to a whole
    // number of degrees.
    QTest::newRow("1e300") << 1e300 << 90.0;
    QTest::newRow("120") << 120.0 << 90.0;
    QTest::newRow("-1e9") << -1e9 << 0.0;
}

// The one-degree loops stop at 90 degrees, however large the number.
void TestZones::includedAnglesFromFilesAreBounded()
{
    QFETCH(double, included);
    QFETCH(double, equivalent);

    DataCenter data;
    data.slope.angle = 60.0;
    data.baseInfo.Topple = true;
    data.baseInfo.IncludedAngleTopple = included;
    data.baseInfo.IncludedAnglePlanar = included;
    // The friction angles are not set here. The reference passes 27 and 30, so this test also
    // depends on those being the defaults of DataCenter.
    data.analysisOff = false;
    for (bool bigCircle : { true, false }) {
        data.baseInfo.BigCircle = bigCircle;
        data.recalculate();
        JudgeZone reference;
        buildZones(reference, bigCircle, equivalent, 27.0, 30.0);
        QCOMPARE(data.judgeZone.toppleZone, reference.toppleZone);
        QCOMPARE(data.judgeZone.slideZone, reference.slideZone);
        QCOMPARE(data.judgeZone.slideWings, reference.slideWings);
        QCOMPARE(data.judgeZone.windowEnd1, reference.windowEnd1);
        // The comparisons above cannot notice a loop that runs away in both zones alike, so the
        // size has its own limit.
        QVERIFY(data.judgeZone.toppleZone.size() < 200);
    }
}

// Unbounded, each outside value would give a bad radius: -30 gives tan(60) = 1.73 for great
// circles and a negative one for poles, 120 gives tan(-15) = -0.27 for great circles, and 227 is
// negative for both.
void TestZones::frictionAnglesFromFilesAreBounded_data()
{
    QTest::addColumn<double>("friction");
    QTest::addColumn<double>("equivalent");
    QTest::newRow("-30") << -30.0 << 0.0;
    QTest::newRow("0") << 0.0 << 0.0;
    QTest::newRow("90") << 90.0 << 90.0;
    QTest::newRow("120") << 120.0 << 90.0;
    QTest::newRow("227") << 227.0 << 90.0;
}

// Friction angles outside 0..90 act as the nearest bound, in every builder:
// the friction circle never gets a negative radius.
void TestZones::frictionAnglesFromFilesAreBounded()
{
    QFETCH(double, friction);
    QFETCH(double, equivalent);

    for (bool bigCircle : { true, false }) {
        JudgeZone zone;
        buildZones(zone, bigCircle, 30.0, friction, friction);
        JudgeZone reference;
        buildZones(reference, bigCircle, 30.0, equivalent, equivalent);
        QVERIFY(zone.frictionRadius >= 0.0);
        QCOMPARE(zone.frictionRadius, reference.frictionRadius);
        QCOMPARE(zone.slideZone, reference.slideZone);
        QCOMPARE(zone.slideWings, reference.slideWings);
        QCOMPARE(zone.toppleZone, reference.toppleZone);
    }
}

void TestZones::recalculateBuildsCurrentRepresentation()
{
    DataCenter data;
    data.slope.angle = 60.0;
    data.baseInfo.UpperMode = false;
    data.baseInfo.Topple = true;
    data.analysisOff = false;
    data.baseInfo.BigCircle = false;
    data.recalculate();
    QVERIFY(!data.judgeZone.upperMode);
    QVERIFY(!data.judgeZone.bigCircle);
    QVERIFY(data.judgeZone.topple);
    QCOMPARE(data.judgeZone.poleEnvelope.size(), 91);
    // No included angles are set, so 34 here and 22 and 38 below match the rows for slope 60 only
    // with default windows of 20 for toppling and 30 for sliding.
    QCOMPARE(data.judgeZone.toppleZone.size(), 34);

    // Great circles leave the pole envelope in place.
    data.baseInfo.BigCircle = true;
    data.recalculate();
    // The great circle builder does not fill the envelope, so 91 points prove that recalculate()
    // updates the same JudgeZone and does not replace it.
    QCOMPARE(data.judgeZone.poleEnvelope.size(), 91);
    QCOMPARE(data.judgeZone.toppleZone.size(), 22);
    QCOMPARE(data.judgeZone.slideZone.size(), 38);
}

// The three results a pixel can have: no fill, the fainter fill of the wings, and the stronger
// fill of the sliding and toppling zones.
enum Shade { White, Light, Strong };
Q_DECLARE_METATYPE(Shade)

void TestZones::paint_data()
{
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("bigCircle");
    QTest::addColumn<double>("slopeDirection");
    QTest::addColumn<double>("azimuthFromSlope");
    QTest::addColumn<double>("distance");
    QTest::addColumn<Shade>("shade");

    // Slope 60, beta 30, phi 27, toppling 20/30. Great circles, upper
    // hemisphere: sliding between 0.27 and 0.61 opposite the slope direction,
    // toppling inside 0.27 towards it; wings at 50 degrees from the axis.
    for (double slope : { 0.0, 120.0 }) {
        // With direction 0 alone, a paint() that ignored the slope direction would pass. The 120
        // rows make it turn the figure.
        const QByteArray tag = " slope " + QByteArray::number(slope);
        QTest::newRow("circles upper: sliding" + tag)
            << true << true << slope << 180.0 << 0.45 << Strong;
        QTest::newRow("circles upper: toppling" + tag)
            << true << true << slope << 0.0 << 0.15 << Strong;
        QTest::newRow("circles upper: beyond toppling" + tag)
            << true << true << slope << 0.0 << 0.45 << White;
        // At 50 degrees from the axis the slope's great circle has a radius of about 0.38 and the
        // friction circle 0.61, so 0.5 falls between them, outside the window of 30.
        QTest::newRow("circles upper: right wing" + tag)
            << true << true << slope << 230.0 << 0.5 << Light;
        QTest::newRow("circles upper: left wing" + tag)
            << true << true << slope << 130.0 << 0.5 << Light;
        QTest::newRow("circles upper: outside" + tag)
            << true << true << slope << 90.0 << 0.5 << White;
        // The lower hemisphere turns the figure by half a turn, so each azimuth differs by 180
        // from its upper row.
        QTest::newRow("circles lower: sliding" + tag)
            << false << true << slope << 0.0 << 0.45 << Strong;
        QTest::newRow("circles lower: toppling" + tag)
            << false << true << slope << 180.0 << 0.15 << Strong;
        // Fails if the lower hemisphere draws the zone on both sides instead of turning it.
        QTest::newRow("circles lower: mirror of sliding" + tag)
            << false << true << slope << 180.0 << 0.45 << White;
        // Poles, upper: sliding poles between 0.24 and 0.58 towards the slope
        // direction; toppling poles beyond about 0.6 on the other side.
        QTest::newRow("poles upper: sliding" + tag)
            << true << false << slope << 0.0 << 0.4 << Strong;
        QTest::newRow("poles upper: toppling" + tag)
            << true << false << slope << 180.0 << 0.85 << Strong;
        QTest::newRow("poles upper: centre side" + tag)
            << true << false << slope << 180.0 << 0.3 << White;
        // At 50 degrees from the axis the pole envelope is about 0.45 from the centre, so 0.33
        // lies between the friction circle at 0.24 and the envelope.
        QTest::newRow("poles upper: wing" + tag) << true << false << slope << 50.0 << 0.33 << Light;
        QTest::newRow("poles lower: sliding" + tag)
            << false << false << slope << 180.0 << 0.4 << Strong;
        QTest::newRow("poles lower: toppling" + tag)
            << false << false << slope << 0.0 << 0.85 << Strong;
    }
}

void TestZones::paint()
{
    QFETCH(bool, upper);
    QFETCH(bool, bigCircle);
    QFETCH(double, slopeDirection);
    QFETCH(double, azimuthFromSlope);
    QFETCH(double, distance);
    QFETCH(Shade, shade);

    DataCenter data;
    data.baseInfo.UpperMode = upper;
    data.baseInfo.BigCircle = bigCircle;
    data.baseInfo.Topple = true;
    data.slope.direction = slopeDirection;
    data.slope.angle = 60.0;
    data.analysisOff = false;
    data.recalculate();

    const int size = 400;
    const double netRadius = 150.0;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter has its own scope so that painting has ended before the pixel is read.
        // paint() draws around the origin, hence the shift to the middle of the image.
        QPainter painter(&image);
        painter.translate(size / 2, size / 2);
        data.judgeZone.paint(&painter, netRadius, slopeDirection);
    }
    const double azimuth = (slopeDirection + azimuthFromSlope) * M_PI / 180.0;
    // Azimuths run clockwise from the top and image y grows downwards, so x takes the sine and y
    // the negative cosine. Slope 0, azimuth 0 and distance 0.4 give 150 * 0.4 = 60 pixels straight
    // up, at (200, 140).
    const QPoint pixel(qRound(size / 2 + netRadius * distance * std::sin(azimuth)),
                       qRound(size / 2 - netRadius * distance * std::cos(azimuth)));
    const QColor color = image.pixelColor(pixel);
    // Over white, alpha 100 gives a red of about 169 and alpha 50 about 212.
    Shade actual = White;
    // The limits lie about midway between neighbouring shades: 190 between 169 and 212, and 240
    // between 212 and 255.
    if (color.red() < 190)
        actual = Strong;
    else if (color.red() < 240)
        actual = Light;
    // The fills and the white ground both have full blue, so a lower value means the pixel hit a
    // line or another colour.
    QVERIFY2(color.blue() == 255, qPrintable(color.name()));
    QVERIFY2(actual == shade, qPrintable(color.name()));
}

// Painting shapes into a QImage needs no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestZones)
#include "tst_zones.moc"
