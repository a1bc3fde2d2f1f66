/*
 * Turns the net into PNG, SVG or PDF bytes and saves them from a document window. Each format is a
 * different paint device given to the same net painter. write() holds what differs between the
 * formats, render() runs it into memory, and exportWindowFigure() calls render() from inside the
 * window's progress-driven drawing. The output file is written only once the complete bytes are
 * there.
 */
#include "app/figureexport.h"

#include "app/outputfile.h"
#include "view/longworkprogress.h"
#include "view/mdichild.h"
#include "view/netdrawing.h"
#include "view/plainwarning.h"
#include "view/savename.h"
#include "view/splicedsvggenerator.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {
// Must be the same text as the context in QT_TRANSLATE_NOOP below: otherwise translate() finds no
// entry and returns the Chinese source text.
const char *const filterContext = "FigureExport";
// One filter per format, in the order of the formats.
const char *const filters[] = { QT_TRANSLATE_NOOP("FigureExport", "PNG 图片(*.png)"),
                                QT_TRANSLATE_NOOP("FigureExport", "SVG 矢量图(*.svg)"),
                                QT_TRANSLATE_NOOP("FigureExport", "PDF 文档(*.pdf)") };

// The fill comes first because a vector page has no background of its own; the net is then painted
// over it.
void paintOnWhite(QPaintDevice &device, QSize size, const NetPicture::DrawNet &drawNet)
{
    QPainter painter(&device);
    painter.fillRect(QRect(QPoint(), size), Qt::white);
    NetPicture::paint(painter, size, drawNet);
}
} // namespace

// Compares with the suffix less its dot, so "svg" matches ".svg". The comparison is
// case-sensitive, and *format stays untouched when nothing matches.
bool FigureExport::formatOfName(const QString &name, Format *format)
{
    for (Format candidate : { Png, Svg, Pdf }) {
        if (name == suffix(candidate).mid(1)) {
            *format = candidate;
            return true;
        }
    }
    return false;
}

QString FigureExport::suffix(Format format)
{
    switch (format) {
    case Svg:
        return QStringLiteral(".svg");
    case Pdf:
        return QStringLiteral(".pdf");
    case Png:
        break;
    }
    return QStringLiteral(".png");
}

QImage FigureExport::image(QSize size, const NetPicture::DrawNet &drawNet)
{
    // As the copied picture: the same image format, so the same pixels.
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(QColor(QStringLiteral("white")));
    QPainter painter(&picture);
    NetPicture::paint(painter, size, drawNet);
    return picture;
}

QByteArray FigureExport::render(Format format, QSize size, const NetPicture::DrawNet &drawNet,
                                const QString &title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A write that failed may have left part of a figure in the buffer; the empty array drops it.
    if (!write(&buffer, format, size, drawNet, title))
        return QByteArray();
    return buffer.data();
}

bool FigureExport::write(QIODevice *device, Format format, QSize size,
                         const NetPicture::DrawNet &drawNet, const QString &title)
{
    if (format == Png) {
        image(size, drawNet).save(device, "PNG");
    } else if (format == Svg) {
        SplicedSvgGenerator svg;
        svg.setOutputDevice(device);
        // At the CSS pixel's resolution a browser shows it at its pixel size.
        svg.setResolution(96);
        // Size and view box agree, so one painter unit is one pixel: an 800-pixel picture has a
        // view box 800 units wide.
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(), size));
        svg.setTitle(title);
        paintOnWhite(svg, size, drawNet);
        // Asked only after paintOnWhite() has returned, because its painter's destructor ends the
        // drawing and lets the generator finish.
        return !svg.failed();
    } else {
        // One point per pixel: the page is the picture.
        QPdfWriter pdf(device);
        // At 72 dots per inch one painter unit is one point, the unit the page size is given in.
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(QSizeF(size), QPageSize::Point));
        // A margin would move the painter's origin inwards and push the far edges of the picture
        // off the page.
        pdf.setPageMargins(QMarginsF());
        pdf.setTitle(title);
        pdf.setCreator(QCoreApplication::applicationName());
        paintOnWhite(pdf, size, drawNet);
    }
    return true;
}

bool FigureExport::exportWindowFigure(MdiChild *child)
{
    QStringList filterTexts;
    // The order shown to the user; the texts are looked up by enum value, so it need not follow
    // the enum. The first one is preselected.
    for (Format format : { Svg, Pdf, Png })
        filterTexts << QCoreApplication::translate(filterContext, filters[format]);
    QString chosenFilter = filterTexts.first();
    const QString answer = QFileDialog::getSaveFileName(
        child, QCoreApplication::translate(filterContext, "导出图形"), child->suggestedFileName(),
        filterTexts.join(QStringLiteral(";;")), &chosenFilter);
    // Stays SVG if the dialog hands back a filter text that matches none of ours.
    Format format = Svg;
    for (Format candidate : { Png, Svg, Pdf }) {
        if (chosenFilter == QCoreApplication::translate(filterContext, filters[candidate]))
            format = candidate;
    }
    const QString path = completedSaveName(child, answer, { suffix(format) });
    if (path.isEmpty())
        return false;
    // Outside the block, so that it outlives the progress display, which is gone before a warning
    // can appear.
    QByteArray figure;
    {
        const QSize size = child->size();
        const QString title = child->document().baseInfo.ProjectName;
        LongWorkProgress progress(child->window(),
                                  QCoreApplication::translate(filterContext, "正在绘制图形…"),
                                  child->document());
        child->drawWithProgress(progress, [&figure, format, size, &title](NetDrawing &drawing) {
            figure = render(
                format, size,
                [&drawing](QPainter *painter, double radius) { drawing.drawNet(painter, radius); },
                title);
        });
    }
    // The reason shown for an empty figure, for which the && below skips the write.
    QString reason = QCoreApplication::translate(filterContext, "图形未能生成");
    if (!figure.isEmpty() && writeOutputFile(path, figure, &reason))
        return true;
    PlainWarning::warn(child->window(),
                       QCoreApplication::translate(filterContext, "无法写入文件%1：%2")
                           .arg(QDir::toNativeSeparators(path), reason));
    return false;
}
