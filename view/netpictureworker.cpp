#include "view/netpictureworker.h"

#include "core/drawingstyle.h"
#include "view/netdrawing.h"

#include <QtConcurrent>

NetPictureWorker::NetPictureWorker(QObject *parent) : QObject(parent) { }

NetPictureWorker::~NetPictureWorker()
{
    stop();
}

void NetPictureWorker::start(NetScene scene, const DrawingStyle &style, const QSize &size,
                             qreal pixelRatio)
{
    stop();
    m_stop = std::make_shared<std::atomic_bool>(false);
    m_watcher = new QFutureWatcher<Picture>(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &NetPictureWorker::deliver);
    m_watcher->setFuture(QtConcurrent::run(
        NetDrawing::threads(),
        [scene = std::move(scene), style, size, pixelRatio, stop = m_stop]() mutable {
            Picture picture;
            picture.image = QImage(size * pixelRatio, QImage::Format_RGB32);
            picture.image.setDevicePixelRatio(pixelRatio);
            // The drawing holds the scene and ends with this function, before
            // the picture is reported: the document's lists are no longer
            // shared when it arrives.
            NetDrawing drawing(std::move(scene), style);
            drawing.stopWhen(stop.get());
            drawing.drawWindowPicture(picture.image);
            picture.highlightShown = drawing.highlightShown();
            return picture;
        }));
}

// Waits the few milliseconds the stopped drawing takes to end, so that its
// scene no longer shares the document's lists: writing to them copies none.
void NetPictureWorker::stop()
{
    if (!m_watcher)
        return;
    m_stop->store(true);
    m_stop.reset();
    m_watcher->disconnect(this);
    m_watcher->waitForFinished();
    m_watcher->deleteLater();
    m_watcher = nullptr;
}

void NetPictureWorker::deliver()
{
    const Picture picture = m_watcher->result();
    m_watcher->deleteLater();
    m_watcher = nullptr;
    m_stop.reset();
    emit pictureReady(picture.image, picture.highlightShown);
}
