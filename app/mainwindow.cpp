/*
 * Connects the actions, result trees and sketch with whichever document window is active.
 * activeDocument() guards the slots that need a document. The data lives in the child's
 * DataCenter: an edit goes there first, then to markChanged(), the result tree and a repaint. Its
 * analysisOff flag splits the work into two modes, one in which the input can be changed and one
 * in which the results can be exported, and refreshActions() shows this in the menus. Slow
 * start-up work waits for the first paint, and documents that arrive earlier are queued.
 */
#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/aboutdialog.h"
#include "app/cadclipboardrecord.h"
#include "app/desktopshortcut.h"
#include "app/documentpath.h"
#include "app/drawingstylebar.h"
#include "app/figureexport.h"
#include "app/netprint.h"
#include "app/recentfiles.h"
#include "app/resulttree.h"
#include "app/resulttreekeeper.h"
#include "app/userprivatefolder.h"
#include "app/windowsettings.h"
#include "cad/caddialog.h"
#include "dialogs/datadialog.h"
#include "view/filechoice.h"
#include "view/longworkprogress.h"
#include "view/mdichild.h"
#include "view/netdrawing.h"
#include "view/plainwarning.h"
#include "viewers/resulttextdialog.h"
#include "viewers/webviewer.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>

#include <utility>

MainWindow::MainWindow(QWidget *parent) : DocumentWindow(parent), ui(new Ui::MainWindow)
{
    // The icons live in the static library; pull them in before the form needs them.
    Q_INIT_RESOURCE(res);
    Q_INIT_RESOURCE(start);
    ui->setupUi(this);
    // Needs the tree widgets that setupUi() has just created.
    m_treeKeeper = new ResultTreeKeeper(ui->resultTrees);
    connect(m_treeKeeper, &ResultTreeKeeper::itemClicked, this, &MainWindow::resultRowClicked);
    connect(m_treeKeeper, &ResultTreeKeeper::itemDoubleClicked, this,
            &MainWindow::resultRowDoubleClicked);
    setWindowTitle(tr("岚石赤平投影V2.3"));
    loadSettings(this, ui->dockWidgetResult);

    setCentralWidget(ui->mdiArea);
    for (QTabBar *tabBar : ui->mdiArea->findChildren<QTabBar *>())
        tabBar->setExpanding(false);

    m_statusLabel = new QLabel(tr("岚石赤平投影"), this);
    m_statusLabel->setMinimumWidth(150);
    statusBar()->addWidget(m_statusLabel);

    auto *recentFiles = new RecentFileMenu(ui->menu, ui->actSaveAs);
    connect(recentFiles, &RecentFileMenu::openRequested, this, &MainWindow::openDocumentFile);

    connect(ui->mdiArea, &QMdiArea::subWindowActivated, this, &MainWindow::windowActivated);
    connect(ui->menu, &QMenu::aboutToShow, recentFiles, &RecentFileMenu::updateRecentMenu);

    // No document is open yet, so this disables the document actions; windowActivated() repeats it
    // at each change of window.
    refreshActions();
    ui->treeWidget->header()->hide();

    startShellService();

    createStatusWidgets();
    statusBar()->setEnabled(activeDocument() != nullptr);
}

MainWindow::~MainWindow()
{
    // Sub-windows closing during destruction would report activations to a
    // half-destroyed window.
    disconnect(ui->mdiArea, nullptr, this, nullptr);
    // Frees only the structure of pointers; the widgets belong to the window and go with it.
    delete ui;
}

// Null when no sub-window is active or the active one is a viewer, so callers must test the
// result.
MdiChild *MainWindow::activeDocument() const
{
    QMdiSubWindow *window = ui->mdiArea->activeSubWindow();
    if (!window || !window->widget())
        return nullptr;
    // Only document windows count; viewers are other widget classes.
    if (window->widget()->metaObject() != &MdiChild::staticMetaObject)
        return nullptr;
    // The comparison above is with the exact class, which this cast relies on; a subclass of
    // MdiChild would count as no document.
    return static_cast<MdiChild *>(window->widget());
}

