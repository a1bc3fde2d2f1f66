// libFuzzer target: the document reader alone.
#include "fuzz/fuzzmain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return runFuzzTarget(FuzzTargets::documentReader, data, size);
}
