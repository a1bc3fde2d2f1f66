/*
 * Checks the HTML report and the summary texts that DataCenter makes from its planes and wedges.
 * Records are mostly filled by hand with a state code, so the wording is tested apart from the
 * analysis; only the last test runs the analysis itself. The report is written to memory, split
 * into lines and compared at fixed line numbers, so a line added to or removed from the report's
 * head shifts the numbers in several tests.
 */
#include "core/datacenter.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

// Lets a StructuralPlane, and with it a QList of them, be a column of a test table.
Q_DECLARE_METATYPE(StructuralPlane)

namespace {

// Serves for planes and wedges alike. In a wedge the id holds both plane numbers, as in 102 for
// 1×2. The state is the result code that the report turns into a sentence.
StructuralPlane makeRecord(qint32 id, double direction, double dip, int type, const QString &notes,
                           int state)
{
    StructuralPlane record;
    record.id = id;
    record.direction = direction;
    record.angle = dip;
    record.type = type;
    record.notes = notes;
    record.state = state;
    return record;
}

// One coloured pixel on white, and sides of different length, so that a lost, blank or turned
// picture would not compare equal.
QImage samplePicture()
{
    QImage picture(7, 5, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    picture.setPixel(3, 2, qRgba(36, 161, 254, 255));
    return picture;
}

// Returns no bytes when writing fails, so the callers' checks fail too and do not judge half a
// report.
QByteArray report(DataCenter &data, const QImage &picture = samplePicture())
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool written = data.writeReport(&buffer, picture);
    return written ? bytes : QByteArray();
}

QStringList reportLines(DataCenter &data)
{
    // Splitting at the final break leaves an empty last piece, which is dropped so that the size
    // equals the number of lines.
    QStringList lines = QString::fromUtf8(report(data)).split(QLatin1Char('\n'));
    // The last line ends with a break too.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// These must match the report letter for letter, as the picture test cuts the base64 text out by
// their lengths.
const QString pictureLinePrefix
    = QStringLiteral("\t\t<img width=\"600\" height:auto src=\"data:image/png;base64,");
const QString pictureLineSuffix = QStringLiteral("\" />");

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void wholeReportOfANewDocument();
    void pictureIsEmbeddedAsPng();
    void baseLines_data();
    void baseLines();
    void planeLines_data();
    void planeLines();
    void wedgeLines_data();
    void wedgeLines();
    void userTextIsEscaped();
    void resultTexts_data();
    void resultTexts();
    void resultTextsOfTheWorkedExample();
};

void TestReport::wholeReportOfANewDocument()
{
    DataCenter data;
    // The time is printed in the report, so it is fixed here.
    data.analysisTime = QStringLiteral("2024-05-06 07:08:09");
    // The states 11 and 12 are given, not computed: nothing is recalculated, and the sentences
    // follow from the codes alone. 84.64 and 12.531 appear with one decimal, as 84.6 and 12.5.
    data.planes = { makeRecord(1, 120, 45, Joint, QString(), 11) };
    data.wedges = { makeRecord(102, 84.64, 12.531, Joint, QString(), 12) };
    const QByteArray bytes = report(data);
    QVERIFY(bytes.startsWith("<!DOCTYPE html>\n"));

    // The one empty entry marks the picture's line, whose base64 text is not spelled out. No other
    // entry may be empty, because the line is found by searching for the first empty string.
    const QStringList expected = {
        "<!DOCTYPE html>",
        "<html>",
        "\t<head>",
        "\t\t<meta charset=\"utf-8\">",
        "\t\t<title>岚石赤平投影分析计算书</title>",
        "\t\t<style type=\"text/css\">",
        "\t\t\tbody{background: rgba(234,234,234);}",
        "\t\t\t.paper{",
        "\t\t\t\twidth: 1000px;",
        "\t\t\t\toverflow: hidden;",
        "\t\t\t\tbackground-color: white;",
        "\t\t\t\tcolor: black;",
        "\t\t\t\tfont-size: 20px;",
        "\t\t\t\tmargin: auto;",
        "\t\t\t\tpadding:10px;}",
        "\t\t</style>",
        "\t</head>",
        "\t<body>",
        "\t\t<div class=\"paper\">",
        "\t\t<h2>工程名称：某工程调绘点1</h2>",
        "\t\t<hr>",
        "\t\t<p><b>",
        "\t\t边坡产状：0°∠45° <br>",
        "\t\t投影方式：上半球投影 <br>",
        "\t\t表示方式：大圆法 <br>",
        "\t\t滑动判据：倾夹角30°，摩擦圆27° <br>",
        "\t\t倾倒判据：不判断倾倒破坏 <br>",
        "\t\t分析时间：2024-05-06 07:08:09 <br>",
        "\t\t</b></p>",
        "\t\t<hr>",
        "\t\t<h3>示意图:</h3>",
        QString(),
        "\t\t<hr>",
        "\t\t<h3>结构面：</h3>",
        "\t\t<ul>",
        "\t\t<li>1、(节理)120°∠45°： <br>",
        "\t\t结构面倾角陡于边坡换算倾角，状态为稳定</li>",
        "\t\t</ul>",
        "\t\t<hr>",
        "\t\t<h3>楔形体：</h3>",
        "\t\t<ul>",
        "\t\t<li>1×2、84.6°∠12.5°： <br>",
        "\t\t楔形体倾角缓于边坡换算倾角，但倾角小于摩擦角27°，状态为稳定</li>",
        "\t\t</ul>",
        "\t\t<hr>",
        "\t\t<h3>岚石赤平投影V2.3</h3>",
        "\t\t</div>",
        "\t</body>",
        "</html>",
    };
    QStringList lines = reportLines(data);
    // Checked before single lines are read, as at() with an index past the end is not allowed.
    QCOMPARE(lines.size(), expected.size());
    const int picture = expected.indexOf(QString());
    QVERIFY(lines.at(picture).startsWith(pictureLinePrefix));
    QVERIFY(lines.at(picture).endsWith(pictureLineSuffix));
    // Once its frame has been checked, the picture's line is emptied to equal the empty entry in
    // the loop below.
    lines[picture].clear();
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(lines.at(i), expected.at(i));

    // Headings and empty lists are written without planes or wedges.
    data.planes.clear();
    data.wedges.clear();
    lines = reportLines(data);
    // The plane and the wedge take two lines each. Without them the plane list opens at 34 and
    // closes at 35, and the wedge heading moves from 39 to 37.
    QCOMPARE(lines.size(), expected.size() - 4);
    QCOMPARE(lines.at(34), QStringLiteral("\t\t<ul>"));
    QCOMPARE(lines.at(35), QStringLiteral("\t\t</ul>"));
    QCOMPARE(lines.at(37), QStringLiteral("\t\t<h3>楔形体：</h3>"));
}

void TestReport::pictureIsEmbeddedAsPng()
{
    DataCenter data;
    const QImage picture = samplePicture();
    const QStringList lines = reportLines(data);
    const QString line = lines.at(31);
    QVERIFY(line.startsWith(pictureLinePrefix));
    QVERIFY(line.endsWith(pictureLineSuffix));
    const QString base64
        = line.mid(pictureLinePrefix.size(),
                   line.size() - pictureLinePrefix.size() - pictureLineSuffix.size());
    QVERIFY(!base64.isEmpty());
    const QByteArray png = QByteArray::fromBase64(base64.toLatin1());
    // The first bytes of the PNG signature. The hex escape ends before P, which is not a hex
    // digit.
    QVERIFY(png.startsWith("\x89PNG"));
    QImage decoded;
    QVERIFY(decoded.loadFromData(png, "PNG"));
    // The decoder may choose another pixel format, and images of different formats do not compare
    // equal, so the format is aligned first.
    QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32), picture);
}

