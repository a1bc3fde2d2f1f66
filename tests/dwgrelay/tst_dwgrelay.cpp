/*
 * Tests the library that turns the clipboard's XML entity list into a DWG file, from single
 * elements up to the program's own menu command. Some tests call the exported writeDwg, which
 * takes its list from the clipboard; others use the library's classes directly and inspect the
 * dwg::Drawing that ParseXml fills and encodeDrawing turns into bytes. Results are read back with
 * separate readers. The tests share one temporary folder, the clipboard and the loaded function
 * pointer, and Qt Test runs them in the order of declaration, which missingLibraryIsTold relies
 * on.
 */
#include "app/mainwindow.h"
#include "app/userprivatefolder.h"
#include "benchmarks/view/generateddocument.h"
#include "cad/makedwg.h"
#include "common/dxfreadback.h"
#include "common/modalanswer.h"
#include "core/drawingstyle.h"
#include "core/netlabels.h"
#include "documents.h"
#include "dwgrelay/caddrawing.h"
#include "dwgrelay/dwgfilewriter.h"
#include "dwgrelay/objectrecord.h"
#include "dwgrelay/relay/chunkedxmlreader.h"
#include "dwgrelay/relay/classcad.h"
#include "dwgwriter/containerprobe.h"
#include "entitylist.h"
#include "fuzz/paintprobe.h"
#include "readback.h"
#include "view/mdichild.h"
#include "view/netdrawing.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QLibrary>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using WriteDwg = bool (*)(const char16_t *);

namespace {

// The smallest list that converts. Its line breaks matter: failureWritesNoFile_data picks the
// circle out as the third line with section('\n', 2, 2).
const char *const minimalList = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<entities version=\"1.0\">\n"
                                "<circle><Center x0=\"1\" y0=\"2\"/><Radius>3</Radius>"
                                "<Property type=\"0\" color=\"256\" scale=\"1\"/></circle>\n"
                                "</entities>\n";

// Wrats a body in the declaration and root. The two-argument arg fills both markers in one pass,
// so a "%1" inside the body is left alone. With an empty body nothing stands between the root's
// tags, not even a line break.
QString list(const QString &body, const QString &version = QStringLiteral("1.0"))
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<entities version=\"%1\">%2"
                          "</entities>\n")
        .arg(version, body);
}

// A list whose body is `head`, `repeated` `repeats` times and `tail`, built
// in place: the largest are close to a gigabyte.
QString repeatedList(const QString &head, const QString &repeated, int repeats, const QString &tail)
{
    // The opening is an empty list with its closing tag cut off again, so it cannot drift from
    // what list() writes.
    const QString close = QStringLiteral("</entities>\n");
    QString open = list(QString());
    open.chop(close.size());
    QString text;
    // Reserving the whole length keeps the appends from reallocating, which near the largest sizes
    // would hold two copies in memory at once. The sum is formed in 64 bits before it is narrowed.
    text.reserve(int(open.size() + head.size() + qint64(repeated.size()) * repeats + tail.size()
                     + close.size()));
    text += open;
    text += head;
    const int start = text.size();
    // This product is an int, so the repeated part has to stay below 2^31 units.
    text.resize(start + repeated.size() * repeats);
    // The pointer is taken after the resize, which could have moved the buffer.
    QChar *out = text.data() + start;
    for (int i = 0; i < repeats; ++i)
        out = std::copy(repeated.cbegin(), repeated.cend(), out);
    text += tail;
    text += close;
    return text;
}

// QXmlStreamReader on the whole text, with the functions of the chunked reader.
class WholeTextReader
{
public:
    explicit WholeTextReader(const QString &text) : m_xml(text) { }
    const QXmlStreamReader &xml() const { return m_xml; }
    QXmlStreamReader::TokenType readNext() { return m_xml.readNext(); }
    bool readNextStartElement() { return m_xml.readNextStartElement(); }
    void skipCurrentElement() { m_xml.skipCurrentElement(); }
    QString readElementText()
    {
        // Without IncludeChildElements an element inside Txt, such as the <b> in the chunk tests,
        // would raise an error instead of adding its text.
        return m_xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    // Errors can still follow the last element that was looked at, such as a second root, so the
    // rest is read before the verdict.
    bool readToEnd()
    {
        while (!m_xml.atEnd())
            m_xml.readNext();
        return !m_xml.hasError();
    }

private:
    QXmlStreamReader m_xml;
};

// Gives, for example, "Point x=1.5 y=-2", with the attributes in their written order.
QString elementOf(const QXmlStreamReader &xml)
{
    QString element = xml.name().toString();
    for (const QXmlStreamAttribute &attribute : xml.attributes())
        element += QLatin1Char(' ') + attribute.name() + QLatin1Char('=') + attribute.value();
    return element;
}

// What a reader gives, read as the library reads a list: the children of
// each element one by one, texts whole, everything else token by token.
// Character data may come in pieces, so adjacent pieces are joined.
template<typename Reader> QStringList readTrace(Reader &reader)
{
    // A reference to the reader's live state: it shows the current token after each call on the
    // reader, so nothing has to be fetched again.
    const QXmlStreamReader &xml = reader.xml();
    QStringList trace;
    if (reader.readNextStartElement()) {
        trace << elementOf(xml);
        // True while the last trace entry is character data. "ab" followed by "c" then extends
        // that entry to the same result as "abc" in one piece, wherever a chunk ended.
        bool characters = false;
        for (;;) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            // An end tag seen here is the root's own, because the inner loop below consumes each
            // child up to and including its end tag.
            if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndElement)
                break;
            if (token == QXmlStreamReader::Characters && characters) {
                trace.last() += xml.text();
                continue;
            }
            characters = token == QXmlStreamReader::Characters;
            if (token != QXmlStreamReader::StartElement) {
                trace << xml.tokenString() + QLatin1Char(':') + xml.text();
                continue;
            }
            trace << elementOf(xml);
            // Returns false at the end tag of the current child, which hands control back to the
            // token loop above.
            while (reader.readNextStartElement()) {
                trace << elementOf(xml);
                if (xml.name() == QLatin1String("Txt"))
                    trace << reader.readElementText();
                else
                    reader.skipCurrentElement();
            }
        }
    }
    // The verdict is part of the trace, so two readers must also agree on whether the text is well
    // formed.
    trace << (reader.readToEnd() ? QStringLiteral("well formed") : QStringLiteral("error"));
    return trace;
}

// The text goes in unescaped, which lets a caller pass markup; plain text with & or < must be
// escaped beforehand.
QString textElement(const QString &text)
{
    return QStringLiteral("<text><Point x=\"0\" y=\"0\"/><Txt>%1</Txt><Height>1</Height>"
                          "<Align H=\"0\" V=\"1\" rotate=\"0\"/></text>")
        .arg(text);
}

// Seventeen significant digits bring a double back exactly, so the tests can compare the anchor
// and rotation without a tolerance. The arg calls are chained, each filling the lowest marker
// left, so txt must not contain a marker such as %4, and like textElement it is not escaped.
QString labelElement(const QPointF &at, const QString &txt, double height, int h, int v,
                     double rotate)
{
    return QStringLiteral("<text><Point x=\"%1\" y=\"%2\"/><Txt>%3</Txt><Height>%4</Height>"
                          "<Align H=\"%5\" V=\"%6\" rotate=\"%7\"/></text>")
        .arg(at.x(), 0, 'g', 17)
        .arg(at.y(), 0, 'g', 17)
        .arg(txt)
        .arg(height, 0, 'g', 17)
        .arg(h)
        .arg(v)
        .arg(rotate, 0, 'g', 17);
}

// One label converted and encoded by the library, read back by the test
// reader; the document owns the object returned through `label`.
dwgcheck::Document encodeLabel(const QString &element, const dwgcheck::DwgObject **label)
{
    // If the element is refused, label keeps the caller's null and a default document comes back.
    // It is also null when the drawing holds no entity, since value(0) does not index past the
    // end.
    dwg::Drawing drawing;
    const ACadLib::ClassCad cad;
    cad.InitCaddoc(drawing);
    if (!cad.ParseXml(list(element), drawing))
        return {};
    dwgcheck::Document doc = dwgcheck::readDocument(dwg::encodeDrawing(drawing));
    *label = doc.modelSpaceEntities().value(0);
    return doc;
}

