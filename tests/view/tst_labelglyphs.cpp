/*
 * Draws the same labels twice, once with drawText and once with LabelGlyphs, falling back to
 * drawText where it declines, and requires equal images. Each row carries a function that turns a
 * net radius into placed labels; the test calls it once and reuses the result for every font size.
 * Both pictures come from drawn(), which takes the label drawing as a callback, so nothing else
 * can differ between them. Counts of composed labels and of glyphs left out show whether the
 * faster way was taken at all, since a version that always declined would match too.
 */
#include "app/fontsubstitutes.h"
#include "benchmarks/view/generateddocument.h"
#include "core/datacenter.h"
#include "core/netlabels.h"
#include "view/labelglyphs.h"
#include "view/netdrawing.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <functional>

// `at` is where the text's baseline starts, measured from the net's centre with y growing
// downwards, as drawText() takes it.
struct PlacedLabel
{
    QPoint at;
    QString text;
};
using Labels = QVector<PlacedLabel>;
using LabelSource = std::function<Labels(double radius)>;
Q_DECLARE_METATYPE(LabelSource)

// Labels composed from glyphs shaped one character at a time must hold
// exactly the pixels of the same labels drawn as texts, or be left to
// drawText: a kerned pair, a fallback font or right-to-left text drawn
// letter by letter would move or change letters.
class TestLabelGlyphs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void samePixelsAsDrawText_data();
    void samePixelsAsDrawText();

private:
    static QImage drawn(const QSize &size, const QImage::Format format, qreal ratio,
                        const QString &family, int pixelSize, const Labels &labels,
                        const QPen &crossPen,
                        const std::function<void(QPainter &, const PlacedLabel &)> &draw);
};

namespace {
constexpr int planeCount = 60;

// Wedge labels where a net of `radius` puts them, as a document shows them.
LabelSource wedgeLabels(qint16 mode, const std::function<void(DataCenter &)> &edit = {})
{
    // Captured by value, because the function runs in the test after the data function that made
    // it has returned.
    return [mode, edit](double radius) {
        DataCenter data;
        loadGeneratedPlanes(data, planeCount, true);
        // An empty `edit` leaves the loaded data as it is. Otherwise the changed settings have to
        // be carried into the slope and plane geometry before recalculate(), or the points read
        // below would still belong to the old settings.
        if (edit) {
            edit(data);
            data.computeSlopeGeometry();
            data.computePlaneGeometry();
            data.recalculate();
        }
        Labels labels;
        for (const StructuralPlane &wedge : qAsConst(data.wedges)) {
            // A wedge without a calculated result gets no label.
            if (!wedge.calculated)
                continue;
            const QPointF point
                = data.baseInfo.BigCircle ? wedge.geometry.MidPoint : wedge.geometry.PolePoint;
            // Flips y, which points up in the net and down in the image, and starts the text 10
            // units right of the point. With a radius of 191.6 the point (0.5, 0.25) gives (105,
            // -47), as int() cuts towards zero.
            const QPoint at(int(radius * point.x() + 10), int(-radius * point.y()));
            labels << PlacedLabel { at,
                                    mode == 1 ? NetLabels::wedgeNumber(wedge)
                                              : NetLabels::wedgeFull(wedge) };
        }
        return labels;
    };
}

// Each text once in a column down the middle of the picture.
LabelSource texts(const QStringList &list)
{
    return [list](double radius) {
        Labels labels;
        // For a radius of 191.6 the column starts at -191 and goes on with -154, -117 and so on,
        // so five texts end at -43, still above the centre.
        int y = int(-radius);
        for (const QString &text : list) {
            labels << PlacedLabel { QPoint(-17, y), text };
            y += 37;
        }
        return labels;
    };
}

// The sizes of the font spin box, from the smallest to the largest.
const int fontSizes[] = { 6, 7, 9, 10, 12, 16, 24, 40, 56, 72 };
} // namespace

void TestLabelGlyphs::initTestCase()
{
    registerCjkFontSubstitutes();
}

