#include "app/resulttreekeeper.h"

#include "app/resulttree.h"
#include "core/datacenter.h"

#include <QTreeWidget>

ResultTreeKeeper::ResultTreeKeeper(QTreeWidget *tree) : QObject(tree), m_tree(tree) { }

ResultTreeKeeper::~ResultTreeKeeper()
{
    for (const Rows &rows : qAsConst(m_kept))
        qDeleteAll(rows.items);
}

void ResultTreeKeeper::show(const DataCenter &data)
{
    if (m_shown == &data && m_shownRevision == data.revision())
        return;
    keepShownRows();
    const auto kept = m_kept.constFind(&data);
    if (kept == m_kept.constEnd() || kept->revision != data.revision()) {
        rebuild(data);
        return;
    }
    const Rows rows = m_kept.take(&data);
    m_tree->clear();
    m_tree->addTopLevelItems(rows.items);
    // As a rebuild leaves it: every group open, nothing selected, at the top.
    ResultTree::expandGroups(m_tree);
    m_tree->scrollToTop();
    m_shown = &data;
    m_shownRevision = rows.revision;
}

void ResultTreeKeeper::rebuild(const DataCenter &data)
{
    if (m_shown != &data)
        keepShownRows();
    forget(&data);
    connect(&data, &QObject::destroyed, this, &ResultTreeKeeper::forget, Qt::UniqueConnection);
    ResultTree::fill(m_tree, data);
    m_shown = &data;
    m_shownRevision = data.revision();
}

void ResultTreeKeeper::showNone()
{
    keepShownRows();
    m_tree->clear();
}

// Moves the shown rows out of the tree, to be shown again later.
void ResultTreeKeeper::keepShownRows()
{
    if (!m_shown)
        return;
    Rows rows;
    rows.revision = m_shownRevision;
    // Collapsed first: taking open rows out costs the view a step per row.
    m_tree->collapseAll();
    while (m_tree->topLevelItemCount() > 0)
        rows.items << m_tree->takeTopLevelItem(0);
    m_kept.insert(m_shown, rows);
    m_shown = nullptr;
}

void ResultTreeKeeper::forget(const QObject *data)
{
    if (m_shown == data)
        m_shown = nullptr;
    const auto kept = m_kept.find(data);
    if (kept == m_kept.end())
        return;
    qDeleteAll(kept->items);
    m_kept.erase(kept);
}
