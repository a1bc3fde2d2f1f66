/*
 * Checks that Escape, Return and Enter leave the AboutDialog open, and that its size, texts and
 * web link are as expected.
 */
#include "app/aboutdialog.h"

#include <QLabel>
#include <QtTest>

class TestAboutDialog : public QObject
{
    Q_OBJECT

private slots:
    void keysDoNotClose_data();
    void keysDoNotClose();
    void showsProductAndLink();
};

void TestAboutDialog::keysDoNotClose_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestAboutDialog::keysDoNotClose()
{
    QFETCH(int, key);
    AboutDialog dialog;
    // open() returns at once, where exec() would block the test; the wait below lets the window
    // appear before the key is sent.
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key(key));
    QVERIFY(dialog.isVisible());
    // 0 is also the result of a rejected dialog, so the visibility check is what catches Escape;
    // this one catches an accept.
    QCOMPARE(dialog.result(), 0);
}

void TestAboutDialog::showsProductAndLink()
{
    AboutDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("AboutDialog"));
    QCOMPARE(dialog.size(), QSize(499, 388));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(),
             QStringLiteral("岚石赤平投影"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label_2"))->text(),
             QStringLiteral("版本：V2.3（build 20250923）"));
    auto *link = dialog.findChild<QLabel *>(QStringLiteral("labWeb"));
    QVERIFY(link->openExternalLinks());
    // The address must stand both in the link target and in the visible text.
    QVERIFY(link->text().contains(QStringLiteral("href=\"%1\"").arg(AboutDialog::webAddress())));
    QVERIFY(link->text().contains(QStringLiteral("网址：") + AboutDialog::webAddress()));
}

QTEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
