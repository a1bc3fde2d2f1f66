/*
 * Turns a command line into output files. No document is read until run has accepted the
 * arguments; the documents are then exported one after another, and a failure does not stop the
 * rest. Each document is loaded and calculated once, then passed to writeOutput for each format,
 * which prepares the bytes or a writer callback and hands them to writeNamedOutput. Problems go
 * through fail, which prints them and sets the flag behind the exit status. The lists and the flag
 * are members that run does not clear, so use one object for one run.
 */
#include "app/batchexport.h"

#include "app/documentpath.h"
#include "app/figureexport.h"
#include "core/datacenter.h"
#include "core/drawingstyle.h"
#include "fileio/replacingfile.h"
#include "viewers/resulttextdialog.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {
// The formats and the suffix of each output, in the order of the help text.
const QStringList formatNames { QStringLiteral("report"), QStringLiteral("png"),
                                QStringLiteral("svg"),    QStringLiteral("pdf"),
                                QStringLiteral("dxf"),    QStringLiteral("dwg"),
                                QStringLiteral("txt") };

// The report is the exception to using the name as suffix: "report" gives ".html", while "png"
// gives ".png".
QString suffixOf(const QString &format)
{
    return format == QLatin1String("report") ? QStringLiteral(".html") : QLatin1Char('.') + format;
}

// Larger pictures would need gigabytes for one bitmap.
constexpr int largestSide = 10000;

// Copies what is left of `from` to `to` a block at a time. False when a
// read failed (`reason` says why) or a write did.
bool copyFile(QFile &from, QIODevice *to, QString *reason)
{
    // One block of 1 MiB is reused for the whole copy. It can start uninitialized because only the
    // bytes just read are written out.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = from.read(block.data(), block.size());
        if (read < 0) {
            *reason = from.errorString();
            return false;
        }
        if (read == 0)
            return true;
        // A short write counts as a failure too. `reason` stays untouched here, so the caller has
        // to find the cause at the device.
        if (to->write(block.constData(), read) != read)
            return false;
    }
}

void writeTo(FILE *stream, const QString &text)
{
    // The text is converted to the locale's encoding for the terminal, and flushed so that it
    // appears at once even when the stream is buffered.
    const QByteArray bytes = (text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}
} // namespace

bool BatchExport::isRequested(int argc, char **argv)
{
    // The count is tested first because argv[1] is no usable string without an argument. The
    // comparison is exact, so "--export=png" as a single argument does not match.
    return argc > 1
        && (std::strcmp(argv[1], "--export") == 0 || std::strcmp(argv[1], "--help") == 0);
}

