/*
 * Drives DataDialog and InputDialog as a user would, with key presses and mouse clicks, and checks
 * the texts shown and the values handed back on OK. A test sets the public members of a dialog,
 * calls showData() or setupFields() to load them into the widgets, shows the window and then acts
 * on widgets found by object name. DataDialog changes its planes as soon as a cell is edited,
 * while the other fields reach the members on OK. The dialog under test is kept in m_dialog, and
 * init() drops it and clears the settings before each run.
 */
#include "dialogs/comboboxdelegate.h"
#include "dialogs/datadialog.h"
#include "dialogs/datalimitdelegate.h"
#include "dialogs/inputdialog.h"
#include "dialogs/inputpatterns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTextBrowser>
#include <QtTest>

namespace {

// The plane is marked as calculated so that a test can see an edit clear the mark. The id keeps
// its default of -1 until OK numbers the planes.
StructuralPlane plane(double direction, double angle, qint32 type = Joint,
                      const QString &notes = QString())
{
    StructuralPlane p;
    p.direction = direction;
    p.angle = angle;
    p.type = type;
    p.notes = notes;
    p.calculated = true;
    return p;
}

// Directions go 0, 10, 20 and angles 5, 6, 7, so each plane can be recognised after a move or a
// deletion.
QList<StructuralPlane> planesFrom(int count)
{
    QList<StructuralPlane> list;
    for (int i = 0; i < count; ++i)
        list << plane(10.0 * i, 5.0 + i);
    return list;
}

// What the data dialog is given and gives back on OK.
struct BaseData
{
    StructuralPlane slope;
    QList<StructuralPlane> planes;
    double includedAngle = 0.0;
    double frictionAngle = 0.0;
};

// Values a file may hold that the table (one decimal) and the fields (six
// digits) show rounded, notes the table shows trimmed, a kind it shows as
// joint, and planes both with and without geometry.
BaseData finelyMeasured()
{
    // Anything written back from the widgets would show as a changed value: 30.000004 appears as
    // 30 in its field, and 123.45 as 123.5 in the table.
    BaseData data;
    data.slope.direction = 85.64351;
    data.slope.angle = 48.89221;
    data.includedAngle = 30.000004;
    data.frictionAngle = 27.123456;
    data.planes = { plane(85.6435, 48.8922, Joint, QStringLiteral("  F1 east  ")),
                    plane(123.45, 40.04, Bedding), plane(200.06, 89.95, 9, QStringLiteral("F 2.")),
                    plane(359.96, 0.04, Fault, QStringLiteral("断层-2|b ")) };
    // One plane without geometry shows that OK does not set the mark either.
    data.planes[2].calculated = false;
    // Ids 11 to 14 differ from the positions 1 to 4, so the numbering done on OK can be seen.
    for (int i = 0; i < data.planes.size(); ++i)
        data.planes[i].id = 11 + i;
    return data;
}

// Every value the dialog may change, at full precision, one line per record.
QStringList describe(const BaseData &data)
{
    // 17 significant digits tell any two doubles apart, so comparing the texts is exact, where
    // QCOMPARE on doubles would allow a small difference.
    const auto exact = [](double value) { return QString::number(value, 'g', 17); };
    QStringList lines;
    // The brackets make leading and trailing blanks in the notes visible. The numbers are turned
    // into strings first because arg() with several strings fills all places in one pass and
    // leaves any percent sign in the notes alone.
    for (const StructuralPlane &p : data.planes)
        lines << QStringLiteral("id %1 %2/%3 type %4 notes [%5] calculated %6")
                     .arg(QString::number(p.id), exact(p.direction), exact(p.angle),
                          QString::number(p.type), p.notes, QString::number(p.calculated));
    lines << QStringLiteral("slope %1/%2 included %3 friction %4")
                 .arg(exact(data.slope.direction), exact(data.slope.angle),
                      exact(data.includedAngle), exact(data.frictionAngle));
    return lines;
}

// Records the style option that reaches the style for each painted cell.
class OptionSpy : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // For this element Qt passes a QStyleOptionViewItem, which makes the cast valid. By then
        // the delegate has put its text, font and alignment into the option, so this is what is
        // really drawn.
        if (element == CE_ItemViewItem) {
            const auto *item = static_cast<const QStyleOptionViewItem *>(option);
            seen.append({ item->text, item->font.bold(), item->displayAlignment,
                          bool(item->state & State_Selected) });
        }
        // The call goes on to the base style, so the cells are still painted.
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    struct Seen
    {
        QString text;
        bool bold;
        Qt::Alignment alignment;
        bool selected;
    };
    // Mutable because drawControl() is const in QStyle and still has to record.
    mutable QList<Seen> seen;
};

} // namespace

// Lets QtTest store BaseData in a data column and fetch it again.
Q_DECLARE_METATYPE(BaseData)

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void patterns_data();
    void patterns();
    void typingKeepsFieldsInRange_data();
    void typingKeepsFieldsInRange();

    void delegateEditors();
    void delegatePaintCentredBoldWhenSelected();

    void formTexts_data();
    void formTexts();
    void showDataFillsWidgets();
    void tableRowCount_data();
    void tableRowCount();
    void typingIntoEmptyRowAppendsJoint();
    void typeChosenInEmptyRowBecomesJoint();
    void deleteBringsEmptyRowBack();
    void upOnFirstRowOnlyRefills();
    void moveKeepsLoadedValues();
    void onlyEditedValuesChange_data();
    void onlyEditedValuesChange();
    void okRules();
    void cancelKeepsMembersAndStoresNothing();
    void geometryRemembered();
    void suggestedValues();
    void escapeIgnored();
    void enterWalksTheEdits();
    void enterInTableAlternatesColumns();
    void twelvePlanesSurviveOk();

    void inputDialogConfigurations_data();
    void inputDialogConfigurations();
    void inputDialogKeyboard();

private:
    // The helpers stand outside the slots section because QtTest runs each private slot as a test,
    // apart from its own names such as init() and those ending in _data.
    DataDialog *openDialog(const QList<StructuralPlane> &planes);
    DataDialog *showLoaded();
    QTableWidget *table(DataDialog *dialog) const
    {
        return dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    }
    QLineEdit *edit(QWidget *dialog, const char *name) const
    {
        return dialog->findChild<QLineEdit *>(QLatin1String(name));
    }
    // Null for a row without buttons, such as the empty row at the end.
    QPushButton *rowButton(DataDialog *dialog, int row, const char *name) const;
    void clickOk(QDialog *dialog) const;
    void typeIntoCell(DataDialog *dialog, int row, int column, const QString &text) const;
    QStringList rowTexts(DataDialog *dialog, int row) const;
    // Each key goes where the keyboard focus is, as typed by a user.
    static void typeKeys(const QString &text)
    {
        // The focus is looked up again for each key, because the first key typed on a table cell
        // opens an editor that takes the focus. toLatin1() turns characters outside Latin-1 into
        // 0, so other scripts have to be inserted in another way.
        for (const QChar key : text)
            QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
    }

    // Owns the dialog. Pointers returned by openDialog() and showLoaded() are valid until the next
    // reset, which happens in init() and in each openDialog().
    std::unique_ptr<DataDialog> m_dialog;
};

