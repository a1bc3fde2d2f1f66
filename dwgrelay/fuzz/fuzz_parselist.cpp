// libFuzzer target: ParseXml alone, without the encoder, for a high rate.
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
    cad.ParseXml(text, drawing);
    return 0;
}
