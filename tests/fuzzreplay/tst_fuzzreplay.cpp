/*
 * Replays stored fuzz inputs through the fuzz targets as ordinary Qt Test rows, and separately
 * checks that the DXF check can tell good output from bad. A target takes the bytes of one file
 * and returns a text: empty when its invariants held, otherwise the message the failing row
 * prints. The data slots run first and fill the table from which the test slots fetch one row at a
 * time.
 */
#include "fuzz/fuzztargets.h"

#include <QDir>
#include <QDirIterator>
#include <QtTest>

using Target = QString (*)(const QByteArray &);
// The function pointer travels through the test table as a column, which needs a registered meta
// type.
Q_DECLARE_METATYPE(Target)

namespace {

// Every file of a folder under fuzz/, one row each.
int addRows(const char *folder, Target target)
{
    // Without the Subdirectories flag the iterator stays in the named folder, so files in nested
    // folders get no row.
    QDirIterator it(QStringLiteral(STRELK_SOURCE_DIR "/fuzz/") + QLatin1String(folder),
                    QDir::Files);
    int rows = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QTest::addRow("%s/%s", folder, qPrintable(it.fileName())) << path << target;
        ++rows;
    }
    return rows;
}

} // namespace

class TestFuzzReplay : public QObject
{
    Q_OBJECT

private slots:
    void replay_data();
    void replay();
    void dxfCheckFindsDamage_data();
    void dxfCheckFindsDamage();
};

void TestFuzzReplay::replay_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Target>("target");
    // A moved or empty folder would add no rows and go unnoticed among the others, hence the count
    // checks.
    QVERIFY(addRows("corpus/document", FuzzTargets::documentPath) > 0);
    QVERIFY(addRows("corpus/reader", FuzzTargets::documentReader) > 0);
    QVERIFY(addRows("regressions", FuzzTargets::documentPath) >= 3);
}

// The inputs that once broke an invariant or took long, and the corpora that
// reach every branch the fuzzer found, keep every invariant.
void TestFuzzReplay::replay()
{
    QFETCH(QString, path);
    QFETCH(Target, target);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString broken = target(file.readAll());
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

void TestFuzzReplay::dxfCheckFindsDamage_data()
{
    QTest::addColumn<QByteArray>("dxf");
    QTest::addColumn<int>("entities");
    QTest::addColumn<bool>("sound");

    const QByteArray head = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
    const QByteArray text = " 0\r\nTEXT\r\n 1\r\nnote\r\n";
    const QByteArray end = "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    QTest::newRow("sound") << head + text + end << 1 << true;
    // The table promises one entity, but the LINE makes two.
    QTest::newRow("entity injected")
        << head + " 0\r\nTEXT\r\n 1\r\nF2\r\n  0\r\nLINE\r\n" + end << 1 << false;
    QTest::newRow("EOF injected") << head + " 0\r\nTEXT\r\n 1\r\nF2\r\n  0\r\nEOF\r\n" + end << 1
                                  << false;
    // DXF lines come in pairs of code and value; this one has 4 + 5 + 4 = 13.
    QTest::newRow("odd line count") << head + " 0\r\nTEXT\r\n 1\r\na\r\nb\r\n" + end << 1 << false;
    QTest::newRow("lone CR") << head + " 0\r\nTEXT\r\n 1\r\na\rb\r\n" + end << 1 << false;
    QTest::newRow("lone LF") << head + " 0\r\nTEXT\r\n 1\r\na\nb\r\n 7\r\nx\r\n" + end << 1
                             << false;
    QTest::newRow("tab") << head + " 0\r\nTEXT\r\n 1\r\na\tb\r\n" + end << 1 << false;
    QTest::newRow("code not a number") << head + " 0\r\nTEXT\r\nx1\r\nnote\r\n" + end << 1 << false;
    QTest::newRow("no EOF") << head + text + "  0\r\nENDSEC\r\n" << 1 << false;
}

// The DXF invariant of the document target tells a sound file from a damaged one.
void TestFuzzReplay::dxfCheckFindsDamage()
{
    QFETCH(QByteArray, dxf);
    QFETCH(int, entities);
    QFETCH(bool, sound);
    QCOMPARE(FuzzTargets::checkDxf(dxf, entities).isEmpty(), sound);
}

QTEST_MAIN(TestFuzzReplay)
#include "tst_fuzzreplay.moc"
