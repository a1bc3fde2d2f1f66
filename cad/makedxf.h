#pragma once

#include "cad/cadsink.h"
#include "cad/encodedtext.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// Writes the DXF drawing record by record. Each entity writer takes the last
// handle used and returns the last handle it used, so that the entities of a
// file carry consecutive handles.
class MakeDxf : public QObject
{
    Q_OBJECT

public:
    // The head template's own handles end at 36.
    static constexpr int lastTemplateHandle = 0x36;

    explicit MakeDxf(QObject *parent = nullptr);

    // The drawing's text in its code page, 936 (GBK), as $DWGCODEPAGE declares.
    static QByteArray encode(const QString &text);

    // The templates; `lastHandle` is the handle of the last entity of the file.
    bool writeHead(QTextStream &out, int lastHandle) const;
    bool writeEnd(QTextStream &out, int lastHandle) const;

    int writeArc(QTextStream &out, int handle, double x, double y, double radius, double startAngle,
                 double endAngle, int type, int colour, double scale) const;
    int writeCircle(QTextStream &out, int handle, double x, double y, double radius, int type,
                    int colour, double scale) const;
    int writeLine(QTextStream &out, int handle, double x1, double y1, double x2, double y2,
                  int type, double scale) const;
    int writeCross(QTextStream &out, int handle, double x, double y, int radius) const;
    int writePolylineHeader(QTextStream &out, int handle, int vertexCount, int type,
                            double scale) const;
    void writeVertex(QTextStream &out, double x, double y) const;
    int writeText(QTextStream &out, int handle, double x, double y, double height,
                  const QString &string, int horizontal, int vertical, double rotation) const;
    int writeCompass(QTextStream &out, int handle, int radius, double textHeight) const;
};

// Feeds the entities of a drawing to a MakeDxf, threading the handle.
class DxfSink : public CadSink
{
public:
    DxfSink(QTextStream &out, int lastHandle);
    // Writes to `text`, encoded in the file's code page between entities.
    DxfSink(EncodedText &text, int lastHandle);

    int lastHandle() const { return handle; }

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

    MakeDxf dxf;
    QTextStream &out;
    EncodedText *chunked = nullptr;
    int handle;
};
