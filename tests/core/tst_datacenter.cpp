/*
 * Pins down the values of a freshly constructed DataCenter and StructuralPlane, which the reading
 * and analysis tests build on.
 */
#include "core/datacenter.h"

#include <QtTest>

class TestDataCenter : public QObject
{
    Q_OBJECT

private slots:
    void newDocumentHasDefaults();
};

void TestDataCenter::newDocumentHasDefaults()
{
    DataCenter data;
    QCOMPARE(data.baseInfo.ProjectName, QStringLiteral("某工程调绘点1"));
    QVERIFY(data.baseInfo.UpperMode);
    QVERIFY(data.baseInfo.BigCircle);
    // QCOMPARE needs both sides to have the same type, hence the qint16 here and the int casts
    // around the enumerators below.
    QCOMPARE(data.baseInfo.ShowMark, qint16(1));
    QCOMPARE(data.baseInfo.IncludedAnglePlanar, 30.0);
    QCOMPARE(data.baseInfo.FrictionAnglePlanar, 27.0);
    QVERIFY(!data.baseInfo.Topple);
    QCOMPARE(data.baseInfo.IncludedAngleTopple, 20.0);
    QCOMPARE(data.baseInfo.FrictionAngleTopple, 30.0);
    QVERIFY(data.analysisOff);
    QCOMPARE(data.slope.id, 0);
    QCOMPARE(data.slope.direction, 0.0);
    QCOMPARE(data.slope.angle, 45.0);
    QCOMPARE(data.slope.apparentDip, 45.0);
    QCOMPARE(data.slope.type, int(Slope));
    QVERIFY(data.planes.isEmpty());
    QVERIFY(data.wedges.isEmpty());
    // Fixed text, not a time: only recalculate() puts a real time stamp here.
    QCOMPARE(data.analysisTime, QStringLiteral("2023"));
    QCOMPARE(data.cadRadius, 20);
    QCOMPARE(data.cadTextHeight, 5);
    QCOMPARE(data.cadColors[0], 5);
    QCOMPARE(data.cadColors[1], 6);
    QCOMPARE(data.cadColors[2], 1);
    QVERIFY(data.resultTexts[0].isEmpty());

    StructuralPlane plane;
    // The -1 in id and angles marks a row not filled in yet; 0 would be a valid direction and dip.
    QCOMPARE(plane.id, -1);
    QCOMPARE(plane.direction, -1.0);
    QCOMPARE(plane.angle, -1.0);
    QCOMPARE(plane.directionDiff, 360.0);
    QCOMPARE(plane.type, int(Joint));
    QCOMPARE(plane.state, int(NotEvaluated));
    QVERIFY(!plane.calculated);
    QVERIFY(!plane.highlighted);
}

QTEST_GUILESS_MAIN(TestDataCenter)
#include "tst_datacenter.moc"