void TestReport::baseLines_data()
{
    QTest::addColumn<double>("slopeDirection");
    QTest::addColumn<double>("slopeDip");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("bigCircle");
    QTest::addColumn<bool>("topple");
    QTest::addColumn<double>("included");
    QTest::addColumn<double>("friction");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("defaults") << 0.0 << 45.0 << true << true << false << 30.0 << 27.0
                              << QStringList { "\t\t边坡产状：0°∠45° <br>",
                                               "\t\t投影方式：上半球投影 <br>",
                                               "\t\t表示方式：大圆法 <br>",
                                               "\t\t滑动判据：倾夹角30°，摩擦圆27° <br>",
                                               "\t\t倾倒判据：不判断倾倒破坏 <br>" };
    // All three switches are turned from their defaults. 27.25 is an exact tie and goes up to
    // 27.3. The 20° and 30° of the toppling line are not set by this row; they are what a new
    // document holds.
    QTest::newRow("lower, poles, toppling")
        << 135.5 << 40.0 << false << false << true << 22.5 << 27.25
        << QStringList { "\t\t边坡产状：135.5°∠40° <br>", "\t\t投影方式：下半球投影 <br>",
                         "\t\t表示方式：极点法 <br>", "\t\t滑动判据：倾夹角22.5°，摩擦圆27.3° <br>",
                         "\t\t倾倒判据：倾夹角20°，摩擦圆30° <br>" };
    // Rounding happens before ".0" is dropped: 359.96 gives 360, not 0, and 10.04 gives 10. A
    // friction angle of 0 is still printed here.
    QTest::newRow("values rounding to whole degrees")
        << 359.96 << 10.04 << true << true << false << 90.0 << 0.0
        << QStringList { "\t\t边坡产状：360°∠10° <br>", "\t\t投影方式：上半球投影 <br>",
                         "\t\t表示方式：大圆法 <br>", "\t\t滑动判据：倾夹角90°，摩擦圆0° <br>",
                         "\t\t倾倒判据：不判断倾倒破坏 <br>" };
}

