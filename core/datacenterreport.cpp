/*
 * Turns the analysed document into text: an HTML report written to a device, and up to three
 * summary sentences kept in resultTexts. Both read the states, wedges and settings as they stand
 * and compute no verdict themselves, so recalculate() has to run first for them to be current. The
 * report takes its settings block from settingLines() and its wording per record from
 * verdictText(), which fills the angles into the templates of stateTexts. Text from the user is
 * escaped for the report but stays plain in the summary sentences.
 */
#include "core/datacenter.h"

#include "core/angletext.h"

#include <QBuffer>
#include <QIODevice>
#include <QTextStream>

namespace {

QString general(double value)
{
    // Six significant digits without trailing zeros: 30.0 becomes "30" and 22.5 stays "22.5".
    return QString::number(value, 'g', 6);
}

// Project name and notes come from the document file and may hold anything;
// the report is shown in a web view.
QString escaped(const QString &userText)
{
    // toHtmlEscaped leaves the apostrophe alone, so it is replaced here. This must come second, or
    // the ampersand of the new reference would itself be escaped.
    return userText.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

QString pictureAsBase64(const QImage &picture)
{
    // The PNG is encoded in memory, without a temporary file. An image that cannot be saved leaves
    // the array empty and gives an empty string.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

} // namespace

QString DataCenter::verdictText(const StructuralPlane &record) const
{
    QString text = stateTexts.value(record.state);
    const QString friction = general(baseInfo.FrictionAnglePlanar);
    const QString included = general(baseInfo.IncludedAnglePlanar);
    // The last digit of the state code tells which angles its text holds: 2 the friction angle, 3
    // the included angle, 4 both. A new state needs a code whose last digit agrees with the
    // markers in its text.
    switch (record.state % 10) {
    case 2:
        return text.arg(friction);
    case 3:
        return text.arg(included);
    case 4:
        return text.arg(friction, included);
    default:
        return text;
    }
}

QStringList DataCenter::settingLines() const
{
    // Gives five lines whether toppling is judged or not. writeReport puts them into the HTML
    // unescaped, so a line carrying user text would have to be escaped there.
    QStringList lines;
    lines << AngleText::compose(tr("边坡产状：%1°∠%2°"), slope.direction, slope.angle);
    lines << tr("投影方式：%1").arg(baseInfo.UpperMode ? tr("上半球投影") : tr("下半球投影"));
    lines << tr("表示方式：%1").arg(baseInfo.BigCircle ? tr("大圆法") : tr("极点法"));
    lines << AngleText::compose(tr("滑动判据：倾夹角%1°，摩擦圆%2°"), baseInfo.IncludedAnglePlanar,
                                baseInfo.FrictionAnglePlanar);
    if (baseInfo.Topple)
        lines << AngleText::compose(tr("倾倒判据：倾夹角%1°，摩擦圆%2°"),
                                    baseInfo.IncludedAngleTopple, baseInfo.FrictionAngleTopple);
    else
        lines << tr("倾倒判据：不判断倾倒破坏");
    return lines;
}

bool DataCenter::writeReport(QIODevice *device, const QImage &picture)
{
    QTextStream out(device);
    // The codec is set before the first output so that the whole text matches the charset named in
    // the page's head.
    out.setCodec("UTF-8");
    out.setGenerateByteOrderMark(false);
    auto line = [&out](int indent, const QString &text) {
        out << QString(indent, QLatin1Char('\t')) << text << '\n';
    };
    auto heading = [&line](const QString &text) {
        line(2, QStringLiteral("<h3>") + text + QStringLiteral("</h3>"));
    };

    line(0, QStringLiteral("<!DOCTYPE html>"));
    line(0, QStringLiteral("<html>"));
    line(1, QStringLiteral("<head>"));
    line(2, QStringLiteral("<meta charset=\"utf-8\">"));
    line(2, QStringLiteral("<title>") + tr("岚石赤平投影分析计算书") + QStringLiteral("</title>"));
    line(2, QStringLiteral("<style type=\"text/css\">"));
    line(3, QStringLiteral("body{background: rgba(234,234,234);}"));
    line(3, QStringLiteral(".paper{"));
    line(4, QStringLiteral("width: 1000px;"));
    line(4, QStringLiteral("overflow: hidden;"));
    line(4, QStringLiteral("background-color: white;"));
    line(4, QStringLiteral("color: black;"));
    line(4, QStringLiteral("font-size: 20px;"));
    line(4, QStringLiteral("margin: auto;"));
    line(4, QStringLiteral("padding:10px;}"));
    line(2, QStringLiteral("</style>"));
    line(1, QStringLiteral("</head>"));
    line(1, QStringLiteral("<body>"));
    line(2, QStringLiteral("<div class=\"paper\">"));
    line(2,
         QStringLiteral("<h2>") + tr("工程名称：%1").arg(escaped(baseInfo.ProjectName))
             + QStringLiteral("</h2>"));
    line(2, QStringLiteral("<hr>"));
    line(2, QStringLiteral("<p><b>"));
    for (const QString &setting : settingLines())
        line(2, setting + QStringLiteral(" <br>"));
    line(2, tr("分析时间：") + analysisTime + QStringLiteral(" <br>"));
    line(2, QStringLiteral("</b></p>"));
    line(2, QStringLiteral("<hr>"));
    heading(tr("示意图:"));
    // The picture is embedded as a data URI, which keeps the report in one piece with no image
    // file beside it.
    line(2,
         QStringLiteral("<img width=\"600\" height:auto src=\"data:image/png;base64,")
             + pictureAsBase64(picture) + QStringLiteral("\" />"));
    line(2, QStringLiteral("<hr>"));

    heading(tr("结构面："));
    line(2, QStringLiteral("<ul>"));
    // One counter spans both lists, so 4 planes and 6 wedges make 10 steps and the progress does
    // not start again at the wedges.
    ProgressCounter progress(m_progress, qint64(planes.size()) + wedges.size());
    for (const StructuralPlane &plane : qAsConst(planes)) {
        progress.advance();
        // Notes take precedence over the type: a bedding plane with the note "J1" is listed as
        // "(J1)", not as bedding.
        QString kind;
        if (!plane.notes.isEmpty())
            kind = QStringLiteral("(%1)").arg(escaped(plane.notes));
        else if (plane.type == Bedding)
            kind = tr("(层理)");
        else if (plane.type == Fault)
            kind = tr("(断层)");
        else
            kind = tr("(节理)");
        // The id is filled in before the kind is appended, so a "%1" inside the notes is never
        // taken for a marker.
        line(2,
             QStringLiteral("<li>") + tr("%1、").arg(plane.id) + kind
                 + AngleText::compose(tr("%1°∠%2°："), plane.direction, plane.angle)
                 + QStringLiteral(" <br>"));
        line(2, tr("结构面") + verdictText(plane) + QStringLiteral("</li>"));
    }
    line(2, QStringLiteral("</ul>"));
    line(2, QStringLiteral("<hr>"));

    heading(tr("楔形体："));
    line(2, QStringLiteral("<ul>"));
    for (const StructuralPlane &wedge : qAsConst(wedges)) {
        progress.advance();
        // Undoes wedgeId: 312 / 100 is 3 and 312 % 100 is 12, shown as 3×12. The split relies on a
        // second id from 0 to 99.
        line(2,
             QStringLiteral("<li>") + tr("%1×%2、").arg(wedge.id / 100).arg(wedge.id % 100)
                 + AngleText::compose(tr("%1°∠%2°："), wedge.direction, wedge.angle)
                 + QStringLiteral(" <br>"));
        line(2, tr("楔形体") + verdictText(wedge) + QStringLiteral("</li>"));
    }
    line(2, QStringLiteral("</ul>"));
    line(2, QStringLiteral("<hr>"));
    heading(tr("岚石赤平投影V2.3"));
    line(2, QStringLiteral("</div>"));
    line(1, QStringLiteral("</body>"));
    line(0, QStringLiteral("</html>"));
    out.flush();
    return true;
}

void DataCenter::buildResultTexts()
{
    // Cleared first because a sentence is assigned only when its list has items; otherwise an
    // earlier result would remain.
    for (QString &text : resultTexts)
        text.clear();

    QStringList unstable;
    QStringList toppling;
    for (const StructuralPlane &plane : qAsConst(planes)) {
        // Relies on the state codes running from Unstable up to Toppling with no stable state
        // between them.
        if (plane.state < Unstable || plane.state > Toppling)
            continue;
        // The two-argument arg() fills both markers in one pass, so a "%2" typed in the notes is
        // not replaced by the id.
        QString item;
        if (!plane.notes.isEmpty())
            item = tr("%1%2、").arg(plane.notes, QString::number(plane.id));
        else if (plane.type == Bedding)
            item = tr("层理%1、").arg(plane.id);
        else if (plane.type == Fault)
            item = tr("断层%1、").arg(plane.id);
        else
            item = tr("节理%1、").arg(plane.id);
        (plane.state == Toppling ? toppling : unstable).append(item);
    }
    QStringList unstableWedges;
    for (const StructuralPlane &wedge : qAsConst(wedges)) {
        if (wedge.state > 30)
            unstableWedges.append(tr("%1×%2、").arg(wedge.id / 100).arg(wedge.id % 100));
    }

    // Each sentence ends in its last item's "、", which gives way to the close.
    auto sentence = [](const QString &opening, const QStringList &items, const QString &close) {
        // The count goes in before the items are joined on, which keeps percent signs in notes
        // untouched. The list must not be empty, or chop would cut into the opening; the separator
        // must stay one character long, in translations too.
        QString text = opening.arg(items.size()) + items.join(QString());
        text.chop(1);
        return text + close;
    };
    if (!unstable.isEmpty())
        resultTexts[0]
            = sentence(tr("边坡岩体中存在%1组不稳定结构面，它们是："), unstable, tr("；"));
    if (!unstableWedges.isEmpty())
        resultTexts[1] = sentence(tr("其结构面组合中存在%1组不稳定楔形体，它们是："),
                                  unstableWedges, tr("组合；"));
    // Verdicts last until the next judging, so a plane can still be marked Toppling after the
    // setting was switched off; testing the setting keeps the sentence out.
    if (baseInfo.Topple && !toppling.isEmpty())
        resultTexts[2]
            = sentence(tr("边坡岩体中存在%1组易倾倒破坏结构面，它们是："), toppling, tr("；"));
}