// Zero comes back only for an exact zero, so a 0 in the labelSideOfAnchor table demands that the
// coordinate equals the anchor's.
int sign(double value)
{
    return value < 0.0 ? -1 : value > 0.0 ? 1 : 0;
}

// The bytes are taken by value because QBuffer wants an array it could change; the caller's copy
// is not touched.
bool readDocument(DataCenter &data, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return data.readDocument(&buffer);
}

// Writes the document as a file would hold it, so that readDocument can take it in again and a
// test passes through the reader's own limits.
QByteArray documentBytes(DataCenter &data)
{
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    data.writeDocument(&file);
    return bytes;
}

// The most a document file may hold.
constexpr qint64 largestDocumentBytes = 16 * 1024 * 1024;

// The document with its planes' notes made as long as the file allows:
// each of at most 65,536 double quotes, one byte each inside single quotes,
// six characters ("&quot;") each in the entity list.
QByteArray withNotesFillingFile(const QByteArray &document)
{
    // Swapping the empty pair of double quotes for a single-quoted note adds exactly the note's
    // length, which makes room an exact count of the bytes left. The document must start below the
    // limit and keep each Dip on a line of its own.
    const QByteArray empty = "notes=\"\"";
    QList<QByteArray> pieces = document.split('\n');
    qint64 room = largestDocumentBytes - document.size();
    for (QByteArray &piece : pieces) {
        // Once the file is full the remaining planes keep their empty notes. The limit is 256 x
        // 65,536 bytes, so no more than 256 planes receive a long one.
        if (!piece.trimmed().startsWith("<Dip ") || room == 0)
            continue;
        const int length = int(qMin<qint64>(room, 65536));
        piece.replace(empty, "notes='" + QByteArray(length, '"') + '\'');
        room -= length;
    }
    return pieces.join('\n');
}

QString fuzzFolder()
{
    return QStringLiteral(STRELK_SOURCE_DIR "/dwgrelay/fuzz");
}

} // namespace

// A slot whose name ends in _data supplies the rows for the slot before that ending; the test then
// runs once per row and fetches the columns by name.
class TestDwgRelay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void missingLibraryIsTold();
    void realDocuments_data();
    void realDocuments();
    void frictionAnglesFromFiles_data();
    void frictionAnglesFromFiles();
    void conversion_data();
    void conversion();
    void polylineWithoutProperty();
    void lineTypesBySelector();
    void textKeepsEscapesAndChinese();
    void emptyTxt();
    void labelSideOfAnchor_data();
    void labelSideOfAnchor();
    void labelInsertionByHand_data();
    void labelInsertionByHand();
    void failureWritesNoFile_data();
    void failureWritesNoFile();
    void chunksReadAsTheWholeText_data();
    void chunksReadAsTheWholeText();
    void clipboardTextAsText();
    void noTextOnClipboard();
    void otherThreadIsRefused();
    void plantedLinkIsReplaced();
    void unwritableFolder();
    void boundedCounts_data();
    void boundedCounts();
    void longestLabelOfADocument();
    void longestNoteCopiesToDwg();
    void largestDocumentsCopyToDwg_data();
    void largestDocumentsCopyToDwg();
    void replayFuzzInputs();
    void programCopiesToZwcad();

private:
    bool callLibrary(const QString &path);
    QString libraryBesideTest() const;

    // Removed with its contents when the test object goes, so the tests may leave their drawings
    // behind.
    QTemporaryDir scratch;
    // Null until callLibrary first loads the library. noTextOnClipboard uses it directly and
    // therefore calls callLibrary first.
    WriteDwg writeDwg = nullptr;
    // Made by programCopiesToZwcad alone and kept here so that it is deleted even when a check in
    // that test fails midway. Deleting it while still null is harmless.
    MainWindow *window = nullptr;
};

void TestDwgRelay::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The two names select the store that a plain QSettings() opens, so they have to be set before
    // clear(), which would otherwise empty a different one.
    QCoreApplication::setOrganizationName(QStringLiteral("TelvoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("StrelkTest"));
    QSettings().clear();
    QSettings().setValue(QStringLiteral("startpage"), QString());
    QVERIFY(scratch.isValid());
    // missingLibraryIsTold renames this file, so its absence is reported here rather than as a
    // failed rename.
    QVERIFY(QFile::exists(libraryBesideTest()));
}

void TestDwgRelay::cleanupTestCase()
{
    delete window;
}

QString TestDwgRelay::libraryBesideTest() const
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libDwgRelay.so"));
}

bool TestDwgRelay::callLibrary(const QString &path)
{
    // Loaded on the first call and kept. QLibrary does not unload when it goes out of scope, so
    // the function pointer outlives the local object. Failing to load ends the whole run, since
    // the later tests could show nothing without it.
    if (!writeDwg) {
        QLibrary library(QStringLiteral(STRELK_DWGRELAY_LIBRARY));
        writeDwg = reinterpret_cast<WriteDwg>(library.resolve("writeDwg"));
        if (!writeDwg)
            qFatal("cannot load %s", STRELK_DWGRELAY_LIBRARY);
    }
    // utf16() is zero-terminated and stays valid while path is unchanged, which covers this call.
    return writeDwg(reinterpret_cast<const char16_t *>(path.utf16()));
}

// Must run before anything loads the library: with the copy beside the
// program moved away, the program tells the user and writes nothing.
void TestDwgRelay::missingLibraryIsTold()
{
    const QString hidden = libraryBesideTest() + QStringLiteral(".away");
    QVERIFY(QFile::rename(libraryBesideTest(), hidden));
    DataCenter data;
    fillEightPlanes(data, true, 1);
    QString failure;
    const QString path = scratch.filePath(QStringLiteral("missing.dwg"));
    const bool written = data.copyToDwg(path, &failure);
    // The library is put back before any result is checked: a failing check returns at once and
    // would leave it hidden from the tests that follow.
    QVERIFY(QFile::rename(hidden, libraryBesideTest()));
    QVERIFY(!written);
    QCOMPARE(failure, QStringLiteral("无法找到DwgRelay.dll文件"));
    QVERIFY(!QFile::exists(path));
    // The entity list stays on the clipboard.
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("<?xml")));
}

void TestDwgRelay::realDocuments_data()
{
    // Ten documents: two without planes, and eight planes with each of the four label settings,
    // drawn both as great circles and as poles.
    QTest::addColumn<int>("planes");
    QTest::addColumn<bool>("bigCircle");
    QTest::addColumn<int>("showMark");
    QTest::newRow("empty, great circles") << 0 << true << 2;
    QTest::newRow("empty, poles") << 0 << false << 0;
    for (int mark = 0; mark <= 3; ++mark) {
        QTest::addRow("8 planes, great circles, labels %d", mark) << 8 << true << mark;
        QTest::addRow("8 planes, poles, labels %d", mark) << 8 << false << mark;
    }
}

