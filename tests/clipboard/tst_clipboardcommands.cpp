/*
 * Checks the clipboard side of the program piece by piece and then as a whole. The smaller tests
 * call the record builder, the two dialogs or the folder chooser directly and compare bytes,
 * widget contents and stored settings. The window tests trigger a menu action, answer the modal
 * dialog it opens, and then look at the clipboard, the drawing on disk and the window state. The
 * trigger blocks while a dialog is open, so whatever answers it must be in place beforehand.
 * Settings and clipboard are shared between tests: init() empties the settings, but the clipboard
 * keeps what the last test put there.
 */
#include "app/cadclipboardrecord.h"
#include "app/mainwindow.h"
#include "app/userprivatefolder.h"
#include "cad/caddialog.h"
#include "common/modalanswer.h"
#include "common/scopedenvironment.h"
#include "view/mdichild.h"
#include "viewers/resulttextdialog.h"

#include <QAction>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself; it supplies the rows for the slot of the same name without the ending.
class TestClipboardCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cadRecordBytes();
    void cadRecordRefusesLongPath();
    void formatsPerProgram_data();
    void formatsPerProgram();
    void cadDialogStartsFromSettings_data();
    void cadDialogStartsFromSettings();
    void cadDialogRadiusValidator_data();
    void cadDialogRadiusValidator();
    void cadDialogAcceptStoresCancelDoesNot();
    void cadDialogAcceptedRadius_data();
    void cadDialogAcceptedRadius();
    void resultText_data();
    void resultText();
    void editedOpeningSentenceIsRemembered();
    void privateFolderPrefersRuntimeFolder();
    void privateFolderRefusesForeignOrOpenFolders();
    void copyToCadWithTemporaryFolderTaken_data();
    void copyToCadWithTemporaryFolderTaken();
    void copyToCadThroughWindow_data();
    void copyToCadThroughWindow();
    void copyPictureThroughWindow();
    void cancelledResultTextLeavesClipboard();

private:
    // A main window with one analysed document; no start page offscreen.
    struct AnalysedWindow {
        // The order matters: the new document must exist before activeDocument() can return it,
        // and it gets a fixed size because the picture test compares the copied image with it.
        AnalysedWindow()
        {
            window.show();
            // Called by name, which reaches the slot whatever its access. The call runs at once,
            // since caller and window share a thread.
            QMetaObject::invokeMethod(&window, "on_actNew_triggered");
            document = window.activeDocument();
            document->resize(420, 300);
            document->setWindowModified(false);
            window.findChild<QAction *>(QStringLiteral("actAnalyse"))->trigger();
        }
        // The analysis ran after the constructor cleared the modified flag, so the flag is cleared
        // once more. This body runs before the window member is destroyed, while the document can
        // still be reached.
        ~AnalysedWindow() { document->setWindowModified(false); }
        // Returns only when the action is finished, including any modal dialog it runs. The name
        // must be the object name of an action in the window, for the result of the lookup is used
        // without a check.
        void trigger(const char *name) { window.findChild<QAction *>(QLatin1String(name))->trigger(); }
        MainWindow window;
        MdiChild *document = nullptr;
    };
};

