#pragma once

#include <QString>

struct StructuralPlane;

// Label texts of the net, shared by the screen drawing and the CAD writers.
// Angles carry one decimal, then every ".0" of the composed text is removed.
namespace NetLabels {

QString kindWord(const StructuralPlane &plane);

QString planeNumber(const StructuralPlane &plane);           // "3"
QString planeFull(const StructuralPlane &plane);             // "3(断层):120°∠45°"
QString slopeFull(const StructuralPlane &slope);             // "边坡:120°∠45°"
QString poleFull(const StructuralPlane &plane);              // "3:120°∠45°"
QString wedgeNumber(const StructuralPlane &wedge);           // "2×5"
QString wedgeFull(const StructuralPlane &wedge);             // "2×5:120°∠45°"

} // namespace NetLabels
