/*
 * Checks what the application writes out: the command-line export run as a separate process, the
 * window's figure export, the printed page and the SVG generator that joins segments. Expected
 * content is not stored but worked out in this process from the same document, through MdiChild
 * and DataCenter, and compared with the files read back. initTestCase writes the input documents
 * once into a folder that the tests share and leave unchanged, and init gives each data row an
 * empty output folder. The command-line tests run the program, look at its exit status and
 * standard error, and compare the exact list of files it left. Where content matters too,
 * checkOutput picks the comparison by the file's suffix.
 */
#include "app/figureexport.h"
#include "app/fontsubstitutes.h"
#include "app/netprint.h"
#include "benchmarks/view/generateddocument.h"
#include "common/dxfreadback.h"
#include "common/modalanswer.h"
#include "core/datacenter.h"
#include "core/drawingstyle.h"
#include "core/netlabels.h"
#include "readback.h"
#include "view/mdichild.h"
#include "view/splicedsvggenerator.h"
#include "viewers/resulttextdialog.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

// Records the text of every text item a painter draws.
class TextProbeEngine : public QPaintEngine
{
public:
    // With every feature claimed, QPainter has no missing one to emulate, so text reaches
    // drawTextItem as text.
    TextProbeEngine() : QPaintEngine(QPaintEngine::AllFeatures) { }
    // QPainter refuses to start on an engine whose begin returns false.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override { }
    // Pure virtual in QPaintEngine, so it needs a body although pixmaps are not recorded.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
    // Shapes are of no interest; the base versions hand them to each other.
    void drawPath(const QPainterPath &) override { }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override { }
    Type type() const override { return QPaintEngine::User; }

    // In drawing order and with repeats, so a label drawn twice can be looked for twice.
    QStringList texts;
};

// A device of a given pixel size that carries its own probe engine: a QPainter opened on it leaves
// no picture, only the list in engine.texts.
class TextProbe : public QPaintDevice
{
public:
    explicit TextProbe(QSize size) : m_size(size) { }
    QPaintEngine *paintEngine() const override { return &engine; }

    // Mutable because paintEngine is const in the base class but has to hand out a pointer through
    // which the painter changes the engine. The texts can still be read after the painter has
    // ended.
    mutable TextProbeEngine engine;

protected:
    // Describes a 96 dpi device with a pixel ratio of 1, so layout that depends on the resolution
    // comes out as on an ordinary picture of the same size.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // 96 dots make 25.4 mm; both numbers are taken ten times to stay in integers. A width
            // of 1200 gives 1200 * 254 / 960 = 317, the half millimetre being cut off.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects the ratio multiplied by this factor here, so the bare factor means a
            // ratio of exactly 1.
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
};

struct PlaneData
{
    double direction, angle;
    int type;
    // UTF-8. One entry holds & and <, which XML has to escape, so writing and reading a document
    // is tried with them as well.
    const char *notes;
};

// Planes of every kind; a document takes the first `count`.
const PlaneData planeData[]
    = { { 120, 45, 4, "F2" }, { 200, 60, 2, "" }, { 90, 30, 3, "" },     { 150, 70, 2, "" },
        { 300, 50, 3, "" },   { 10, 80, 4, "" },  { 170, 40, 2, "J&<" }, { 250, 20, 2, "" } };

// Writes a document made from the first planeCount entries of planeData, so planeCount must lie
// between 0 and 8; nothing here checks it. A failed QVERIFY returns from this helper only: the
// test is marked as failed, but its caller runs on.
void writeDocument(const QString &path, int planeCount, bool bigCircle, bool upper, int showMark,
                   bool topple)
{
    DataCenter data;
    // The count becomes part of the name: eight planes give 某工程K8, which the printed heading is
    // later compared with.
    data.baseInfo.ProjectName = QStringLiteral("某工程K%1").arg(planeCount);
    data.baseInfo.BigCircle = bigCircle;
    data.baseInfo.UpperMode = upper;
    data.baseInfo.ShowMark = qint16(showMark);
    data.baseInfo.Topple = topple;
    data.slope.direction = 135;
    data.slope.angle = 62;
    for (int i = 0; i < planeCount; ++i) {
        StructuralPlane plane;
        // Ids start at 1, while the table is indexed from 0.
        plane.id = i + 1;
        plane.direction = planeData[i].direction;
        plane.angle = planeData[i].angle;
        plane.type = planeData[i].type;
        plane.notes = QString::fromUtf8(planeData[i].notes);
        data.planes << plane;
    }
    // Both calls take no arguments and can work only on what data already holds, so they come
    // after the slope and the planes are filled in and before the document is written.
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
    QVERIFY(data.writeDocument(&file));
}

// The SVG of `paint` on `generator`, set up as the figure export sets up its own.
QByteArray svgOf(QSvgGenerator &generator, const std::function<void(QPainter &)> &paint)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    generator.setOutputDevice(&buffer);
    // The size, resolution, view box and title are the same for each generator passed in, so two
    // results can differ only in how the generators write the drawing.
    generator.setResolution(96);
    generator.setSize(QSize(900, 700));
    generator.setViewBox(QRect(0, 0, 900, 700));
    // The title holds <, & and >, so a generator that does not escape them alike shows up in the
    // comparison.
    generator.setTitle(QStringLiteral("某工程 <&>"));
    {
        // The generator completes the SVG when the painter ends. The inner block ends it before
        // the buffer is read; without the block the returned bytes would lack the drawing.
        QPainter painter(&generator);
        paint(painter);
    }
    return buffer.data();
}

// What one run of the program left behind. The tests expect 0 for success, 1 when a document or an
// output failed, and 2 when the arguments were not accepted.
struct Run
{
    // Stays -1 when the program crashed or did not finish, so neither can pass for one of the
    // expected exit codes.
    int status = -1;
    QString out;
    QString err;
};

// The program as a user starts it from a shell without a display.
QProcessEnvironment headlessEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // If the test itself runs with a platform such as offscreen set, the program would inherit it,
    // and the runs would not show that it manages without a display by itself.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// Runs the program to its end and collects its output. It makes no check of its own: a failure