// Runs before each test function and again before each data row, so no row sees settings stored by
// the one before it.
void TestClipboardCommands::init()
{
    // Both names select the store that a plain QSettings() opens. They must be set before clear(),
    // or the clearing would go to some other store.
    QCoreApplication::setOrganizationName(QStringLiteral("TelvoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("StrelkTest"));
    QSettings().clear();
    // No start page: the web engine cannot start offscreen.
    QSettings().setValue(QStringLiteral("startpage"), QString());
}

// Reads a text field of 16-bit little-endian units. The offset counts bytes but the length counts
// units, so 260 units from offset 0 cover bytes 0 to 519. Reading stops at the first zero unit; a
// field without one gives all its units. The record must be long enough for the whole field.
static QString utf16At(const QByteArray &record, int offset, int units)
{
    QString text;
    for (int i = 0; i < units; ++i) {
        const quint16 unit = qFromLittleEndian<quint16>(record.constData() + offset + 2 * i);
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    return text;
}

// Takes the eight bytes as a little-endian integer first, which fixes the byte order on any host,
// and then copies the bits into a double; a pointer cast would break the aliasing rules.
static double doubleAt(const QByteArray &record, int offset)
{
    const quint64 bits = qFromLittleEndian<quint64>(record.constData() + offset);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Pins the whole layout: 520 bytes of path, 520 of zeros, an 8-byte tag, 8 zeros, three doubles
// (24 bytes) and 40 zeros, which add up to 1120.
void TestClipboardCommands::cadRecordBytes()
{
    const QString path = QStringLiteral("/run/user/0/Strelk_NYjdsF.dxf");
    const QByteArray record = CadClipboardRecord::build(path);
    QCOMPARE(record.size(), 1120);
    // This path has 29 characters and fills bytes 0 to 57, leaving 462 zero bytes before offset
    // 520 for the next check.
    QCOMPARE(utf16At(record, 0, 260), path);
    // Terminating zero, then nothing but zeros up to the second field.
    QVERIFY(record.mid(2 * path.size(), 520 - 2 * path.size()).count('\0')
            == 520 - 2 * path.size());
    QCOMPARE(record.mid(520, 520), QByteArray(520, '\0'));
    // The zeros are written as three octal digits because a digit follows: a short \0 before 1
    // would be read as the single character \01. The bytes are R15 in 16-bit units with a
    // terminating zero, and the length 8 is given since a plain C string would end at the first
    // zero.
    QCOMPARE(record.mid(1040, 8), QByteArray("R\0001\0005\0\0\0", 8));
    QCOMPARE(record.mid(1048, 8), QByteArray(8, '\0'));
    // QCOMPARE allows a tiny tolerance for doubles, so these three lines check position and value,
    // not the last bit.
    QCOMPARE(doubleAt(record, 1056), 0.1);
    QCOMPARE(doubleAt(record, 1064), 0.2);
    QCOMPARE(doubleAt(record, 1072), 0.2);
    QCOMPARE(record.mid(1080, 40), QByteArray(40, '\0'));

    // Each Chinese character here is one 16-bit unit but three bytes in UTF-8, so the path comes
    // back whole only if it was stored as UTF-16.
    const QString chinese = QStringLiteral("/tmp/岩体/Strelk_NYjdsF.dwg");
    QCOMPARE(utf16At(CadClipboardRecord::build(chinese), 0, 260), chinese);
}

// The path field holds 260 units and one of them must stay zero, so 259 characters is the longest
// path that fits.
void TestClipboardCommands::cadRecordRefusesLongPath()
{
    const QString fits = QLatin1Char('/') + QString(258, QLatin1Char('a'));
    QCOMPARE(fits.size(), 259);
    const QByteArray record = CadClipboardRecord::build(fits);
    QCOMPARE(record.size(), 1120);
    // Bytes 518 and 519 are the last unit of the field, the terminator of the 259-character path.
    QCOMPARE(record.mid(518, 2), QByteArray(2, '\0'));
    // With 260 characters there is no room for the terminator; an empty record is expected then,
    // not a shortened path that would name another file.
    QVERIFY(CadClipboardRecord::build(fits + QLatin1Char('b')).isEmpty());
}

// The lists are compared as wholes, so the order of the names counts as well as the names.
void TestClipboardCommands::formatsPerProgram_data()
{
    QTest::addColumn<int>("program");
    QTest::addColumn<QStringList>("formats");
    const QStringList all{"AutoCAD.r18", "AutoCAD.r22", "AutoCAD.r16", "AutoCAD.r17",
                          "AutoCAD.r19"};
    QTest::newRow("AutoCAD") << int(CADDialog::AutoCad) << all;
    QTest::newRow("GstarCAD") << int(CADDialog::GstarCad) << QStringList{"AutoCAD.r18"};
    QTest::newRow("ZWCAD") << int(CADDialog::ZwCad) << all;
}

void TestClipboardCommands::formatsPerProgram()
{
    QFETCH(int, program);
    QFETCH(QStringList, formats);
    QCOMPARE(CadClipboardRecord::formatNames(program), formats);

    const QByteArray record = CadClipboardRecord::build(QStringLiteral("/tmp/x.dxf"));
    CadClipboardRecord::placeOnClipboard(record, program);
    // The clipboard owns this object, and the pointer holds only until the contents change.
    const QMimeData *offered = QGuiApplication::clipboard()->mimeData();
    for (const QString &format : formats)
        QCOMPARE(offered->data(format), record);
    // The loop above would pass even if extra formats were offered. For the program with a single
    // format, a name from the longer list must be absent.
    if (formats.size() == 1)
        QVERIFY(!offered->hasFormat(QStringLiteral("AutoCAD.r22")));
}

// An invalid QVariant in the type column means that nothing is stored at all, which is how the
// first row stands for a first use.
void TestClipboardCommands::cadDialogStartsFromSettings_data()
{
    QTest::addColumn<QVariant>("type");
    QTest::addColumn<QVariant>("radius");
    QTest::addColumn<QVariant>("height");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("radiusText");
    QTest::addColumn<int>("heightValue");
    QTest::newRow("first use") << QVariant() << QVariant() << QVariant() << "radioACAD" << "50" << 5;
    QTest::newRow("stored ZWCAD") << QVariant(4u) << QVariant(80) << QVariant(3) << "radioZWCAD"
                                  << "80" << 3;
    QTest::newRow("stored GstarCAD") << QVariant(2u) << QVariant(10) << QVariant(20)
                                     << "radioGSCAD" << "10" << 20;
    QTest::newRow("unknown program") << QVariant(3u) << QVariant(50) << QVariant(5) << "radioACAD"
                                     << "50" << 5;
    // 260 is 256 + 4. Cut down to one byte it would become 4, the number stored for ZWCAD, so this
    // row fails if the value is narrowed before it is checked.
    QTest::newRow("program past a byte") << QVariant(260u) << QVariant(50) << QVariant(5)
                                         << "radioACAD" << "50" << 5;
    // R is used only within the 10 to 100 the dialog offers, H only within
    // its spin box; anything else comes from a damaged store.
    const auto radiusRow = [](const char *name, const QVariant &radius, const QString &shown) {
        // Program and height stay at good values, so a failing row can only be due to the radius.
        QTest::newRow(name) << QVariant(1u) << radius << QVariant(5) << "radioACAD" << shown << 5;
    };
    radiusRow("radius 0, from an empty edit", QVariant(0), "50");
    radiusRow("radius 5, one digit", QVariant(5), "50");
    radiusRow("radius 9", QVariant(9), "50");
    radiusRow("radius 10", QVariant(10), "10");
    radiusRow("radius 100", QVariant(100), "100");
    radiusRow("radius 101", QVariant(101), "50");
    radiusRow("radius at the largest int", QVariant(2147483647), "50");
    radiusRow("negative radius", QVariant(-20), "50");
    radiusRow("radius as text", QVariant(QStringLiteral("big")), "50");
    const auto heightRow = [](const char *name, const QVariant &height, int shown) {
        QTest::newRow(name) << QVariant(1u) << QVariant(50) << height << "radioACAD"
                            << "50" << shown;
    };
    // A QSpinBox would clamp 1 to 2 and 21 to 20. Expecting 5 for both means a height outside the
    // range is replaced by the default, not by the nearest limit.
    heightRow("height 1", QVariant(1), 5);
    heightRow("height 2", QVariant(2), 2);
    heightRow("height 20", QVariant(20), 20);
    heightRow("height 21", QVariant(21), 5);
    heightRow("negative height", QVariant(-3), 5);
    heightRow("height as text", QVariant(QStringLiteral("tall")), 5);
}

// The settings must be written before the dialog is built, because the widgets are checked
// straight after construction. Two QSettings objects on the same store in one process see each
// other's changes at once, so no sync is needed.
void TestClipboardCommands::cadDialogStartsFromSettings()
{
    QFETCH(QVariant, type);
    QFETCH(QVariant, radius);
    QFETCH(QVariant, height);
    QFETCH(QString, checked);
    QFETCH(QString, radiusText);
    QFETCH(int, heightValue);
    QSettings settings;
    // A row either stores all three values or none; the type column decides for the other two.
    if (type.isValid()) {
        settings.setValue(QStringLiteral("cadtype"), type);
        settings.setValue(QStringLiteral("cadradius"), radius);
        settings.setValue(QStringLiteral("cadheigh"), height);
    }
    CADDialog dialog;
    QVERIFY(dialog.findChild<QRadioButton *>(checked)->isChecked());
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("editCadradius"))->text(), radiusText);
    auto *spin = dialog.findChild<QSpinBox *>(QStringLiteral("spinCadheigh"));
    QCOMPARE(spin->value(), heightValue);
    QCOMPARE(spin->minimum(), 2);
    QCOMPARE(spin->maximum(), 20);

    // What is shown is what OK uses and stores.
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.radius(), radiusText.toInt());
    // The stored value is compared as text with what the edit showed at the start, so a bad value
    // in the store has been replaced by 50 after OK.
    QCOMPARE(QSettings().value(QStringLiteral("cadradius")).toString(), radiusText);
}

void TestClipboardCommands::cadDialogRadiusValidator_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Keys are judged one at a time: 1 and 10 are taken, the last 1 would make 101 and is dropped,
    // so 10 remains.
    QTest::newRow("101 refused") << "101" << "10";
    // The leading 0 is dropped on its own, and the 9 then lands in an empty edit.
    QTest::newRow("09 refused") << "09" << "9";
    QTest::newRow("abc refused") << "abc" << "";
    QTest::newRow("10 taken") << "10" << "10";
    QTest::newRow("100 taken") << "100" << "100";
    QTest::newRow("55 taken") << "55" << "55";
}

