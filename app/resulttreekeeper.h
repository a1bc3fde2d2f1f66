#pragma once

#include <QHash>
#include <QObject>

class DataCenter;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Gives every document a result tree of its own, one page of a stack, so
// that a switch between documents moves no rows, and showing a document
// again costs a rebuild only when it changed since its rows were built.
// The shown tree alone carries the object name of the stack's first page,
// the tree shown when no document is.
class ResultTreeKeeper : public QObject
{
    Q_OBJECT

public:
    explicit ResultTreeKeeper(QStackedWidget *pages);

    // Shows the document's rows: the kept ones when still current.
    void show(const DataCenter &data);
    // Builds the document's rows afresh and shows them.
    void rebuild(const DataCenter &data);
    // Shows the empty tree; the documents' rows are kept.
    void showNone();

    QTreeWidget *shownTree() const;

signals:
    // A row of whichever tree is shown.
    void itemClicked(QTreeWidgetItem *item, int column);
    void itemDoubleClicked(QTreeWidgetItem *item, int column);

private:
    struct Page
    {
        QTreeWidget *tree = nullptr;
        quint64 revision = 0;
    };

    QTreeWidget *newTree();
    void forwardRowSignals(QTreeWidget *tree);
    void showTree(QTreeWidget *tree);
    void forget(const QObject *data);

    QStackedWidget *m_pages;
    QTreeWidget *m_emptyTree;
    const QString m_treeName;
    bool m_filledOnce = false;
    QHash<const QObject *, Page> m_kept;
};
