/*
 * Declares an item delegate that paints its cells, builds and places the editor and moves text
 * between it and the model, so that a column takes no freely typed text.
 */
#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// Table cells edited by choosing one of a fixed list of texts.
class ComboBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ComboBoxDelegate(const QStringList &choices, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    // Both the entries offered and the exact texts written to the model; set once by the
    // constructor.
    QStringList m_choices;
};