void TestClipboardCommands::cadDialogRadiusValidator()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    CADDialog dialog;
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("editCadradius"));
    // The dialog opens with 50 in the edit. Without clearing it, the typed digits would be added
    // to that.
    edit->clear();
    // Key clicks pass through the validator, which setText() would bypass.
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shown);
}

void TestClipboardCommands::cadDialogAcceptStoresCancelDoesNot()
{
    {
        // The inner scope destroys the cancelled dialog before the store is looked at, so a write
        // made while it is torn down would be caught too.
        CADDialog dialog;
        dialog.findChild<QRadioButton *>(QStringLiteral("radioZWCAD"))->setChecked(true);
        dialog.findChild<QLineEdit *>(QStringLiteral("editCadradius"))->setText("77");
        dialog.findChild<QSpinBox *>(QStringLiteral("spinCadheigh"))->setValue(9);
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    // init() left the store empty, so the mere presence of the key would show that Cancel had
    // stored something.
    QVERIFY(!QSettings().contains(QStringLiteral("cadtype")));

    CADDialog dialog;
    QCOMPARE(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->text(),
             QStringLiteral("复制粘帖到CAD软件"));
    dialog.findChild<QRadioButton *>(QStringLiteral("radioGSCAD"))->setChecked(true);
    dialog.findChild<QLineEdit *>(QStringLiteral("editCadradius"))->setText("35");
    dialog.findChild<QSpinBox *>(QStringLiteral("spinCadheigh"))->setValue(12);
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(int(dialog.cadProgram()), int(CADDialog::GstarCad));
    QCOMPARE(dialog.radius(), 35);
    QCOMPARE(dialog.textHeight(), 12);
    QSettings settings;
    // The stored 2 is the same number that the settings test reads back as GstarCAD, which ties
    // writing and reading together.
    QCOMPARE(settings.value(QStringLiteral("cadtype")).toUInt(), 2u);
    QCOMPARE(settings.value(QStringLiteral("cadradius")).toInt(), 35);
    QCOMPARE(settings.value(QStringLiteral("cadheigh")).toInt(), 12);
}

void TestClipboardCommands::cadDialogAcceptedRadius_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("radius");
    // The validator lets an empty or one-digit edit through, half typed.
    QTest::newRow("empty") << "" << 50;
    QTest::newRow("0") << "0" << 50;
    QTest::newRow("9") << "9" << 50;
    QTest::newRow("10") << "10" << 10;
    QTest::newRow("100") << "100" << 100;
    QTest::newRow("101") << "101" << 50;
    QTest::newRow("not a number") << "R" << 50;
}

