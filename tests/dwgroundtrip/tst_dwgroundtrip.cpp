/*
 * Encodes drawings to DWG bytes in memory, reads them back with the test reader and compares the
 * result with what went in. The tests start from netDrawing(), add entities where needed, pass the
 * drawing through roundTrip() and call verifyClean() before looking at details. Records are then
 * looked up by table and name, or by following a handle from one object to the next, so the links
 * between objects are checked along with their values. The tests share no state: a drawing and its
 * document are local to the test that made them.
 */
#include "dwgcheckreader.h"
#include "dwgrelay/caddrawing.h"
#include "dwgrelay/dwgfilewriter.h"

#include <QtTest>

#include <cmath>

using dwgcheck::Document;
using dwgcheck::DwgObject;

// What the writer puts into a file must come back unchanged through the
// test reader, which was written independently from the format's facts.
class TestDwgRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests, in the order declared. A slot whose name ends in
    // _data is not a test itself: it fills the table of rows for the slot with the same name,
    // which then runs once per row.
    void emptyNetDrawingIsClean();
    void netTablesComeBack();
    void stylesNameTheirTypeface_data();
    void stylesNameTheirTypeface();
    void namedObjectsHoldColorDictionary();
    void entitiesComeBack_data();
    void entitiesComeBack();
    void manyEntitiesSpanPages();

private:
    // These helpers are kept out of the slots section so that Qt Test does not run them as tests.
    static Document roundTrip(const dwg::Drawing &drawing);
    static void verifyClean(const Document &document);
};

Document TestDwgRoundTrip::roundTrip(const dwg::Drawing &drawing)
{
    // The encoded bytes go straight from writer to reader, so no file is created on disk and
    // nothing has to be removed afterwards.
    return dwgcheck::readDocument(dwg::encodeDrawing(drawing));
}

void TestDwgRoundTrip::verifyClean(const Document &document)
{
    // This comes first because the later counts mean little when reading failed as a whole. A
    // failing QVERIFY2 or QCOMPARE returns from this function alone: the test is recorded as
    // failed, but the calling slot carries on with its next line.
    QVERIFY2(document.ok, qPrintable(document.error));
    QVERIFY2(document.warnings.isEmpty(), qPrintable(document.warnings.join(QLatin1Char('\n'))));
    QCOMPARE(document.badCrcObjects(), 0);
    QCOMPARE(document.undecodedObjects(), 0);
    // A document can decode without error and still hold handles that do not fit together, so
    // references are checked separately. The list is joined into the message to show all
    // violations at once.
    const QStringList violations = dwgcheck::checkReferences(document);
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
}

// The tests add no layers, styles or linetypes of their own. Names they look up, such as KSCPTY or
// CPTYZT, must therefore come from initCadDrawing() or the encoder, and renaming one there means
// changing it here too.
static dwg::Drawing netDrawing()
{
    dwg::Drawing drawing;
    dwg::initCadDrawing(drawing);
    return drawing;
}

void TestDwgRoundTrip::emptyNetDrawingIsClean()
{
    const Document document = roundTrip(netDrawing());
    verifyClean(document);
    QCOMPARE(document.fileHeader.version, QByteArray("AC1018"));
    QCOMPARE(document.fileHeader.codePage, 39); // ANSI_936
    // In AutoCAD's header variables, INSUNITS 4 means millimetres, and ANGBASE 0 with ANGDIR 0
    // means that angles start at the positive X axis and run counterclockwise.
    QCOMPARE(document.header.value(QStringLiteral("INSUNITS")).toInt(), 4);
    QCOMPARE(document.header.value(QStringLiteral("ANGBASE")).toDouble(), 0.0);
    QCOMPARE(document.header.value(QStringLiteral("ANGDIR")).toInt(), 0);
    QCOMPARE(document.header.value(QStringLiteral("WORLDVIEW")).toInt(), 1);
    QCOMPARE(document.header.value(QStringLiteral("TILEMODE")).toInt(), 1);
    // This is the baseline for the entity tests: since a fresh drawing has nothing in model space,
    // they can expect exactly the number of entities they add.
    QVERIFY(document.modelSpaceEntities().isEmpty());
}

