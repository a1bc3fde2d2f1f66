/*
 * Writes documents with DataCenter::writeDocument() and reads them, or hand-made and damaged ones,
 * back with readDocument(), checking what is kept, replaced, defaulted or refused. Most tests go
 * through in-memory buffers by way of written() and readInto(); the size tests use a real file and
 * PipeSource, a sequential device that counts what the reader takes. Reading and projecting are
 * separate steps: after readDocument() a test calls computeSlopeGeometry() and
 * computePlaneGeometry(), which keep geometry marked as calculated, and then recalculate() with
 * analysisOff cleared. The limits on size, text, attributes and nesting are tried exactly at the
 * limit and one beyond it.
 */
#include "common/largedocument.h"
#include "core/datacenter.h"
#include "core/stereonetgeometry.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

StructuralPlane makePlane(qint32 id, double direction, double dip, int type = Joint,
                          const QString &notes = QString())
{
    StructuralPlane plane;
    plane.id = id;
    plane.direction = direction;
    plane.angle = dip;
    plane.type = type;
    plane.notes = notes;
    return plane;
}

// QBuffer writes straight into `bytes`, so the array is complete once writeDocument() returns,
// without closing the buffer.
QByteArray written(DataCenter &data)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    data.writeDocument(&buffer);
    return bytes;
}

// QBuffer wants a byte array it could modify, hence the copy, which costs little because
// QByteArray shares its data until written. The model is not reset first: what the file leaves out
// stays as it was in `data`.
bool readInto(DataCenter &data, const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return data.readDocument(&buffer);
}

// A document file around the given BaseInfo children and Dip elements.
QByteArray documentWith(const QByteArray &baseInfo, const QByteArray &dips,
                        const QByteArray &version = "2.0")
{
    // The fragments go in unescaped, so the caller decides whether the result is well-formed.
    // FileVer stands first, so that a refused version stops the reader before any content.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DipData>\n<FileVer version=\"" + version
        + "\"/>\n<BaseInfo>" + baseInfo + "</BaseInfo>\n<Dips>" + dips + "</Dips>\n</DipData>\n";
}

// The largest document file, the longest text or attribute value, the most
// attributes on one element and the deepest nesting read.
const qint64 maxDocumentBytes = 16 * 1024 * 1024;
// The limits are repeated here on purpose as plain numbers: the tests check one value at the limit
// and one above it, so a change of the reader's limits has to be made here as well.
const int maxTextLength = 65536;
const int maxAttributes = 32;
const int maxDepth = 16;

// A Dip element of `count` attributes: a record's five, then extra ones.
QByteArray dipWithAttributes(int count, const QByteArray &notes = "notes=\"n\"")
{
    // `notes` must hold exactly one attribute, as it counts as the fifth of the record's own. For
    // a count of 32 the loop adds extra5 to extra31, which is 27 more.
    QByteArray dip = "<Dip id=\"1\" direction=\"10\" angle=\"40\" type=\"2\" " + notes;
    for (int i = 5; i < count; ++i)
        dip += " extra" + QByteArray::number(i) + "=\"1\"";
    return dip + "/>";
}

// A Dip element with elements nested in it down to `depth` (DipData is 1).
QByteArray dipNestedTo(int depth, const QByteArray &innermost = "<a/>")
{
    // For a depth of 16 this gives 12 nested elements on levels 4 to 15, with the innermost one on
    // level 16. The depth must be at least 4.
    const int levels = depth - 4; // DipData, Dips, Dip and the innermost
    return "<Dip id=\"1\">" + QByteArray("<a>").repeated(levels) + innermost
        + QByteArray("</a>").repeated(levels) + "</Dip>";
}

