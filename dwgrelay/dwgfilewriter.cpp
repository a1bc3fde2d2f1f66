/*
 * Turns a drawing into the bytes of a DWG file and saves them. drawingSections encodes the objects
 * and wraps each part of the file as a Section, then assembleFile puts the sections together using
 * the options taken from the drawing's header. Objects have to be encoded first, because other
 * sections are built from their offsets.
 */
#include "dwgfilewriter.h"

#include "container.h"
#include "objectwriters.h"
#include "preview.h"
#include "sections.h"

#include <QSaveFile>

namespace dwg {

namespace {

    // Rounds up to a multiple of step, but never below one step: 300 with step 128 gives 427 / 128
    // = 3 steps, or 384, and 0 gives 128. An empty section thus still has a page size above zero.
    int roundUp(int value, int step)
    {
        return qMax(step, (value + step - 1) / step * step);
    }

    // The page size is the rounded data size, so the whole section fits into a single page.
    Section storedSection(const char *name, int id, int pageStep, const QByteArray &data,
                          int encrypted = 0)
    {
        return Section { name, id, false, roundUp(data.size(), pageStep), encrypted, data, {}, 0 };
    }

    Section compressedSection(const char *name, int id, const QByteArray &data)
    {
        return Section { name, id, true, CompressedPageSize, 0, data, {}, 0 };
    }

    // Braced values are evaluated left to right, so finish() runs before size() is read. The data
    // member stays empty because Section::size() takes storedSize once there are stored pages.
    Section compressedSection(const char *name, int id, CompressedPages &pages)
    {
        return Section { name, id, true, CompressedPageSize, 0, {}, pages.finish(), pages.size() };
    }

    QVector<Section> drawingSections(const Drawing &drawing)
    {
        const WriteContext context(drawing);
        EncodedRecords records;
        writeTableObjects(context, records);
        writeDictionaryObjects(context, records);
        // The entities' records, millions of them, go straight into the section:
        // their handles follow all others.
        ObjectsSection objects = objectsSection(records);
        // Has to run before the list below is built, since the handle map and the free-space
        // section read objects.offsets.
        writeEntityObjects(context, objects);

        const Section summary
            = storedSection("AcDb:SummaryInfo", 9, 0x80, summaryInfoSection(context));
        // The preview records absolute offsets, so its address is needed before it is encoded. A
        // section placed ahead of it would have to be added to this list too.
        const uint32_t previewAddress = dataAddressAfter({ summary });

        // Page order as AutoCAD writes it; ids stay contiguous without AppInfoHistory.
        return {
            summary,
            storedSection("AcDb:Preview", 10, 0x400,
                          previewSection(previewBitmap(previewPixels(drawing)), previewAddress)),
            storedSection("AcDb:AppInfo", 11, 0x80, appInfoSection()),
            storedSection("AcDb:FileDepList", 12, 0x80, fileDependencySection(), 2),
            compressedSection("AcDb:RevHistory", 8, revisionHistorySection()),
            compressedSection("AcDb:AcDbObjects", 7, objects.data),
            compressedSection("AcDb:ObjFreeSpace", 6,
                              freeSpaceSection(context, objects.offsets.size())),
            compressedSection("AcDb:Template", 5, templateSection()),
            compressedSection("AcDb:Handles", 4, objectMapSection(objects.offsets)),
            compressedSection("AcDb:Classes", 3, classesSection()),
            compressedSection("AcDb:AuxHeader", 2, auxiliaryHeaderSection(context)),
            compressedSection("AcDb:Header", 1, headerSection(context)),
        };
    }

    ContainerOptions containerOptions(const Drawing &drawing)
    {
        ContainerOptions options;
        options.codePageIndex = storedCodePageIndex(drawing.header.codePage);
        return options;
    }

} // namespace

QByteArray encodeDrawing(const Drawing &drawing)
{
    return assembleFile(drawingSections(drawing), containerOptions(drawing));
}

QByteArray encodeDrawing(Drawing &&drawing)
{
    const QVector<Section> sections = drawingSections(drawing);
    // The sections hold their own encoded bytes, so the entities can go; the header stays, as
    // containerOptions still reads it. Memory is freed only if no other copy shares the vector.
    drawing.entities = QVector<Entity>();
    return assembleFile(sections, containerOptions(drawing));
}

bool writeDrawing(const Drawing &drawing, const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the target on commit(), so each early
    // return leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = encodeDrawing(drawing);
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

} // namespace dwg
