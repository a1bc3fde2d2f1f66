#include "core/judgezone.h"

JudgeZone::JudgeZone(QObject *parent)
    : QObject(parent)
{
}

void JudgeZone::setModes(bool upper, bool circles, bool judgeTopple)
{
    upperMode = upper;
    bigCircle = circles;
    topple = judgeTopple;
}

void JudgeZone::buildCircleSlideZone(double, double, double) {}
void JudgeZone::buildPoleSlideZone(double, double, double) {}
void JudgeZone::buildCircleToppleZone(double, double, double) {}
void JudgeZone::buildPoleToppleZone(double, double, double) {}
void JudgeZone::paint(QPainter *, double, double) const {}
