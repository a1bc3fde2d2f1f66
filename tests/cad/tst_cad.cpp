/*
 * Exports DataCenter documents as DXF drawings and as the entity list handed to the DWG library,
 * and compares both with values worked out by hand. Tests fill a document from the plane builders,
 * write it with writeDrawing() and check the JSON from readBack(); entityListOf() fetches the list
 * through the library that copies the clipboard to a file. Many checks go by index: 52 frame
 * entities come first, then slope, planes, wedges and zones, so a change in drawing order shifts
 * them. writeDrawing() reuses net.dxf unless given a name, so a drawing is read before the next
 * one replaces it.
 */
#include "cad/makedwg.h"
#include "cad/makedxf.h"
#include "common/dxfreadback.h"
#include "core/datacenter.h"
#include "dwgrelay/caddrawing.h"
#include "dwgrelay/relay/classcad.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const double tan22 = 0.41421356; // tan 22.5°: the dip point of a 45° plane

// Projections worked out by hand on the unit net. A plane dipping 45° east
// has its dip point at (tan 22.5°, 0); its great circle passes (0, ±1), so
// its centre is (−1, 0) and its radius √2, and seen from the centre it runs
// from 315° over 90°. Its pole lies opposite the dip point.
StructuralPlane eastPlane()
{
    // The arc and its points agree: from the centre (−1, 0) with radius √2, 315° gives (0, −1),
    // the start, and 45° gives (0, 1), the end. The dip point is −1 + √2 = 0.4142 on the x axis.
    StructuralPlane plane;
    plane.id = 1;
    plane.direction = 90;
    plane.angle = 45;
    plane.type = Joint;
    // Marks the projection as present. The builders fill it in by hand, so the export tests do not
    // depend on the stereonet computation.
    plane.calculated = true;
    plane.geometry.StartPoint = QPointF(0, -1);
    plane.geometry.EndPoint = QPointF(0, 1);
    plane.geometry.MidPoint = QPointF(tan22, 0);
    plane.geometry.CenterPoint = QPointF(-1, 0);
    plane.geometry.PolePoint = QPointF(-tan22, 0);
    plane.geometry.CircleRadius = M_SQRT2;
    plane.geometry.StartAngle = 315;
    // An angle in degrees despite its name. The exported arc ends at 315 + 90 = 405, that is at
    // 45°.
    plane.geometry.SpanRadius = 90;
    return plane;
}

// The same construction turned to a slope dipping 45° north.
StructuralPlane northSlope()
{
    // From the centre (0, −1), 45° gives the start (1, 0) and 45 + 90 = 135° the end (−1, 0). The
    // start is therefore the east end, where the slope label is expected.
    StructuralPlane slope;
    slope.id = 0;
    slope.direction = 0;
    slope.angle = 45;
    slope.type = Slope;
    slope.calculated = true;
    slope.geometry.StartPoint = QPointF(1, 0);
    slope.geometry.EndPoint = QPointF(-1, 0);
    slope.geometry.MidPoint = QPointF(0, tan22);
    slope.geometry.CenterPoint = QPointF(0, -1);
    slope.geometry.PolePoint = QPointF(0, -tan22);
    slope.geometry.CircleRadius = M_SQRT2;
    slope.geometry.StartAngle = 45;
    slope.geometry.SpanRadius = 90;
    return slope;
}

// A fault whose arc passes 360° (300° + 100° ends at 40°) and whose name
// carries a ".0".
StructuralPlane namedFault()
{
    // These values serve separate checks and do not describe one real circle: radius 1.5 at 300°
    // from (1.2, 0.1) gives about (1.95, −1.2), not the start point. What matters is that the arc
    // passes 360° and that the end lies further east than the start, 0.6 against 0.5.
    StructuralPlane plane;
    plane.id = 2;
    plane.direction = 200.5;
    plane.angle = 30;
    plane.type = Fault;
    // The ".0" is dropped in labels, where the tests expect "F2".
    plane.notes = QStringLiteral("F2.0");
    plane.calculated = true;
    plane.geometry.StartPoint = QPointF(0.5, -0.85);
    plane.geometry.EndPoint = QPointF(0.6, 0.8);
    plane.geometry.MidPoint = QPointF(-0.3, -0.1);
    plane.geometry.CenterPoint = QPointF(1.2, 0.1);
    plane.geometry.PolePoint = QPointF(0.2, 0.5);
    plane.geometry.CircleRadius = 1.5;
    plane.geometry.StartAngle = 300;
    plane.geometry.SpanRadius = 100;
    return plane;
}

StructuralPlane wedge12()
{
    // The id packs both planes as 100 · 1 + 2, which gives the label "1×2". The pole lands at (−4,
    // 4) for a drawing radius of 20 and at (−10, 10) for 50, the positions several tests rely on.
    StructuralPlane wedge;
    wedge.id = 102;
    wedge.direction = 135;
    wedge.angle = 20;
    wedge.calculated = true;
    wedge.geometry.MidPoint = QPointF(0.3, -0.3);
    wedge.geometry.PolePoint = QPointF(-0.2, 0.2);
    return wedge;
}

void fillDocument(DataCenter &data, bool bigCircle, qint16 showMark)
{
    // Replaces the slope, planes and wedges with finished projections, so nothing has to be
    // computed before an export. The order of the planes here is their order in the drawing.
    data.slope = northSlope();
    data.planes = { eastPlane(), namedFault() };
    data.wedges = { wedge12() };
    data.baseInfo.BigCircle = bigCircle;
    data.baseInfo.ShowMark = showMark;
}

// Pole zones in the upper hemisphere, slope dipping towards 30°: the window
// rays (β = 30°) end at the azimuths 0° and 60°.
void fillPoleZones(DataCenter &data)
{
    // Has to be called after fillDocument(), which replaces the slope and with it this direction.
    // The slope's arc keeps its north-dipping projection; just the zones follow the new direction.
    data.slope.direction = 30;
    JudgeZone &zone = data.judgeZone;
    zone.setModes(true, false, true);
    zone.frictionRadius = 0.3;
    // Stored relative to an axis pointing to y: (±0.5, √0.75) lies on the unit circle 30° to
    // either side of it. Turned to the azimuth 30°, the ends come to 0° and 60°.
    zone.windowEnd1 = QPointF(0.5, std::sqrt(0.75));
    zone.windowEnd2 = QPointF(-0.5, std::sqrt(0.75));
    // Both outlines hold one half alone. The drawing adds the mirror image and shares the point in
    // the middle, so n stored points become 2n − 1, here 5 for each.
    zone.poleEnvelope = { QPointF(0, 0), QPointF(0.5, 0.5), QPointF(0.2, 0.8) };
    zone.toppleZone = { QPointF(0, 0.5), QPointF(0.3, 0.4), QPointF(0, 0) };
}

// Values printed with 6 significant digits, within half a unit of the last one.
bool nearly(double actual, double expected)
{
    // The tolerance is absolute up to 1 and relative above it: 5e-6 for 0.3, but 2.5e-4 for 50. A
    // NaN compares false and so fails.
    return std::abs(actual - expected) <= 5e-6 * std::max(1.0, std::abs(expected));
}

bool nearly(const QJsonValue &point, double expectedX, double expectedY)
{
    // A point that is absent from the JSON reads as (0, 0), since an undefined value converts to
    // 0.
    return nearly(point.toArray().at(0).toDouble(), expectedX)
        && nearly(point.toArray().at(1).toDouble(), expectedY);
}

double x(const QJsonValue &point)
{
    return point.toArray().at(0).toDouble();
}

// Called with 52 to skip the frame, 53 to skip the slope arc as well, and 0 for the full list. A
// start beyond the end gives an empty array.
QJsonArray entitiesFrom(const QJsonObject &drawing, int first)
{
    const QJsonArray all = drawing.value(QLatin1String("entities")).toArray();
    QJsonArray rest;
    for (int i = first; i < all.size(); ++i)
        rest.append(all.at(i));
    return rest;
}

// Empty texts stay in the result, because a label without content is still an entity and has its
// place in the order. The field "text" gives the string as written in the file, "shown" the string
// after its escapes are decoded.
QStringList texts(const QJsonArray &entities, const char *field = "text")
{
    QStringList result;
    for (const QJsonValue &entity : entities)
        if (entity[QLatin1String("type")].toString() == QLatin1String("TEXT"))
            result.append(entity[QLatin1String(field)].toString());
    return result;
}

// Every handle of the file (group codes 5 and 105 outside the header), in order.
QList<int> handlesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The header has to be skipped because its $HANDSEED variable uses group code 5 too, without
    // being the handle of an object. Its section is the first, so the first ENDSEC closes it.
    const int headerEnd = lines.indexOf("ENDSEC\r");
    QList<int> handles;
    // DXF alternates a line with a group code and a line with its value. Stepping by two keeps a
    // value of "5" from being taken for a code.
    for (int i = headerEnd + 1; i + 1 < lines.size(); i += 2) {
        const QByteArray code = lines[i].trimmed();
        // Code 105 carries the handle of a dimension style, where 5 has another meaning. Handles
        // are hexadecimal.
        if (code == "5" || code == "105")
            handles.append(lines[i + 1].trimmed().toInt(nullptr, 16));
    }
    return handles;
}

