#include "app/fontsubstitutes.h"
#include "core/datacenter.h"
#include "core/drawingstyle.h"
#include "fuzz/paintprobe.h"
#include "view/mdichild.h"
#include "view/netdrawing.h"

#include <QBuffer>
#include <QImage>
#include <QTransform>
#include <QPainter>
#include <QtTest>

#include <functional>

// Changes a record's stored geometry as a damaged file could.
using GeometryDamage = std::function<void(ArcGeometry &)>;
Q_DECLARE_METATYPE(GeometryDamage)

// Pictures are checked pixel by pixel where the geometry says something
// must be, never against stored screenshots (fonts differ per machine).
class TestNetPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void slopeArcAndDipMark();
    void zonesOnlyInAnalysisMode();
    void highlightIsOneShot();
    void wedgeCrossesAreRed();
    void labelsFollowModeAndAnalysis_data();
    void labelsFollowModeAndAnalysis();
    void poleRepresentation();
    void storedGeometryOutOfRange_data();
    void storedGeometryOutOfRange();
    void fontSizesFollowRadius();
    void frameTextsAreWhole_data();
    void frameTextsAreWhole();
    void cadColours_data();
    void cadColours();
    void reportListsTheVerdicts();

private:
    static void loadFivePlanes(DataCenter &data);
    QImage picture(bool analysis);
    QPoint pixelOf(const QPointF &netPoint) const;

    MdiChild *m_window = nullptr;
    static constexpr int side = 800;
    static constexpr double radius = 0.4 * side;
    // Large letters, so that their cut-off foot spans several pixel rows.
    static constexpr int frameFontSize = 40;
};

// Draw with the fonts the program draws with.
void TestNetPicture::initTestCase()
{
    registerCjkFontSubstitutes();
}

void TestNetPicture::init()
{
    DrawingStyle::current() = DrawingStyle();
    delete m_window;
    m_window = new MdiChild;
    DataCenter &data = m_window->document();
    data.baseInfo.UpperMode = true;
    data.baseInfo.BigCircle = true;
    data.baseInfo.ShowMark = 0;
    loadFivePlanes(data);
}

// Slope 0°/60°, β = 30, φ = 27, toppling judged: the worked example of the
// analysis, five joints giving wedges 102, 103, ... but no 205.
void TestNetPicture::loadFivePlanes(DataCenter &data)
{
    data.slope.direction = 0;
    data.slope.angle = 60;
    data.slope.calculated = false;
    data.baseInfo.IncludedAnglePlanar = 30;
    data.baseInfo.FrictionAnglePlanar = 27;
    data.baseInfo.Topple = true;
    const double attitudes[][2] = {{10, 40}, {170, 70}, {60, 30}, {0, 20}, {350, 75}};
    data.planes.clear();
    int id = 1;
    for (const auto &attitude : attitudes) {
        StructuralPlane plane;
        plane.id = id++;
        plane.direction = attitude[0];
        plane.angle = attitude[1];
        data.planes << plane;
    }
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
}

QImage TestNetPicture::picture(bool analysis)
{
    DataCenter &data = m_window->document();
    data.analysisOff = !analysis;
    data.recalculate();
    QImage image(side, side, QImage::Format_ARGB32);
    m_window->renderNetImage(image);
    return image;
}

QPoint TestNetPicture::pixelOf(const QPointF &p) const
{
    return QPoint(qRound(0.47 * side + radius * p.x()), qRound(0.5 * side - radius * p.y()));
}

static bool isDark(QRgb c)
{
    return qRed(c) < 90 && qGreen(c) < 90 && qBlue(c) < 90;
}

// Antialiased one-pixel lines land half on two pixels: grey, not black.
static bool isInk(QRgb c)
{
    return qRed(c) < 200 && qGreen(c) < 200 && qBlue(c) < 200;
}

static bool isNear(QRgb c, int r, int g, int b, int tolerance = 3)
{
    return qAbs(qRed(c) - r) <= tolerance && qAbs(qGreen(c) - g) <= tolerance
           && qAbs(qBlue(c) - b) <= tolerance;
}

