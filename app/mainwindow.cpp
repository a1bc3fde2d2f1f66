#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/resulttree.h"
#include "dialogs/datadialog.h"
#include "view/mdichild.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTabBar>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    setWindowTitle(tr("岚石赤平投影V2.3"));

    setCentralWidget(ui->mdiArea);
    for (QTabBar *tabBar : ui->mdiArea->findChildren<QTabBar *>())
        tabBar->setExpanding(false);

    m_statusLabel = new QLabel(tr("岚石赤平投影"), this);
    m_statusLabel->setMinimumWidth(150);
    statusBar()->addWidget(m_statusLabel);

    connect(ui->mdiArea, &QMdiArea::subWindowActivated, this, &MainWindow::windowActivated);

    refreshActions();
    ui->treeWidget->header()->hide();
    statusBar()->setEnabled(activeDocument() != nullptr);
}

MainWindow::~MainWindow()
{
    delete ui;
}

MdiChild *MainWindow::activeDocument() const
{
    QMdiSubWindow *window = ui->mdiArea->activeSubWindow();
    if (!window || !window->widget())
        return nullptr;
    // Only document windows count; viewers are other widget classes.
    if (window->widget()->metaObject() != &MdiChild::staticMetaObject)
        return nullptr;
    return static_cast<MdiChild *>(window->widget());
}

