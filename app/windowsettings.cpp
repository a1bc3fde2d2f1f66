#include "app/windowsettings.h"

#include "core/boundedvalue.h"
#include "core/drawingstyle.h"

#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>

namespace {
// A damaged store may hold any number; only Qt's global colour numbers
// may reach the colour lookup of a paint.
int storedColor(const QSettings &settings, const QString &key, int fallback)
{
    return intWithin(settings.value(key), Qt::color0, Qt::transparent, fallback);
}

// Places a window that has no stored layout when it is first shown: only
// then is the form complete and the window raised to its minimum size.
class FirstShowPlacement : public QObject
{
public:
    FirstShowPlacement(QMainWindow *window, QDockWidget *dock, bool centre, bool splitDock)
        : QObject(window), m_window(window), m_dock(dock), m_centre(centre), m_splitDock(splitDock)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            m_window->removeEventFilter(this);
            place();
            deleteLater();
        }
        return false;
    }

private:
    void place()
    {
        // Widgets shown with the window, such as the status bar's size grip,
        // may still raise its minimum size.
        m_window->layout()->activate();
        if (m_centre)
            centre();
        if (m_splitDock)
            m_window->resizeDocks({ m_dock }, { m_window->width() / 2 }, Qt::Horizontal);
    }

    // A frame larger than the available area keeps its top-left corner on
    // it, so that the title bar stays within reach.
    void centre()
    {
        const QRect available = m_window->screen()->availableGeometry();
        const QSize frame = m_window->frameGeometry().size();
        m_window->move(available.x() + qMax(0, (available.width() - frame.width()) / 2),
                       available.y() + qMax(0, (available.height() - frame.height()) / 2));
    }

    QMainWindow *m_window;
    QDockWidget *m_dock;
    bool m_centre;
    bool m_splitDock;
};
} // namespace

void loadSettings(QMainWindow *window, QDockWidget *dock)
{
    QSettings settings;
    const QByteArray geometry = settings.value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty()) {
        window->restoreGeometry(geometry);
        // A hand-edited store may hold any size, and Qt restores it as it
        // stands: a window larger than its screen only costs memory.
        const QSize available = window->screen()->availableGeometry().size();
        if (window->width() > available.width() || window->height() > available.height())
            window->resize(window->size().boundedTo(available));
    } else {
        const QRect available = window->screen()->availableGeometry();
        window->resize(available.width() / 3, available.height() / 2);
    }

    const QByteArray state = settings.value(QStringLiteral("windowState")).toByteArray();
    if (!state.isEmpty())
        window->restoreState(state);
    if (geometry.isEmpty() || state.isEmpty())
        new FirstShowPlacement(window, dock, geometry.isEmpty(), state.isEmpty());

    DrawingStyle &style = DrawingStyle::current();
    const DrawingStyle defaults;
    style.fontSize
        = intWithin(settings.value(QStringLiteral("fontsize")), 4, 51, defaults.fontSize);
    style.jointColor = storedColor(settings, QStringLiteral("jointcolor"), defaults.jointColor);
    style.beddingColor
        = storedColor(settings, QStringLiteral("beddingcolor"), defaults.beddingColor);
    style.faultColor = storedColor(settings, QStringLiteral("faultcolor"), defaults.faultColor);
}

void saveSettings(const QMainWindow *window)
{
    QSettings settings;
    const DrawingStyle &style = DrawingStyle::current();
    settings.setValue(QStringLiteral("windowState"), window->saveState());
    settings.setValue(QStringLiteral("geometry"), window->saveGeometry());
    settings.setValue(QStringLiteral("fontsize"), style.fontSize);
    settings.setValue(QStringLiteral("jointcolor"), style.jointColor);
    settings.setValue(QStringLiteral("beddingcolor"), style.beddingColor);
    settings.setValue(QStringLiteral("faultcolor"), style.faultColor);
}