// OK draws and stores R only within the 10 to 100 the dialog offers.
void TestClipboardCommands::cadDialogAcceptedRadius()
{
    QFETCH(QString, edit);
    QFETCH(int, radius);
    CADDialog dialog;
    // setText() does not ask the validator, so values such as 101 or R, which cannot be typed,
    // still reach the OK handling.
    dialog.findChild<QLineEdit *>(QStringLiteral("editCadradius"))->setText(edit);
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.radius(), radius);
    // The store gets the corrected radius and not the text of the edit; with 9 entered, 50 is both
    // used and stored.
    QCOMPARE(QSettings().value(QStringLiteral("cadradius")).toInt(), radius);
}

// Each row feeds three result parts and expects the finished text. An empty r1 or r2 is replaced
// by its sentence saying that nothing unstable was found, and the lines column counts the list
// entries before they are joined: opening, P;, W;, sliding, T; and toppling make 6.
void TestClipboardCommands::resultText_data()
{
    QTest::addColumn<QString>("r1");
    QTest::addColumn<QString>("r2");
    QTest::addColumn<QString>("r3");
    QTest::addColumn<bool>("topple");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("slidingStored");

    const QString opening = QStringLiteral("根据赤平投影图中各结构面及其组合分析中可看出：");
    const QString noPlanes = QStringLiteral("边坡岩体中不存在不稳定结构面；");
    const QString noWedges = QStringLiteral("其结构面组合中不存在不稳定楔形体。");
    const QString sliding = QStringLiteral(
        "它们属于不稳定结构，故该段边坡现状稳定性较差，在暴雨或震动等不利因素影响下极易沿裂隙面发生"
        "滑动或崩塌。");
    const QString toppling = QStringLiteral(
        "其结构面较陡，随着岩体的不断风化，在降雨、震动或卸荷作用等外力作用下，局部岩体容易发生倾倒"
        "破坏，导致边坡不稳定。");
    const QString indent = QStringLiteral("    ");

    QTest::newRow("nothing unstable, no toppling")
        << "" << "" << "" << false << 3 << indent + opening + noPlanes + noWedges << false;
    QTest::newRow("all unstable, toppling")
        << "P;" << "W;" << "T;" << true << 6
        << indent + opening + "P;W;" + sliding + "\n" + indent + "T;" + toppling << true;
    // In the rows with more than four entries, the new paragraph starts after the fourth one,
    // whatever it holds. Here that entry is T;, so it ends the first paragraph and the toppling
    // sentence alone forms the second.
    QTest::newRow("nothing unstable, toppling planes")
        << "" << "" << "T;" << true << 5
        << indent + opening + noPlanes + noWedges + "T;" + "\n" + indent + toppling << false;
    // With topple set and r3 empty, the text says that there are no toppling planes; the first
    // row, with topple off, says nothing about toppling.
    QTest::newRow("toppling judged, none")
        << "P;" << "" << "" << true << 5
        << indent + opening + "P;" + noWedges + sliding + "\n" + indent
               + QStringLiteral("边坡岩体中不存在易倾倒破坏结构面。")
        << true;
}

