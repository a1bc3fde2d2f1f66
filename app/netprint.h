#pragma once

#include "view/netpicture.h"

#include <QStringList>

class DataCenter;
class QPrinter;

// One printed page of a document: the project name, the slope and the
// criteria lines above the net, which is drawn as the window's picture and
// scaled to the rest of the page.
class NetPrint
{
public:
    static QStringList headingLines(const DataCenter &document);

    // False when the printer could not start the page.
    static bool print(QPrinter &printer, const DataCenter &document, QSize pictureSize,
                      const NetPicture::DrawNet &drawNet);
};
