#include "common/analysisrecord.h"
#include "core/datacenter.h"
#include "generateddocument.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

// The long loops of the model tell how far they have come, and telling
// changes nothing in what they make.
class TestProgress : public QObject
{
    Q_OBJECT

public:
    enum Operation { Analysis, Report, Dxf, EntityList };
    Q_ENUM(Operation)

private slots:
    void loopsReportToTheEnd_data();
    void loopsReportToTheEnd();

private:
    static QByteArray run(DataCenter &data, Operation operation);
    static QList<qint64> stageTotals(const DataCenter &data, Operation operation);
};

QByteArray TestProgress::run(DataCenter &data, Operation operation)
{
    switch (operation) {
    case Analysis:
        data.analysisOff = false;
        data.recalculate();
        return analysisRecord(data);
    case Report: {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        data.writeReport(&buffer, picture);
        return buffer.data();
    }
    case Dxf:
        return data.dxfDrawing();
    case EntityList:
        return data.entityList();
    }
    return QByteArray();
}

// The item counts of the loops that report, in their order.
QList<qint64> TestProgress::stageTotals(const DataCenter &data, Operation operation)
{
    const qint64 planes = data.planes.size();
    switch (operation) {
    case Analysis:
        // The wedge lines of every pair of planes, then their apparent dips.
        return { planes * (planes - 1) / 2, data.wedges.size() };
    case Report:
        return { planes + data.wedges.size() };
    case Dxf:
    case EntityList:
        return { data.wedges.size() };
    }
    return {};
}

void TestProgress::loopsReportToTheEnd_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("planes");
    QTest::addColumn<bool>("reports");
    const QList<QPair<const char *, Operation>> operations { { "analysis", Analysis },
                                                             { "report", Report },
                                                             { "DXF", Dxf },
                                                             { "entity list", EntityList } };
    for (const auto &operation : operations) {
        // 1770 wedge lines: several reports. 28: fewer than one report's worth.
        QTest::addRow("%s, 60 planes", operation.first) << operation.second << 60 << true;
        QTest::addRow("%s, 8 planes", operation.first) << operation.second << 8 << false;
    }
}

void TestProgress::loopsReportToTheEnd()
{
    QFETCH(Operation, operation);
    QFETCH(int, planes);
    QFETCH(bool, reports);

    const bool analysed = operation != Analysis;
    DataCenter quiet;
    loadGeneratedPlanes(quiet, planes, analysed);
    DataCenter told;
    loadGeneratedPlanes(told, planes, analysed);
    // The analysis stamps the clock; both documents carry the same time.
    quiet.analysisTime = told.analysisTime = QStringLiteral("2024-01-02 03:04:05");

    QList<QPair<qint64, qint64>> calls;
    told.setProgressCallback([&calls](qint64 done, qint64 total) {
        calls.append({ done, total });
    });
    const QByteArray withProgress = run(told, operation);
    const QByteArray without = run(quiet, operation);

    QCOMPARE(withProgress, without);
    if (!reports) {
        QVERIFY2(calls.isEmpty(), "a small document must show no progress");
        return;
    }
    QVERIFY(calls.size() > 1);
    // Each loop reports forward to its own end before the next one starts.
    QList<qint64> totals;
    qint64 previous = 0;
    for (const auto &call : qAsConst(calls)) {
        if (totals.isEmpty() || call.second != totals.last() || call.first <= previous) {
            QVERIFY2(totals.isEmpty() || previous == totals.last(), "a loop reports to its end");
            totals << call.second;
            previous = 0;
        }
        QVERIFY2(call.first > previous, "progress goes forward");
        QVERIFY(call.first <= call.second);
        previous = call.first;
    }
    QCOMPARE(previous, totals.last());
    QCOMPARE(totals, stageTotals(told, operation));
}

QTEST_GUILESS_MAIN(TestProgress)
#include "tst_progress.moc"
