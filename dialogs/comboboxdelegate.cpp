/*
 * Draws table cells centred and edits them through a combo box filled from the list given at
 * construction. The view asks for an editor, has it loaded from the cell's text and writes the
 * chosen text back to the model, so the model holds the text and not an index.
 */
#include "dialogs/comboboxdelegate.h"
#include "dialogs/datalimitdelegate.h"

#include <QComboBox>

ComboBoxDelegate::ComboBoxDelegate(const QStringList &choices, QObject *parent)
    : QStyledItemDelegate(parent), m_choices(choices)
{
}

void ComboBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, DataLimitDelegate::centredOption(option), index);
}

QWidget *ComboBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    // With no choices there is nothing to pick, and a null editor leaves the cell uneditable.
    if (m_choices.isEmpty())
        return nullptr;
    auto *editor = new QComboBox(parent);
    editor->setEditable(false);
    editor->addItems(m_choices);
    return editor;
}

void ComboBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const int found = combo->findText(index.data(Qt::EditRole).toString());
    // findText gives -1 for text outside the list, such as that of an empty cell; the first choice
    // is then preselected.
    combo->setCurrentIndex(found < 0 ? 0 : found);
}

void ComboBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
}

void ComboBoxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
