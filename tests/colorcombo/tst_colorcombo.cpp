/*
 * Opens, clicks, scrolls and types at a ColorCombo and checks both its look and its signals. The
 * rule behind most of it is that the int signal currentIndexChanged carries a colour code and not
 * a row index: a click on a row sends it once, while setColor(), the wheel and the keys send
 * nothing. Rows are found through buttons named after their codes, and these buttons appear only
 * once the popup has been opened, so showPopup() has to come before any lookup. Every test builds
 * its own combo and shares no state with the others.
 */
#include "viewers/colorcombo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

class TestColorCombo : public QObject
{
    Q_OBJECT

private slots:
    void popupRows_data();
    void popupRows();
    void rowWidgetsComeWithThePopup_data();
    void rowWidgetsComeWithThePopup();
    void pickEmitsTheCode_data();
    void pickEmitsTheCode();
    void setColorEmitsNothing_data();
    void setColorEmitsNothing();
    void wheelAndKeysLeaveIndexAlone();

private:
    static QListWidget *listWidget(ColorCombo &combo) { return combo.findChild<QListWidget *>(); }
    // The object name of a row's button is its code in decimal, such as 9 for blue. Before the
    // first popup there is no such button and the result is null.
    static QPushButton *button(ColorCombo &combo, int code)
    {
        return listWidget(combo)->findChild<QPushButton *>(QString::number(code));
    }
    // The style sheets are compared as plain strings, so spacing and the closing semicolon must
    // match exactly: blue is background-color:rgb(0,0,255);.
    static QString boxColor(int red, int green, int blue)
    {
        return QStringLiteral("background-color:rgb(%1,%2,%3);").arg(red).arg(green).arg(blue);
    }
};

// Row and code are unrelated numbers: red is row 0 with code 7, and black is row 6 with code 2.
void TestColorCombo::popupRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("rgb");
    QTest::newRow("red") << 0 << "红" << 7 << "255,0,0";
    QTest::newRow("yellow") << 1 << "黄" << 12 << "255,255,0";
    QTest::newRow("green") << 2 << "绿" << 8 << "0,255,0";
    QTest::newRow("cyan") << 3 << "青" << 10 << "0,255,255";
    QTest::newRow("blue") << 4 << "蓝" << 9 << "0,0,255";
    QTest::newRow("magenta") << 5 << "洋红" << 11 << "255,0,255";
    QTest::newRow("black") << 6 << "黑" << 2 << "0,0,0";
}

void TestColorCombo::popupRows()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QString, rgb);

    ColorCombo combo;
    combo.show();
    combo.showPopup();
    QListWidget *list = listWidget(combo);
    QCOMPARE(list->count(), 7);
    // The combo uses the list widget as its popup view and the list's own model, so both work on
    // the same rows.
    QCOMPARE(combo.view(), list);
    QCOMPARE(combo.model(), list->model());
    QVERIFY(combo.lineEdit()->isReadOnly());
    QCOMPARE(combo.contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(list->styleSheet(),
             QStringLiteral("QListWidget::Item:hover{background-color:rgb(0,125,255);}"));

    auto *rowButton = qobject_cast<QPushButton *>(list->itemWidget(list->item(row)));
    QVERIFY(rowButton);
    QCOMPARE(rowButton->objectName(), QString::number(code));
    QCOMPARE(rowButton->styleSheet(),
             QStringLiteral("QPushButton{border:none;}QPushButton{background-color:white;}"
                            "QPushButton:hover{background-color:rgb(224,238,249);}"));
    QCOMPARE(rowButton->layout()->contentsMargins(), QMargins(5, 0, 0, 2));
    const QList<QLabel *> labels = rowButton->findChildren<QLabel *>();
    // Children are returned in the order they were added, so the first label is the colour box and
    // the second the name.
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels.at(0)->size(), QSize(15, 15));
    QCOMPARE(labels.at(0)->styleSheet(),
             QStringLiteral("border:1px solid black;background-color:rgb(%1);").arg(rgb));
    QCOMPARE(labels.at(1)->text(), name);
}

void TestColorCombo::rowWidgetsComeWithThePopup_data()
{
    QTest::addColumn<int>("openings");
    QTest::addColumn<int>("widgets");
    QTest::newRow("box only") << 0 << 0;
    QTest::newRow("popup opened") << 1 << 7;
    QTest::newRow("popup opened twice") << 2 << 7;
}

