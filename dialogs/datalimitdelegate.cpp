/*
 * Draws cells centred and edits them in a line edit whose validator holds typing to the pattern
 * given at construction. The view creates the editor, loads the cell's text into it and has the
 * edited text stored in the model; no conversion to a number takes place here.
 */
#include "dialogs/datalimitdelegate.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

DataLimitDelegate::DataLimitDelegate(const QRegularExpression &pattern, QObject *parent)
    : QStyledItemDelegate(parent), m_pattern(pattern)
{
}

// Works on a copy because the view's option is const; the base paint then draws with the changed
// alignment and weight.
QStyleOptionViewItem DataLimitDelegate::centredOption(const QStyleOptionViewItem &option)
{
    QStyleOptionViewItem centred(option);
    centred.displayAlignment = Qt::AlignCenter;
    if (centred.state & QStyle::State_Selected)
        centred.font.setWeight(QFont::Bold);
    return centred;
}

void DataLimitDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, centredOption(option), index);
}

QWidget *DataLimitDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &) const
{
    // An invalid pattern is treated like an empty one: no editor is made and the cell cannot be
    // edited.
    if (m_pattern.pattern().isEmpty() || !m_pattern.isValid())
        return nullptr;
    auto *editor = new QLineEdit(parent);
    // The editor owns its validator, so both are destroyed together.
    editor->setValidator(new QRegularExpressionValidator(m_pattern, editor));
    return editor;
}

void DataLimitDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *lineEdit = static_cast<QLineEdit *>(editor);
    lineEdit->setAlignment(Qt::AlignHCenter);
    lineEdit->setText(index.data(Qt::EditRole).toString());
}

void DataLimitDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
}

void DataLimitDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