void TestReport::baseLines()
{
    QFETCH(double, slopeDirection);
    QFETCH(double, slopeDip);
    QFETCH(bool, upper);
    QFETCH(bool, bigCircle);
    QFETCH(bool, topple);
    QFETCH(double, included);
    QFETCH(double, friction);
    QFETCH(QStringList, lines);

    DataCenter data;
    data.slope.direction = slopeDirection;
    data.slope.angle = slopeDip;
    data.baseInfo.UpperMode = upper;
    data.baseInfo.BigCircle = bigCircle;
    data.baseInfo.Topple = topple;
    data.baseInfo.IncludedAnglePlanar = included;
    data.baseInfo.FrictionAnglePlanar = friction;
    QCOMPARE(reportLines(data).mid(22, 5), lines);
}

// Each plane fills two lines: number, kind and attitude, then the sentence for its state. The
// angles quoted in the sentence come from the base settings, so the rows vary those as well.
void TestReport::planeLines_data()
{
    QTest::addColumn<StructuralPlane>("plane");
    QTest::addColumn<double>("included");
    QTest::addColumn<double>("friction");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("fault, code 11") << makeRecord(3, 120, 45, Fault, QString(), 11) << 30.0 << 27.0
                                    << "\t\t<li>3、(断层)120°∠45°： <br>"
                                    << "\t\t结构面倾角陡于边坡换算倾角，状态为稳定</li>";
    // Of the unstable codes, 34 cites both the friction angle and the included angle, 33 only the
    // included angle, 32 only the friction angle, and 31 neither.
    QTest::newRow("code 34") << makeRecord(1, 10, 40, Joint, QString(), 34) << 30.0 << 27.0
                             << "\t\t<li>1、(节理)10°∠40°： <br>"
                             << "\t\t结构面倾角缓于边坡换算倾角且大于摩擦角27°，倾向与边坡的倾夹角"
                                "小于30°，状态为不稳定</li>";
    // Code 13 leaves the friction angle out, while code 14 below names it. 60.25 is an exact tie
    // and becomes 60.3.
    QTest::newRow("bedding, code 13")
        << makeRecord(2, 60.25, 30.5, Bedding, QString(), 13) << 30.0 << 0.0
        << "\t\t<li>2、(层理)60.3°∠30.5°： <br>"
        << "\t\t结构面倾角缓于边坡换算倾角，但与边坡的倾夹角大于30°，状态为稳定</li>";
    // Type 7 is none of the named kinds and is written as a joint, 节理.
    QTest::newRow("code 12, general format")
        << makeRecord(4, 0, 20, 7, QString(), 12) << 30.0 << 27.5
        << "\t\t<li>4、(节理)0°∠20°： <br>"
        << "\t\t结构面倾角缓于边坡换算倾角，但倾角小于摩擦角27.5°，状态为稳定</li>";
    QTest::newRow("code 14")
        << makeRecord(5, 60, 30, Joint, QString(), 14) << 30.0 << 27.0
        << "\t\t<li>5、(节理)60°∠30°： <br>"
        << "\t\t结构面倾角缓于边坡换算倾角且大于摩擦角27°，但与边坡的倾夹角大于"
           "30°，状态为稳定</li>";
    QTest::newRow("code 33")
        << makeRecord(6, 5, 40, Joint, QString(), 33) << 22.5 << 0.0
        << "\t\t<li>6、(节理)5°∠40°： <br>"
        << "\t\t结构面倾角缓于边坡换算倾角，倾向与边坡的倾夹角小于22.5°，状态为"
           "不稳定</li>";
    QTest::newRow("code 32") << makeRecord(7, 5, 40, Joint, QString(), 32) << 90.0 << 27.0
                             << "\t\t<li>7、(节理)5°∠40°： <br>"
                             << "\t\t结构面倾角缓于边坡换算倾角且大于摩擦角27°，状态为不稳定</li>";
    QTest::newRow("code 31") << makeRecord(8, 5, 40, Joint, QString(), 31) << 90.0 << 0.0
                             << "\t\t<li>8、(节理)5°∠40°： <br>"
                             << "\t\t结构面倾角缓于边坡换算倾角，状态为不稳定</li>";
    // The 120° is part of the wording for this code; the row's settings are 30 and 27.
    QTest::newRow("code 40") << makeRecord(2, 170, 70, Joint, QString(), 40) << 30.0 << 27.0
                             << "\t\t<li>2、(节理)170°∠70°： <br>"
                             << "\t\t结构面倾向与边坡反向且二者夹角大于等于120°，倾倒破坏</li>";
    QTest::newRow("code 10") << makeRecord(9, 180, 50, Joint, QString(), 10) << 30.0 << 27.0
                             << "\t\t<li>9、(节理)180°∠50°： <br>"
                             << "\t\t结构面倾向与边坡反向，状态为稳定</li>";
    // Notes replace the kind word and keep their ".0".
    QTest::newRow("notes, never judged")
        << makeRecord(4, 100.0, 10.0, Fault, QStringLiteral("F1.0"), 1) << 30.0 << 27.0
        << "\t\t<li>4、(F1.0)100°∠10°： <br>"
        << "\t\t结构面</li>";
}