// As a net draws its wedges: the painter at the net's centre, a cross in
// the wedge's pen, then the label in black over it.
QImage TestLabelGlyphs::drawn(const QSize &size, const QImage::Format format, qreal ratio,
                              const QString &family, int pixelSize, const Labels &labels,
                              const QPen &crossPen,
                              const std::function<void(QPainter &, const PlacedLabel &)> &draw)
{
    // At ratio 2 a size of 641×479 becomes 1282×958 pixels, while the painter goes on counting in
    // 641×479 units.
    QImage image(size * ratio, format);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The centre may fall between pixels, so labels at whole coordinates still start at a fraction
    // of one.
    painter.translate(0.47 * size.width(), 0.5 * size.height());
    QFont font(family);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    for (const PlacedLabel &label : labels) {
        painter.setPen(crossPen);
        // One diagonal stroke, from 15 left and 5 above the label's start to 5 left and 5 below
        // it. Strokes and labels alternate, so a stroke may cross earlier labels and a label may
        // land on pixels already black.
        painter.drawLine(label.at - QPoint(15, 5), label.at - QPoint(5, -5));
        painter.setPen(Qt::black);
        draw(painter, label);
    }
    return image;
}

void TestLabelGlyphs::samePixelsAsDrawText_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<LabelSource>("labels");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPen>("crossPen");
    // Whether every label is composed, or none; empty if that depends on
    // the font.
    QTest::addColumn<QVariant>("composed");
    // Whether glyphs that would change no pixel are left out at some size.
    QTest::addColumn<bool>("leavesOut");

    const QString label = QStringLiteral("SimSun");
    // Puts the net's centre at (301.27, 239.5), off the pixel grid, where 1200×800 gives (564,
    // 400).
    const QSize odd(641, 479);
    const QPen red(Qt::red, 1);
    const QVariant all(true);
    const QVariant none(false);
    const auto lower = [](DataCenter &data) { data.baseInfo.UpperMode = false; };
    const auto poles = [](DataCenter &data) { data.baseInfo.BigCircle = false; };
    QTest::newRow("full labels, window")
        << label << wedgeLabels(3) << odd << QImage::Format_RGB32 << 1.0 << red << all << true;
    QTest::newRow("full labels, net image") << label << wedgeLabels(3) << QSize(1200, 800)
                                            << QImage::Format_ARGB32 << 1.0 << red << all << true;
    QTest::newRow("full labels, premultiplied image")
        << label << wedgeLabels(3) << odd << QImage::Format_ARGB32_Premultiplied << 1.0 << red
        << all << true;
    QTest::newRow("numbers") << label << wedgeLabels(1) << odd << QImage::Format_RGB32 << 1.0 << red
                             << all << true;
    QTest::newRow("lower hemisphere") << label << wedgeLabels(3, lower) << odd
                                      << QImage::Format_RGB32 << 1.0 << red << all << true;
    QTest::newRow("poles") << label << wedgeLabels(3, poles) << odd << QImage::Format_RGB32 << 1.0
                           << red << all << true;
    QTest::newRow("highlighted") << label << wedgeLabels(3) << odd << QImage::Format_RGB32 << 1.0
                                 << QPen(Qt::green, 3) << all << true;
    // Labels must still be composed at two pixels to a unit, but no glyph may be left out.
    QTest::newRow("high density screen")
        << label << wedgeLabels(3) << odd << QImage::Format_RGB32 << 2.0 << red << all << false;
    QTest::newRow("signs and decimals")
        << label
        << texts({ QStringLiteral("-0.5"), QStringLiteral("12.25°∠-3°"),
                   QStringLiteral("299×300:359.9°∠89.9°"), QStringLiteral("0"),
                   QStringLiteral("1×1:0°∠0°") })
        << odd << QImage::Format_RGB32 << 1.0 << red << all << false;
    // Kerned in some fonts: those pairs must keep their kerning.
    QTest::newRow("pairs a font may kern")
        << label
        << texts({ QStringLiteral("-.5"), QStringLiteral("1.-2"), QStringLiteral("AV.To"),
                   QStringLiteral("fi ffl"), QStringLiteral("LT'Y") })
        << odd << QImage::Format_RGB32 << 1.0 << red << QVariant() << false;
    const QStringList chinese { QStringLiteral("3(断层):120°∠45°"), QStringLiteral("楔体2×5"),
                                QStringLiteral("边坡") };
    // Whether the label font has these depends on the fonts installed.
    QTest::newRow("Chinese") << label << texts(chinese) << odd << QImage::Format_RGB32 << 1.0 << red
                             << QVariant() << false;
    // Each text holds at least one Chinese character, so a single letter from another font must
    // send the whole label to drawText, its digits included.
    QTest::newRow("Chinese from a fallback font")
        << QStringLiteral("DejaVu Serif") << texts(chinese + QStringList { QStringLiteral("边") })
        << odd << QImage::Format_RGB32 << 1.0 << red << none << false;
    // Both unusual signs take two QChars, so going through the text one QChar at a time would
    // split them.
    QTest::newRow("letters of a fallback font")
        << label << texts({ QStringLiteral("2×5😀"), QStringLiteral("𝟙") }) << odd
        << QImage::Format_RGB32 << 1.0 << red << none << false;
    // The second character is a mark that joins the one before it, so the two cannot be placed as
    // separate letters.
    QTest::newRow("combining marks")
        << label << texts({ QStringLiteral("e\u0301"), QStringLiteral("5\u20e3") }) << odd
        << QImage::Format_RGB32 << 1.0 << red << none << false;
    // Hebrew letters, Arabic digits, and a direction mark that has no shape of its own but can
    // reorder what stands around it.
    QTest::newRow("right to left")
        << label
        << texts({ QStringLiteral("1×\u05d0\u05d1"), QStringLiteral("\u0661\u0662"),
                   QStringLiteral("12\u200f:3") })
        << odd << QImage::Format_RGB32 << 1.0 << red << none << false;
}

