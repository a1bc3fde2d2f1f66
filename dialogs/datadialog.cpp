/*
 * Edits a project's name, slope, angles and planes in a form and a table. The caller fills the
 * public fields and calls showData; from then on table edits and row buttons change planes at
 * once, while the form's fields are read back only on OK. Cell edits arrive through itemChanged in
 * updataItemData, moves and deletions through btnClicked, which refills the table. Table row r
 * stands for planes[r], with an empty row after the last one while there are fewer than eight. A
 * changed angle clears the calculated flag of its slope or plane.
 */
#include "dialogs/datadialog.h"
#include "ui_datadialog.h"

#include "core/angletext.h"
#include "dialogs/comboboxdelegate.h"
#include "dialogs/datalimitdelegate.h"
#include "dialogs/inputpatterns.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>

namespace {

const int maxTablePlanes = 8;
// Cells of this column hold widgets instead of text, and btnClicked searches them to find a row.
const int buttonColumn = 5;

// These words must equal the choices of the type column's combo box and those kindFromWord
// compares with, or a type would not survive being shown and edited.
QString kindWord(qint32 type)
{
    switch (type) {
    case Bedding:
        return DataDialog::tr("层理");
    case Fault:
        return DataDialog::tr("断层");
    default:
        return DataDialog::tr("节理");
    }
}

qint32 kindFromWord(const QString &word)
{
    if (word == DataDialog::tr("层理"))
        return Bedding;
    if (word == DataDialog::tr("断层"))
        return Fault;
    // An unknown word, the empty one included, counts as a joint.
    return Joint;
}

// valueOf compares a field's text with this function's result, so number fields must be filled
// through it for an untouched value to be recognised.
QString generalNumber(double value)
{
    return QString::number(value, 'g', 6);
}

// A number field still showing the value it was given returns that value,
// not the rounded text it shows; only a changed text is read.
double valueOf(const QLineEdit *edit, double shown)
{
    const QString text = edit->text();
    // With 123.456789 stored the field reads 123.457; left alone it yields 123.456789 again, while
    // a typed 123.4 yields 123.4.
    return text == generalNumber(shown) ? shown : text.toDouble();
}

// Qt reports the keypad's Enter as a different key from Return.
bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

DataDialog::DataDialog(QWidget *parent) : QDialog(parent), ui(new Ui::DataDialog)
{
    projectName = tr("某工程调绘点1");
    // StructuralPlane starts both angles at -1, which the fields do not accept, so the slope gets
    // usable start values.
    slope.direction = 0.0;
    slope.angle = 45.0;

    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    restoreRememberedSize(parent);
    setupValidators();
    setupPlaneTable();
    // Enter pressed in the table must be seen before the table handles it, hence the event filter.
    ui->tableWidget->installEventFilter(this);
}

DataDialog::~DataDialog()
{
    delete ui;
}

// Only the size is taken from the stored rectangle; the position is worked out anew to centre the
// dialog over its parent. Without a parent or a stored size the form keeps its own size.
void DataDialog::restoreRememberedSize(QWidget *parent)
{
    const QRect stored = QSettings().value(QStringLiteral("datadialog")).toRect();
    if (stored.isEmpty() || !parent)
        return;
    // A hand-edited store may hold any size; the dialog never needs more
    // than the screen it opens on.
    const QSize size = stored.size().boundedTo(parent->screen()->availableGeometry().size());
    resize(size);
    QRect placed(QPoint(), size);
    placed.moveCenter(parent->geometry().center());
    move(placed.topLeft());
}

void DataDialog::setupValidators()
{
    // The dialog is the parent because setValidator does not take ownership.
    const auto validator = [this](const QRegularExpression &pattern) {
        return new QRegularExpressionValidator(pattern, this);
    };
    ui->editSlopeDirection->setValidator(validator(InputPatterns::dipDirection()));
    ui->editSlopeAngle->setValidator(validator(InputPatterns::dipAngle()));
    ui->editIncludeAnglePlanar->setValidator(validator(InputPatterns::includedAngle()));
    ui->editFrictionPlanar->setValidator(validator(InputPatterns::dipAngle()));
}

// Columns 0 to 4 each get the delegate that limits their input; column 0 has an empty pattern, so
// the row number cannot be edited. Delegates are kept by column index and can be set before the
// columns exist.
void DataDialog::setupPlaneTable()
{
    QTableWidget *table = ui->tableWidget;
    table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section{background:rgba(36,161,254,50);}"));
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // The table does not own its delegates; the dialog does, and outlives it.
    table->setItemDelegateForColumn(0, new DataLimitDelegate(QRegularExpression(), this));
    table->setItemDelegateForColumn(1, new DataLimitDelegate(InputPatterns::dipDirection(), this));
    table->setItemDelegateForColumn(2, new DataLimitDelegate(InputPatterns::dipAngle(), this));
    table->setItemDelegateForColumn(
        3, new ComboBoxDelegate({ tr("节理"), tr("层理"), tr("断层") }, this));
    table->setItemDelegateForColumn(4, new DataLimitDelegate(InputPatterns::notes(), this));

    table->setColumnCount(6);
    table->setHorizontalHeaderLabels(
        { tr("编号"), tr("倾向(°)"), tr("倾角∠(°)"), tr("类型"), tr("备注"), tr("操作") });
}

// Call this after setting the public fields. Filling the slope fields fires textChanged, which
// clears slope.calculated whenever a text differs from the one before.
void DataDialog::showData()
{
    ui->editProjectName->setText(projectName);
    ui->editSlopeDirection->setText(generalNumber(slope.direction));
    ui->editSlopeAngle->setText(generalNumber(slope.angle));
    ui->editIncludeAnglePlanar->setText(generalNumber(includedAngle));
    ui->editFrictionPlanar->setText(generalNumber(frictionAngle));
    ui->checkTopple->setChecked(topple);
    fillPlaneTable();
}

void DataDialog::fillPlaneTable()
{
    QTableWidget *table = ui->tableWidget;
    const int count = planes.size();
    // The cells show the planes rounded to one decimal and trimmed; writing
    // them must not feed back into the planes, so only a user's edit does.
    const QSignalBlocker displayOnly(table);
    table->clearContents();
    // One empty row at the bottom while more planes may be added; a file
    // may carry more than eight, which are all listed.
    table->setRowCount(count < maxTablePlanes ? count + 1 : count);

    for (int row = 0; row < count; ++row) {
        const StructuralPlane &plane = planes.at(row);
        writeCell(row, 0, QString::number(row + 1));
        writeCell(row, 1, AngleText::number(plane.direction));
        writeCell(row, 2, AngleText::number(plane.angle));
        writeCell(row, 3, kindWord(plane.type));
        writeCell(row, 4, plane.notes.trimmed());
        addRowButtons(row);
    }

    // Columns 1 to 4 share the width left by the 50 pixel number column and the 60 pixel button
    // column.
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 50);
    for (int column = 1; column < buttonColumn; ++column)
        header->setSectionResizeMode(column, QHeaderView::Stretch);
    header->setSectionResizeMode(buttonColumn, QHeaderView::Fixed);
    header->resizeSection(buttonColumn, 60);