void TestReport::planeLines()
{
    QFETCH(StructuralPlane, plane);
    QFETCH(double, included);
    QFETCH(double, friction);
    QFETCH(QString, first);
    QFETCH(QString, second);
    DataCenter data;
    data.baseInfo.IncludedAnglePlanar = included;
    data.baseInfo.FrictionAnglePlanar = friction;
    data.planes = { plane };
    const QStringList lines = reportLines(data);
    QCOMPARE(lines.at(35), first);
    QCOMPARE(lines.at(36), second);
}

void TestReport::wedgeLines_data()
{
    QTest::addColumn<StructuralPlane>("wedge");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // The numbers are split without padding: 103 is 1×3 and 1112 is 11×12. 29.957 rounds to 30.0
    // and is shown as 30. The friction angle of 27 is the one a new document starts with, since
    // this test sets none.
    QTest::newRow("103, code 32")
        << makeRecord(103, 56.618, 29.957, Joint, QString(), 32) << "\t\t<li>1×3、56.6°∠30°： <br>"
        << "\t\t楔形体倾角缓于边坡换算倾角且大于摩擦角27°，状态为不稳定</li>";
    QTest::newRow("1112, code 11")
        << makeRecord(1112, 180, 40.893, Joint, QString(), 11) << "\t\t<li>11×12、180°∠40.9°： <br>"
        << "\t\t楔形体倾角陡于边坡换算倾角，状态为稳定</li>";
}