// The two names decide where a plain QSettings() keeps its values. They are set before the first
// use, so init() clears a store that belongs to this test.
void TestDialogs::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("TelvoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("StrelkTest"));
}

// Runs before each test function and each data row. A window size stored by an earlier OK would
// otherwise make the test that expects no stored value after Cancel fail.
void TestDialogs::init()
{
    m_dialog.reset();
    QSettings().clear();
}

// Only the planes are set, and the other members keep the defaults of the dialog. A test that
// needs more fills m_dialog itself and then calls showLoaded().
DataDialog *TestDialogs::openDialog(const QList<StructuralPlane> &planes)
{
    m_dialog.reset(new DataDialog);
    m_dialog->planes = planes;
    return showLoaded();
}

// Shows the members loaded into the dialog, as the data command does.
DataDialog *TestDialogs::showLoaded()
{
    // showData() copies the members into the widgets, so they must be set before this point.
    m_dialog->showData();
    m_dialog->show();
    m_dialog->activateWindow();
    // Without an active window QApplication::focusWidget() is null and the keyboard helpers have
    // nowhere to type. A warning is used because QVERIFY cannot return from a function with a
    // result.
    if (!QTest::qWaitForWindowActive(m_dialog.get()))
        qWarning("dialog did not become active");
    return m_dialog.get();
}

// Column 5 holds a container widget with the buttons "up" and "del". The lookup goes by the
// present row, so ask again after a press that has moved rows.
QPushButton *TestDialogs::rowButton(DataDialog *dialog, int row, const char *name) const
{
    QWidget *cell = table(dialog)->cellWidget(row, 5);
    return cell ? cell->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
}

// Takes a plain QDialog because both dialogs name their button box alike.
void TestDialogs::clickOk(QDialog *dialog) const
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Selects the cell, types the text (which opens its editor) and commits
// it with Enter, as a user does.
void TestDialogs::typeIntoCell(DataDialog *dialog, int row, int column, const QString &text) const
{
    QTableWidget *t = table(dialog);
    t->setFocus();
    t->setCurrentCell(row, column);
    typeKeys(text);
    QWidget *editor = QApplication::focusWidget();
    // A failure here leaves just this helper. A caller that goes on with more steps must ask
    // QTest::currentTestFailed().
    QVERIFY(editor && editor != t);
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegates queue the commit on Enter, so events have to run before the table and
    // the planes hold the new value.
    QCoreApplication::processEvents();
}

// Reads the five text columns and leaves out the buttons. A missing item and an empty one both
// compare equal to "".
QStringList TestDialogs::rowTexts(DataDialog *dialog, int row) const
{
    QStringList texts;
    for (int column = 0; column < 5; ++column) {
        QTableWidgetItem *item = table(dialog)->item(row, column);
        texts << (item ? item->text() : QString());
    }
    return texts;
}

// The rows sit on both sides of each limit. Numbers take one decimal at most, no leading zero,
// sign or exponent, and may not be empty. Directions end at 359.9 and dips at 89.9, while the
// included angle runs from 1 to 90 with both ends allowed.
void TestDialogs::patterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    const QString direction = QStringLiteral("direction");
    const QString dip = QStringLiteral("dip");
    const QString included = QStringLiteral("included");
    const QString notes = QStringLiteral("notes");

    for (const char *text : { "0", "7.5", "45", "99.9", "100", "299.9", "300", "359.9", "123.5" })
        QTest::addRow("direction %s", text) << direction << QString(text) << true;
    for (const char *text : { "360", "400", "359.95", "123.45", "-1", "01", "1.", "", "1e2" })
        QTest::addRow("direction refuses %s", text) << direction << QString(text) << false;

    for (const char *text : { "0", "0.5", "45", "89.9" })
        QTest::addRow("dip %s", text) << dip << QString(text) << true;
    for (const char *text : { "90", "89.95", "100", "-5", "" })
        QTest::addRow("dip refuses %s", text) << dip << QString(text) << false;

    for (const char *text : { "1", "1.5", "30", "89.9", "90" })
        QTest::addRow("included %s", text) << included << QString(text) << true;
    for (const char *text : { "0", "0.5", "91", "90.5", "100", "" })
        QTest::addRow("included refuses %s", text) << included << QString(text) << false;

    // Notes may be empty, unlike the numbers. Han characters, Latin letters, digits, the hyphen
    // and the vertical bar pass. Spaces, full stops of either script and full-width letters do
    // not.
    for (const QString &text :
         { QString(), QStringLiteral("F2"), QStringLiteral("断层-1|a"), QStringLiteral("一鿿") })
        QTest::addRow("notes '%s'", qPrintable(text)) << notes << text << true;
    for (const QString &text : { QStringLiteral("a.b"), QStringLiteral("a b"),
                                 QStringLiteral("F2。"), QStringLiteral("ａ") })
        QTest::addRow("notes refuses '%s'", qPrintable(text)) << notes << text << false;
}

void TestDialogs::patterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // Names other than the first three fall through to the notes pattern, so a misspelt name in
    // the data would test the wrong one.
    const QRegularExpression expression = pattern == QLatin1String("direction")
        ? InputPatterns::dipDirection()
        : pattern == QLatin1String("dip")      ? InputPatterns::dipAngle()
        : pattern == QLatin1String("included") ? InputPatterns::includedAngle()
                                               : InputPatterns::notes();
    QVERIFY(expression.isValid());
    QRegularExpressionValidator validator(expression);
    int position = 0;
    // Only Acceptable counts as accepted. "1." could still grow into "1.5" and is Intermediate,
    // which is allowed while typing but not as a final value. validate() takes the position by
    // reference, hence the variable.
    QCOMPARE(validator.validate(text, position) == QValidator::Acceptable, accepted);
}

