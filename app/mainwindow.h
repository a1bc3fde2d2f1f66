#pragma once

#include <QMainWindow>

class MdiChild;
class QLabel;
class QMdiSubWindow;
class QTreeWidgetItem;

namespace Ui {
class MainWindow;
}

// The program's only top-level window: the command set, the tabbed MDI
// area with the document windows, the dock and the status bar.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    MdiChild *activeDocument() const;
    void refreshActions();
    void rebuildResultTree(MdiChild *document);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void windowActivated(QMdiSubWindow *window);

    void on_actNew_triggered();
    void on_actExit_triggered();
    void on_actUpper_triggered(bool checked);
    void on_actDown_triggered(bool checked);
    void on_actBigCircle_triggered(bool checked);
    void on_actPole_triggered(bool checked);
    void on_actAnalyse_triggered(bool checked);
    void on_actMark_triggered();
    void on_actDock_triggered();
    void on_actData_triggered();
    void on_treeWidget_itemClicked(QTreeWidgetItem *item, int column);
    void on_treeWidget_itemDoubleClicked(QTreeWidgetItem *item, int column);

private:
    void setHemisphere(bool upper);
    void setRepresentation(bool bigCircle);
    void addDocumentWindow(MdiChild *child);

    Ui::MainWindow *ui;
    QLabel *m_statusLabel = nullptr;
};
