/*
 * Turns the document's slope, planes and settings into wedge lines, apparent dips, critical zones
 * and a state code per record. recalculate() drives the pass over the shared baseInfo, slope,
 * planes and wedges. Wedges come first because the dip step loops over them, and the judging loops
 * come last because they compare against the apparent dips. The verdicts are worked out from
 * baseInfo directly, not from the zones in judgeZone.
 */
#include "core/datacenter.h"

#include "core/stereonetgeometry.h"

#include <QDateTime>

#include <limits>

using Stereonet::angleEpsilon;

DataCenter::DataCenter(QObject *parent) : QObject(parent)
{
    baseInfo.ProjectName = tr("某工程调绘点1");
    slope.id = 0;
    slope.direction = 0.0;
    slope.angle = 45.0;
    slope.apparentDip = 45.0;
    slope.type = Slope;
    planes.clear();
    wedges.clear();
    computeSlopeGeometry();
    fillStateTexts();
}

void DataCenter::fillStateTexts()
{
    // tr() resolves at the moment of the call, so a translator installed later does not change
    // texts already in the map.
    stateTexts.clear();
    stateTexts.insert(StableOpposite, tr("倾向与边坡反向，状态为稳定"));
    stateTexts.insert(StableSteeper, tr("倾角陡于边坡换算倾角，状态为稳定"));
    stateTexts.insert(StableBelowFriction,
                      tr("倾角缓于边坡换算倾角，但倾角小于摩擦角%1°，状态为稳定"));
    // This text holds %2 without a %1. QString::arg fills the lowest-numbered marker present, so a
    // single arg() call still fills it.
    stateTexts.insert(StableOutsideWindow,
                      tr("倾角缓于边坡换算倾角，但与边坡的倾夹角大于%2°，状态为稳定"));
    stateTexts.insert(
        StableOutsideWindowAboveFriction,
        tr("倾角缓于边坡换算倾角且大于摩擦角%1°，但与边坡的倾夹角大于%2°，状态为稳定"));
    stateTexts.insert(Unstable, tr("倾角缓于边坡换算倾角，状态为不稳定"));
    stateTexts.insert(UnstableAboveFriction,
                      tr("倾角缓于边坡换算倾角且大于摩擦角%1°，状态为不稳定"));
    stateTexts.insert(UnstableInWindow,
                      tr("倾角缓于边坡换算倾角，倾向与边坡的倾夹角小于%1°，状态为不稳定"));
    stateTexts.insert(
        UnstableInWindowAboveFriction,
        tr("倾角缓于边坡换算倾角且大于摩擦角%1°，倾向与边坡的倾夹角小于%2°，状态为不稳定"));
    stateTexts.insert(Toppling, tr("倾向与边坡反向且二者夹角大于等于120°，倾倒破坏"));
}

qint32 DataCenter::wedgeId(qint32 firstId, qint32 secondId)
{
    // The sum is formed in 64 bits so that it cannot overflow before it is clamped: ids 3 and 12
    // give 312, while a first id of 30,000,000 would give 3 billion and is held at 2,147,483,647.
    const qint64 id = 100 * qint64(firstId) + qint64(secondId);
    return qint32(qBound(qint64(std::numeric_limits<qint32>::min()), id,
                         qint64(std::numeric_limits<qint32>::max())));
}

void DataCenter::computeSlopeGeometry()
{
    // A slope marked calculated keeps its stored geometry; whoever changes its angles or the
    // hemisphere must clear the flag to get a new projection.
    if (!slope.calculated)
        Stereonet::validateAndProject(slope, baseInfo.UpperMode);
}

void DataCenter::computePlaneGeometry()
{
    for (StructuralPlane &plane : planes) {
        if (!plane.calculated)
            Stereonet::validateAndProject(plane, baseInfo.UpperMode);
    }
}

void DataCenter::recalculate()
{
    analysisTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // With the analysis off, only the time stamp moves on; wedges, zones and verdicts stay as the
    // last full pass left them.
    if (analysisOff)
        return;

    buildWedges();
    computeApparentDips();

    judgeZone.setModes(baseInfo.UpperMode, baseInfo.BigCircle, baseInfo.Topple);
    if (baseInfo.BigCircle) {
        judgeZone.buildCircleSlideZone(slope.angle, baseInfo.IncludedAnglePlanar,
                                       baseInfo.FrictionAnglePlanar);
        judgeZone.buildCircleToppleZone(slope.angle, baseInfo.IncludedAngleTopple,
                                        baseInfo.FrictionAngleTopple);
    } else {
        judgeZone.buildPoleSlideZone(slope.angle, baseInfo.IncludedAnglePlanar,
                                     baseInfo.FrictionAnglePlanar);
        judgeZone.buildPoleToppleZone(slope.angle, baseInfo.IncludedAngleTopple,
                                      baseInfo.FrictionAngleTopple);
    }

    judgePlanes();
    judgeWedges();
}