// Keys the user types into the dialog's edits stay inside the patterns.
void TestDialogs::typingKeepsFieldsInRange_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Each key is judged on its own: 3 and 6 are taken, 0 would make 360 and is dropped, and 5
    // would make 365 and is dropped too.
    QTest::newRow("direction stops at 359") << "editSlopeDirection"
                                            << "3605"
                                            << "36";
    QTest::newRow("direction one decimal") << "editSlopeDirection"
                                           << "12.345"
                                           << "12.3";
    QTest::newRow("angle below 90") << "editSlopeAngle"
                                    << "95"
                                    << "9";
    // Neither 0 nor the point can start a valid angle, so both are dropped and the 5 becomes the
    // first digit.
    QTest::newRow("included no leading 0") << "editIncludeAnglePlanar"
                                           << "0.5"
                                           << "5";
    QTest::newRow("included up to 90") << "editIncludeAnglePlanar"
                                       << "90"
                                       << "90";
    QTest::newRow("friction as dip") << "editFrictionPlanar"
                                     << "89.99"
                                     << "89.9";
}

void TestDialogs::typingKeepsFieldsInRange()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    DataDialog *dialog = openDialog({});
    QLineEdit *target = edit(dialog, qPrintable(field));
    // The field opens with a value of its own, which would otherwise mix with the typed keys.
    target->clear();
    target->setFocus();
    QTest::keyClicks(target, typed);
    QCOMPARE(target->text(), shown);
}

void TestDialogs::delegateEditors()
{
    DataDialog *dialog = openDialog({ plane(120, 35, Fault, QStringLiteral("F2")) });
    QTableWidget *t = table(dialog);

    // The number column opens no editor on a double-click.
    const QRect numberCell = t->visualItemRect(t->item(0, 0));
    // A plain click comes first, as it does when a user double-clicks.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, numberCell.center());
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, numberCell.center());
    QVERIFY(t->findChildren<QLineEdit *>().isEmpty());

    // The type editor offers the three kinds in order and preselects the cell's.
    t->setCurrentCell(0, 3);
    // editItem() opens the editor without a key or a click, so the test does not depend on what
    // triggers editing.
    t->editItem(t->item(0, 3));
    auto *combo = t->findChild<QComboBox *>();
    QVERIFY(combo);
    QStringList choices;
    for (int i = 0; i < combo->count(); ++i)
        choices << combo->itemText(i);
    QCOMPARE(
        choices,
        (QStringList { QStringLiteral("节理"), QStringLiteral("层理"), QStringLiteral("断层") }));
    QCOMPARE(combo->currentText(), QStringLiteral("断层"));
    QVERIFY(!combo->isEditable());
    // The editor is a child of the viewport, so its geometry and the cell's rectangle share one
    // coordinate system. It has to cover the cell exactly.
    QCOMPARE(combo->geometry(), t->visualItemRect(t->item(0, 3)));
    // Escape closes the type editor before the notes editor is opened.
    QTest::keyClick(combo, Qt::Key_Escape);

    // The notes editor refuses a full stop and a space while typing.
    t->setFocus();
    t->setCurrentCell(0, 4);
    t->editItem(t->item(0, 4));
    auto *notes = t->findChild<QLineEdit *>();
    QVERIFY(notes);
    QCOMPARE(notes->text(), QStringLiteral("F2"));
    QVERIFY(notes->alignment() & Qt::AlignHCenter);
    notes->selectAll();
    // The validator refuses single keys, not the whole text: the full stop and the space drop out
    // and the rest arrives as Ab|-1.
    QTest::keyClicks(notes, QStringLiteral("A. b|-1"));
    QCOMPARE(notes->text(), QStringLiteral("Ab|-1"));
    // keyClicks() cannot type Han characters, so insert() is used, which applies the validator as
    // well.
    notes->insert(QStringLiteral("断层"));
    QCOMPARE(notes->text(), QStringLiteral("Ab|-1断层"));
    QTest::keyClick(notes, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(t->item(0, 4)->text(), QStringLiteral("Ab|-1断层"));
    // The commit changes the plane in the dialog at once, without waiting for OK.
    QCOMPARE(dialog->planes.at(0).notes, QStringLiteral("Ab|-1断层"));

    // An empty combo list gives no editor.
    ComboBoxDelegate empty({});
    // createEditor() is called directly, so the delegate need not be installed in the table. A
    // null result means that the cell cannot be edited.
    QVERIFY(!empty.createEditor(t->viewport(), QStyleOptionViewItem(), t->model()->index(0, 3)));
    // An invalid pattern gives none either.
    DataLimitDelegate broken(QRegularExpression(QStringLiteral("(")));
    QVERIFY(!broken.createEditor(t->viewport(), QStyleOptionViewItem(), t->model()->index(0, 1)));
}

void TestDialogs::delegatePaintCentredBoldWhenSelected()
{
    DataDialog *dialog = openDialog({ plane(120, 35), plane(200, 40, Bedding) });
    QTableWidget *t = table(dialog);
    // setStyle() does not take ownership, so the spy is deleted by hand at the end.
    auto *spy = new OptionSpy;
    t->setStyle(spy);
    t->setCurrentCell(0, 1);
    t->selectRow(0);
    // Earlier paints may have been recorded before the row was selected. repaint() paints at once,
    // so the list then holds this state alone.
    spy->seen.clear();
    t->viewport()->repaint();

    int checked = 0;
    for (const OptionSpy::Seen &cell : qAsConst(spy->seen)) {
        // Three texts that occur once each are enough: 120 lies in the selected row, and 200 and
        // the bedding name lie in the other. The remaining cells are skipped.
        if (cell.text != QLatin1String("120") && cell.text != QLatin1String("200")
            && cell.text != QStringLiteral("层理"))
            continue;
        ++checked;
        QCOMPARE(cell.alignment, Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(cell.bold, cell.selected);
        QCOMPARE(cell.selected, cell.text == QLatin1String("120"));
    }
    // The count shows that the three cells were painted. An empty list would otherwise pass the
    // loop.
    QCOMPARE(checked, 3);
    // The table must let go of the spy before it is deleted, or it would later use a dead style.
    t->setStyle(nullptr);
    delete spy;
}

// The names are the object names of the form's widgets, so renaming one in the form breaks its
// row. QtTest reads these plain literals as UTF-8 for a QString column.
void TestDialogs::formTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("label") << "label"
                           << "项目名称：";
    QTest::newRow("groupBox_2") << "groupBox_2"
                                << "边坡产状";
    QTest::newRow("label_2") << "label_2"
                             << "倾向（0-359.9°）";
    QTest::newRow("label_3") << "label_3"
                             << "倾角（0-89.9°）";
    QTest::newRow("groupBox") << "groupBox"
                              << "滑动稳定性准则";
    QTest::newRow("label_4") << "label_4"
                             << "倾向与边坡夹角（1-90°）";
    QTest::newRow("label_5") << "label_5"
                             << "滑动面摩擦角（0-89.9°）";
    QTest::newRow("checkTopple") << "checkTopple"
                                 << "考虑倾倒破坏稳定性";
    QTest::newRow("label_6") << "label_6"
                             << "结构面数据：（仅限8组）";
    QTest::newRow("pushDefault") << "pushDefault"
                                 << "建议值";
    QTest::newRow("textBrowser")
        << "textBrowser"
        << "填写说明：\n1、产状倾向数值范围为0-359.9°，倾角数值范围为0-89.9°；\n"
           "2、滑动破坏准则：倾向与边坡夹角一般是20-40°，建议值30°，当不考虑夹角因素时，填写90°；"
           "摩擦角一般是20-45°，建议值27°，当不考虑摩擦角影响时，填写0°；\n"
           "3、倾倒破坏准则：倾向与边坡夹角为20°，综合摩擦角为30°。";
}