// Pixels inside a filled area, not on the antialiased edge of a line of
// the same hue: the pixel and its eight neighbours all pass.
static std::function<bool(const QImage &, int, int)> solid(const std::function<bool(QRgb)> &test)
{
    return [test](const QImage &image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (!image.rect().contains(x + dx, y + dy) || !test(image.pixel(x + dx, y + dy)))
                    return false;
        return true;
    };
}

static int countSolid(const QImage &image, const QRect &box, const std::function<bool(QRgb)> &test)
{
    const auto inside = solid(test);
    int count = 0;
    const QRect clipped = box.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += inside(image, x, y) ? 1 : 0;
    return count;
}

static int countInBox(const QImage &image, const QRect &box, const std::function<bool(QRgb)> &test)
{
    int count = 0;
    const QRect clipped = box.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

void TestNetPicture::slopeArcAndDipMark()
{
    const QImage image = picture(false);
    const ArcGeometry &g = m_window->document().slope.geometry;
    QVERIFY(m_window->document().slope.calculated);

    // Points along the slope's arc are black (pen width 2).
    for (double fraction : {0.2, 0.35, 0.65, 0.8}) {
        const double angle = qDegreesToRadians(g.StartAngle + fraction * g.SpanRadius);
        const QPointF onArc = g.CenterPoint
                              + g.CircleRadius * QPointF(std::cos(angle), std::sin(angle));
        const QPoint pixel = pixelOf(onArc);
        QVERIFY2(countInBox(image, QRect(pixel - QPoint(1, 1), QSize(3, 3)), isDark) >= 2,
                 qPrintable(QStringLiteral("arc at %1").arg(fraction)));
    }
    // The hollow dip mark: a ring of radius 3 around the projected dip point.
    const QPoint dip = pixelOf(g.MidPoint);
    QVERIFY(countInBox(image, QRect(dip + QPoint(2, -1), QSize(3, 3)), isDark) >= 1);
    QVERIFY(countInBox(image, QRect(dip + QPoint(-4, -1), QSize(3, 3)), isDark) >= 1);
    // Frame: the primitive circle passes the far east of the net.
    QVERIFY(countInBox(image, QRect(pixelOf({1, 0}) - QPoint(1, 3), QSize(3, 2)), isInk) >= 1);
    // Corners stay white; no border is drawn into a picture.
    QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(side - 1, side - 1), qRgb(255, 255, 255));
}

void TestNetPicture::zonesOnlyInAnalysisMode()
{
    // rgba(36, 161, 254, 100) painted over white.
    const auto isSlideFill = [](QRgb c) { return isNear(c, 169, 218, 255, 2); };
    // The toppling zone shares the fill; leave it out to see the sliding zone alone.
    m_window->document().baseInfo.Topple = false;
    const QImage off = picture(false);
    QCOMPARE(countSolid(off, off.rect(), isSlideFill), 0);

    const QImage on = picture(true);
    const int filled = countSolid(on, on.rect(), isSlideFill);
    QVERIFY2(filled > 2000, qPrintable(QString::number(filled)));
    // The slope dips north; in the upper hemisphere the dip points of planes
    // that can slide fall south of the centre, and so does the zone.
    const int north = countSolid(on, QRect(0, 0, side, side / 2 - 2), isSlideFill);
    QCOMPARE(north, 0);

    // With toppling judged, its zone fills the north side, against the slope.
    m_window->document().baseInfo.Topple = true;
    const QImage topple = picture(true);
    QVERIFY(countSolid(topple, QRect(0, 0, side, side / 2 - 2), isSlideFill) > 500);
}