// Serves its bytes as a pipe does: sequential, of unknown size, at most
// `chunk` bytes a read, counting what the reader took.
class PipeSource : public QIODevice
{
public:
    explicit PipeSource(const QByteArray &bytes, qint64 chunk = std::numeric_limits<qint64>::max())
        : m_bytes(bytes), m_chunk(chunk)
    {
        // Unbuffered, so that QIODevice does not read ahead into a buffer of its own: m_served
        // then counts only what the reader really asked for, which pipeSizeLimit() relies on.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // A sequential device cannot tell its total size, so the reader has to enforce the size limit
    // while it reads instead of checking it beforehand.
    bool isSequential() const override { return true; }
    qint64 served() const { return m_served; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Qt's reader guesses the encoding from the first four bytes and
        // takes fewer in its first read for a truncated file.
        const qint64 chunk = m_served == 0 ? qMax(m_chunk, qint64(4)) : m_chunk;
        // The smallest of what the caller has room for, the chunk and what is left. Once
        // everything is served this is 0.
        const qint64 count = qMin(qMin(maxSize, chunk), m_bytes.size() - m_served);
        memcpy(data, m_bytes.constData() + m_served, size_t(count));
        m_served += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
    const qint64 m_chunk;
    qint64 m_served = 0;
};

// Goes through text with six significant digits, as the file does, so 123.4567 becomes the very
// double that reading "123.457" gives.
double rounded(double value)
{
    return QString::number(value, 'g', 6).toDouble();
}

// A document with a little of everything: names, kinds, an invalid row.
void fillSample(DataCenter &data)
{
    data.baseInfo.ProjectName = QStringLiteral("边坡 <A&B> \"x\"");
    data.baseInfo.UpperMode = false;
    data.baseInfo.BigCircle = false;
    data.baseInfo.ShowMark = 3;
    // Has more than six significant digits, so the round trip shows the rounding: it is written as
    // 25.1235.
    data.baseInfo.IncludedAnglePlanar = 25.123456;
    data.baseInfo.FrictionAnglePlanar = 31.5;
    data.baseInfo.Topple = true;
    data.baseInfo.IncludedAngleTopple = 15.0;
    data.baseInfo.FrictionAngleTopple = 28.25;
    data.slope.direction = 135.5;
    data.slope.angle = 40.0;
    // Makes computeSlopeGeometry() project the new angles; a slope still marked as calculated
    // would keep its old geometry.
    data.slope.calculated = false;
    data.computeSlopeGeometry();
    // Plane 4 has no direction yet and therefore stays uncalculated, so the file also carries a
    // record without geometry. The notes of plane 3 contain markup characters that must be
    // escaped.
    data.planes = { makePlane(1, 123.4567, 45.0), makePlane(2, 200.0, 70.0, Bedding),
                    makePlane(3, 15.0, 33.3333333, Fault, QStringLiteral("F2 <断层>")),
                    makePlane(4, -1.0, 50.0) };
    data.computePlaneGeometry();
}

// A failing QCOMPARE returns from this helper only. The test is then marked as failed, but the
// caller carries on with its next line.
void comparePoint(const QPointF &actual, const QPointF &original)
{
    QCOMPARE(actual.x(), rounded(original.x()));
    QCOMPARE(actual.y(), rounded(original.y()));
}

// Compares a record read back with the one that was written: ids, kinds, notes and flags exactly,
// numbers after the rounding that the file applies.
void compareRounded(const StructuralPlane &actual, const StructuralPlane &original)
{
    QCOMPARE(actual.id, original.id);
    QCOMPARE(actual.direction, rounded(original.direction));
    QCOMPARE(actual.angle, rounded(original.angle));
    QCOMPARE(actual.type, original.type);
    QCOMPARE(actual.notes, original.notes);
    QCOMPARE(actual.calculated, original.calculated);
    const ArcGeometry &a = actual.geometry;
    const ArcGeometry &o = original.geometry;
    comparePoint(a.StartPoint, o.StartPoint);
    comparePoint(a.MidPoint, o.MidPoint);
    comparePoint(a.EndPoint, o.EndPoint);
    comparePoint(a.PolePoint, o.PolePoint);
    comparePoint(a.CenterPoint, o.CenterPoint);
    QCOMPARE(a.CircleRadius, rounded(o.CircleRadius));
    QCOMPARE(a.StartAngle, rounded(o.StartAngle));
    QCOMPARE(a.SpanRadius, rounded(o.SpanRadius));
    // Fields the file does not carry are those of a fresh record.
    QCOMPARE(actual.state, int(NotEvaluated));
    QCOMPARE(actual.apparentDip, -1.0);
    QVERIFY(!actual.highlighted);
}

} // namespace

class TestDocumentFile : public QObject
{
    Q_OBJECT

private slots:
    void newDocumentIsWrittenExactly();
    void roundTripRoundsToSixDigits();
    void storedGeometryIsNotRecomputed();
    void storedGeometryOffTheNet_data();
    void storedGeometryOffTheNet();
    void offTheNetWithoutValidAngles();
    void version_data();
    void version();
    void manyPlanes_data();
    void manyPlanes();
    void baseInfoInAnyOrder();
    void values_data();
    void values();
    void recordAttributesAndChildren();
    void slopeIsReplacedWhole();
    void unknownElementsAreSkipped();
    void refusedFiles_data();
    void refusedFiles();
    void errorKeepsWhatWasRead();
    void truncationsAtEveryLength();
    void damagedBytes();
    void hostileFiles_data();
    void hostileFiles();
    void markupAcrossReads_data();
    void markupAcrossReads();
    void textLimits_data();
    void textLimits();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void pipeSizeLimit_data();
    void pipeSizeLimit();
};

void TestDocumentFile::newDocumentIsWrittenExactly()
{
    QFile fixture(QStringLiteral(STRELK_TEST_DATA_DIR "/data/new-document.ovy"));
    // Opened without the Text flag, so line breaks are compared as well. Both sides become QString
    // because QCOMPARE then prints readable text on failure.
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    DataCenter data;
    QCOMPARE(QString::fromUtf8(written(data)), QString::fromUtf8(fixture.readAll()));
}

void TestDocumentFile::roundTripRoundsToSixDigits()
{
    DataCenter original;
    fillSample(original);
    const QByteArray bytes = written(original);
    QVERIFY(bytes.contains("direction=\"123.457\""));
    QVERIFY(bytes.contains("<IncludedAnglePlanar>25.1235</IncludedAnglePlanar>"));

    DataCenter copy;
    // Five planes against the four in the file: reading must replace the list, and neither append
    // to it nor leave a surplus row behind.
    copy.planes = { makePlane(9, 1, 1), makePlane(8, 2, 2), makePlane(7, 3, 3), makePlane(6, 4, 4),
                    makePlane(5, 5, 5) };
    QVERIFY(readInto(copy, bytes));
    QCOMPARE(copy.baseInfo.ProjectName, original.baseInfo.ProjectName);
    QCOMPARE(copy.baseInfo.UpperMode, false);
    QCOMPARE(copy.baseInfo.BigCircle, false);
    QCOMPARE(copy.baseInfo.ShowMark, qint16(3));
    QCOMPARE(copy.baseInfo.IncludedAnglePlanar, 25.1235);
    QCOMPARE(copy.baseInfo.FrictionAnglePlanar, 31.5);
    QCOMPARE(copy.baseInfo.Topple, true);
    QCOMPARE(copy.baseInfo.IncludedAngleTopple, 15.0);
    QCOMPARE(copy.baseInfo.FrictionAngleTopple, 28.25);
    compareRounded(copy.slope, original.slope);
    QCOMPARE(copy.planes.size(), original.planes.size());
    for (int i = 0; i < copy.planes.size(); ++i)
        compareRounded(copy.planes.at(i), original.planes.at(i));
    // The row without a direction comes back as uncalculated, not with invented geometry.
    QVERIFY(!copy.planes.at(3).calculated);

    // Written again, the file is the same.
    QCOMPARE(written(copy), bytes);
}

void TestDocumentFile::storedGeometryIsNotRecomputed()
{
    DataCenter original;
    original.planes = { makePlane(1, 123.4567, 45.0) };
    original.computePlaneGeometry();
    DataCenter copy;
    QVERIFY(readInto(copy, written(original)));
    // Both calls must leave the records alone, because the file marks them as calculated. The
    // stored geometry belongs to 123.4567, while the direction read back is 123.457.
    copy.computeSlopeGeometry();
    copy.computePlaneGeometry();
    const StructuralPlane plane = copy.planes.first();
    QCOMPARE(plane.direction, 123.457);
    QVERIFY(plane.calculated);
    QCOMPARE(plane.geometry.StartPoint.x(),
             rounded(original.planes.first().geometry.StartPoint.x()));

    // Projected afresh from 123.457 the strike point would differ.
    StructuralPlane recomputed = plane;
    // Clearing the flag is what makes computePlaneGeometry() project again. The two directions
    // differ by 0.0003 degrees, or 5e-6 radians, which is enough to move the strike point by more
    // than the 1e-6 checked below.
    recomputed.calculated = false;
    copy.planes = { recomputed };
    copy.computePlaneGeometry();
    QVERIFY(std::fabs(copy.planes.first().geometry.StartPoint.x() - plane.geometry.StartPoint.x())
            > 1e-6);
}

void TestDocumentFile::storedGeometryOffTheNet_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QByteArray>("attribute");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("kept");
    // Names the record, the element and the attribute whose value is overwritten in a written
    // file, the new value, and whether the reader should still use the geometry.
    const auto row = [](const char *name, const char *record, const char *element,
                        const char *attribute, const char *value, bool kept) {
        QTest::newRow(name) << QByteArray(record) << QByteArray(element) << QByteArray(attribute)
                            << QByteArray(value) << kept;
    };
    row("radius 1e308", "Dip", "CircleRadius", "radius", "1e308", false);
    row("radius -1e308", "Dip", "CircleRadius", "radius", "-1e308", false);
    row("centre at -1e308", "Dip", "CenterPoint", "x", "-1e308", false);
    row("slope centre at 1e308", "Slope", "CenterPoint", "y", "1e308", false);
    row("pole at 1e308", "Dip", "PolePoint", "y", "1e308", false);
    row("start angle 1e308", "Dip", "StartAngle", "angle", "1e308", false);
    row("span -1e308", "Slope", "SpanRadius", "angle", "-1e308", false);
    row("radius NaN", "Dip", "CircleRadius", "radius", "nan", false);
    row("radius infinite", "Slope", "CircleRadius", "radius", "inf", false);
    // Just beyond what the steepest accepted dip, 89.91 degrees, gives.
    row("radius just beyond the steepest circle", "Dip", "CircleRadius", "radius", "636.7", false);
    // On a net of radius 1, a plane's circle has the radius 1 / cos(dip) and its centre lies
    // tan(dip) from the middle. For 89.91 degrees both come to 636.62, so 636.7 is out of reach
    // while 636.62 is kept below. No circle can be smaller than the net itself, which rules out
    // 0.9999.
    row("centre just beyond the steepest circle", "Dip", "CenterPoint", "x", "636.7", false);
    row("radius just below the primitive", "Dip", "CircleRadius", "radius", "0.9999", false);
    row("dip point just off the net", "Dip", "MidPoint", "x", "1.0001", false);
    row("strike point just off the net", "Slope", "EndPoint", "x", "-1.0001", false);
    row("start angle just below 0", "Dip", "StartAngle", "angle", "-0.001", false);
    row("start angle just above 360", "Dip", "StartAngle", "angle", "360.001", false);
    row("span just above 180", "Dip", "SpanRadius", "angle", "180.01", false);
    // Possible, if not this record's projection: used as read.
    row("radius of the steepest circle", "Dip", "CircleRadius", "radius", "636.62", true);
    // The reader checks ranges, not consistency: for a dip of 62.5 the radius would be 2.166, but
    // 2.2 is possible for some plane and is therefore kept.
    row("radius slightly off", "Dip", "CircleRadius", "radius", "2.2", true);
    row("dip point slightly off", "Dip", "MidPoint", "x", "-0.3", true);
    // Both ends of the range from 0 to 360 are accepted; the rows above show that a thousandth of
    // a degree beyond either end is not.
    row("start angle 360", "Dip", "StartAngle", "angle", "360", true);
    row("span of a horizontal plane", "Slope", "SpanRadius", "angle", "180", true);
}