void TestClipboardCommands::resultText()
{
    QFETCH(QString, r1);
    QFETCH(QString, r2);
    QFETCH(QString, r3);
    QFETCH(bool, topple);
    QFETCH(int, lines);
    QFETCH(QString, expected);
    QFETCH(bool, slidingStored);

    ResultTextDialog dialog;
    // Fills the list, so it has to come before any look at the items and before OK.
    dialog.setResults(r1, r2, r3, topple);
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("listWidget"));
    QCOMPARE(list->count(), lines);
    // The opening sentence can be edited by the user, while the result line after it is fixed.
    QVERIFY(list->item(0)->flags() & Qt::ItemIsEditable);
    QVERIFY(!(list->item(1)->flags() & Qt::ItemIsEditable));
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.resultText(), expected);
    QSettings settings;
    QVERIFY(settings.contains(QStringLiteral("text1")));
    // The key text2 is written only when the sliding sentence was part of the text, so a result
    // without it leaves no entry behind.
    QCOMPARE(settings.contains(QStringLiteral("text2")), slidingStored);
}

// Edits the first list entry twice, once with Cancel and once with OK, and reads it back through a
// fresh dialog each time, so the sentence can only have travelled through the settings.
void TestClipboardCommands::editedOpeningSentenceIsRemembered()
{
    {
        ResultTextDialog dialog;
        dialog.setResults(QString(), QString(), QString(), false);
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("listWidget"));
        list->item(0)->setText(QStringLiteral("综上："));
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    }
    // The edit made before Cancel must not show up here: a new dialog still starts with the
    // built-in sentence.
    QCOMPARE(ResultTextDialog().openingSentence,
             QStringLiteral("根据赤平投影图中各结构面及其组合分析中可看出："));
    {
        ResultTextDialog dialog;
        dialog.setResults(QString(), QString(), QString(), false);
        dialog.findChild<QListWidget *>()->item(0)->setText(QStringLiteral("综上："));
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    }
    ResultTextDialog next;
    next.setResults(QStringLiteral("P;"), QString(), QString(), false);
    QCOMPARE(next.findChild<QListWidget *>()->item(0)->text(), QStringLiteral("综上："));
}

