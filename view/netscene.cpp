#include "view/netscene.h"

#include "core/datacenter.h"
#include "core/judgezone.h"

NetScene::NetScene(const DataCenter &document)
    : baseInfo(document.baseInfo), analysisOff(document.analysisOff), slope(document.slope),
      planes(document.planes), wedges(document.wedges)
{
    auto copiedZones = std::make_shared<JudgeZone>();
    copiedZones->copyShape(document.judgeZone);
    zones = std::move(copiedZones);
}

int NetScene::markCount(const DataCenter &document)
{
    return document.planes.size() + (document.analysisOff ? 0 : document.wedges.size());
}
