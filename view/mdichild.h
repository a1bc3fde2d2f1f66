#pragma once

#include "core/datacenter.h"
#include "core/drawingstyle.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

class LongWorkProgress;
class NetDrawing;
class NetPictureWorker;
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
    // The same picture; a large one is drawn under `progress`.
    bool renderNetImage(QImage &image, LongWorkProgress &progress);
    // Draws the document as it is now with `draw`, on a worker thread under
    // `progress` when the picture is large, else at once. `draw` may touch
    // only its own paint device and the drawing.
    void drawWithProgress(LongWorkProgress &progress,
                          const std::function<void(NetDrawing &)> &draw);
    // What the window shows at the image's size: the net inside a thin frame.
    void renderWindowPicture(QImage &image);
    // Shows the record green in the next picture only.
    void highlight(StructuralPlane *record);
    // Whether the shown picture is an older one while a worker thread draws
    // the current one.
    bool pictureUnderWay() const;
    // Ends the picture under way, which shares the document's record lists:
    // an edit of a record then copies no list. The next paint asks anew.
    void stopPicture();
    void assignCadColours();

    QString suggestedFileName() const;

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
    QString askSaveFileName(const QString &caption, const QString &filter,
                            const QStringList &suffixes);
    static bool isOpenDocument(const QString &path);
    bool writeSafely(const QString &path, const std::function<void(QIODevice &)> &write);
    void loadViewSettings();
    void storeViewSettings() const;
    void showWarning(const QString &text);
    void drawNow(const std::function<void(NetDrawing &)> &draw);

    // Everything besides the document's edits that the shown picture depends on.
    struct PictureKey
    {
        quint64 revision = 0;
        qint16 labelMode = 0;
        DrawingStyle style;
        QSize size;
        qreal pixelRatio = 0;
        bool operator==(const PictureKey &other) const;
    };
    PictureKey pictureKey() const;
    void updatePicture(const PictureKey &key);
    void adoptPicture(const QImage &image, const PictureKey &key, bool highlightShown);
    void takeDrawnPicture(const QImage &image, bool highlightShown);

    DataCenter m_document;
    QString m_currentFile;
    bool m_isUntitled = true;
    // The last painted picture, shown again until its key changes or a
    // one-shot highlight was drawn into it.
    QPixmap m_picture;
    PictureKey m_pictureKey;
    bool m_pictureStale = true;
    bool m_pictureShowsHighlight = false;
    // Large pictures are drawn here while the window shows the previous one.
    NetPictureWorker *m_worker;
    PictureKey m_requestedKey;
};
