/*
 * Parses the program's XML entity list into plain ListEntity records with Qt's pull reader, giving
 * the tests an expectation that owes nothing to the library's own converter. Each child of the
 * root becomes one record, in document order, and its children fill the fields. Values go in
 * unchecked: a number that does not parse reads as 0, and an absent element leaves the field's
 * default.
 */
#ifndef DWGRELAY_TEST_ENTITYLIST_H
#define DWGRELAY_TEST_ENTITYLIST_H

#include <QPointF>
#include <QString>
#include <QVector>
#include <QXmlStreamReader>

// The entity list read on its own terms, as the program wrote it: what the
// drawing must hold, element by element.
struct ListEntity
{
    QString element; // line, polyline, circle, arc, text
    QVector<QPointF> points;
    QPointF center;
    double radius = 0, a1 = 0, a2 = 0;
    // 256 is the colour index for "by layer"; a text keeps it because its element carries no
    // Property.
    int type = 0, colour = 256;
    double scale = 1;
    QString txt;
    double height = 0, rotate = 0;
    int h = 0, v = 0;
};

inline QVector<ListEntity> readEntityList(const QString &text)
{
    QVector<ListEntity> list;
    QXmlStreamReader xml(text);
    xml.readNextStartElement();
    while (xml.readNextStartElement()) {
        ListEntity e;
        e.element = xml.name().toString();
        while (xml.readNextStartElement()) {
            const QXmlStreamAttributes a = xml.attributes();
            const QStringRef n = xml.name();
            if (n == QLatin1String("Point")) {
                e.points.append(QPointF(a.value("x").toDouble(), a.value("y").toDouble()));
            } else if (n == QLatin1String("Center")) {
                e.center = QPointF(a.value("x0").toDouble(), a.value("y0").toDouble());
            } else if (n == QLatin1String("Angle")) {
                e.a1 = a.value("a1").toDouble();
                e.a2 = a.value("a2").toDouble();
            } else if (n == QLatin1String("Property")) {
                e.type = a.value("type").toInt();
                e.colour = a.value("color").toInt();
                e.scale = a.value("scale").toDouble();
            } else if (n == QLatin1String("Align")) {
                e.h = a.value("H").toInt();
                e.v = a.value("V").toInt();
                e.rotate = a.value("rotate").toDouble();
            } else if (n == QLatin1String("Radius")) {
                e.radius = xml.readElementText().toDouble();
                // readElementText already stands on the end tag, so falling through to
                // skipCurrentElement would swallow the rest of the parent element.
                continue;
            } else if (n == QLatin1String("Txt")) {
                e.txt = xml.readElementText();
                continue;
            } else if (n == QLatin1String("Height")) {
                e.height = xml.readElementText().toDouble();
                continue;
            }
            xml.skipCurrentElement();
        }
        list.append(e);
    }
    return list;
}

#endif