void TestClipboardCommands::privateFolderPrefersRuntimeFolder()
{
    // The test runner gives every test its own 0700 runtime folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An empty variable is reported here, where the cause is plain, and not as a wrong folder in
    // the next comparison.
    QVERIFY(!runtime.isEmpty());
    QCOMPARE(userPrivateFolder(), runtime);
}

// Walks down the choices one by one: temporary folder, then cache folder, then none. Each step
// spoils the folder that the step before relied on, so the order cannot be changed.
void TestClipboardCommands::privateFolderRefusesForeignOrOpenFolders()
{
    // Declared first and so destroyed last, after the objects that point the environment into it.
    QTemporaryDir scratch;
    const ScopedEnvironment tmp("TMPDIR", QFile::encodeName(scratch.path()));
    const ScopedEnvironment cache("XDG_CACHE_HOME",
                                  QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QByteArray());

    // The name carries the effective user id, so user 1000 gets strelk-1000 and two users do not
    // collide.
    const QString own = scratch.path() + QStringLiteral("/strelk-%1").arg(geteuid());
    QCOMPARE(userPrivateFolder(), own);
    // Qt keeps permissions in hex digits, not octal ones: 0x0070 is the group and 0x0007 is
    // everybody else. Neither may have any right.
    QCOMPARE(QFileInfo(own).permissions() & 0x0077, QFile::Permissions());
    QVERIFY(isUserPrivateFolder(own));

    // Opened to others: refused, not silently used; a folder of our own in
    // the cache folder serves instead.
    chmod(QFile::encodeName(own).constData(), 0777);
    const QString fallback = userPrivateFolder();
    QCOMPARE(QFileInfo(fallback).path(), scratch.filePath(QStringLiteral("cache")));
    QVERIFY(isUserPrivateFolder(fallback));

    // A link planted where our folder belongs: refused in the same way.
    QVERIFY(QDir(own).removeRecursively());
    QVERIFY(QDir(scratch.path()).mkdir(QStringLiteral("elsewhere")));
    QVERIFY(QFile::link(scratch.path() + QStringLiteral("/elsewhere"), own));
    // The cache folder made a moment ago is found and accepted again, so the function copes with a
    // folder that already exists.
    QCOMPARE(userPrivateFolder(), fallback);

    // A cache folder others may write to is no place for it either.
    chmod(QFile::encodeName(scratch.filePath(QStringLiteral("cache"))).constData(), 0777);
    // The link still occupies the temporary folder and the cache folder is now open, so both
    // choices fall away and the empty string tells the caller that there is no folder.
    QVERIFY(userPrivateFolder().isEmpty());
}

