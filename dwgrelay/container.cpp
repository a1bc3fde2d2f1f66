/*
 * Builds a complete AC1018 file in memory: a 0x100-byte header area, the data pages, a section
 * info page, the page map and a masked header block that is stored twice. assembleFile takes pages
 * that CompressedPages has already packed, or cuts and packs them from the section data. While
 * appending it records page numbers, sizes and offsets, which the info page and page map then
 * list. The header block comes last because it needs the addresses of what precedes it.
 */
#include "container.h"

#include "checksums.h"
#include "compressor.h"

#include <algorithm>
#include <cstring>

namespace dwg {

namespace {

    constexpr int FileHeaderSize = 0x100;
    constexpr int EncryptedOffset = 0x80;
    constexpr int EncryptedSize = 0x6C;
    constexpr uint32_t PageMask = 0x4164536B;

    // For a non-negative value: 0x21 with step 0x20 gives 0x40, while 0x20 stays as it is.
    int roundUp(int value, int step)
    {
        return (value + step - 1) / step * step;
    }

    // Overwrites four bytes that must already exist, least significant first whatever the host's
    // byte order.
    void putRL(QByteArray &bytes, int at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(value >> (8 * i));
    }

    void putRLL(QByteArray &bytes, int at, uint64_t value)
    {
        putRL(bytes, at, uint32_t(value));
        putRL(bytes, at + 4, uint32_t(value >> 32));
    }

    void appendRL(QByteArray &bytes, uint32_t value)
    {
        const int at = bytes.size();
        bytes.resize(at + 4);
        putRL(bytes, at, value);
    }

    void appendRLL(QByteArray &bytes, uint64_t value)
    {
        appendRL(bytes, uint32_t(value));
        appendRL(bytes, uint32_t(value >> 32));
    }

    // AutoCAD fills the space after each page with the start of the header stream.
    void appendFiller(QByteArray &file, int count)
    {
        if (count > 0)
            file += headerStream(0, count);
    }

    // Pages of plaintext, zero-padded, one at a time in a buffer that serves
    // every page of the file. Only what the previous page took from its
    // section is cleared again: the padding stays zero.
    class PageBuffer
    {
    public:
        // Valid until the next call.
        QByteArray page(const Section &section, int index)
        {
            // Resizing leaves the new bytes uninitialized, so they are zeroed here to keep the
            // padding rule true when a section has larger pages.
            if (m_buffer.size() < section.pageSize) {
                const int grown = m_buffer.size();
                m_buffer.resize(section.pageSize);
                std::memset(m_buffer.data() + grown, 0, size_t(section.pageSize - grown));
            }
            const int from = index * section.pageSize;
            // With 0x7400-byte pages and 30000 bytes of data, page 1 starts at 29696 and copies
            // 304 bytes. An empty section copies nothing and yields one page of zeros.
            const int count = qBound(0, section.data.size() - from, section.pageSize);
            char *out = m_buffer.data();
            std::memcpy(out, section.data.constData() + from, size_t(count));
            if (m_used > count)
                std::memset(out + count, 0, size_t(m_used - count));
            m_used = count;
            // This wraps the shared buffer without copying it, so the next call changes the bytes
            // under an earlier result.
            return QByteArray::fromRawData(out, section.pageSize);
        }

    private:
        QByteArray m_buffer;
        int m_used = 0; // bytes from the start that may not be zero
    };