// Stored geometry is used as read where a projection could have given it;
// anything else is projected afresh from the record's angles.
void TestDocumentFile::storedGeometryOffTheNet()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, element);
    QFETCH(QByteArray, attribute);
    QFETCH(QByteArray, value);
    QFETCH(bool, kept);

    DataCenter original;
    // The angles have at most six significant digits, so the file holds them unrounded and a fresh
    // projection starts from the same values.
    original.planes = { makePlane(1, 123.457, 62.5) };
    original.computePlaneGeometry();
    QByteArray file = written(original);
    // The blank after each name matters: "<Dip " must not match <DipData> or <Dips>, nor "<Slope "
    // match <Slopes>. The inner search finds the record, the outer one the element inside it.
    const int elementAt = file.indexOf("<" + element + " ", file.indexOf("<" + record + " "));
    // Skips the attribute's name and the two characters of =" to reach the first character of the
    // value. The replacement then runs up to the closing quote.
    const int valueAt = file.indexOf(attribute + "=\"", elementAt) + attribute.size() + 2;
    file.replace(valueAt, file.indexOf('"', valueAt) - valueAt, value);

    DataCenter copy;
    QVERIFY(readInto(copy, file));
    copy.computeSlopeGeometry();
    copy.computePlaneGeometry();
    const StructuralPlane &read = record == "Slope" ? copy.slope : copy.planes.first();
    QVERIFY(read.calculated);
    // Writing the copy again gives the edited file byte for byte only if the changed value and
    // everything around it were taken over as read.
    if (kept) {
        QCOMPARE(written(copy), file);
        return;
    }
    // One impossible value discards the whole geometry, not just that value: all eight parts must
    // match a fresh projection from the record's own angles.
    StructuralPlane projected = read;
    Stereonet::validateAndProject(projected, copy.baseInfo.UpperMode);
    const ArcGeometry &g = read.geometry;
    const ArcGeometry &p = projected.geometry;
    QCOMPARE(g.StartPoint, p.StartPoint);
    QCOMPARE(g.MidPoint, p.MidPoint);
    QCOMPARE(g.EndPoint, p.EndPoint);
    QCOMPARE(g.PolePoint, p.PolePoint);
    QCOMPARE(g.CenterPoint, p.CenterPoint);
    QCOMPARE(g.CircleRadius, p.CircleRadius);
    QCOMPARE(g.StartAngle, p.StartAngle);
    QCOMPARE(g.SpanRadius, p.SpanRadius);
}

// Geometry that no projection gives, on a record whose angles cannot be
// projected either, is not kept: it would still reach the CAD copies.
void TestDocumentFile::offTheNetWithoutValidAngles()
{
    const QByteArray dips = "<Dip id=\"1\" direction=\"30\" angle=\"95\" type=\"2\" notes=\"\">"
                            "<CenterPoint x=\"1e308\" y=\"-1e308\"/>"
                            "<CircleRadius radius=\"1e308\"/>"
                            "<Calculate calculated=\"true\"/></Dip>";
    DataCenter data;
    QVERIFY(readInto(data, documentWith(QByteArray(), dips)));
    data.computePlaneGeometry();
    const StructuralPlane &plane = data.planes.first();
    QVERIFY(!plane.calculated);
    // Only the geometry is dropped. The dip of 95 stays as read, though it lies outside the range
    // that can be projected.
    QCOMPARE(plane.angle, 95.0);
    QCOMPARE(plane.geometry.CenterPoint, QPointF());
    // The oversized radius was read from the file, so a 0 shows that it was cleared and that
    // nothing was projected in its place.
    QCOMPARE(plane.geometry.CircleRadius, 0.0);
}

void TestDocumentFile::version_data()
{
    QTest::addColumn<QByteArray>("fileVer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("2.0") << QByteArray("<FileVer version=\"2.0\"/>") << true;
    // Versions up to 2 are read, with a small tolerance: 2.001 still passes and 2.01 does not.
    QTest::newRow("2.001") << QByteArray("<FileVer version=\"2.001\"/>") << true;
    QTest::newRow("2.01") << QByteArray("<FileVer version=\"2.01\"/>") << false;
    QTest::newRow("3") << QByteArray("<FileVer version=\"3\"/>") << false;
    QTest::newRow("1.5") << QByteArray("<FileVer version=\"1.5\"/>") << true;
    // A version that is no number, or is missing, does not block the file.
    QTest::newRow("not a number") << QByteArray("<FileVer version=\"abc\"/>") << true;
    QTest::newRow("missing attribute") << QByteArray("<FileVer/>") << true;
    QTest::newRow("no FileVer") << QByteArray() << true;
    // Unlike the numbers in BaseInfo and in records, which read as 0 when they overflow, an
    // overflowing version counts as too new and refuses the file.
    QTest::newRow("overflowing") << QByteArray("<FileVer version=\"1e999\"/>") << false;
    QTest::newRow("with content") << QByteArray("<FileVer version=\"2.0\"><X>1</X></FileVer>")
                                  << true;
}