void TestDialogs::formTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    DataDialog dialog;
    QWidget *widget = dialog.findChild<QWidget *>(name);
    QVERIFY(widget);
    // Each kind of widget keeps its text under a different getter. QAbstractButton covers the
    // check box and the push button. A widget of another class leaves the text empty, and the
    // comparison fails.
    QString shown;
    if (auto *label = qobject_cast<QLabel *>(widget))
        shown = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        shown = button->text();
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        shown = group->title();
    else if (auto *browser = qobject_cast<QTextBrowser *>(widget))
        shown = browser->toPlainText();
    QCOMPARE(shown, text);
}

void TestDialogs::showDataFillsWidgets()
{
    // The dialog is filled but never shown, since texts, sizes and flags can be read without a
    // visible window.
    m_dialog.reset(new DataDialog);
    DataDialog *dialog = m_dialog.get();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("基础数据"));
    QCOMPARE(dialog->size(), QSize(754, 555));
    QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog->projectName, QStringLiteral("某工程调绘点1"));
    QCOMPARE(dialog->slope.angle, 45.0);

    // These values differ from the defaults checked just above, so a widget that showData()
    // forgets cannot pass by chance.
    dialog->projectName = QStringLiteral("边坡A");
    dialog->slope.direction = 120.25;
    dialog->slope.angle = 35;
    dialog->includedAngle = 30;
    dialog->frictionAngle = 27.5;
    dialog->topple = true;
    dialog->planes = { plane(123.45, 40.04, Bedding, QStringLiteral(" F2 ")), plane(7, 80, 9) };
    dialog->showData();

    QCOMPARE(edit(dialog, "editProjectName")->text(), QStringLiteral("边坡A"));
    // The field keeps both decimals, while the table rounds to one.
    QCOMPARE(edit(dialog, "editSlopeDirection")->text(), QStringLiteral("120.25"));
    QCOMPARE(edit(dialog, "editSlopeAngle")->text(), QStringLiteral("35"));
    QCOMPARE(edit(dialog, "editIncludeAnglePlanar")->text(), QStringLiteral("30"));
    QCOMPARE(edit(dialog, "editFrictionPlanar")->text(), QStringLiteral("27.5"));
    QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("checkTopple"))->isChecked());
    QVERIFY(!dialog->slope.calculated);

    QTableWidget *t = table(dialog);
    QCOMPARE(t->columnCount(), 6);
    QStringList headers;
    for (int c = 0; c < 6; ++c)
        headers << t->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList { "编号", "倾向(°)", "倾角∠(°)", "类型", "备注", "操作" }));
    QCOMPARE(t->columnWidth(0), 50);
    QCOMPARE(t->columnWidth(5), 60);
    QVERIFY(!t->verticalHeader()->isVisible());
    // The table shows 123.45 as 123.5, 40.04 as 40 with the zero dropped, and the notes trimmed.
    // In the next row the unknown type 9 appears as joint.
    QCOMPARE(rowTexts(dialog, 0), (QStringList { "1", "123.5", "40", "层理", "F2" }));
    QCOMPARE(rowTexts(dialog, 1), (QStringList { "2", "7", "80", "节理", "" }));
    QPushButton *up = rowButton(dialog, 0, "up");
    QVERIFY(up);
    QCOMPARE(up->toolTip(), QStringLiteral("上移"));
    QCOMPARE(rowButton(dialog, 0, "del")->toolTip(), QStringLiteral("删除"));
    // Showing the table alone does not alter the planes.
    QCOMPARE(dialog->planes.at(0).direction, 123.45);
    // The displayed forms must stay in the table: the plane keeps its type 9 although the cell
    // says joint.
    QCOMPARE(dialog->planes.at(1).type, 9);
    QVERIFY(dialog->planes.at(0).calculated);
}

// There is one empty row for the next plane as long as fewer than eight exist. Seven planes give 7
// + 1 = 8 rows, eight give 8, and a list that is already longer is shown in full without an empty
// row.
void TestDialogs::tableRowCount_data()
{
    QTest::addColumn<int>("planes");
    QTest::addColumn<int>("rows");
    QTest::newRow("none") << 0 << 1;
    QTest::newRow("three") << 3 << 4;
    QTest::newRow("seven") << 7 << 8;
    QTest::newRow("eight") << 8 << 8;
    QTest::newRow("twelve from a file") << 12 << 12;
}

void TestDialogs::tableRowCount()
{
    QFETCH(int, planes);
    QFETCH(int, rows);
    DataDialog *dialog = openDialog(planesFrom(planes));
    QCOMPARE(table(dialog)->rowCount(), rows);
    // Only rows holding a plane have buttons.
    for (int row = 0; row < rows; ++row)
        QCOMPARE(rowButton(dialog, row, "del") != nullptr, row < planes);
}

// Typing into any cell of the empty row creates the plane, so it exists before both of its values
// are known.
void TestDialogs::typingIntoEmptyRowAppendsJoint()
{
    DataDialog *dialog = openDialog(planesFrom(3));
    typeIntoCell(dialog, 3, 1, QStringLiteral("200"));

    QCOMPARE(dialog->planes.size(), 4);
    // The reference is meant for the checks that follow at once. After the next edit the list is
    // indexed again, since it may have changed underneath.
    const StructuralPlane &added = dialog->planes.at(3);
    QCOMPARE(added.id, 4);
    QCOMPARE(added.direction, 200.0);
    // An angle of -1 stands for a value that has not been entered, and the table shows it as an
    // empty cell.
    QCOMPARE(added.angle, -1.0);
    QCOMPARE(added.type, int(Joint));
    QVERIFY(!added.calculated);
    QCOMPARE(rowTexts(dialog, 3), (QStringList { "4", "200", "", "节理", "" }));
    QVERIFY(rowButton(dialog, 3, "up"));
    // The old empty row now holds a plane, so a new one without buttons follows it.
    QCOMPARE(table(dialog)->rowCount(), 5);
    QVERIFY(!rowButton(dialog, 4, "up"));

    // The second value of the new row updates the same plane.
    typeIntoCell(dialog, 3, 2, QStringLiteral("35"));
    // The row now belongs to a plane, so the second value appends nothing.
    QCOMPARE(dialog->planes.size(), 4);
    QCOMPARE(dialog->planes.at(3).angle, 35.0);
    QCOMPARE(table(dialog)->rowCount(), 5);
}

