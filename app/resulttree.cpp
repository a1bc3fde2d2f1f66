/*
 * Turns one document into a two-column tree and leads from a row back to its record. fill() builds
 * the groups and stamps each child row with a code, rowCode() reads that code, and recordForCode()
 * and editValue() resolve it against the document. Plane and wedge codes are built from list
 * positions, so they name the right record only while those lists keep their order. editValue()
 * changes the document but not the tree, so the rows show new values after another fill().
 */
#include "app/resulttree.h"

#include "core/angletext.h"
#include "core/datacenter.h"
#include "dialogs/inputdialog.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTreeWidget>

namespace ResultTree {
namespace {

    // A free function has no class context of its own, so the lookup names the one its texts are
    // filed under.
    QString tr(const char *text)
    {
        return QCoreApplication::translate("MainWindow", text);
    }

    QString criterion(double included, double friction)
    {
        return AngleText::compose(tr("倾夹角%1°，摩擦圆%2°"), included, friction);
    }

    // The words of the plane and wedge rows, translated once per build:
    // each lookup takes the translators' lock, and a build has up to half
    // a million rows.
    struct RowWords
    {
        const QString anglePattern = tr("%1°∠%2°");
        const QString planeName = tr("%1：");
        const QString wedgeName = tr("%1×%2");
        const QString bedding = tr("层理");
        const QString fault = tr("断层");
        const QString joint = tr("节理");
        const QString unstable = tr("(不稳定)");
        const QString toppling = tr("(倾倒破坏)");
        const QString stable = tr("(稳定)");

        QString anglePair(double direction, double angle) const
        {
            return AngleText::compose(anglePattern, direction, angle);
        }

        // Types other than Bedding and Fault read as joint.
        const QString &kindWord(qint32 type) const
        {
            switch (type) {
            case Bedding:
                return bedding;
            case Fault:
                return fault;
            default:
                return joint;
            }
        }

        // The state without its last digit decides: 30 to 39 is unstable, 40 to 49 toppling, and
        // the rest, 0 included, reads as stable.
        const QString &verdictSuffix(qint32 state) const
        {
            switch (state / 10) {
            case 3:
                return unstable;
            case 4:
                return toppling;
            default:
                return stable;
            }
        }
    };

    // The code sits in column 1 alone: asking rowCode() about column 0 of the same row gives 0.
    QTreeWidgetItem *row(const QString &name, const QString &value, int code)
    {
        auto *item = new QTreeWidgetItem({ name, value });
        item->setData(1, CodeRole, code);
        // Spares the view a lookup per row when it lays out an open group.
        item->setFlags(item->flags() | Qt::ItemNeverHasChildren);
        return item;
    }

    // A group gets no code, so rowCode() returns 0 for it and no record is found.
    QTreeWidgetItem *group(const QString &title, const QList<QTreeWidgetItem *> &rows = {})
    {
        auto *item = new QTreeWidgetItem({ title });
        item->addChildren(rows);
        return item;
    }

    // Adds rows to a group in the tree in batches: one notification of the
    // model per batch rather than per row, and no single step so long
    // that the window waits for it between two progress reports.
    class RowBatches
    {
    public:
        static constexpr int size = 4096;

        explicit RowBatches(QTreeWidgetItem *group) : m_group(group) { m_rows.reserve(size); }
        // Hands over the last, partly filled batch: 10000 rows go in as 4096, 4096 and 1808. The
        // group must therefore outlive this object.
        ~RowBatches() { flush(); }
        RowBatches(const RowBatches &) = delete;
        RowBatches &operator=(const RowBatches &) = delete;

        void add(QTreeWidgetItem *row)
        {
            m_rows << row;
            if (m_rows.size() == size)
                flush();
        }

    private:
        void flush()
        {
            // The group takes ownership of the items, so clearing the list drops only pointers.
            m_group->addChildren(m_rows);
            m_rows.clear();
        }

