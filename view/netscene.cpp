/*
 * Takes the copy of a document that a drawing works from, and counts its marks by one rule for
 * both the document and the copy.
 */
#include "view/netscene.h"

#include "core/datacenter.h"
#include "core/judgezone.h"

NetScene::NetScene(const DataCenter &document)
    : baseInfo(document.baseInfo), analysisOff(document.analysisOff), slope(document.slope),
      planes(document.planes), wedges(document.wedges)
{
    // Filled while still writable, then kept as a pointer to const, so copies of the scene share
    // one unchanging object.
    auto copiedZones = std::make_shared<JudgeZone>();
    copiedZones->copyShape(document.judgeZone);
    zones = std::move(copiedZones);
}

namespace {
int marks(const QList<StructuralPlane> &planes, const QList<StructuralPlane> &wedges,
          bool analysisOff)
{
    // With 3 planes and 3 wedges this gives 6, or 3 when analysis is off.
    return planes.size() + (analysisOff ? 0 : wedges.size());
}
} // namespace

int NetScene::markCount(const DataCenter &document)
{
    return marks(document.planes, document.wedges, document.analysisOff);
}

int NetScene::markCount() const
{
    return marks(planes, wedges, analysisOff);
}