void TestDocumentFile::version()
{
    QFETCH(QByteArray, fileVer);
    QFETCH(bool, accepted);
    // ProjectName comes after FileVer, so whether it was read tells if the reader stopped at the
    // version.
    const QByteArray file = "<?xml version=\"1.0\"?><DipData>" + fileVer
        + "<BaseInfo><ProjectName>read</ProjectName></BaseInfo></DipData>";
    DataCenter data;
    QCOMPARE(readInto(data, file), accepted);
    // A refused file stops at once: nothing after FileVer is read.
    QCOMPARE(data.baseInfo.ProjectName == QStringLiteral("read"), accepted);
}

void TestDocumentFile::manyPlanes_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("nine") << 9 << true;
    // A thousand planes make 1000 * 999 / 2 = 499500 pairs to intersect in one analysis.
    QTest::newRow("a thousand") << 1000 << true;
    QTest::newRow("a thousand and one") << 1001 << false;
    QTest::newRow("twenty thousand") << 20000 << false;
}

// More planes than the dialog allows load unchanged, up to the limit that
// keeps one analysis (n(n-1)/2 wedge lines) within reach.
void TestDocumentFile::manyPlanes()
{
    QFETCH(int, count);
    QFETCH(bool, accepted);
    QByteArray dips;
    // Directions run from 0 to 359 and dips from 10 to 79, so each plane can be projected and the
    // last one must end up calculated.
    for (int i = 1; i <= count; ++i)
        dips += "<Dip id=\"" + QByteArray::number(i) + "\" direction=\""
            + QByteArray::number(i % 360) + "\" angle=\"" + QByteArray::number(10 + i % 70)
            + "\" type=\"2\" notes=\"\"/>";
    DataCenter data;
    QCOMPARE(readInto(data, documentWith(QByteArray(), dips)), accepted);
    if (!accepted)
        return;
    QCOMPARE(data.planes.size(), count);
    QCOMPARE(data.planes.last().id, count);
    data.computePlaneGeometry();
    QVERIFY(data.planes.last().calculated);
}

void TestDocumentFile::baseInfoInAnyOrder()
{
    DataCenter data;
    // 44 and 2 differ from the defaults 30 and 1, so the checks at the end can tell a kept value
    // from one reset to its default.
    data.baseInfo.IncludedAnglePlanar = 44.0;
    data.baseInfo.ShowMark = 2;
    data.baseInfo.UpperMode = true;
    // Starts as true, so that the capitalised "True" in the file visibly turns it to false.
    data.baseInfo.BigCircle = true;
    const QByteArray baseInfo = "<FrictionAngleTopple>12.5</FrictionAngleTopple>"
                                "<Topple>true</Topple>"
                                "<Unknown><Deeper>1</Deeper></Unknown>"
                                "<BigCircle>True</BigCircle>"
                                "<ProjectName>坝址 &amp; 边坡</ProjectName>"
                                "<UpperMode>false</UpperMode>";
    QVERIFY(readInto(data, documentWith(baseInfo, QByteArray())));
    QCOMPARE(data.baseInfo.FrictionAngleTopple, 12.5);
    QVERIFY(data.baseInfo.Topple);
    // A capital letter is not "true".
    QVERIFY(!data.baseInfo.BigCircle);
    QCOMPARE(data.baseInfo.ProjectName, QStringLiteral("坝址 & 边坡"));
    QVERIFY(!data.baseInfo.UpperMode);
    // Missing children keep the values the model had before reading.
    QCOMPARE(data.baseInfo.IncludedAnglePlanar, 44.0);
    QCOMPARE(data.baseInfo.ShowMark, qint16(2));
    // Neither set above nor present in the file, so this is the default of a new document.
    QCOMPARE(data.baseInfo.IncludedAngleTopple, 20.0);
}

void TestDocumentFile::values_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<int>("integer");
    QTest::addColumn<double>("angle");
    // Whether the stored geometry is kept: only where a projection could
    // have given it.
    QTest::addColumn<bool>("geometryKept");
    QTest::newRow("plain") << QByteArray("27.5") << 27.5 << 0 << 27.5 << true;
    QTest::newRow("integer") << QByteArray("7") << 7.0 << 7 << 7.0 << true;
    // Blanks around a number are ignored, both for reals and for integers.
    QTest::newRow("spaces") << QByteArray(" 12 ") << 12.0 << 12 << 12.0 << true;
    // Read as a real this is 100, but exponent notation is no integer, so id, kind and ShowMark
    // become 0.
    QTest::newRow("exponent") << QByteArray("1e2") << 100.0 << 0 << 100.0 << true;
    // A perfectly good number that is used in BaseInfo and as an angle, yet neither a radius nor a
    // start angle can be negative, so the geometry is dropped.
    QTest::newRow("negative") << QByteArray("-5") << -5.0 << -5 << -5.0 << false;
    QTest::newRow("nan") << QByteArray("nan") << 0.0 << 0 << 0.0 << false;
    QTest::newRow("inf") << QByteArray("inf") << 0.0 << 0 << 0.0 << false;
    QTest::newRow("-inf") << QByteArray("-inf") << 0.0 << 0 << 0.0 << false;
    QTest::newRow("overflow") << QByteArray("1e999") << 0.0 << 0 << 0.0 << false;
    // A record's angles keep the 6 significant digits that the file writes.
    QTest::newRow("huge integer") << QByteArray("99999999999") << 99999999999.0 << 0 << 1e11
                                  << false;
    // The angle is cut to 359.9 while the stored geometry keeps all digits as read. QCOMPARE can
    // tell the two apart, because its tolerance for doubles is about 1e-12 of the value.
    QTest::newRow("more digits than saved")
        << QByteArray("359.90000001") << 359.90000001 << 0 << 359.9 << true;
    QTest::newRow("decimal comma") << QByteArray("1,5") << 0.0 << 0 << 0.0 << false;
    QTest::newRow("word") << QByteArray("abc") << 0.0 << 0 << 0.0 << false;
    QTest::newRow("empty") << QByteArray() << 0.0 << 0 << 0.0 << false;
}

