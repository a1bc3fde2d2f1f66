#pragma once

#include <QHash>
#include <QList>
#include <QObject>

class DataCenter;
class QTreeWidget;
class QTreeWidgetItem;

// Keeps the rows of every document's result tree while another document
// is shown, so that showing a document again costs a rebuild only when the
// document changed since its rows were built.
class ResultTreeKeeper : public QObject
{
    Q_OBJECT

public:
    explicit ResultTreeKeeper(QTreeWidget *tree);
    ~ResultTreeKeeper() override;

    // Shows the document's rows: the kept ones when still current.
    void show(const DataCenter &data);
    // Builds the document's rows afresh and shows them.
    void rebuild(const DataCenter &data);
    // Shows no rows; the shown document's rows are kept.
    void showNone();

private:
    struct Rows
    {
        QList<QTreeWidgetItem *> items;
        quint64 revision = 0;
    };

    void keepShownRows();
    void forget(const QObject *data);

    QTreeWidget *m_tree;
    const DataCenter *m_shown = nullptr;
    quint64 m_shownRevision = 0;
    QHash<const QObject *, Rows> m_kept;
};
