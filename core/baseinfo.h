/*
 * Holds settings without checking them; a new object starts from the defaults given here, with an
 * empty project name.
 */
#pragma once

#include <QString>
#include <QtGlobal>

// The project-wide settings of one document.
struct BaseInfo
{
    QString ProjectName;
    bool UpperMode = true;
    bool BigCircle = true;
    qint16 ShowMark = 1;
    double IncludedAnglePlanar = 30.0;
    double FrictionAnglePlanar = 27.0;
    bool Topple = false;
    double IncludedAngleTopple = 20.0;
    double FrictionAngleTopple = 30.0;
};
