#include "dwgcheckreader.h"

#include <QtTest>

class TestDwgReader : public QObject
{
    Q_OBJECT
private slots:
    void placeholder() { }
};

QTEST_APPLESS_MAIN(TestDwgReader)
#include "tst_dwgreader.moc"