// Compares canonical paths, so that a file reached through a link or a relative path still finds
// its window. This relies on currentFile() being canonical too.
QMdiSubWindow *MainWindow::findDocumentWindow(const QString &path) const
{
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty for a file that does not exist. Without this test it would match
    // any document whose currentFile() is empty.
    if (canonicalPath.isEmpty())
        return nullptr;
    for (QMdiSubWindow *window : ui->mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto *child = qobject_cast<MdiChild *>(window->widget());
        if (child && child->currentFile() == canonicalPath)
            return window;
    }
    return nullptr;
}

// A file that is already open is only brought to the front, not read again, so edits in its window
// stay; that counts as success too.
bool MainWindow::openDocumentFile(const QString &path)
{
    if (QMdiSubWindow *existing = findDocumentWindow(path)) {
        ui->mdiArea->setActiveSubWindow(existing);
        return true;
    }
    if (!loadIntoNewWindow(path))
        return false;
    rememberLastPath(path);
    statusBar()->showMessage(tr("成功打开文件"), 2000);
    return true;
}

bool MainWindow::loadIntoNewWindow(const QString &path)
{
    const DocumentPath::Kind kind = DocumentPath::kindOf(path);
    if (kind != DocumentPath::File) {
        PlainWarning::warn(this,
                           kind == DocumentPath::Missing
                               ? tr("\"%1\"文件不存在").arg(path)
                               : QStringLiteral("\"%1\"%2").arg(path, DocumentPath::problem(kind)));
        rememberRecentFile(path, false);
        return false;
    }
    // Parented here while loading, so that its messages stand over this window.
    auto *child = new MdiChild(this);
    // Loaded before it joins the MDI area, so that a file that fails to load gets no sub-window.
    if (!child->openDocument(path)) {
        child->close();
        return false;
    }
    addDocumentWindow(child);
    rememberRecentFile(path, true);
    return true;
}

// A missing setting gives the built-in page; a setting that is present but empty makes
// finishStart() open no page at all.
QString MainWindow::startPageAddress()
{
    return QSettings()
        .value(QStringLiteral("startpage"), QStringLiteral("qrc:/start/index.html"))
        .toString();
}

// Works in two passes: first every document action follows whether there is a document, then the
// mode narrows that down. Actions not named in the second pass, such as saving, keep the state of
// the first.
void MainWindow::refreshActions()
{
    MdiChild *document = activeDocument();
    const bool hasDocument = document != nullptr;
    for (QAction *action :
         { ui->actSave, ui->actSaveAs, ui->actData, ui->actBigCircle, ui->actPole, ui->actUpper,
           ui->actDown, ui->actAnalyse, ui->actMark, ui->actReport, ui->actExportFigure,
           ui->actPrint, ui->actCAD, ui->actPIC, ui->actTXT })
        action->setEnabled(hasDocument);
    if (!hasDocument)
        return;

    const DataCenter &data = document->document();
    const bool inputMode = data.analysisOff;
    const bool upper = data.baseInfo.UpperMode;
    const bool bigCircle = data.baseInfo.BigCircle;
    ui->actData->setEnabled(inputMode);
    // While input is open both hemispheres can be chosen. During analysis only the current one
    // stays enabled: with upper true, actUpper is enabled and checked and actDown is disabled. The
    // circle and pole actions below follow the same pattern.
    ui->actUpper->setEnabled(inputMode || upper);
    ui->actUpper->setChecked(upper);
    ui->actDown->setEnabled(inputMode || !upper);
    ui->actDown->setChecked(!upper);
    ui->actBigCircle->setEnabled(inputMode || bigCircle);
    ui->actBigCircle->setChecked(bigCircle);
    ui->actPole->setEnabled(inputMode || !bigCircle);
    ui->actPole->setChecked(!bigCircle);
    for (QAction *action : { ui->actMark, ui->actReport, ui->actExportFigure, ui->actPrint,
                             ui->actCAD, ui->actPIC, ui->actTXT })
        action->setEnabled(!inputMode);
    // setChecked() does not emit triggered(), so this does not start the analysis again.
    ui->actAnalyse->setChecked(!inputMode);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    ui->mdiArea->closeAllSubWindows();
    // A sub-window that is still here has refused to close, so the whole close is called off.
    // Those already closed stay closed, and the settings are not saved.
    if (ui->mdiArea->currentSubWindow()) {
        event->ignore();
        return;
    }
    saveSettings(this);
    event->accept();
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    DocumentWindow::paintEvent(event);
    // Writing the association and starting the web engine for the start
    // page take long: the window is seen first, completely painted.
    requestStart();
}

