#ifndef ACADLIB_CLASSCAD_H
#define ACADLIB_CLASSCAD_H

#include "dwgrelay/drawing.h"

#include <QByteArray>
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
    // The same for the text that `utf8` holds, read as the clipboard's text.
    bool ParseXml(const QByteArray &utf8, dwg::Drawing &drawing) const;

    // Limits on what a list may ask for; anything larger is refused. They
    // are the most the program writes for a document it accepts: at most
    // 1000 planes, so 499,500 wedges, in a file of at most 16 MiB whose texts
    // hold at most 65,536 characters each. Great circles with full labels
    // write the most: the frame, the slope, per plane an arc, a circle and a
    // text, per wedge two lines and a text, and the zones.
    static constexpr int MaxPlanes = 1000;
    static constexpr int MaxWedges = MaxPlanes * (MaxPlanes - 1) / 2;
    // Entities plus vertices, a line counting 3: the frame 128, the slope 2,
    // the zones fewer than 1010.
    static constexpr int MaxObjects = 128 + 2 + 3 * MaxPlanes + 7 * MaxWedges + 1010;
    // UTF-16 units, every number at most 13 characters ("-1.23457e+308"),
    // every integer 11: a line takes 202, a circle 195, an arc 244, a text 187
    // and its label, a polyline 104 and 53 per point. Declaration and root 76,
    // frame 10,341, slope with its label 1,057, zones 53,807 (1000 points);
    // a plane with its label 1,263 and the note, a wedge with its label (at
    // most 26) 617. Notes together hold at most
    // the file's 16 MiB, each byte at most six units ('"' in the file,
    // "&quot;" in the list). About 410 M units: a QString holds it.
    static constexpr int MaxTextLength
        = 76 + 10341 + 1057 + 53807 + 1263 * MaxPlanes + 617 * MaxWedges + 6 * 16 * 1024 * 1024;
    // One label, UTF-16 units. The longest label the program writes is a
    // plane's, "id(note):direction°∠dip°": an id of at most 11 characters, a
    // note of at most 65,536 (the most a document file may hold), two angles
    // of at most 310 (the largest finite numbers, shown whole) and 6 more.
    static constexpr int MaxStringLength = 11 + 65536 + 2 * 310 + 6;
};

// Writes `bytes` as a fresh file at `path`: whatever stands at that path is
// replaced rather than written through, and a failed write changes nothing.
bool writeFresh(const QString &path, const QByteArray &bytes);

} // namespace ACadLib

#endif
