#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/aboutdialog.h"
#include "app/desktopshortcut.h"
#include "view/mdichild.h"
#include "viewers/myweb.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTabBar>

MainWindow::MainWindow(QWidget *parent)
    : DocumentWindow(parent)
    , ui(new Ui::MainWindow)
{
    // The icons live in the static library; pull them in before the form needs them.
    Q_INIT_RESOURCE(res);
    Q_INIT_RESOURCE(start);
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/res/strelk.ico")));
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

    const QString startPage = startPageAddress();
    if (!startPage.isEmpty())
        openViewer(startPage, QString());
    associateDocumentType(QStringLiteral("STRELK.File.20"), QStringLiteral("STRELK Document File"),
                          QStringLiteral(".ovy"), 1);
    startShellService();
    statusBar()->setEnabled(activeDocument() != nullptr);
}

MainWindow::~MainWindow()
{
    // The MDI area outlives this part of the object and reports its
    // sub-windows going away; nothing here may answer that.
    disconnect(ui->mdiArea, nullptr, this, nullptr);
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

QMdiSubWindow *MainWindow::findDocumentWindow(const QString &path) const
{
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    if (canonicalPath.isEmpty())
        return nullptr;
    for (QMdiSubWindow *window : ui->mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto *child = qobject_cast<MdiChild *>(window->widget());
        if (child && child->currentFile() == canonicalPath)
            return window;
    }
    return nullptr;
}

bool MainWindow::openDocumentFile(const QString &path)
{
    if (QMdiSubWindow *existing = findDocumentWindow(path)) {
        ui->mdiArea->setActiveSubWindow(existing);
        return true;
    }
    if (!loadIntoNewWindow(path))
        return false;
    statusBar()->showMessage(tr("成功打开文件"), 2000);
    return true;
}

bool MainWindow::loadIntoNewWindow(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        QMessageBox::warning(this, tr("岚石赤平投影"), tr("\"%1\"文件不存在").arg(path));
        return false;
    }
    auto *child = new MdiChild;
    if (!child->openDocument(path)) {
        child->close();
        return false;
    }
    addDocumentWindow(child);
    return true;
}

QString MainWindow::startPageAddress()
{
    return QSettings()
        .value(QStringLiteral("startpage"), QStringLiteral("qrc:/start/index.html"))
        .toString();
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

void MainWindow::openShellDocument(const QString &path)
{
    openDocumentFile(path);
}

bool MainWindow::openDroppedFiles(const QStringList &paths)
{
    bool shown = true;
    for (const QString &path : paths)
        shown = openDocumentFile(path);
    return shown;
}

void MainWindow::windowActivated(QMdiSubWindow *)
{
    statusBar()->setEnabled(activeDocument() != nullptr);
    refreshActions();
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

void MainWindow::on_actOpen_triggered()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("打开文件"), QSettings().value(QStringLiteral("lastpath")).toString(),
        tr("数据文件(*.ovy);;所有文件(*.*)"));
    if (!path.isEmpty())
        openDocumentFile(QDir::toNativeSeparators(path));
}

void MainWindow::on_actReport_triggered()
{
    MdiChild *child = activeDocument();
    QString path;
    if (!child || !child->exportReportFile(path))
        return;
    statusBar()->showMessage(tr("导出计算书"), 2000);
    openViewer(path, QFileInfo(path).fileName());
}

void MainWindow::on_actAbout_triggered()
{
    AboutDialog dialog(this);
    dialog.exec();
}

// Adds a web viewer as a maximised sub-window; an empty title keeps the
// viewer's own ("起始页").
void MainWindow::openViewer(const QString &target, const QString &title)
{
    auto *viewer = new MyWeb;
    QMdiSubWindow *window = ui->mdiArea->addSubWindow(viewer);
    if (!title.isEmpty())
        viewer->setWindowTitle(title);
    window->showMaximized();
    viewer->navigate(target);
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

void MainWindow::on_actDesklnk_triggered()
{
    DesktopShortcut::create(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                            tr("岚石赤平投影"), QCoreApplication::applicationFilePath());
}