void MainWindow::showEvent(QShowEvent *event)
{
    DocumentWindow::showEvent(event);
    // A window shown minimised paints only when restored; its start does not wait.
    if (isMinimized())
        requestStart();
}

// Called at every paint, but the flag lets only the first call through. The zero timer runs
// finishStart() from the event loop, after the current paint has returned.
void MainWindow::requestStart()
{
    if (m_startRequested)
        return;
    m_startRequested = true;
    QTimer::singleShot(0, this, &MainWindow::finishStart);
}

// Before any document opens, as every start must make sure of the association.
void MainWindow::finishStart()
{
    // Only the window manager shows the icon, and decoding its every size
    // costs a start more than any widget does.
    setWindowIcon(QIcon(QStringLiteral(":/res/strelk.ico")));
    associateDocumentType(QStringLiteral("STRELK.File.20"), QStringLiteral("STRELK Document File"),
                          QStringLiteral(".ovy"), 1);
    const QString startPage = startPageAddress();
    if (!startPage.isEmpty())
        openViewer(startPage, QString());
    // Set before the queue is worked off: a document that arrives while a message box is open
    // during loading is then opened directly, not added to a queue that has already been taken.
    m_started = true;
    const QStringList documents = std::exchange(m_documentsAfterStart, {});
    for (const QString &path : documents)
        openDocumentFile(path);
}

// Both the command line and the shell service come through here, so neither needs to know whether
// the start is finished.
void MainWindow::openAfterStart(const QStringList &paths)
{
    if (!m_started) {
        m_documentsAfterStart << paths;
        return;
    }
    for (const QString &path : paths)
        openDocumentFile(path);
}

void MainWindow::openShellDocument(const QString &path)
{
    openAfterStart({ path });
}

bool MainWindow::isDocumentOpen(const QString &path) const
{
    return findDocumentWindow(path) != nullptr;
}

// The result is that of the last path; an empty list gives true.
bool MainWindow::openDroppedFiles(const QStringList &paths)
{
    bool shown = true;
    for (const QString &path : paths)
        shown = openDocumentFile(path);
    return shown;
}

// Ignores its argument and asks activeDocument(), so that a viewer, or no window at all, is
// treated as having no document.
void MainWindow::windowActivated(QMdiSubWindow *)
{
    statusBar()->setEnabled(activeDocument() != nullptr);
    refreshActions();
    if (MdiChild *child = activeDocument()) {
        m_treeKeeper->show(child->document());
    } else {
        m_treeKeeper->showNone();
        // The same resting figures that on_actAnalyse_triggered() sets when analysis is switched
        // off.
        ui->widgetSketch->setSketch(60, 30, 300);
    }
}

void MainWindow::createStatusWidgets()
{
    auto *styleBar = new DrawingStyleBar;
    // The status bar takes ownership, which is why the editor is created without a parent.
    statusBar()->addPermanentWidget(styleBar);
    // Documents keep no copy of the style: the others see it at their next paint.
    connect(styleBar, &DrawingStyleBar::styleChanged, this, [this] {
        if (MdiChild *child = activeDocument())
            child->update();
    });
}

