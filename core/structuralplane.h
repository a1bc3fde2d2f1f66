#pragma once

#include "core/arcgeometry.h"
#include "core/planekind.h"

#include <QString>
#include <QtGlobal>

#include <array>

// One slope face, structural plane or wedge line. For a wedge line
// `direction` and `angle` hold the trend and plunge of the line.
struct StructuralPlane
{
    qint32 id = -1;
    double direction = -1.0;
    double angle = -1.0;
    double apparentDip = -1.0;
    double slopeApparentDip = -1.0;
    double directionDiff = 360.0;
    ArcGeometry geometry;
    std::array<double, 3> normal { { 0.0, 0.0, 0.0 } }; // east, north, up
    qint32 type = Joint;
    bool calculated = false;
    bool highlighted = false;
    qint32 state = NotEvaluated;
    QString notes;
};
