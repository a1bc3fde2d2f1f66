#include "core/datacenter.h"

#include <QDateTime>

DataCenter::DataCenter(QObject *parent)
    : QObject(parent)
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
}

void DataCenter::recalculate()
{
    analysisTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (analysisOff)
        return;
}

void DataCenter::computeSlopeGeometry() {}
void DataCenter::computePlaneGeometry() {}
bool DataCenter::readDocument(QIODevice *) { return false; }
bool DataCenter::writeDocument(QIODevice *) { return true; }
bool DataCenter::writeReport(QIODevice *, const QImage &) { return true; }
void DataCenter::buildResultTexts() {}
