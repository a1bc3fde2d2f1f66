#pragma once

#include <QByteArray>
#include <QtGlobal>

// A well-formed document of exactly `size` bytes: comments, each far below
// the text limit, fill it up to one plane noted "last" at the very end.
inline QByteArray documentOfSize(qint64 size)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DipData>\n";
    const QByteArray tail
        = "<Dips><Dip id=\"1\" direction=\"10\" angle=\"40\" notes=\"last\"/></Dips>\n"
          "</DipData>\n";
    const qint64 fill = size - head.size() - tail.size();
    const qint64 frame = 8; // "<!--", "-->" and a line break
    const qint64 longestComment = 60000;
    const qint64 comments = (fill + frame + longestComment - 1) / (frame + longestComment);
    qint64 text = fill - frame * comments;
    QByteArray document = head;
    document.reserve(int(size));
    for (qint64 i = 0; i < comments; ++i) {
        const qint64 length = qMin(text, longestComment);
        document += "<!--" + QByteArray(int(length), 'c') + "-->\n";
        text -= length;
    }
    return document + tail;
}