// Text that is not a finite number reads as 0, in BaseInfo and in records.
void TestDocumentFile::values()
{
    QFETCH(QByteArray, text);
    QFETCH(double, number);
    QFETCH(int, integer);
    QFETCH(double, angle);
    QFETCH(bool, geometryKept);
    // The same text goes into reals, an integer and, further down, the record's attributes and
    // geometry, so one row covers every kind of field.
    const QByteArray baseInfo = "<IncludedAnglePlanar>" + text
        + "</IncludedAnglePlanar><IncludedAngleTopple>" + text + "</IncludedAngleTopple><ShowMark>"
        + text + "</ShowMark>";
    const QByteArray dip = "<Dip id=\"" + text + "\" direction=\"" + text + "\" angle=\"" + text
        + "\" type=\"" + text + "\"><CircleRadius radius=\"" + text + "\"/><StartAngle angle=\""
        + text + "\"/></Dip>";
    DataCenter data;
    QVERIFY(readInto(data, documentWith(baseInfo, dip)));
    QCOMPARE(data.baseInfo.IncludedAnglePlanar, number);
    QCOMPARE(data.baseInfo.IncludedAngleTopple, number);
    QCOMPARE(int(data.baseInfo.ShowMark), integer);
    const StructuralPlane &plane = data.planes.first();
    QCOMPARE(plane.id, integer);
    QCOMPARE(plane.type, integer);
    QCOMPARE(plane.direction, angle);
    QCOMPARE(plane.angle, angle);
    // Checked before anything is projected, so it is the reader itself that clears impossible
    // geometry to 0.
    QCOMPARE(plane.geometry.CircleRadius, geometryKept ? number : 0.0);
    QCOMPARE(plane.geometry.StartAngle, geometryKept ? number : 0.0);

    // Whatever was read, an analysis finishes.
    data.planes.append(plane);
    data.computePlaneGeometry();
    data.baseInfo.Topple = true;
    data.analysisOff = false;
    data.recalculate();
    // The number of points must stay bounded even when the toppling window itself is a huge
    // number, such as the 99999999999 of one row.
    QVERIFY(data.judgeZone.toppleZone.size() < 200);
}

void TestDocumentFile::recordAttributesAndChildren()
{
    // The children come in an unusual order with an unknown one among them: each is recognised by
    // its name, not by its place. The values do not belong to 80/20 but lie within the possible
    // ranges, so they are kept.
    const QByteArray dips = "<Dip id=\"4\" direction=\"80\" angle=\"20\" type=\"3\" notes=\"F2\">"
                            "<Calculate calculated=\"true\"/>"
                            "<SpanRadius angle=\"33\"/><StartAngle angle=\"11\"/>"
                            "<CenterPoint x=\"1\" y=\"2\"/><PolePoint x=\"0.3\" y=\"0.4\"/>"
                            "<CircleRadius radius=\"22\"/><EndPoint x=\"0.5\" y=\"0.6\"/>"
                            "<MidPoint x=\"0.7\" y=\"0.1\"/><StartPoint x=\"0.2\" y=\"0.9\"/>"
                            "<Extra a=\"1\"><More/></Extra>"
                            "</Dip>"
                            "<Dip><Calculate calculated=\"True\"/></Dip>";
    DataCenter data;
    // These two must be gone afterwards: the file's two records replace them and are not added to
    // them.
    data.planes = { makePlane(1, 1, 1), makePlane(2, 2, 2) };
    QVERIFY(readInto(data, documentWith(QByteArray(), dips)));
    QCOMPARE(data.planes.size(), 2);
    const StructuralPlane &first = data.planes.at(0);
    QCOMPARE(first.id, 4);
    QCOMPARE(first.direction, 80.0);
    QCOMPARE(first.angle, 20.0);
    QCOMPARE(first.type, int(Bedding));
    QCOMPARE(first.notes, QStringLiteral("F2"));
    QVERIFY(first.calculated);
    QCOMPARE(first.geometry.StartPoint, QPointF(0.2, 0.9));
    QCOMPARE(first.geometry.MidPoint, QPointF(0.7, 0.1));
    QCOMPARE(first.geometry.EndPoint, QPointF(0.5, 0.6));
    QCOMPARE(first.geometry.PolePoint, QPointF(0.3, 0.4));
    QCOMPARE(first.geometry.CenterPoint, QPointF(1, 2));
    QCOMPARE(first.geometry.CircleRadius, 22.0);
    QCOMPARE(first.geometry.StartAngle, 11.0);
    QCOMPARE(first.geometry.SpanRadius, 33.0);

    // Missing attributes read as 0 or empty; "True" is not true.
    const StructuralPlane &second = data.planes.at(1);
    QCOMPARE(second.id, 0);
    QCOMPARE(second.direction, 0.0);
    QCOMPARE(second.angle, 0.0);
    QCOMPARE(second.type, 0);
    QVERIFY(second.notes.isEmpty());
    QVERIFY(!second.calculated);
    // The file does not carry this field, so it holds the 360 of a fresh record.
    QCOMPARE(second.directionDiff, 360.0);

    // A record stored without valid geometry is projected on loading.
    data.computePlaneGeometry();
    QVERIFY(data.planes.at(1).calculated);
    // The first record was stored as calculated, so the same call that projects the second one
    // leaves its radius alone.
    QCOMPARE(data.planes.at(0).geometry.CircleRadius, 22.0);
}

void TestDocumentFile::slopeIsReplacedWhole()
{
    // There is no Calculate child, so the slope arrives uncalculated and without geometry. The
    // unknown element before it must not end the search for the slope.
    const QByteArray file = "<?xml version=\"1.0\"?><DipData><Slopes>"
                            "<Other/><Slope id=\"0\" direction=\"200\" angle=\"55\" type=\"1\"/>"
                            "</Slopes></DipData>";
    DataCenter data;
    QVERIFY(data.slope.calculated);
    QVERIFY(readInto(data, file));
    QCOMPARE(data.slope.direction, 200.0);
    QCOMPARE(data.slope.angle, 55.0);
    // A new document's slope has the apparent dip 45. The -1 of a fresh record shows that the old
    // slope was replaced as a whole and not updated field by field.
    QCOMPARE(data.slope.apparentDip, -1.0);
    QVERIFY(!data.slope.calculated);
    QCOMPARE(data.slope.geometry.CircleRadius, 0.0);
    data.computeSlopeGeometry();
    QVERIFY(data.slope.calculated);
    // The radius for a dip of 55 is 1 / cos 55 = 1.74; only a vertical view of a horizontal plane
    // would bring it down to 1.
    QVERIFY(data.slope.geometry.CircleRadius > 1.0);
}

void TestDocumentFile::unknownElementsAreSkipped()
{
    // Dips and Dip count only in their proper place: id 9 sits inside an unknown element, and id 8
    // inside an unknown child of Dips, so id 1 is the only plane.
    const QByteArray file = "<?xml version=\"1.0\"?>\n<!-- comment -->\n<DipData>"
                            "<Future><Dips><Dip id=\"9\"/></Dips></Future>"
                            "<FileVer version=\"2.0\"/>"
                            "<BaseInfo><ProjectName>a<b>bold</b>c</ProjectName></BaseInfo>"
                            "<Dips>text<Other><Dip id=\"8\"/></Other><Dip id=\"1\"/></Dips>"
                            "<Extra/></DipData>";
    DataCenter data;
    QVERIFY(readInto(data, file));
    QCOMPARE(data.planes.size(), 1);
    QCOMPARE(data.planes.first().id, 1);
    // The text inside the nested element is dropped, and the pieces before and after it are
    // joined.
    QCOMPARE(data.baseInfo.ProjectName, QStringLiteral("ac"));
}