// shows only in status and err, which the caller has to look at.
Run runProgram(const QStringList &arguments,
               const QProcessEnvironment &environment = headlessEnvironment())
{
    QProcess program;
    program.setProcessEnvironment(environment);
    // STRELK_PROGRAM must expand to a string literal, since QStringLiteral does not take a
    // variable.
    program.start(QStringLiteral(STRELK_PROGRAM), arguments);
    Run run;
    // The limit is two minutes. The wait also fails when the program could not be started, and
    // that is then reported in the same words.
    if (!program.waitForFinished(120000)) {
        program.kill();
        // Waits for the killed process to be gone, as a QProcess should not be destroyed while its
        // program still runs.
        program.waitForFinished();
        run.err = QStringLiteral("did not finish");
        return run;
    }
    // After a crash exitCode has no meaning, so it is used only for a normal exit.
    run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    // Decoded with the locale's encoding, so the Chinese messages the tests search for arrive
    // whole only under a locale that can carry them.
    run.out = QString::fromLocal8Bit(program.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(program.readAllStandardError());
    return run;
}

// Lists everything in a folder, including hidden files, subfolders, sockets, pipes and links
// without a target, so a forgotten temporary file makes a comparison fail. A folder that does not
// exist gives an empty list.
QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot
                                               | QDir::Hidden | QDir::System);
    // Plain sorting by character code replaces QDir's own order, which ignores case. Lists of
    // expected names have to be in this order too.
    names.sort();
    return names;
}

// Two reports of the same document differ in the line that tells when the analysis ran; without it
// the rest can be compared line by line.
QStringList withoutAnalysisTime(const QString &report)
{
    QStringList lines = report.split(QLatin1Char('\n'));
    // The pattern has to match the whole line. With no such line the index is -1 and the list
    // comes back complete.
    const int time = lines.indexOf(QRegularExpression(QStringLiteral("^\t\t分析时间：.*")));
    if (time >= 0)
        lines.removeAt(time);
    return lines;
}

// The report's picture, decoded; its line keeps only the start.
QImage pictureOfReport(QStringList &lines)
{
    // Handles the first line that begins with this text and changes the caller's list, so that
    // comparing two lists afterwards no longer depends on how their PNG data were encoded.
    const QString start
        = QStringLiteral("\t\t<img width=\"600\" height:auto src=\"data:image/png;base64,");
    for (QString &line : lines) {
        if (!line.startsWith(start))
            continue;
        // The data end at the closing quote of src, so the part before the first quote is taken.
        // This has to happen before the line is overwritten.
        const QByteArray base64 = line.mid(start.size()).section(QLatin1Char('"'), 0, 0).toLatin1();
        line = start;
        return QImage::fromData(QByteArray::fromBase64(base64), "PNG")
            .convertToFormat(QImage::Format_ARGB32);
    }
    // A report without a picture gives a null image, which differs from the expected picture and
    // so fails the caller's comparison.
    return QImage();
}

// Every text element's content, in document order.
QStringList svgTexts(const QByteArray &svg)
{
    QStringList texts;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        // Reading the text moves the reader past the closing tag, and child elements add their
        // text instead of causing an error. Malformed XML ends the loop early, with the texts
        // found up to there.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return texts;
}

// The share of pixels where any channel differs by more than a quarter of
// its range: edges of glyphs and of antialiased strokes.
double differingShare(const QImage &a, const QImage &b)
{
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    // The loops follow the size of the first image, so the second must be at least as large.
    // checkOutput passes two images of the same size.
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y), q = second.pixel(x, y);
            // A channel that moves by 64 does not count yet, one that moves by 65 does. Alpha is
            // not compared.
            if (qAbs(qRed(p) - qRed(q)) > 64 || qAbs(qGreen(p) - qGreen(q)) > 64
                || qAbs(qBlue(p) - qBlue(q)) > 64)
                ++differing;
        }
    }
    // The result lies between 0 and 1: 32400 differing pixels of a 1200x900 picture give 0.03.
    return double(differing) / (double(first.width()) * first.height());
}

// Page objects, not the page tree; the binary streams hold NUL bytes.
int pdfPageCount(const QByteArray &pdf)
{
    // The lookahead keeps /Type /Pages, the node that lists the pages, out of the count. The
    // search relies on page objects standing uncompressed in the file.
    const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page(?!s)"));
    // Latin-1 turns each byte into one character, and the explicit size carries the text past the
    // first NUL byte, so no part of the file is left out.
    return int(QString::fromLatin1(pdf.constData(), pdf.size()).count(pageObject));
}

} // namespace

// Qt Test runs initTestCase once; for each later test it calls the matching _data function if
// there is one, and then init and the test for each row.
class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void writesAskedOutputs_data();
    void writesAskedOutputs();
    void writesBesideTheDocument();
    void refusesWhatItCannotDo_data();
    void refusesWhatItCannotDo();
    void neverOverwritesAnInput();
    void outputNamesAreNeverFollowed_data();
    void outputNamesAreNeverFollowed();
    void outputsShowNoMoreThanTheDocument_data();
    void outputsShowNoMoreThanTheDocument();
    void namesWhyAnOutputFailed_data();
    void namesWhyAnOutputFailed();
    void leavesSettingsAndServicesAlone();
    void relativeRuntimeFolderCreatesNothing();
    void explainsItsArguments();

    void exportsWindowFigure_data();
    void exportsWindowFigure();
    void printsOnePageWithHeading_data();
    void printsOnePageWithHeading();
    void splicedSvgIsTheSingleDrawing_data();
    void splicedSvgIsTheSingleDrawing();
    void splicedSvgRefusesGradients_data();
    void splicedSvgRefusesGradients();

private:
    // Only joins the names; the file need not exist.
    QString document(const QString &name) const { return m_documents.filePath(name); }
    void checkOutput(const QString &documentPath, const QString &outputPath, QSize size);

    // Filled by initTestCase and only read afterwards. A test that needs to change a document, or
    // to export beside it, works on a copy.
    QTemporaryDir m_documents;
    // Held by pointer because a QTemporaryDir cannot be assigned: putting a new one in its place
    // deletes the previous folder with its files.
    std::unique_ptr<QTemporaryDir> m_out;
};

