#ifndef DWGRELAY_TEST_DOCUMENTS_H
#define DWGRELAY_TEST_DOCUMENTS_H

#include "core/datacenter.h"

// What the program does before a CAD copy: the geometry, analysis on, and
// the radius and text height the CAD dialog asks for.
inline void analyseForCad(DataCenter &data, int cadRadius, int cadTextHeight)
{
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
    data.analysisOff = false;
    data.recalculate();
    data.cadRadius = cadRadius;
    data.cadTextHeight = cadTextHeight;
}

// Analysed documents as a user builds them: a slope and eight planes of
// every kind, with names that need escaping.
inline void fillEightPlanes(DataCenter &data, bool bigCircle, int showMark)
{
    data.baseInfo.ProjectName = QStringLiteral("边坡 & <东>");
    data.baseInfo.UpperMode = false;
    data.baseInfo.BigCircle = bigCircle;
    data.baseInfo.ShowMark = qint16(showMark);
    data.baseInfo.Topple = true;
    data.slope.direction = 120;
    data.slope.angle = 60;
    const struct
    {
        double direction, angle;
        int type;
        const char *notes;
    } planes[] = {
        { 110, 40, Joint, "J1" },    { 160, 55, Bedding, "层理 & <b>" }, { 70, 50, Fault, "F2.0" },
        { 300, 70, Joint, "" },      { 135, 35, Joint, "J5" },           { 20, 80, Bedding, "" },
        { 95, 62.5, Fault, "断层" }, { 250, 25, Joint, "J8" },
    };
    int id = 1;
    for (const auto &p : planes) {
        StructuralPlane plane;
        plane.id = id++;
        plane.direction = p.direction;
        plane.angle = p.angle;
        plane.type = p.type;
        plane.notes = QString::fromUtf8(p.notes);
        data.planes.append(plane);
    }
    analyseForCad(data, 50, 4);
}

inline void fillEmpty(DataCenter &data, bool bigCircle, int showMark)
{
    data.baseInfo.BigCircle = bigCircle;
    data.baseInfo.ShowMark = qint16(showMark);
    data.slope.direction = 45;
    data.slope.angle = 50;
    analyseForCad(data, 20, 5);
}

#endif