    // The table is refilled after moves and deletions too; a second connection would make the slot
    // handle each edit twice.
    if (!m_tableConnected) {
        connect(table, &QTableWidget::itemChanged, this, &DataDialog::updataItemData);
        m_tableConnected = true;
    }
}

// Writes through an existing item rather than replacing it: this may run
// inside the view's own write to that very item.
void DataDialog::writeCell(int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = ui->tableWidget->item(row, column))
        item->setText(text);
    else
        ui->tableWidget->setItem(row, column, new QTableWidgetItem(text));
}

// btnClicked relies on this structure: the button's parent is the cell widget, and the button's
// object name selects the action.
void DataDialog::addRowButtons(int row)
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const struct
    {
        const char *name;
        const char *icon;
        QString tip;
    } buttons[] = { { "up", ":/res/up.ico", tr("上移") }, { "del", ":/res/del.ico", tr("删除") } };
    for (const auto &spec : buttons) {
        auto *button = new QPushButton(QIcon(QLatin1String(spec.icon)), QString(), cell);
        button->setObjectName(QLatin1String(spec.name));
        button->setToolTip(spec.tip);
        // Otherwise a row button could become the default button and be pressed by Enter.
        button->setAutoDefault(false);
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, &DataDialog::btnClicked);
    }
    // The table takes ownership of the cell widget and, with it, of the buttons.
    ui->tableWidget->setCellWidget(row, buttonColumn, cell);
}