void TestDwgRoundTrip::netTablesComeBack()
{
    const Document document = roundTrip(netDrawing());
    verifyClean(document);

    const DwgObject *layer = document.tableRecord(QStringLiteral("LAYER"), QStringLiteral("KSCPTY"));
    QVERIFY(layer);
    // AC1018 tables keep the colour as a true-colour value of method C3
    // (colour index) with the index in its low byte, as AutoCAD writes it.
    QCOMPARE(layer->colorField(QStringLiteral("color")).rgb, 0xC3000007u);

    const DwgObject *standard =
        document.tableRecord(QStringLiteral("STYLE"), QStringLiteral("Standard"));
    QVERIFY(standard);
    QCOMPARE(standard->text(QStringLiteral("fontFile")), QStringLiteral("Arial.ttf"));
    const DwgObject *netStyle = document.tableRecord(QStringLiteral("STYLE"), QStringLiteral("CPTYZT"));
    QVERIFY(netStyle);
    QCOMPARE(netStyle->text(QStringLiteral("fontFile")), QStringLiteral("SimSun.ttf"));
    QCOMPARE(netStyle->text(QStringLiteral("bigFontFile")), QString());

    const DwgObject *slopeType = document.tableRecord(QStringLiteral("LTYPE"), QStringLiteral("CPTYBP"));
    QVERIFY(slopeType);
    // The size is checked before indexing. The shape is the middle one of the three elements,
    // hence index 1 below.
    QCOMPARE(slopeType->ltypeElements.size(), 3);
    const auto &shape = slopeType->ltypeElements[1];
    QCOMPARE(shape.shapeNumber, 130);
    QCOMPARE(shape.scale, 0.5);
    QCOMPARE(shape.xOffset, 0.0);
    QCOMPARE(shape.yOffset, 0.5);
    // Bit 4 marks an element as an embedded shape. It is tested with a mask, so other flag bits
    // may be set as well.
    QVERIFY(shape.flags & 4);
    // The embedded shape comes from the shape-file style ltypeshp.shx.
    const DwgObject *shapeFile = document.object(shape.style);
    QVERIFY(shapeFile);
    QCOMPARE(shapeFile->typeName, QStringLiteral("STYLE"));
    QCOMPARE(shapeFile->text(QStringLiteral("fontFile")), QStringLiteral("ltypeshp.shx"));
    // Shape files share the STYLE table with text styles, and this flag tells the two apart.
    QVERIFY(shapeFile->integer(QStringLiteral("shapeFile")) != 0);
    QVERIFY(shapeFile->eed.isEmpty()); // a shape file has no typeface

    const DwgObject *zoneType =
        document.tableRecord(QStringLiteral("LTYPE"), QStringLiteral("ACAD_ISO02W100"));
    QVERIFY(zoneType);
    QCOMPARE(zoneType->ltypeElements.size(), 2);
    // A positive length is a drawn dash and a negative one a gap, so the pattern is 12 drawn and 3
    // blank, repeating every 15 units.
    QCOMPARE(zoneType->ltypeElements[0].length, 12.0);
    QCOMPARE(zoneType->ltypeElements[1].length, -3.0);
}

void TestDwgRoundTrip::stylesNameTheirTypeface_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("fontFile");
    QTest::addColumn<QString>("typeface");
    QTest::addColumn<int>("flags");
    // As AutoCAD stores them: Arial of Western text, SimSun of the GB2312 character set.
    QTest::newRow("Standard") << "Standard"
                              << "Arial.ttf"
                              << "Arial" << 34;
    // 34306 is 0x8602. Its second byte, 0x86 or 134, is the Windows number of the GB2312 character
    // set. For Arial, 34 is 0x22, which leaves that byte zero.
    QTest::newRow("CPTYZT") << "CPTYZT"
                            << "SimSun.ttf"
                            << "SimSun" << 34306;
}