void BatchExport::chooseHeadlessPlatform()
{
    // A variable that is set but empty counts as no choice. Qt reads it while constructing the
    // application object, so a later change would have no effect.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int BatchExport::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("写出每个文档（分析状态，使用文档保存的投影方式）的所选结果，"
           "文件名取文档的基本名。格式：%1")
            .arg(formatNames.join(QStringLiteral(", "))));
    const QCommandLineOption help(QStringLiteral("help"), tr("显示本帮助。"));
    const QCommandLineOption exportOption(QStringLiteral("export"),
                                          tr("要写出的格式，以逗号分隔。"),
                                          QStringLiteral("FORMAT[,FORMAT...]"));
    const QCommandLineOption folderOption(QStringLiteral("output-dir"),
                                          tr("写入此文件夹，而不是文档所在的文件夹。"),
                                          QStringLiteral("DIR"));
    const QCommandLineOption sizeOption(
        QStringLiteral("size"), tr("图片的宽和高（像素），默认1200x900。"), QStringLiteral("WxH"));
    parser.addOptions({ help, exportOption, folderOption, sizeOption });
    parser.addPositionalArgument(QStringLiteral("FILE.ovy"), tr("要导出的文档。"),
                                 QStringLiteral("FILE.ovy..."));

    // parse only reports errors, whereas process would print them and end the program itself; this
    // way the exit status stays with this method.
    if (!parser.parse(arguments)) {
        writeTo(stderr, parser.errorText());
        return UnusableArguments;
    }
    if (parser.isSet(help)) {
        writeTo(stdout, parser.helpText());
        return AllWritten;
    }

    // Without --export the value is empty and splits into one empty name, which is refused as
    // unknown. "PNG, png" is trimmed and lowered to a single "png" entry, so no output is written
    // twice.
    for (const QString &name : parser.value(exportOption).split(QLatin1Char(','))) {
        const QString format = name.trimmed().toLower();
        if (!formatNames.contains(format)) {
            writeTo(stderr,
                    tr("未知的格式：\"%1\"（可用：%2）")
                        .arg(name, formatNames.join(QStringLiteral(", "))));
            return UnusableArguments;
        }
        if (!m_formats.contains(format))
            m_formats << format;
    }
    if (parser.isSet(sizeOption)) {
        const QRegularExpressionMatch size
            = QRegularExpression(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"))
                  .match(parser.value(sizeOption));
        // After a failed match the captures are empty and convert to 0. At most five digits are
        // captured, so the conversion cannot overflow; "12000x900" matches the pattern but fails
        // the limit of 10000.
        const int width = size.captured(1).toInt(), height = size.captured(2).toInt();
        if (!size.hasMatch() || width < 1 || height < 1 || width > largestSide
            || height > largestSide) {
            writeTo(stderr,
                    tr("图片尺寸\"%1\"无效：应为宽x高，每边1至%2像素")
                        .arg(parser.value(sizeOption))
                        .arg(largestSide));
            return UnusableArguments;
        }
        m_size = QSize(width, height);
    }
    if (parser.isSet(folderOption)) {
        m_outputFolder = parser.value(folderOption);
        if (!QFileInfo(m_outputFolder).isDir()) {
            writeTo(stderr, tr("输出文件夹\"%1\"不存在").arg(m_outputFolder));
            return UnusableArguments;
        }
    }
    m_documents = parser.positionalArguments();
    if (m_documents.isEmpty()) {
        writeTo(stderr, tr("没有指定要导出的文档"));
        return UnusableArguments;
    }

    // All inputs are collected before the first export, because an output of an early document may
    // be a later document: a.ovy exported as txt would hit a listed a.txt. Paths that do not
    // resolve are left out, so the list holds no empty entry.
    for (const QString &file : m_documents) {
        const QString canonical = QFileInfo(file).canonicalFilePath();
        if (!canonical.isEmpty())
            m_inputPaths << canonical;
    }
    for (const QString &file : m_documents)
        exportDocument(file);
    return m_failed ? SomeFailed : AllWritten;
}

void BatchExport::exportDocument(const QString &file)
{
    const QFileInfo info(file);
    const DocumentPath::Kind kind = DocumentPath::kindOf(file);
    if (kind != DocumentPath::File) {
        fail(file, DocumentPath::problem(kind));
        return;
    }
    const QString folder
        = QDir(m_outputFolder.isEmpty() ? info.absolutePath() : m_outputFolder).absolutePath();
    const QString base = QDir(folder).filePath(info.completeBaseName());
    // The folder is resolved so that two routes to it through links give the same key. Only the
    // last suffix is dropped: "a.b.ovy" becomes "a.b".
    const QString key
        = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/') + info.completeBaseName();
    if (m_usedNames.contains(key)) {
        fail(file, tr("与前面的文档同名，结果会写到同一文件\"%1.*\"，未导出").arg(base));
        return;
    }
    // The name is reserved before the document is read, so a second document of that name is
    // refused even if this one turns out to be unreadable. With --output-dir, x/site.ovy and
    // y/site.ovy collide here.
    m_usedNames.insert(key);

    DataCenter document;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text)) {
        fail(file, tr("无法打开文件：%1").arg(input.errorString()));
        return;
    }
    if (!document.readDocument(&input)) {
        fail(file, tr("不是可读的数据文件"));
        return;
    }
    document.computeSlopeGeometry();
    document.computePlaneGeometry();
    // Set regardless of the state the document was loaded with. The formats below share this one
    // calculated document.
    document.analysisOff = false;
    document.recalculate();

    // What others could not read of the document, they cannot read in its
    // outputs either, wherever those are written.
    const OutputReaders readers
        = isReadableByOthers(file) ? OutputReaders::AsUsual : OutputReaders::OwnerOnly;
    for (const QString &format : m_formats) {
        const QString path = base + suffixOf(format);
        QString reason;
        // An output that does not exist yet resolves to an empty path, which cannot match because
        // empty paths were never added. An existing link to an input resolves to that input and is
        // caught.
        if (m_inputPaths.contains(QFileInfo(path).canonicalFilePath()))
            reason = tr("输出文件是要导出的文档，不覆盖");
        else if (writeOutput(document, format, path, readers, &reason))
            continue;
        // Reached by both kinds of failure, since a successful write continues the loop. The next
        // format is still tried.
        fail(file, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason));
    }
}

