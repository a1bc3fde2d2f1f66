#include "core/datacenter.h"

bool DataCenter::writeDxf(const QString &) { return false; }
bool DataCenter::copyToDwg(const QString &) { return false; }
