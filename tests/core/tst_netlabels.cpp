/*
 * Holds the quick label and angle formatting of NetLabels and AngleText to the output of QString's
 * own formatting. Reference labels are built with QString::arg() and compared with the quick ones
 * for chosen rows, for a dense sweep from 0 to 360 and for random values. The last test installs a
 * translator to see that translated patterns are used while it is in place and the built-in ones
 * again once it is gone.
 */
#include "core/angletext.h"
#include "core/netlabels.h"
#include "core/structuralplane.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {
// The wedge labels as composed with QString's own formatting.
QString numberByArg(const StructuralPlane &wedge)
{
    // The id packs two plane numbers as first * 100 + second: 205 is 2×5 and 1012 is 10×12.
    // Division truncates towards zero, so -205 becomes -2 and -5.
    return QStringLiteral("%1×%2").arg(wedge.id / 100).arg(wedge.id % 100);
}

QString fullByArg(const StructuralPlane &wedge)
{
    return QStringLiteral("%1×%2:%3°∠%4°")
        .arg(wedge.id / 100)
        .arg(wedge.id % 100)
        .arg(QString::number(wedge.direction, 'f', 1), QString::number(wedge.angle, 'f', 1))
        .remove(QStringLiteral(".0"));
}

StructuralPlane wedge(int id, double direction, double angle)
{
    StructuralPlane record;
    record.id = id;
    record.direction = direction;
    record.angle = angle;
    return record;
}
} // namespace

class TestNetLabels : public QObject
{
    Q_OBJECT

private slots:
    void wedgeLabels_data();
    void wedgeLabels();
    void everyTenthAndItsNeighbours();
    void randomAngles();
    void translatedPattern();
};

void TestNetLabels::wedgeLabels_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("direction");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QString>("full");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("whole degrees") << 205 << 120.0 << 45.0 << QStringLiteral("2×5:120°∠45°");
    // Rounding comes before the ".0" is dropped: 9.96 becomes 10.0 and then 10.
    QTest::newRow("tenths") << 1012 << 120.25000001 << 9.96 << QStringLiteral("10×12:120.3°∠10°");
    QTest::newRow("zero") << 102 << 0.0 << 0.04 << QStringLiteral("1×2:0°∠0°");
    // 359.96 rounds to 360 and is not wrapped to 0.
    QTest::newRow("up to 360") << 102 << 359.96 << 89.95000001 << QStringLiteral("1×2:360°∠90°");
    // 0.25 and 0.75 are exact: Qt rounds such a tie up, printf to even.
    QTest::newRow("exact ties") << 999 << 10.25 << 0.75 << QStringLiteral("9×99:10.3°∠0.8°");
    // Neither is halfway: 0.05 lies a little above, 0.15 and 100.05 below.
    QTest::newRow("near ties") << 102 << 0.05 << 0.15 << QStringLiteral("1×2:0.1°∠0.1°");
    QTest::newRow("near tie to a whole") << 102 << 100.05 << 10.5 << QStringLiteral("1×2:100°∠10.5°");
    // A null text leaves QString's formatting as the only reference, which settles how the sign of
    // a negative value that rounds to zero is shown.
    QTest::newRow("negative zero") << 102 << -0.0 << -0.04 << QString();
    QTest::newRow("negative") << 102 << -12.34 << -0.06 << QString();
    QTest::newRow("large") << 102 << 1e6 << 123456789.25 << QString();
    // 99999.96 is below 100000 but gains a digit by rounding, so room is needed for six digits
    // before the point.
    QTest::newRow("longest quick angle") << 102 << 99999.96 << 99999.94
                                         << QStringLiteral("1×2:100000°∠99999.9°");
    QTest::newRow("just beyond") << 102 << 1e5 << 100000.04 << QString();
    QTest::newRow("not a number") << 102 << nan << 1.0 << QString();
    QTest::newRow("infinite") << 102 << infinity << -infinity << QString();
    // 5e-324 is the smallest positive double.
    QTest::newRow("tiny") << 102 << 1e-300 << 5e-324 << QStringLiteral("1×2:0°∠0°");
    QTest::newRow("negative id") << -205 << 1.0 << 2.0 << QStringLiteral("-2×-5:1°∠2°");
    QTest::newRow("largest id") << std::numeric_limits<int>::max() << 1.0 << 2.0 << QString();
    // The smallest int has no positive counterpart, so a conversion that first flips the sign
    // would overflow.
    QTest::newRow("smallest id") << std::numeric_limits<int>::min() << 1.0 << 2.0 << QString();
}