void TestExport::initTestCase()
{
    // The modes the outputs are checked for are those of this umask.
    ::umask(022);
    // Pictures made in this process are compared pixel by pixel with those of the program, so the
    // same fonts have to be chosen here.
    registerCjkFontSubstitutes();
    QVERIFY(m_documents.isValid());
    // The arguments are the number of planes, great circles, upper hemisphere, label mode and
    // toppling. Label mode 3 asks for full wedge labels and mode 1 for numbers, the two modes
    // checkOutput looks for in an SVG.
    writeDocument(document(QStringLiteral("eight.ovy")), 8, true, true, 3, true);
    writeDocument(document(QStringLiteral("poles.ovy")), 3, false, false, 3, false);
    // With no planes only the slope is left, which tries the exports on an empty list.
    writeDocument(document(QStringLiteral("bare.ovy")), 0, true, true, 1, false);
    writeDocument(document(QStringLiteral("numbers.ovy")), 5, true, false, 1, false);
    QVERIFY(QDir(m_documents.path()).mkdir(QStringLiteral("other")));
    // Shares its base name with the first document but holds two planes, so their outputs would
    // clash in one folder.
    writeDocument(document(QStringLiteral("other/eight.ovy")), 2, true, true, 2, false);
    QFile damaged(document(QStringLiteral("damaged.ovy")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // Well-formed XML, so it has to be refused for its content and not for its syntax.
    damaged.write("<?xml version=\"1.0\"?>\n<DipData>\n<FileVer version=\"9.0\"/>\n</DipData>\n");
    // Opening a pipe for reading blocks until someone writes to it. A program that simply opened
    // this document would hang until runProgram gives up.
    QVERIFY(::mkfifo(QFile::encodeName(document(QStringLiteral("pipe.ovy"))).constData(), 0600)
            == 0);
}

void TestExport::init()
{
    // The tests compare complete file lists, so no row may see what an earlier one wrote.
    m_out = std::make_unique<QTemporaryDir>();
    QVERIFY(m_out->isValid());
}

// What the window gives for the same document in analysis mode, at `size`.
void TestExport::checkOutput(const QString &documentPath, const QString &outputPath, QSize size)
{
    // Works out the expected result from the document and compares it with the file. A failed
    // check returns from here only, so a caller with more to do must ask QTest::currentTestFailed.
    // The size has to be the one the output was made with; it matters for png, svg and html, while
    // the checks of the other formats do not use it.
    MdiChild child;
    QVERIFY(child.openDocument(documentPath));
    DataCenter &data = child.document();
    // The flag is changed before recalculate, so that the results used below are those of analysis
    // mode.
    data.analysisOff = false;
    data.recalculate();
    QImage picture(size, QImage::Format_ARGB32);
    child.renderNetImage(picture);

    QFile file(outputPath);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(outputPath));
    const QByteArray bytes = file.readAll();
    const QString suffix = QFileInfo(outputPath).suffix();
    if (suffix == QLatin1String("png")) {
        const QImage written = QImage::fromData(bytes, "PNG");
        QCOMPARE(written.size(), size);
        // PNG loses nothing, so the pixels must agree exactly. The conversion is needed because
        // two QImages of different formats are never equal.
        QVERIFY(written.convertToFormat(QImage::Format_ARGB32) == picture);
    } else if (suffix == QLatin1String("svg")) {
        QSvgRenderer renderer(bytes);
        QVERIFY(renderer.isValid());
        QImage rendered(size, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and the renderer paints only where the SVG has
        // something to draw.
        rendered.fill(Qt::white);
        QPainter painter(&rendered);
        renderer.render(&painter);
        painter.end();
        // The renderer places and rasterises glyphs a little differently
        // (seen: only text pixels differ, 1.5 % of a label-heavy net);
        // a missing or moved mark, line or zone would differ far more.
        const double differing = differingShare(rendered, picture);
        // For a picture of 1200x900 this allows fewer than 32400 of its 1080000 pixels to differ.
        QVERIFY2(differing < 0.03, qPrintable(QString::number(differing)));
        // Draws the net once more at the same size, only to learn which texts the painter is
        // given; the SVG must hold each of them as a text element.
        TextProbe probe(size);
        QPainter probePainter(&probe);
        NetPicture::paint(probePainter, size, [&child](QPainter *netPainter, double radius) {
            child.drawNet(netPainter, radius);
        });
        probePainter.end();
        // At least the five compass letters and the eight scale numbers.
        QVERIFY(probe.engine.texts.size() >= 13);
        QStringList texts = svgTexts(bytes);
        for (const QString &label : probe.engine.texts) {
            // Each label takes one entry away, so a text drawn three times has to be in the file
            // three times. Texts beyond the probe's are not counted as errors.
            QVERIFY2(texts.removeOne(label), qPrintable(label));
        }
        // Wedge labels are text in a vector figure, not outlines: each one is there.
        const qint16 labelMode = data.baseInfo.ShowMark;
        // In the other label modes no wedge text is looked for.
        if (labelMode == 1 || labelMode == 3) {
            // Read afresh, since the loop above has already taken its labels out of the first
            // list.
            QStringList wedgeTexts = svgTexts(bytes);
            for (const StructuralPlane &wedge : qAsConst(data.wedges)) {
                if (!wedge.calculated)
                    continue;
                const QString label
                    = labelMode == 1 ? NetLabels::wedgeNumber(wedge) : NetLabels::wedgeFull(wedge);
                QVERIFY2(wedgeTexts.removeOne(label), qPrintable(label));
            }
        }
    } else if (suffix == QLatin1String("pdf")) {
        QVERIFY(bytes.startsWith("%PDF"));
        QCOMPARE(pdfPageCount(bytes), 1);
        // No image object and at least one font mean that the net was drawn as lines and real
        // text, not placed on the page as a picture.
        QVERIFY(!bytes.contains("/Subtype /Image"));
        QVERIFY(bytes.contains("/Font"));
    } else if (suffix == QLatin1String("dxf")) {
        // Compared byte for byte, so the drawing may contain nothing that changes from run to run,
        // such as the time. Reading it back must then give something even for the document without
        // planes.
        QCOMPARE(bytes, data.dxfDrawing());
        QVERIFY(!readDxfBack(outputPath).isEmpty());
    } else if (suffix == QLatin1String("dwg")) {
        // The binary drawing is not compared by its bytes but read back and held against the
        // entity list of the same data. An empty result means that they agree.
        const QString difference
            = compareDrawing(outputPath, readEntityList(QString::fromUtf8(data.entityList())));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    } else if (suffix == QLatin1String("html")) {
        QBuffer report;
        report.open(QIODevice::WriteOnly | QIODevice::Text);
        data.writeReport(&report, picture);
        // The pictures' pixels must agree; their PNG files may not, as a
        // PNG records the resolution of the screen (none in the export).
        QStringList written = withoutAnalysisTime(QString::fromUtf8(bytes));
        QStringList expected = withoutAnalysisTime(QString::fromUtf8(report.data()));
        // Both calls must come before the lists are compared, because they cut the encoded picture
        // out of its line; otherwise PNG files with equal pixels could still make the reports
        // differ.
        QCOMPARE(pictureOfReport(written), picture);
        QCOMPARE(pictureOfReport(expected), picture);
        QCOMPARE(written, expected);
    } else if (suffix == QLatin1String("txt")) {
        // The expected text is what the window's result dialog gives when it is accepted with Ok
        // and nothing is changed in it.
        ResultTextDialog dialog;
        data.buildResultTexts();
        dialog.setResults(data.resultTexts[0], data.resultTexts[1], data.resultTexts[2],
                          data.baseInfo.Topple);
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        // Without this check two empty texts would count as agreement.
        QVERIFY(!dialog.resultText().isEmpty());
        QCOMPARE(QString::fromUtf8(bytes), dialog.resultText());
    } else {
        // An output with an unknown suffix fails here instead of passing without a check.
        QFAIL(qPrintable(outputPath));
    }
}

void TestExport::writesAskedOutputs_data()
{
    // The names in files have to be sorted, as filesIn returns them sorted. The format report
    // gives a file ending in .html; the other formats are named like their suffix.
    QTest::addColumn<QString>("formats");
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<QString>("size"); // empty: the default
    QTest::addColumn<QStringList>("files");

    const QStringList everyFormat { "eight.dwg", "eight.dxf", "eight.html", "eight.pdf",
                                    "eight.png", "eight.svg", "eight.txt" };
    QTest::newRow("png") << "png" << QStringList { "eight.ovy" } << ""
                         << QStringList { "eight.png" };
    QTest::newRow("every format") << "report,png,svg,pdf,dxf,dwg,txt" << QStringList { "eight.ovy" }
                                  << "" << everyFormat;
    QTest::newRow("two documents, poles, a size")
        << "svg,pdf,txt,dxf,dwg" << QStringList { "eight.ovy", "poles.ovy" } << "640x480"
        << QStringList { "eight.dwg", "eight.dxf", "eight.pdf", "eight.svg", "eight.txt",
                         "poles.dwg", "poles.dxf", "poles.pdf", "poles.svg", "poles.txt" };
    // Four names but two formats: neither capitals nor repeats may lead to more than one file of a
    // kind. The picture is taller than wide.
    QTest::newRow("tall report, formats repeated and in capitals")
        << "report,PNG,png,report" << QStringList { "poles.ovy" } << "300x500"
        << QStringList { "poles.html", "poles.png" };
    QTest::newRow("no planes") << "report,png,svg,pdf,dxf,dwg,txt" << QStringList { "bare.ovy" }
                               << ""
                               << QStringList { "bare.dwg", "bare.dxf", "bare.html", "bare.pdf",
                                                "bare.png", "bare.svg", "bare.txt" };
    // This document has the lower hemisphere and label mode 1, so its SVG is searched for wedge
    // numbers instead of full labels.
    QTest::newRow("lower hemisphere numbers")
        << "svg,txt,png" << QStringList { "numbers.ovy" } << "800x800"
        << QStringList { "numbers.png", "numbers.svg", "numbers.txt" };
}

void TestExport::writesAskedOutputs()
{
    QFETCH(QString, formats);
    QFETCH(QStringList, documents);
    QFETCH(QString, size);
    QFETCH(QStringList, files);

    QStringList arguments { "--export", formats, "--output-dir", m_out->path() };
    if (!size.isEmpty())
        arguments << "--size" << size;
    for (const QString &name : documents)
        arguments << document(name);
    const Run run = runProgram(arguments);
    // Any word on standard error fails the test, a mere warning too. Checking it before the status
    // shows the message when the run went wrong.
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QCOMPARE(run.status, 0);
    QCOMPARE(filesIn(m_out->path()), files);
    // Every output is as readable as the others, the drawing included.
    const QFile::Permissions shared = QFileInfo(m_out->filePath(files.last())).permissions();
    for (const QString &file : files)
        QCOMPARE(QFileInfo(m_out->filePath(file)).permissions(), shared);

    // 1200x900 is what the program is expected to use without --size. The text 640x480 splits into
    // 640 and 480.
    const QStringList sides = (size.isEmpty() ? QStringLiteral("1200x900") : size).split('x');
    const QSize pictureSize(sides[0].toInt(), sides[1].toInt());
    for (const QString &file : files) {
        const QString base = QFileInfo(file).completeBaseName();
        // The document is found again from the name of the output: eight.dwg leads back to
        // eight.ovy.
        checkOutput(document(base + QStringLiteral(".ovy")), m_out->filePath(file), pictureSize);
        // checkOutput can end only itself, so the loop has to stop here to keep later files from
        // hiding the first failure.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestExport::writesBesideTheDocument()
{
    // A copy in the output folder, because without --output-dir the program writes next to the
    // document, and the shared folder has to stay as it is.
    const QString copy = m_out->filePath(QStringLiteral("copy.ovy"));
    QVERIFY(QFile::copy(document(QStringLiteral("poles.ovy")), copy));
    const Run run = runProgram({ "--export", "txt,png", copy });
    QCOMPARE(run.status, 0);
    QCOMPARE(filesIn(m_out->path()), (QStringList { "copy.ovy", "copy.png", "copy.txt" }));
    checkOutput(copy, m_out->filePath(QStringLiteral("copy.txt")), QSize(1200, 900));
}

void TestExport::refusesWhatItCannotDo_data()
{
    QTest::addColumn<QStringList>("arguments"); // {docs} and {out} stand for the folders
    // In these rows 1 means that a document or an output failed while the rest was still done, and
    // 2 that the arguments were turned down; with 2 no file may appear.
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("messages"); // each on standard error
    QTest::addColumn<QStringList>("files"); // then in {out}

    const QStringList none;
    QTest::newRow("missing document")
        << QStringList { "--export", "png", "--output-dir", "{out}", "{docs}/missing.ovy" } << 1
        << QStringList { "missing.ovy", "文件不存在" } << none;
    // One bad document does not stop the run: the other one is still exported, and the status
    // nevertheless tells of the failure.
    QTest::newRow("missing and good document")
        << QStringList { "--export",        "txt", "--output-dir", "{out}", "{docs}/missing.ovy",
                         "{docs}/poles.ovy" }
        << 1 << QStringList { "missing.ovy" } << QStringList { "poles.txt" };
    QTest::newRow("folder as document")
        << QStringList { "--export", "txt", "--output-dir", "{out}", "{docs}/other" } << 1
        << QStringList { "other", "是文件夹，不是数据文件" } << none;
    QTest::newRow("pipe as document")
        << QStringList { "--export", "txt", "--output-dir", "{out}", "{docs}/pipe.ovy" } << 1
        << QStringList { "pipe.ovy", "是命名管道，不是数据文件" } << none;
    QTest::newRow("device as document")
        << QStringList { "--export", "txt", "--output-dir", "{out}", "/dev/null" } << 1
        << QStringList { "/dev/null", "是设备，不是数据文件" } << none;
    QTest::newRow("damaged document")
        << QStringList { "--export", "png,txt,dwg", "--output-dir", "{out}", "{docs}/damaged.ovy" }
        << 1 << QStringList { "damaged.ovy", "不是可读的数据文件" } << none;
    // /proc exists but takes no new files, not even from root, so the row also works for a
    // privileged user. Each of the three outputs has to be named in the messages.
    QTest::newRow("unwritable output folder")
        << QStringList { "--export", "png,txt,dxf", "--output-dir", "/proc", "{docs}/poles.ovy" }
        << 1 << QStringList { "poles.ovy", "/proc/poles.png", "/proc/poles.txt", "/proc/poles.dxf" }
        << none;
    // The first document keeps the name and the second is refused, so the files in the folder are
    // those of the first.
    QTest::newRow("same base name into one folder")
        << QStringList { "--export", "txt,svg",          "--output-dir",
                         "{out}",    "{docs}/eight.ovy", "{docs}/other/eight.ovy" }
        << 1 << QStringList { "other/eight.ovy", "同名" }
        << QStringList { "eight.svg", "eight.txt" };
    QTest::newRow("unknown format")
        << QStringList { "--export", "png,jpeg", "--output-dir", "{out}", "{docs}/poles.ovy" } << 2
        << QStringList { "jpeg" } << none;
    // The comma at the end leaves an empty name after it, which counts as an unknown format.
    QTest::newRow("empty format") << QStringList { "--export", "png,", "--output-dir", "{out}",
                                                   "{docs}/poles.ovy" }
                                  << 2 << QStringList { "未知的格式" } << none;
    QTest::newRow("no document") << QStringList { "--export", "png", "--output-dir", "{out}" } << 2
                                 << QStringList { "没有指定要导出的文档" } << none;
    QTest::newRow("no format value")
        << QStringList { "--export" } << 2 << QStringList { "export" } << none;
    QTest::newRow("unknown option")
        << QStringList { "--export", "png", "--colour", "red", "{docs}/poles.ovy" } << 2
        << QStringList { "colour" } << none;
    QTest::newRow("zero size") << QStringList { "--export",     "png",   "--size",          "0x10",
                                                "--output-dir", "{out}", "{docs}/poles.ovy" }
                               << 2 << QStringList { "0x10" } << none;
    QTest::newRow("huge size") << QStringList { "--export",        "png",          "--size",
                                                "99999x10",        "--output-dir", "{out}",
                                                "{docs}/poles.ovy" }
                               << 2 << QStringList { "99999x10" } << none;
    QTest::newRow("size without height")
        << QStringList { "--export",     "png",   "--size",          "640",
                         "--output-dir", "{out}", "{docs}/poles.ovy" }
        << 2 << QStringList { "640" } << none;
    QTest::newRow("missing output folder")
        << QStringList { "--export", "png", "--output-dir", "{out}/nowhere", "{docs}/poles.ovy" }
        << 2 << QStringList { "nowhere" } << none;
}

void TestExport::refusesWhatItCannotDo()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, files);

    // Rows are filled in before init makes their folder, so they hold placeholders that can be
    // replaced only now.
    arguments.replaceInStrings(QStringLiteral("{docs}"), m_documents.path());
    arguments.replaceInStrings(QStringLiteral("{out}"), m_out->path());
    // Taken before the run to show that nothing new appears beside the documents, also when the
    // output was meant for another folder.
    const QStringList documentsBefore = filesIn(m_documents.path());
    const Run run = runProgram(arguments);
    QCOMPARE(run.status, status);
    for (const QString &message : messages)
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(filesIn(m_out->path()), files);
    QCOMPARE(filesIn(m_documents.path()), documentsBefore);
}

void TestExport::neverOverwritesAnInput()
{
    // A document whose name ends like an output of its own.
    const QString input = m_out->filePath(QStringLiteral("net.png"));
    QVERIFY(QFile::copy(document(QStringLiteral("poles.ovy")), input));
    QFile original(input);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    const Run run = runProgram({ "--export", "png,txt", input });
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(QStringLiteral("net.png")), qPrintable(run.err));
    // Opened again by name, so a file put in the document's place would be read here and noticed.
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), before);
    // Only the clashing output is refused; the text has a name of its own and is still written,
    // although the status is 1.
    QCOMPARE(filesIn(m_out->path()), (QStringList { "net.png", "net.txt" }));
}