// The document's own entity list through the real library: the file is a
// sound AC1018 container and holds the same entities, in the same order,
// with the list's layer, colours, line types, scales, style and values.
void TestDwgRelay::realDocuments()
{
    QFETCH(int, planes);
    QFETCH(bool, bigCircle);
    QFETCH(int, showMark);
    DataCenter data;
    // Both helpers end with the analysis, so the document is ready to copy.
    if (planes)
        fillEightPlanes(data, bigCircle, showMark);
    else
        fillEmpty(data, bigCircle, showMark);
    // Without a computed slope there are no curves to compare, so the row is skipped rather than
    // passed or failed.
    if (!data.slope.calculated)
        QSKIP("needs the stereonet geometry of the core");

    const QString path = scratch.filePath(QStringLiteral("net.dwg"));
    QString failure;
    QVERIFY2(data.copyToDwg(path, &failure), qPrintable(failure));
    // The copy leaves its entity list on the clipboard. That very text is the expectation here, so
    // list and drawing come from the same run.
    const QString text = QGuiApplication::clipboard()->text();
    const QVector<ListEntity> expected = readEntityList(text);
    // The 52 frame elements and the slope's arc are there even without planes, which makes 53 the
    // least a list can hold. It also makes got[52] at the end a valid access.
    QVERIFY(expected.size() >= 53);
    // With this variable naming a folder, each row also leaves its list there, for example as
    // 8-circles-2.xml. Nothing is written otherwise.
    if (!qEnvironmentVariableIsEmpty("STRELK_DUMP_ENTITY_LISTS")) {
        QFile dump(QDir(qEnvironmentVariable("STRELK_DUMP_ENTITY_LISTS"))
                       .filePath(QStringLiteral("%1-%2-%3.xml")
                                     .arg(planes)
                                     .arg(bigCircle ? "circles" : "poles")
                                     .arg(showMark)));
        QVERIFY(dump.open(QIODevice::WriteOnly));
        dump.write(text.toUtf8());
    }

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    probe::Container container;
    QString error;
    // The container is checked first, so a broken file is told apart from a file with the wrong
    // contents.
    QVERIFY2(probe::readContainer(file.readAll(), &container, &error), qPrintable(error));
    const QString difference = compareDrawing(path, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // What the library put into its drawing model before encoding.
    dwg::Drawing drawing;
    // The same text is converted again inside the test. If the file differs but the model is
    // right, the encoder is at fault; if the model differs too, it is the parser.
    const ACadLib::ClassCad cad;
    cad.InitCaddoc(drawing);
    QVERIFY(cad.ParseXml(text, drawing));
    const QVector<dwg::Entity> &got = drawing.entities;
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        const ListEntity &e = expected[i];
        const dwg::Entity &g = got[i];
        QCOMPARE(g.layer, QStringLiteral("KSCPTY"));
        if (e.element == QLatin1String("text")) {
            QCOMPARE(int(g.kind), int(dwg::EntityKind::Text));
            QCOMPARE(g.textStyle, QStringLiteral("CPTYZT"));
            // The list gives a text no colour, so the parser has to supply 256 by itself.
            QCOMPARE(g.color, 256);
            QCOMPARE(g.anchor, e.points.value(0));
            QCOMPARE(g.text, e.txt);
            QCOMPARE(g.height, e.height);
            QCOMPARE(g.horizontalAlignment, e.h);
            QCOMPARE(g.verticalAlignment, e.v);
            QCOMPARE(g.rotation, e.rotate);
            continue;
        }
        QCOMPARE(g.color, e.colour);
        QCOMPARE(g.lineTypeScale, e.scale);
        if (e.element == QLatin1String("line") || e.element == QLatin1String("polyline")) {
            QCOMPARE(int(g.kind), int(dwg::EntityKind::Polyline2D));
            QCOMPARE(g.vertices, e.points);
            QCOMPARE(g.lineType, e.type == 6 ? QStringLiteral("ACAD_ISO02W100") : QString());
        } else if (e.element == QLatin1String("circle")) {
            QCOMPARE(int(g.kind), int(dwg::EntityKind::Circle));
            QCOMPARE(g.center, e.center);
            QCOMPARE(g.radius, e.radius);
            QCOMPARE(g.lineType, e.type == 6 ? QStringLiteral("ACAD_ISO02W100") : QString());
        } else {
            // The last branch takes everything that is not a text, line, polyline or circle, so it
            // first makes sure that it really has an arc.
            QCOMPARE(e.element, QStringLiteral("arc"));
            QCOMPARE(int(g.kind), int(dwg::EntityKind::Arc));
            QCOMPARE(g.center, e.center);
            QCOMPARE(g.radius, e.radius);
            QCOMPARE(g.startAngle, e.a1);
            QCOMPARE(g.endAngle, e.a2);
            QCOMPARE(g.lineType, e.type == 1 ? QStringLiteral("CPTYBP") : QString());
        }
    }
    // The slope arc follows the 52 frame elements and takes the slope line type.
    QCOMPARE(got[52].lineType, QStringLiteral("CPTYBP"));
}

void TestDwgRelay::frictionAnglesFromFiles_data()
{
    QTest::addColumn<double>("friction");
    // A value below zero, both ends of the quarter turn and two values beyond it.
    for (double friction : { -30.0, 0.0, 90.0, 120.0, 227.0 })
        QTest::addRow("%g", friction) << friction;
}

// A document file may carry any friction angle: the screen, the DXF and the
// DWG copy draw the same friction circle, never one of negative radius.
void TestDwgRelay::frictionAnglesFromFiles()
{
    QFETCH(double, friction);
    DataCenter data;
    // Both angles are set before fillEightPlanes, because that ends with the recalculation that
    // judgeZone takes its radius from. Set afterwards they would not be in the drawings.
    data.baseInfo.FrictionAnglePlanar = friction;
    data.baseInfo.FrictionAngleTopple = friction;
    fillEightPlanes(data, true, 2);
    QVERIFY(data.judgeZone.frictionRadius >= 0);

    QString failure;
    QVERIFY2(data.copyToDwg(scratch.filePath(QStringLiteral("friction.dwg")), &failure),
             qPrintable(failure));

    // The net drawn with a radius of as many pixels as the drawing has units.
    PaintProbe probe(NetDrawing::coordinateLimit);
    {
        // The painter has a block of its own so that it has finished with the probe before the
        // ellipses are read.
        QPainter painter(&probe);
        NetDrawing(NetScene(data), DrawingStyle()).drawNet(&painter, data.cadRadius);
    }
    // On screen the friction circles are told apart from the other ellipses by this pen colour;
    // the DXF side below selects its circles by colour index 150 instead.
    const QColor zoneColour(36, 161, 254);
    QList<double> screen;
    for (const PaintProbe::Ellipse &ellipse : probe.ellipses())
        if (ellipse.pen == zoneColour)
            screen.append(ellipse.rect.width() / 2);

    const QString path = scratch.filePath(QStringLiteral("friction.dxf"));
    QVERIFY(data.writeDxf(path));
    const QJsonObject drawing = readDxfBack(path);
    QVERIFY(!drawing.isEmpty());
    QList<double> dxf;
    for (const QJsonValue &entity : drawing.value(QLatin1String("entities")).toArray())
        if (entity[QLatin1String("type")] == QLatin1String("CIRCLE")
            && entity[QLatin1String("color")] == 150)
            dxf.append(entity[QLatin1String("radius")].toDouble());
    // The counts must agree before the radii are paired by index, otherwise the loop could run
    // past the end of dxf.
    QCOMPARE(screen.size(), dxf.size());
    // The tolerance scales with the drawing: at a radius of 50 it is 5e-6 x 50 = 0.00025 units,
    // which leaves room for decimals rounded in the DXF text.
    for (int i = 0; i < screen.size(); ++i)
        QVERIFY2(
            std::abs(screen[i] - dxf[i]) < 5e-6 * data.cadRadius,
            qPrintable(QStringLiteral("%1 on screen, %2 in the DXF").arg(screen[i]).arg(dxf[i])));
}

