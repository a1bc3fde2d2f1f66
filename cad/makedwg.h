#pragma once

#include "cad/cadsink.h"
#include "cad/encodedtext.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QXmlStreamWriter;

// Writes the XML entity list from which the DWG library builds its drawing,
// and binds that library. Angles go out in radians; there are no handles.
class MakeDwg : public QObject
{
    Q_OBJECT

public:
    explicit MakeDwg(QObject *parent = nullptr);

    void writeArc(QXmlStreamWriter &writer, double x, double y, double radius, double startAngle,
                  double endAngle, int type, int colour, double scale) const;
    void writeCircle(QXmlStreamWriter &writer, double x, double y, double radius, int type,
                     int colour, double scale) const;
    void writeLine(QXmlStreamWriter &writer, double x1, double y1, double x2, double y2, int type,
                   int colour, double scale) const;
    void writeCross(QXmlStreamWriter &writer, double x, double y, int radius) const;
    void writePolyline(QXmlStreamWriter &writer, const QVector<QPointF> &points, int type,
                       double scale) const;
    void writeText(QXmlStreamWriter &writer, double x, double y, double height,
                   const QString &string, int horizontal, int vertical, double rotation) const;
    void writeCompass(QXmlStreamWriter &writer, int radius, double textHeight) const;

    // The library needs no separate runtime on this platform.
    bool checkRuntime() const { return true; }

    // Loads "DwgRelay" (the program's own folder first, then the platform's
    // library search) and has it write the DWG file at `path` from the entity
    // list on the clipboard. On failure `failure` receives the message for the
    // user, or stays empty when the library ran and reported that it could
    // not write the file.
    bool callDwgLibrary(const QString &path, QString *failure = nullptr) const;
    // The places tried, in order; the overload below takes a list of its own.
    static QStringList libraryCandidates();
    bool callDwgLibrary(const QStringList &candidates, const QString &path, QString *failure) const;
};

// Feeds the entities of a drawing to a MakeDwg.
class XmlSink : public CadSink
{
public:
    explicit XmlSink(QXmlStreamWriter &writer);
    // For a writer on `text`'s string, encoding it between entities.
    XmlSink(QXmlStreamWriter &writer, EncodedText &text);

    void arc(QPointF centre, double radius, double startAngle, double endAngle, int type,
             int colour, double scale) override;
    void circle(QPointF centre, double radius, int type, int colour, double scale) override;
    void line(QPointF from, QPointF to, int type, int colour, double scale) override;
    void cross(QPointF centre, int radius) override;
    void polyline(const QVector<QPointF> &points, int type, double scale) override;
    void text(QPointF position, double height, const QString &string, int horizontal, int vertical,
              double rotation) override;

private:
    void entityEnded();

    MakeDwg dwg;
    QXmlStreamWriter &writer;
    EncodedText *chunked = nullptr;
};
