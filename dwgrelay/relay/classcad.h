#ifndef ACADLIB_CLASSCAD_H
#define ACADLIB_CLASSCAD_H

#include "dwgrelay/drawing.h"

#include <QString>

namespace ACadLib {

// Turns the program's XML entity list into a DWG drawing. Stateless; one per
// call of writeDwg.
class ClassCad
{
public:
    // Reads the entity list from the clipboard and writes the drawing at
    // `path`. The file is written only after the whole list converted, and
    // is complete and closed on return; false leaves no new file behind.
    bool write(const QString &path) const;

    // Header values, text styles, line types and layer of the net drawing.
    bool InitCaddoc(dwg::Drawing &drawing) const;

    // Adds one entity per element of the list, in order. False when the text
    // is not a usable list; `drawing` may then hold part of it.
    bool ParseXml(const QString &text, dwg::Drawing &drawing) const;

    // Limits on what a list may ask for; anything larger is refused.
    static constexpr int MaxTextLength = 16 * 1024 * 1024; // UTF-16 units
    static constexpr int MaxObjects = 250000; // entities plus vertices
    // One label, UTF-16 units. The longest label the program writes is a
    // plane's, "id(note):direction°∠dip°": an id of at most 11 characters, a
    // note of at most 65,536 (the most a document file may hold), two angles
    // of at most 310 (the largest finite numbers, shown whole) and 6 more.
    static constexpr int MaxStringLength = 11 + 65536 + 2 * 310 + 6;
};

// Writes `bytes` as a fresh file at `path`: whatever stands at that path is
// removed rather than written through, and a failed write leaves no file.
bool writeFresh(const QString &path, const QByteArray &bytes);

} // namespace ACadLib

#endif
