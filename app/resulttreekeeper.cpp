#include "app/resulttreekeeper.h"

#include "app/resulttree.h"
#include "core/datacenter.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QTreeWidget>

ResultTreeKeeper::ResultTreeKeeper(QStackedWidget *pages)
    : QObject(pages), m_pages(pages), m_emptyTree(qobject_cast<QTreeWidget *>(pages->widget(0))),
      m_treeName(m_emptyTree->objectName())
{
    forwardRowSignals(m_emptyTree);
}

void ResultTreeKeeper::show(const DataCenter &data)
{
    const auto kept = m_kept.constFind(&data);
    if (kept == m_kept.constEnd() || kept->revision != data.revision()) {
        rebuild(data);
        return;
    }
    QTreeWidget *tree = kept->tree;
    if (tree == shownTree())
        return;
    // As a rebuild leaves it: every group open, nothing selected, at the top.
    ResultTree::expandGroups(tree);
    tree->selectionModel()->clear();
    tree->scrollToTop();
    showTree(tree);
}

void ResultTreeKeeper::rebuild(const DataCenter &data)
{
    Page &page = m_kept[&data];
    if (!page.tree) {
        page.tree = newTree();
        connect(&data, &QObject::destroyed, this, &ResultTreeKeeper::forget);
    }
    ResultTree::fill(page.tree, data);
    page.revision = data.revision();
    m_filledOnce = true;
    showTree(page.tree);
}

void ResultTreeKeeper::showNone()
{
    m_emptyTree->clear();
    // Once a document has been shown, the empty tree keeps its columns and header.
    if (m_filledOnce)
        ResultTree::setUp(m_emptyTree);
    showTree(m_emptyTree);
}

QTreeWidget *ResultTreeKeeper::shownTree() const
{
    return static_cast<QTreeWidget *>(m_pages->currentWidget());
}

// A tree that looks like the form's one.
QTreeWidget *ResultTreeKeeper::newTree()
{
    auto *tree = new QTreeWidget;
    tree->setFont(m_emptyTree->font());
    tree->setIndentation(m_emptyTree->indentation());
    tree->header()->hide();
    forwardRowSignals(tree);
    m_pages->addWidget(tree);
    return tree;
}

void ResultTreeKeeper::forwardRowSignals(QTreeWidget *tree)
{
    connect(tree, &QTreeWidget::itemClicked, this, &ResultTreeKeeper::itemClicked);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &ResultTreeKeeper::itemDoubleClicked);
}

void ResultTreeKeeper::showTree(QTreeWidget *tree)
{
    QTreeWidget *shown = shownTree();
    if (tree == shown)
        return;
    // Column widths the user set hold for every document, as in one shared tree;
    // the last column stretches.
    const QHeaderView *from = shown->header();
    QHeaderView *to = tree->header();
    if (from->count() == to->count()) {
        for (int column = 0; column + 1 < from->count(); ++column)
            to->resizeSection(column, from->sectionSize(column));
    }
    shown->setObjectName(QString());
    tree->setObjectName(m_treeName);
    m_pages->setCurrentWidget(tree);
}

// A closed document's rows go with its tree.
void ResultTreeKeeper::forget(const QObject *data)
{
    const Page page = m_kept.take(data);
    if (!page.tree)
        return;
    if (page.tree == shownTree())
        showNone();
    delete page.tree;
}
