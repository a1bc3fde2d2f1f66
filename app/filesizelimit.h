#pragma once

// A write past the user's file-size limit (ulimit -f) would kill the process
// with SIGXFSZ; ignored, the write fails instead and the save reports it.
void ignoreFileSizeLimitSignal();
