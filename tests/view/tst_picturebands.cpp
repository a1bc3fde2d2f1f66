/*
 * Draws the same generated document in several ways and demands equal pixels. The reference net
 * picture comes from one QPainter; the window picture has the result of a one-thread run as its
 * reference. Both are then drawn again with the global thread pool limited to 2, 3 and 5 threads.
 * Each data row gives a plane count, an analysis flag, a picture size and an edit that is run on
 * the document before each drawing. The rows share two process-wide settings, the current drawing
 * style and the pool's thread limit, so init and cleanup put them back around each row.
 */
#include "app/fontsubstitutes.h"
#include "benchmarks/view/generateddocument.h"
#include "core/datacenter.h"
#include "core/drawingstyle.h"
#include "view/mdichild.h"
#include "view/netpicture.h"

#include <QImage>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <cmath>
#include <functional>

using DocumentEdit = std::function<void(DataCenter &)>;
// Lets a function object be a column of a data table: QTest stores column values by meta type.
Q_DECLARE_METATYPE(DocumentEdit)

// Pictures drawn by several threads at once, each into its own rows, must
// hold exactly the pixels of one painter drawing the whole picture: no seam
// where two bands meet, no mark or label lost at a band's edge.
class TestPictureBands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void samePixelsAsOnePainter_data();
    void samePixelsAsOnePainter();

private:
    static void setThreads(int count);
    static QImage windowPicture(MdiChild &window, const QSize &size, const DocumentEdit &edit);
    static QImage netImage(MdiChild &window, const QSize &size, const DocumentEdit &edit);
    static QImage onePainterNetImage(DataCenter &document, const QSize &size);
    static QString firstDifference(const QImage &actual, const QImage &expected);
};

namespace {
// Dense enough that labels and crosses lie across every band edge.
constexpr int planeCount = 60;

// Marks the wedges the list holds at the time of the call, so the document has to be analysed
// first. It sets the flags and does not toggle them, so running it before each picture gives the
// same state.
void highlightAll(DataCenter &data)
{
    data.slope.highlighted = true;
    for (StructuralPlane &plane : data.planes)
        plane.highlighted = true;
    for (StructuralPlane &wedge : data.wedges)
        wedge.highlighted = true;
}
} // namespace

void TestPictureBands::initTestCase()
{
    registerCjkFontSubstitutes();
}

void TestPictureBands::init()
{
    // Runs before each data row. The row with large labels changes the shared style, and without
    // this reset its font size of 40 would carry over into the rows after it.
    DrawingStyle::current() = DrawingStyle();
}

void TestPictureBands::cleanup()
{
    // Runs after a failed row too, where the test function returns early with the limit still at
    // 2, 3 or 5.
    setThreads(QThread::idealThreadCount());
}

void TestPictureBands::setThreads(int count)
{
    QThreadPool::globalInstance()->setMaxThreadCount(count);
}

// Edits are applied before every picture: a one-shot highlight is spent by
// the picture that shows it.
QImage TestPictureBands::windowPicture(MdiChild &window, const QSize &size,
                                       const DocumentEdit &edit)
{
    edit(window.document());
    // A new QImage has undefined pixels and is not filled here, so equal pictures require the
    // renderer to write each pixel itself.
    QImage image(size, QImage::Format_RGB32);
    window.renderWindowPicture(image);
    return image;
}

QImage TestPictureBands::netImage(MdiChild &window, const QSize &size, const DocumentEdit &edit)
{
    edit(window.document());
    QImage image(size, QImage::Format_ARGB32);
    window.renderNetImage(image);
    return image;
}

// Paints the net in the calling thread, without going through the window. It takes no edit: the
// caller must have applied it to the document just before.
QImage TestPictureBands::onePainterNetImage(DataCenter &document, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    // The painter draws only the picture's content over whatever is there, so the undefined pixels
    // of the new image must become white first.
    image.fill(Qt::white);
    QPainter painter(&image);
    NetPicture::paint(painter, size, NetPicture::ofDocument(document, DrawingStyle::current()));
    return image;
}

