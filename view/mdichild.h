#pragma once

#include "core/datacenter.h"

#include <QWidget>

#include <functional>

class QIODevice;

// One document window: holds one DataCenter for its whole life and owns
// the document's file life (new, open, save, save as, close prompt).
class QPainter;

class MdiChild : public QWidget
{
    Q_OBJECT

public:
    explicit MdiChild(QWidget *parent = nullptr);

    void startNewDocument();
    bool openDocument(const QString &path);
    bool saveDocument();
    bool saveDocumentAs();
    bool writeDocumentFile(const QString &path);
    bool askToSaveChanges();
    bool exportReportFile(QString &chosenPath);

    void drawNet(QPainter *painter, double radius);
    bool renderNetImage(QImage &image);
    void assignCadColours();

    QString currentFile() const { return m_currentFile; }
    bool isUntitled() const { return m_isUntitled; }
    DataCenter &document() { return m_document; }
    const DataCenter &document() const { return m_document; }

    // The next new document's number; shared by every window of the process.
    static int untitledCounter;

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void adoptFileName(const QString &path);
    QString suggestedFileName() const;
    QString askSaveFileName(const QString &caption, const QString &filter,
                            const QStringList &suffixes);
    static bool isOpenDocument(const QString &path);
    bool writeSafely(const QString &path, const std::function<void(QIODevice &)> &write);
    void loadViewSettings();
    void storeViewSettings() const;
    void showWarning(const QString &text);

    DataCenter m_document;
    QString m_currentFile;
    bool m_isUntitled = true;
};
