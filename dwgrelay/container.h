#ifndef DWG_CONTAINER_H
#define DWG_CONTAINER_H

#include <QByteArray>
#include <QVector>

namespace dwg {

// One logical section as the container stores it.
struct Section
{
    QByteArray name; // "AcDb:Header", ...
    int id = 0;
    bool compressed = true;
    int pageSize = 0x7400; // plaintext bytes per page
    int encrypted = 0;
    QByteArray data;
};

struct ContainerOptions
{
    int codePageIndex = 30;
    uint8_t dwgVersion = 0x19;
    uint8_t maintenanceVersion = 0x68;
};

// The AC1018 file: header with its encrypted block, the sections' data pages
// in the given order, the section-info and page-map system pages.
QByteArray assembleFile(const QVector<Section> &sections, const ContainerOptions &options);

// File offset of the data of the section that follows these sections, all
// stored uncompressed, at the start of the file: where a section that records
// absolute offsets of its own parts (the preview) will lie.
uint32_t dataAddressAfter(const QVector<Section> &storedSections);

// Sealing of one page, exposed for checking against known pages.
QByteArray dataPageHeader(int sectionId, const QByteArray &stored, uint64_t startOffset,
                          uint32_t fileOffset);
QByteArray systemPage(uint32_t type, const QByteArray &plain, int declaredSize = 0);

constexpr uint32_t PageMapType = 0x41630E3B;
constexpr uint32_t SectionInfoType = 0x4163003B;
constexpr uint32_t DataPageType = 0x4163043B;

} // namespace dwg

#endif