void TestLabelGlyphs::samePixelsAsDrawText()
{
    QFETCH(QString, family);
    QFETCH(LabelSource, labels);
    QFETCH(QSize, size);
    QFETCH(QImage::Format, format);
    QFETCH(qreal, ratio);
    QFETCH(QPen, crossPen);
    QFETCH(QVariant, composed);
    QFETCH(bool, leavesOut);

    int leftOut = 0;
    // The shorter side counts as at least 400, so the radius never drops below 160. The window
    // size gives 0.4 × 479 = 191.6, the net image 320.
    const double radius = 0.4 * qMax(qMin(size.width(), size.height()), 400);
    const Labels placed = labels(radius);
    // Without labels both pictures would be equal and the row would pass without testing anything.
    QVERIFY(!placed.isEmpty());
    for (int fontSize : fontSizes) {
        const int pixelSize = NetDrawing::labelFontSize(fontSize, radius);
        const QImage expected = drawn(size, format, ratio, family, pixelSize, placed, crossPen,
                                      [](QPainter &painter, const PlacedLabel &label) {
                                          painter.drawText(label.at, label.text);
                                      });
        // Made anew for each font size, and only at the first label, because the font is set on
        // the painter inside drawn().
        std::unique_ptr<LabelGlyphs> glyphs;
        int composedCount = 0;
        const QImage actual = drawn(size, format, ratio, family, pixelSize, placed, crossPen,
                                    [&](QPainter &painter, const PlacedLabel &label) {
                                        if (!glyphs)
                                            glyphs = std::make_unique<LabelGlyphs>(painter.font());
                                        // A label that is declined must not have been painted in
                                        // part, or drawText would go over it and darken its
                                        // smoothed edges.
                                        if (glyphs->draw(&painter, label.at, label.text))
                                            ++composedCount;
                                        else
                                            painter.drawText(label.at, label.text);
                                    });
        if (glyphs)
            leftOut += glyphs->glyphsLeftOut();
        const QString context = QStringLiteral("font size %1").arg(fontSize);
        QVERIFY2(actual == expected, qPrintable(context));
        // All or nothing: one label composed or declined against the row's expectation fails it,
        // even if the pixels agree.
        if (composed.isValid())
            QVERIFY2(
                composedCount == (composed.toBool() ? placed.size() : 0),
                qPrintable(
                    context
                    + QStringLiteral(": %1 of %2 composed").arg(composedCount).arg(placed.size())));
    }
    // Summed over all font sizes: one glyph left out at one size is enough for true, while false
    // demands none at any size.
    QCOMPARE(leftOut > 0, leavesOut);
}

QTEST_MAIN(TestLabelGlyphs)
#include "tst_labelglyphs.moc"
