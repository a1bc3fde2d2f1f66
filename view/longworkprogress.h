#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>

class DataCenter;
class QProgressDialog;
class QWidget;

// Shows, while it lives, that long work on one document runs on the GUI
// thread: a busy cursor at once and, once the document's loops report and
// the work is seen to last, a modal progress dialog. The dialog has no
// cancel button and cannot be closed; while it shows, each report lets the
// windows behind it repaint, and its modality keeps the user's input from
// the document and from the main window's close.
class LongWorkProgress
{
public:
    LongWorkProgress(QWidget *parent, const QString &label, DataCenter &data);
    ~LongWorkProgress();
    LongWorkProgress(const LongWorkProgress &) = delete;
    LongWorkProgress &operator=(const LongWorkProgress &) = delete;

    // Runs `work` on a worker thread and returns once it is done. The
    // dialog shows a busy bar as soon as estimated long work shows it, and
    // the windows repaint meanwhile. `work` must read nothing that the GUI
    // thread may change.
    void runOnWorker(const std::function<void()> &work);

    // How long work runs, or is estimated to run, before the dialog shows.
    static int minimumDuration() { return s_minimumDuration; }
    static void setMinimumDuration(int milliseconds) { s_minimumDuration = milliseconds; }

private:
    void report(qint64 done, qint64 total);
    void createDialog();

    static int s_minimumDuration;

    QWidget *m_parent;
    QString m_label;
    DataCenter &m_data;
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceUpdate;
    QElapsedTimer m_sinceEvents;
};
