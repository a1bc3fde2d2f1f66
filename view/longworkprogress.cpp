#include "view/longworkprogress.h"

#include "core/datacenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace {

// Work that cannot be cancelled: neither Escape nor the title bar close it.
class UnclosableProgressDialog : public QProgressDialog
{
public:
    using QProgressDialog::QProgressDialog;

    void reject() override { }

protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

// Updating the bar lets the event loop run: often enough to keep the
// windows answering, seldom enough to cost the work nothing measurable.
constexpr qint64 updateInterval = 30;

// Work known to be long shows the dialog this soon, as QProgressDialog
// shows it for work it estimates long.
constexpr int knownLongDelay = 50;

} // namespace

int LongWorkProgress::s_minimumDuration = 500;

LongWorkProgress::LongWorkProgress(QWidget *parent, const QString &label, DataCenter &data)
    : m_parent(parent), m_label(label), m_data(data)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_data.setProgressCallback([this](qint64 done, qint64 total) { report(done, total); });
}

LongWorkProgress::~LongWorkProgress()
{
    m_data.setProgressCallback({});
    delete m_dialog.data();
    QApplication::restoreOverrideCursor();
}

void LongWorkProgress::report(qint64 done, qint64 total)
{
    if (!m_dialog) {
        // Made only when a loop reports: short work never builds it.
        createDialog();
    } else if (m_dialog->isVisible() && done < total && m_sinceUpdate.isValid()
               && m_sinceUpdate.elapsed() < updateInterval) {
        return;
    }
    m_sinceUpdate.start();
    const bool wasShown = m_dialog->isVisible();
    if (!wasShown && (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= updateInterval)) {
        // The dialog turns the event loop only once it shows, up to its
        // minimum duration later: until then the windows repaint from
        // here, while the user's input and the shell's open requests wait.
        m_sinceEvents.start();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents
                                        | QEventLoop::ExcludeSocketNotifiers);
    }
    // Each loop is a stage of its own; the bar starts again for the next.
    m_dialog->setMaximum(int(qMin<qint64>(total, INT_MAX)));
    m_dialog->setValue(int(qMin<qint64>(done, INT_MAX)));
    // The dialog turns the event loop from its next update on; its first
    // paint, and the windows' waiting repaints, come at once.
    if (!wasShown && m_dialog->isVisible())
        QCoreApplication::processEvents();
}

void LongWorkProgress::runOnWorker(const std::function<void()> &work)
{
    // A thread of its own, not the global pool: Qt converts images on the
    // GUI thread with that pool's threads and would wait for this work.
    QThreadPool thread;
    thread.setMaxThreadCount(1);
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(&thread, work));
    if (!m_dialog)
        createDialog();
    // How far the work has come is not known: a busy bar.
    m_dialog->setRange(0, 0);
    if (!m_dialog->isVisible()) {
        // Until the modal dialog shows, the windows repaint but the user's
        // input waits, and so do open requests from the shell: nothing marks
        // the window busy yet.
        QTimer showing;
        showing.setSingleShot(true);
        QObject::connect(&showing, &QTimer::timeout, &loop, &QEventLoop::quit);
        showing.start(qMin(s_minimumDuration, knownLongDelay));
        loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
        if (watcher.isFinished())
            return;
        QMetaObject::invokeMethod(m_dialog, "forceShow");
    }
    while (!watcher.isFinished())
        loop.exec();
}

void LongWorkProgress::createDialog()
{
    m_dialog = new UnclosableProgressDialog(m_label, QString(), 0, 1, m_parent);
    m_dialog->setWindowTitle(QCoreApplication::translate("MainWindow", "岚石赤平投影"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setCancelButton(nullptr);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(s_minimumDuration);
    m_dialog->setValue(0);
}