// With seven planes, row 7 is the empty one. Choosing a type there only creates the plane: the
// chosen fault is dropped and the new plane starts as a joint.
void TestDialogs::typeChosenInEmptyRowBecomesJoint()
{
    DataDialog *dialog = openDialog(planesFrom(7));
    QTableWidget *t = table(dialog);
    t->setFocus();
    t->setCurrentCell(7, 3);
    // F2 opens the editor by keyboard.
    QTest::keyClick(t, Qt::Key_F2);
    auto *combo = t->findChild<QComboBox *>();
    QVERIFY(combo);
    combo->setCurrentIndex(combo->findText(QStringLiteral("断层")));
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents();

    QCOMPARE(dialog->planes.size(), 8);
    QCOMPARE(dialog->planes.at(7).type, int(Joint));
    QCOMPARE(t->item(7, 3)->text(), QStringLiteral("节理"));
    QCOMPARE(t->item(7, 0)->text(), QStringLiteral("8"));
    // The eighth plane opens no further row.
    QCOMPARE(t->rowCount(), 8);
}

// Deleting index 2 moves the plane with 30/8 from index 3 into its place, where it is shown as
// number 3 because numbers follow the position. Seven planes and the returned empty row again make
// eight rows.
void TestDialogs::deleteBringsEmptyRowBack()
{
    QList<StructuralPlane> eight = planesFrom(8);
    DataDialog *dialog = openDialog(eight);
    QCOMPARE(table(dialog)->rowCount(), 8);

    QTest::mouseClick(rowButton(dialog, 2, "del"), Qt::LeftButton);
    QCOMPARE(dialog->planes.size(), 7);
    QCOMPARE(table(dialog)->rowCount(), 8);
    QCOMPARE(rowTexts(dialog, 7), (QStringList { "", "", "", "", "" }));
    QCOMPARE(rowTexts(dialog, 2), (QStringList { "3", "30", "8", "节理", "" }));
    QCOMPARE(dialog->planes.at(2).direction, eight.at(3).direction);
}

// The first row has nothing above it to swap with, so planes and row count stay as they are: two
// planes plus the empty row. The same button on row 1 swaps both planes and the numbers stay in
// order.
void TestDialogs::upOnFirstRowOnlyRefills()
{
    DataDialog *dialog = openDialog({ plane(10, 20), plane(30, 40) });
    QTest::mouseClick(rowButton(dialog, 0, "up"), Qt::LeftButton);
    QCOMPARE(dialog->planes.at(0).direction, 10.0);
    QCOMPARE(dialog->planes.at(1).direction, 30.0);
    QCOMPARE(table(dialog)->rowCount(), 3);

    QTest::mouseClick(rowButton(dialog, 1, "up"), Qt::LeftButton);
    QCOMPARE(dialog->planes.at(0).direction, 30.0);
    QCOMPARE(rowTexts(dialog, 0), (QStringList { "1", "30", "40", "节理", "" }));
    QCOMPARE(rowTexts(dialog, 1), (QStringList { "2", "10", "20", "节理", "" }));
}

// A move must carry the plane itself and not read it back from the cells, or 123.45 would turn
// into the displayed 123.5 and the mark would be lost.
void TestDialogs::moveKeepsLoadedValues()
{
    DataDialog *dialog = openDialog({ plane(10, 20), plane(123.45, 40.04) });
    QCOMPARE(dialog->planes.at(1).direction, 123.45);
    QTest::mouseClick(rowButton(dialog, 1, "up"), Qt::LeftButton);
    QCOMPARE(rowTexts(dialog, 0), (QStringList { "1", "123.5", "40", "节理", "" }));
    QCOMPARE(dialog->planes.at(0).direction, 123.45);
    QCOMPARE(dialog->planes.at(0).angle, 40.04);
    QVERIFY(dialog->planes.at(0).calculated);
}

// Steps: "up R" and "del R" press a row's button, "edit R C TEXT" types into
// a cell, "field NAME TEXT" retypes a line edit.
void TestDialogs::onlyEditedValuesChange_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<BaseData>("expected");
    // Each row starts again from this copy and applies to the list what the steps do in the
    // dialog. Ids are left as loaded here because the test numbers them later.
    const BaseData loaded = finelyMeasured();

    QTest::newRow("untouched") << QStringList() << loaded;

    BaseData expected = loaded;
    expected.planes.removeAt(0);
    QTest::newRow("delete the first") << QStringList { "del 0" } << expected;

    expected = loaded;
    expected.planes.removeAt(2);
    QTest::newRow("delete the third") << QStringList { "del 2" } << expected;

    expected = loaded;
    // "up R" swaps row R with the one above, so the second row's button also serves to move the
    // first plane down.
    expected.planes.swapItemsAt(3, 2);
    QTest::newRow("move the last up") << QStringList { "up 3" } << expected;

    expected = loaded;
    expected.planes.swapItemsAt(0, 1);
    QTest::newRow("move the first down") << QStringList { "up 1" } << expected;

    expected = loaded;
    // Three single swaps carry the plane from index 3 over 2 and 1 to 0, which equals one move()
    // and keeps the order of the rest.
    expected.planes.move(3, 0);
    QTest::newRow("move the last to the top") << QStringList { "up 3", "up 2", "up 1" } << expected;

    expected = loaded;
    expected.planes[1].direction = 33;
    // An edit makes the computed geometry outdated, so the mark is cleared for the edited plane
    // alone.
    expected.planes[1].calculated = false;
    expected.planes.swapItemsAt(1, 0);
    QTest::newRow("edit a direction, move it up")
        << QStringList { "edit 1 1 33", "up 1" } << expected;

    expected = loaded;
    expected.planes[3].angle = 12.5;
    expected.planes[3].calculated = false;
    // The plane that moves is not the one edited, so the edit has to stay with its own plane while
    // the table is filled anew.
    expected.planes.swapItemsAt(0, 1);
    QTest::newRow("edit an angle, move another")
        << QStringList { "edit 3 2 12.5", "up 1" } << expected;

    expected = loaded;
    expected.planes[0].notes = QStringLiteral("F9");
    expected.planes[0].calculated = false;
    expected.planes.removeAt(1);
    QTest::newRow("edit notes, delete another")
        << QStringList { "edit 0 4 F9", "del 1" } << expected;

    expected = loaded;
    StructuralPlane added;
    added.direction = 200;
    // Four planes are loaded, so row 4 is the empty one. The new plane is appended at index 4, and
    // one step up puts it at 3. Its other values are the defaults, including the missing angle.
    expected.planes.insert(3, added);
    QTest::newRow("add a plane, move it up") << QStringList { "edit 4 1 200", "up 4" } << expected;

    expected = loaded;
    // The included angle and the slope direction are not retyped, so they must keep digits that
    // their fields do not show.
    expected.slope.angle = 60;
    expected.frictionAngle = 20;
    QTest::newRow("retype slope angle and friction")
        << QStringList { "field editSlopeAngle 60", "field editFrictionPlanar 20" } << expected;
}