void TestDwgRelay::conversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<int>("entities");

    const QString circle
        = QStringLiteral("<circle><Center x0=\"1\" y0=\"2\"/><Radius>3</Radius>"
                         "<Property type=\"0\" color=\"256\" scale=\"1\"/></circle>");
    // The version is compared as a number with a bound: 1.01 still converts and 1.02 does not. A
    // missing, unparsable or NaN version is refused as well.
    QTest::newRow("version 1.01") << list(circle, "1.01") << true << 1;
    QTest::newRow("version 1.02") << list(circle, "1.02") << false << 0;
    QTest::newRow("version missing")
        << QStringLiteral("<entities>%1</entities>").arg(circle) << false << 0;
    QTest::newRow("version not a number") << list(circle, "one") << false << 0;
    QTest::newRow("version NaN") << list(circle, "nan") << false << 0;
    // A root with nothing in it, or with white space only, is refused. One that holds a comment
    // converts, to a drawing with no entities.
    QTest::newRow("empty root") << list(QString()) << false << 0;
    QTest::newRow("root of whitespace") << list("\n  \n") << false << 0;
    QTest::newRow("self-closing root")
        << QStringLiteral("<entities version=\"1.0\"/>") << false << 0;
    QTest::newRow("only a comment") << list("<!-- nothing -->") << true << 0;
    // An unknown element is passed over without harm to its neighbours, so two circles remain. The
    // same holds one level down, for an unknown child.
    QTest::newRow("ellipse skipped")
        << list(circle + "<ellipse><Center x0=\"0\" y0=\"0\"/></ellipse>" + circle) << true << 2;
    QTest::newRow("unknown child skipped")
        << list("<circle><Center x0=\"1\" y0=\"2\"/><Note>x</Note><Radius>3</Radius>"
                "<Property type=\"0\" color=\"7\" scale=\"1\"/></circle>")
        << true << 1;
    // Cuts the last three characters, "s>" and the line break, so the root's closing tag is left
    // incomplete after an otherwise good circle.
    QTest::newRow("not well formed") << list(circle).chopped(3) << false << 0;
    QTest::newRow("text after the root") << list(circle) + "<extra/>" << false << 0;
    QTest::newRow("not XML") << QStringLiteral("AutoCAD.r18") << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    // From here on each row breaks one rule within an element, and one bad element refuses the
    // whole list. A circle needs both Radius and Property, and an arc needs its Angle too.
    QTest::newRow("circle without Radius")
        << list("<circle><Center x0=\"1\" y0=\"2\"/>"
                "<Property type=\"0\" color=\"256\" scale=\"1\"/></circle>")
        << false << 0;
    QTest::newRow("circle without Property")
        << list("<circle><Center x0=\"1\" y0=\"2\"/><Radius>3</Radius></circle>") << false << 0;
    QTest::newRow("arc without Angle")
        << list("<arc><Center x0=\"1\" y0=\"2\"/><Radius>3</Radius>"
                "<Property type=\"1\" color=\"256\" scale=\"1\"/></arc>")
        << false << 0;
    QTest::newRow("Point without y")
        << list("<line><Point x=\"0\" y=\"0\"/><Point x=\"1\"/></line>") << false << 0;
    // A decimal comma is not accepted, and the number is not cut short to 1.
    QTest::newRow("x not a number")
        << list("<line><Point x=\"0\" y=\"0\"/><Point x=\"1,5\" y=\"2\"/></line>") << false << 0;
    // 1e999 is beyond the range of a double; the result must not reach the drawing as an infinite
    // radius.
    QTest::newRow("radius infinite")
        << list("<circle><Center x0=\"1\" y0=\"2\"/><Radius>1e999</Radius>"
                "<Property type=\"0\" color=\"256\" scale=\"1\"/></circle>")
        << false << 0;
    QTest::newRow("radius negative")
        << list("<circle><Center x0=\"1\" y0=\"2\"/><Radius>-3</Radius>"
                "<Property type=\"0\" color=\"256\" scale=\"1\"/></circle>")
        << false << 0;
    // Colour indices end at 256, by layer.
    QTest::newRow("colour beyond by layer")
        << list("<line><Point x=\"0\" y=\"0\"/><Property type=\"0\" color=\"300\" "
                "scale=\"1\"/></line>")
        << false << 0;
    QTest::newRow("colour not an integer")
        << list("<line><Point x=\"0\" y=\"0\"/><Property type=\"0\" color=\"1.5\" "
                "scale=\"1\"/></line>")
        << false << 0;
    QTest::newRow("scale zero") << list(
        "<line><Point x=\"0\" y=\"0\"/><Property type=\"0\" color=\"1\" "
        "scale=\"0\"/></line>") << false
                                << 0;
    QTest::newRow("text without Align")
        << list("<text><Point x=\"0\" y=\"0\"/><Txt>a</Txt><Height>2</Height></text>") << false
        << 0;
    // The horizontal alignment of a DWG text runs from 0 to 5, so 6 is the first value past the
    // end.
    QTest::newRow("text alignment out of range")
        << list("<text><Point x=\"0\" y=\"0\"/><Txt>a</Txt><Height>2</Height>"
                "<Align H=\"6\" V=\"1\" rotate=\"0\"/></text>")
        << false << 0;
    // Points are optional, unlike a circle's Radius: the line converts to one polyline without
    // vertices, and conversion() then checks that this encodes as well.
    QTest::newRow("line without points")
        << list("<line><Property type=\"0\" color=\"1\" scale=\"1\"/></line>") << true << 1;
}

void TestDwgRelay::conversion()
{
    QFETCH(QString, text);
    QFETCH(bool, converts);
    QFETCH(int, entities);
    dwg::Drawing drawing;
    const ACadLib::ClassCad cad;
    cad.InitCaddoc(drawing);
    QCOMPARE(cad.ParseXml(text, drawing), converts);
    // For a refused list only the return value counts; what ParseXml may have added to the drawing
    // before it failed is not looked at.
    if (converts) {
        QCOMPARE(drawing.entities.size(), entities);
        // Whatever converts must encode to a sound file.
        probe::Container container;
        QString error;
        QVERIFY2(probe::readContainer(dwg::encodeDrawing(drawing), &container, &error),
                 qPrintable(error));
    }
}

void TestDwgRelay::polylineWithoutProperty()
{
    dwg::Drawing drawing;
    // Property may be missing from a polyline, though not from a circle. The defaults are then
    // colour 256, scale 1 and an empty line type, meaning by layer. The third point also shows
    // that exponent notation is read.
    QVERIFY(ACadLib::ClassCad().ParseXml(
        list("<polyline><Point x=\"1\" y=\"2\"/><Point x=\"3\" y=\"4.5\"/>"
             "<Point x=\"-1e-05\" y=\"0\"/></polyline>"),
        drawing));
    QCOMPARE(drawing.entities.size(), 1);
    const dwg::Entity &p = drawing.entities[0];
    QCOMPARE(int(p.kind), int(dwg::EntityKind::Polyline2D));
    QCOMPARE(p.vertices, (QVector<QPointF> { { 1, 2 }, { 3, 4.5 }, { -1e-05, 0 } }));
    QCOMPARE(p.color, 256);
    QCOMPARE(p.lineTypeScale, 1.0);
    QVERIFY(p.lineType.isEmpty());
    QCOMPARE(p.layer, QStringLiteral("KSCPTY"));
}

// Type 6 dashes lines, polylines and circles; only an arc takes the slope
// line type for type 1, and an arc ignores 6.
void TestDwgRelay::lineTypesBySelector()
{
    // The colour and scale differ from their defaults, so the loop below also proves that both are
    // carried over for each of the three elements.
    const QString property = QStringLiteral("<Property type=\"%1\" color=\"150\" scale=\"0.25\"/>");
    QString body;
    for (int type : { 1, 6 }) {
        const QString p = property.arg(type);
        body += "<line><Point x=\"0\" y=\"0\"/><Point x=\"1\" y=\"1\"/>" + p + "</line>";
        body += "<circle><Center x0=\"0\" y0=\"0\"/><Radius>2</Radius>" + p + "</circle>";
        body += "<arc><Center x0=\"0\" y0=\"0\"/><Radius>2</Radius><Angle a1=\"0\" a2=\"1.5\"/>" + p
            + "</arc>";
    }
    dwg::Drawing drawing;
    QVERIFY(ACadLib::ClassCad().ParseXml(list(body), drawing));
    QStringList lineTypes;
    for (const dwg::Entity &e : drawing.entities) {
        lineTypes << e.lineType;
        QCOMPARE(e.color, 150);
        QCOMPARE(e.lineTypeScale, 0.25);
    }
    // Six entities in list order: line, circle and arc with type 1, then the same three with type
    // 6. Only the first arc and the second line and circle name a line type.
    QCOMPARE(lineTypes, (QStringList { "", "", "CPTYBP", "ACAD_ISO02W100", "ACAD_ISO02W100", "" }));
}