// CAD programs look a TrueType font up by the typeface in the style's ACAD
// extended data; the file name stays for those that go by the file.
void TestDwgRoundTrip::stylesNameTheirTypeface()
{
    QFETCH(QString, style);
    QFETCH(QString, fontFile);
    QFETCH(QString, typeface);
    QFETCH(int, flags);
    const Document document = roundTrip(netDrawing());
    verifyClean(document);

    const DwgObject *record = document.tableRecord(QStringLiteral("STYLE"), style);
    QVERIFY(record);
    QCOMPARE(record->text(QStringLiteral("fontFile")), fontFile);
    // Exactly one block of extended data is expected, which also makes the first() below valid.
    QCOMPARE(record->eed.size(), 1);
    const dwgcheck::Eed &eed = record->eed.first();
    QVERIFY(eed.complete);
    QCOMPARE(eed.applicationCode, 5);
    // Extended data names its application by handle, not by text, so the handle is followed to the
    // APPID record and the name is read there.
    const DwgObject *application = document.object(eed.application);
    QVERIFY(application);
    QCOMPARE(application->typeName, QStringLiteral("APPID"));
    QCOMPARE(application->name, QStringLiteral("ACAD"));
    // This compares pointers: looking the record up by handle and by name must lead to the same
    // object, not to two records that are both called ACAD.
    QCOMPARE(document.tableRecord(QStringLiteral("APPID"), QStringLiteral("ACAD")), application);

    QCOMPARE(eed.items.size(), 2);
    // The order of the items matters: the typeface string (1000) comes first, then the integer
    // with the font flags (1071).
    QCOMPARE(eed.items[0].code, 1000);
    QCOMPARE(eed.items[0].value.toString(), typeface);
    // The string item carries a code page of its own, which has to agree with the one in the file
    // header.
    QCOMPARE(eed.items[0].codePage, document.fileHeader.codePage);
    QCOMPARE(eed.items[1].code, 1071);
    QCOMPARE(eed.items[1].value.toInt(), flags);
}

// AutoCAD's named-object dictionary holds an empty ACAD_COLOR, keys in
// plain byte order, and the header points to it; ACAD_MATERIAL stays out.
void TestDwgRoundTrip::namedObjectsHoldColorDictionary()
{
    const Document document = roundTrip(netDrawing());
    verifyClean(document);

    const quint64 namedHandle
        = document.header.value(QStringLiteral("DICTIONARY_NAMED_OBJECTS")).toULongLong();
    const DwgObject *named = document.object(namedHandle);
    QVERIFY(named);
    const QStringList keys = { QStringLiteral("ACAD_COLOR"),
                               QStringLiteral("ACAD_GROUP"),
                               QStringLiteral("ACAD_LAYOUT"),
                               QStringLiteral("ACAD_MLINESTYLE"),
                               QStringLiteral("ACAD_PLOTSETTINGS"),
                               QStringLiteral("ACAD_PLOTSTYLENAME"),
                               QStringLiteral("AcDbVariableDictionary") };
    // This compares order as well as content. In byte order capitals come before small letters, so
    // the ACAD_ keys precede AcDbVariableDictionary, as 'C' is less than 'c'.
    QCOMPARE(named->itemNames, keys);

    const quint64 colors = document.header.value(QStringLiteral("DICTIONARY_COLORS")).toULongLong();
    // The code stored with a handle tells what kind of reference it is, and 5 is a hard pointer in
    // DWG. It is checked apart from the handle's value, which could be right while the kind is
    // wrong.
    QCOMPARE(document.headerHandleCodes.value(QStringLiteral("DICTIONARY_COLORS")), 5);
    // Index 0 belongs to ACAD_COLOR because the key list compared above has it first. A key that
    // sorts before it would shift this index.
    QCOMPARE(colors, named->itemHandles.at(0));
    const DwgObject *colorDictionary = document.object(colors);
    QVERIFY(colorDictionary);
    QCOMPARE(colorDictionary->typeName, QStringLiteral("DICTIONARY"));
    QCOMPARE(colorDictionary->integer(QStringLiteral("count")), 0);
    QVERIFY(colorDictionary->itemNames.isEmpty());
    QCOMPARE(colorDictionary->integer(QStringLiteral("cloning")), 1);
    QCOMPARE(colorDictionary->integer(QStringLiteral("hardOwner")), 0);
    QCOMPARE(colorDictionary->owner, namedHandle);
    // The named-object dictionary must appear both as owner and as the sole reactor.
    QCOMPARE(colorDictionary->reactors, QVector<quint64> { namedHandle });

    QCOMPARE(document.header.value(QStringLiteral("DICTIONARY_MATERIALS")).toULongLong(),
             quint64(0));
}