void MainWindow::addDocumentWindow(MdiChild *child)
{
    // Wraps the child in a sub-window, which replaces this window as its parent.
    ui->mdiArea->addSubWindow(child);
    child->show();
}

void MainWindow::on_actNew_triggered()
{
    auto *child = new MdiChild(this);
    addDocumentWindow(child);
    child->startNewDocument();
}

void MainWindow::on_actOpen_triggered()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("打开文件"), dialogStartFolder(),
                                                      tr("数据文件(*.ovy);;所有文件(*.*)"));
    if (!path.isEmpty())
        openDocumentFile(QDir::toNativeSeparators(path));
}

void MainWindow::on_actReport_triggered()
{
    MdiChild *child = activeDocument();
    QString path;
    // exportReportFile() fills in the path, which the viewer then opens and whose file name
    // becomes the title.
    if (!child || !child->exportReportFile(path))
        return;
    statusBar()->showMessage(tr("导出计算书"), 2000);
    openViewer(path, QFileInfo(path).fileName());
}

void MainWindow::on_actExportFigure_triggered()
{
    if (MdiChild *child = activeDocument())
        FigureExport::exportWindowFigure(child);
}

void MainWindow::on_actPrint_triggered()
{
    MdiChild *child = activeDocument();
    if (!child)
        return;
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // The dialog puts the user's choices into the printer itself, so nothing has to be copied over
    // after acceptance.
    if (dialog.exec() != QDialog::Accepted)
        return;
    const DataCenter &document = child->document();
    const QSize size = child->size();
    LongWorkProgress progress(this, tr("正在绘制图形…"), child->document());
    child->drawWithProgress(progress, [&printer, &document, size](NetDrawing &drawing) {
        NetPrint::print(printer, document, size, [&drawing](QPainter *painter, double radius) {
            drawing.drawNet(painter, radius);
        });
    });
}

void MainWindow::on_actAbout_triggered()
{
    AboutDialog dialog(this);
    dialog.exec();
}

// Writes the drawing to a file and puts a record that refers to it on the clipboard. Each step can
// end the command, and the clipboard is changed only after the file has been written.
void MainWindow::on_actCAD_triggered()
{
    MdiChild *child = activeDocument();
    if (!child)
        return;
    CADDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    DataCenter &data = child->document();
    // The writers below are given only a path, so the dialog's choices travel in the document and
    // must be stored before them.
    data.cadRadius = dialog.radius();
    data.cadTextHeight = dialog.textHeight();
    child->assignCadColours();

    // The drawing goes to a folder no other user can plant a link in.
    const QString folder = userPrivateFolder();
    if (folder.isEmpty()) {
        PlainWarning::warn(this, tr("无法创建临时文件夹"));
        return;
    }
    // Every choice except ZwCad gets a DXF; this flag selects the file name, the progress text and
    // the writer together.
    const bool dxf = dialog.cadProgram() != CADDialog::ZwCad;
    const QString path = folder
        + (dxf ? QStringLiteral("/Strelk_NYjdsF.dxf") : QStringLiteral("/Strelk_NYjdsF.dwg"));
    // Built before the drawing is written, so that a path that is too long is reported without the
    // slow work.
    const QByteArray record = CadClipboardRecord::build(path);
    if (record.isEmpty()) {
        PlainWarning::warn(this, tr("临时文件路径过长，CAD软件无法读取：%1").arg(path));
        return;
    }
    // A failed DXF write stays silent; the DWG library's failures are told.
    QString failure;
    bool written = false;
    {
        // The block ends the progress display before a warning can be shown.
        const LongWorkProgress progress(this, dxf ? tr("正在生成DXF…") : tr("正在生成DWG数据…"),
                                        data);
        written = dxf ? data.writeDxf(path) : data.copyToDwg(path, &failure);
    }
    if (!written) {
        if (!failure.isEmpty())
            PlainWarning::warn(this, failure);
        return;
    }
    CadClipboardRecord::placeOnClipboard(record, dialog.cadProgram());
    showMinimized();
}

