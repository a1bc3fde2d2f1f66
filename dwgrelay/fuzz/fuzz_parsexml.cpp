// libFuzzer target: any clipboard text through ParseXml and, when it
// converts, through the DWG encoder.
#include "dwgrelay/dwgfilewriter.h"
#include "dwgrelay/relay/classcad.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The clipboard's text as the library reads it: UTF-8.
    const QByteArray text
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    dwg::Drawing drawing;
    const ACadLib::ClassCad cad;
    cad.InitCaddoc(drawing);
    if (cad.ParseXml(text, drawing)) {
        const QByteArray bytes = dwg::encodeDrawing(drawing);
        if (bytes.isEmpty())
            __builtin_trap();
    }
    return 0;
}
