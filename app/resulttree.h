#pragma once

#include <Qt>

class DataCenter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
struct StructuralPlane;

// The dock's compact view of one document: base information, planes and,
// with analysis on, wedges and verdicts. Each child row carries a code
// (group * 1000 + index) by which it finds its record again.
namespace ResultTree {

constexpr int CodeRole = Qt::UserRole + 1;

enum Code : int {
    ProjectNameRow = 1001,
    SlopeRow = 1002,
    HemisphereRow = 1003,
    RepresentationRow = 1004,
    SlidingRow = 1005,
    TopplingRow = 1006,
    PlaneRows = 2000,
    WedgeRows = 3000,
};

void fill(QTreeWidget *tree, const DataCenter &data);
// The columns, header and look of a result tree, without rows.
void setUp(QTreeWidget *tree);
// Opens every group. Rows have no children: opening them all, as
// expandAll() does, costs the view a persistent index per row.
void expandGroups(QTreeWidget *tree);

// The code stored in `column` of the row, or 0 when it holds none.
int rowCode(const QTreeWidgetItem *item, int column);

// The plane (group 2) or wedge (group 3) a code names, or null.
StructuralPlane *recordForCode(DataCenter &data, int code);

// Edits the name, slope, sliding criterion or a plane through a value
// dialog; true when the dialog was accepted and the values stored.
bool editValue(QWidget *parent, DataCenter &data, int code);

} // namespace ResultTree
