#include "view/mdichild.h"

#include "core/boundedvalue.h"
#include "core/drawingstyle.h"
#include "fileio/systemerror.h"
#include "view/filechoice.h"
#include "view/longworkprogress.h"
#include "view/netdrawing.h"
#include "view/netpictureworker.h"
#include "view/plainwarning.h"
#include "view/savename.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>
#include <cerrno>

int MdiChild::untitledCounter = 1;

namespace {
bool writeAll(QIODevice &device, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = device.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// AutoCAD colour index of a Qt global colour number; 0 when it has none.
int cadColourIndex(int qtColour)
{
    switch (qtColour) {
    case Qt::red:
        return 1;
    case Qt::yellow:
        return 2;
    case Qt::green:
        return 3;
    case Qt::cyan:
        return 4;
    case Qt::blue:
        return 5;
    case Qt::magenta:
        return 6;
    case Qt::black:
        return 7;
    default:
        return 0;
    }
}

const char *const documentFilter = QT_TRANSLATE_NOOP("MdiChild", "数据文件(*.ovy);;所有文件(*.*)");
const QStringList documentSuffixes { QStringLiteral(".ovy") };
const QStringList reportSuffixes { QStringLiteral(".html"), QStringLiteral(".htm") };

// Pictures of more marks are drawn on a worker thread: with every label
// shown, drawing this many takes about 50 ms on a slow office machine.
constexpr int quickMarkCount = 3000;

// The net on white, laid out as every picture of the net.
std::function<void(NetDrawing &)> netImage(QImage &image)
{
    return [&image](NetDrawing &drawing) {
        image.fill(QColor(QStringLiteral("white")));
        drawing.drawPicture(image);
    };
}
} // namespace

MdiChild::MdiChild(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MdiChild"));
    resize(701, 623);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Form"));
    QPalette whitePalette = palette();
    whitePalette.setColor(QPalette::Window, Qt::white);
    setPalette(whitePalette);
    setAutoFillBackground(true);
    loadViewSettings();
    m_worker = new NetPictureWorker(this);
    connect(m_worker, &NetPictureWorker::pictureReady, this, &MdiChild::takeDrawnPicture);
}

void MdiChild::startNewDocument()
{
    m_isUntitled = true;
    m_currentFile = tr("新文件%1.ovy").arg(untitledCounter++);
    setWindowTitle(m_currentFile + QStringLiteral("[*]"));
    setWindowModified(true);
}

bool MdiChild::openDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        showWarning(tr("无法打开文件\"%1\"").arg(path));
        return false;
    }
    const bool loaded = m_document.readDocument(&file);
    file.close();
    if (!loaded) {
        showWarning(tr("打开文件\"%1\"失败").arg(path));
        return false;
    }
    adoptFileName(path);
    m_document.computeSlopeGeometry();
    m_document.computePlaneGeometry();
    m_document.markChanged();
    return true;
}

bool MdiChild::saveDocument()
{
    return m_isUntitled ? saveDocumentAs() : writeDocumentFile(m_currentFile);
}

bool MdiChild::saveDocumentAs()
{
    const QString path = askSaveFileName(tr("另存"), tr(documentFilter), documentSuffixes);
    return !path.isEmpty() && writeDocumentFile(path);
}

bool MdiChild::writeDocumentFile(const QString &path)
{
    if (!writeSafely(path, [this](QIODevice &file) { m_document.writeDocument(&file); }))
        return false;
    adoptFileName(path);
    return true;
}