void TestDialogs::onlyEditedValuesChange()
{
    QFETCH(QStringList, steps);
    QFETCH(BaseData, expected);
    const BaseData loaded = finelyMeasured();
    // The dialog is filled by hand because openDialog() sets nothing but the planes.
    m_dialog.reset(new DataDialog);
    m_dialog->slope = loaded.slope;
    m_dialog->planes = loaded.planes;
    m_dialog->includedAngle = loaded.includedAngle;
    m_dialog->frictionAngle = loaded.frictionAngle;
    DataDialog *dialog = showLoaded();

    for (const QString &step : qAsConst(steps)) {
        // Steps are split at blanks, so the text to type must not contain one.
        const QStringList words = step.split(QLatin1Char(' '));
        if (words.at(0) == QLatin1String("edit")) {
            typeIntoCell(dialog, words.at(1).toInt(), words.at(2).toInt(), words.at(3));
        } else if (words.at(0) == QLatin1String("field")) {
            QLineEdit *field = edit(dialog, qPrintable(words.at(1)));
            field->setFocus();
            // With everything selected the first key replaces the old text. Otherwise the new
            // digits would be added to it.
            field->selectAll();
            typeKeys(words.at(2));
        } else {
            // The step word itself is the object name of the button.
            QPushButton *button = rowButton(dialog, words.at(1).toInt(), qPrintable(words.at(0)));
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // Stops the remaining steps after a failure inside typeIntoCell(), which ends only that
        // helper.
        if (QTest::currentTestFailed())
            return;
    }
    clickOk(dialog);

    // Ids are numbered by position on OK.
    for (int i = 0; i < expected.planes.size(); ++i)
        expected.planes[i].id = i + 1;
    // The slope's calculated mark is not among the compared values.
    const BaseData returned { dialog->slope, dialog->planes, dialog->includedAngle,
                              dialog->frictionAngle };
    QCOMPARE(describe(returned), describe(expected));
}

void TestDialogs::okRules()
{
    QList<StructuralPlane> planes = planesFrom(3);
    // The ids 7, -1 and 99 are replaced by 1, 2 and 3 on OK, whatever they were before.
    planes[0].id = 7;
    planes[2].id = 99;
    DataDialog *dialog = openDialog(planes);
    // Empty fields get a fallback on OK: a standard name, 0 for the direction and 1 for the
    // included angle, the least value its pattern allows.
    edit(dialog, "editProjectName")->clear();
    edit(dialog, "editSlopeDirection")->clear();
    edit(dialog, "editSlopeAngle")->setText(QStringLiteral("35.5"));
    edit(dialog, "editIncludeAnglePlanar")->clear();
    edit(dialog, "editFrictionPlanar")->setText(QStringLiteral("20"));
    // The box starts unchecked, so one click turns toppling on.
    QTest::mouseClick(dialog->findChild<QCheckBox *>(QStringLiteral("checkTopple")),
                      Qt::LeftButton);
    clickOk(dialog);

    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->projectName, QStringLiteral("项目名称"));
    QCOMPARE(dialog->slope.direction, 0.0);
    QCOMPARE(dialog->slope.angle, 35.5);
    QVERIFY(!dialog->slope.calculated);
    QCOMPARE(dialog->includedAngle, 1.0);
    QCOMPARE(dialog->frictionAngle, 20.0);
    QVERIFY(dialog->topple);
    QList<int> ids;
    for (const StructuralPlane &p : qAsConst(dialog->planes))
        ids << p.id;
    QCOMPARE(ids, (QList<int> { 1, 2, 3 }));
}

