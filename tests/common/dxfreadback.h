#pragma once

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

// A DXF file as ezdxf reads it (tests/cad/read_dxf.py); empty when it cannot
// be read, or when the audit finds fault with it or has to repair it.
inline QJsonObject readDxfBack(const QString &path)
{
    QProcess reader;
    reader.start(QStringLiteral(STRELK_PYTHON),
                 { QStringLiteral(STRELK_SOURCE_DIR "/tests/cad/read_dxf.py"), path });
    if (!reader.waitForFinished(120000) || reader.exitCode() != 0) {
        qWarning() << reader.readAllStandardError();
        return {};
    }
    const QJsonObject drawing = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    if (!drawing.value(QLatin1String("errors")).toArray().isEmpty()
        || !drawing.value(QLatin1String("fixes")).toArray().isEmpty()) {
        qWarning() << "audit:" << drawing.value(QLatin1String("errors"))
                   << drawing.value(QLatin1String("fixes"));
        return {};
    }
    return drawing;
}
