#pragma once

#include <QRegularExpression>
#include <QStyledItemDelegate>

class QStyleOptionViewItem;

// Table cells edited in a line edit held to a pattern; an empty pattern
// makes the column read-only.
class DataLimitDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit DataLimitDelegate(const QRegularExpression &pattern, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // Painting shared with ComboBoxDelegate: centred, bold when selected.
    static QStyleOptionViewItem centredOption(const QStyleOptionViewItem &option);

private:
    QRegularExpression m_pattern;
};
