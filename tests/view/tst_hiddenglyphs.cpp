/*
 * Checks that leaving a glyph out of a drawing is never visible. One test hands
 * HiddenGlyphs::applies() painters in many states and compares its answer with the row's. The
 * other whitens the pixels of a black image one at a time to learn which of them hidden() depends
 * on, then draws the glyph over a picture where just those are black and requires it to stay the
 * same. The data functions fill the rows, and a row's painter state travels as a function that is
 * run on each device under test.
 */
#include "app/fontsubstitutes.h"
#include "view/hiddenglyphs.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QRandomGenerator>
#include <QRawFont>
#include <QtTest>

#include <functional>

using PainterSetup = std::function<void(QPainter &)>;
// Lets a std::function be stored in a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(PainterSetup)

// A glyph may be left out only where drawing it changes no pixel: the
// pixels it is checked against must include every pixel it can touch, and
// the painter must be one that keeps black pixels black.
class TestHiddenGlyphs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void appliesOnlyWhereBlackStaysBlack_data();
    void appliesOnlyWhereBlackStaysBlack();
    void hiddenGlyphChangesNoPixel_data();
    void hiddenGlyphChangesNoPixel();
};

namespace {
const QString labelLetters = QStringLiteral("0123456789.-×:°∠()/AVW");

// Reads a scan line as 32-bit values, so it fits only the 32-bit formats; the rows that reach it
// use no others.
QRgb &pixelAt(QImage &image, const QPoint &at)
{
    return reinterpret_cast<QRgb *>(image.scanLine(at.y()))[at.x()];
}

// The glyph's origin on the baseline lies at `at` plus `x` to the right. setRawData() keeps the
// pointers without copying, so `glyph` and `offset` have to live until drawGlyphRun() returns.
void drawGlyph(QPainter &painter, const QRawFont &font, quint32 glyph, const QPoint &at, double x)
{
    const QPointF offset(x, 0.0);
    QGlyphRun run;
    run.setRawFont(font);
    run.setRawData(&glyph, &offset, 1);
    painter.drawGlyphRun(at, run);
}
} // namespace

void TestHiddenGlyphs::initTestCase()
{
    registerCjkFontSubstitutes();
}

void TestHiddenGlyphs::appliesOnlyWhereBlackStaysBlack_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<PainterSetup>("setup");
    QTest::addColumn<bool>("applies");

    const auto blackPen = [](QPainter &painter) { painter.setPen(Qt::black); };
    // The origin moves by (301.27, 239.5): a shift by part of a pixel must not rule glyphs out.
    QTest::newRow("window picture, net's centre")
        << QImage::Format_RGB32 << PainterSetup([&](QPainter &painter) {
               blackPen(painter);
               painter.translate(0.47 * 641, 0.5 * 479);
           })
        << true;
    QTest::newRow("premultiplied image")
        << QImage::Format_ARGB32_Premultiplied << PainterSetup(blackPen) << true;
    // A clip only takes away pixels that would be painted, so black still stays black.
    QTest::newRow("clipped") << QImage::Format_RGB32 << PainterSetup([&](QPainter &painter) {
        blackPen(painter);
        painter.setClipRect(3, 4, 50, 60);
    }) << true;
    QTest::newRow("straight alpha image")
        << QImage::Format_ARGB32 << PainterSetup(blackPen) << true;
    // From here on each row departs in one thing from a setup accepted above, so a wrong answer
    // points at the property that was missed.
    QTest::newRow("16-bit image") << QImage::Format_RGB16 << PainterSetup(blackPen) << false;
    QTest::newRow("red pen") << QImage::Format_RGB32
                             << PainterSetup([](QPainter &painter) { painter.setPen(Qt::red); })
                             << false;
    // One step short of opaque, so comparing only red, green and blue would accept it by mistake.
    QTest::newRow("nearly opaque black")
        << QImage::Format_RGB32
        << PainterSetup([](QPainter &painter) { painter.setPen(QColor(0, 0, 0, 254)); }) << false;
    // Both stops are black, but the pen's brush is a gradient and not a plain colour, which is
    // enough to refuse it.
    QTest::newRow("black gradient") << QImage::Format_RGB32 << PainterSetup([](QPainter &painter) {
        QLinearGradient gradient(0, 0, 10, 10);
        gradient.setColorAt(0, Qt::black);
        gradient.setColorAt(1, Qt::black);
        painter.setPen(QPen(QBrush(gradient), 1));
    }) << false;
    QTest::newRow("scaled") << QImage::Format_RGB32 << PainterSetup([&](QPainter &painter) {
        blackPen(painter);
        painter.scale(2, 2);
    }) << false;
    QTest::newRow("rotated") << QImage::Format_RGB32 << PainterSetup([&](QPainter &painter) {
        blackPen(painter);
        painter.rotate(90);
    }) << false;
    QTest::newRow("half opacity") << QImage::Format_RGB32 << PainterSetup([&](QPainter &painter) {
        blackPen(painter);
        painter.setOpacity(0.5);
    }) << false;
    QTest::newRow("difference mode")
        << QImage::Format_RGB32 << PainterSetup([&](QPainter &painter) {
               blackPen(painter);
               painter.setCompositionMode(QPainter::CompositionMode_Difference);
           })
        << false;
}