bool BatchExport::writeOutput(DataCenter &document, const QString &format, const QString &path,
                              OutputReaders readers, QString *reason) const
{
    // The drawing and the text return early because neither needs the picture prepared below.
    if (format == QLatin1String("dwg"))
        return writeDrawing(document, path, readers, reason);
    if (format == QLatin1String("txt")) {
        // Has to run before the three texts are read in the next statement.
        document.buildResultTexts();
        const QByteArray text
            = ResultTextDialog::defaultResultText(document.resultTexts[0], document.resultTexts[1],
                                                  document.resultTexts[2], document.baseInfo.Topple)
                  .toUtf8();
        return writeNamedOutput(path, text, readers, reason);
    }
    // The built-in style: the user's settings are never read here.
    const DrawingStyle style;
    const NetPicture::DrawNet drawNet = NetPicture::ofDocument(document, style);
    // The callbacks assigned below capture locals and the document by reference, so they must not
    // be kept beyond this call.
    std::function<bool(QIODevice *)> write;
    FigureExport::Format figure;
    // Sets `figure` for the picture formats; the value is used only in this branch, where the name
    // was recognized.
    if (FigureExport::formatOfName(format, &figure)) {
        write = [&](QIODevice *file) {
            if (FigureExport::write(file, figure, m_size, drawNet, document.baseInfo.ProjectName))
                return true;
            if (reason)
                *reason = tr("图形未能生成");
            return false;
        };
    } else if (format == QLatin1String("report")) {
        write = [&](QIODevice *file) {
            file->setTextModeEnabled(true);
            return document.writeReport(file, FigureExport::image(m_size, drawNet));
        };
    } else {
        // Whatever no branch above has taken is written as DXF. A name added to the format list
        // needs its own branch unless formatOfName recognizes it.
        write = [&document](QIODevice *file) { return document.writeDxfDrawing(file); };
    }
    return writeNamedOutput(path, write, readers, reason);
}

// The library writes its drawings for the owner alone; written through a
// private folder, the drawing gets the permissions of the other outputs and
// replaces an older file only when complete, as they do.
bool BatchExport::writeDrawing(DataCenter &document, const QString &path, OutputReaders readers,
                               QString *reason)
{
    // Declared before the file, so on every return the file is closed first and the folder is then
    // deleted with the drawing in it.
    const QTemporaryDir folder;
    QFile drawing(folder.filePath(QStringLiteral("drawing.dwg")));
    if (!folder.isValid() || !document.copyToDwg(drawing.fileName(), reason)) {
        // An unusable temporary folder and a library that gives no text both end in this general
        // message. `reason` must not be null here.
        if (reason->isEmpty())
            *reason = tr("DWG库未能写入文件");
        return false;
    }
    if (!drawing.open(QIODevice::ReadOnly)) {
        *reason = drawing.errorString();
        return false;
    }
    // The drawing stays open at its start, and the copy reads it from there. A read error reaches
    // the caller through the same `reason`.
    return writeNamedOutput(
        path, [&drawing, reason](QIODevice *file) { return copyFile(drawing, file, reason); },
        readers, reason);
}

void BatchExport::fail(const QString &file, const QString &reason)
{
    // Never reset, so a single failed output makes the whole run end with SomeFailed.
    m_failed = true;
    writeTo(stderr, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), reason));
}