        QTreeWidgetItem *m_group;
        QList<QTreeWidgetItem *> m_rows;
    };

    const QString &treeStyle()
    {
        static const QString style = QStringLiteral(
            "QHeaderView::section{background:rgba(36,161,254,50);}QTreeWidget::item{height:26px;}"
            "QTreeWidget::item{color:black;}QTreeWidget::item{border-bottom:1px solid "
            "rgb(216,216,216);}QTreeView::item:selected{background-color:rgb(204,232,255)}");
        return style;
    }

    // Six significant digits without trailing zeros: 45.0 gives "45" and 123.4567 gives "123.457".
    QString number(double value)
    {
        return QString::number(value, 'g', 6);
    }

} // namespace

void fill(QTreeWidget *tree, const DataCenter &data)
{
    const BaseInfo &info = data.baseInfo;
    const bool analysisOn = !data.analysisOff;
    const RowWords words;

    // Deletes the old items, so item pointers kept from an earlier fill() are invalid from here
    // on.
    tree->clear();
    setUp(tree);

    tree->addTopLevelItem(group(
        tr("基础信息"),
        { row(tr("项目名称"), info.ProjectName, ProjectNameRow),
          row(tr("边坡产状"), words.anglePair(data.slope.direction, data.slope.angle), SlopeRow),
          row(tr("投影方式"), info.UpperMode ? tr("上半球投影") : tr("下半球投影"), HemisphereRow),
          row(tr("表示方法"), info.BigCircle ? tr("大圆法") : tr("极点法"), RepresentationRow),
          row(tr("滑动判据"), criterion(info.IncludedAnglePlanar, info.FrictionAnglePlanar),
              SlidingRow),
          row(tr("倾倒判据"),
              info.Topple ? criterion(info.IncludedAngleTopple, info.FrictionAngleTopple)
                          : tr("不判断倾倒破坏"),
              TopplingRow) }));

    // The groups stay closed until filled: rows joining an open group would
    // lay the view out again.
    ProgressCounter progress(data.progressCallback(),
                             qint64(data.planes.size()) + (analysisOn ? data.wedges.size() : 0));
    // An empty list gets no group at all, not an empty one.
    if (!data.planes.isEmpty()) {
        auto *planes = group(tr("结构面"));
        tree->addTopLevelItem(planes);
        RowBatches rows(planes);
        for (int i = 0; i < data.planes.size(); ++i) {
            progress.advance();
            const StructuralPlane &plane = data.planes.at(i);
            // A note replaces the kind word. It is appended after arg() has run, so a "%1" typed
            // in a note stays as it is.
            const QString name = words.planeName.arg(plane.id)
                + (plane.notes.isEmpty() ? words.kindWord(plane.type) : plane.notes);
            QString value = words.anglePair(plane.direction, plane.angle);
            if (analysisOn)
                value += words.verdictSuffix(plane.state);
            // The code holds the list index, not the plane's id: the fifth plane gets 2004.
            rows.add(row(name, value, PlaneRows + i));
        }
    }

    // The progress total above counts wedges under the same analysis condition; change one and the
    // other must follow.
    if (analysisOn && !data.wedges.isEmpty()) {
        auto *wedges = group(tr("楔形体"));
        tree->addTopLevelItem(wedges);
        RowBatches rows(wedges);
        for (int j = 0; j < data.wedges.size(); ++j) {
            progress.advance();
            const StructuralPlane &wedge = data.wedges.at(j);
            // The id packs two numbers: 305 splits into 3 and 5 and is shown as 3×5.
            rows.add(row(words.wedgeName.arg(wedge.id / 100).arg(wedge.id % 100),
                         words.anglePair(wedge.direction, wedge.angle)
                             + words.verdictSuffix(wedge.state),
                         WedgeRows + j));
        }
    }
    // Both batch objects have left their scope by now, so the last rows are in the tree before the
    // groups open.
    expandGroups(tree);
}

void setUp(QTreeWidget *tree)
{
    // Setting a style sheet polishes the tree again even when it is the same.
    if (tree->styleSheet() != treeStyle())
        tree->setStyleSheet(treeStyle());
    // The style gives every row one height, so the view need not measure
    // each of up to half a million rows when it lays them out.
    tree->setUniformRowHeights(true);
    tree->setColumnCount(2);
    tree->setHeaderLabels({ tr("项目"), tr("信息") });
    tree->header()->show();
    tree->setAlternatingRowColors(true);
}

void expandGroups(QTreeWidget *tree)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setExpanded(true);
}