// Each angle and label equals the one QString's formatting gives, and where
// a text is given, that text.
void TestNetLabels::wedgeLabels()
{
    QFETCH(int, id);
    QFETCH(double, direction);
    QFETCH(double, angle);
    QFETCH(QString, full);

    const StructuralPlane record = wedge(id, direction, angle);
    QCOMPARE(AngleText::oneDecimal(direction), QString::number(direction, 'f', 1));
    QCOMPARE(AngleText::oneDecimal(angle), QString::number(angle, 'f', 1));
    QCOMPARE(NetLabels::wedgeFull(record), fullByArg(record));
    QCOMPARE(NetLabels::wedgeNumber(record), numberByArg(record));
    // Asks for null, not empty, as only the rows without a literal text hold a null string.
    if (!full.isNull())
        QCOMPARE(NetLabels::wedgeFull(record), full);
}

// Every tenth and every halfway point from 0 to 360, and the doubles on
// either side of each, where a quick rounding is most likely to go wrong:
// angles alone and in labels.
void TestNetLabels::everyTenthAndItsNeighbours()
{
    int checked = 0;
    // Steps of 0.05 hit the tenths and the halfway points between them by turns, from 0 to 7200 /
    // 20 = 360.
    for (int twentieths = 0; twentieths <= 7200; ++twentieths) {
        const double exact = twentieths / 20.0;
        // 400 only gives the direction "upwards". At zero the step down stays at zero, while exact
        // - 1e-7 is a negative value that rounds to zero.
        for (double value : { exact, std::nextafter(exact, 0.0), std::nextafter(exact, 400.0),
                              exact + 1e-7, exact - 1e-7 }) {
            // Ids run from 101 to 1000, and value / 4 keeps the second angle within 0 to 90.
            const StructuralPlane record = wedge(101 + twentieths % 900, value, value / 4);
            QCOMPARE(AngleText::oneDecimal(value), QString::number(value, 'f', 1));
            const QString label = NetLabels::wedgeFull(record);
            // Compared by hand so that the message can show the angle with 17 significant digits,
            // enough to identify the exact double.
            if (label != fullByArg(record))
                QFAIL(qPrintable(QStringLiteral("%1 gives %2, not %3")
                                     .arg(value, 0, 'g', 17)
                                     .arg(label, fullByArg(record))));
            ++checked;
        }
    }
    // 7201 points with five values each, 36005 in all, proves that the sweep was not cut short.
    QCOMPARE(checked, 7201 * 5);
}

void TestNetLabels::randomAngles()
{
    // A fixed seed, so that a failure can be repeated.
    QRandomGenerator random(20261216);
    for (int i = 0; i < 200000; ++i) {
        const StructuralPlane record
            = wedge(random.bounded(100, 100000), random.bounded(360.0), random.bounded(90.0));
        // Reaches to both sides of 100000, where the table's "just beyond" row starts.
        const double large = random.bounded(2e5);
        QCOMPARE(AngleText::oneDecimal(large), QString::number(large, 'f', 1));
        const QString label = NetLabels::wedgeFull(record);
        if (label != fullByArg(record))
            QFAIL(qPrintable(QStringLiteral("%1, %2 give %3, not %4")
                                 .arg(record.direction, 0, 'g', 17)
                                 .arg(record.angle, 0, 'g', 17)
                                 .arg(label, fullByArg(record))));
    }
}

// A translation of the patterns is still followed.
void TestNetLabels::translatedPattern()
{
    // Answers only for the NetLabels context and its two patterns; a null string means "not
    // translated", and the source text is used. As it loads no file, it must deny being empty.
    class Translator : public QTranslator
    {
    public:
        bool isEmpty() const override { return false; }
        QString translate(const char *context, const char *source, const char *, int) const override
        {
            if (qstrcmp(context, "NetLabels") != 0)
                return {};
            // The source arrives as UTF-8 bytes, where × and ° take more than one byte.
            if (QString::fromUtf8(source) == QStringLiteral("%1×%2"))
                return QStringLiteral("%1x%2");
            if (QString::fromUtf8(source) == QStringLiteral("%1×%2:%3°∠%4°"))
                return QStringLiteral("%1x%2 %3/%4");
            return {};
        }
    } translator;
    QCoreApplication::installTranslator(&translator);
    const StructuralPlane record = wedge(1012, 120.25000001, 45.0);
    // The labels are made while the translator is installed but compared after its removal,
    // because a failing QCOMPARE leaves the function at once.
    const QString number = NetLabels::wedgeNumber(record);
    const QString full = NetLabels::wedgeFull(record);
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(number, QStringLiteral("10x12"));
    QCOMPARE(full, QStringLiteral("10x12 120.3/45"));
    // The same record gets the built-in pattern again, so a translated pattern must not be kept
    // beyond its translator.
    QCOMPARE(NetLabels::wedgeFull(record), QStringLiteral("10×12:120.3°∠45°"));
}

// Sets up the QCoreApplication that the translator is installed in.
QTEST_GUILESS_MAIN(TestNetLabels)
#include "tst_netlabels.moc"
