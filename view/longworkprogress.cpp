#include "view/longworkprogress.h"

#include "core/datacenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QProgressDialog>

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
        m_dialog = new UnclosableProgressDialog(m_label, QString(), 0, 1, m_parent);
        m_dialog->setWindowTitle(QCoreApplication::translate("MainWindow", "岚石赤平投影"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setCancelButton(nullptr);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        m_dialog->setMinimumDuration(s_minimumDuration);
        m_dialog->setValue(0);
    } else if (done < total && m_sinceUpdate.isValid()
               && m_sinceUpdate.elapsed() < updateInterval) {
        return;
    }
    m_sinceUpdate.start();
    // Each loop is a stage of its own; the bar starts again for the next.
    m_dialog->setMaximum(int(qMin<qint64>(total, INT_MAX)));
    m_dialog->setValue(int(qMin<qint64>(done, INT_MAX)));
}