// Searches row by row from the top and gives the position and both colours as hexadecimal ARGB,
// opaque red being ffff0000. Equal pictures give a null string.
QString TestPictureBands::firstDifference(const QImage &actual, const QImage &expected)
{
    // Must come first, because the loops run over the size of the actual picture and read both at
    // the same position.
    if (actual.size() != expected.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("first difference at (%1, %2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y), 8, 16)
                    .arg(expected.pixel(x, y), 8, 16);
    return QString();
}

void TestPictureBands::samePixelsAsOnePainter_data()
{
    QTest::addColumn<int>("planes");
    QTest::addColumn<bool>("analysed");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<DocumentEdit>("edit");

    // The mode is captured by value, as the returned edit is called long after this lambda has
    // ended.
    const auto labels = [](qint16 mode) {
        return DocumentEdit([mode](DataCenter &data) { data.baseInfo.ShowMark = mode; });
    };
    // 479 rows divide evenly by none of the thread counts 2, 3 and 5 (479 / 3 leaves 2), while the
    // 600 rows of the next case divide evenly by all three.
    const QSize odd(641, 479);
    QTest::newRow("full labels") << planeCount << true << odd << labels(3);
    QTest::newRow("numbers") << planeCount << true << QSize(800, 600) << labels(1);
    QTest::newRow("plane labels") << planeCount << true << odd << labels(2);
    QTest::newRow("no labels") << planeCount << true << odd << labels(0);
    QTest::newRow("poles, full labels")
        << planeCount << true << odd << DocumentEdit([](DataCenter &data) {
               data.baseInfo.ShowMark = 3;
               data.baseInfo.BigCircle = false;
               data.computeSlopeGeometry();
               data.computePlaneGeometry();
               data.recalculate();
           });
    QTest::newRow("lower hemisphere, numbers")
        << planeCount << true << odd << DocumentEdit([](DataCenter &data) {
               data.baseInfo.ShowMark = 1;
               data.baseInfo.UpperMode = false;
               data.computeSlopeGeometry();
               data.computePlaneGeometry();
               data.recalculate();
           });
    // Without wedges, only the largest documents have marks enough to share.
    QTest::newRow("analysis off") << 1000 << false << odd << labels(3);
    QTest::newRow("everything highlighted")
        << planeCount << true << odd << DocumentEdit([](DataCenter &data) {
               data.baseInfo.ShowMark = 3;
               highlightAll(data);
           });
    QTest::newRow("tall and narrow") << planeCount << true << QSize(203, 1501) << labels(3);
    // Labels of 42 px, frame letters of 53 px: still glyphs, not outlines.
    QTest::newRow("large labels") << planeCount << true << QSize(900, 800)
                                  << DocumentEdit([](DataCenter &data) {
                                         data.baseInfo.ShowMark = 3;
                                         DrawingStyle::current().fontSize = 40;
                                     });
    QTest::newRow("stored geometry far out")
        << planeCount << true << odd << DocumentEdit([](DataCenter &data) {
               data.baseInfo.ShowMark = 3;
               // Far too large, not a number, and merely outside the net circle of radius 1: each
               // is a different case for deciding which rows a mark touches. NaN compares false
               // with every limit. The indices need at least three wedges in the analysed
               // document.
               data.planes[0].geometry.MidPoint.ry() = 1e100;
               data.wedges[0].geometry.MidPoint.ry() = -1e100;
               data.wedges[1].geometry.MidPoint.ry() = std::nan("");
               data.wedges[2].geometry.MidPoint.ry() = 2.5;
           });
}

// One thread draws as one painter always did; more threads draw the picture
// in bands whose edges move with the number of threads.
void TestPictureBands::samePixelsAsOnePainter()
{
    QFETCH(int, planes);
    QFETCH(bool, analysed);
    QFETCH(QSize, size);
    QFETCH(DocumentEdit, edit);

    MdiChild window;
    loadGeneratedPlanes(window.document(), planes, analysed);
    setThreads(1);
    const QImage expectedWindow = windowPicture(window, size, edit);
    // The window picture just drawn has spent any one-shot highlight, so the edit is applied again
    // before the reference is painted.
    edit(window.document());
    const QImage expectedNet = onePainterNetImage(window.document(), size);
    // Ties the renderer with one thread to the plain painter before any picture is split.
    QCOMPARE(netImage(window, size, edit), expectedNet);

    for (int threads : { 2, 3, 5 }) {
        setThreads(threads);
        const QString context = QStringLiteral("%1 threads, ").arg(threads);
        const QImage window1 = windowPicture(window, size, edit);
        QVERIFY2(window1 == expectedWindow,
                 qPrintable(context + firstDifference(window1, expectedWindow)));
        const QImage net = netImage(window, size, edit);
        QVERIFY2(net == expectedNet, qPrintable(context + firstDifference(net, expectedNet)));
    }
}

QTEST_MAIN(TestPictureBands)
#include "tst_picturebands.moc"