void TestDocumentFile::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not XML") << QByteArray("hello world");
    QTest::newRow("declaration only") << QByteArray("<?xml version=\"1.0\"?>\n");
    // Opening another kind of XML file as an empty document and saving it
    // would destroy that file.
    QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><Foo><DipData/></Foo>");
    // The name inside must not reach the model: the root element is checked before anything below
    // it is read.
    QTest::newRow("other root with BaseInfo")
        << QByteArray("<Foo><BaseInfo><ProjectName>x</ProjectName></BaseInfo></Foo>");
    QTest::newRow("mismatched tags") << QByteArray("<DipData><Dips></DipData></Dips>");
    QTest::newRow("unclosed root") << QByteArray("<DipData><Dips/>");
    QTest::newRow("bad attribute") << QByteArray("<DipData><Dips><Dip id=4/></Dips></DipData>");
    QTest::newRow("two roots") << QByteArray("<DipData/><DipData/>");
    QTest::newRow("undefined entity")
        << QByteArray("<DipData><BaseInfo><ProjectName>&bogus;</ProjectName></BaseInfo></DipData>");
    QTest::newRow("bad UTF-8 declaration")
        << QByteArray("<?xml version=\"1.0\" encoding=\"nonsense\"?><DipData/>");
    // No document of the program has a document type; its entities would
    // multiply the text, or name other files.
    const QByteArray named
        = "<DipData><BaseInfo><ProjectName>&n;</ProjectName></BaseInfo></DipData>";
    QTest::newRow("internal entity in the project name")
        << "<!DOCTYPE DipData [<!ENTITY n \"name\">]>" + named;
    QTest::newRow("external entity in the project name")
        << "<!DOCTYPE DipData [<!ENTITY n SYSTEM \"/etc/hostname\">]>" + named;
    QTest::newRow("document type without entities")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE DipData SYSTEM \"dipdata.dtd\">\n"
                      "<DipData><BaseInfo><ProjectName>x</ProjectName></BaseInfo></DipData>");
    // Read as bytes, other encodings could hide markup from the limits.
    const QString sound = QLatin1String("<?xml version=\"1.0\"?><DipData><BaseInfo>"
                                        "<ProjectName>x</ProjectName></BaseInfo></DipData>");
    QTest::newRow("UTF-16 with a byte order mark")
        << QTextCodec::codecForName("UTF-16")->fromUnicode(sound);
    QTest::newRow("UTF-16 big-endian without one")
        << QTextCodec::codecForName("UTF-16BE")->fromUnicode(sound);
    // The byte E9 is a letter in Latin-1 but no complete character in UTF-8. The file is refused
    // rather than converted.
    QTest::newRow("Latin-1 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                      "<DipData><BaseInfo><ProjectName>\xe9</ProjectName></BaseInfo></DipData>");
}

void TestDocumentFile::refusedFiles()
{
    QFETCH(QByteArray, file);
    DataCenter data;
    // A marker that the file could overwrite. These files must all be refused before any content
    // enters the model.
    data.baseInfo.ProjectName = QStringLiteral("before");
    QVERIFY(!readInto(data, file));
    QCOMPARE(data.baseInfo.ProjectName, QStringLiteral("before"));
    QVERIFY(data.slope.calculated);
    QVERIFY(data.planes.isEmpty());
}

void TestDocumentFile::errorKeepsWhatWasRead()
{
    DataCenter data;
    // The error comes late: the second Dip is never closed, so </Dips> does not match, but
    // BaseInfo has been read by then.
    const QByteArray file = "<DipData><BaseInfo><ProjectName>partial</ProjectName></BaseInfo>"
                            "<Dips><Dip id=\"1\"/><Dip id=\"2\"></Dips>";
    QVERIFY(!readInto(data, file));
    // A false from readDocument() therefore does not mean an untouched model. A caller that wants
    // to keep its old document has to read into a separate DataCenter.
    QCOMPARE(data.baseInfo.ProjectName, QStringLiteral("partial"));
}

// Every prefix of a valid file: a clean false until the root closes, then
// the same document as the whole file gives.
void TestDocumentFile::truncationsAtEveryLength()
{
    DataCenter original;
    fillSample(original);
    const QByteArray bytes = written(original);
    // The first length at which the document is complete. The line break after the closing tag is
    // not needed, so shorter prefixes must fail and all from here on succeed.
    const int rootClosed = bytes.indexOf("</DipData>") + int(qstrlen("</DipData>"));

    DataCenter whole;
    QVERIFY(readInto(whole, bytes));
    for (int length = 0; length <= bytes.size(); ++length) {
        DataCenter data;
        const bool accepted = readInto(data, bytes.left(length));
        // The message gives the prefix length, which is enough to repeat a failing case.
        QVERIFY2(accepted == (length >= rootClosed), QByteArray::number(length).constData());
        // Runs for refused prefixes too: a model filled only in part must still survive projection
        // and analysis.
        data.computeSlopeGeometry();
        data.computePlaneGeometry();
        data.analysisOff = false;
        data.recalculate();
        if (accepted) {
            QCOMPARE(data.planes.size(), whole.planes.size());
            QCOMPARE(data.baseInfo.ProjectName, whole.baseInfo.ProjectName);
        }
    }
}

// Each byte in turn replaced by characters that break the markup.
void TestDocumentFile::damagedBytes()
{
    DataCenter original;
    fillSample(original);
    const QByteArray bytes = written(original);
    int accepted = 0;
    // An opening bracket, a quote, a null byte and a byte that never occurs in UTF-8: each is put
    // at each position of the sample file in turn.
    for (char damage : { '<', '"', '\0', '\xff' }) {
        for (int position = 0; position < bytes.size(); ++position) {
            QByteArray damaged = bytes;
            damaged[position] = damage;
            DataCenter data;
            // No particular result is expected for a single position. What counts is that reading
            // returns, and that whatever was accepted can be projected and analysed.
            if (readInto(data, damaged)) {
                ++accepted;
                data.computeSlopeGeometry();
                data.computePlaneGeometry();
                data.analysisOff = false;
                data.recalculate();
            }
        }
    }
    // Damage inside a number or a name is still well-formed XML.
    QVERIFY(accepted > 0);
}