// Runs for each changed cell, including those written further down in this function, so it has to
// cope with being re-entered.
void DataDialog::updataItemData(QTableWidgetItem *item)
{
    const int row = item->row();
    const int column = item->column();
    const QString text = item->text();
    // Maps a column to its field. Text that is not a number reads as 0. The calculated flag is
    // cleared whichever column changed.
    const auto setField = [column, &text](StructuralPlane &plane) {
        switch (column) {
        case 1:
            plane.direction = text.toDouble();
            break;
        case 2:
            plane.angle = text.toDouble();
            break;
        case 3:
            plane.type = kindFromWord(text);
            break;
        case 4:
            plane.notes = text.trimmed();
            break;
        default:
            break;
        }
        plane.calculated = false;
    };

    // The cap keeps rows beyond the eighth editable: with 10 planes, row index 9 gives 8, and 10
    // >= 8 picks the existing plane. With 2 planes, row index 2 gives 3, so a plane is appended.
    const int wanted = qMin(row + 1, maxTablePlanes);
    if (planes.size() >= wanted) {
        setField(planes[row]);
        return;
    }

    // The empty bottom row was edited: it becomes a new joint.
    StructuralPlane plane;
    plane.id = row + 1;
    setField(plane);
    // Append before writing the cells: each write comes back here through itemChanged and must
    // find the plane in the list, or it would append another.
    planes.append(plane);
    writeCell(row, 0, QString::number(wanted));
    writeCell(row, 3, tr("节理"));
    addRowButtons(row);
    // After the third plane the table gets four rows; after the eighth no empty row follows.
    if (wanted < maxTablePlanes)
        ui->tableWidget->setRowCount(wanted + 1);
}

void DataDialog::btnClicked()
{
    QWidget *cell = qobject_cast<QWidget *>(sender())->parentWidget();
    QTableWidget *table = ui->tableWidget;
    int row = -1;
    // Rows shift as planes are moved and deleted, so the row is found by its cell widget and not
    // remembered by the button.
    for (int candidate = 0; candidate < table->rowCount(); ++candidate) {
        if (table->cellWidget(candidate, buttonColumn) == cell) {
            row = candidate;
            break;
        }
    }
    if (row < 0 || row >= planes.size())
        return;

    if (sender()->objectName() == QLatin1String("up")) {
        if (row > 0)
            planes.swapItemsAt(row, row - 1);
    } else {
        planes.removeAt(row);
    }
    fillPlaneTable();
}

// Changes only the texts; the values are taken over on OK like typed ones.
void DataDialog::on_pushDefault_clicked()
{
    ui->editIncludeAnglePlanar->setText(QStringLiteral("30"));
    ui->editFrictionPlanar->setText(QStringLiteral("27"));
}

void DataDialog::on_editSlopeDirection_textChanged(const QString &)
{
    slope.calculated = false;
}

void DataDialog::on_editSlopeAngle_textChanged(const QString &)
{
    slope.calculated = false;
}

void DataDialog::on_buttonBox_accepted()
{
    projectName = ui->editProjectName->text();
    if (projectName.isEmpty())
        projectName = tr("项目名称");
    // An empty numeric field reads as 0.
    slope.direction = valueOf(ui->editSlopeDirection, slope.direction);
    slope.angle = valueOf(ui->editSlopeAngle, slope.angle);
    // The included angle is held at 1 or more, so an empty field ends up as 1.
    includedAngle = qMax(valueOf(ui->editIncludeAnglePlanar, includedAngle), 1.0);
    frictionAngle = valueOf(ui->editFrictionPlanar, frictionAngle);
    topple = ui->checkTopple->isChecked();
    // Moves and deletions leave the ids out of step with the rows. They are renumbered from 1
    // here, so ids are settled only once the dialog is accepted.
    for (int i = 0; i < planes.size(); ++i)
        planes[i].id = i + 1;
    // Must use the same key as restoreRememberedSize; a cancelled dialog does not store its size.
    QSettings().setValue(QStringLiteral("datadialog"), QRect(pos(), size()));
    accept();
}

void DataDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape is swallowed, as the base class would reject the dialog and lose the edits.
    if (event->key() == Qt::Key_Escape)
        return;
    if (!isEnter(event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter walks down the edits and never presses the default button.
    const QList<QLineEdit *> chain { ui->editProjectName, ui->editSlopeDirection,
                                     ui->editSlopeAngle, ui->editIncludeAnglePlanar,
                                     ui->editFrictionPlanar };
    // A focus widget that is not a line edit casts to null, which is not in the chain and gives
    // -1.
    const int at = chain.indexOf(qobject_cast<QLineEdit *>(focusWidget()));
    if (at < 0 || at + 1 >= chain.size())
        return;
    chain.at(at + 1)->setFocus(Qt::TabFocusReason);
    chain.at(at + 1)->selectAll();
}

bool DataDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter goes from direction to dip, then to the direction of the next row. In other columns,
    // or on the dip of the last row, the current cell is left as it is.
    if (watched == ui->tableWidget && event->type() == QEvent::KeyPress
        && isEnter(static_cast<QKeyEvent *>(event))) {
        QTableWidget *table = ui->tableWidget;
        const int row = table->currentRow();
        const int column = table->currentColumn();
        if (column == 1)
            table->setCurrentCell(row, 2);
        else if (column == 2 && row + 1 < table->rowCount())
            table->setCurrentCell(row + 1, 1);
    }
    return QDialog::eventFilter(watched, event);
}