void TestDwgRelay::textKeepsEscapesAndChinese()
{
    const QString path = scratch.filePath(QStringLiteral("text.dwg"));
    // The escapes are XML here; the drawing must hold the plain characters. The degree sign, the
    // angle sign and the Chinese characters test the route through the drawing's text encoding.
    QGuiApplication::clipboard()->setText(
        list("<text><Point x=\"5\" y=\"-2.5\"/><Txt>J1 &amp; &lt;层理&gt; 120°∠45°</Txt>"
             "<Height>2</Height><Align H=\"1\" V=\"2\" rotate=\"1.5708\"/></text>"));
    QVERIFY(callLibrary(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(file.readAll(), &container, &error), qPrintable(error));
    const QVector<ListEntity> expected = readEntityList(QGuiApplication::clipboard()->text());
    // Makes sure that the expectation itself was unescaped. Otherwise a mistake shared by both
    // readers could go unnoticed in the comparison.
    QCOMPARE(expected.value(0).txt, QStringLiteral("J1 & <层理> 120°∠45°"));
    const QString difference = compareDrawing(path, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // The same list goes straight through the parser, which shows the values before they are
    // encoded.
    dwg::Drawing drawing;
    QVERIFY(ACadLib::ClassCad().ParseXml(QGuiApplication::clipboard()->text(), drawing));
    const dwg::Entity &t = drawing.entities.value(0);
    QCOMPARE(t.text, QStringLiteral("J1 & <层理> 120°∠45°"));
    QCOMPARE(t.anchor, QPointF(5, -2.5));
    QCOMPARE(t.horizontalAlignment, 1);
    QCOMPARE(t.verticalAlignment, 2);
    QCOMPARE(t.rotation, 1.5708);
    QCOMPARE(t.height, 2.0);
    QCOMPARE(t.textStyle, QStringLiteral("CPTYZT"));
    QCOMPARE(t.color, 256);
}

void TestDwgRelay::emptyTxt()
{
    dwg::Drawing drawing;
    // A self-closing Txt counts as present but empty: the label is kept as an entity without
    // characters and must still encode.
    QVERIFY(
        ACadLib::ClassCad().ParseXml(list("<text><Point x=\"0\" y=\"0\"/><Txt/><Height>1</Height>"
                                          "<Align H=\"0\" V=\"1\" rotate=\"0\"/></text>"),
                                     drawing));
    QCOMPARE(drawing.entities.size(), 1);
    QCOMPARE(int(drawing.entities[0].kind), int(dwg::EntityKind::Text));
    QVERIFY(drawing.entities[0].text.isEmpty());
    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(dwg::encodeDrawing(drawing), &container, &error),
             qPrintable(error));
}

// CAD programs draw a DWG text from its stored insertion point, the left end
// of the baseline: for an aligned label it lies away from the anchor, on the
// side the alignment says.
void TestDwgRelay::labelSideOfAnchor_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("v");
    // False only for a left, baseline text, where the insertion point is the anchor itself and a
    // second point would add nothing.
    QTest::addColumn<bool>("alignmentStored");
    QTest::addColumn<int>("xSign"); // of insertion - anchor
    QTest::addColumn<int>("ySign");
    QTest::newRow("left, baseline") << 0 << 0 << false << 0 << 0;
    // With "12(J1)" at height 2.5, six half-width characters make 6 x 1.25 = 7.5, so a centred
    // label starts 3.75 to the left: 120.5 - 3.75 = 116.75. The bottom anchor lies under the
    // baseline by the descent, hence the plus sign for y.
    QTest::newRow("centre, bottom") << 1 << 1 << true << -1 << 1;
    QTest::newRow("right, middle") << 2 << 2 << true << -1 << -1;
    QTest::newRow("centre, top") << 1 << 3 << true << -1 << -1;
    QTest::newRow("left, top") << 0 << 3 << true << 0 << -1;
    QTest::newRow("left, bottom") << 0 << 1 << true << 0 << 1;
    // A baseline anchor shifts the text along its line alone, so y has to equal the anchor's
    // exactly.
    QTest::newRow("right, baseline") << 2 << 0 << true << -1 << 0;
}

void TestDwgRelay::labelSideOfAnchor()
{
    QFETCH(int, h);
    QFETCH(int, v);
    QFETCH(bool, alignmentStored);
    QFETCH(int, xSign);
    QFETCH(int, ySign);
    // Both coordinates are exact binary fractions, so no rounding blurs the equality checks below.
    const QPointF anchor(120.5, -40.25);
    const dwgcheck::DwgObject *label = nullptr;
    const dwgcheck::Document doc
        = encodeLabel(labelElement(anchor, QStringLiteral("12(J1)"), 2.5, h, v, 0.0), &label);
    QVERIFY2(doc.ok, qPrintable(doc.error));
    QVERIFY(label);
    QCOMPARE(label->typeName, QStringLiteral("TEXT"));
    QCOMPARE(label->integer(QStringLiteral("horizontalAlignment")), h);
    QCOMPARE(label->integer(QStringLiteral("verticalAlignment")), v);
    // The flag works in reverse: a set bit 0x02 says that the alignment point was left out of the
    // record.
    QCOMPARE(!(label->integer(QStringLiteral("dataFlags")) & 0x02), alignmentStored);
    const dwgcheck::Point insertion = label->point(QStringLiteral("insertion"));
    const dwgcheck::Point alignment = label->point(QStringLiteral("alignment"));
    // Holds in every row: where no separate point is stored, the test reader has to report the
    // anchor all the same.
    QCOMPARE(alignment.x, anchor.x());
    QCOMPARE(alignment.y, anchor.y());
    QCOMPARE(sign(insertion.x - anchor.x()), xSign);
    QCOMPARE(sign(insertion.y - anchor.y()), ySign);
}

// The left end of the baseline worked out by hand: SimSun advances half the
// height for a single-byte character and the full height for any other; the
// baseline lies the height below the top, half of it below the middle and
// the font's descent (36/256 of the height) above the bottom.
void TestDwgRelay::labelInsertionByHand_data()
{
    QTest::addColumn<QPointF>("anchor");
    QTest::addColumn<QString>("txt");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("v");
    QTest::addColumn<double>("rotate");
    QTest::addColumn<QPointF>("insertion");
    // Width 3 x 1 + 2 = 5.
    QTest::newRow("angle, centre middle")
        << QPointF(10, 20) << QString::fromUtf8("120°") << 2.0 << 1 << 2 << 0.0 << QPointF(7.5, 19);
    // Two full-width characters at height 3 are 6 wide and lie wholly to the left of a right
    // anchor: -6 - 6 = -12. The baseline is 3 x 36/256 = 0.421875 above the bottom: 9 + 0.421875 =
    // 9.421875.
    QTest::newRow("Chinese, right bottom") << QPointF(-6, 9) << QString::fromUtf8("节理") << 3.0
                                           << 2 << 1 << 0.0 << QPointF(-12, 9.421875);
    // Rotated a quarter turn the text reads upwards: its top faces -x.
    QTest::newRow("quarter turn, centre top")
        << QPointF(0, 50) << QStringLiteral("30") << 4.0 << 1 << 3 << M_PI / 2 << QPointF(4, 48);
    // Width 4 x 1 + 2 x 2 = 8; offset (-4, -1) turned by 30 degrees.
    QTest::newRow("Chinese, rotated, centre middle")
        << QPointF(0, 0) << QString::fromUtf8("J1(断层)") << 2.0 << 1 << 2 << M_PI / 6
        << QPointF(-3.4641016151377544 + 0.5, -2 - 0.8660254037844386);
    // No characters means no width, so x stays at 1, while the top anchor still drops the baseline
    // by the height: 1 - 2 = -1.
    QTest::newRow("empty, centre top")
        << QPointF(1, 1) << QString() << 2.0 << 1 << 3 << 0.0 << QPointF(1, -1);
    // Two half-width characters at height 2 are 2 wide, and the text ends at the anchor: 5 - 2 =
    // 3.
    QTest::newRow("aligned: the anchor ends the baseline")
        << QPointF(5, 5) << QStringLiteral("AB") << 2.0 << 3 << 0 << 0.0 << QPointF(3, 5);
}

void TestDwgRelay::labelInsertionByHand()
{
    QFETCH(QPointF, anchor);
    QFETCH(QString, txt);
    QFETCH(double, height);
    QFETCH(int, h);
    QFETCH(int, v);
    QFETCH(double, rotate);
    QFETCH(QPointF, insertion);
    const dwgcheck::DwgObject *label = nullptr;
    const dwgcheck::Document doc
        = encodeLabel(labelElement(anchor, txt, height, h, v, rotate), &label);
    QVERIFY2(doc.ok, qPrintable(doc.error));
    QVERIFY(label);
    QCOMPARE(label->text(QStringLiteral("text")), txt);
    QCOMPARE(label->real(QStringLiteral("rotation")), rotate);
    const dwgcheck::Point read = label->point(QStringLiteral("insertion"));
    // The position comes from multiplied and rotated lengths, so the last digits may differ; the
    // text, rotation and alignment point are passed through and compared without a tolerance of
    // the test's own.
    QVERIFY2(std::abs(read.x - insertion.x()) < 1e-9 && std::abs(read.y - insertion.y()) < 1e-9,
             qPrintable(QStringLiteral("insertion (%1, %2)").arg(read.x).arg(read.y)));
    QCOMPARE(label->point(QStringLiteral("alignment")).x, anchor.x());
    QCOMPARE(label->point(QStringLiteral("alignment")).y, anchor.y());
}