bool MdiChild::exportReportFile(QString &chosenPath)
{
    const QString path
        = askSaveFileName(tr("保存"), tr("网页文件(*.html);;所有文件(*.*)"), reportSuffixes);
    if (path.isEmpty())
        return false;
    if (isOpenDocument(path)) {
        showWarning(tr("%1是已打开的文档，不能写入计算书").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    const bool written = writeSafely(path, [this](QIODevice &file) {
        LongWorkProgress progress(window(), tr("正在生成计算书…"), m_document);
        QImage picture(width(), height(), QImage::Format_ARGB32);
        renderNetImage(picture, progress);
        m_document.writeReport(&file, picture);
    });
    if (written)
        chosenPath = path;
    return written;
}

// The save dialog's answer completed with the first of `suffixes` unless it
// ends in one of them; empty when cancelled. The dialog confirmed replacing
// only the name as typed, so a completed name that exists is confirmed here.
QString MdiChild::askSaveFileName(const QString &caption, const QString &filter,
                                  const QStringList &suffixes)
{
    return completedSaveName(
        this, QFileDialog::getSaveFileName(this, caption, suggestedFileName(), filter), suffixes);
}

// Whether `path` is the file of a document open in any window of this
// process; links and other spellings of the same file count.
bool MdiChild::isOpenDocument(const QString &path)
{
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    if (canonicalPath.isEmpty())
        return false;
    const QWidgetList widgets = QApplication::allWidgets();
    return std::any_of(widgets.cbegin(), widgets.cend(), [&canonicalPath](QWidget *widget) {
        auto *child = qobject_cast<MdiChild *>(widget);
        return child && child->currentFile() == canonicalPath;
    });
}

// Writes through a temporary file that replaces `path` only when complete,
// so a failed write leaves the previous file intact. Shows the failure.
bool MdiChild::writeSafely(const QString &path, const std::function<void(QIODevice &)> &write)
{
    QBuffer content;
    content.open(QIODevice::WriteOnly | QIODevice::Text);
    write(content);

    QString message;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Unbuffered, so that a short write (full disk, size limit) is seen here
    // instead of being lost in a buffer flush that reports success.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        message = tr("无法打开写入文件%1").arg(QDir::toNativeSeparators(path));
    } else if (!writeAll(file, content.data())) {
        // The failed write() was the last system call to set errno; commit()
        // would forget why the write failed.
        const int error = errno;
        message
            = tr("无法写入文件%1：%2")
                  .arg(QDir::toNativeSeparators(path), systemErrorText(error, file.errorString()));
        file.cancelWriting();
        file.commit();
    } else if (!file.commit()) {
        message = tr("无法写入文件%1：%2").arg(QDir::toNativeSeparators(path), file.errorString());
    }
    QApplication::restoreOverrideCursor();
    if (message.isEmpty())
        return true;
    showWarning(message);
    return false;
}

bool MdiChild::askToSaveChanges()
{
    if (!isWindowModified())
        return true;
    PlainWarning box(tr("是否保存对'%1'的修改?").arg(QFileInfo(m_currentFile).fileName()), this);
    QPushButton *save = box.addButton(tr("保存"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(tr("不保存"), QMessageBox::DestructiveRole);
    box.addButton(tr("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.exec();
    if (box.clickedButton() == save)
        return saveDocument();
    return box.clickedButton() == discard;
}

void MdiChild::closeEvent(QCloseEvent *event)
{
    if (askToSaveChanges()) {
        storeViewSettings();
        event->accept();
    } else {
        event->ignore();
    }
}

void MdiChild::adoptFileName(const QString &path)
{
    m_currentFile = QFileInfo(path).canonicalFilePath();
    m_isUntitled = false;
    setWindowModified(false);
    setWindowTitle(QFileInfo(m_currentFile).fileName() + QStringLiteral("[*]"));
}

// The folder of the current file (or the dialogs' start folder for a new
// document) and the file's base name, without changing currentFile.
QString MdiChild::suggestedFileName() const
{
    const QFileInfo info(m_currentFile);
    QString folder;
    if (info.isAbsolute() && info.dir().exists())
        folder = QDir::toNativeSeparators(info.dir().canonicalPath());
    else
        folder = dialogStartFolder();
    return folder + QDir::separator() + info.completeBaseName();
}

void MdiChild::loadViewSettings()
{
    QSettings settings;
    BaseInfo &info = m_document.baseInfo;
    info.UpperMode = settings.value(QStringLiteral("project"), true).toBool();
    info.BigCircle = settings.value(QStringLiteral("express"), true).toBool();
    // Only what the dialogs and the label-mode action can give: the included
    // angle 1 to 90, the friction angle 0 to 89.9, the label modes 0 to 3.
    // A damaged store would otherwise reach the tree, the net and the report.
    info.IncludedAnglePlanar
        = doubleWithin(settings.value(QStringLiteral("included1")), 1.0, 90.0, 30.0);
    info.FrictionAnglePlanar
        = doubleWithin(settings.value(QStringLiteral("friction1")), 0.0, 89.9, 27.0);
    info.Topple = settings.value(QStringLiteral("topple"), false).toBool();
    info.ShowMark = qint16(intWithin(settings.value(QStringLiteral("show")), 0, 3, 0));
}

void MdiChild::storeViewSettings() const
{
    QSettings settings;
    const BaseInfo &info = m_document.baseInfo;
    settings.setValue(QStringLiteral("project"), info.UpperMode);
    settings.setValue(QStringLiteral("express"), info.BigCircle);
    settings.setValue(QStringLiteral("included1"), info.IncludedAnglePlanar);
    settings.setValue(QStringLiteral("friction1"), info.FrictionAnglePlanar);
    settings.setValue(QStringLiteral("topple"), info.Topple);
    settings.setValue(QStringLiteral("show"), int(info.ShowMark));
}

// Parented to the main window even while the document is still loading and
// not yet shown in its area.
void MdiChild::showWarning(const QString &text)
{
    PlainWarning::warn(window(), text);
}

void MdiChild::paintEvent(QPaintEvent *)
{
    const PictureKey key = pictureKey();
    if (m_pictureStale || !(key == m_pictureKey))
        updatePicture(key);
    QPainter(this).drawPixmap(0, 0, m_picture);
    // A one-shot highlight is shown by one paint; the next one draws anew.
    if (m_pictureShowsHighlight)
        m_pictureStale = true;
}

// Draws the picture now when that is quick, else has the worker draw it
// and keeps showing the previous picture meanwhile.
void MdiChild::updatePicture(const PictureKey &key)
{
    if (NetScene::markCount(m_document) <= quickMarkCount) {
        m_worker->stop();
        QImage image(key.size * key.pixelRatio, QImage::Format_RGB32);
        image.setDevicePixelRatio(key.pixelRatio);
        bool highlightShown = false;
        drawNow([&image, &highlightShown](NetDrawing &drawing) {
            drawing.drawWindowPicture(image);
            highlightShown = drawing.highlightShown();
        });
        adoptPicture(image, key, highlightShown);
        return;
    }
    if (m_worker->busy() && m_requestedKey == key)
        return;
    m_requestedKey = key;
    m_worker->start(NetScene(m_document), DrawingStyle::current(), key.size, key.pixelRatio);
}

void MdiChild::adoptPicture(const QImage &image, const PictureKey &key, bool highlightShown)
{
    m_picture = QPixmap::fromImage(image);
    m_pictureKey = key;
    m_pictureStale = false;
    m_pictureShowsHighlight = highlightShown;
}

// A picture of an edited document, or of another size, is thrown away: the
// next paint asks for the current one.
void MdiChild::takeDrawnPicture(const QImage &image, bool highlightShown)
{
    if (m_requestedKey == pictureKey()) {
        if (highlightShown)
            NetDrawing::spendHighlights(m_document);
        adoptPicture(image, m_requestedKey, highlightShown);
    }
    update();
}

bool MdiChild::pictureUnderWay() const
{
    return m_worker->busy();
}

void MdiChild::stopPicture()
{
    m_worker->stop();
}

MdiChild::PictureKey MdiChild::pictureKey() const
{
    return { m_document.revision(), m_document.baseInfo.ShowMark, DrawingStyle::current(), size(),
             devicePixelRatioF() };
}

bool MdiChild::PictureKey::operator==(const PictureKey &other) const
{
    return revision == other.revision && labelMode == other.labelMode && style == other.style
        && size == other.size && pixelRatio == other.pixelRatio;
}

void MdiChild::renderWindowPicture(QImage &image)
{
    drawNow([&image](NetDrawing &drawing) { drawing.drawWindowPicture(image); });
}

void MdiChild::highlight(StructuralPlane *record)
{
    record->highlighted = true;
    m_pictureStale = true;
    // A picture under way was asked for without this highlight.
    m_worker->stop();
    update();
}

void MdiChild::drawNet(QPainter *painter, double radius)
{
    drawNow([painter, radius](NetDrawing &drawing) { drawing.drawNet(painter, radius); });
}

// Draws the document as it is now, then spends the one-shot highlights the
// drawing showed, so that the next picture differs.
void MdiChild::drawNow(const std::function<void(NetDrawing &)> &draw)
{
    bool highlightShown = false;
    {
        NetDrawing drawing(NetScene(m_document), DrawingStyle::current());
        draw(drawing);
        highlightShown = drawing.highlightShown();
    }
    // The drawing no longer shares the document's lists: clearing copies nothing.
    if (highlightShown) {
        NetDrawing::spendHighlights(m_document);
        m_pictureStale = true;
    }
}

bool MdiChild::renderNetImage(QImage &image)
{
    drawNow(netImage(image));
    return true;
}

bool MdiChild::renderNetImage(QImage &image, LongWorkProgress &progress)
{
    drawWithProgress(progress, netImage(image));
    return true;
}

void MdiChild::drawWithProgress(LongWorkProgress &progress,
                                const std::function<void(NetDrawing &)> &draw)
{
    if (NetScene::markCount(m_document) <= quickMarkCount) {
        drawNow(draw);
        return;
    }
    bool highlightShown = false;
    progress.runOnWorker([&draw, &highlightShown, scene = NetScene(m_document),
                          style = DrawingStyle::current()]() mutable {
        NetDrawing drawing(std::move(scene), style);
        draw(drawing);
        highlightShown = drawing.highlightShown();
    });
    if (highlightShown) {
        NetDrawing::spendHighlights(m_document);
        m_pictureStale = true;
    }
}

void MdiChild::assignCadColours()
{
    const DrawingStyle &style = DrawingStyle::current();
    m_document.cadColors = { { cadColourIndex(style.jointColor), cadColourIndex(style.beddingColor),
                               cadColourIndex(style.faultColor) } };
}
