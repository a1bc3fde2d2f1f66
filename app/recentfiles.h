#pragma once

#include <QObject>
#include <QStringList>

class QAction;
class QMenu;
class QSettings;

// The stored list of recently used documents, newest first, and the last
// used folder. Nothing is cached: every call reads the store afresh, so
// two running instances share one list. At most the eight entries the
// list can hold are read, whatever size a damaged store records.
QStringList readRecentFiles(QSettings &settings);
// Moves `path` to the front of the list (keep) or drops it (not keep).
void rememberRecentFile(const QString &path, bool keep);
// Stores the folder of `path` as "lastpath".
void rememberLastPath(const QString &path);

// The recent-file entries of the file menu: eight actions, each hidden
// until it names a document.
class RecentFileMenu : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxEntries = 8;

    // Inserts a separator and the entries right after `after`.
    RecentFileMenu(QMenu *menu, QAction *after);

    QList<QAction *> recentFileActions() const { return m_actions; }

public slots:
    void updateRecentMenu();

signals:
    void openRequested(const QString &path);

private slots:
    void openRecentEntry();

private:
    QList<QAction *> m_actions;
};