void TestDwgRelay::failureWritesNoFile_data()
{
    QTest::addColumn<QString>("text");
    // The circle by itself would convert, so the version alone causes the refusal.
    QTest::newRow("version 1.02") << list(QString::fromLatin1(minimalList).section('\n', 2, 2),
                                          "1.02");
    QTest::newRow("empty root") << list(QString());
    // The bad element comes last: everything before it converted already.
    QTest::newRow("bad last element") << list(QString::fromLatin1(minimalList).section('\n', 2, 2)
                                              + "<line><Point x=\"a\" y=\"0\"/></line>");
    // The first 150 characters end inside the circle's Property tag, just after "scale=".
    QTest::newRow("cut off") << QString::fromLatin1(minimalList).left(150);
}

void TestDwgRelay::failureWritesNoFile()
{
    QFETCH(QString, text);
    const QString path = scratch.filePath(QStringLiteral("refused.dwg"));
    // The rows share one file name, and each leaves a good drawing there from its second half. It
    // has to go before the absence of a file can mean anything.
    QFile::remove(path);
    QGuiApplication::clipboard()->setText(text);
    QVERIFY(!callLibrary(path));
    QVERIFY(!QFile::exists(path));

    // A drawing from an earlier copy stays as it was.
    QGuiApplication::clipboard()->setText(QString::fromLatin1(minimalList));
    QVERIFY(callLibrary(path));
    // Reading inside a lambda closes the file again before the library is called for the same
    // path.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QGuiApplication::clipboard()->setText(text);
    QVERIFY(!callLibrary(path));
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    // The bytes are compared whole, so a file that was truncated, or rewritten with other
    // contents, would show.
    QCOMPARE(after.readAll(), before);
}

void TestDwgRelay::chunksReadAsTheWholeText_data()
{
    QTest::addColumn<QByteArray>("utf8");
    const QByteArray head
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<entities version=\"1.0\">\n";
    // One text with the cases a chunk boundary can split: characters of two, three and four UTF-8
    // bytes, the last a surrogate pair in UTF-16, then an escape, a nested element, a comment, a
    // processing instruction and CDATA.
    const QByteArray texts
        = textElement(QString::fromUtf8("北\u00B0\u2220 \U0001F600&amp;&lt;<b>x</b>"
                                        "<!--c--><?p q?><![CDATA[<d>]]>"))
              .toUtf8();
    const QByteArray line = "  <line><Point x=\"1.5\" y=\"-2\"/><Point x=\"3\" y=\"4e-05\"/>"
                            "<Property type=\"6\" color=\"150\" scale=\"0.25\"/></line>\n";
    QTest::newRow("list") << head + line + texts + line + "</entities>\n";
    // Forty bytes are 31 of markup up to and including <Txt>, then characters of 3, 2 and 3 bytes
    // and a space: the input stops in the middle of the label.
    QTest::newRow("cut off") << head + line + texts.left(40);
    // A second root is an error, while the comment and the processing instruction in the next row
    // may follow the first one.
    QTest::newRow("more after the root") << head + line + "</entities>\n<more/>";
    QTest::newRow("what may follow the root") << head + line + "</entities>\n<!--c-->\n<?p q?>\n";
    QTest::newRow("byte order marks") << "\xEF\xBB\xBF\xEF\xBB\xBF" + head + line + "</entities>";
    // Bytes that are no UTF-8: each decodes to a replacement character.
    QTest::newRow("broken UTF-8") << head + "<text><Txt>a\xFF\xE5\x8C" "b\xC3</Txt></text>\xE5\x8C";
}

// Whatever the chunks, the reader gives what QXmlStreamReader gives for the
// whole text, from a string or from the UTF-8 bytes the clipboard holds.
void TestDwgRelay::chunksReadAsTheWholeText()
{
    QFETCH(QByteArray, utf8);
    // The codec decides what the bytes mean, including marks and broken sequences; both ways of
    // feeding the chunked reader are held to that one result.
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(utf8);
    WholeTextReader whole(text);
    const QStringList expected = readTrace(whole);
    // The length counts UTF-16 units, not bytes: the four-byte character in the list row counts
    // two.
    QCOMPARE(ACadLib::ChunkedXmlReader::textLength(utf8), qint64(text.size()));

    // Length 1 puts a boundary at each possible place, and the last length is longer than the
    // input, so everything arrives in a single chunk.
    for (int chunkLength = 1; chunkLength <= utf8.size() + 1; ++chunkLength) {
        ACadLib::ChunkedXmlReader fromText(text, chunkLength);
        QCOMPARE(readTrace(fromText), expected);
        ACadLib::ChunkedXmlReader fromBytes(utf8, chunkLength);
        QCOMPARE(readTrace(fromBytes), expected);
    }
}

// The library takes the clipboard's text as text() gives it: from the UTF-8
// format when there is one, else from plain text.
void TestDwgRelay::clipboardTextAsText()
{
    const QString path = scratch.filePath(QStringLiteral("formats.dwg"));
    // The clipboard takes ownership of the new QMimeData. A null array leaves the UTF-8 format out
    // altogether, which is different from offering it with no content.
    const auto offer = [](const QByteArray &utf8Text, const QByteArray &plainText) {
        auto *mime = new QMimeData;
        if (!utf8Text.isNull())
            mime->setData(QStringLiteral("text/plain;charset=utf-8"), utf8Text);
        mime->setData(QStringLiteral("text/plain"), plainText);
        QGuiApplication::clipboard()->setMimeData(mime);
    };
    offer(minimalList, "no list");
    QVERIFY(callLibrary(path));
    // The plain text would convert, yet the UTF-8 format wins by being there: the library does not
    // fall back when what it holds is no list.
    offer("no list", minimalList);
    QVERIFY(!callLibrary(path));
    offer(QByteArray(), minimalList);
    QVERIFY(callLibrary(path));
}

void TestDwgRelay::noTextOnClipboard()
{
    const QString path = scratch.filePath(QStringLiteral("notext.dwg"));
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QVERIFY(!callLibrary(path));
    // An image leaves the clipboard filled but without text, a different case from the empty
    // clipboard above.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    clipboard->setImage(image);
    QVERIFY(!callLibrary(path));
    QVERIFY(!QFile::exists(path));
    // Called directly because callLibrary cannot pass a null pointer: a QString's utf16() always
    // points somewhere. The calls above have already set writeDwg.
    QVERIFY(!writeDwg(nullptr));
    // A good list goes on the clipboard first, so the empty path is the only thing left to refuse.
    clipboard->setText(QString::fromLatin1(minimalList));
    QVERIFY(!writeDwg(u""));
}

// The clipboard belongs to the GUI thread; a call from elsewhere is refused
// rather than racing it.
void TestDwgRelay::otherThreadIsRefused()
{
    const QString path = scratch.filePath(QStringLiteral("thread.dwg"));
    QGuiApplication::clipboard()->setText(QString::fromLatin1(minimalList));
    // The same call succeeds on the GUI thread first, so the later refusal cannot come from the
    // list or the path. It also loads the library before the second thread needs it.
    QVERIFY(callLibrary(path));
    QVERIFY(QFile::remove(path));
    // Starts as true so that the check below fails if the thread never made its call.
    bool written = true;
    QThread *thread = QThread::create([&] { written = callLibrary(path); });
    thread->start();
    // The wait comes before written is read, because the thread sets it through a captured
    // reference.
    QVERIFY(thread->wait(10000));
    delete thread;
    QVERIFY(!written);
    QVERIFY(!QFile::exists(path));
}

