/*
 * Offers named colours in a popup and shows the chosen one as the background of the closed box.
 * Each colour is added as a bare list row and queued; opening the popup gives queued rows their
 * buttons. A click on a button stores the code, closes the popup and emits the code by hand, since
 * the disabled rows cannot select anything themselves.
 */
#include "viewers/colorcombo.h"

#include "core/drawingstyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <utility>

namespace {
QString rgbText(int code)
{
    // Decimal components for use inside rgb() in a style sheet, such as 255,0,0 for code 7.
    const QColor color = DrawingStyle::color(code);
    return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
}
} // namespace

ColorCombo::ColorCombo(QWidget *parent)
    : QComboBox(parent), m_lineEdit(new QLineEdit(this)), m_listWidget(new QListWidget(this))
{
    m_lineEdit->setReadOnly(true);
    setLineEdit(m_lineEdit);
    // The model must be set before the view: a QListWidget works only with its own model.
    setModel(m_listWidget->model());
    setView(m_listWidget);

    setContextMenuPolicy(Qt::NoContextMenu);
    m_listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setStyleSheet(
        QStringLiteral("QListWidget::Item:hover{background-color:rgb(0,125,255);}"));

    addColor(7, tr("红"));
    addColor(12, tr("黄"));
    addColor(8, tr("绿"));
    addColor(10, tr("青"));
    addColor(9, tr("蓝"));
    addColor(11, tr("洋红"));
    addColor(2, tr("黑"));
}

void ColorCombo::addColor(int code, const QString &name)
{
    // Rows are disabled so that neither keys nor the wheel can move the
    // box's own index: its index signal must only ever carry a colour code.
    auto *item = new QListWidgetItem;
    item->setFlags(Qt::NoItemFlags);
    m_listWidget->addItem(item);
    m_rowsWithoutWidget.append({ item, code, name });
}

void ColorCombo::makeRowWidgets()
{
    // The exchange empties the queue, so reopening the popup builds nothing twice, while a colour
    // added later gets its widget at the next opening.
    for (const Row &row : std::exchange(m_rowsWithoutWidget, {})) {
        QWidget *widget = rowWidget(row.code, row.name);
        // An item does not take its size from its widget, so the row would otherwise not fit the
        // button.
        row.item->setSizeHint(widget->sizeHint());
        m_listWidget->setItemWidget(row.item, widget);
    }
}

void ColorCombo::showPopup()
{
    // The popup takes its size from the rows' widgets.
    makeRowWidgets();
    QComboBox::showPopup();
}

QWidget *ColorCombo::rowWidget(int code, const QString &name)
{
    auto *button = new QPushButton;
    button->setStyleSheet(QStringLiteral("QPushButton{border:none;}"
                                         "QPushButton{background-color:white;}"
                                         "QPushButton:hover{background-color:rgb(224,238,249);}"));
    // The object name carries the code to onClickColorWidget, which reads it back as a number.
    button->setObjectName(QString::number(code));

    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(5, 0, 0, 2);
    auto *swatch = new QLabel;
    swatch->setFixedSize(15, 15);
    swatch->setStyleSheet(
        QStringLiteral("border:1px solid black;background-color:rgb(%1);").arg(rgbText(code)));
    layout->addWidget(swatch);
    layout->addWidget(new QLabel(name));

    connect(button, &QPushButton::clicked, this, &ColorCombo::onClickColorWidget);
    return button;
}

void ColorCombo::setColor(int code)
{
    showColor(code);
}

void ColorCombo::onClickColorWidget()
{
    // sender() is valid only while a button's signal is being handled, so this slot must not be
    // called directly.
    const int code = sender()->objectName().toInt();
    // Stored before the signal goes out, so color() already returns the new code in connected
    // slots.
    showColor(code);
    hidePopup();
    emit currentIndexChanged(code);
}

void ColorCombo::showColor(int code)
{
    m_code = code;
    m_lineEdit->setStyleSheet(QStringLiteral("background-color:rgb(%1);").arg(rgbText(code)));
}