void TestDocumentFile::hostileFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("accepted");
    // Far beyond the limit of 16, and deep enough to exhaust the stack of a reader that called
    // itself for each level.
    const int depth = 100000;
    QTest::newRow("deeply nested unknown elements")
        << "<DipData><Deep>" + QByteArray("<a>").repeated(depth)
            + QByteArray("</a>").repeated(depth) + "</Deep><Dips><Dip id=\"1\"/></Dips></DipData>"
        << false;
    QTest::newRow("deeply nested inside a Dip") << "<DipData><Dips><Dip id=\"1\">"
            + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth)
            + "</Dip></Dips></DipData>" << false;
    QTest::newRow("deeply nested inside ProjectName") << "<DipData><BaseInfo><ProjectName>x"
            + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth)
            + "</ProjectName></BaseInfo></DipData>" << false;
    // The limit is inclusive: level 16 is read and level 17, in the next row, refuses the file,
    // even though these elements are unknown and would be skipped.
    QTest::newRow("nested to the limit") << documentWith({}, dipNestedTo(maxDepth)) << true;
    QTest::newRow("nested one deeper") << documentWith({}, dipNestedTo(maxDepth + 1)) << false;
    // Fifty siblings on level 16: an element that closes itself must give its level back, or the
    // second one would already count as level 17.
    QTest::newRow("empty elements at the deepest level")
        << documentWith({}, dipNestedTo(maxDepth, QByteArray("<b/>").repeated(50))) << true;
    QTest::newRow("attributes to the limit")
        << documentWith({}, dipWithAttributes(maxAttributes)) << true;
    QTest::newRow("one attribute more")
        << documentWith({}, dipWithAttributes(maxAttributes + 1)) << false;
    // What the markup holds between quotes or inside comments, CDATA
    // sections and processing instructions is no markup.
    QTest::newRow("'>' and '/>' in a value, to the limit")
        << documentWith({}, dipWithAttributes(maxAttributes, "notes=\"a>b/>\"")) << true;
    QTest::newRow("'>' in a value, one attribute more")
        << documentWith({}, dipWithAttributes(maxAttributes + 1, "notes=\"a>b\"")) << false;
    // Inside single quotes a double quote is plain text. A scanner that took it for the start of a
    // value would miss the attributes after it and let the 33rd pass.
    QTest::newRow("quote in single quotes, one attribute more")
        << documentWith({}, dipWithAttributes(maxAttributes + 1, "notes='\"'")) << false;
    QTest::newRow("apostrophe in double quotes, one attribute more")
        << documentWith({}, dipWithAttributes(maxAttributes + 1, "notes=\"'\"")) << false;
    QTest::newRow("'=' in values, to the limit")
        << documentWith({}, dipWithAttributes(maxAttributes, "notes=\"a=b=c\"")) << true;
    // Each section holds something that looks like an attribute, a near miss of its own end mark,
    // and a tag with an unclosed quote. Taken for markup, that quote would swallow the real Dip
    // after it.
    const std::pair<const char *, QByteArray> sections[]
        = { { "comment", "<!-- a=1 -> <x y=\" -->" },
            { "CDATA section", "<![CDATA[ a=1 ]> <x y=\" ]]>" },
            { "processing instruction", "<?pi a=1 > <x y=\" ?>" } };
    for (const auto &[name, section] : sections) {
        // Forty sections with an a=1 each would exceed 32 attributes if they were counted, so
        // acceptance shows that they are not.
        QTest::addRow("markup in a %s, then attributes to the limit", name)
            << documentWith({}, section.repeated(40) + dipWithAttributes(maxAttributes)) << true;
        QTest::addRow("markup in a %s, then one attribute more", name)
            << documentWith({}, section + dipWithAttributes(maxAttributes + 1)) << false;
    }
    QTest::newRow("sections ending in runs of ']' and '?', then one attribute more")
        << documentWith({}, "<![CDATA[ a ]]]]><?pi a ?\?>" + dipWithAttributes(maxAttributes + 1))
        << false;
    QTest::newRow("encoding declared in lower case")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><DipData/>") << true;
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE DipData [<!ENTITY a \"aaaaaaaaaa\">";
    QByteArray previous = "a";
    // Each entity repeats the one before it ten times. From the 10 characters of a, the ten steps
    // b to k would expand to 10^11 characters, so the file has to be refused before its entities
    // are expanded.
    for (char name = 'b'; name <= 'k'; ++name) {
        laughs += "<!ENTITY " + QByteArray(1, name) + " \"" + ("&" + previous + ";").repeated(10)
            + "\">";
        previous = QByteArray(1, name);
    }
    laughs += "]><DipData><BaseInfo><ProjectName>&k;</ProjectName></BaseInfo></DipData>";
    QTest::newRow("entity expansion") << laughs << false;
    // Ids at both ends of the 32-bit range, one of them twice. Three planes make pairs, so the
    // analysis has to form wedge ids from these values.
    QTest::newRow("huge and negative ids")
        << QByteArray("<DipData><Dips><Dip id=\"2147483647\" direction=\"10\" angle=\"40\"/>"
                      "<Dip id=\"-2147483648\" direction=\"60\" angle=\"30\"/>"
                      "<Dip id=\"2147483647\" direction=\"120\" angle=\"60\"/></Dips></DipData>")
        << true;
    // Angles far outside a full turn are finite numbers and are read as such, so the zones built
    // from them must stay within bounds.
    QTest::newRow("toppling window of 1e9")
        << QByteArray("<DipData><BaseInfo><Topple>true</Topple>"
                      "<IncludedAngleTopple>1e9</IncludedAngleTopple>"
                      "<IncludedAnglePlanar>-1e300</IncludedAnglePlanar></BaseInfo>"
                      "<Slopes><Slope direction=\"0\" angle=\"60\"/></Slopes></DipData>")
        << true;
    // The file claims a calculated slope whose angles cannot be projected, and it brings no
    // geometry with it.
    QTest::newRow("steep slope stored as calculated")
        << QByteArray("<DipData><BaseInfo><Topple>true</Topple></BaseInfo>"
                      "<Slopes><Slope direction=\"1e300\" angle=\"120\">"
                      "<Calculate calculated=\"true\"/></Slope></Slopes></DipData>")
        << true;
}

// None of these may crash or hang the reader or the analysis that follows.
void TestDocumentFile::hostileFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, accepted);
    DataCenter data;
    QCOMPARE(readInto(data, file), accepted);
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
    data.analysisOff = false;
    // The drawing mode affects how the zones are built, so each file is analysed once in either
    // mode.
    for (bool bigCircle : { true, false }) {
        data.baseInfo.BigCircle = bigCircle;
        data.recalculate();
        QVERIFY(data.judgeZone.toppleZone.size() < 200);
        QVERIFY(data.judgeZone.slideZone.size() < 400);
    }
    data.buildResultTexts();
}

void TestDocumentFile::markupAcrossReads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("chunk");
    QTest::addColumn<bool>("accepted");
    // Every section contains a partial end mark, such as -> or ]>, before the real one. With short
    // reads the real mark is also split between two reads, so the scanner must carry its state
    // across them.
    const QByteArray sections = "<!-- -> <x y=\" --><![CDATA[ ]> <x y=\" ]]><?pi > <x y=\" ?>";
    // PipeSource still hands out at least four bytes in its first read; the chunk size applies to
    // all reads after it.
    for (const qint64 chunk : { 1, 3 }) {
        QTest::addRow("attributes to the limit, %lld-byte reads", chunk)
            << documentWith({}, sections + dipWithAttributes(maxAttributes)) << chunk << true;
        QTest::addRow("one attribute more, %lld-byte reads", chunk)
            << documentWith({}, sections + dipWithAttributes(maxAttributes + 1)) << chunk << false;
        QTest::addRow("nested one deeper, %lld-byte reads", chunk)
            << documentWith({}, sections + dipNestedTo(maxDepth + 1)) << chunk << false;
        // Puts the document type in front of the root element, where it would stand in a real
        // file.
        QTest::addRow("document type, %lld-byte reads", chunk)
            << documentWith({}, {}).replace("<DipData>", "<!DOCTYPE DipData><DipData>") << chunk
            << false;
    }
}

