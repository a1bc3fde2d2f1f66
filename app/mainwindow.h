#pragma once

#include "app/documentwindow.h"

class MdiChild;
class QLabel;
class QMdiSubWindow;
class QTreeWidgetItem;
class ResultTreeKeeper;

namespace Ui {
class MainWindow;
}

// The program's only top-level window: the command set, the tabbed MDI
// area with the document windows, the dock and the status bar.
class MainWindow : public DocumentWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    MdiChild *activeDocument() const;
    QMdiSubWindow *findDocumentWindow(const QString &path) const;
    bool openDocumentFile(const QString &path);
    bool loadIntoNewWindow(const QString &path);
    void refreshActions();
    void rebuildResultTree(MdiChild *document);
    // Opens the documents once the start page is there, after the window's
    // first paint; at once when that has happened.
    void openAfterStart(const QStringList &paths);

    // The start page address: the "startpage" setting, by default the page
    // shipped with the program. An empty setting opens no start page.
    static QString startPageAddress();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void openShellDocument(const QString &path) override;
    bool isDocumentOpen(const QString &path) const override;
    bool openDroppedFiles(const QStringList &paths) override;

private slots:
    void windowActivated(QMdiSubWindow *window);
    void resultRowClicked(QTreeWidgetItem *item, int column);
    void resultRowDoubleClicked(QTreeWidgetItem *item, int column);

    void on_actNew_triggered();
    void on_actOpen_triggered();
    void on_actReport_triggered();
    void on_actExportFigure_triggered();
    void on_actPrint_triggered();
    void on_actAbout_triggered();
    void on_actCAD_triggered();
    void on_actPIC_triggered();
    void on_actTXT_triggered();
    void on_actSave_triggered();
    void on_actSaveAs_triggered();
    void on_actExit_triggered();
    void on_actUpper_triggered(bool checked);
    void on_actDown_triggered(bool checked);
    void on_actBigCircle_triggered(bool checked);
    void on_actPole_triggered(bool checked);
    void on_actAnalyse_triggered(bool checked);
    void on_actMark_triggered();
    void on_actDock_triggered();
    void on_actDesklnk_triggered();
    void on_actData_triggered();

private:
    void setHemisphere(bool upper);
    void setRepresentation(bool bigCircle);
    void addDocumentWindow(MdiChild *child);
    void openViewer(const QString &target, const QString &title);
    void createStatusWidgets();
    void documentSaved(const QString &path);
    void requestStart();
    void finishStart();

    Ui::MainWindow *ui;
    QLabel *m_statusLabel = nullptr;
    ResultTreeKeeper *m_treeKeeper = nullptr;
    bool m_startRequested = false;
    bool m_started = false;
    QStringList m_documentsAfterStart;
};