void TestClipboardCommands::copyToCadWithTemporaryFolderTaken_data()
{
    QTest::addColumn<QString>("taken");
    QTest::newRow("by another user") << "another user";
    QTest::newRow("open to others") << "open";
    QTest::newRow("by a link") << "link";
}

// Without a runtime folder, anyone can take our name in the temporary
// folder first; the copy then goes to our own cache folder.
void TestClipboardCommands::copyToCadWithTemporaryFolderTaken()
{
    QFETCH(QString, taken);
    QTemporaryDir scratch;
    const QString squatted = scratch.path() + QStringLiteral("/strelk-%1").arg(geteuid());
    if (taken == QLatin1String("another user")) {
        // Changing the owner of a folder needs root. The skip ends this row only; the other two
        // still run.
        if (geteuid() != 0)
            QSKIP("only root can make a folder another user's; run as root to see this case");
        const passwd *nobody = getpwnam("nobody");
        QVERIFY(nobody);
        QVERIFY(QDir().mkdir(squatted));
        QCOMPARE(chown(QFile::encodeName(squatted).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    } else if (taken == QLatin1String("open")) {
        QVERIFY(QDir().mkdir(squatted));
        chmod(QFile::encodeName(squatted).constData(), 0777);
    } else {
        // The link leads to the scratch folder, which belongs to this user, so a check that
        // followed the link would find the right owner.
        QVERIFY(QFile::link(scratch.path(), squatted));
    }
    // The name is already taken at this point, and the window is created only afterwards, so the
    // copy meets the prepared folders.
    const ScopedEnvironment tmp("TMPDIR", QFile::encodeName(scratch.path()));
    const ScopedEnvironment cache("XDG_CACHE_HOME",
                                  QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QByteArray());

    QStringList warnings;
    bool minimized = false;
    {
        // The window lives only in this block, which is why its minimized state is saved before
        // the block ends.
        AnalysedWindow analysed;
        // Answers the CAD dialog, then any message box that follows.
        QTimer answers;
        // The timer repeats because a second dialog may follow the first, and it fires inside the
        // event loop of whichever is open. Noting and closing a message box turns a failed copy
        // into a readable text in warnings instead of a test that hangs.
        connect(&answers, &QTimer::timeout, this, [&warnings] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
                warnings << box->text();
                box->accept();
            } else if (dialog) {
                dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            }
        });
        answers.start(10);
        analysed.trigger("actCAD");
        minimized = analysed.window.isMinimized();
    }
    // An empty list means that no message box appeared; otherwise the comparison prints its text.
    QCOMPARE(warnings, QStringList());
    QVERIFY(minimized);
    // The environment is still the same, so this call returns the folder that the copy used.
    const QString folder = userPrivateFolder();
    QCOMPARE(QFileInfo(folder).path(), scratch.filePath(QStringLiteral("cache")));
    const QString path = folder + QStringLiteral("/Strelk_NYjdsF.dxf");
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("AutoCAD.r18")),
             CadClipboardRecord::build(path));
}