struct Element
{
    // One element of the entity list with its direct children. children and childTexts run in
    // parallel, so the same index must refer to the same child in both.
    QString name;
    // child name → attributes and text, in document order
    QList<QPair<QString, QXmlStreamAttributes>> children;
    QStringList childTexts;

    QXmlStreamAttributes child(const QString &childName, int index = 0) const
    {
        // The index counts down on children of the wanted name alone, as && skips the decrement
        // for others. Index 1 of "Point" is thus the second point, whatever stands between. A
        // child not found gives empty attributes, which attribute() reads as 0.
        for (const auto &c : children)
            if (c.first == childName && index-- == 0)
                return c.second;
        return {};
    }
    QString text(const QString &childName) const
    {
        for (int i = 0; i < children.size(); ++i)
            if (children[i].first == childName)
                return childTexts[i];
        return {};
    }
};

struct EntityList
{
    QString rootName;
    QString version;
    QList<Element> elements;
    // Stays false until the whole text has been read without an error, so a list from a failed
    // copy does not pass as well formed.
    bool wellFormed = false;
};

EntityList parseEntityList(const QByteArray &xml)
{
    EntityList list;
    QXmlStreamReader reader(xml);
    reader.readNextStartElement();
    list.rootName = reader.name().toString();
    list.version = reader.attributes().value(QLatin1String("version")).toString();
    // readNextStartElement() returns false at the end tag of the enclosing element. The inner loop
    // therefore stops at the end of one entity and the outer one at the end of the root.
    while (reader.readNextStartElement()) {
        Element element;
        element.name = reader.name().toString();
        while (reader.readNextStartElement()) {
            // The attributes must be taken first, since readElementText() moves the reader on to
            // the child's end tag. That move also lets the next call find the sibling. A child
            // with elements of its own raises an error and shows up in wellFormed.
            element.children.append({ reader.name().toString(), reader.attributes() });
            element.childTexts.append(reader.readElementText());
        }
        list.elements.append(element);
    }
    list.wellFormed = !reader.hasError();
    return list;
}

double attribute(const QXmlStreamAttributes &attributes, const char *name)
{
    return attributes.value(QLatin1String(name)).toDouble();
}

// The entity list holds the drawing's entities, in its order, with the
// same texts, radii and colours.
void compareListWithDrawing(const EntityList &list, const QJsonArray &drawn)
{
    // A QCOMPARE that fails here leaves this function alone; the calling test is marked as failed
    // but carries on. Checking the sizes first keeps the index into list.elements within range.
    QCOMPARE(list.elements.size(), drawn.size());
    // A DXF type outside this table gives an empty name, which matches no element, so a new kind
    // of entity has to be added here.
    const QHash<QString, QString> names { { "ARC", "arc" },
                                          { "CIRCLE", "circle" },
                                          { "LINE", "line" },
                                          { "LWPOLYLINE", "polyline" },
                                          { "TEXT", "text" } };
    for (int i = 0; i < drawn.size(); ++i) {
        const QJsonValue entity = drawn.at(i);
        const Element &element = list.elements.at(i);
        const QString type = entity[QLatin1String("type")].toString();
        QCOMPARE(element.name, names.value(type));
        // Angles differ in unit between the outputs: the DXF has degrees, the list radians, so a
        // text turned by 300° appears there as 5.23599.
        if (type == QLatin1String("TEXT")) {
            QCOMPARE(element.text(QStringLiteral("Txt")), entity[QLatin1String("text")].toString());
            QVERIFY(nearly(attribute(element.child(QStringLiteral("Align")), "rotate"),
                           qDegreesToRadians(entity[QLatin1String("rotation")].toDouble())));
        } else if (type == QLatin1String("LWPOLYLINE")) {
            // One child of a polyline element is not a vertex, hence the minus one.
            QCOMPARE(element.children.size() - 1, entity[QLatin1String("points")].toArray().size());
            // Each outline closes on its own last point; the polyline stays open.
            QCOMPARE(entity[QLatin1String("closed")], QJsonValue(false));
        } else if (type != QLatin1String("LINE")) {
            // Reached by arcs and circles, which have a radius; for lines just the name is
            // compared. Both outputs carry the same number of digits, so no tolerance of this
            // file's own is needed.
            QCOMPARE(element.text(QStringLiteral("Radius")).toDouble(),
                     entity[QLatin1String("radius")].toDouble());
            const QXmlStreamAttributes property = element.child(QStringLiteral("Property"));
            QCOMPARE(property.value(QLatin1String("color")).toInt(),
                     entity[QLatin1String("color")].toInt());
        }
    }
}

// The values of real-number groups that are not finite numbers, as
// "line: value".
QStringList notFiniteReals(const QByteArray &dxf)
{
    // Takes the file as pairs of code and value from its first line on, so it depends on no line
    // being lost or added before the pair it looks at.
    const QList<QByteArray> lines = dxf.split('\n');
    QStringList found;
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        bool isCode = false;
        const int code = lines.at(i).trimmed().toInt(&isCode);
        // These ranges of group codes hold real numbers in DXF. Codes in other ranges carry
        // strings, integers or handles and are passed over.
        const bool real = (code >= 10 && code <= 59) || (code >= 110 && code <= 149)
            || (code >= 210 && code <= 239) || (code >= 1010 && code <= 1059);
        if (!isCode || !real)
            continue;
        bool isNumber = false;
        const double value = lines.at(i + 1).trimmed().toDouble(&isNumber);
        // Both tests are needed: garbled text is no number at all, while "inf" and "nan" may
        // convert without complaint and are caught by isfinite(). The reported line is i + 2
        // because lines count from 1 and the value follows its code.
        if (!isNumber || !std::isfinite(value))
            found.append(QStringLiteral("%1: %2").arg(i + 2).arg(
                QString::fromLatin1(lines.at(i + 1).trimmed())));
    }
    return found;
}

} // namespace

// The slots up to rewritesItsOwnFile() examine the DXF file, the later ones the entity list and
// the calls into the DWG library.
class TestCad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void emptyDocumentFramesTheNet();
    void labelsFollowTheLabelMode_data();
    void labelsFollowTheLabelMode();
    void notesInLabels_data();
    void notesInLabels();
    void entitiesCarryTheirLineTypesAndColours();
    void sizesFollowRadiusAndTextHeight();
    void zonesAreTurnedAndMirrored();
    void zoneCircleLimits_data();
    void zoneCircleLimits();
    void handSeedExceedsEveryHandle_data();
    void handSeedExceedsEveryHandle();
    void textIsEncodedAsAWholeWhateverItsChunks_data();
    void textIsEncodedAsAWholeWhateverItsChunks();
    void analysedDocument_data();
    void analysedDocument();
    void replacesWhatStandsAtTheTarget_data();
    void replacesWhatStandsAtTheTarget();
    void rewritesItsOwnFile();

    void entityListMatchesTheDrawing_data();
    void entityListMatchesTheDrawing();
    void storedGeometryOffTheNet_data();
    void storedGeometryOffTheNet();
    void entityListOfEmptyDocument();
    void entityListEscapesLabels();
    void entityListLabelsInPoleModeZero();
    void libraryFailuresGiveMessages();
    void libraryRefusalLeavesListOnClipboard();

private:
    QString writeDrawing(DataCenter &data, const QString &name = QStringLiteral("net.dxf"));
    QJsonObject readBack(const QString &path);
    QByteArray entityListOf(DataCenter &data);

    // Shared by the whole run and deleted with the test object. Files stay between slots, so a
    // test that needs a fresh target must use its own name or remove the old file.
    QTemporaryDir scratch;
};

void TestCad::initTestCase()
{
    QVERIFY(scratch.isValid());
    QVERIFY2(QFileInfo::exists(QStringLiteral(STRELK_PYTHON)), "the DXF reader needs python3");
}

QString TestCad::writeDrawing(DataCenter &data, const QString &name)
{
    // A null string stands for a failed export; the callers check either the path or the JSON read
    // from it.
    const QString path = scratch.filePath(name);
    if (!data.writeDxf(path))
        return QString();
    return path;
}

QJsonObject TestCad::readBack(const QString &path)
{
    return readDxfBack(path);
}