// Another user may have planted a link at the fixed name: the link goes,
// its target stays untouched, and a fresh private file takes the name.
void TestDwgRelay::plantedLinkIsReplaced()
{
    const QString victim = scratch.filePath(QStringLiteral("victim.txt"));
    const QString path = scratch.filePath(QStringLiteral("planted.dwg"));
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly));
    v.write("keep me");
    v.close();
    QVERIFY(QFile::link(victim, path));

    QGuiApplication::clipboard()->setText(QString::fromLatin1(minimalList));
    QVERIFY(callLibrary(path));
    // Had the library written through the link, these seven bytes would be gone.
    QVERIFY(v.open(QIODevice::ReadOnly));
    QCOMPARE(v.readAll(), QByteArray("keep me"));
    const QFileInfo written(path);
    QVERIFY(!written.isSymLink());
    // Well above the seven bytes of the linked file, so a real drawing stands at the path.
    QVERIFY(written.size() > 1000);
    struct stat status;
    // QFileInfo has just ruled out a link, so stat describes the drawing itself. The mask leaves
    // the permission bits: read and write for the owner, nothing for the group or others.
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0600));

    // A dangling link is no different.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(scratch.filePath(QStringLiteral("nowhere.dwg")), path));
    QVERIFY(callLibrary(path));
    QVERIFY(!QFileInfo(path).isSymLink());
    // Opening a dangling link for writing would create its target, so the target must still be
    // missing afterwards.
    QVERIFY(!QFile::exists(scratch.filePath(QStringLiteral("nowhere.dwg"))));
}

void TestDwgRelay::unwritableFolder()
{
    QGuiApplication::clipboard()->setText(QString::fromLatin1(minimalList));
    // The folders on the way do not exist, and the library is expected to refuse rather than
    // create them.
    QVERIFY(!callLibrary(scratch.filePath(QStringLiteral("no/such/folder/x.dwg"))));
    QVERIFY(!callLibrary(scratch.path())); // a folder stands at the path
    QVERIFY(QFileInfo(scratch.path()).isDir());
}

// A list from a hostile program cannot make the library build an endless
// drawing: up to the limits a list converts, past them the whole list is
// refused.
void TestDwgRelay::boundedCounts_data()
{
    using ACadLib::ClassCad;
    // The rows hold only the parts of each text. boundedCounts joins them when its row runs, so no
    // more than one of the very large texts is in memory at a time.
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<bool>("utf8"); // the list as the clipboard holds it

    const QString point = QStringLiteral("<Point x=\"1\" y=\"2\"/>");
    // One line with one point counts two objects, which is why half of MaxObjects lines reach the
    // limit and one more line passes it.
    const QString line = QStringLiteral("<line>") + point + "</line>";
    const QString text = QStringLiteral("<text><Point x=\"0\" y=\"0\"/><Txt>");
    const QString textEnd
        = QStringLiteral("</Txt><Height>1</Height><Align H=\"0\" V=\"1\" rotate=\"0\"/></text>");
    // A polyline and its vertices count one object each.
    QTest::newRow("vertices at the limit")
        << "<line>" << point << ClassCad::MaxObjects - 1 << "</line>" << true << false;
    QTest::newRow("vertices past the limit")
        << "<line>" << point << ClassCad::MaxObjects << "</line>" << false << false;
    QTest::newRow("lines at the limit")
        << "" << line << ClassCad::MaxObjects / 2 << "" << true << false;
    QTest::newRow("lines past the limit")
        << "" << line << ClassCad::MaxObjects / 2 + 1 << "" << false << false;
    // The limit counts the label's characters alone, not the markup around them.
    QTest::newRow("label at the limit")
        << text << "x" << ClassCad::MaxStringLength << textEnd << true << false;
    QTest::newRow("label past the limit")
        << text << "x" << ClassCad::MaxStringLength + 1 << textEnd << false << false;
    // Declaration, root and comment take 82 units: one more than the limit.
    QTest::newRow("text past the limit")
        << "<!--"
        << " " << ClassCad::MaxTextLength - 81 << "-->" << false << false;
    QTest::newRow("UTF-8 text past the limit")
        << "<!--"
        << " " << ClassCad::MaxTextLength - 81 << "-->" << false << true;
}

void TestDwgRelay::boundedCounts()
{
    QFETCH(QString, head);
    QFETCH(QString, repeated);
    QFETCH(int, repeats);
    QFETCH(QString, tail);
    QFETCH(bool, converts);
    QFETCH(bool, utf8);
    QString text = repeatedList(head, repeated, repeats, tail);
    dwg::Drawing drawing;
    const ACadLib::ClassCad cad;
    if (!utf8) {
        // The limits also have to hold for text passed as a QString, not only for the clipboard's
        // bytes.
        QCOMPARE(cad.ParseXml(text, drawing), converts);
        return;
    }
    // These lists are plain ASCII, so the bytes are as many as the UTF-16 units and the same
    // repeat count passes the limit by one. Clearing text frees two bytes per unit before the
    // conversion starts.
    const QByteArray bytes = text.toUtf8();
    text.clear();
    QCOMPARE(cad.ParseXml(bytes, drawing), converts);
}

// A plane with the lowest id, the longest note and the longest angles an
// accepted document can hold has the longest label the program writes:
// the library takes it, and refuses a label one character longer.
void TestDwgRelay::longestLabelOfADocument()
{
    // The largest finite double, negative so that the sign adds a character; the lowest int does
    // the same for the id.
    const QByteArray largest = "-1.7976931348623157e308";
    DataCenter data;
    QVERIFY(readDocument(data,
                         "<DipData><Dips><Dip id=\"-2147483648\" direction=\"" + largest
                             + "\" angle=\"" + largest + "\" notes=\"" + QByteArray(65536, 'x')
                             + "\"/></Dips></DipData>"));
    const QString label = NetLabels::planeFull(data.planes.value(0));
    // Ties the library's limit to the program's label format. If the format grows or a document
    // may hold longer notes, MaxStringLength has to follow, or such a document could no longer be
    // copied.
    QCOMPARE(label.size(), ACadLib::ClassCad::MaxStringLength);

    const ACadLib::ClassCad cad;
    dwg::Drawing drawing;
    cad.InitCaddoc(drawing);
    // The label goes into the list unescaped, which works because the note is made of the letter x
    // alone.
    QVERIFY(cad.ParseXml(list(textElement(label)), drawing));
    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(dwg::encodeDrawing(drawing), &container, &error),
             qPrintable(error));
    // A second drawing, so that the entity accepted above plays no part in the refusal.
    dwg::Drawing longer;
    QVERIFY(!cad.ParseXml(list(textElement(label + QLatin1Char('x'))), longer));
}

