/*
 * Sets SIGXFSZ to ignored for the whole process, threads included.
 */
#include "app/filesizelimit.h"

#include <csignal>

void ignoreFileSizeLimitSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
