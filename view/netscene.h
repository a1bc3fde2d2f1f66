#pragma once

#include "core/baseinfo.h"
#include "core/structuralplane.h"

#include <QList>

#include <memory>

class DataCenter;
class JudgeZone;

// What one drawing of the net reads from a document, held by value so that
// it can be drawn on another thread while the document is edited. The
// record lists are shared with the document until either side changes them.
struct NetScene
{
    explicit NetScene(const DataCenter &document);

    // Planes, and wedges in analysis mode: what the cost of a drawing grows with.
    static int markCount(const DataCenter &document);
    int markCount() const;

    BaseInfo baseInfo;
    bool analysisOff = true;
    StructuralPlane slope;
    QList<StructuralPlane> planes;
    QList<StructuralPlane> wedges;
    std::shared_ptr<const JudgeZone> zones;
};