// The limits hold however the reads cut the markup.
void TestDocumentFile::markupAcrossReads()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, chunk);
    QFETCH(bool, accepted);
    PipeSource pipe(file, chunk);
    DataCenter data;
    QCOMPARE(data.readDocument(&pipe), accepted);
}

void TestDocumentFile::textLimits_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("projectNameLength");
    QTest::addColumn<int>("noteLength");
    QTest::addColumn<double>("direction");
    for (const int length : { maxTextLength, maxTextLength + 1 }) {
        const bool accepted = length == maxTextLength;
        const char *const limit = accepted ? "at the limit" : "one over";
        // A refused row ends its test before the lengths are compared, so 0 serves as a filler
        // there.
        const int taken = accepted ? length : 0;
        const QByteArray text(length, 'x');

        // Counted in characters, not in bytes: these take three bytes each.
        DataCenter noted;
        // 65536 of these characters take 196608 bytes in the file, so a limit counted in bytes
        // would refuse the first row.
        noted.planes = { makePlane(1, 10.0, 40.0, Joint, QString(length, QChar(0x8282))) };
        QTest::addRow("note, %s", limit) << written(noted) << accepted << 0 << taken << 10.0;
        // Written as "&lt;", read as one character.
        DataCenter named;
        // In the file this name is four times as long, 262144 bytes at the limit. The limit
        // applies after the escapes are resolved.
        named.baseInfo.ProjectName = QString(length, QLatin1Char('<'));
        QTest::addRow("ProjectName, %s", limit) << written(named) << accepted << taken << 0 << 0.0;
        // One text, in three pieces.
        QTest::addRow("ProjectName with a CDATA section, %s", limit)
            << documentWith("<ProjectName>" + text.left(100) + "<![CDATA[" + text.mid(100, 100)
                                + "]]>" + text.mid(200) + "</ProjectName>",
                            QByteArray())
            << accepted << taken << 0 << 0.0;
        // Leading zeros bring the value to exactly `length` characters while it still reads as 45,
        // so the accepted row can also check that nothing was cut off.
        const QByteArray paddedNumber = QByteArray(length - 2, '0') + "45";
        QTest::addRow("attribute value, %s", limit)
            << documentWith(QByteArray(), "<Dip id=\"1\" direction=\"" + paddedNumber + "\"/>")
            << accepted << 0 << 0 << 45.0;
        QTest::addRow("unknown attribute, %s", limit)
            << documentWith(QByteArray(), "<Dip id=\"1\" extra=\"" + text + "\"/>") << accepted << 0
            << 0 << 0.0;
        // Qt's reader reports xmlns apart from the ordinary attributes, so it needs a check of its
        // own.
        QTest::addRow("namespace declaration, %s", limit)
            << documentWith(QByteArray(), "<Future xmlns=\"" + text + "\"/>") << accepted << 0 << 0
            << 0.0;
        // Content that the reader skips is measured as well, here and in the comment row below.
        QTest::addRow("text of an unknown element, %s", limit)
            << documentWith("<Future>" + text + "</Future>", QByteArray()) << accepted << 0 << 0
            << 0.0;
        QTest::addRow("comment, %s", limit)
            << documentWith(QByteArray(), "<!--" + text + "-->") << accepted << 0 << 0 << 0.0;
    }
}

// A longer text or attribute value refuses the whole file.
void TestDocumentFile::textLimits()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, accepted);
    QFETCH(int, projectNameLength);
    QFETCH(int, noteLength);
    QFETCH(double, direction);
    DataCenter data;
    QCOMPARE(readInto(data, file), accepted);
    if (!accepted)
        return;
    // A length of 0 means that the row says nothing about the project name, which then keeps its
    // default.
    if (projectNameLength)
        QCOMPARE(data.baseInfo.ProjectName.size(), projectNameLength);
    // Rows about the project name have no planes. In the others a note length of 0 means that the
    // note must be empty.
    if (!data.planes.isEmpty()) {
        QCOMPARE(data.planes.first().notes.size(), noteLength);
        QCOMPARE(data.planes.first().direction, direction);
    }
}

void TestDocumentFile::fileSizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("16 MiB") << maxDocumentBytes << true;
    QTest::newRow("16 MiB + 1") << maxDocumentBytes + 1 << false;
}

// A file larger than the limit is refused before a byte of it is read.
void TestDocumentFile::fileSizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, accepted);
    QTemporaryDir folder;
    // Declared after the folder, so it is closed before the folder is destroyed and its contents
    // are deleted.
    QFile file(folder.filePath(QStringLiteral("large.ovy")));
    // Without the Text flag no line breaks are converted, so the file on disk has exactly the size
    // that the limit is measured against.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(documentOfSize(size)), size);
    file.close();

    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    DataCenter data;
    QCOMPARE(data.readDocument(&file), accepted);
    if (accepted)
        QCOMPARE(data.planes.value(0).notes, QStringLiteral("last"));
    else
        QCOMPARE(file.pos(), qint64(0));
}

void TestDocumentFile::pipeSizeLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    // The same sizes as for a file, but here the reader learns of the extra byte only by reading
    // up to it.
    QTest::newRow("16 MiB") << documentOfSize(maxDocumentBytes) << true;
    QTest::newRow("16 MiB + 1") << documentOfSize(maxDocumentBytes + 1) << false;
    // A single attribute value twice the size limit: the reader has to give up in the middle of
    // it, before its closing quote arrives.
    const QByteArray hugeNote = "<DipData><Dips><Dip notes=\""
        + QByteArray(2 * maxDocumentBytes, 'x') + "\"/></Dips></DipData>";
    QTest::newRow("a note of 32 MiB") << hugeNote << false;
}

// From a source of unknown size the reader takes at most one byte more
// than the limit.
void TestDocumentFile::pipeSizeLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    // With no chunk given, PipeSource hands out as much as it is asked for, so the count below
    // depends on the reader's own requests.
    PipeSource pipe(bytes);
    DataCenter data;
    QCOMPARE(data.readDocument(&pipe), accepted);
    // The one byte beyond the limit is needed to tell a document of exactly 16 MiB from a longer
    // one.
    QVERIFY2(pipe.served() <= maxDocumentBytes + 1, QByteArray::number(pipe.served()));
}

// Runs the tests with a QCoreApplication, so no display is needed. The include after it brings in
// the meta-object code, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_GUILESS_MAIN(TestDocumentFile)
#include "tst_documentfile.moc"
