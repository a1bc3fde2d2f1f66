#pragma once

#include <QByteArray>
#include <QString>

// What the fuzz programs run on one input; the replay test runs the same.
// Each returns the first broken invariant, or an empty string.
namespace FuzzTargets {

// A document file as the program takes it: read, project, analyse, draw,
// save, read the save and save again, report, DXF and DWG entity list.
QString documentPath(const QByteArray &input);

// The document reader alone.
QString documentReader(const QByteArray &input);

// The DXF as lines: code and value alternate, every code an integer, no
// control character inside a line, one EOF at the end, and as many entities
// as the entity list holds.
QString checkDxf(const QByteArray &dxf, int expectedEntities);

} // namespace FuzzTargets