void TestHiddenGlyphs::appliesOnlyWhereBlackStaysBlack()
{
    QFETCH(QImage::Format, format);
    QFETCH(PainterSetup, setup);
    QFETCH(bool, applies);

    QImage image(64, 64, format);
    image.fill(Qt::black);
    QPainter painter(&image);
    setup(painter);
    QCOMPARE(HiddenGlyphs::applies(painter), applies);
    painter.end();

    // A QPicture records commands and has no pixels to look at, so even the setups accepted on an
    // image must be refused here.
    QPicture picture;
    QPainter recorder(&picture);
    setup(recorder);
    QVERIFY(!HiddenGlyphs::applies(recorder));

    // With two pixels to a unit, 128 pixels span the same 64 units as the first image, and the
    // ratio alone must lead to a refusal.
    QImage highDensity(128, 128, format);
    highDensity.setDevicePixelRatio(2.0);
    QPainter scaled(&highDensity);
    setup(scaled);
    QVERIFY(!HiddenGlyphs::applies(scaled));
}

void TestHiddenGlyphs::hiddenGlyphChangesNoPixel_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<bool>("antialiased");
    // Whether any glyph may be left out: large glyphs are outlines filled
    // where they fall, not placed from a pixel grid.
    QTest::addColumn<bool>("leftOut");

    // 48 and 56 stand on either side of the limit: up to 48 px a glyph over black must be reported
    // hidden, above it never.
    for (const int pixelSize : { 6, 9, 12, 16, 24, 40, 48, 56, 72 }) {
        const bool leftOut = pixelSize <= 48;
        QTest::addRow("%d px", pixelSize) << pixelSize << QImage::Format_RGB32 << true << leftOut;
        QTest::addRow("%d px, premultiplied", pixelSize)
            << pixelSize << QImage::Format_ARGB32_Premultiplied << true << leftOut;
        QTest::addRow("%d px, straight alpha", pixelSize)
            << pixelSize << QImage::Format_ARGB32 << true << leftOut;
    }
    QTest::newRow("12 px, no antialiasing") << 12 << QImage::Format_RGB32 << false << true;
}