void TestExport::outputNamesAreNeverFollowed_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("besideTheDocument");
    QTest::addColumn<bool>("targetExists");
    const QList<QPair<const char *, const char *>> formats { { "txt", "txt" }, { "report", "html" },
                                                             { "png", "png" }, { "svg", "svg" },
                                                             { "pdf", "pdf" }, { "dxf", "dxf" },
                                                             { "dwg", "dwg" } };
    // Two rows for each format: one with a link to an existing file, the other with a link whose
    // target does not exist and would be created by writing through it.
    for (const auto &format : formats) {
        QTest::addRow("%s in an output folder, link to a file", format.first)
            << format.first << format.second << false << true;
        QTest::addRow("%s beside the document, link to no file yet", format.first)
            << format.first << format.second << true << false;
    }
}

// Another user plants a link at the name an output will get; the export
// replaces the link with its output and leaves the link's target alone.
void TestExport::outputNamesAreNeverFollowed()
{
    QFETCH(QString, format);
    QFETCH(QString, suffix);
    QFETCH(bool, besideTheDocument);
    QFETCH(bool, targetExists);

    // A folder apart from the one the export writes to, so whatever happens in it must have come
    // through the link.
    QTemporaryDir victimHome;
    QVERIFY(victimHome.isValid());
    const QString target = victimHome.filePath(QStringLiteral(".bashrc"));
    if (targetExists) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("echo hello\n");
    }
    const QString shared = m_out->path();
    QString input = document(QStringLiteral("eight.ovy"));
    QStringList arguments { "--export", format, "--size", "320x240" };
    if (besideTheDocument) {
        const QString copy = QDir(shared).filePath(QStringLiteral("section-7.ovy"));
        QVERIFY(QFile::copy(input, copy));
        input = copy;
    } else {
        arguments << "--output-dir" << shared;
    }
    // Works out the name in advance, as the link has to be there before the program runs:
    // section-7.ovy exported as report gives section-7.html.
    const QString output
        = QDir(shared).filePath(QFileInfo(input).completeBaseName() + QLatin1Char('.') + suffix);
    // The link is named like the output and points to target, which need not exist.
    QVERIFY(QFile::link(target, output));

    const Run run = runProgram(arguments << input);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QCOMPARE(run.status, 0);
    if (targetExists) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("echo hello\n"));
    } else {
        QVERIFY(!QFileInfo::exists(target));
    }
    // The whole folder is compared, so a file made beside the target would be noticed too.
    QCOMPARE(filesIn(victimHome.path()), targetExists ? QStringList { ".bashrc" } : QStringList());
    const QFileInfo written(output);
    // isFile looks through links, so it would also hold for a link to a regular file; only both
    // checks together show that the link is gone.
    QVERIFY(!written.isSymLink());
    QVERIFY(written.isFile());
    // The size has to be the one given with --size above.
    checkOutput(input, output, QSize(320, 240));
    // Nothing is left behind but the output (and the document).
    QCOMPARE(filesIn(shared).size(), besideTheDocument ? 2 : 1);
}

