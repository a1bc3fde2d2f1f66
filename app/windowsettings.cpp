#include "app/windowsettings.h"

#include "core/drawingstyle.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>

namespace {
// An integer stored under `key`, or `fallback` when it is missing or unreadable.
int storedInt(const QSettings &settings, const QString &key, int fallback)
{
    bool ok = false;
    const int value = settings.value(key).toInt(&ok);
    return ok ? value : fallback;
}

// A damaged store may hold any number; only Qt's global colour numbers
// may reach the colour lookup of a paint.
int storedColor(const QSettings &settings, const QString &key, int fallback)
{
    const int number = storedInt(settings, key, fallback);
    return DrawingStyle::isColorNumber(number) ? number : fallback;
}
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
        // Centred relative to the origin, not to the available area's corner.
        const QRect available = window->screen()->availableGeometry();
        window->resize(available.width() / 3, available.height() / 2);
        window->move((available.width() - window->width()) / 2,
                     (available.height() - window->height()) / 2);
    }

    const QByteArray state = settings.value(QStringLiteral("windowState")).toByteArray();
    if (!state.isEmpty())
        window->restoreState(state);
    else
        window->resizeDocks({ dock }, { window->width() / 2 }, Qt::Horizontal);

    DrawingStyle &style = DrawingStyle::current();
    const DrawingStyle defaults;
    style.fontSize = storedInt(settings, QStringLiteral("fontsize"), defaults.fontSize);
    if (style.fontSize < 4 || style.fontSize > 51)
        style.fontSize = defaults.fontSize;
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
