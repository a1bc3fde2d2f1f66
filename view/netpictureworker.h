#pragma once

#include "view/netscene.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>

#include <atomic>
#include <memory>

struct DrawingStyle;

// Draws a document window's picture on a worker thread, one at a time: a
// new request stops the one under way, whose picture is never delivered.
// The worker reads only its own copy of the scene and the style.
class NetPictureWorker : public QObject
{
    Q_OBJECT

public:
    explicit NetPictureWorker(QObject *parent = nullptr);
    ~NetPictureWorker() override;

    void start(NetScene scene, const DrawingStyle &style, const QSize &size, qreal pixelRatio);
    void stop();
    bool busy() const { return m_watcher != nullptr; }

signals:
    // The picture of the last request; whether it shows one-shot highlights.
    void pictureReady(const QImage &picture, bool highlightShown);

private:
    struct Picture
    {
        QImage image;
        bool highlightShown = false;
    };

    void deliver();

    QFutureWatcher<Picture> *m_watcher = nullptr;
    std::shared_ptr<std::atomic_bool> m_stop;
};
