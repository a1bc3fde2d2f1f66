#include "classcad.h"

#include <QtGlobal>
#include <new>

namespace {

// Longest path a Windows program can hand over, terminator included.
constexpr int MaxPathUnits = 32768;

} // namespace

// The one export: the output path as null-terminated UTF-16; true when the
// DWG file was written. Nothing may escape across the C boundary.
extern "C" Q_DECL_EXPORT bool writeDwg(const char16_t *path)
{
    if (!path)
        return false;
    int length = 0;
    while (length < MaxPathUnits && path[length] != 0)
        ++length;
    if (length == MaxPathUnits)
        return false;
    try {
        const ACadLib::ClassCad cad;
        return cad.write(QString::fromUtf16(path, length));
    } catch (...) {
        return false;
    }
}
