// libFuzzer target: ParseXml alone, without the encoder, for a high rate.
#include "dwgrelay/relay/classcad.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    dwg::Drawing drawing;
    const ACadLib::ClassCad cad;
    cad.InitCaddoc(drawing);
    cad.ParseXml(text, drawing);
    return 0;
}