void TestNetPicture::highlightIsOneShot()
{
    DataCenter &data = m_window->document();
    StructuralPlane &plane = data.planes[2]; // joint, blue
    plane.highlighted = true;
    const QPoint dip = pixelOf(plane.geometry.MidPoint);
    const auto onArcNear = [&](const QImage &image, const std::function<bool(QRgb)> &test) {
        // Sample the arc a little away from the dip mark.
        const ArcGeometry &g = plane.geometry;
        const double angle = qDegreesToRadians(g.StartAngle + 0.3 * g.SpanRadius);
        const QPoint p = pixelOf(g.CenterPoint
                                 + g.CircleRadius * QPointF(std::cos(angle), std::sin(angle)));
        return countInBox(image, QRect(p - QPoint(1, 1), QSize(3, 3)), test);
    };
    const QImage first = picture(false);
    QVERIFY(!plane.highlighted);
    QVERIFY(onArcNear(first, [](QRgb c) { return isNear(c, 0, 255, 0, 40); }) >= 3);
    QVERIFY(countInBox(first, QRect(dip - QPoint(4, 4), QSize(9, 9)),
                       [](QRgb c) { return isNear(c, 0, 255, 0, 40); })
            >= 3);

    const QImage second = picture(false);
    QCOMPARE(onArcNear(second, [](QRgb c) { return isNear(c, 0, 255, 0, 40); }), 0);
    QVERIFY(onArcNear(second, [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 120; }) >= 1);
}

void TestNetPicture::wedgeCrossesAreRed()
{
    const auto isRed = [](QRgb c) {
        return qRed(c) > 180 && qRed(c) - qGreen(c) > 60 && qRed(c) - qBlue(c) > 60;
    };
    const QImage off = picture(false);
    DataCenter &data = m_window->document();
    const QImage on = picture(true);
    QVERIFY(!data.wedges.isEmpty());
    int crosses = 0;
    for (const StructuralPlane &wedge : data.wedges) {
        if (!wedge.calculated)
            continue;
        ++crosses;
        const QPoint centre = pixelOf(wedge.geometry.MidPoint);
        const QRect box(centre - QPoint(6, 6), QSize(13, 13));
        QVERIFY2(countInBox(on, box, isRed) >= 4, qPrintable(QString::number(wedge.id)));
        QCOMPARE(countInBox(off, box, isRed), 0);
    }
    QVERIFY(crosses >= 2);
}

void TestNetPicture::labelsFollowModeAndAnalysis_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("analysis");
    QTest::addColumn<bool>("labelled");
    QTest::newRow("mode 3, analysis") << 3 << true << true;
    QTest::newRow("mode 2, analysis") << 2 << true << true;
    QTest::newRow("mode 3, input mode") << 3 << false << false;
    QTest::newRow("mode 0, analysis") << 0 << true << false;
}

// Full labels stand right of the strike end with the larger x; text there
// appears only with labels on and analysis on.
void TestNetPicture::labelsFollowModeAndAnalysis()
{
    QFETCH(int, mode);
    QFETCH(bool, analysis);
    QFETCH(bool, labelled);
    DataCenter &data = m_window->document();
    data.baseInfo.ShowMark = 0;
    const QImage bare = picture(analysis);
    data.baseInfo.ShowMark = qint16(mode);
    const QImage image = picture(analysis);

    const int fs = NetDrawing::labelFontSize(DrawingStyle::current().fontSize, radius);
    for (const StructuralPlane &plane : data.planes) {
        const ArcGeometry &g = plane.geometry;
        const QPointF anchor = g.EndPoint.x() > g.StartPoint.x() ? g.EndPoint : g.StartPoint;
        double y = radius * anchor.y();
        if (y < -1e-5)
            y -= 20;
        const QPoint start(int(0.47 * side + radius * anchor.x() + fs), int(0.5 * side - y));
        const QRect textBox(start.x(), start.y() - fs, 3 * fs, fs + 2);
        int added = 0;
        for (int yy = textBox.top(); yy <= textBox.bottom(); ++yy)
            for (int xx = textBox.left(); xx <= textBox.right(); ++xx)
                if (image.rect().contains(xx, yy) && isDark(image.pixel(xx, yy))
                    && !isDark(bare.pixel(xx, yy)))
                    ++added;
        QVERIFY2((added > 5) == labelled,
                 qPrintable(QStringLiteral("plane %1: %2 text pixels").arg(plane.id).arg(added)));
    }
}