// A document whose note is as long as a document may hold copies to ZWCAD;
// the label keeps the whole characters that fit a DWG string of 65,534
// bytes: "1(x" and 32,765 two-byte characters.
void TestDwgRelay::longestNoteCopiesToDwg()
{
    DataCenter original;
    fillEightPlanes(original, true, 2);
    // One single-byte character and 65,535 others make 65,536 in all. The leading x gives the
    // label an odd number of single bytes, so the two-byte characters do not come out even at the
    // limit.
    original.planes[0].notes = QLatin1Char('x') + QString(65535, QChar(0x8282));

    DataCenter data;
    // The document passes through its file form, which shows that the reader accepts a note of
    // this length before the copy is tried.
    QVERIFY(readDocument(data, documentBytes(original)));
    analyseForCad(data, 50, 4);
    const QString path = scratch.filePath(QStringLiteral("long-note.dwg"));
    QString failure;
    QVERIFY2(data.copyToDwg(path, &failure), qPrintable(failure));

    // The list still holds the whole label, because the cut happens later, on the way into the
    // drawing. The expectation is shortened to match.
    QVector<ListEntity> expected = readEntityList(QGuiApplication::clipboard()->text());
    const QString label = NetLabels::planeFull(data.planes.at(0));
    int labels = 0;
    for (ListEntity &entity : expected) {
        if (entity.txt == label) {
            // 3 + 2 x 32,765 = 65,533 bytes. One byte stays free, because the next character needs
            // two and must not be split.
            entity.txt = label.left(3 + 32765);
            ++labels;
        }
    }
    // Without this count a label that was not found would leave the list uncut, and the failure
    // would then look like one of the library.
    QCOMPARE(labels, 1);
    const QString difference = compareDrawing(path, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestDwgRelay::largestDocumentsCopyToDwg_data()
{
    QTest::addColumn<int>("planes");
    QTest::addColumn<bool>("notesFillFile");
    QTest::newRow("300 planes") << 300 << false;
    QTest::newRow("1000 planes, notes filling the file") << 1000 << true;
}

// Great circles with full labels give the longest list; the largest
// document the reader takes copies to ZWCAD. The 300-plane drawing is
// compared entity by entity; the test reader would need gigabytes for the
// 1000-plane one, whose records are counted by type and checked for CRCs.
void TestDwgRelay::largestDocumentsCopyToDwg()
{
    QFETCH(int, planes);
    QFETCH(bool, notesFillFile);
    QByteArray bytes;
    {
        // The generated document lives in its own block and is freed before the large copy begins;
        // from here on only its bytes are needed.
        DataCenter generated;
        loadGeneratedPlanes(generated, planes, true);
        generated.baseInfo.BigCircle = true;
        generated.baseInfo.ShowMark = 3;
        bytes = documentBytes(generated);
    }
    if (notesFillFile) {
        bytes = withNotesFillingFile(bytes);
        // Exactly 16 MiB is accepted and one more space is refused, which proves that this is the
        // largest document and not merely a large one.
        QCOMPARE(bytes.size(), largestDocumentBytes);
        DataCenter larger;
        QVERIFY(!readDocument(larger, bytes + ' '));
    }

    DataCenter data;
    QVERIFY(readDocument(data, bytes));
    // Shows that the reader kept all the planes and did not stop early in the filled file.
    QCOMPARE(data.planes.size(), planes);
    analyseForCad(data, 100, 5);
    const QString path = scratch.filePath(QStringLiteral("largest.dwg"));
    QString failure;
    QVERIFY2(data.copyToDwg(path, &failure), qPrintable(failure));

    if (!notesFillFile) {
        const QString difference
            = compareDrawing(path, readEntityList(QGuiApplication::clipboard()->text()));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        return;
    }

    // Records the list asks for, by type: a line or polyline is a POLYLINE_2D,
    // a VERTEX_2D per point and a SEQEND; every text has one point.
    QMap<int, int> wanted;
    {
        // The clipboard lets go of its text as soon as this copy exists, and the copy itself ends
        // with the block, before the drawing is read.
        const QString list = QGuiApplication::clipboard()->text();
        QGuiApplication::clipboard()->clear();
        // Counting tags in the raw text saves parsing it into records. A note cannot add to the
        // counts, because a < inside a label is escaped in the list.
        const auto count = [&list](const char *tag) { return list.count(QLatin1String(tag)); };
        const int texts = count("<text>");
        const int polylines = count("<line>") + count("<polyline>");
        // Points that do not belong to a text are vertices, and each polyline closes with one
        // sequence end, hence the same number twice. Circles and arcs use Center and add no Point.
        wanted = { { dwg::TypeText, texts },
                   { dwg::TypePolyline2D, polylines },
                   { dwg::TypeVertex2D, count("<Point ") - texts },
                   { dwg::TypeSequenceEnd, polylines },
                   { dwg::TypeCircle, count("<circle>") },
                   { dwg::TypeArc, count("<arc>") } };
        // The frame's 13, the slope's, one per plane and wedge.
        QCOMPARE(texts, 13 + 1 + planes + data.wedges.size());
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(file.readAll(), &container, &error), qPrintable(error));
    file.close();
    QVector<std::pair<uint32_t, uint32_t>> map;
    // Pairs of a handle and the offset of its record in the objects section.
    QVERIFY2(probe::readObjectMap(container.data.value("AcDb:Handles"), &map, &error),
             qPrintable(error));
    const QByteArray objects = container.data.value("AcDb:AcDbObjects");
    QMap<int, int> found;
    for (const auto &entry : qAsConst(map)) {
        const probe::RecordView record = probe::recordAt(objects, int(entry.second));
        QVERIFY(record.crcValid);
        // The record must carry the handle that the map lists it under; otherwise the map points
        // at the wrong place even though the checksum holds.
        QCOMPARE(record.handle, entry.first);
        // The file also holds records that the list does not ask for; those are checked above but
        // not counted.
        if (wanted.contains(record.type))
            ++found[record.type];
    }
    // QMap compares keys as well as values, so each of the six types has to occur at least once in
    // the document.
    QCOMPARE(found, wanted);
}

// Every seed and every input that once upset the parser or the encoder.
void TestDwgRelay::replayFuzzInputs()
{
    int replayed = 0;
    for (const char *folder : { "corpus", "regressions" }) {
        QDirIterator it(QDir(fuzzFolder()).filePath(QLatin1String(folder)), QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            dwg::Drawing drawing;
            const ACadLib::ClassCad cad;
            cad.InitCaddoc(drawing);
            // The outcome is not prescribed, since the inputs are both good and bad. What is
            // required is that parsing ends, that both ways in agree and that whatever converts
            // also encodes soundly.
            const bool converted = cad.ParseXml(bytes, drawing);
            // The bytes on the clipboard convert as the text they decode to.
            dwg::Drawing fromText;
            QCOMPARE(cad.ParseXml(QTextCodec::codecForName("UTF-8")->toUnicode(bytes), fromText),
                     converted);
            if (converted) {
                probe::Container container;
                QString error;
                QVERIFY2(probe::readContainer(dwg::encodeDrawing(drawing), &container, &error),
                         qPrintable(it.filePath() + ": " + error));
            }
            ++replayed;
        }
    }
    // A wrong or empty folder would otherwise pass without having tested anything.
    QVERIFY(replayed > 0);
}

// Choice 4 as the user makes it: the entity list, the real library beside
// the program, the record naming the .dwg under the five formats, minimised.
void TestDwgRelay::programCopiesToZwcad()
{
    window = new MainWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->findChild<QAction *>(QStringLiteral("actNew"))->trigger();
    MdiChild *child = window->activeDocument();
    QVERIFY(child);
    fillEightPlanes(child->document(), true, 1);
    // fillEightPlanes leaves the analysis on. It is switched off so that the menu action has to
    // turn it on again, as it would for a user.
    child->document().analysisOff = true;
    QAction *analyse = window->findChild<QAction *>(QStringLiteral("actAnalyse"));
    analyse->trigger();
    QVERIFY(!child->document().analysisOff);
    QAction *cad = window->findChild<QAction *>(QStringLiteral("actCAD"));
    QVERIFY(cad->isEnabled());

    // Prepared before the trigger, because the dialog is modal: trigger() does not return until
    // something has answered it.
    ModalAnswer answer([](QWidget *dialog) {
        dialog->findChild<QRadioButton *>(QStringLiteral("radioZWCAD"))->setChecked(true);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    cad->trigger();
    QVERIFY(answer.answered());

    // The fixed name in the user's private folder; the record checked below must give exactly this
    // path.
    const QString path = userPrivateFolder() + QStringLiteral("/Strelk_NYjdsF.dwg");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(file.readAll(), &container, &error), qPrintable(error));

    const QMimeData *offered = QGuiApplication::clipboard()->mimeData();
    for (const char *format :
         { "AutoCAD.r18", "AutoCAD.r22", "AutoCAD.r16", "AutoCAD.r17", "AutoCAD.r19" }) {
        // The same record must be offered under each of the five names. Its text is
        // zero-terminated, so fromUtf16 stops at the end of the path and the remaining bytes do
        // not enter the comparison.
        const QByteArray record = offered->data(QLatin1String(format));
        QCOMPARE(record.size(), 1120);
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(record.constData())), path);
    }
    // The window system may take a moment to minimise the window, so the state is polled rather
    // than checked once.
    QTRY_VERIFY(window->isMinimized());

    // The same document's list, made again, is what the file holds.
    QVERIFY(child->document().copyToDwg(scratch.filePath(QStringLiteral("again.dwg"))));
    // path is still the file from the menu command, while the clipboard now holds the list from
    // the second copy: the two agree only if both copies made the same list.
    const QString difference
        = compareDrawing(path, readEntityList(QGuiApplication::clipboard()->text()));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    child->setWindowModified(false);
}

// Creates the application object that the widgets and the clipboard need and runs the slots. The
// .moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TestDwgRelay)
#include "tst_dwgrelay.moc"