void TestReport::wedgeLines()
{
    QFETCH(StructuralPlane, wedge);
    QFETCH(QString, first);
    QFETCH(QString, second);
    DataCenter data;
    data.wedges = { wedge };
    const QStringList lines = reportLines(data);
    // No planes are set, so the empty plane list puts the first wedge at 39. In the whole report
    // above, one plane moves it to 41.
    QCOMPARE(lines.at(39), first);
    QCOMPARE(lines.at(40), second);
}

// A document file can carry any text; the report is shown in a web view.
void TestReport::userTextIsEscaped()
{
    // The project name and a plane's notes are the two free texts tried here. Angle brackets, the
    // ampersand and both kinds of quotes must turn into entities, or the text could open a tag or
    // end an attribute. Ordinary characters stay as they are.
    DataCenter data;
    data.baseInfo.ProjectName = QStringLiteral("<script>alert('x')</script> & \"q\"");
    data.planes = { makeRecord(1, 10, 20, Joint, QStringLiteral("<img src=x onerror=\"y\">"), 1) };
    const QStringList lines = reportLines(data);
    QCOMPARE(lines.at(19),
             QStringLiteral("\t\t<h2>工程名称：&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; "
                            "&amp; &quot;q&quot;</h2>"));
    QCOMPARE(lines.at(35),
             QStringLiteral("\t\t<li>1、(&lt;img src=x onerror=&quot;y&quot;&gt;)10°∠20°： <br>"));
}

// Three texts are expected in a fixed order: unstable planes, unstable wedges, toppling planes. A
// text with nothing to list is empty, not a sentence with a count of 0.
void TestReport::resultTexts_data()
{
    QTest::addColumn<QList<StructuralPlane>>("planes");
    QTest::addColumn<QList<StructuralPlane>>("wedges");
    QTest::addColumn<bool>("topple");
    QTest::addColumn<QStringList>("texts");

    // Only the codes from 31 to 34 count as unstable, so plane 2 and wedge 203 are left out. Names
    // are the kind or the notes followed by the id, which turns notes "F2" of plane 4 into "F24".
    QTest::newRow("unstable planes and wedges")
        << QList<StructuralPlane> { makeRecord(1, 0, 0, Joint, QString(), 34),
                                    makeRecord(2, 0, 0, Joint, QString(), 11),
                                    makeRecord(4, 0, 0, Fault, QStringLiteral("F2"), 31) }
        << QList<StructuralPlane> { makeRecord(102, 0, 0, Joint, QString(), 32),
                                    makeRecord(103, 0, 0, Joint, QString(), 31),
                                    makeRecord(203, 0, 0, Joint, QString(), 12) }
        << false
        << QStringList { "边坡岩体中存在2组不稳定结构面，它们是：节理1、F24；",
                         "其结构面组合中存在2组不稳定楔形体，它们是：1×2、1×3组合；", QString() };
    // Code 40 goes to the toppling text and is not counted among the unstable planes, so each
    // sentence counts two. Type 9 is written as a joint.
    QTest::newRow("kinds and toppling")
        << QList<StructuralPlane> { makeRecord(1, 0, 0, Bedding, QString(), 32),
                                    makeRecord(2, 0, 0, Fault, QString(), 33),
                                    makeRecord(3, 0, 0, 9, QString(), 40),
                                    makeRecord(5, 0, 0, Bedding, QString(), 40) }
        << QList<StructuralPlane> {} << true
        << QStringList { "边坡岩体中存在2组不稳定结构面，它们是：层理1、断层2；", QString(),
                         "边坡岩体中存在2组易倾倒破坏结构面，它们是：节理3、层理5；" };
    // A state of 40 alone is not enough; the toppling text also needs the setting to be on.
    QTest::newRow("toppling plane while toppling is off")
        << QList<StructuralPlane> { makeRecord(2, 0, 0, Joint, QString(), 40) }
        << QList<StructuralPlane> {} << false << QStringList { QString(), QString(), QString() };
    // Covers codes that must not be listed: 1 for a plane not yet judged, and the stable codes 10,
    // 12 and 14. Toppling is on, yet its text stays empty too.
    QTest::newRow("nothing unstable")
        << QList<StructuralPlane> { makeRecord(1, 0, 0, Joint, QString(), 1),
                                    makeRecord(2, 0, 0, Joint, QString(), 10),
                                    makeRecord(3, 0, 0, Joint, QString(), 14) }
        << QList<StructuralPlane> { makeRecord(102, 0, 0, Joint, QString(), 12) } << true
        << QStringList { QString(), QString(), QString() };
    // Notes must be put in as they are. If arg() calls were chained, a later one would replace the
    // %1 or %2 that came in with the notes; here "J%2%1" and id 7 have to give "J%2%17".
    QTest::newRow("notes that look like placeholders")
        << QList<StructuralPlane> { makeRecord(7, 0, 0, Joint, QStringLiteral("J%2%1"), 31) }
        << QList<StructuralPlane> {} << false
        << QStringList { "边坡岩体中存在1组不稳定结构面，它们是：J%2%17；", QString(), QString() };
}

