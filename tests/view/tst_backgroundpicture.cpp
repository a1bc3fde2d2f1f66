#include "app/fontsubstitutes.h"
#include "benchmarks/view/generateddocument.h"
#include "core/datacenter.h"
#include "core/drawingstyle.h"
#include "view/mdichild.h"

#include <QImage>
#include <QThreadPool>
#include <QtTest>

#include <functional>

using WindowEdit = std::function<void(MdiChild &)>;
Q_DECLARE_METATYPE(WindowEdit)

// A document large enough that its window draws the net on a worker
// thread, shown meanwhile with the picture it had before.
class TestBackgroundPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void shownPictureEndsCurrent_data();
    void shownPictureEndsCurrent();
    void highlightShowsOnce();
    void closingWhileDrawing();

private:
    static void loadLargeDocument(MdiChild &window);
    static QImage shown(MdiChild &window);
    static QImage expected(MdiChild &reference, const QSize &size);
    static QImage blank(const QSize &size);
    static bool waitFor(MdiChild &window, const QImage &picture, const QList<QImage> &meanwhile);
};

namespace {
const QSize windowSize(640, 480);
constexpr int largePlaneCount = 300;
} // namespace

void TestBackgroundPicture::initTestCase()
{
    registerCjkFontSubstitutes();
}

void TestBackgroundPicture::init()
{
    DrawingStyle::current() = DrawingStyle();
}

void TestBackgroundPicture::loadLargeDocument(MdiChild &window)
{
    window.resize(windowSize);
    loadGeneratedPlanes(window.document(), largePlaneCount, true);
}

QImage TestBackgroundPicture::shown(MdiChild &window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage TestBackgroundPicture::expected(MdiChild &reference, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    reference.renderWindowPicture(image);
    return image;
}

QImage TestBackgroundPicture::blank(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Paints the window until it shows `picture`; every paint before shows one
// of `meanwhile`. False when another picture is shown or none arrives.
bool TestBackgroundPicture::waitFor(MdiChild &window, const QImage &picture,
                                    const QList<QImage> &meanwhile)
{
    for (int attempt = 0; attempt < 6000; ++attempt) {
        const QImage now = shown(window);
        if (now == picture)
            return true;
        if (!meanwhile.contains(now))
            return false;
        QTest::qWait(10);
    }
    return false;
}

void TestBackgroundPicture::shownPictureEndsCurrent_data()
{
    QTest::addColumn<WindowEdit>("edit");
    QTest::addColumn<bool>("drawnAtOnce");

    QTest::newRow("no edit") << WindowEdit([](MdiChild &) {}) << false;
    QTest::newRow("plane moved") << WindowEdit([](MdiChild &window) {
        DataCenter &data = window.document();
        data.planes[0].direction = 200;
        data.planes[0].calculated = false;
        data.computePlaneGeometry();
        data.recalculate();
        data.markChanged();
    }) << false;
    QTest::newRow("label mode") << WindowEdit([](MdiChild &window) {
        window.document().baseInfo.ShowMark = 1;
    }) << false;
    QTest::newRow("joint colour") << WindowEdit([](MdiChild &) {
        DrawingStyle::current().jointColor = Qt::darkCyan;
    }) << false;
    QTest::newRow("resized") << WindowEdit([](MdiChild &window) { window.resize(500, 420); })
                             << false;
    // Without the wedges the picture is quick again and drawn by the paint.
    QTest::newRow("analysis off") << WindowEdit([](MdiChild &window) {
        DataCenter &data = window.document();
        data.analysisOff = true;
        data.recalculate();
        data.markChanged();
    }) << true;
}

// Whatever changes while the worker draws, the window ends showing a fresh
// drawing of the document as it is then, and never an outdated picture.
void TestBackgroundPicture::shownPictureEndsCurrent()
{
    QFETCH(WindowEdit, edit);
    QFETCH(bool, drawnAtOnce);

    MdiChild window;
    loadLargeDocument(window);
    QCOMPARE(shown(window), blank(windowSize));

    edit(window);
    MdiChild reference;
    loadLargeDocument(reference);
    edit(reference);
    const QImage current = expected(reference, window.size());
    if (drawnAtOnce)
        QCOMPARE(shown(window), current);
    else
        QVERIFY(waitFor(window, current, { blank(window.size()) }));
    QVERIFY(!window.pictureUnderWay());
    QCOMPARE(shown(window), current);
}

// A clicked record is green in one shown picture, then in its kind colour
// again; the window shows the previous picture while each is drawn.
void TestBackgroundPicture::highlightShowsOnce()
{
    MdiChild window;
    loadLargeDocument(window);
    MdiChild reference;
    loadLargeDocument(reference);
    const QImage plain = expected(reference, windowSize);
    QVERIFY(waitFor(window, plain, { blank(windowSize) }));

    const int plane = 5;
    window.highlight(&window.document().planes[plane]);
    reference.document().planes[plane].highlighted = true;
    const QImage green = expected(reference, windowSize);
    QVERIFY(green != plain);
    QCOMPARE(shown(window), plain);
    QVERIFY(waitFor(window, green, { plain }));
    QVERIFY(!window.document().planes.at(plane).highlighted);
    QCOMPARE(shown(window), green);
    QVERIFY(waitFor(window, plain, { green }));
}

// The worker draws from its own copy: closing the window, and so deleting
// the document, while it draws is safe.
void TestBackgroundPicture::closingWhileDrawing()
{
    auto *window = new MdiChild;
    loadLargeDocument(*window);
    QCOMPARE(shown(*window), blank(windowSize));
    QVERIFY(window->pictureUnderWay());
    delete window;
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

QTEST_MAIN(TestBackgroundPicture)
#include "tst_backgroundpicture.moc"