void TestDwgRoundTrip::entitiesComeBack_data()
{
    QTest::addColumn<int>("kind");
    // The enum travels as an int, which Qt Test can store in a column without registering a new
    // type. The test casts it back.
    QTest::newRow("2D polyline") << int(dwg::EntityKind::Polyline2D);
    QTest::newRow("text") << int(dwg::EntityKind::Text);
    QTest::newRow("circle") << int(dwg::EntityKind::Circle);
    QTest::newRow("arc") << int(dwg::EntityKind::Arc);
}

void TestDwgRoundTrip::entitiesComeBack()
{
    QFETCH(int, kind);
    dwg::Drawing drawing = netDrawing();
    // One entity is filled with the fields of all four kinds, and the row's kind decides which of
    // them are compared in the switch below. Layer, colour and linetype are compared for all
    // kinds.
    dwg::Entity entity;
    entity.kind = dwg::EntityKind(kind);
    entity.layer = QStringLiteral("KSCPTY");
    entity.color = 150;
    entity.lineType = QStringLiteral("ACAD_ISO02W100");
    entity.lineTypeScale = 0.25;
    entity.vertices = {{0, 0}, {10.5, -3}, {20, 7.25}};
    entity.center = QPointF(-12.5, 40);
    entity.radius = 18.75;
    entity.startAngle = 0.5;
    entity.endAngle = 2.75;
    entity.anchor = QPointF(3, -4.5);
    entity.height = 2.5;
    // The mix of ASCII and other characters serves two checks: the text must survive encoding in
    // the drawing's code page, and the two character widths enter the insertion point computed
    // below.
    entity.text = QStringLiteral("3(断层):120°∠45°");
    entity.textStyle = QStringLiteral("CPTYZT");
    // Horizontal 1 is centred and vertical 2 is middle, so the anchor is the centre of the text
    // and not its left end.
    entity.horizontalAlignment = 1;
    entity.verticalAlignment = 2;
    entity.rotation = 0.75;
    drawing.entities << entity;

    const Document document = roundTrip(drawing);
    verifyClean(document);
    const QVector<const DwgObject *> entities = document.modelSpaceEntities();
    // The count is one for the polyline as well: its vertices and SEQEND are separate objects, but
    // they are reached through the polyline's own handles and not listed here.
    QCOMPARE(entities.size(), 1);
    const DwgObject *read = entities.first();
    QVERIFY(read);
    // The layer goes in as a name and comes back as a handle, so the expected value is looked up
    // in the table. The linetype below works the same way.
    QCOMPARE(read->layer,
             document.tableRecord(QStringLiteral("LAYER"), QStringLiteral("KSCPTY"))->handle);
    QCOMPARE(read->color.index, 150);
    QCOMPARE(read->linetypeScale, 0.25);
    // Flag 3 says that the entity stores its own linetype handle, which is why that handle can be
    // compared next.
    QCOMPARE(read->linetypeFlags, 3);
    QCOMPARE(read->linetype,
             document.tableRecord(QStringLiteral("LTYPE"), QStringLiteral("ACAD_ISO02W100"))->handle);

    switch (entity.kind) {
    case dwg::EntityKind::Polyline2D: {
        QCOMPARE(read->typeName, QStringLiteral("POLYLINE_2D"));
        const QVector<quint64> vertexHandles = read->refs(QStringLiteral("vertices"));
        QCOMPARE(vertexHandles.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const DwgObject *vertex = document.object(vertexHandles[i]);
            QVERIFY(vertex);
            QCOMPARE(vertex->typeName, QStringLiteral("VERTEX_2D"));
            QCOMPARE(vertex->point(QStringLiteral("point")).x, entity.vertices[i].x());
            QCOMPARE(vertex->point(QStringLiteral("point")).y, entity.vertices[i].y());
        }
        const DwgObject *seqend = document.object(read->ref(QStringLiteral("seqend")));
        QVERIFY(seqend);
        QCOMPARE(seqend->typeName, QStringLiteral("SEQEND"));
        break;
    }
    case dwg::EntityKind::Text: {
        QCOMPARE(read->typeName, QStringLiteral("TEXT"));
        QCOMPARE(read->text(QStringLiteral("text")), entity.text);
        QCOMPARE(read->real(QStringLiteral("height")), 2.5);
        QCOMPARE(read->real(QStringLiteral("rotation")), 0.75);
        // Left end of the baseline: 9 single-byte characters of half the
        // height and 5 others of the full height make 23.75; half of that
        // back from the centre, half the height down from the middle.
        const double along = -11.875, across = -1.25;
        // The offset (along, across) is turned by the rotation of 0.75 radians and added to the
        // anchor (3, -4.5), giving about (-4.837, -13.509). Sines and cosines bring rounding,
        // hence the absolute tolerance of 1e-9.
        const dwgcheck::Point insertion = read->point(QStringLiteral("insertion"));
        QVERIFY(std::abs(insertion.x - (3 + along * std::cos(0.75) - across * std::sin(0.75)))
                < 1e-9);
        QVERIFY(std::abs(insertion.y - (-4.5 + along * std::sin(0.75) + across * std::cos(0.75)))
                < 1e-9);
        // For centred text the anchor comes back as the alignment point, unrounded and unrotated,
        // while the insertion point is the derived one.
        QCOMPARE(read->point(QStringLiteral("alignment")).x, 3.0);
        QCOMPARE(read->point(QStringLiteral("alignment")).y, -4.5);
        QCOMPARE(read->integer(QStringLiteral("horizontalAlignment")), 1);
        QCOMPARE(read->integer(QStringLiteral("verticalAlignment")), 2);
        QCOMPARE(read->ref(QStringLiteral("style")),
                 document.tableRecord(QStringLiteral("STYLE"), QStringLiteral("CPTYZT"))->handle);
        break;
    }
    case dwg::EntityKind::Circle:
        QCOMPARE(read->typeName, QStringLiteral("CIRCLE"));
        QCOMPARE(read->point(QStringLiteral("center")).x, -12.5);
        QCOMPARE(read->point(QStringLiteral("center")).y, 40.0);
        QCOMPARE(read->real(QStringLiteral("radius")), 18.75);
        break;
    case dwg::EntityKind::Arc:
        QCOMPARE(read->typeName, QStringLiteral("ARC"));
        QCOMPARE(read->point(QStringLiteral("center")).x, -12.5);
        QCOMPARE(read->real(QStringLiteral("radius")), 18.75);
        QCOMPARE(read->real(QStringLiteral("startAngle")), 0.5);
        QCOMPARE(read->real(QStringLiteral("endAngle")), 2.75);
        break;
    }
}

// Sections larger than one page and an object map over several pages.
void TestDwgRoundTrip::manyEntitiesSpanPages()
{
    dwg::Drawing drawing = netDrawing();
    for (int i = 0; i < 3000; ++i) {
        dwg::Entity circle;
        circle.kind = dwg::EntityKind::Circle;
        circle.layer = QStringLiteral("KSCPTY");
        // The centre is different for each circle, so an entity that is lost, repeated or out of
        // place can be told from its neighbours.
        circle.center = QPointF(i, -i);
        circle.radius = 1 + i % 7;
        drawing.entities << circle;
    }
    const Document document = roundTrip(drawing);
    verifyClean(document);
    const QVector<const DwgObject *> entities = document.modelSpaceEntities();
    QCOMPARE(entities.size(), 3000);
    // The last circle is the one to look at, since it shows that order held to the end. Its radius
    // is 4, as 2999 % 7 is 3.
    QCOMPARE(entities[2999]->point(QStringLiteral("center")).x, 2999.0);
    QCOMPARE(entities[2999]->real(QStringLiteral("radius")), double(1 + 2999 % 7));
}

// This supplies main() with a QCoreApplication, so the tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDwgRoundTrip)
#include "tst_dwgroundtrip.moc"