    // One line of a section's page list. startOffset counts uncompressed bytes within the section
    // and is not a file address.
    struct PageRecord
    {
        uint32_t number;
        uint32_t storedSize;
        uint64_t startOffset;
    };

} // namespace

CompressedPages::CompressedPages(int pageSize) : m_pageSize(pageSize)
{
    m_page.reserve(pageSize);
}

// Packs a page as soon as it fills, so at most one page of plaintext is held. With 0x7400-byte
// pages, two appends of 20000 bytes store one page and leave 10304 bytes waiting.
void CompressedPages::append(const QByteArray &bytes)
{
    m_size += bytes.size();
    for (int from = 0; from < bytes.size();) {
        const int count = qMin(bytes.size() - from, m_pageSize - m_page.size());
        m_page.append(bytes.constData() + from, count);
        from += count;
        if (m_page.size() == m_pageSize)
            compressPage();
    }
}

// Pads a partly filled last page with zeros. If nothing was appended it still stores one zero
// page, in line with the minimum of one in Section::pageCount; data ending exactly on a page
// boundary gets no extra page.
QVector<QByteArray> CompressedPages::finish()
{
    if (!m_page.isEmpty() || m_stored.isEmpty()) {
        m_page.append(QByteArray(m_pageSize - m_page.size(), '\0'));
        compressPage();
    }
    return m_stored;
}

void CompressedPages::compressPage()
{
    // The dwg:: prefix is needed because the member function of the same name hides the free one.
    m_stored.append(dwg::compressPage(m_page));
    // The compressor leaves room to grow that thousands of kept pages would waste.
    m_stored.last().squeeze();
    m_page.resize(0);
}

int Section::pageCount() const
{
    if (!storedPages.isEmpty())
        return storedPages.size();
    return qMax(1, (data.size() + pageSize - 1) / pageSize);
}

// Predicts where the data of the next section will start, before the file is assembled. This works
// for uncompressed sections at the front of the file, whose page sizes are known in advance. One
// page of 0x400 bytes gives 0x100 + 0x20 + 0x400 + 0x20 = 0x540; the last 0x20 skips the next
// page's own header.
uint32_t dataAddressAfter(const QVector<Section> &storedSections)
{
    uint32_t address = FileHeaderSize;
    for (const Section &section : storedSections) {
        Q_ASSERT(!section.compressed);
        address += uint32_t(section.pageCount() * (0x20 + roundUp(section.pageSize, 0x20)));
    }
    return address + 0x20;
}

QByteArray dataPageHeader(int sectionId, const QByteArray &stored, uint64_t startOffset,
                          uint32_t fileOffset)
{
    QByteArray header;
    appendRL(header, DataPageType);
    appendRL(header, uint32_t(sectionId));
    appendRL(header, uint32_t(stored.size()));
    appendRL(header, uint32_t(roundUp(0x20 + stored.size(), 0x20)));
    appendRLL(header, startOffset);
    const uint32_t dataChecksum = pageChecksum(0, stored);
    // The checksum field at 0x18 stays zero while the header is summed. Seeding that sum with the
    // data checksum ties the header to its data.
    appendRL(header, 0);
    appendRL(header, dataChecksum);
    putRL(header, 0x18, pageChecksum(dataChecksum, header));
    // Masking follows the checksum, which covers the plain header. The mask depends on the page's
    // position, so fileOffset must be where the header really lands: at 0x100 it is 0x4164526B.
    const uint32_t mask = PageMask ^ fileOffset;
    for (int at = 0; at < 0x20; at += 4) {
        // The uint8_t cast stops bytes above 0x7F from sign-extending over the rest of the word.
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
            word |= uint32_t(uint8_t(header[at + i])) << (8 * i);
        putRL(header, at, word ^ mask);
    }
    return header;
}

QByteArray systemPage(uint32_t type, const QByteArray &plain, int declaredSize)
{
    const QByteArray stored = compressPage(plain);
    QByteArray page;
    appendRL(page, type);
    appendRL(page, uint32_t(plain.size()));
    appendRL(page, uint32_t(stored.size()));
    appendRL(page, 2);
    appendRL(page, 0);
    // The sum runs over the 20-byte header with this field still zero and then on over the stored
    // bytes. Unlike a data page header, this one is not masked.
    putRL(page, 16, pageChecksum(pageChecksum(0, page), stored));
    page += stored;
    // declaredSize is a lower limit: a page that needs more room grows past it, to a multiple of
    // 0x20.
    const int size = qMax(declaredSize, roundUp(page.size(), 0x20));
    appendFiller(page, size - page.size());
    return page;
}

QByteArray assembleFile(const QVector<Section> &sections, const ContainerOptions &options)
{
    QByteArray file(FileHeaderSize, '\0');
    QVector<std::pair<uint32_t, uint32_t>> pageMap; // page number, size on disk
    QVector<QVector<PageRecord>> sectionPages(sections.size());
    uint32_t previewAddress = 0, summaryAddress = 0, appInfoAddress = 0;
    uint32_t pageNumber = 1;
    PageBuffer pageBuffer;

    for (int s = 0; s < sections.size(); ++s) {
        const Section &section = sections[s];
        const int pages = section.pageCount();
        for (int k = 0; k < pages; ++k) {
            // value() returns an empty array past the end of the list, so sections without stored
            // pages are cut from their data here.
            QByteArray stored = section.storedPages.value(k);
            if (stored.isEmpty()) {
                const QByteArray plain = pageBuffer.page(section, k);
                stored = section.compressed ? compressPage(plain) : plain;
            }
            // Taken before anything is appended, since both the header mask and the recorded page
            // size count from the start of the page.
            const uint32_t offset = uint32_t(file.size());
            const uint64_t start = uint64_t(k) * uint64_t(section.pageSize);
            file += dataPageHeader(section.id, stored, start, offset);
            file += stored;
            appendFiller(file, roundUp(file.size(), 0x20) - file.size());
            // The size on disk includes header and filler. The map holds no addresses, so a page's
            // place follows from the sizes before it, and bytes left out of an entry would shift
            // the later pages.
            pageMap.append({ pageNumber, uint32_t(file.size()) - offset });
            sectionPages[s].append({ pageNumber, uint32_t(stored.size()), start });
            ++pageNumber;
            // The addresses kept here skip the 0x20-byte page header; they stay 0 when the section
            // is absent.
            if (k == 0 && section.name == "AcDb:Preview")
                previewAddress = offset + 0x20;
            if (k == 0 && section.name == "AcDb:SummaryInfo")
                summaryAddress = offset + 0x20;
            if (k == 0 && section.name == "AcDb:AppInfo")
                appInfoAddress = offset + 0x20;
        }
    }

    // AutoCAD leaves two page numbers unused before the system pages.
    const uint32_t sectionInfoNumber = pageNumber + 2;
    const uint32_t pageMapNumber = pageNumber + 3;

    // Section info: an empty description first, then by descending id.
    QVector<int> order;
    // Indices are sorted rather than sections, because sectionPages is looked up by the same
    // index.
    for (int s = 0; s < sections.size(); ++s)
        order.append(s);
    std::sort(order.begin(), order.end(),
              [&sections](int a, int b) { return sections[a].id > sections[b].id; });
    const uint32_t descriptions = uint32_t(sections.size() + 1);
    QByteArray info;
    for (uint32_t v : { descriptions, 2u, 0x7400u, 0u, descriptions })
        appendRL(info, v);
    // The empty description has the same field order as those written in the loop below.
    appendRLL(info, 0);
    for (uint32_t v : { 0u, 0x7400u, 1u, 2u, 0u, 0u })
        appendRL(info, v);
    info.append(QByteArray(64, '\0'));
    for (int s : order) {
        const Section &section = sections[s];
        appendRLL(info, uint64_t(section.size()));
        appendRL(info, uint32_t(sectionPages[s].size()));
        appendRL(info, uint32_t(section.pageSize));
        appendRL(info, 1);
        appendRL(info, section.compressed ? 2 : 1);
        appendRL(info, uint32_t(section.id));
        appendRL(info, uint32_t(section.encrypted));
        // Cutting at 63 leaves at least one zero at the end of the 64-byte name field.
        QByteArray name = section.name.left(63);
        name.append(QByteArray(64 - name.size(), '\0'));
        info += name;
        for (const PageRecord &page : sectionPages[s]) {
            appendRL(info, page.number);
            appendRL(info, page.storedSize);
            appendRLL(info, page.startOffset);
        }
    }
    const QByteArray infoPage = systemPage(SectionInfoType, info);
    file += infoPage;
    pageMap.append({ sectionInfoNumber, uint32_t(infoPage.size()) });

    // The page map lists itself, so its size is settled by iteration; a
    // declared size larger than needed is valid.
    const uint32_t pageMapOffset = uint32_t(file.size());
    int declared = 0;
    QByteArray mapPage;
    for (;;) {
        QByteArray map;
        for (const auto &entry : pageMap) {
            appendRL(map, entry.first);
            appendRL(map, entry.second);
        }
        // The map's own size is part of the data being compressed, so changing it can change the
        // packed length.
        appendRL(map, pageMapNumber);
        appendRL(map, uint32_t(declared));
        mapPage = systemPage(PageMapType, map, declared);
        if (mapPage.size() == declared)
            break;
        // declared never shrinks and systemPage pads up to it, so the loop ends once the content
        // fits. If the first pass needs 0x60 bytes, the second declares 0x60 and stops unless it
        // has outgrown that.
        declared = qMax(declared, mapPage.size());
    }
    file += mapPage;

    // An empty page-map header precedes the copy of the encrypted block.
    QByteArray emptyMap;
    for (uint32_t v : { PageMapType, 0u, 0u, 2u, 0u })
        appendRL(emptyMap, v);
    file += emptyMap;
    const uint32_t secondHeaderAddress = uint32_t(file.size());

    QByteArray block(EncryptedSize, '\0');
    // The explicit length keeps the terminating zero and replaces 12 bytes with 12, so the field
    // offsets below hold.
    block.replace(0, 12, QByteArray("AcFssFcAJMB\0", 12));
    putRL(block, 0x10, EncryptedSize);
    putRL(block, 0x14, 4);
    putRL(block, 0x24, 1);
    putRL(block, 0x28, pageMapNumber);
    // The end of the page map, counted from the end of the 0x100-byte header like the map's start
    // at 0x54; the second header's address at 0x34 counts from the start of the file.
    putRLL(block, 0x2C, uint64_t(pageMapOffset) + uint64_t(declared) - FileHeaderSize);
    putRLL(block, 0x34, secondHeaderAddress);
    // One more than the list holds, because the page map's own entry is added only while the map
    // is built.
    putRL(block, 0x40, uint32_t(pageMap.size() + 1));
    putRL(block, 0x44, 0x20);
    putRL(block, 0x48, 0x80);
    putRL(block, 0x4C, 0x40);
    putRL(block, 0x50, pageMapNumber);
    putRLL(block, 0x54, uint64_t(pageMapOffset) - FileHeaderSize);
    putRL(block, 0x5C, sectionInfoNumber);
    putRL(block, 0x60, pageMapNumber);
    // Computed over the whole block while this field is still zero, and before masking.
    putRL(block, 0x68, crc32(block));
    const QByteArray stream = headerStream(0, EncryptedSize);
    for (int i = 0; i < EncryptedSize; ++i)
        block[i] = char(block[i] ^ stream[i]);
    file += block;

    // The header area has been zero until now; these writes fill it in place and keep the file's
    // length, so the recorded addresses stay valid.
    file.replace(0, 6, "AC1018");
    file[0x0B] = char(0x68);
    file[0x0C] = 3;
    putRL(file, 0x0D, previewAddress);
    file[0x11] = char(options.dwgVersion);
    file[0x12] = char(options.maintenanceVersion);
    file[0x13] = char(options.codePageIndex & 0xFF);
    file[0x14] = char(options.codePageIndex >> 8);
    file[0x16] = char(options.dwgVersion);
    file[0x17] = char(options.maintenanceVersion);
    putRL(file, 0x20, summaryAddress);
    putRL(file, 0x28, EncryptedOffset);
    putRL(file, 0x2C, appInfoAddress);
    file.replace(EncryptedOffset, EncryptedSize, block);
    // 0x80 + 0x6C = 0xEC, so these 0x14 bytes complete the header to 0x100. The stream is read
    // from byte 0xEC here, whereas the block's mask began at byte 0.
    file.replace(EncryptedOffset + EncryptedSize, 0x14, headerStream(0xEC, 0x14));
    return file;
}

} // namespace dwg