void TestDialogs::cancelKeepsMembersAndStoresNothing()
{
    DataDialog *dialog = openDialog(planesFrom(2));
    edit(dialog, "editProjectName")->setText(QStringLiteral("改"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(dialog->projectName, QStringLiteral("某工程调绘点1"));
    // OK would have set this id to 2. It still has the default, so Cancel does not number the
    // planes.
    QCOMPARE(dialog->planes.at(1).id, -1);
    QVERIFY(!QSettings().contains(QStringLiteral("datadialog")));
}

void TestDialogs::geometryRemembered()
{
    QWidget parent;
    // The parent is never shown. Only its rectangle matters, as the place on which the next dialog
    // is centred.
    parent.setGeometry(100, 100, 1000, 800);
    {
        // The inner scope destroys the first dialog before the stored value is read and the second
        // one is built.
        DataDialog dialog(&parent);
        QCOMPARE(dialog.size(), QSize(754, 555));
        dialog.resize(700, 500);
        dialog.move(40, 60);
        dialog.show();
        clickOk(&dialog);
    }
    const QRect stored = QSettings().value(QStringLiteral("datadialog")).toRect();
    QCOMPARE(stored.size(), QSize(700, 500));

    DataDialog again(&parent);
    QCOMPARE(again.size(), QSize(700, 500));
    // Only the size comes back, not the position (40, 60). The new dialog is centred on its
    // parent: 100 + (1000 - 700) / 2 = 250 across and 100 + (800 - 500) / 2 = 250 down.
    QCOMPARE(QRect(again.pos(), again.size()).center(), parent.geometry().center());
    // Without a parent the form's own size stays.
    DataDialog orphan;
    QCOMPARE(orphan.size(), QSize(754, 555));
}

void TestDialogs::suggestedValues()
{
    DataDialog *dialog = openDialog({});
    // All three start away from the suggested values, so the button has to change the two
    // criterion fields and must leave the slope angle at 60.
    edit(dialog, "editIncludeAnglePlanar")->setText(QStringLiteral("45"));
    edit(dialog, "editFrictionPlanar")->setText(QStringLiteral("10"));
    edit(dialog, "editSlopeAngle")->setText(QStringLiteral("60"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushDefault")),
                      Qt::LeftButton);
    QCOMPARE(edit(dialog, "editIncludeAnglePlanar")->text(), QStringLiteral("30"));
    QCOMPARE(edit(dialog, "editFrictionPlanar")->text(), QStringLiteral("27"));
    QCOMPARE(edit(dialog, "editSlopeAngle")->text(), QStringLiteral("60"));
}

// A plain QDialog closes on Escape, so both dialogs have to intercept the key to keep typed data
// from being lost.
void TestDialogs::escapeIgnored()
{
    DataDialog *dialog = openDialog({});
    edit(dialog, "editProjectName")->setFocus();
    QTest::keyClick(edit(dialog, "editProjectName"), Qt::Key_Escape);
    QVERIFY(dialog->isVisible());

    InputDialog input;
    // Group and item choose which labels and fields appear, so they are set before setupFields().
    input.fieldGroup = 1;
    input.fieldItem = 2;
    input.setupFields();
    input.show();
    QVERIFY(QTest::qWaitForWindowActive(&input));
    QTest::keyClick(edit(&input, "lineEdit1"), Qt::Key_Escape);
    QVERIFY(input.isVisible());
}

// By default Enter in a QDialog presses the default button. Here it leads from field to field and
// must not accept a half-filled form.
void TestDialogs::enterWalksTheEdits()
{
    DataDialog *dialog = openDialog({});
    const char *chain[] = { "editProjectName", "editSlopeDirection", "editSlopeAngle",
                            "editIncludeAnglePlanar", "editFrictionPlanar" };
    edit(dialog, chain[0])->setFocus();
    for (int i = 1; i < 5; ++i) {
        // The key goes to whatever has the focus, so each step also depends on the one before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), edit(dialog, chain[i]));
        // The whole text of the target is selected.
        QCOMPARE(edit(dialog, chain[i])->selectedText(), edit(dialog, chain[i])->text());
    }
    // The last edit keeps the focus and Enter does not accept.
    QTest::keyClick(edit(dialog, "editFrictionPlanar"), Qt::Key_Enter);
    QCOMPARE(QApplication::focusWidget(), edit(dialog, "editFrictionPlanar"));
    QVERIFY(dialog->isVisible());
    // A result of 0 is also the value of Rejected, so the check for visibility is needed to show
    // that the dialog was not closed.
    QCOMPARE(dialog->result(), 0);

    // Neither does Enter on the check box.
    auto *topple = dialog->findChild<QCheckBox *>(QStringLiteral("checkTopple"));
    topple->setFocus();
    QTest::keyClick(topple, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
}

// Enter leads from direction to angle and from there to the direction of the next row. The four
// values fill (0,1), (0,2), (1,1) and (1,2) and leave the cursor at (2,1), in the empty row that
// appeared after the second plane.
void TestDialogs::enterInTableAlternatesColumns()
{
    DataDialog *dialog = openDialog({});
    QTableWidget *t = table(dialog);
    t->setFocus();
    t->setCurrentCell(0, 1);
    // Type two planes with Enter alone between the values.
    for (const char *value : { "120", "35", "200.5", "60" }) {
        // The first key goes to the table and opens the editor, and the remaining keys go to the
        // editor.
        typeKeys(QLatin1String(value));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The editor has to commit and the cursor has to move before the next value is typed.
        QCoreApplication::processEvents();
    }
    QCOMPARE(t->currentRow(), 2);
    QCOMPARE(t->currentColumn(), 1);
    QCOMPARE(dialog->planes.size(), 2);
    QCOMPARE(dialog->planes.at(0).direction, 120.0);
    QCOMPARE(dialog->planes.at(0).angle, 35.0);
    QCOMPARE(dialog->planes.at(1).direction, 200.5);
    QCOMPARE(dialog->planes.at(1).angle, 60.0);
    QVERIFY(dialog->isVisible());

    // Without an open editor Enter moves too.
    t->setCurrentCell(1, 1);
    QTest::keyClick(t, Qt::Key_Return);
    QCOMPARE(t->currentColumn(), 2);
    QTest::keyClick(t, Qt::Key_Return);
    QCOMPARE(t->currentRow(), 2);
    QCOMPARE(t->currentColumn(), 1);
    // Column 0 does not move.
    t->setCurrentCell(0, 0);
    QTest::keyClick(t, Qt::Key_Return);
    QCOMPARE(t->currentColumn(), 0);
}

// Values from a file may lie outside what the fields accept, such as direction 400, friction 95,
// type 7 or notes with a blank. OK must return them unchanged as long as the user has not edited
// them.
void TestDialogs::twelvePlanesSurviveOk()
{
    QList<StructuralPlane> file = planesFrom(12);
    file[0].angle = 89.95;
    file[1].direction = 400;
    file[2].type = 7;
    file[3].notes = QStringLiteral("F 2.");
    for (int i = 0; i < file.size(); ++i)
        file[i].id = 20 + i;
    m_dialog.reset(new DataDialog);
    DataDialog *dialog = m_dialog.get();
    dialog->slope.direction = 400;
    dialog->slope.angle = 89.95;
    dialog->frictionAngle = 95;
    dialog->planes = file;
    dialog->showData();
    dialog->show();
    QTableWidget *t = table(dialog);
    QCOMPARE(t->rowCount(), 12);
    QCOMPARE(t->item(1, 1)->text(), QStringLiteral("400"));
    QCOMPARE(t->item(11, 0)->text(), QStringLiteral("12"));
    clickOk(dialog);

    QCOMPARE(dialog->slope.direction, 400.0);
    QCOMPARE(dialog->slope.angle, 89.95);
    QCOMPARE(dialog->frictionAngle, 95.0);
    QCOMPARE(dialog->planes.size(), 12);
    // Apart from the id, each plane has to match what was loaded, including the four odd values.
    for (int i = 0; i < 12; ++i) {
        const StructuralPlane &kept = dialog->planes.at(i);
        QCOMPARE(kept.id, i + 1);
        QCOMPARE(kept.direction, file.at(i).direction);
        QCOMPARE(kept.angle, file.at(i).angle);
        QCOMPARE(kept.type, file.at(i).type);
        QCOMPARE(kept.notes, file.at(i).notes);
        QCOMPARE(kept.calculated, file.at(i).calculated);
    }

    // Editing row 10 of such a file updates that plane and adds none.
    openDialog(file);
    // openDialog() has destroyed the first dialog, so the pointers dialog and t are no longer
    // valid and the rest goes through m_dialog.
    typeIntoCell(m_dialog.get(), 10, 2, QStringLiteral("33"));
    QCOMPARE(m_dialog->planes.size(), 12);
    QCOMPARE(m_dialog->planes.at(10).angle, 33.0);
    QCOMPARE(table(m_dialog.get())->rowCount(), 12);
    // Deleting one of twelve leaves eleven rows and no empty row.
    QTest::mouseClick(rowButton(m_dialog.get(), 0, "del"), Qt::LeftButton);
    // Eleven is still not below eight, so no empty row comes back.
    QCOMPARE(m_dialog->planes.size(), 11);
    QCOMPARE(table(m_dialog.get())->rowCount(), 11);
}

void TestDialogs::inputDialogConfigurations_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("label1");
    QTest::addColumn<QString>("label2");
    QTest::addColumn<bool>("second");
    // First field: an accepted and a refused text; second field likewise.
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("secondTexts");
    // The project name has no restriction and no second field. Both of its texts are accepted,
    // unlike in the other rows, where the second text must be refused.
    QTest::newRow("project name") << 1 << 1 << "项目名称"
                                  << "" << false << QStringList { "某工程. 1", "a b" }
                                  << QStringList {};
    QTest::newRow("slope") << 1 << 2 << "倾向(0-359.9°)"
                           << "倾角(0-89.9°)" << true << QStringList { "359.9", "360" }
                           << QStringList { "89.9", "90" };
    QTest::newRow("criterion") << 1 << 5 << "倾向与边坡夹角(1-90°)"
                               << "滑动面摩擦角(0-89.9°)" << true << QStringList { "90", "91" }
                               << QStringList { "0", "90" };
    // The criterion has two rows so that both ends are tried: 90 and 91 above, 1 and 0 below.
    QTest::newRow("criterion refuses 0")
        << 1 << 5 << "倾向与边坡夹角(1-90°)"
        << "滑动面摩擦角(0-89.9°)" << true << QStringList { "1", "0" }
        << QStringList { "89.9", "-1" };
    QTest::newRow("plane") << 2 << 3 << "倾向(0-359.9°)"
                           << "倾角(0-89.9°)" << true << QStringList { "0", "400" }
                           << QStringList { "0", "89.95" };
}

void TestDialogs::inputDialogConfigurations()
{
    QFETCH(int, group);
    QFETCH(int, item);
    QFETCH(QString, label1);
    QFETCH(QString, label2);
    QFETCH(bool, second);
    QFETCH(QStringList, first);
    QFETCH(QStringList, secondTexts);

    InputDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("修改数据"));
    QCOMPARE(dialog.size(), QSize(321, 154));
    QCOMPARE(dialog.firstValue, QStringLiteral("0"));
    QCOMPARE(dialog.secondValue, QStringLiteral("0"));
    // The columns hold int while the members are 16 bits wide, hence the casts.
    dialog.fieldGroup = qint16(group);
    dialog.fieldItem = qint16(item);
    dialog.firstValue = QStringLiteral("12");
    dialog.secondValue = QStringLiteral("34");
    dialog.setupFields();
    // isVisible() is false for every child of a hidden window, so the dialog must be shown before
    // the checks on the second field.
    dialog.show();

    QLineEdit *one = edit(&dialog, "lineEdit1");
    QLineEdit *two = edit(&dialog, "lineEdit2");
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("labelText1"))->text(), label1);
    auto *labelTwo = dialog.findChild<QLabel *>(QStringLiteral("labelText2"));
    QCOMPARE(labelTwo->isVisible(), second);
    QCOMPARE(two->isVisible(), second);
    // Hiding alone is not enough: the unused field is disabled as well.
    QCOMPARE(two->isEnabled(), second);
    QCOMPARE(one->text(), QStringLiteral("12"));
    if (second) {
        QCOMPARE(labelTwo->text(), label2);
        QCOMPARE(two->text(), QStringLiteral("34"));
    }

    // A line edit without a validator takes any text, so it counts as acceptable. The text is
    // passed by value because validate() may change it.
    const auto acceptable = [](QLineEdit *edit, QString text) {
        if (!edit->validator())
            return true;
        int position = 0;
        return edit->validator()->validate(text, position) == QValidator::Acceptable;
    };
    QVERIFY(acceptable(one, first.at(0)));
    QCOMPARE(acceptable(one, first.at(1)), group == 1 && item == 1);
    if (second) {
        QVERIFY(acceptable(two, secondTexts.at(0)));
        QVERIFY(!acceptable(two, secondTexts.at(1)));
    }

    one->setText(first.at(0));
    if (second)
        two->setText(secondTexts.at(0));
    clickOk(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // OK hands back the text itself and converts nothing to a number.
    QCOMPARE(dialog.firstValue, first.at(0));
    if (second)
        QCOMPARE(dialog.secondValue, secondTexts.at(0));
}

void TestDialogs::inputDialogKeyboard()
{
    InputDialog pair;
    // The item keeps its default, since group 2 gives the pair of angles here without it.
    pair.fieldGroup = 2;
    pair.setupFields();
    pair.show();
    QVERIFY(QTest::qWaitForWindowActive(&pair));
    QLineEdit *one = edit(&pair, "lineEdit1");
    QLineEdit *two = edit(&pair, "lineEdit2");
    one->setFocus();
    QTest::keyClick(one, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), two);
    // The 0 is selected on arrival, so typing 45 replaces it and does not give 045.
    QCOMPARE(two->selectedText(), QStringLiteral("0"));
    QTest::keyClicks(two, QStringLiteral("45"));
    QTest::keyClick(two, Qt::Key_Enter);
    auto *buttons = pair.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // Enter in the last field moves the focus to a button and does not accept yet. The dialog
    // closes only on the next Enter.
    QVERIFY(buttons->isAncestorOf(QApplication::focusWidget()));
    QVERIFY(pair.isVisible());
    // Enter on the focused OK button accepts.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(pair.result(), int(QDialog::Accepted));
    QCOMPARE(pair.secondValue, QStringLiteral("45"));

    // For the name Enter goes straight to the buttons.
    InputDialog name;
    name.fieldGroup = 1;
    name.fieldItem = 1;
    name.firstValue = QStringLiteral("A");
    name.setupFields();
    name.show();
    QVERIFY(QTest::qWaitForWindowActive(&name));
    edit(&name, "lineEdit1")->setFocus();
    QTest::keyClick(edit(&name, "lineEdit1"), Qt::Key_Return);
    auto *nameButtons = name.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // The second field is hidden for the name, so Enter must skip it and not send the focus to a
    // field the user cannot see.
    QVERIFY(nameButtons->isAncestorOf(QApplication::focusWidget()));
    QVERIFY(name.isVisible());
}

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
