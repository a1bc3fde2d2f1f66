// libFuzzer target: a document file through the whole program path.
#include "fuzz/fuzzmain.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return runFuzzTarget(FuzzTargets::documentPath, data, size);
}