int rowCode(const QTreeWidgetItem *item, int column)
{
    return item ? item->data(column, CodeRole).toInt() : 0;
}

// Code 2004 gives index 4 in the planes, and 4100 gives index 1100 in the wedges; a base
// information code such as 1002 gives null, as does an index past the end. The pointer leads into
// the document's own list, so use it before that list is changed.
StructuralPlane *recordForCode(DataCenter &data, int code)
{
    // Wedge codes run on past their thousand: a document of more than 45
    // planes has more than 1000 wedges.
    QList<StructuralPlane> *records = nullptr;
    int index = code % 1000;
    if (code >= WedgeRows) {
        records = &data.wedges;
        index = code - WedgeRows;
    } else if (code / 1000 == PlaneRows / 1000) {
        records = &data.planes;
    }
    if (!records || index >= records->size())
        return nullptr;
    return &(*records)[index];
}

bool editValue(QWidget *parent, DataCenter &data, int code)
{
    BaseInfo &info = data.baseInfo;
    // Only a plane code sets this pointer. Wedges and the hemisphere, representation and toppling
    // rows leave it null and are turned away before a dialog is built.
    StructuralPlane *plane = code / 1000 == PlaneRows / 1000 ? recordForCode(data, code) : nullptr;
    if (code != ProjectNameRow && code != SlopeRow && code != SlidingRow && !plane)
        return false;

    InputDialog dialog(parent);
    dialog.fieldGroup = plane ? 2 : 1;
    // The remainder picks the item within the group: SlopeRow gives 2 in group 1, and code 2004
    // gives 4 in group 2.
    dialog.fieldItem = static_cast<qint16>(code % 1000);
    if (code == ProjectNameRow) {
        dialog.firstValue = info.ProjectName;
    } else if (code == SlidingRow) {
        dialog.firstValue = number(info.IncludedAnglePlanar);
        dialog.secondValue = number(info.FrictionAnglePlanar);
    } else {
        // After the check at the top, only the slope or a plane can arrive here, so a null `plane`
        // means the slope.
        const StructuralPlane &record = plane ? *plane : data.slope;
        dialog.firstValue = number(record.direction);
        dialog.secondValue = number(record.angle);
    }
    dialog.setupFields();
    // Nothing has been written to the document yet, so cancelling leaves it unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return false;

    // An empty field reads as 0.
    const double first = dialog.firstValue.toDouble();
    const double second = dialog.secondValue.toDouble();
    if (code == ProjectNameRow) {
        info.ProjectName = dialog.firstValue;
    } else if (code == SlidingRow) {
        info.IncludedAnglePlanar = first;
        info.FrictionAnglePlanar = second;
    } else if (code == SlopeRow) {
        data.slope.direction = first;
        data.slope.angle = second;
        // Cleared before the recomputation, so that the slope does not go on claiming geometry
        // derived from its old angles.
        data.slope.calculated = false;
        data.computeSlopeGeometry();
    } else {
        plane->direction = first;
        plane->angle = second;
        // computePlaneGeometry() is not told which plane changed; the cleared flag is the only
        // mark set here.
        plane->calculated = false;
        data.computePlaneGeometry();
    }
    return true;
}

} // namespace ResultTree
