#ifndef DWG_CONTAINER_H
#define DWG_CONTAINER_H

#include <QByteArray>
#include <QVector>

namespace dwg {

// Plaintext bytes in each page of a compressed section.
constexpr int CompressedPageSize = 0x7400;

// The plaintext pages of a compressed section, compressed as they fill up so
// that only the stored pages are kept: the objects of a large drawing take
// twice as much uncompressed.
class CompressedPages
{
public:
    explicit CompressedPages(int pageSize = CompressedPageSize);

    void append(const QByteArray &bytes);
    // Plaintext bytes appended.
    qint64 size() const { return m_size; }
    // The stored pages, the last one filled up with zeros as every page is.
    QVector<QByteArray> finish();

private:
    void compressPage();

    int m_pageSize;
    qint64 m_size = 0;
    QByteArray m_page;
    QVector<QByteArray> m_stored;
};

// One logical section as the container stores it.
struct Section
{
    QByteArray name; // "AcDb:Header", ...
    int id = 0;
    bool compressed = true;
    int pageSize = CompressedPageSize; // plaintext bytes per page
    int encrypted = 0;
    QByteArray data;
    // Of a compressed section whose pages were compressed as it was made;
    // `data` then stays empty and `storedSize` counts its plaintext.
    QVector<QByteArray> storedPages;
    qint64 storedSize = 0;

    qint64 size() const { return storedPages.isEmpty() ? data.size() : storedSize; }
    int pageCount() const;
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