// The rows' widgets cost the start more than the box they belong to; they
// are made when the popup first opens, before it takes its size from them.
void TestColorCombo::rowWidgetsComeWithThePopup()
{
    QFETCH(int, openings);
    QFETCH(int, widgets);

    ColorCombo combo;
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    // Measured before any popup, so the last check can tell whether the row widgets changed the
    // size of the box.
    const QSize boxSize = combo.sizeHint();
    QListWidget *list = listWidget(combo);
    for (int opening = 0; opening < openings; ++opening) {
        combo.showPopup();
        QTRY_VERIFY(list->isVisible());
        // Every row whole from the first opening on.
        for (int row = 0; row < list->count(); ++row) {
            QWidget *rowWidget = list->itemWidget(list->item(row));
            QVERIFY(rowWidget);
            QCOMPARE(list->item(row)->sizeHint(), rowWidget->sizeHint());
            const QRect shown = list->visualItemRect(list->item(row));
            // bottom() is the last line inside a rectangle, so equal values still mean a row that
            // is fully visible.
            QVERIFY2(shown.top() >= 0 && shown.bottom() <= list->viewport()->rect().bottom(),
                     qPrintable(QStringLiteral("row %1 is cut off").arg(row)));
        }
        combo.hidePopup();
        QTRY_VERIFY(!list->isVisible());
    }

    QCOMPARE(list->count(), 7);
    // Still seven after two openings: the widgets are made once and kept. With no opening the list
    // has its seven items but no buttons.
    QCOMPARE(list->findChildren<QPushButton *>().size(), widgets);
    QCOMPARE(combo.sizeHint(), boxSize);
}

void TestColorCombo::pickEmitsTheCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("style");
    QTest::newRow("blue") << 9 << boxColor(0, 0, 255);
    QTest::newRow("red") << 7 << boxColor(255, 0, 0);
    QTest::newRow("black") << 2 << boxColor(0, 0, 0);
}

void TestColorCombo::pickEmitsTheCode()
{
    QFETCH(int, code);
    QFETCH(QString, style);

    ColorCombo combo;
    // 11 is none of the codes picked here, so every pick is a real change.
    combo.setColor(11);
    combo.show();
    combo.showPopup();
    QTRY_VERIFY(combo.view()->isVisible());
    const int index = combo.currentIndex();
    // QOverload picks the int version of the signal by its argument type.
    QSignalSpy spy(&combo, QOverload<int>::of(&QComboBox::currentIndexChanged));

    QTest::mouseClick(button(combo, code), Qt::LeftButton);

    QCOMPARE(spy.count(), 1);
    // For blue this is 9, whereas the row index would be 4.
    QCOMPARE(spy.at(0).at(0).toInt(), code);
    QCOMPARE(combo.color(), code);
    QCOMPARE(combo.lineEdit()->styleSheet(), style);
    // The combo's own index stays put after a pick; the chosen colour is read from color().
    QCOMPARE(combo.currentIndex(), index);
    QTRY_VERIFY(!combo.view()->isVisible());
}

void TestColorCombo::setColorEmitsNothing_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("style");
    QTest::newRow("magenta") << 11 << boxColor(255, 0, 255);
    // A global colour the popup does not offer is still shown.
    QTest::newRow("dark red") << 13 << boxColor(128, 0, 0);
    // Not a global colour number at all: shown as black, never looked up.
    QTest::newRow("no colour") << 99 << boxColor(0, 0, 0);
}

void TestColorCombo::setColorEmitsNothing()
{
    QFETCH(int, code);
    QFETCH(QString, style);

    ColorCombo combo;
    QSignalSpy spy(&combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
    combo.setColor(code);
    QCOMPARE(spy.count(), 0);
    // An unknown code such as 99 is kept as given; only the box falls back to black.
    QCOMPARE(combo.color(), code);
    QCOMPARE(combo.lineEdit()->styleSheet(), style);
}

// The index signal carries colour codes; a row index sneaking out through
// the wheel or the arrow keys would be read as a colour.
void TestColorCombo::wheelAndKeysLeaveIndexAlone()
{
    ColorCombo combo;
    combo.setColor(9);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    const int index = combo.currentIndex();
    QSignalSpy spy(&combo, QOverload<int>::of(&QComboBox::currentIndexChanged));

    // 120 is one wheel notch. The steps do not cancel out, and the spy would also catch a move
    // that was undone later.
    for (int delta : { -120, 120, -120, -120 }) {
        const QPoint centre = combo.rect().center();
        QWheelEvent wheel(centre, combo.mapToGlobal(centre), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&combo, &wheel);
    }
    // These are keys with which an ordinary QComboBox moves its current index.
    for (Qt::Key key : { Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown })
        QTest::keyClick(&combo, key);

    QCOMPARE(spy.count(), 0);
    QCOMPARE(combo.currentIndex(), index);
    QCOMPARE(combo.color(), 9);
}

QTEST_MAIN(TestColorCombo)
#include "tst_colorcombo.moc"