void DataCenter::buildWedges()
{
    wedges.clear();
    if (planes.size() < 2)
        return;
    for (StructuralPlane &plane : planes)
        plane.normal = Stereonet::planeNormal(plane.direction, plane.angle);

    const int count = planes.size();
    // Counts pairs, so 4 planes make 6 steps. The product is taken in 64 bits because count *
    // (count - 1) passes the 32-bit range at about 46,000 planes.
    ProgressCounter progress(m_progress, qint64(count) * (count - 1) / 2);
    for (int i = 0; i < count - 1; ++i) {
        for (int j = i + 1; j < count; ++j) {
            progress.advance();
            double trend = 0.0;
            double plunge = 0.0;
            if (!Stereonet::intersectionLine(planes.at(i).normal, planes.at(j).normal, &trend,
                                             &plunge))
                continue;
            // Trend and plunge take the places of direction and angle, so a wedge line goes
            // through the same projection and dip functions as a plane.
            StructuralPlane wedge;
            wedge.id = wedgeId(planes.at(i).id, planes.at(j).id);
            wedge.direction = trend;
            wedge.angle = plunge;
            Stereonet::validateAndProject(wedge, baseInfo.UpperMode);
            wedges.append(wedge);
        }
    }
}

void DataCenter::computeApparentDips()
{
    slope.apparentDip = slope.angle;
    slope.slopeApparentDip = slope.angle;
    for (StructuralPlane &plane : planes)
        Stereonet::computeApparentDips(plane, slope);
    ProgressCounter progress(m_progress, wedges.size());
    for (StructuralPlane &wedge : wedges) {
        progress.advance();
        Stereonet::computeApparentDips(wedge, slope);
    }
}

void DataCenter::judgePlanes()
{
    const double included = baseInfo.IncludedAnglePlanar;
    const double friction = baseInfo.FrictionAnglePlanar;
    const double toppleFriction = baseInfo.FrictionAngleTopple;
    const bool noFriction = friction < angleEpsilon;
    // The tests run from the slope outwards and the first match decides. With c 40, friction 30,
    // included 20 and d 10, a dip of 45 is StableSteeper, 25 is StableBelowFriction and 35 is
    // UnstableInWindowAboveFriction; at d 25 the last becomes StableOutsideWindowAboveFriction.
    // The epsilon makes a dip equal to c stable and a d equal to the included angle unstable.
    for (StructuralPlane &plane : planes) {
        const double c = plane.slopeApparentDip;
        const double d = plane.directionDiff;
        const double dip = plane.angle;
        if (c < 0.0) {
            // The 160 and 30 degree limits are fixed parts of the verdict,
            // independent of the toppling zone's included angle.
            const bool topples = baseInfo.Topple && d + angleEpsilon > 160.0 && -c > 30.0
                && dip > toppleFriction + 90.0 - (-c) - angleEpsilon;
            // With d 170, c -60 and a toppling friction angle of 30, the dip must exceed 30 + 90 -
            // 60 = 60 degrees: 70 topples, 50 does not.
            plane.state = topples ? Toppling : StableOpposite;
        } else if (dip > c - angleEpsilon) {
            plane.state = StableSteeper;
        } else if (dip < friction - angleEpsilon) {
            plane.state = StableBelowFriction;
        } else if (d > included + angleEpsilon) {
            plane.state = noFriction ? StableOutsideWindow : StableOutsideWindowAboveFriction;
        } else if (included > 89.99999) {
            plane.state = noFriction ? Unstable : UnstableAboveFriction;
        } else {
            plane.state = noFriction ? UnstableInWindow : UnstableInWindowAboveFriction;
        }
    }
}

void DataCenter::judgeWedges()
{
    const double friction = baseInfo.FrictionAnglePlanar;
    for (StructuralPlane &wedge : wedges) {
        // Wedges get neither the included-angle test nor the toppling test; direction counts only
        // through the sign and size of c.
        const double c = wedge.slopeApparentDip;
        const double plunge = wedge.angle;
        if (c < 0.0)
            wedge.state = StableOpposite;
        else if (plunge > c - angleEpsilon)
            wedge.state = StableSteeper;
        else if (plunge < friction - angleEpsilon)
            wedge.state = StableBelowFriction;
        else if (friction < angleEpsilon || friction > 89.99999)
            wedge.state = Unstable;
        else
            wedge.state = UnstableAboveFriction;
    }
}