// For each glyph at many positions, on and off the pixel grid and across
// the image's edge: the pixels it is checked against are those whose
// whiteness alone makes it visible. With all of them black and every other
// pixel white, it must be hidden, and drawing it must change nothing.
void TestHiddenGlyphs::hiddenGlyphChangesNoPixel()
{
    QFETCH(int, pixelSize);
    QFETCH(QImage::Format, format);
    QFETCH(bool, antialiased);
    QFETCH(bool, leftOut);

    QFont font(QStringLiteral("SimSun"));
    font.setPixelSize(pixelSize);
    const QRawFont rawFont = QRawFont::fromFont(font);
    QVERIFY(rawFont.isValid());
    const QVector<quint32> glyphs = rawFont.glyphIndexesForString(labelLetters);
    // Leaves room around a glyph in the middle: 12 px gives a side of 60.
    const int side = 3 * pixelSize + 24;
    // Seeded with the size, so a failing row meets the same positions when run again.
    QRandomGenerator random(pixelSize);
    // Serves all glyphs and trials of the row, while image and painter are new each time, so an
    // answer must not depend on an earlier picture.
    HiddenGlyphs hidden(rawFont);
    int checked = 0;
    for (const quint32 glyph : glyphs) {
        for (int trial = 0; trial < 10; ++trial) {
            QImage image(side, side, format);
            image.fill(Qt::black);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::TextAntialiasing, antialiased);
            painter.setPen(Qt::black);
            // Most near the middle, some across an edge of the image.
            const bool acrossEdge = trial >= 7;
            // At 12 px in an image of 60, the first seven trials put the origin between 12 and 25
            // across and 24 and 36 down. The last three spread it from -12 to 49 and from 0 to 60,
            // so glyphs get cut by an edge or miss the image.
            const double spread = acrossEdge ? side : pixelSize;
            painter.translate(random.bounded(1.0) + (acrossEdge ? -pixelSize : pixelSize),
                              random.bounded(1.0) + (acrossEdge ? 0 : 2 * pixelSize));
            const QPoint at(int(random.bounded(spread)), int(random.bounded(spread)));
            // Even trials shift by a whole number of 64ths, such as 16/64 = 0.25, odd ones by any
            // fraction.
            const double x = trial % 2 == 0 ? random.bounded(64) / 64.0 : random.bounded(1.0);
            // hidden() is given device coordinates, drawGlyph() the painter's own; both must name
            // the same point or the test would compare different drawings.
            const QPointF position = painter.deviceTransform().map(QPointF(at) + QPointF(x, 0.0));
            const QString context = QStringLiteral("glyph %1 at %2, %3")
                                        .arg(glyph)
                                        .arg(position.x(), 0, 'f', 6)
                                        .arg(position.y(), 0, 'f', 6);
            // The image is all black here, so only the glyph's size may decide the answer.
            QVERIFY2(hidden.hidden(painter, glyph, position) == leftOut, qPrintable(context));
            if (!leftOut)
                continue;

            QVector<QPoint> reach;
            for (int row = 0; row < side; ++row) {
                for (int column = 0; column < side; ++column) {
                    const QPoint pixel(column, row);
                    // Just one pixel is white at a time and it is blackened again below, so a
                    // changed answer is due to that pixel alone.
                    pixelAt(image, pixel) = 0xffffffff;
                    if (!hidden.hidden(painter, glyph, position))
                        reach << pixel;
                    pixelAt(image, pixel) = 0xff000000;
                }
            }
            // Any pixel the glyph darkens outside `reach` is now white and would show in the
            // comparison.
            image.fill(Qt::white);
            for (const QPoint &pixel : qAsConst(reach))
                pixelAt(image, pixel) = 0xff000000;
            QVERIFY2(hidden.hidden(painter, glyph, position), qPrintable(context));
            // A deep copy, so that the painter open on `image` cannot write into it.
            const QImage before = image.copy();
            drawGlyph(painter, rawFont, glyph, at, x);
            painter.end();
            QVERIFY2(image == before, qPrintable(context));
            // An empty reach means that no pixel mattered, as when the glyph lies wholly outside;
            // such a trial proves little and is not counted.
            checked += reach.isEmpty() ? 0 : 1;
        }
    }
    // Not every glyph was off the image.
    QVERIFY(!leftOut || checked > glyphs.size() * 5);
}

QTEST_MAIN(TestHiddenGlyphs)
#include "tst_hiddenglyphs.moc"
