#include "app/resulttree.h"

#include "core/angletext.h"
#include "core/datacenter.h"
#include "dialogs/inputdialog.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTreeWidget>

namespace ResultTree {
namespace {

    QString tr(const char *text)
    {
        return QCoreApplication::translate("MainWindow", text);
    }

    QString anglePair(double direction, double angle)
    {
        return AngleText::compose(tr("%1°∠%2°"), direction, angle);
    }

    QString criterion(double included, double friction)
    {
        return AngleText::compose(tr("倾夹角%1°，摩擦圆%2°"), included, friction);
    }

    QString kindWord(qint32 type)
    {
        switch (type) {
        case Bedding:
            return tr("层理");
        case Fault:
            return tr("断层");
        default:
            return tr("节理");
        }
    }

    QString verdictSuffix(qint32 state)
    {
        switch (state / 10) {
        case 3:
            return tr("(不稳定)");
        case 4:
            return tr("(倾倒破坏)");
        default:
            return tr("(稳定)");
        }
    }

    void addRow(QTreeWidgetItem *parent, const QString &name, const QString &value, int code)
    {
        auto *item = new QTreeWidgetItem(parent, { name, value });
        item->setData(1, CodeRole, code);
    }

    QString number(double value)
    {
        return QString::number(value, 'g', 6);
    }

} // namespace

void fill(QTreeWidget *tree, const DataCenter &data)
{
    const BaseInfo &info = data.baseInfo;
    const bool analysisOn = !data.analysisOff;

    tree->clear();
    tree->setStyleSheet(QStringLiteral(
        "QHeaderView::section{background:rgba(36,161,254,50);}QTreeWidget::item{height:26px;}"
        "QTreeWidget::item{color:black;}QTreeWidget::item{border-bottom:1px solid "
        "rgb(216,216,216);}QTreeView::item:selected{background-color:rgb(204,232,255)}"));
    // The style gives every row one height, so the view need not measure
    // each of up to half a million rows when it lays them out.
    tree->setUniformRowHeights(true);
    tree->setColumnCount(2);
    tree->setHeaderLabels({ tr("项目"), tr("信息") });
    tree->header()->show();

    auto *base = new QTreeWidgetItem(tree, { tr("基础信息") });
    addRow(base, tr("项目名称"), info.ProjectName, ProjectNameRow);
    addRow(base, tr("边坡产状"), anglePair(data.slope.direction, data.slope.angle), SlopeRow);
    addRow(base, tr("投影方式"), info.UpperMode ? tr("上半球投影") : tr("下半球投影"),
           HemisphereRow);
    addRow(base, tr("表示方法"), info.BigCircle ? tr("大圆法") : tr("极点法"), RepresentationRow);
    addRow(base, tr("滑动判据"), criterion(info.IncludedAnglePlanar, info.FrictionAnglePlanar),
           SlidingRow);
    addRow(base, tr("倾倒判据"),
           info.Topple ? criterion(info.IncludedAngleTopple, info.FrictionAngleTopple)
                       : tr("不判断倾倒破坏"),
           TopplingRow);

    ProgressCounter progress(data.progressCallback(),
                             qint64(data.planes.size()) + (analysisOn ? data.wedges.size() : 0));
    if (!data.planes.isEmpty()) {
        auto *planes = new QTreeWidgetItem(tree, { tr("结构面") });
        for (int i = 0; i < data.planes.size(); ++i) {
            progress.advance();
            const StructuralPlane &plane = data.planes.at(i);
            const QString name = tr("%1：").arg(plane.id)
                + (plane.notes.isEmpty() ? kindWord(plane.type) : plane.notes);
            QString value = anglePair(plane.direction, plane.angle);
            if (analysisOn)
                value += verdictSuffix(plane.state);
            addRow(planes, name, value, PlaneRows + i);
        }
    }

    if (analysisOn && !data.wedges.isEmpty()) {
        auto *wedges = new QTreeWidgetItem(tree, { tr("楔形体") });
        for (int j = 0; j < data.wedges.size(); ++j) {
            progress.advance();
            const StructuralPlane &wedge = data.wedges.at(j);
            addRow(wedges, tr("%1×%2").arg(wedge.id / 100).arg(wedge.id % 100),
                   anglePair(wedge.direction, wedge.angle) + verdictSuffix(wedge.state),
                   WedgeRows + j);
        }
    }

    tree->setAlternatingRowColors(true);
    expandGroups(tree);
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
    StructuralPlane *plane = code / 1000 == PlaneRows / 1000 ? recordForCode(data, code) : nullptr;
    if (code != ProjectNameRow && code != SlopeRow && code != SlidingRow && !plane)
        return false;

    InputDialog dialog(parent);
    dialog.fieldGroup = plane ? 2 : 1;
    dialog.fieldItem = static_cast<qint16>(code % 1000);
    if (code == ProjectNameRow) {
        dialog.firstValue = info.ProjectName;
    } else if (code == SlidingRow) {
        dialog.firstValue = number(info.IncludedAnglePlanar);
        dialog.secondValue = number(info.FrictionAnglePlanar);
    } else {
        const StructuralPlane &record = plane ? *plane : data.slope;
        dialog.firstValue = number(record.direction);
        dialog.secondValue = number(record.angle);
    }
    dialog.setupFields();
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
        data.slope.calculated = false;
        data.computeSlopeGeometry();
    } else {
        plane->direction = first;
        plane->angle = second;
        plane->calculated = false;
        data.computePlaneGeometry();
    }
    return true;
}

} // namespace ResultTree
