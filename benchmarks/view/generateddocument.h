#pragma once

#include "core/datacenter.h"

#include <random>

// A document of `count` planes of every kind at attitudes drawn from a fixed
// seed, so that each run measures the same pictures, wedges and rows.
inline void loadGeneratedPlanes(DataCenter &data, int count, bool analysed)
{
    std::mt19937 random(20231216);
    std::uniform_int_distribution<int> direction(0, 359);
    std::uniform_int_distribution<int> angle(5, 89);
    data.slope.direction = 135;
    data.slope.angle = 62;
    data.slope.calculated = false;
    data.baseInfo.Topple = true;
    data.baseInfo.ShowMark = 3;
    data.planes.clear();
    for (int id = 1; id <= count; ++id) {
        StructuralPlane plane;
        plane.id = id;
        plane.type = 2 + id % 3;
        plane.direction = direction(random);
        plane.angle = angle(random);
        data.planes << plane;
    }
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
    data.analysisOff = !analysed;
    data.recalculate();
    data.markChanged();
}
