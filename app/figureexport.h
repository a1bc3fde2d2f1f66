#pragma once

#include "view/netpicture.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class MdiChild;
class QIODevice;
class QWidget;

// The net as a figure file: a PNG bitmap, or SVG and PDF drawings whose
// labels stay text. Every format is painted by the net painter onto its own
// device, laid out as the copied picture.
class FigureExport
{
public:
    enum Format { Png, Svg, Pdf };

    // The format of a lower-case name ("png", "svg", "pdf"); false for others.
    static bool formatOfName(const QString &name, Format *format);
    static QString suffix(Format format);

    // The net as the copied picture: a 32-bit ARGB image of `size`.
    static QImage image(QSize size, const NetPicture::DrawNet &drawNet);
    // The figure's bytes: `size` pixels (points in a PDF) on white; empty when
    // the figure could not be made.
    static QByteArray render(Format format, QSize size, const NetPicture::DrawNet &drawNet,
                             const QString &title);
    // The same bytes written to `device` as they are made; false when the
    // figure could not be made and what was written must be dropped.
    static bool write(QIODevice *device, Format format, QSize size,
                      const NetPicture::DrawNet &drawNet, const QString &title);

    // Asks for a file and writes the window's picture (the copied picture's
    // size, modes and style) in the format of the chosen filter. Shows any
    // failure; false when cancelled or failed.
    static bool exportWindowFigure(MdiChild *child);
};