void TestNetPicture::storedGeometryOutOfRange_data()
{
    QTest::addColumn<bool>("bigCircle");
    QTest::addColumn<GeometryDamage>("damage");

    // A plane marked calculated is drawn with its geometry as the file holds it.
    using Damage = GeometryDamage;
    QTest::newRow("EndPoint x 1e100")
        << true << Damage([](ArcGeometry &g) { g.EndPoint.rx() = 1e100; });
    QTest::newRow("StartPoint x 1e100")
        << true << Damage([](ArcGeometry &g) { g.StartPoint.rx() = 1e100; });
    QTest::newRow("MidPoint x 1e100")
        << true << Damage([](ArcGeometry &g) { g.MidPoint.rx() = 1e100; });
    QTest::newRow("short span through 1e100") << true << Damage([](ArcGeometry &g) {
        g.SpanRadius = 1;
        g.MidPoint.ry() = 1e100;
    });
    QTest::newRow("CircleRadius 1e100")
        << true << Damage([](ArcGeometry &g) { g.CircleRadius = 1e100; });
    QTest::newRow("CenterPoint x -1e100")
        << true << Damage([](ArcGeometry &g) { g.CenterPoint.rx() = -1e100; });
    QTest::newRow("PolePoint x 1e100")
        << false << Damage([](ArcGeometry &g) { g.PolePoint.rx() = 1e100; });
}

// Every coordinate reaches the painter within range, labels included.
void TestNetPicture::storedGeometryOutOfRange()
{
    QFETCH(bool, bigCircle);
    QFETCH(GeometryDamage, damage);

    DataCenter &data = m_window->document();
    data.baseInfo.BigCircle = bigCircle;
    data.baseInfo.ShowMark = bigCircle ? 2 : 3;
    data.analysisOff = false;
    data.recalculate();
    QVERIFY(data.planes[0].calculated);
    damage(data.planes[0].geometry);
    damage(data.slope.geometry);

    // A label's later glyph runs start past its anchor; text positions beyond
    // twice the limit are those the framework itself cuts off.
    PaintProbe probe(2 * NetDrawing::coordinateLimit, side);
    QPainter painter(&probe);
    painter.translate(0.47 * side, 0.5 * side);
    m_window->drawNet(&painter, radius);
    painter.end();
    QVERIFY2(probe.outOfRange().isEmpty(), qPrintable(probe.outOfRange()));
}

void TestNetPicture::poleRepresentation()
{
    DataCenter &data = m_window->document();
    data.baseInfo.BigCircle = false;
    const QImage image = picture(false);
    for (const StructuralPlane &plane : data.planes) {
        // A filled dot in the joint colour (blue) at the pole.
        const QPoint pole = pixelOf(plane.geometry.PolePoint);
        QVERIFY2(countInBox(image, QRect(pole - QPoint(1, 1), QSize(3, 3)),
                            [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 100; })
                     >= 4,
                 qPrintable(QString::number(plane.id)));
    }
    // The slope stays a great circle.
    QVERIFY(countInBox(image, QRect(pixelOf(data.slope.geometry.MidPoint) - QPoint(4, 4),
                                    QSize(9, 9)),
                       isDark)
            >= 4);
}

void TestNetPicture::fontSizesFollowRadius()
{
    QCOMPARE(NetDrawing::labelFontSize(20, 200), 13);
    QCOMPARE(int(1.25 * NetDrawing::labelFontSize(20, 200)), 16);
    QCOMPARE(NetDrawing::labelFontSize(20, 120), 8);
}

void TestNetPicture::frameTextsAreWhole_data()
{
    QTest::addColumn<double>("bearing");
    QTest::addColumn<QRectF>("box");
    const int fs = NetDrawing::labelFontSize(frameFontSize, radius);
    const double b = 1.25 * fs;
    const double h = 0.625 * fs;
    const QRectF scaleBox(-fs, -radius - fs, 2 * fs, fs);
    QTest::newRow("N") << 0.0 << QRectF(-h, -radius - b, b, b);
    QTest::newRow("S") << 0.0 << QRectF(-h, radius, b, b);
    QTest::newRow("30") << 30.0 << scaleBox;
    QTest::newRow("240") << 240.0 << scaleBox;
}

