// A library named like the DWG library that lacks its export.
#include <QtGlobal>

extern "C" Q_DECL_EXPORT int somethingElse()
{
    return 0;
}