QByteArray TestCad::entityListOf(DataCenter &data)
{
    // The stand-in library writes the clipboard text to the file.
    const QString path = scratch.filePath(QStringLiteral("list.dwg"));
    // Removing the file first makes sure that a list left by an earlier test is not taken for the
    // result of this call.
    QFile::remove(path);
    QString failure;
    // An empty result is no well-formed XML, so a failure here also shows in the caller's check of
    // the parsed list.
    if (!data.copyToDwg(path, &failure)) {
        qWarning() << "copyToDwg failed:" << failure;
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TestCad::emptyDocumentFramesTheNet()
{
    DataCenter data;
    data.slope = northSlope();
    const QString path = writeDrawing(data);
    QVERIFY(!path.isEmpty());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    // Equal counts mean that each line feed has its carriage return, so no bare one slips in
    // between the templates and the generated part.
    QCOMPARE(raw.count('\n'), raw.count("\r\n"));
    QVERIFY(raw.endsWith("EOF\r\n"));

    // Entity handles: frame 37…6a, slope arc 6b, lowercase in the file.
    const QList<QByteArray> lines = raw.split('\n');
    // Splitting at the line feed leaves the carriage return on each line, so the searched names
    // carry it too. The search for ENDSEC starts at the entities, as earlier sections end with the
    // same word.
    const int entitiesAt = lines.indexOf("ENTITIES\r");
    const int endAt = lines.indexOf("ENDSEC\r", entitiesAt);
    QStringList handles;
    for (int i = entitiesAt; i < endAt; ++i)
        if (lines[i] == " 5\r")
            handles.append(QString::fromLatin1(lines[i + 1]).trimmed());
    QCOMPARE(handles.size(), 53);
    // The handles run without a gap: index 0 is 37, index 51 is 6a, the last of the frame, and
    // index 52 is 6b, the slope arc.
    for (int i = 0; i < handles.size(); ++i)
        QCOMPARE(handles[i], QString::number(0x37 + i, 16));
    QVERIFY(handles.contains(QStringLiteral("3a")));

    const QJsonObject drawing = readBack(path);
    QVERIFY(!drawing.isEmpty());
    // The reader must neither report errors nor have to repair anything, since a drawing it
    // repairs could still be refused by a stricter program.
    QCOMPARE(drawing[QLatin1String("errors")].toArray().size(), 0);
    QCOMPARE(drawing[QLatin1String("fixes")].toArray().size(), 0);
    QCOMPARE(drawing[QLatin1String("version")].toString(), QStringLiteral("AC1015"));
    QCOMPARE(drawing[QLatin1String("encoding")].toString(), QStringLiteral("gbk"));
    // The header's dimension style is one the table holds.
    QVERIFY(
        drawing[QLatin1String("dimstyles")].toArray().contains(drawing[QLatin1String("dimstyle")]));
    const QJsonArray entities = drawing[QLatin1String("entities")].toArray();
    QCOMPARE(entities.size(), 53);
    QStringList kinds;
    for (const QJsonValue &entity : entities)
        kinds.append(entity[QLatin1String("type")].toString());
    QCOMPARE(kinds.count(QStringLiteral("CIRCLE")), 1);
    // 36 ticks, one every 10°, and the two arms of the centre cross.
    QCOMPARE(kinds.count(QStringLiteral("LINE")), 38);
    QCOMPARE(kinds.count(QStringLiteral("TEXT")), 13);
    QCOMPARE(kinds.first(), QStringLiteral("CIRCLE"));
    QCOMPARE(kinds.last(), QStringLiteral("ARC"));
    // The frame's texts are drawn first: the centre letter and the four directions, then eight
    // azimuths. They run counterclockwise from east in steps of 30°, leaving out the axes. An
    // angle a has the azimuth 90 − a, so 30° is labelled 60 and 120° is labelled 330.
    QCOMPARE(texts(entities).mid(0, 5).join(QLatin1Char(' ')), QStringLiteral("O E N W S"));
    QCOMPARE(texts(entities).mid(5),
             QStringList({ "60", "30", "330", "300", "240", "210", "150", "120" }));

    // End template: variable dictionary 6c, MY_OBJECTS 6d, HIDETEXT 6e,
    // DIMASSOC 6f; the next free handle 70.
    QCOMPARE(drawing[QLatin1String("handseed")].toString().toLower(), QStringLiteral("70"));
    // Keyed by the lowercase handle, so that a reference finds its object whichever case the
    // reader returns.
    QMap<QString, QJsonObject> objects;
    for (const QJsonValue &object : drawing[QLatin1String("objects")].toArray())
        objects.insert(object[QLatin1String("handle")].toString().toLower(), object.toObject());
    // Handle c is the root dictionary of the file. Its entries must point at the handles given out
    // after the last entity, which move with the number of entities.
    const QJsonObject root
        = objects.value(QStringLiteral("c"))[QLatin1String("entries")].toObject();
    QCOMPARE(root[QLatin1String("AcDbVariableDictionary")].toString().toLower(),
             QStringLiteral("6c"));
    QCOMPARE(root[QLatin1String("MY_OBJECTS")].toString().toLower(), QStringLiteral("6d"));
    const QJsonObject variables
        = objects.value(QStringLiteral("6c"))[QLatin1String("entries")].toObject();
    QCOMPARE(variables[QLatin1String("HIDETEXT")].toString().toLower(), QStringLiteral("6e"));
    QCOMPARE(variables[QLatin1String("DIMASSOC")].toString().toLower(), QStringLiteral("6f"));
    QCOMPARE(objects.value(QStringLiteral("6e"))[QLatin1String("type")].toString(),
             QStringLiteral("DICTIONARYVAR"));
    QCOMPARE(objects.value(QStringLiteral("6f"))[QLatin1String("type")].toString(),
             QStringLiteral("DICTIONARYVAR"));
}

void TestCad::labelsFollowTheLabelMode_data()
{
    QTest::addColumn<bool>("bigCircle");
    QTest::addColumn<int>("showMark");
    // An empty string stands for a text entity without content, which differs from no entity at
    // all. Modes 0 and 1 draw no slope label, modes 2 and 3 put it first.
    QTest::addColumn<QStringList>("labels");

    // Slope label, then per plane, then per wedge.
    QTest::newRow("circles, none") << true << 0 << QStringList({ "" });
    QTest::newRow("circles, numbers") << true << 1 << QStringList({ "1", "2", "1×2" });
    QTest::newRow("circles, full")
        << true << 2 << QStringList({ "边坡:0°∠45°", "1(节理):90°∠45°", "2(F2):200.5°∠30°", "" });
    QTest::newRow("circles, everything")
        << true << 3
        << QStringList({ "边坡:0°∠45°", "1(节理):90°∠45°", "2(F2):200.5°∠30°", "1×2:135°∠20°" });
    // In pole mode the planes keep their text entities even when nothing is shown. Their full
    // labels appear in mode 3 alone and leave out the kind and the name.
    QTest::newRow("poles, none") << false << 0 << QStringList({ "", "", "" });
    QTest::newRow("poles, numbers") << false << 1 << QStringList({ "1", "2", "1×2" });
    QTest::newRow("poles, full") << false << 2 << QStringList({ "边坡:0°∠45°", "", "", "" });
    QTest::newRow("poles, everything")
        << false << 3
        << QStringList({ "边坡:0°∠45°", "1:90°∠45°", "2:200.5°∠30°", "1×2:135°∠20°" });
}

void TestCad::labelsFollowTheLabelMode()
{
    QFETCH(bool, bigCircle);
    QFETCH(int, showMark);
    QFETCH(QStringList, labels);

    DataCenter data;
    fillDocument(data, bigCircle, qint16(showMark));
    if (bigCircle && showMark == 0)
        data.planes.clear(); // no plane text at all; the wedge still has its empty one
    const QJsonObject drawing = readBack(writeDrawing(data));
    QVERIFY(!drawing.isEmpty());
    // Starting at 52 leaves out the 13 texts of the frame, which would otherwise precede the
    // labels.
    QCOMPARE(texts(entitiesFrom(drawing, 52)), labels);
}

void TestCad::notesInLabels_data()
{
    QTest::addColumn<QString>("notes");
    // What stands in the file, against what a reader displays after decoding the escapes. The two
    // differ where a character has to be written as an escape.
    QTest::addColumn<QString>("written");
    // Each control character becomes one blank, so CR and LF together give two. Left as they are,
    // the "0" and "EOF" of the first row would stand on lines of their own and end the file early.
    QTest::addColumn<QString>("shown");

    // A note read from a document file may hold any character.
    QTest::newRow("line break") << QStringLiteral("F2\r\n  0\r\nEOF")
                                << QStringLiteral("F2    0  EOF") << QStringLiteral("F2    0  EOF");
    QTest::newRow("lone CR and LF")
        << QStringLiteral("a\rb\nc") << QStringLiteral("a b c") << QStringLiteral("a b c");
    QTest::newRow("other controls") << QStringLiteral("a\tb") + QChar(1) + QChar(0x1f)
                                    << QStringLiteral("a b  ") << QStringLiteral("a b  ");
    QTest::newRow("GBK") << QStringLiteral("断层") << QStringLiteral("断层")
                         << QStringLiteral("断层");
    // Characters that GBK cannot hold are written as \U+ with four hexadecimal digits, which the
    // reader turns back into the character.
    QTest::newRow("beyond GBK") << QStringLiteral("\u9FA6\u9FFF\uAC00\u00A5")
                                << QStringLiteral("\\U+9FA6\\U+9FFF\\U+AC00\\U+00A5")
                                << QStringLiteral("\u9FA6\u9FFF\uAC00\u00A5");
    // Four hexadecimal digits cannot express such a character, so a single question mark replaces
    // it, one for the pair of UTF-16 units and not one for each.
    QTest::newRow("beyond the basic plane")
        << QStringLiteral("a\U0001F600b") << QStringLiteral("a?b") << QStringLiteral("a?b");
    // Default-ignorable characters, which the codec drops instead of marking.
    QTest::newRow("soft hyphen, zero-width and direction marks")
        << QStringLiteral("a\u00ADb\u200Bc\u200Fd\u202Ae\u2060f\u206Fg")
        << QStringLiteral("a\\U+00ADb\\U+200Bc\\U+200Fd\\U+202Ae\\U+2060f\\U+206Fg")
        << QStringLiteral("a\u00ADb\u200Bc\u200Fd\u202Ae\u2060f\u206Fg");
    QTest::newRow("variation selector and byte-order mark")
        << QStringLiteral("断\uFE00层\uFE0F\uFEFF")
        << QStringLiteral("断\\U+FE00层\\U+FE0F\\U+FEFF")
        << QStringLiteral("断\uFE00层\uFE0F\uFEFF");
    QTest::newRow("other default-ignorables")
        << QStringLiteral("\u034F\u061C\u115F\u1160\u17B4\u180B\u3164\uFFA0\uFFF0")
        << QStringLiteral("\\U+034F\\U+061C\\U+115F\\U+1160\\U+17B4\\U+180B\\U+3164"
                          "\\U+FFA0\\U+FFF0")
        << QStringLiteral("\u034F\u061C\u115F\u1160\u17B4\u180B\u3164\uFFA0\uFFF0");
    QTest::newRow("default-ignorable beyond the basic plane")
        << QStringLiteral("a\U000E0001b\U0001D173c") << QStringLiteral("a?b?c")
        << QStringLiteral("a?b?c");
    // Escapes typed by the user are passed on unchanged. The reader therefore decodes \U+4E2D to
    // 中, and the shown text differs from the typed one.
    QTest::newRow("escape and code typed")
        << QStringLiteral("\\U+4E2D%%c") << QStringLiteral("\\U+4E2D%%c")
        << QStringLiteral("中%%c");
}

// The full label of the fault carries its note; the drawing keeps its
// entities whatever the note holds.
void TestCad::notesInLabels()
{
    QFETCH(QString, notes);
    QFETCH(QString, written);
    QFETCH(QString, shown);

    DataCenter data;
    fillDocument(data, true, 2);
    // Plane 2 is the fault, whose full label holds the note between brackets.
    data.planes[1].notes = notes;
    const QJsonObject drawing = readBack(writeDrawing(data));
    QVERIFY(!drawing.isEmpty());
    const QJsonArray entities = entitiesFrom(drawing, 52);
    const QString label = QStringLiteral("2(%1):200.5°∠30°");
    QCOMPARE(texts(entities),
             QStringList({ "边坡:0°∠45°", "1(节理):90°∠45°", label.arg(written), "" }));
    QCOMPARE(texts(entities, "shown"),
             QStringList({ "边坡:0°∠45°", "1(节理):90°∠45°", label.arg(shown), "" }));

    DataCenter plain;
    fillDocument(plain, true, 2);
    const QJsonObject plainDrawing = readBack(writeDrawing(plain, QStringLiteral("plain.dxf")));
    QCOMPARE(entitiesFrom(drawing, 0).size(), entitiesFrom(plainDrawing, 0).size());
}

void TestCad::entitiesCarryTheirLineTypesAndColours()
{
    DataCenter data;
    fillDocument(data, true, 2);
    // One colour per kind: the joint, plane 1, gets 5 and the fault, plane 2, gets 1. The 6
    // belongs to neither of them.
    data.cadColors = { { 5, 6, 1 } };
    const QJsonObject drawing = readBack(writeDrawing(data));
    QVERIFY(!drawing.isEmpty());
    QVERIFY(drawing[QLatin1String("linetypes")].toArray().contains(QStringLiteral("CPTYBP")));
    QVERIFY(drawing[QLatin1String("styles")].toArray().contains(QStringLiteral("CPTYZT")));

    const QJsonArray all = drawing[QLatin1String("entities")].toArray();
    for (const QJsonValue &entity : all) {
        QCOMPARE(entity[QLatin1String("layer")].toString(), QStringLiteral("KSCPTY"));
        if (entity[QLatin1String("type")].toString() == QLatin1String("TEXT"))
            QCOMPARE(entity[QLatin1String("style")].toString(), QStringLiteral("CPTYZT"));
    }
    const QJsonArray net = entitiesFrom(drawing, 52);
    // slope arc, slope label, plane 1 arc, mark, label, plane 2 arc, mark, label,
    // the two lines of the wedge cross, wedge text
    QCOMPARE(net.size(), 11);
    const QJsonValue slope = net.at(0);
    QCOMPARE(slope[QLatin1String("type")].toString(), QStringLiteral("ARC"));
    QCOMPARE(slope[QLatin1String("linetype")].toString(), QStringLiteral("CPTYBP"));
    // In DXF, colour 256 means that the entity takes the colour of its layer.
    QCOMPARE(slope[QLatin1String("color")].toInt(), 256);
    QCOMPARE(slope[QLatin1String("start")].toDouble(), 45.0);
    QCOMPARE(slope[QLatin1String("end")].toDouble(), 135.0);
    // The slope label sits beyond the east end (1, 0), on the axis: above it.
    const QJsonValue slopeLabel = net.at(1);
    QCOMPARE(x(slopeLabel[QLatin1String("insert")]), 20 * 1.08);
    // Alignment 1 sets the bottom of the text on its insertion point, so the label stands above
    // it. Alignment 3, expected for plane 1 below, hangs the text from its top.
    QCOMPARE(slopeLabel[QLatin1String("valign")].toInt(), 1);

    const QJsonValue joint = net.at(2);
    QCOMPARE(joint[QLatin1String("linetype")].toString(), QStringLiteral("BYLAYER"));
    QCOMPARE(joint[QLatin1String("color")].toInt(), 5);
    QCOMPARE(joint[QLatin1String("start")].toDouble(), 315.0);
    // 315 + 90 = 405 is brought back into the range below 360.
    QCOMPARE(joint[QLatin1String("end")].toDouble(), 45.0);
    QCOMPARE(net.at(3)[QLatin1String("color")].toInt(), 5);
    // Plane 1 ends at (0, 1) and (0, -1): the end (0, 1) is not strictly further east.
    QCOMPARE(net.at(4)[QLatin1String("valign")].toInt(), 3);

    const QJsonValue fault = net.at(5);
    QCOMPARE(fault[QLatin1String("color")].toInt(), 1);
    QCOMPARE(fault[QLatin1String("start")].toDouble(), 300.0);
    QCOMPARE(fault[QLatin1String("end")].toDouble(), 40.0);
    // Its label anchors at the end (0.6, 0.8), further east than the start.
    QVERIFY(nearly(net.at(7)[QLatin1String("insert")], 20 * (0.6 + 0.08), 20 * 0.8));

    const QJsonValue crossArm = net.at(8);
    QCOMPARE(crossArm[QLatin1String("type")].toString(), QStringLiteral("LINE"));
    QCOMPARE(crossArm[QLatin1String("color")].toInt(), 1);
    QCOMPARE(crossArm[QLatin1String("linetype")].toString(), QStringLiteral("BYLAYER"));

    // A kind outside the table draws by layer.
    data.planes[0].type = 7;
    const QJsonObject oddDrawing = readBack(writeDrawing(data));
    QVERIFY(!oddDrawing.isEmpty());
    const QJsonArray odd = entitiesFrom(oddDrawing, 52);
    QCOMPARE(odd.at(2)[QLatin1String("color")].toInt(), 256);
    // An unknown kind is still labelled 节理 like a joint; it is the colour that falls back to the
    // layer.
    QCOMPARE(odd.at(4)[QLatin1String("text")].toString(), QStringLiteral("1(节理):90°∠45°"));
}

void TestCad::sizesFollowRadiusAndTextHeight()
{
    DataCenter data;
    fillDocument(data, false, 1);
    fillPoleZones(data);
    data.cadRadius = 50;
    data.cadTextHeight = 5;
    const QJsonObject drawing = readBack(writeDrawing(data));
    QVERIFY(!drawing.isEmpty());
    const QJsonArray all = drawing[QLatin1String("entities")].toArray();

    QCOMPARE(all.at(0)[QLatin1String("radius")].toDouble(), 50.0);
    // With a text height of 5, the letters take 0.6 of it and the azimuths 0.5.
    QCOMPARE(all.at(39)[QLatin1String("height")].toDouble(), 3.0); // letter "O"
    QCOMPARE(all.at(44)[QLatin1String("height")].toDouble(), 2.5); // azimuth "60"
    // "60" stands at 30° counterclockwise from east. Turned by 30 − 90 = −60, written as 300, its
    // upper edge faces outwards.
    QCOMPARE(all.at(44)[QLatin1String("rotation")].toDouble(), 300.0);
    // Ticks: every 30° from 0.95 R, else from 0.975 R.
    QCOMPARE(x(all.at(1)[QLatin1String("from")]), 47.5);
    QVERIFY(nearly(all.at(2)[QLatin1String("from")], 48.75 * std::cos(M_PI / 18),
                   48.75 * std::sin(M_PI / 18)));

    // In pole mode with numbers the order is slope arc, mark and number of each plane at 1 to 4,
    // the two cross lines at 5 and 6, and the wedge text at 7. The zones begin at 8.
    const QJsonArray net = entitiesFrom(drawing, 52);
    // The line type scale follows the radius: 2.0 at radius 50, and 0.8 at radius 20 in
    // entityListOfEmptyDocument(), which is R / 25 both times.
    QCOMPARE(net.at(0)[QLatin1String("ltscale")].toDouble(), 2.0); // slope
    QCOMPARE(net.at(1)[QLatin1String("type")].toString(), QStringLiteral("CIRCLE"));
    // The mark has a radius of 0.01 R and the number stands 0.02 R to the right of the pole.
    QCOMPARE(net.at(1)[QLatin1String("radius")].toDouble(), 0.5); // pole mark
    QVERIFY(nearly(net.at(1)[QLatin1String("center")], -50 * tan22, 0));
    QVERIFY(nearly(net.at(2)[QLatin1String("insert")], 50 * (-tan22 + 0.02), 0));
    // The wedge cross at the pole (−10, 10), half-size 1.
    const QJsonValue arm = net.at(5);
    // The first arm falls from upper left to lower right, each end 0.02 · 50 = 1 away from the
    // pole in x and in y.
    QVERIFY(nearly(arm[QLatin1String("from")], -11, 11));
    QVERIFY(nearly(arm[QLatin1String("to")], -9, 9));
    for (int i = 8; i < net.size(); ++i) {
        QCOMPARE(net.at(i)[QLatin1String("ltscale")].toDouble(), 0.25);
        QCOMPARE(net.at(i)[QLatin1String("linetype")].toString(), QStringLiteral("ACAD_ISO02W100"));
        QCOMPARE(net.at(i)[QLatin1String("color")].toInt(), 150);
    }
}

void TestCad::zonesAreTurnedAndMirrored()
{
    DataCenter data;
    fillDocument(data, false, 1);
    fillPoleZones(data);
    data.cadRadius = 50;
    const QJsonObject drawing = readBack(writeDrawing(data));
    QVERIFY(!drawing.isEmpty());
    // Skips the frame and the eight entities of slope, planes and wedge. What follows is the
    // friction circle, two rays, the envelope and the toppling zone.
    const QJsonArray zones = entitiesFrom(drawing, 52 + 8);
    QCOMPARE(zones.size(), 5);

    QCOMPARE(zones.at(0)[QLatin1String("type")].toString(), QStringLiteral("CIRCLE"));
    QCOMPARE(zones.at(0)[QLatin1String("radius")].toDouble(), 15.0);
    // Rays at the azimuths 0° and 60°.
    QVERIFY(nearly(zones.at(1)[QLatin1String("to")], 0, 50));
    // Azimuths run clockwise from north, so 60° at radius 50 ends at (50 sin 60°, 50 cos 60°),
    // about (43.3, 25).
    QVERIFY(nearly(zones.at(2)[QLatin1String("to")], 25 * std::sqrt(3.0), 25));

    // Envelope, axis towards 30°: the 3 stored points, then the mirror images
    // of the middle and first ones. (0.2, 0.8) goes to (10, −40) turned by
    // 150°; the mirror of (0.5, 0.5) to (−25, −25) turned.
    const QJsonArray envelope = zones.at(3)[QLatin1String("points")].toArray();
    QCOMPARE(zones.at(3)[QLatin1String("closed")], QJsonValue(false));
    QCOMPARE(envelope.size(), 5);
    QVERIFY(nearly(envelope.at(0), 0, 0));
    // (10, −40) turned by 150°: x = 10 cos 150° + 40 sin 150° = −8.66 + 20 and y = 10 sin 150° −
    // 40 cos 150° = 5 + 34.64.
    QVERIFY(nearly(envelope.at(2), 11.3397, 39.641));
    QVERIFY(nearly(envelope.at(3), 34.1506, 9.15064));
    QVERIFY(nearly(envelope.at(4), 0, 0));

    // Toppling zone, axis towards 210°: (0, 0.5) lands at (−12.5, −21.6506),
    // the centre in the middle, and the outline closes on its first point.
    const QJsonArray topple = zones.at(4)[QLatin1String("points")].toArray();
    QCOMPARE(zones.at(4)[QLatin1String("closed")], QJsonValue(false));
    // Three stored points again give five: the point at index 2 lies on the axis and is not
    // repeated, while indexes 3 and 4 mirror 1 and 0.
    QCOMPARE(topple.size(), 5);
    QVERIFY(nearly(topple.at(0), -12.5, -21.6506));
    QVERIFY(nearly(topple.at(2), 0, 0));
    QVERIFY(nearly(topple.at(4), -12.5, -21.6506));
    // (0.3, 0.4) → (15, −20) turned by −30°; its mirror (−15, −20) turned.
    QVERIFY(nearly(topple.at(1), 2.99038, -24.8205));
    // (−15, −20) turned by −30°: x = −12.99 − 10 and y = 7.5 − 17.32. A turn applied before the
    // mirroring would land elsewhere.
    QVERIFY(nearly(topple.at(3), -22.9904, -9.82051));
}

void TestCad::zoneCircleLimits_data()
{
    QTest::addColumn<double>("frictionRadius");
    QTest::addColumn<int>("circles");

    // The bound itself is excluded: 0.99999 draws nothing, 0.99998 still draws a circle. At the
    // other end, a radius of 0 counts as a circle to draw.
    QTest::newRow("limit") << 0.99999 << 0;
    QTest::newRow("primitive") << 1.0 << 0;
    QTest::newRow("inside") << 0.99998 << 1;
    QTest::newRow("pole friction 0") << 0.0 << 1;
}

void TestCad::zoneCircleLimits()
{
    QFETCH(double, frictionRadius);
    QFETCH(int, circles);

    DataCenter data;
    data.slope = northSlope();
    data.judgeZone.frictionRadius = frictionRadius;
    const QJsonObject drawing = readBack(writeDrawing(data));
    QVERIFY(!drawing.isEmpty());
    // Index 53 lies just past the slope arc. Nothing but the friction radius is set in the zone,
    // so what remains is the circle or nothing.
    const QJsonArray net = entitiesFrom(drawing, 53);
    QCOMPARE(net.size(), circles);
    if (circles)
        QCOMPARE(net.at(0)[QLatin1String("radius")].toDouble(), 20 * frictionRadius);
}

void TestCad::handSeedExceedsEveryHandle_data()
{
    QTest::addColumn<int>("planes");
    // Forty planes (a document file may hold more than eight) and their
    // 780 wedges take the handles well past 233 hexadecimal.
    QTest::newRow("40 planes") << 40;
    // The text of 4005 labelled wedges is encoded in several chunks.
    QTest::newRow("90 planes") << 90;
}

void TestCad::handSeedExceedsEveryHandle()
{
    QFETCH(int, planes);

    DataCenter data;
    // The label mode and the projection stay at the defaults of a new document, which draw great
    // circles with numbers and no slope label. The counts below depend on that.
    data.slope = northSlope();
    QStringList labels;
    for (int i = 1; i <= planes; ++i) {
        StructuralPlane plane = eastPlane();
        plane.id = i;
        data.planes.append(plane);
        labels << QString::number(i);
    }
    // The wedges go by the higher plane first: 1×2, then 1×3 and 2×3. The label list is built in
    // the same loop so that it has the drawing's order.
    for (int i = 1; i <= planes; ++i) {
        for (int j = 1; j < i; ++j) {
            StructuralPlane wedge = wedge12();
            // Plane 1 with plane 2 gives 102. The lower number can be told from the higher one as
            // long as planes stay below 100, which holds for both rows.
            wedge.id = 100 * j + i;
            data.wedges.append(wedge);
            labels << QStringLiteral("%1×%2").arg(j).arg(i);
        }
    }
    const QJsonObject drawing = readBack(writeDrawing(data));
    QVERIFY(!drawing.isEmpty());
    const QJsonArray all = drawing[QLatin1String("entities")].toArray();
    const int wedges = planes * (planes - 1) / 2;
    // The frame and the slope arc, then arc, mark and number per plane, then two lines and a text
    // per wedge. For 40 planes this is 52 + 1 + 120 + 2340 = 2513.
    const int entities = 52 + 1 + planes * 3 + wedges * 3;
    QCOMPARE(all.size(), entities);
    QCOMPARE(texts(entitiesFrom(drawing, 52)), labels);
    // The first entity has handle 37, so the last one of 2513 has 36 hexadecimal + 2513 = a07.
    // Four closing objects follow, up to a0b, and the seed is the next one, a0c.
    const int last = 0x36 + entities;
    QCOMPARE(all.last()[QLatin1String("handle")].toString().toLower(), QString::number(last, 16));
    QCOMPARE(drawing[QLatin1String("handseed")].toString().toLower(),
             QString::number(last + 5, 16));

    // No entity takes a handle of the templates, and the seed is above them all.
    const QList<int> handles = handlesOf(scratch.filePath(QStringLiteral("net.dxf")));
    // A set drops duplicates, so equal sizes mean that no handle occurs twice in the file.
    QCOMPARE(QSet<int>(handles.begin(), handles.end()).size(), handles.size());
    QCOMPARE(*std::max_element(handles.begin(), handles.end()), last + 4);
}

void TestCad::textIsEncodedAsAWholeWhateverItsChunks_data()
{
    QTest::addColumn<QString>("label");
    QTest::newRow("GBK") << QStringLiteral("边坡:120°∠45°");
    QTest::newRow("beyond GBK") << QStringLiteral("\uAC00\u9FA6");
    QTest::newRow("beyond the basic plane") << QStringLiteral("a\U0001F600b");
}

// Whatever the chunk length, the chunks come out as the whole text would.
void TestCad::textIsEncodedAsAWholeWhateverItsChunks()
{
    QFETCH(QString, label);

    // Gives the same entities to whichever sink it is handed, so that any difference in the output
    // comes from the chunking.
    const auto draw = [&label](DxfSink &sink) {
        for (int i = 0; i < 4; ++i) {
            sink.text(QPointF(i, -i), 2.5, label + QString::number(i), 0, 1, 0);
            sink.cross(QPointF(i, i), 20);
        }
    };
    QString whole;
    QTextStream out(&whole);
    // Both sinks start counting after the same handle; otherwise the handles in the two outputs
    // would differ and the comparison would fail.
    DxfSink wholeSink(out, MakeDxf::lastTemplateHandle);
    draw(wholeSink);
    // The stream may hold back part of its output, so it is flushed before the string is read.
    out.flush();
    const QByteArray expected = MakeDxf::encode(whole);

    // Length 1 sets a boundary after every UTF-16 unit, also between the two halves of a character
    // beyond the basic plane. The greatest length exceeds the text, so no chunk fills up before
    // the end.
    for (int chunkLength = 1; chunkLength <= whole.size() + 1; ++chunkLength) {
        EncodedText text(MakeDxf::encode, chunkLength);
        DxfSink sink(text, MakeDxf::lastTemplateHandle);
        draw(sink);
        QVERIFY2(text.bytes() == expected, qPrintable(QString::number(chunkLength)));
    }
}

void TestCad::analysedDocument_data()
{
    QTest::addColumn<bool>("upperMode");
    QTest::addColumn<bool>("bigCircle");
    QTest::newRow("upper, great circles") << true << true;
    QTest::newRow("lower, great circles") << false << true;
    QTest::newRow("upper, poles") << true << false;
}

// The whole path through the stereonet geometry and the zone builders:
// whatever their conventions, great circles end on the primitive, the dip
// mark lies on its arc, and the window rays flank the sliding direction.
void TestCad::analysedDocument()
{
    QFETCH(bool, upperMode);
    QFETCH(bool, bigCircle);

    DataCenter data;
    data.baseInfo.UpperMode = upperMode;
    data.baseInfo.BigCircle = bigCircle;
    data.baseInfo.ShowMark = 1;
    data.slope.direction = 120;
    data.slope.angle = 60;
    // Makes sure that the geometry comes from computeSlopeGeometry() below, whose success is then
    // read from the same flag.
    data.slope.calculated = false;
    const double planes[][2] = { { 110, 40 }, { 160, 55 }, { 70, 50 } };
    for (int i = 0; i < 3; ++i) {
        StructuralPlane plane;
        plane.id = i + 1;
        plane.direction = planes[i][0];
        plane.angle = planes[i][1];
        data.planes.append(plane);
    }
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
    if (!data.slope.calculated || !data.planes.first().calculated)
        QSKIP("needs the stereonet geometry of the core");
    // Has to be cleared before recalculate(), which is expected to produce the wedges and zones
    // checked from here on. Three planes give 3 · 2 / 2 = 3 wedges.
    data.analysisOff = false;
    data.recalculate();
    QCOMPARE(data.wedges.size(), 3);

    const int radius = 50;
    data.cadRadius = radius;
    const QJsonObject drawing = readBack(writeDrawing(data));
    QVERIFY(!drawing.isEmpty());
    // From the counts below, 22 entities remain with great circles and 20 with poles.
    const QJsonArray net = entitiesFrom(drawing, 52);
    const auto length = [](double dx, double dy) { return std::hypot(dx, dy); };

    // slope arc; per plane arc, mark, number (circles) or mark, number (poles);
    // per wedge two lines and a text; friction circle, two rays[, envelope]
    QCOMPARE(net.size(), 1 + (bigCircle ? 9 : 6) + 9 + 3 + (bigCircle ? 0 : 1));
    if (bigCircle) {
        for (int i = 0; i < 3; ++i) {
            // Index 0 is the slope arc, then arc, mark and number repeat, so the arcs stand at 1,
            // 4 and 7.
            const QJsonValue arc = net.at(1 + 3 * i);
            QCOMPARE(arc[QLatin1String("type")].toString(), QStringLiteral("ARC"));
            const double cx = x(arc[QLatin1String("center")]);
            const double cy = arc[QLatin1String("center")].toArray().at(1).toDouble();
            const double r = arc[QLatin1String("radius")].toDouble();
            for (const char *end : { "start", "end" }) {
                // The end point is rebuilt from centre, radius and angle, and its distance from
                // the origin compared with the net's radius. The tolerance of 0.001 R is 0.05
                // here.
                const double a = qDegreesToRadians(arc[QLatin1String(end)].toDouble());
                QVERIFY2(std::abs(length(cx + r * std::cos(a), cy + r * std::sin(a)) - radius)
                             < 1e-3 * radius,
                         end);
            }
            // The dip mark follows its arc. Lying on the arc means being one arc radius away from
            // the arc's centre, not from the origin.
            const QJsonValue mark = net.at(2 + 3 * i)[QLatin1String("center")];
            QVERIFY(std::abs(length(x(mark) - cx, mark.toArray().at(1).toDouble() - cy) - r)
                    < 1e-3 * radius);
        }
    }

    // The rays end on the primitive, β = 30° either side of the direction in
    // which the dip lines (great circles) or poles of sliding planes fall.
    const int raysAt = net.size() - (bigCircle ? 2 : 3);
    // Dip lines in the upper hemisphere and poles in the lower one fall opposite the dip
    // direction, at 120 + 180 = 300°. The other two combinations fall on the dip side, at 120°.
    const double sliding = bigCircle == upperMode ? 120 + 180 : 120;
    QList<double> azimuths;
    for (int i = raysAt; i < raysAt + 2; ++i) {
        const QJsonValue to = net.at(i)[QLatin1String("to")];
        const double ty = to.toArray().at(1).toDouble();
        QVERIFY(std::abs(length(x(to), ty) - radius) < 1e-3 * radius);
        // With x as the first argument, atan2 measures clockwise from north, as azimuths do.
        const double azimuth = qRadiansToDegrees(std::atan2(x(to), ty));
        // Brings the difference into −180 to 180. For a ray at −90° and sliding at 300°: −90 − 300
        // + 720 + 180 = 510, modulo 360 is 150, minus 180 is −30. The added 720 keeps the argument
        // of fmod positive.
        azimuths.append(std::fmod(azimuth - sliding + 720 + 180, 360) - 180);
    }
    // Sorted so that the check does not depend on which ray is drawn first.
    std::sort(azimuths.begin(), azimuths.end());
    QVERIFY2(std::abs(azimuths[0] + 30) < 1e-3 && std::abs(azimuths[1] - 30) < 1e-3,
             qPrintable(QStringLiteral("%1 %2").arg(azimuths[0]).arg(azimuths[1])));
    if (!bigCircle)
        QCOMPARE(net.last()[QLatin1String("points")].toArray().size(), 2 * 91 - 1);
}

void TestCad::replacesWhatStandsAtTheTarget_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("written");
    QTest::newRow("link to another file") << "symlink" << true;
    QTest::newRow("dangling link") << "dangling" << true;
    QTest::newRow("fifo") << "fifo" << true;
    QTest::newRow("second name of a file") << "hardlink" << true;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("missing folder") << "missing" << false;
}

// Whatever another user might plant at the fixed file name is replaced, never
// written through; what cannot be replaced makes the export fail.
void TestCad::replacesWhatStandsAtTheTarget()
{
    QFETCH(QString, kind);
    QFETCH(bool, written);

    // The kind is part of both names, because the rows share one scratch folder and would
    // otherwise meet each other's links.
    const QString victim = scratch.filePath(QStringLiteral("victim-") + kind);
    const QString target = scratch.filePath(QStringLiteral("Strelk-") + kind + ".dxf");
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const QByteArray targetName = QFile::encodeName(target);
    if (kind == QLatin1String("symlink"))
        QVERIFY(QFile::link(victim, target));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(::symlink(QFile::encodeName(victim + ".new").constData(), targetName) == 0);
    else if (kind == QLatin1String("fifo"))
        QVERIFY(::mkfifo(targetName.constData(), 0600) == 0);
    else if (kind == QLatin1String("hardlink"))
        QVERIFY(::link(QFile::encodeName(victim).constData(), targetName.constData()) == 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(target));

    DataCenter data;
    data.slope = northSlope();
    const QString path = kind == QLatin1String("missing")
        ? scratch.filePath(QStringLiteral("no/such/folder/net.dxf"))
        : target;
    // An export that opened the fifo itself for writing would block at this call, since nothing
    // reads from it.
    QCOMPARE(data.writeDxf(path), written);

    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Writing through the symbolic link or into the hard link would have changed this content, and
    // following the dangling link would have created the ".new" file.
    QCOMPARE(file.readAll(), QByteArray("keep me"));
    QVERIFY(!QFileInfo::exists(victim + ".new"));
    if (written) {
        struct stat status;
        // lstat() looks at the name itself. stat() would follow a link that had survived and
        // report the regular file behind it.
        QCOMPARE(::lstat(targetName.constData(), &status), 0);
        QVERIFY(S_ISREG(status.st_mode));
        // One link means that the drawing is a file of its own and no longer a second name of the
        // victim. The mask 077 asks that group and others have no access at all.
        QCOMPARE(int(status.st_nlink), 1);
        QCOMPARE(int(status.st_mode & 077), 0);
        QCOMPARE(readBack(target)[QLatin1String("entities")].toArray().size(), 53);
    }
}

void TestCad::rewritesItsOwnFile()
{
    DataCenter data;
    fillDocument(data, true, 3);
    const QString path = writeDrawing(data, QStringLiteral("again.dxf"));
    QVERIFY(!path.isEmpty());
    const qint64 full = QFileInfo(path).size();
    data.planes.clear();
    data.wedges.clear();
    QCOMPARE(writeDrawing(data, QStringLiteral("again.dxf")), path);
    // The second drawing is much shorter, so a smaller file shows that nothing of the first one is
    // left at its end.
    QVERIFY(QFileInfo(path).size() < full);
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    const QJsonObject drawing = readBack(path);
    // The frame, the slope arc and the slope label, which mode 3 draws.
    QCOMPARE(drawing[QLatin1String("entities")].toArray().size(), 54);
}

void TestCad::entityListMatchesTheDrawing_data()
{
    QTest::addColumn<bool>("bigCircle");
    QTest::addColumn<int>("showMark");
    QTest::newRow("circles, full") << true << 3;
    QTest::newRow("circles, numbers") << true << 1;
    QTest::newRow("poles, none") << false << 0;
}

void TestCad::entityListMatchesTheDrawing()
{
    QFETCH(bool, bigCircle);
    QFETCH(int, showMark);

    DataCenter data;
    fillDocument(data, bigCircle, qint16(showMark));
    fillPoleZones(data);
    // The zone keeps a mode of its own, set to poles by fillPoleZones(), and has to agree with the
    // document's.
    data.judgeZone.bigCircle = bigCircle;
    data.cadRadius = 50;

    const EntityList list = parseEntityList(entityListOf(data));
    QVERIFY(list.wellFormed);
    QCOMPARE(list.rootName, QStringLiteral("entities"));
    QCOMPARE(list.version, QStringLiteral("1.0"));

    const QJsonObject drawing = readBack(writeDrawing(data));
    QVERIFY(!drawing.isEmpty());
    // Both outputs come from the same unchanged document, so they must agree entity by entity,
    // frame included.
    compareListWithDrawing(list, drawing[QLatin1String("entities")].toArray());
}

void TestCad::storedGeometryOffTheNet_data()
{
    QTest::addColumn<QByteArray>("geometry");
    QTest::addColumn<bool>("bigCircle");
    // Builds a complete set of geometry elements with the same number in each place, so that
    // whichever value an export might pick up is out of range.
    const auto everywhere = [](const QByteArray &n) {
        const QByteArray point = " x=\"" + n + "\" y=\"" + n + "\"/>";
        return "<StartPoint" + point + "<MidPoint" + point + "<EndPoint" + point + "<PolePoint"
            + point + "<CenterPoint" + point + "<CircleRadius radius=\"" + n
            + "\"/><StartAngle angle=\"" + n + "\"/><SpanRadius angle=\"" + n + "\"/>";
    };
    QTest::newRow("1e308, great circles") << everywhere("1e308") << true;
    QTest::newRow("-1e308, great circles") << everywhere("-1e308") << true;
    QTest::newRow("1e308, poles") << everywhere("1e308") << false;
    QTest::newRow("NaN") << everywhere("nan") << true;
    // Finite numbers this time. The centre lies as far out as the radius is long, so the short arc
    // around 180° passes through the middle of the net.
    QTest::newRow("just beyond the steepest circle")
        << QByteArray("<CenterPoint x=\"636.7\" y=\"0\"/><CircleRadius radius=\"636.7\"/>"
                      "<StartAngle angle=\"179.9\"/><SpanRadius angle=\"0.2\"/>")
        << true;
}

// A document file may mark any geometry as calculated. The DXF and the DWG
// copy both draw the records' own projections, in finite numbers that the
// DWG library takes.
void TestCad::storedGeometryOffTheNet()
{
    QFETCH(QByteArray, geometry);
    QFETCH(bool, bigCircle);
    // Claims that the stored values are computed ones, for the slope and both planes alike.
    const QByteArray stored = geometry + "<Calculate calculated=\"true\"/>";
    QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DipData>"
                      "<FileVer version=\"2.0\"/><BaseInfo><BigCircle>"
        + QByteArray(bigCircle ? "true" : "false")
        + "</BigCircle><ShowMark>3</ShowMark><Topple>true</Topple></BaseInfo>"
          "<Slopes><Slope id=\"0\" direction=\"30\" angle=\"50\" type=\"1\" notes=\"\">"
        + stored
        + "</Slope></Slopes><Dips>"
          "<Dip id=\"1\" direction=\"120\" angle=\"40\" type=\"2\" notes=\"\">"
        + stored + "</Dip><Dip id=\"2\" direction=\"200\" angle=\"60\" type=\"4\" notes=\"\">"
        + stored + "</Dip></Dips></DipData>\n";
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    DataCenter data;
    QVERIFY(data.readDocument(&buffer));
    // The same steps as for a document entered by hand. The radii expected at the end follow from
    // the dips, so the stored values must not survive into the drawing.
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
    data.analysisOff = false;
    data.recalculate();
    data.cadRadius = 50;

    const QString path = writeDrawing(data);
    QFile dxf(path);
    QVERIFY(dxf.open(QIODevice::ReadOnly));
    // Comparing with an empty list makes a failure show the line and the value concerned.
    QCOMPARE(notFiniteReals(dxf.readAll()), QStringList());
    const QByteArray list = entityListOf(data);
    dwg::Drawing dwgDrawing;
    // The list is also given to the relay's own parser, into a drawing set up by InitCaddoc().
    // Well-formed XML alone would not show that its numbers are accepted.
    const ACadLib::ClassCad cad;
    cad.InitCaddoc(dwgDrawing);
    QVERIFY(cad.ParseXml(QString::fromUtf8(list), dwgDrawing));

    const QJsonObject drawing = readBack(path);
    QVERIFY(!drawing.isEmpty());
    const QJsonArray drawn = drawing[QLatin1String("entities")].toArray();
    compareListWithDrawing(parseEntityList(list), drawn);

    // A great circle of dip d has the radius R / cos d; a pole lies R tan(d / 2)
    // from the centre. Slope 50°, planes 40° and 60°.
    QList<double> arcs;
    QList<double> poles;
    for (const QJsonValue &entity : entitiesFrom(drawing, 52)) {
        const QString type = entity[QLatin1String("type")].toString();
        // Colour 150 belongs to the zones, so leaving it out keeps the friction circle from being
        // counted as a pole.
        if (type == QLatin1String("ARC"))
            arcs.append(entity[QLatin1String("radius")].toDouble());
        else if (type == QLatin1String("CIRCLE") && entity[QLatin1String("color")].toInt() != 150)
            poles.append(std::hypot(entity[QLatin1String("center")][0].toDouble(),
                                    entity[QLatin1String("center")][1].toDouble()));
    }
    // With R = 50 the radii are about 77.79 for 50°, 65.27 for 40° and 100 for 60°. The poles lie
    // about 18.20 and 28.87 from the centre.
    const auto circleRadius = [](double dip) { return 50 / std::cos(qDegreesToRadians(dip)); };
    const auto poleDistance = [](double dip) { return 50 * std::tan(qDegreesToRadians(dip / 2)); };
    // The slope is drawn as an arc in both modes, the planes in great circle mode alone.
    QCOMPARE(arcs.size(), bigCircle ? 3 : 1);
    QVERIFY(nearly(arcs.at(0), circleRadius(50)));
    if (bigCircle) {
        QVERIFY(nearly(arcs.at(1), circleRadius(40)));
        QVERIFY(nearly(arcs.at(2), circleRadius(60)));
    } else {
        QCOMPARE(poles.size(), 2);
        QVERIFY(nearly(poles.at(0), poleDistance(40)));
        QVERIFY(nearly(poles.at(1), poleDistance(60)));
    }
}

void TestCad::entityListOfEmptyDocument()
{
    DataCenter data;
    data.slope = northSlope();
    // Mode 2 gives the slope its label, which adds the second element after the frame.
    data.baseInfo.ShowMark = 2;
    const EntityList list = parseEntityList(entityListOf(data));
    QVERIFY(list.wellFormed);
    // 52 frame elements, the slope arc and its label; no zones before an analysis.
    QCOMPARE(list.elements.size(), 54);
    QCOMPARE(list.elements.at(0).name, QStringLiteral("circle"));
    for (int i = 1; i <= 38; ++i)
        QCOMPARE(list.elements.at(i).name, QStringLiteral("line"));
    for (int i = 39; i < 52; ++i)
        QCOMPARE(list.elements.at(i).name, QStringLiteral("text"));
    // The vertical arm of the centre cross runs upwards here.
    QCOMPARE(attribute(list.elements.at(38).child(QStringLiteral("Point"), 0), "y"), -2.0);
    QCOMPARE(attribute(list.elements.at(38).child(QStringLiteral("Point"), 1), "y"), 2.0);
    // Azimuth label "60" turned by 300°, in radians.
    QCOMPARE(list.elements.at(44).text(QStringLiteral("Txt")), QStringLiteral("60"));
    // 300 · π / 180, printed with six significant digits.
    QCOMPARE(attribute(list.elements.at(44).child(QStringLiteral("Align")), "rotate"), 5.23599);

    const Element &slope = list.elements.at(52);
    QCOMPARE(slope.name, QStringLiteral("arc"));
    // The slope arc from 45° to 135° in radians.
    QCOMPARE(attribute(slope.child(QStringLiteral("Angle")), "a1"), 0.785398);
    QCOMPARE(attribute(slope.child(QStringLiteral("Angle")), "a2"), 2.35619);
    QCOMPARE(attribute(slope.child(QStringLiteral("Property")), "type"), 1.0);
    // The dash scale for the default radius, 20 / 25.
    QCOMPARE(attribute(slope.child(QStringLiteral("Property")), "scale"), 0.8);
    QCOMPARE(list.elements.at(53).text(QStringLiteral("Txt")), QStringLiteral("边坡:0°∠45°"));
}

void TestCad::entityListEscapesLabels()
{
    DataCenter data;
    fillDocument(data, true, 2);
    data.planes[1].notes = QStringLiteral("A&B<C");
    const QByteArray xml = entityListOf(data);
    // The raw text is checked as well as the parsed one: the first shows that the special
    // characters are escaped, the second that they are escaped once and not twice.
    QVERIFY(xml.contains("2(A&amp;B&lt;C):200.5°∠30°"));
    const EntityList list = parseEntityList(xml);
    QVERIFY(list.wellFormed);
    QStringList labels;
    for (const Element &element : list.elements)
        if (element.name == QLatin1String("text"))
            labels.append(element.text(QStringLiteral("Txt")));
    QVERIFY(labels.contains(QStringLiteral("2(A&B<C):200.5°∠30°")));

    // The arc passing 360° ends at 40°: 0.698132 rad.
    const Element &fault = list.elements.at(52 + 5);
    QCOMPARE(fault.name, QStringLiteral("arc"));
    QCOMPARE(attribute(fault.child(QStringLiteral("Angle")), "a1"), 5.23599);
    QCOMPARE(attribute(fault.child(QStringLiteral("Angle")), "a2"), 0.698132);
}

void TestCad::entityListLabelsInPoleModeZero()
{
    DataCenter data;
    fillDocument(data, false, 0);
    const EntityList list = parseEntityList(entityListOf(data));
    QStringList names;
    for (int i = 52; i < list.elements.size(); ++i)
        names.append(list.elements.at(i).name);
    // Labels without content still produce text elements, one per plane and one for the wedge.
    // Leaving them out would break the match with the DXF, which keeps them too.
    QCOMPARE(names,
             QStringList({ "arc", "circle", "text", "circle", "text", "line", "line", "text" }));
    for (int i = 52; i < list.elements.size(); ++i)
        if (list.elements.at(i).name == QLatin1String("text"))
            QVERIFY(list.elements.at(i).text(QStringLiteral("Txt")).isEmpty());
    // Wedge cross: red, half-size 0.02 R around the pole (−4, 4).
    const Element &arm = list.elements.at(57);
    QCOMPARE(attribute(arm.child(QStringLiteral("Point"), 0), "x"), -4.4);
    QCOMPARE(attribute(arm.child(QStringLiteral("Point"), 0), "y"), 4.4);
    QCOMPARE(attribute(arm.child(QStringLiteral("Property")), "color"), 1.0);
}

void TestCad::libraryFailuresGiveMessages()
{
    const MakeDwg dwg;
    // A precondition for the calls below, so that their failures come from the library and not
    // from the environment.
    QVERIFY(dwg.checkRuntime());
    const QString path = scratch.filePath(QStringLiteral("never.dwg"));

    QString failure;
    // No library lies at this path, which gives the message that the file cannot be found.
    QVERIFY(!dwg.callDwgLibrary({ scratch.filePath(QStringLiteral("DwgRelay")) }, path, &failure));
    QCOMPARE(failure, QStringLiteral("无法找到DwgRelay.dll文件"));

    failure.clear();
    // This library loads but does not export the function, so the message is the general one for a
    // failed drawing, and nothing is written.
    QVERIFY(!dwg.callDwgLibrary({ QStringLiteral(STRELK_NOSYMBOL_LIBRARY) }, path, &failure));
    QCOMPARE(failure, QStringLiteral("生成图形文件失败"));
    QVERIFY(!QFileInfo::exists(path));

    // Found beside the program, before any other on the library path.
    failure.clear();
    QVERIFY(dwg.libraryCandidates().first().startsWith(QCoreApplication::applicationDirPath()));
    // Without a list, the call goes through libraryCandidates() itself. The library there copies
    // whatever the clipboard holds, so the file's existence is checked and not its content.
    QVERIFY(dwg.callDwgLibrary(path, &failure));
    QVERIFY(failure.isEmpty());
    QVERIFY(QFileInfo::exists(path));
}

void TestCad::libraryRefusalLeavesListOnClipboard()
{
    DataCenter data;
    fillDocument(data, true, 1);
    QString failure;
    // The library refuses this file name before it writes anything. A false result with an empty
    // message is how a refusal differs from a library that cannot be found or used.
    QVERIFY(!data.copyToDwg(scratch.filePath(QStringLiteral("refuse.dwg")), &failure));
    QVERIFY(failure.isEmpty()); // the library ran and said no: nothing more to show
    // The list must outlive the refusal, so that it can still be examined or used from the
    // clipboard.
    const QString text = QGuiApplication::clipboard()->text();
    QVERIFY(text.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    // The frame, the slope arc, then arc, mark and number for two planes, and two lines with a
    // text for the wedge. Mode 1 draws no slope label.
    QCOMPARE(parseEntityList(text.toUtf8()).elements.size(), 52 + 1 + 6 + 3);
}

// The clipboard needs a GUI application object, which this macro creates before it runs the slots.
QTEST_MAIN(TestCad)
#include "tst_cad.moc"