// The CJK serif font standing in for SimSun rises higher than the box a
// letter or number is placed by; its foot must still be drawn below it.
void TestNetPicture::frameTextsAreWhole()
{
    QFETCH(double, bearing);
    QFETCH(QRectF, box);
    DrawingStyle::current().fontSize = frameFontSize;
    DataCenter &data = m_window->document();
    data.planes.clear();
    data.slope.calculated = false;
    const QImage image = picture(false);

    // A strip under the box, clear of the primitive circle; the tick on
    // the bearing runs through its middle.
    const QRectF strip(box.left(), box.bottom() + 3, box.width(), 4);
    QTransform toNet;
    toNet.translate(0.47 * side, 0.5 * side);
    toNet.rotate(bearing);
    const QTransform toStrip = toNet.inverted();
    const QRect pixels = toNet.mapRect(strip).toAlignedRect();
    int ink = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QPointF at = toStrip.map(QPointF(x + 0.5, y + 0.5));
            if (strip.contains(at) && qAbs(at.x()) > 2 && isDark(image.pixel(x, y)))
                ++ink;
        }
    }
    QVERIFY2(ink >= 10, qPrintable(QStringLiteral("%1 dark pixels under the box").arg(ink)));
}

void TestNetPicture::cadColours_data()
{
    QTest::addColumn<int>("joint");
    QTest::addColumn<int>("bedding");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QList<int>>("cad");
    QTest::newRow("defaults") << 9 << 11 << 7 << QList<int>{5, 6, 1};
    QTest::newRow("yellow green cyan") << 12 << 8 << 10 << QList<int>{2, 3, 4};
    QTest::newRow("black, dark red") << 2 << 13 << 7 << QList<int>{7, 0, 1};
}

void TestNetPicture::cadColours()
{
    QFETCH(int, joint);
    QFETCH(int, bedding);
    QFETCH(int, fault);
    QFETCH(QList<int>, cad);
    DrawingStyle::current().jointColor = joint;
    DrawingStyle::current().beddingColor = bedding;
    DrawingStyle::current().faultColor = fault;
    m_window->assignCadColours();
    const auto &colours = m_window->document().cadColors;
    QCOMPARE((QList<int>{colours[0], colours[1], colours[2]}), cad);
}

void TestNetPicture::reportListsTheVerdicts()
{
    DataCenter &data = m_window->document();
    QImage image = picture(true);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly | QIODevice::Text);
    QVERIFY(data.writeReport(&buffer, image));
    const QString html = QString::fromUtf8(buffer.data());
    const QStringList expected{
        QStringLiteral("1、(节理)10°∠40°："),
        QStringLiteral("结构面倾角缓于边坡换算倾角且大于摩擦角27°，倾向与边坡的倾夹角小于30°，状态为不稳定</li>"),
        QStringLiteral("2、(节理)170°∠70°："),
        QStringLiteral("结构面倾向与边坡反向且二者夹角大于等于120°，倾倒破坏</li>"),
        QStringLiteral("3、(节理)60°∠30°："),
        QStringLiteral("结构面倾角缓于边坡换算倾角且大于摩擦角27°，但与边坡的倾夹角大于30°，状态为稳定</li>"),
        QStringLiteral("4、(节理)0°∠20°："),
        QStringLiteral("结构面倾角缓于边坡换算倾角，但倾角小于摩擦角27°，状态为稳定</li>"),
        QStringLiteral("5、(节理)350°∠75°："),
        QStringLiteral("结构面倾角陡于边坡换算倾角，状态为稳定</li>"),
        QStringLiteral("1×2、"),
        QStringLiteral("1×3、56.6°∠30°："),
        QStringLiteral("楔形体倾角缓于边坡换算倾角且大于摩擦角27°，状态为不稳定</li>"),
    };
    int from = 0;
    for (const QString &piece : expected) {
        const int at = html.indexOf(piece, from);
        QVERIFY2(at >= 0, qPrintable(piece));
        from = at + piece.size();
    }
    QVERIFY(!html.contains(QStringLiteral("2×5、")));
}

QTEST_MAIN(TestNetPicture)
#include "tst_netpicture.moc"