void TestExport::outputsShowNoMoreThanTheDocument_data()
{
    // Modes are octal. In these rows an output gets 0644 only if everyone can reach and read the
    // document and no older output was narrower; otherwise it gets 0600.
    QTest::addColumn<int>("documentMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("throughLink"); // from a public folder
    QTest::addColumn<int>("olderOutputMode"); // -1: none
    QTest::addColumn<int>("outputMode");

    QTest::newRow("public document") << 0644 << 0755 << false << -1 << 0644;
    QTest::newRow("document for its owner") << 0600 << 0755 << false << -1 << 0600;
    // Reading by the group is not passed on either: 0640 becomes 0600, as a new file need not
    // belong to the document's group.
    QTest::newRow("document readable by its group") << 0640 << 0755 << false << -1 << 0600;
    QTest::newRow("folder closed to others") << 0644 << 0700 << false << -1 << 0600;
    // With 0711 others cannot list the folder but can open a file whose name they know, so the
    // document still counts as public.
    QTest::newRow("folder searchable, not listable") << 0644 << 0711 << false << -1 << 0644;
    // The link lies in a public folder, but the document can be reached only through its private
    // one, and that decides.
    QTest::newRow("link to a document in a private folder") << 0644 << 0700 << true << -1 << 0600;
    QTest::newRow("link to a public document") << 0644 << 0755 << true << -1 << 0644;
    QTest::newRow("older output kept narrower") << 0644 << 0755 << false << 0600 << 0600;
    QTest::newRow("older output not kept wider") << 0600 << 0755 << false << 0644 << 0600;
}

// Whoever could not read the document cannot read what is written of it,
// wherever the output lands.
void TestExport::outputsShowNoMoreThanTheDocument()
{
    QFETCH(int, documentMode);
    QFETCH(int, folderMode);
    QFETCH(bool, throughLink);
    QFETCH(int, olderOutputMode);
    QFETCH(int, outputMode);

    // Outside the test's own temporary folder, which is closed to others.
    QTemporaryDir base(QStringLiteral("/tmp/strelk-access-XXXXXX"));
    QVERIFY(base.isValid());
    // QTemporaryDir makes its folder for the owner only. Left so, it would close the way to every
    // document below it, and no row could expect 0644.
    QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
    const QString folder = base.filePath(QStringLiteral("documents"));
    const QString shared = base.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(folder) && QDir().mkdir(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0755) == 0);
    const QString real = QDir(folder).filePath(QStringLiteral("bid.ovy"));
    QVERIFY(QFile::copy(document(QStringLiteral("poles.ovy")), real));
    // chmod is not subject to the umask and replaces the mode that the copy took over from its
    // source, so the document has exactly the mode of the row.
    QVERIFY(::chmod(QFile::encodeName(real).constData(), mode_t(documentMode)) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
    const QString input
        = throughLink ? QDir(shared).filePath(QStringLiteral("section-9.ovy")) : real;
    if (throughLink)
        QVERIFY(QFile::link(real, input));
    // absolutePath does not resolve links, so with a link the outputs are expected in shared,
    // named after section-9 and not after bid.
    const QString outputFolder = QFileInfo(input).absolutePath();
    const QString base_name = QFileInfo(input).completeBaseName();
    if (olderOutputMode >= 0) {
        for (const char *suffix : { ".txt", ".dxf", ".dwg" }) {
            const QString older = QDir(outputFolder).filePath(base_name + QLatin1String(suffix));
            QFile file(older);
            // An empty file is enough, since only its mode is to have an effect on the new output.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QVERIFY(::chmod(QFile::encodeName(older).constData(), mode_t(olderOutputMode)) == 0);
        }
    }

    const Run run = runProgram({ "--export", "txt,dxf,dwg", input });
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QCOMPARE(run.status, 0);
    for (const char *suffix : { ".txt", ".dxf", ".dwg" }) {
        const QString output = QDir(outputFolder).filePath(base_name + QLatin1String(suffix));
        struct stat info;
        // lstat describes the name itself, so a link left in place of the output would fail the
        // check for a regular file below.
        QVERIFY2(::lstat(QFile::encodeName(output).constData(), &info) == 0, qPrintable(output));
        QVERIFY(S_ISREG(info.st_mode));
        // The mask leaves only the permission bits: a regular file's st_mode of 0100644 becomes
        // 0644.
        QCOMPARE(int(info.st_mode & 0777), outputMode);
    }
}

void TestExport::namesWhyAnOutputFailed_data()
{
    QTest::addColumn<QString>("limit"); // prlimit's option for the program
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("reason");
    // The limit is 2000 bytes for each file. Writing past it sends SIGXFSZ, which ends a process
    // by default, so a message and a normal exit code also show that the program outlives the
    // signal.
    QTest::newRow("file too large") << "--fsize=2000"
                                    << "png"
                                    << "文件超过允许的大小";
    // The drawing is written as it is made and fails at its first write,
    // not when the file is put in place.
    QTest::newRow("drawing too large") << "--fsize=2000"
                                       << "dxf"
                                       << "文件超过允许的大小";
}

void TestExport::namesWhyAnOutputFailed()
{
    QFETCH(QString, limit);
    QFETCH(QString, format);
    QFETCH(QString, reason);
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    // Each row is skipped, not failed, on a system without this tool.
    if (prlimit.isEmpty())
        QSKIP("prlimit (util-linux) is not installed");
    QProcess program;
    program.setProcessEnvironment(headlessEnvironment());
    // prlimit sets the limit and then turns into the program, so the exit code and standard error
    // read below are the program's own.
    program.start(prlimit,
                  { limit, QStringLiteral(STRELK_PROGRAM), "--export", format + ",txt",
                    "--output-dir", m_out->path(), document(QStringLiteral("eight.ovy")) });
    QVERIFY(program.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    // The status is 1 although the text output succeeds, as one of the two outputs failed.
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(err.contains(QDir::toNativeSeparators(m_out->filePath("eight." + format))
                          + QStringLiteral(": ") + reason),
             qPrintable(err));
    // The small text still fits; the failed output leaves nothing behind.
    QCOMPARE(filesIn(m_out->path()), QStringList { "eight.txt" });
}

void TestExport::leavesSettingsAndServicesAlone()
{
    // Fresh home, configuration and runtime folders: nothing may appear in
    // them (settings, recent list, the open-request socket).
    QTemporaryDir folders;
    QVERIFY(folders.isValid());
    QProcessEnvironment environment = headlessEnvironment();
    QStringList watched;
    // Each name serves both as the variable and as the folder it points to.
    for (const char *name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR" }) {
        const QString folder = folders.filePath(QString::fromLatin1(name));
        QVERIFY(QDir().mkdir(folder));
        // Qt warns about a runtime folder that others can enter, and such a warning would break
        // the check for an empty standard error.
        QVERIFY(QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        environment.insert(QString::fromLatin1(name), folder);
        watched << folder;
    }
    // Redirected but not watched, since libraries such as fontconfig may store something there.
    // Left unset, the cache would by default fall into HOME, which must stay empty.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folders.filePath(QStringLiteral("cache")));

    const Run run = runProgram({ "--export", "report,png,svg,pdf,dxf,dwg,txt", "--output-dir",
                                 m_out->path(), document(QStringLiteral("eight.ovy")) },
                               environment);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QCOMPARE(run.status, 0);
    for (const QString &folder : watched)
        QVERIFY2(filesIn(folder).isEmpty(), qPrintable(folder + ": " + filesIn(folder).join(' ')));
    // Seven formats give seven files, so the watched folders are not empty merely because the
    // program did nothing.
    QCOMPARE(filesIn(m_out->path()).size(), 7);
}

void TestExport::relativeRuntimeFolderCreatesNothing()
{
    QTemporaryDir workingFolder;
    QVERIFY(workingFolder.isValid());
    QProcessEnvironment environment = headlessEnvironment();
    // A relative path is taken from the working folder, so a program that created it would leave
    // relative-runtime there.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("relative-runtime"));
    QProcess program;
    program.setProcessEnvironment(environment);
    // The program is started directly because runProgram has no way to set a working folder. The
    // paths passed to it are absolute and do not depend on it.
    program.setWorkingDirectory(workingFolder.path());
    program.start(QStringLiteral(STRELK_PROGRAM),
                  { "--export", "png,txt", "--output-dir", m_out->path(),
                    document(QStringLiteral("eight.ovy")) });
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(filesIn(workingFolder.path()), QStringList());
}

void TestExport::explainsItsArguments()
{
    const Run run = runProgram({ "--help" });
    QCOMPARE(run.status, 0);
    // Looks for words only, so the help can be reworded freely as long as it goes to standard
    // output and names these options and formats.
    for (const char *option : { "--export", "--output-dir", "--size", "report", "dwg", "txt" })
        QVERIFY2(run.out.contains(QLatin1String(option)), option);
}

void TestExport::exportsWindowFigure_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    // The suffix of the chosen filter is added unless the typed name already ends in it: net.png
    // stays as it is for PNG, but becomes net.png.svg for SVG and is not cut to net.svg.
    QTest::addColumn<QString>("written");

    QTest::newRow("svg") << "SVG 矢量图(*.svg)"
                         << "net"
                         << "net.svg";
    QTest::newRow("pdf") << "PDF 文档(*.pdf)"
                         << "net"
                         << "net.pdf";
    QTest::newRow("png") << "PNG 图片(*.png)"
                         << "net.png"
                         << "net.png";
    QTest::newRow("suffix of another format") << "SVG 矢量图(*.svg)"
                                              << "net.png"
                                              << "net.png.svg";
}

void TestExport::exportsWindowFigure()
{
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);

    QWidget window;
    // Belongs to window, which deletes it at the end of the test.
    auto *child = new MdiChild(&window);
    QVERIFY(child->openDocument(document(QStringLiteral("eight.ovy"))));
    child->document().analysisOff = false;
    child->document().recalculate();
    // The figure is expected in the size of the widget, so the same 701x623 is passed to
    // checkOutput below.
    child->resize(701, 623);

    const QString folder = m_out->path();
    // Set up before the export starts, since the modal dialog holds exportWindowFigure until it is
    // answered. The values are captured by copy, and the QVERIFY inside leaves only the lambda.
    ModalAnswer answer([filter, folder, typed](QWidget *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(fileDialog);
        fileDialog->selectNameFilter(filter);
        ModalAnswer::chooseFile(QDir(folder).filePath(typed))(dialog);
    });
    QVERIFY(FigureExport::exportWindowFigure(child));
    // Shows that a dialog really came up and was answered, and that the export did not succeed
    // without asking.
    QVERIFY(answer.answered());
    QCOMPARE(filesIn(folder), QStringList { written });
    checkOutput(document(QStringLiteral("eight.ovy")), m_out->filePath(written), QSize(701, 623));
}

void TestExport::printsOnePageWithHeading_data()
{
    QTest::addColumn<bool>("topple");
    // The two angles for sliding, 30° and 27°, are set neither in this test nor in writeDocument,
    // so they are those a new document carries.
    QTest::addColumn<QStringList>("heading");

    QTest::newRow("toppling judged")
        << true
        << QStringList { "工程名称：某工程K8", "边坡产状：135°∠62°",
                         "滑动判据：倾夹角30°，摩擦圆27°", "倾倒判据：倾夹角20°，摩擦圆30°" };
    QTest::newRow("toppling not judged")
        << false
        << QStringList { "工程名称：某工程K8", "边坡产状：135°∠62°",
                         "滑动判据：倾夹角30°，摩擦圆27°", "倾倒判据：不判断倾倒破坏" };
}

void TestExport::printsOnePageWithHeading()
{
    QFETCH(bool, topple);
    QFETCH(QStringList, heading);

    MdiChild child;
    QVERIFY(child.openDocument(document(QStringLiteral("eight.ovy"))));
    DataCenter &data = child.document();
    data.baseInfo.Topple = topple;
    // Set in both rows, so the second one also shows that the heading leaves these angles out when
    // toppling is not judged.
    data.baseInfo.IncludedAngleTopple = 20;
    data.baseInfo.FrictionAngleTopple = 30;
    data.analysisOff = false;
    data.recalculate();
    QCOMPARE(NetPrint::headingLines(data), heading);

    QPrinter printer(QPrinter::HighResolution);
    // Chosen explicitly, so the test needs no real printer and the page can be read back from a
    // file.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = m_out->filePath(QStringLiteral("print.pdf"));
    printer.setOutputFileName(path);
    QVERIFY(
        NetPrint::print(printer, data, QSize(701, 623), [&child](QPainter *painter, double radius) {
            child.drawNet(painter, radius);
        }));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QCOMPARE(pdfPageCount(pdf), 1);
    QVERIFY(!pdf.contains("/Subtype /Image"));
    QVERIFY(pdf.contains("/Font"));
}

// A large net is written in segments, each painted by a generator of its own;
// joined, they must be the file one generator writes, whether a segment ends at
// every change of state or only now and then.
void TestExport::splicedSvgIsTheSingleDrawing_data()
{
    QTest::addColumn<QString>("document"); // empty: generated planes
    // Used only when document is empty.
    QTest::addColumn<int>("planes");

    QTest::newRow("eight") << "eight.ovy" << 0;
    QTest::newRow("poles") << "poles.ovy" << 0;
    QTest::newRow("no planes") << "bare.ovy" << 0;
    QTest::newRow("lower hemisphere numbers") << "numbers.ovy" << 0;
    QTest::newRow("300 labelled planes") << "" << 300;
}

void TestExport::splicedSvgIsTheSingleDrawing()
{
    QFETCH(QString, document);
    QFETCH(int, planes);

    DataCenter data;
    if (document.isEmpty()) {
        loadGeneratedPlanes(data, planes, true);
    } else {
        QFile file(this->document(document));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(data.readDocument(&file));
        data.analysisOff = false;
        data.recalculate();
    }
    // Declared before drawNet, like data, so both outlive it whether it keeps copies or
    // references.
    const DrawingStyle style;
    const NetPicture::DrawNet drawNet = NetPicture::ofDocument(data, style);
    const auto paint = [&drawNet](QPainter &painter) {
        painter.fillRect(QRect(0, 0, 900, 700), Qt::white);
        // The same drawing runs once for the single file and once for each segment size, so it has
        // to give the same calls every time.
        NetPicture::paint(painter, QSize(900, 700), drawNet);
    };
    QSvgGenerator single;
    const QByteArray expected = svgOf(single, paint);
    // 0 ends a segment at every change of state, 50 lets it grow first, and the default is the
    // value the class itself provides.
    for (int segmentElements : { 0, 50, SplicedSvgGenerator::defaultSegmentElements }) {
        SplicedSvgGenerator spliced(segmentElements);
        const QByteArray joined = svgOf(spliced, paint);
        // Asked only after svgOf has ended the painter, when the last segment has been dealt with
        // too.
        QVERIFY2(!spliced.failed(), qPrintable(QString::number(segmentElements)));
        // The files have to be equal byte for byte; on a failure the segment size is printed and
        // not the two long texts.
        QVERIFY2(joined == expected, qPrintable(QString::number(segmentElements)));
    }
}

// Gradients go into <defs> before the body and are numbered per generator:
// such segments cannot be joined, and the drawing is refused, not written wrong.
void TestExport::splicedSvgRefusesGradients_data()
{
    QTest::addColumn<int>("gradientAfter"); // shapes drawn before the gradient's

    QTest::newRow("first segment") << 0;
    QTest::newRow("a later segment") << 3;
}

void TestExport::splicedSvgRefusesGradients()
{
    QFETCH(int, gradientAfter);

    // With 0 each change of state starts a new segment, so a few shapes are enough to reach a
    // later one.
    SplicedSvgGenerator spliced(0);
    svgOf(spliced, [gradientAfter](QPainter &painter) {
        for (int i = 0; i < gradientAfter; ++i) {
            // A new pen for each line is a change of state. With three lines drawn first, the
            // gradient falls into a later segment; with none it is in the first.
            painter.setPen(QColor(i, 0, 0));
            painter.drawLine(0, i, 100, i);
        }
        QLinearGradient gradient(0, 0, 100, 0);
        gradient.setColorAt(0, Qt::red);
        gradient.setColorAt(1, Qt::blue);
        painter.fillRect(QRect(0, 0, 100, 100), gradient);
        // Drawing goes on after the gradient, so the refusal has to last until the end and must
        // not be undone by shapes that could be joined.
        painter.setPen(Qt::black);
        painter.drawLine(0, 0, 100, 100);
    });
    QVERIFY(spliced.failed());
}

// Creates the QApplication that the widgets and dialogs in these tests need before running them.
// The moc file is included after it because a class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
