#pragma once

#include "core/baseinfo.h"
#include "core/judgezone.h"
#include "core/progresscounter.h"
#include "core/structuralplane.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

class EncodedText;
class QIODevice;
class QXmlStreamWriter;

// Everything that belongs to one document: settings, slope, planes, the
// derived wedge lines and verdicts, the critical zones and the CAD options.
class DataCenter : public QObject
{
    Q_OBJECT

public:
    explicit DataCenter(QObject *parent = nullptr);

    void recalculate();
    void computeSlopeGeometry();
    void computePlaneGeometry();

    bool readDocument(QIODevice *device);
    bool writeDocument(QIODevice *device);
    bool writeReport(QIODevice *device, const QImage &picture);
    // The report's lines on the slope and the analysis settings: slope,
    // hemisphere, representation, sliding and toppling criteria.
    QStringList settingLines() const;
    void buildResultTexts();

    // CAD output, written by the CAD writers in cad/.
    bool writeDxf(const QString &path);
    // The DXF file's bytes, in its code page.
    QByteArray dxfDrawing() const;
    // The same bytes written to `device` as they are made; false when a
    // write failed.
    bool writeDxfDrawing(QIODevice *device) const;
    // The entity list handed to the DWG library, as UTF-8 XML.
    QByteArray entityList() const;
    bool copyToDwg(const QString &path, QString *failure = nullptr);
    int writeDxfGreatCircles(EncodedText &out, int handle, int radius, double textHeight) const;
    int writeDxfPoles(EncodedText &out, int handle, int radius, double textHeight) const;
    void writeXmlGreatCircles(QXmlStreamWriter &writer, EncodedText &list, int radius,
                              double textHeight) const;
    void writeXmlPoles(QXmlStreamWriter &writer, EncodedText &list, int radius,
                       double textHeight) const;

    BaseInfo baseInfo;
    bool analysisOff = true;
    StructuralPlane slope;
    QList<StructuralPlane> planes;
    QList<StructuralPlane> wedges;
    std::array<QString, 3> resultTexts;
    JudgeZone judgeZone;
    QString analysisTime = QStringLiteral("2023");
    QMap<int, QString> stateTexts;
    qint32 cadRadius = 20;
    qint32 cadTextHeight = 5;
    std::array<qint32, 3> cadColors { { 5, 6, 1 } };

    // Counts the edits of the document, also those that leave it unmodified
    // (analysis, hemisphere, toppling), so views rebuild only after a change.
    quint64 revision() const { return m_revision; }
    void markChanged() { ++m_revision; }

    // Long loops (wedge lines, report, CAD drawings, result rows) tell this
    // callback how far they have come; none is set by default.
    void setProgressCallback(ProgressCallback callback) { m_progress = std::move(callback); }
    const ProgressCallback &progressCallback() const { return m_progress; }

    // Id of the wedge line of two planes: 100 x first id + second id,
    // saturated to the 32-bit range for ids no dialog can produce.
    static qint32 wedgeId(qint32 firstId, qint32 secondId);

private:
    void fillStateTexts();
    void buildWedges();
    void computeApparentDips();
    void judgePlanes();
    void judgeWedges();
    QString verdictText(const StructuralPlane &record) const;

    quint64 m_revision = 0;
    ProgressCallback m_progress;
};