void MainWindow::refreshActions()
{
    MdiChild *document = activeDocument();
    const bool hasDocument = document != nullptr;
    for (QAction *action : {ui->actSave, ui->actSaveAs, ui->actData, ui->actBigCircle,
                            ui->actPole, ui->actUpper, ui->actDown, ui->actAnalyse, ui->actMark,
                            ui->actReport, ui->actCAD, ui->actPIC, ui->actTXT})
        action->setEnabled(hasDocument);
    if (!hasDocument)
        return;

    const DataCenter &data = document->document();
    const bool inputMode = data.analysisOff;
    const bool upper = data.baseInfo.UpperMode;
    const bool bigCircle = data.baseInfo.BigCircle;
    ui->actData->setEnabled(inputMode);
    ui->actUpper->setEnabled(inputMode || upper);
    ui->actUpper->setChecked(upper);
    ui->actDown->setEnabled(inputMode || !upper);
    ui->actDown->setChecked(!upper);
    ui->actBigCircle->setEnabled(inputMode || bigCircle);
    ui->actBigCircle->setChecked(bigCircle);
    ui->actPole->setEnabled(inputMode || !bigCircle);
    ui->actPole->setChecked(!bigCircle);
    for (QAction *action : {ui->actMark, ui->actReport, ui->actCAD, ui->actPIC, ui->actTXT})
        action->setEnabled(!inputMode);
    ui->actAnalyse->setChecked(!inputMode);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    ui->mdiArea->closeAllSubWindows();
    if (ui->mdiArea->currentSubWindow()) {
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::windowActivated(QMdiSubWindow *)
{
    statusBar()->setEnabled(activeDocument() != nullptr);
    refreshActions();
    if (MdiChild *child = activeDocument()) {
        rebuildResultTree(child);
    } else {
        ui->treeWidget->clear();
        ui->widgetSketch->setSketch(60, 30, 300);
    }
}

void MainWindow::addDocumentWindow(MdiChild *child)
{
    ui->mdiArea->addSubWindow(child);
    child->show();
}

void MainWindow::on_actNew_triggered()
{
    auto *child = new MdiChild;
    addDocumentWindow(child);
    child->startNewDocument();
}

void MainWindow::on_actExit_triggered()
{
    qApp->closeAllWindows();
}

void MainWindow::on_actUpper_triggered(bool checked)
{
    setHemisphere(checked);
    refreshActions();
}

void MainWindow::on_actDown_triggered(bool checked)
{
    setHemisphere(!checked);
    refreshActions();
}

void MainWindow::on_actBigCircle_triggered(bool checked)
{
    setRepresentation(checked);
    refreshActions();
}

void MainWindow::on_actPole_triggered(bool checked)
{
    setRepresentation(!checked);
    refreshActions();
}

void MainWindow::setHemisphere(bool upper)
{
    MdiChild *child = activeDocument();
    if (!child || !child->document().analysisOff)
        return;
    DataCenter &data = child->document();
    data.baseInfo.UpperMode = upper;
    ui->actUpper->setChecked(upper);
    ui->actDown->setChecked(!upper);
    data.slope.calculated = false;
    for (StructuralPlane &plane : data.planes)
        plane.calculated = false;
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
    child->update();
    rebuildResultTree(child);
    child->setWindowModified(true);
}

void MainWindow::setRepresentation(bool bigCircle)
{
    MdiChild *child = activeDocument();
    if (!child || !child->document().analysisOff)
        return;
    child->document().baseInfo.BigCircle = bigCircle;
    ui->actBigCircle->setChecked(bigCircle);
    ui->actPole->setChecked(!bigCircle);
    child->update();
    rebuildResultTree(child);
    child->setWindowModified(true);
}

void MainWindow::on_actAnalyse_triggered(bool checked)
{
    MdiChild *child = activeDocument();
    if (!child)
        return;
    DataCenter &data = child->document();
    data.analysisOff = !checked;
    if (data.analysisOff)
        ui->widgetSketch->setSketch(60, 30, 300);
    data.recalculate();
    rebuildResultTree(child);
    refreshActions();
    child->update();
}

void MainWindow::on_actMark_triggered()
{
    MdiChild *child = activeDocument();
    if (!child)
        return;
    BaseInfo &info = child->document().baseInfo;
    info.ShowMark = static_cast<qint16>((info.ShowMark + 1) % 4);
    child->update();
}

void MainWindow::on_actDock_triggered()
{
    ui->dockWidgetResult->setVisible(!ui->dockWidgetResult->isVisible());
}

void MainWindow::on_actData_triggered()
{
    MdiChild *child = activeDocument();
    if (!child)
        return;
    DataCenter &data = child->document();
    DataDialog dialog(this);
    dialog.projectName = data.baseInfo.ProjectName;
    dialog.slope = data.slope;
    dialog.planes = data.planes;
    dialog.includedAngle = data.baseInfo.IncludedAnglePlanar;
    dialog.frictionAngle = data.baseInfo.FrictionAnglePlanar;
    dialog.topple = data.baseInfo.Topple;
    dialog.showData();
    if (dialog.exec() != QDialog::Accepted)
        return;
    data.baseInfo.ProjectName = dialog.projectName;
    data.slope = dialog.slope;
    data.planes = dialog.planes;
    data.baseInfo.IncludedAnglePlanar = dialog.includedAngle;
    data.baseInfo.FrictionAnglePlanar = dialog.frictionAngle;
    data.baseInfo.Topple = dialog.topple;
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
    rebuildResultTree(child);
    child->setWindowModified(true);
    child->update();
}

void MainWindow::rebuildResultTree(MdiChild *document)
{
    ResultTree::fill(ui->treeWidget, document->document());
}

void MainWindow::on_treeWidget_itemClicked(QTreeWidgetItem *item, int column)
{
    MdiChild *child = activeDocument();
    if (!child)
        return;
    child->update();
    DataCenter &data = child->document();
    StructuralPlane *record = ResultTree::recordForCode(data, ResultTree::rowCode(item, column));
    if (!record)
        return;
    record->highlighted = true;
    if (!data.analysisOff)
        ui->widgetSketch->setSketch(record->slopeApparentDip, record->angle, record->apparentDip);
    child->update();
}

void MainWindow::on_treeWidget_itemDoubleClicked(QTreeWidgetItem *item, int column)
{
    MdiChild *child = activeDocument();
    if (!child || !child->document().analysisOff)
        return;
    DataCenter &data = child->document();
    const int code = ResultTree::rowCode(item, column);
    if (code == 0 || code / 1000 == ResultTree::WedgeRows / 1000)
        return;
    if (code == ResultTree::HemisphereRow) {
        setHemisphere(!data.baseInfo.UpperMode);
    } else if (code == ResultTree::RepresentationRow) {
        setRepresentation(!data.baseInfo.BigCircle);
    } else if (code == ResultTree::TopplingRow) {
        data.baseInfo.Topple = !data.baseInfo.Topple;
        rebuildResultTree(child);
    } else if (ResultTree::editValue(this, data, code)) {
        rebuildResultTree(child);
        child->setWindowModified(true);
    }
    child->update();
}