void MainWindow::on_actPIC_triggered()
{
    MdiChild *child = activeDocument();
    if (!child)
        return;
    QImage picture(child->width(), child->height(), QImage::Format_ARGB32);
    {
        // Ends with its block, so that the progress display is gone before the message box opens.
        LongWorkProgress progress(this, tr("正在绘制图形…"), child->document());
        child->renderNetImage(picture, progress);
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(picture);
    QMessageBox::information(this, tr("岚石赤平投影"), tr("图片已复制，再粘贴到word等其它软件"));
    showMinimized();
}

void MainWindow::on_actTXT_triggered()
{
    MdiChild *child = activeDocument();
    if (!child)
        return;
    DataCenter &data = child->document();
    ResultTextDialog dialog(this);
    // Fills resultTexts, so it must run before they are handed to the dialog.
    data.buildResultTexts();
    dialog.setResults(data.resultTexts[0], data.resultTexts[1], data.resultTexts[2],
                      data.baseInfo.Topple);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QGuiApplication::clipboard()->setText(dialog.resultText());
    showMinimized();
}

// Adds a web viewer as a maximised sub-window; an empty title keeps the
// viewer's own ("起始页").
void MainWindow::openViewer(const QString &target, const QString &title)
{
    WebViewer *viewer = WebViewer::create();
    if (!viewer)
        return;
    QMdiSubWindow *window = ui->mdiArea->addSubWindow(viewer);
    if (!title.isEmpty())
        viewer->setWindowTitle(title);
    window->showMaximized();
    viewer->navigate(target);
}

void MainWindow::on_actSave_triggered()
{
    MdiChild *child = activeDocument();
    // The path is read after saving, because saving may be what gives a document its file name.
    if (child && child->saveDocument())
        documentSaved(child->currentFile());
}

void MainWindow::on_actSaveAs_triggered()
{
    MdiChild *child = activeDocument();
    if (child && child->saveDocumentAs())
        documentSaved(child->currentFile());
}

void MainWindow::documentSaved(const QString &path)
{
    rememberLastPath(path);
    rememberRecentFile(path, true);
    statusBar()->showMessage(tr("保存文件"), 2000);
}

void MainWindow::on_actExit_triggered()
{
    // Leads to closeEvent(), so a document window can still refuse and keep the program running.
    qApp->closeAllWindows();
}

void MainWindow::on_actUpper_triggered(bool checked)
{
    setHemisphere(checked);
    // The click has already changed the check marks; this sets them again from the document, also
    // when setHemisphere() has declined.
    refreshActions();
}

void MainWindow::on_actDown_triggered(bool checked)
{
    // Inverted, because this action stands for the lower hemisphere: checked means upper is false.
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

// Changes nothing during analysis, when the input is locked. The double click on the hemisphere
// row comes through here as well, which is why the check marks are set here too.
void MainWindow::setHemisphere(bool upper)
{
    MdiChild *child = activeDocument();
    if (!child || !child->document().analysisOff)
        return;
    DataCenter &data = child->document();
    data.baseInfo.UpperMode = upper;
    ui->actUpper->setChecked(upper);
    ui->actDown->setChecked(!upper);
    // The stored geometry belongs to the other hemisphere. The flags of the slope and of every
    // plane are cleared before the two compute calls, so that nothing old is still marked as
    // calculated when they run.
    data.slope.calculated = false;
    for (StructuralPlane &plane : data.planes)
        plane.calculated = false;
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
    data.markChanged();
    child->update();
    rebuildResultTree(child);
    child->setWindowModified(true);
}

// Unlike setHemisphere(), this leaves the geometry and its calculated flags alone; only the flag,
// the tree and the picture change.
void MainWindow::setRepresentation(bool bigCircle)
{
    MdiChild *child = activeDocument();
    if (!child || !child->document().analysisOff)
        return;
    child->document().baseInfo.BigCircle = bigCircle;
    child->document().markChanged();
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
    // The action says "analysis on" while the document stores "analysis off", hence the inversion.
    data.analysisOff = !checked;
    // Back in input mode the sketch would still show the record clicked last, so it returns to its
    // resting figures.
    if (data.analysisOff)
        ui->widgetSketch->setSketch(60, 30, 300);
    {
        const LongWorkProgress progress(this, tr("正在分析…"), data);
        data.recalculate();
        data.markChanged();
        rebuildResultTree(child);
    }
    // Needed after the mode has changed: it locks the input actions and frees the export ones, or
    // the reverse.
    refreshActions();
    child->update();
}

void MainWindow::on_actMark_triggered()
{
    MdiChild *child = activeDocument();
    if (!child)
        return;
    BaseInfo &info = child->document().baseInfo;
    // Steps through 0, 1, 2, 3 and back to 0, as (3 + 1) % 4 is 0.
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

// The dialog edits copies of the input, so cancelling leaves the document as it was. On acceptance
// everything is copied back before the geometry is computed from it.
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
    // Shows the values assigned above, so it must come after them.
    dialog.showData();
    if (dialog.exec() != QDialog::Accepted)
        return;
    data.baseInfo.ProjectName = dialog.projectName;
    data.slope = dialog.slope;
    data.planes = dialog.planes;
    data.baseInfo.IncludedAnglePlanar = dialog.includedAngle;
    data.baseInfo.FrictionAnglePlanar = dialog.frictionAngle;
    data.baseInfo.Topple = dialog.topple;
    // Slope before planes, the same order as in setHemisphere().
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
    data.markChanged();
    rebuildResultTree(child);
    child->setWindowModified(true);
    child->update();
}

void MainWindow::rebuildResultTree(MdiChild *document)
{
    m_treeKeeper->rebuild(document->document());
}

void MainWindow::resultRowClicked(QTreeWidgetItem *item, int column)
{
    MdiChild *child = activeDocument();
    if (!child)
        return;
    child->update();
    // Before the record is looked up for writing, so that the lookup does
    // not copy half a million wedges that a drawing under way still reads.
    child->stopPicture();
    DataCenter &data = child->document();
    StructuralPlane *record = ResultTree::recordForCode(data, ResultTree::rowCode(item, column));
    // A row without a record leaves the highlight and the sketch as they are.
    if (!record)
        return;
    child->highlight(record);
    // The sketch follows the clicked record only during analysis; in input mode it keeps its
    // resting figures.
    if (!data.analysisOff)
        ui->widgetSketch->setSketch(record->slopeApparentDip, record->angle, record->apparentDip);
}

// Edits the value behind a row, in input mode only. The row's code decides whether the double
// click flips a setting or opens an editor.
void MainWindow::resultRowDoubleClicked(QTreeWidgetItem *item, int column)
{
    MdiChild *child = activeDocument();
    if (!child || !child->document().analysisOff)
        return;
    DataCenter &data = child->document();
    const int code = ResultTree::rowCode(item, column);
    // Code 0 and the codes from WedgeRows upwards have nothing to edit here.
    if (code == 0 || code >= ResultTree::WedgeRows)
        return;
    if (code == ResultTree::HemisphereRow) {
        // setHemisphere() and setRepresentation() mark the change and rebuild the tree themselves,
        // so these two branches do no more.
        setHemisphere(!data.baseInfo.UpperMode);
    } else if (code == ResultTree::RepresentationRow) {
        setRepresentation(!data.baseInfo.BigCircle);
    } else if (code == ResultTree::TopplingRow) {
        data.baseInfo.Topple = !data.baseInfo.Topple;
        data.markChanged();
        rebuildResultTree(child);
    } else if (ResultTree::editValue(this, data, code)) {
        // Reached only when editValue() returns true; otherwise the document is not marked and the
        // tree is not rebuilt.
        data.markChanged();
        rebuildResultTree(child);
        child->setWindowModified(true);
    }
    child->update();
}