void TestClipboardCommands::copyToCadThroughWindow_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("formats");
    // The counts match the format lists checked in formatsPerProgram: five names for AutoCAD, one
    // for GstarCAD.
    QTest::newRow("AutoCAD") << "radioACAD" << 5;
    QTest::newRow("GstarCAD") << "radioGSCAD" << 1;
}

void TestClipboardCommands::copyToCadThroughWindow()
{
    QFETCH(QString, radio);
    QFETCH(int, formats);
    AnalysedWindow analysed;
    // Known text goes in first, so a record found later must come from this copy and not from an
    // earlier test.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    {
        ModalAnswer answer([radio](QWidget *dialog) {
            dialog->findChild<QRadioButton *>(radio)->setChecked(true);
            // 80 and 4 differ from the defaults 50 and 5, so finding them in the document shows
            // that the dialog's values were passed on.
            dialog->findChild<QLineEdit *>(QStringLiteral("editCadradius"))->setText("80");
            dialog->findChild<QSpinBox *>(QStringLiteral("spinCadheigh"))->setValue(4);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        analysed.trigger("actCAD");
        QVERIFY(answer.answered());
    }
    const DataCenter &data = analysed.document->document();
    QCOMPARE(data.cadRadius, 80);
    QCOMPARE(data.cadTextHeight, 4);

    const QString path = userPrivateFolder() + QStringLiteral("/Strelk_NYjdsF.dxf");
    QVERIFY(QFileInfo(path).isFile());
    const QMimeData *offered = QGuiApplication::clipboard()->mimeData();
    const QByteArray record = offered->data(QStringLiteral("AutoCAD.r18"));
    QCOMPARE(record, CadClipboardRecord::build(path));
    int offeredCount = 0;
    // The AutoCAD list contains the single GstarCAD name too, so counting over it works for both
    // rows and also reveals surplus formats.
    for (const QString &format : CadClipboardRecord::formatNames(CADDialog::AutoCad))
        offeredCount += offered->hasFormat(format) ? 1 : 0;
    QCOMPARE(offeredCount, formats);
    QVERIFY(analysed.window.isMinimized());
}

void TestClipboardCommands::copyPictureThroughWindow()
{
    AnalysedWindow analysed;
    // Taken before the command runs, so the picture is measured against the document as it was
    // shown.
    const QSize shown = analysed.document->size();
    ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("OK")));
    analysed.trigger("actPIC");
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogText(), QStringLiteral("图片已复制，再粘贴到word等其它软件"));
    const QImage picture = QGuiApplication::clipboard()->image();
    QCOMPARE(picture.size(), shown);
    QVERIFY(analysed.window.isMinimized());
}

// Runs the same action twice on one window. Cancel must leave both clipboard and window as they
// were; the copy button must then change both.
void TestClipboardCommands::cancelledResultTextLeavesClipboard()
{
    AnalysedWindow analysed;
    QGuiApplication::clipboard()->setText(QStringLiteral("keep me"));
    {
        ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("取消")));
        analysed.trigger("actTXT");
        QVERIFY(answer.answered());
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep me"));
    QVERIFY(!analysed.window.isMinimized());

    {
        ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("复制粘帖结果文本")));
        analysed.trigger("actTXT");
    }
    // The cancelled round changed no sentence, so the text begins with the four-space indent and
    // the built-in opening.
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(
        QStringLiteral("    根据赤平投影图中各结构面及其组合分析中可看出：")));
    QVERIFY(analysed.window.isMinimized());
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestClipboardCommands)
#include "tst_clipboardcommands.moc"
