#include "view/slopesketch.h"

#include <QImage>
#include <QtMath>
#include <QtTest>

// The sketch is checked on a 300 x 200 widget: unit u = 25, the toe of the
// slope at (100, 125), the section spanning x 50..250 and y 25..175.
namespace {

const int sketchWidth = 300;
const int sketchHeight = 200;
const QPointF toe(100, 125);
const double unit = 25;

bool isDark(QRgb pixel)
{
    return qGray(pixel) < 110;
}

bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245;
}

bool isBlue(QRgb pixel)
{
    return qBlue(pixel) - qRed(pixel) > 60 && qBlue(pixel) - qGreen(pixel) > 60;
}

// Near a point the pen passes through some pixel is dark.
bool darkNear(const QImage &image, QPointF at)
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (isDark(image.pixel(qRound(at.x()) + dx, qRound(at.y()) + dy)))
                return true;
    return false;
}

// Share of hatch pixels in the body whose neighbours 4 and 8 px away in the
// direction `degrees` (counter-clockwise from the x axis) are hatch too.
double hatchAlong(const QImage &image, double degrees)
{
    const double dx = qCos(qDegreesToRadians(degrees));
    const double dy = -qSin(qDegreesToRadians(degrees));
    int blue = 0;
    int continued = 0;
    for (int y = 135; y <= 165; ++y) {
        for (int x = 70; x <= 230; ++x) {
            if (!isBlue(image.pixel(x, y)))
                continue;
            ++blue;
            bool along = true;
            for (int step : { 4, 8 })
                along = along && isBlue(image.pixel(qRound(x + step * dx), qRound(y + step * dy)));
            continued += along;
        }
    }
    return blue ? double(continued) / blue : 0.0;
}

} // namespace

class TestSlopeSketch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void neutralShowsOnlyFrame();
    void caption_data();
    void caption();
    void section_data();
    void section();

private:
    QImage render(double a, double b, double value);
    std::unique_ptr<SlopeSketch> m_sketch;
};

void TestSlopeSketch::init()
{
    m_sketch.reset(new SlopeSketch);
    m_sketch->resize(sketchWidth, sketchHeight);
}

QImage TestSlopeSketch::render(double a, double b, double value)
{
    m_sketch->setSketch(a, b, value);
    return m_sketch->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void TestSlopeSketch::neutralShowsOnlyFrame()
{
    // The defaults and the neutral values draw the frame alone.
    QCOMPARE(m_sketch->faceAngle, 60.0);
    QCOMPARE(m_sketch->hatchAngle, 30.0);
    QCOMPARE(m_sketch->captionValue, 300.0);
    const QImage image = render(60, 30, 300);
    QCOMPARE(image.size(), QSize(sketchWidth, sketchHeight));
    for (const QPoint corner : { QPoint(1, 1), QPoint(sketchWidth - 1, sketchHeight - 1),
                                 QPoint(150, 1), QPoint(1, 100) })
        QVERIFY2(isDark(image.pixel(corner)),
                 qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
    int marked = 0;
    for (int y = 3; y < sketchHeight - 3; ++y)
        for (int x = 3; x < sketchWidth - 3; ++x)
            marked += !isWhite(image.pixel(x, y));
    QCOMPARE(marked, 0);

    // 200 is still "nothing selected".
    QCOMPARE(render(35, 40, 200), image);
}

void TestSlopeSketch::caption_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("one decimal") << 32.5 << "产状相对边坡视倾角为32.5°";
    QTest::newRow("whole number") << 30.0 << "产状相对边坡视倾角为30°";
    QTest::newRow("rounded to whole") << 29.96 << "产状相对边坡视倾角为30°";
    QTest::newRow("hundred") << 100.0 << "产状相对边坡视倾角为100°";
    QTest::newRow("negative") << -12.04 << "产状相对边坡视倾角为-12°";
}

void TestSlopeSketch::caption()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(SlopeSketch::captionText(value), text);

    // The caption is drawn in the top band, left-aligned at x = 10.
    const QImage image = render(35, 40, value);
    int left = sketchWidth;
    for (int y = 3; y <= 22; ++y)
        for (int x = 3; x < sketchWidth - 3; ++x)
            if (isDark(image.pixel(x, y)))
                left = qMin(left, x);
    QVERIFY2(left >= 9 && left <= 14, qPrintable(QString::number(left)));
}

void TestSlopeSketch::section_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("face"); // drawn face inclination
    QTest::addColumn<double>("hatch"); // hatch direction, ccw from x
    QTest::addColumn<QPointF>("crest"); // expected crest, widget pixels

    const auto crestAt = [](double theta) {
        const double t = qTan(qDegreesToRadians(theta));
        const QPointF relative
            = theta > 45 ? QPointF(4 * unit / t, -4 * unit) : QPointF(4 * unit, -4 * unit * t);
        return toe + relative;
    };
    QTest::newRow("toward slope 35/40") << 35.0 << 40.0 << 35.0 << 40.0 << crestAt(35);
    QTest::newRow("dipping away -20/50") << -20.0 << 50.0 << 20.0 << -50.0 << crestAt(20);
    QTest::newRow("steep face 60") << 60.0 << 30.0 << 60.0 << 30.0 << QPointF(157.735, 25);
    QTest::newRow("gentle face 30") << 30.0 << 10.0 << 30.0 << 10.0 << QPointF(200, 67.265);
    QTest::newRow("vertical plane") << 0.0 << 90.0 << 0.0 << -90.0 << QPointF(200, 125);
}

void TestSlopeSketch::section()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, face);
    QFETCH(double, hatch);
    QFETCH(QPointF, crest);

    const QImage image = render(a, b, 25);
    QCOMPARE(m_sketch->faceAngle, face);
    QCOMPARE(m_sketch->hatchAngle, a > 0 ? b : -b);

    // The outline: face from the toe to the crest, crest surface to the
    // right edge, base, left edge and the ground before the toe.
    QVERIFY(darkNear(image, toe));
    QVERIFY(darkNear(image, crest));
    QVERIFY(darkNear(image, (toe + crest) / 2));
    QVERIFY(darkNear(image, QPointF(250, (crest.y() + 175) / 2)));
    QVERIFY(darkNear(image, QPointF(150, 175)));
    QVERIFY(darkNear(image, QPointF(50, 150)));
    QVERIFY(darkNear(image, QPointF(75, 125)));
    QVERIFY(darkNear(image, QPointF((crest.x() + 250) / 2, crest.y())));

    // Outside the outline stays white: above the face and the crest, and
    // beyond the section.
    const QPointF aboveFace = (toe + crest) / 2 + QPointF(-6, -6);
    if (face > 5)
        QVERIFY(isWhite(image.pixel(aboveFace.toPoint())));
    if (crest.y() > 40) // clear of the caption
        QVERIFY(isWhite(image.pixel(QPointF(225, crest.y() - 8).toPoint())));
    QVERIFY(isWhite(image.pixel(40, 150)));
    QVERIFY(isWhite(image.pixel(150, 185)));
    QVERIFY(isWhite(image.pixel(75, 115)));

    // The body is hatched in blue along the hatch direction, not across it.
    QVERIFY(hatchAlong(image, hatch) > 0.5);
    QVERIFY(hatchAlong(image, hatch + 90) < 0.2);
    if (qAbs(hatch) < 89)
        QVERIFY(hatchAlong(image, -hatch) < 0.2);
}

QTEST_MAIN(TestSlopeSketch)
#include "tst_slopesketch.moc"
