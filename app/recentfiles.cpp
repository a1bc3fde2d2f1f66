/*
 * Keeps recently used paths in a settings array and offers them as menu actions. Paths are stored
 * with native separators, and changes are compared with the stored list in that form. The menu
 * object reads the store only when updateRecentMenu() runs; a triggered entry then hands its path
 * on through openRequested().
 */
#include "app/recentfiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace {
const QString listKey = QStringLiteral("recentFileList");
const QString fileKey = QStringLiteral("file");
} // namespace

QStringList readRecentFiles(QSettings &settings)
{
    QStringList paths;
    // The stored size is only a claim: a damaged store may say two billion.
    // The list never holds more than its eight entries, nor empty ones.
    const int size = qMin(settings.beginReadArray(listKey), int(RecentFileMenu::MaxEntries));
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        const QString path = settings.value(fileKey).toString();
        if (!path.isEmpty())
            paths << path;
    }
    settings.endArray();
    return paths;
}

void rememberRecentFile(const QString &path, bool keep)
{
    QSettings settings;
    const QString nativePath = QDir::toNativeSeparators(path);
    const QStringList old = readRecentFiles(settings);
    QStringList paths = old;
    // The match is exact text. With A, B stored, keeping B gives B, A, and dropping B gives A.
    paths.removeAll(nativePath);
    if (keep)
        paths.prepend(nativePath);
    // Reopening the newest document changes nothing, so the store is not rewritten.
    if (paths == old)
        return;

    const int count = qMin(paths.size(), int(RecentFileMenu::MaxEntries));
    // Drop the old entries first so no stale one survives beyond the new size.
    settings.remove(listKey);
    settings.beginWriteArray(listKey, count);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        settings.setValue(fileKey, paths.at(i));
    }
    settings.endArray();
}

void rememberLastPath(const QString &path)
{
    const QString nativePath = QDir::toNativeSeparators(path);
    // "/a/b.txt" is cut to "/a"; a name without a separator stores an empty string.
    const int cut = nativePath.lastIndexOf(QDir::separator());
    QSettings().setValue(QStringLiteral("lastpath"), cut < 0 ? QString() : nativePath.left(cut));
}

RecentFileMenu::RecentFileMenu(QMenu *menu, QAction *after) : QObject(menu)
{
    const QList<QAction *> entries = menu->actions();
    // When `after` is the last action, value() yields null and the insertions below append to the
    // menu. Inserting each entry before the same action keeps them in order.
    QAction *before = entries.value(entries.indexOf(after) + 1);
    menu->insertSeparator(before);
    for (int i = 0; i < MaxEntries; ++i) {
        auto *action = new QAction(menu);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, &RecentFileMenu::openRecentEntry);
        menu->insertAction(before, action);
        m_actions << action;
    }
}

void RecentFileMenu::updateRecentMenu()
{
    QSettings settings;
    const QStringList paths = readRecentFiles(settings);
    const int count = qMin(paths.size(), int(MaxEntries));
    for (int i = 0; i < count; ++i) {
        QAction *action = m_actions.at(i);
        // The ampersand makes the number a keyboard mnemonic. The text shows only the file name,
        // so the full path travels in the action's data.
        action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(paths.at(i)).fileName()));
        action->setData(paths.at(i));
        action->setStatusTip(paths.at(i));
        action->setVisible(true);
    }
    for (int i = count; i < MaxEntries; ++i)
        m_actions.at(i)->setVisible(false);
}

void RecentFileMenu::openRecentEntry()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        emit openRequested(action->data().toString());
}