void TestReport::resultTexts()
{
    QFETCH(QList<StructuralPlane>, planes);
    QFETCH(QList<StructuralPlane>, wedges);
    QFETCH(bool, topple);
    QFETCH(QStringList, texts);
    DataCenter data;
    // Old texts are planted so that an empty result has to be written and is not just left over
    // from the start.
    data.resultTexts = { { QStringLiteral("old"), QStringLiteral("old"), QStringLiteral("old") } };
    data.planes = planes;
    data.wedges = wedges;
    data.baseInfo.Topple = topple;
    data.buildResultTexts();
    QCOMPARE(data.resultTexts[0], texts.at(0));
    QCOMPARE(data.resultTexts[1], texts.at(1));
    QCOMPARE(data.resultTexts[2], texts.at(2));
}

// Runs the analysis for a slope of 0/60 with the default limits of 30 and 27. Plane 1 differs from
// the slope by 10 degrees and dips 40, between 27 and the slope's apparent dip of 59.6, so it is
// unstable. Plane 3 is 60 degrees off, plane 4 dips only 20 and plane 5 is steeper than the slope.
// Plane 2 faces the other way, 170 degrees off, and topples.
void TestReport::resultTextsOfTheWorkedExample()
{
    DataCenter data;
    data.slope.angle = 60.0;
    data.baseInfo.Topple = true;
    // All start with state 1, so any verdict in the texts must come from recalculate().
    data.planes
        = { makeRecord(1, 10, 40, Joint, QString(), 1), makeRecord(2, 170, 70, Joint, QString(), 1),
            makeRecord(3, 60, 30, Joint, QString(), 1), makeRecord(4, 0, 20, Joint, QString(), 1),
            makeRecord(5, 350, 75, Joint, QString(), 1) };
    data.analysisOff = false;
    data.recalculate();
    data.buildResultTexts();
    QCOMPARE(data.resultTexts[0], QStringLiteral("边坡岩体中存在1组不稳定结构面，它们是：节理1；"));
    // Planes 1 and 3 meet in a line plunging 29.957, above the friction angle of 27, while the
    // line of 1 and 2 plunges only 12.531. The text is searched and not compared whole, as it may
    // list other pairs too.
    QVERIFY(data.resultTexts[1].contains(QStringLiteral("1×3")));
    QVERIFY(!data.resultTexts[1].contains(QStringLiteral("1×2")));
    QCOMPARE(data.resultTexts[2],
             QStringLiteral("边坡岩体中存在1组易倾倒破坏结构面，它们是：节理2；"));
}

// QImage works without a window system, so a core application is enough even for the embedded
// picture.
QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
