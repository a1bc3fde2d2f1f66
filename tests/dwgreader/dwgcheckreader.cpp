/*
 * Reads an AC1018 drawing into a Document and checks it on the way. Reader::run() decrypts the
 * file header, which locates the page map; the map gives each page its address, the section info
 * groups pages into sections, and readSections() verifies and unpacks them. Header variables,
 * classes and the object map are then parsed from the section bytes, and the map drives object
 * decoding. Each step relies on what earlier ones left in the Document. Hard errors stop the run
 * with one message, while lesser disagreements become warnings. The checksum, decompression and
 * lookup functions follow at the end.
 */
#include "dwgcheckreader.h"

#include "bitreader.h"
#include "dwgobjects.h"

#include <QFile>

#include <functional>

namespace dwgcheck {

namespace {

    // These tags stand in the first word of a page. A page whose tag differs from the expected one
    // is refused, which also catches a wrong address.
    constexpr quint32 kDataPageTag = 0x4163043B;
    constexpr quint32 kPageMapTag = 0x41630E3B;
    constexpr quint32 kSectionInfoTag = 0x4163003B;
    // Combined by XOR with a data page's own file address, this gives the mask that covers the
    // page's header.
    constexpr quint32 kPageMask = 0x4164536B;
    constexpr int kMaxPageSize = 0x144400; // largest page a section may declare (preview)
    // Bounds the buffer that readSections() allocates for one section, and keeps its size within
    // the range of int.
    constexpr quint64 kMaxSectionSize = 0x10000000; // far above any drawing this reader meets

    // Markers that frame the header, preview and classes data. For header and classes a mismatch
    // is an error in readFramed(); for the preview it is only recorded as a flag.
    const uchar kHeaderStart[16] = { 0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                     0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F };
    const uchar kHeaderEnd[16] = { 0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                   0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0 };
    const uchar kClassesStart[16] = { 0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                      0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A };
    const uchar kPreviewStart[16] = { 0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                      0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B };
    const uchar kPreviewEnd[16] = { 0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                                    0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4 };
    const uchar kClassesEnd[16] = { 0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                    0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75 };

    // The reference to an array of 16 makes the compiler reject other lengths, and the explicit
    // size copies all bytes even if one of them is zero.
    QByteArray sentinel(const uchar (&bytes)[16])
    {
        return QByteArray(reinterpret_cast<const char *>(bytes), 16);
    }

    // The caller must ensure that four bytes exist at this position. The cast to quint8 is needed
    // because char may be signed: 0xFF would otherwise widen to 0xFFFFFFFF and overwrite the
    // higher bytes.
    quint32 le32(const QByteArray &b, int at)
    {
        return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8
            | quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
    }

    // Used to blank checksum fields before a sum is recomputed and to write unmasked header words
    // back.
    void putLe32(QByteArray &b, int at, quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    }

    quint64 le64(const QByteArray &b, int at)
    {
        return quint64(le32(b, at)) | quint64(le32(b, at + 4)) << 32;
    }

    // Chooses the text codec for the code page index of the file header; indexes without a case
    // use windows-1252. Qt owns the codecs, so nobody here deletes them. codecForName() returns
    // null for a codec Qt does not have, and the string readers then fall back to Latin-1.
    QTextCodec *codecForIndex(int index)
    {
        switch (index) {
        case 31:
        case 39:
            return QTextCodec::codecForName("GBK");
        case 29:
            return QTextCodec::codecForName("windows-1251");
        case 28:
            return QTextCodec::codecForName("windows-1250");
        case 38:
            return QTextCodec::codecForName("Shift-JIS");
        case 40:
            return QTextCodec::codecForName("windows-949");
        case 41:
            return QTextCodec::codecForName("Big5");
        default:
            return QTextCodec::codecForName("windows-1252");
        }
    }

    // Holds references to the file bytes and the Document, so both must outlive it. Results are
    // appended to the Document, so one Reader and one fresh Document serve a single run.
    class Reader
    {
    public:
        Reader(const QByteArray &file, Document &doc) : file_(file), doc_(doc) { }

        bool run();

    private:
        // Keeps the first message only, so that a later failure cannot hide the original cause.
        // The constant false lets a step end with "return fail(...)".
        bool fail(const QString &message)
        {
            if (doc_.error.isEmpty())
                doc_.error = message;
            return false;
        }
        void warn(const QString &message) { doc_.warnings << message; }

        bool readFileHeader();
        bool readSystemPage(quint64 address, quint32 tag, QByteArray *out, quint32 *declared);
        bool readPageMap();
        bool readSectionInfo();
        bool readSections();
        bool readHeaderVariables();
        bool readClasses();
        bool readObjectMap();
        void readObjects();
        void readSmallSections();
        void checkAddress(quint32 stored, const QString &section, const char *what);
        const PageMapEntry *page(qint32 number) const;

        const QByteArray &file_;
        Document &doc_;
        // Stays null until run() has the code page from the file header; what is read before that
        // is treated as Latin-1.
        QTextCodec *codec_ = nullptr;
    };

    bool Reader::run()
    {
        // The order is binding: the page map address comes from the file header, the section info
        // page is found through the page map, and sections need both lists.
        if (!readFileHeader() || !readPageMap() || !readSectionInfo() || !readSections())
            return false;
        // Has to be set before the header variables, the first step that reads text in the
        // drawing's code page.
        codec_ = codecForIndex(doc_.fileHeader.codePage);
        if (!readHeaderVariables() || !readClasses() || !readObjectMap())
            return false;
        // Trouble with a single object is kept in that object and does not end the run, so a true
        // result does not mean that each object was decoded; undecodedObjects() tells.
        readObjects();
        readSmallSections();
        return true;
    }

    bool Reader::readFileHeader()
    {
        FileHeader &fh = doc_.fileHeader;
        // The fixed offsets below stay inside these 0x100 bytes, so this one test covers them.
        if (file_.size() < 0x100)
            return fail(QStringLiteral("file shorter than its 0x100-byte header"));
        fh.version = file_.left(6);
        if (fh.version != "AC1018")
            return fail(
                QStringLiteral("not an AC1018 file: %1").arg(QString::fromLatin1(fh.version)));
        // The fields run without a gap from 0x0B to the code page at 0x13. After that pos is set
        // by hand to pass over bytes that are not kept.
        ByteReader r(file_, 0x0B);
        fh.maintenance = r.u8();
        r.u8();
        fh.previewAddress = r.u32();
        fh.appVersion = r.u8();
        fh.appMaintenance = r.u8();
        fh.codePage = r.u16();
        r.pos = 0x18;
        fh.securityFlags = r.u32();
        r.pos = 0x20;
        fh.summaryInfoAddress = r.u32();
        fh.vbaAddress = r.u32();
        r.pos = 0x2C;
        fh.appInfoAddress = r.u32();

        // XOR undoes itself, so the stream that hid the 0x6C bytes also uncovers them. A full
        // 0x100 bytes are generated because the filler test compares stream positions 0xEC to
        // 0xFF.
        const QByteArray stream = headerXorStream(0x100);
        QByteArray plain = file_.mid(0x80, 0x6C);
        for (int i = 0; i < 0x6C; ++i)
            plain[i] = char(plain[i] ^ stream[i]);
        fh.plain = plain;
        // The filler behind the encrypted part should repeat the stream from position 0xEC on. The
        // result is recorded for the caller and does not stop the read.
        fh.fillerMatches = file_.mid(0xEC, 0x14) == stream.mid(0xEC, 0x14);
        // The length 12 includes the closing zero byte, which a construction from the bare literal
        // would drop. A match also shows that the XOR step gave plain text.
        if (plain.left(12) != QByteArray("AcFssFcAJMB\0", 12))
            return fail(QStringLiteral("encrypted file header has a wrong id"));
        fh.crcStored = le32(plain, 0x68);
        // The CRC is taken with its own field set to zero. The field is blanked in a copy so that
        // fh.plain keeps the stored bytes.
        QByteArray zeroed = plain;
        putLe32(zeroed, 0x68, 0);
        fh.crcComputed = crc32(zeroed.constData(), zeroed.size());
        if (fh.crcStored != fh.crcComputed)
            return fail(QStringLiteral("file header CRC-32 %1, computed %2")
                            .arg(fh.crcStored, 0, 16)
                            .arg(fh.crcComputed, 0, 16));
        fh.lastPageId = le32(plain, 0x28);
        fh.lastSectionEnd = le64(plain, 0x2C);
        fh.secondHeaderAddress = le64(plain, 0x34);
        fh.pageCount = le32(plain, 0x40);
        fh.pageMapId = le32(plain, 0x50);
        // The stored address counts from the end of the 0x100-byte header, so a stored 0x400 means
        // file offset 0x500.
        fh.pageMapAddress = le64(plain, 0x54) + 0x100;
        fh.sectionInfoId = le32(plain, 0x5C);
        fh.pageArraySize = le32(plain, 0x60);
        // The two copies are compared in encrypted form, so the second needs no decryption. The
        // test for a positive value rejects zero as well as addresses that turn negative as signed
        // numbers. A missing copy only gives a warning.
        const qint64 copyAt = qint64(fh.secondHeaderAddress);
        fh.secondCopyMatches = copyAt > 0 && copyAt + 0x6C <= file_.size()
            && file_.mid(int(copyAt), 0x6C) == file_.mid(0x80, 0x6C);
        if (!fh.secondCopyMatches)
            warn(QStringLiteral("no identical copy of the encrypted header at 0x%1")
                     .arg(fh.secondHeaderAddress, 0, 16));
        return true;
    }

    // Loads one system page, a 20-byte header followed by compressed data, and leaves the plain
    // bytes in out. Tag, sizes and checksum are tested before anything is decompressed. The
    // pointer declared may be null; otherwise it receives the compressed size.
    bool Reader::readSystemPage(quint64 address, quint32 tag, QByteArray *out, quint32 *declared)
    {
        if (address + 20 > quint64(file_.size()))
            return fail(
                QStringLiteral("system page at 0x%1 lies beyond the file").arg(address, 0, 16));
        QByteArray header = file_.mid(int(address), 20);
        const quint32 type = le32(header, 0);
        const quint32 decompressed = le32(header, 4);
        const quint32 stored = le32(header, 8);
        const quint32 compression = le32(header, 12);
        const quint32 checksum = le32(header, 16);
        if (type != tag)
            return fail(QStringLiteral("system page at 0x%1 has type 0x%2, expected 0x%3")
                            .arg(address, 0, 16)
                            .arg(type, 0, 16)
                            .arg(tag, 0, 16));
        // The declared output size is capped at 0x100000 before it is used as a buffer size, so a
        // damaged header cannot ask for a huge allocation.
        if (address + 20 + stored > quint64(file_.size()) || decompressed > 0x100000)
            return fail(
                QStringLiteral("system page at 0x%1 has impossible sizes").arg(address, 0, 16));
        const QByteArray data = file_.mid(int(address + 20), int(stored));
        // The sum covers the header with its checksum field as zero and then the data. The second
        // call takes the first result as its seed, which joins both parts into one running sum.
        putLe32(header, 16, 0);
        const quint32 computed
            = pageChecksum(pageChecksum(0, header.constData(), 20), data.constData(), data.size());
        if (computed != checksum)
            return fail(QStringLiteral("system page at 0x%1: checksum 0x%2, computed 0x%3")
                            .arg(address, 0, 16)
                            .arg(checksum, 0, 16)
                            .arg(computed, 0, 16));
        if (compression != 2)
            return fail(QStringLiteral("system page at 0x%1 not compressed").arg(address, 0, 16));
        QString error;
        *out = decompressR2004(data, int(decompressed), &error);
        // On an error the decompressor still returns the part it produced, so the message has to
        // be tested first. The size test after it catches a stream that ends properly but too
        // early.
        if (!error.isEmpty())
            return fail(QStringLiteral("system page at 0x%1: %2").arg(address, 0, 16).arg(error));
        if (out->size() != int(decompressed))
            return fail(QStringLiteral("system page at 0x%1 decompressed to %2 bytes, declared %3")
                            .arg(address, 0, 16)
                            .arg(out->size())
                            .arg(decompressed));
        if (declared)
            *declared = stored;
        return true;
    }

    // The map stores page sizes but no addresses; these are the running sum from 0x100. Sizes
    // 0x400 and 0x800 put the first page at 0x100, the second at 0x500 and the next at 0xD00, so
    // one wrong size would displace all pages after it.
    bool Reader::readPageMap()
    {
        QByteArray map;
        if (!readSystemPage(doc_.fileHeader.pageMapAddress, kPageMapTag, &map, nullptr))
            return false;
        ByteReader r(map);
        quint64 address = 0x100;
        while (r.has(8)) {
            PageMapEntry entry;
            // The signed conversion is what makes gap entries show up as negative numbers.
            entry.number = qint32(r.u32());
            entry.size = r.u32();
            entry.address = address;
            // A gap occupies file space like a page, so it stays in the list and in the sum. Its
            // entry carries 16 more bytes, which must be consumed or the next entry would be read
            // from the wrong place.
            if (entry.number < 0) {
                if (!r.has(16))
                    return fail(QStringLiteral("page map gap entry cut short"));
                r.bytes(16);
            }
            if (entry.size == 0 || entry.size > quint32(file_.size()))
                return fail(QStringLiteral("page map entry %1 has size %2")
                                .arg(entry.number)
                                .arg(entry.size));
            address += entry.size;
            doc_.pageMap << entry;
        }
        // The loop ends when fewer than eight bytes remain, so a difference here means one to
        // seven stray bytes.
        if (r.pos != map.size())
            return fail(QStringLiteral("page map has %1 trailing bytes").arg(map.size() - r.pos));
        if (quint32(doc_.pageMap.size()) != doc_.fileHeader.pageCount)
            warn(QStringLiteral("page map lists %1 pages, file header says %2")
                     .arg(doc_.pageMap.size())
                     .arg(doc_.fileHeader.pageCount));
        // Checks the computed addresses against a known one: the page just loaded must appear in
        // its own list at the address it was loaded from.
        const PageMapEntry *self = page(qint32(doc_.fileHeader.pageMapId));
        if (!self || self->address != doc_.fileHeader.pageMapAddress)
            return fail(QStringLiteral("page map does not list itself at its own address"));
        // The header value excludes the first 0x100 bytes, so they are taken off the sum before
        // the comparison.
        if (address - 0x100 != doc_.fileHeader.lastSectionEnd)
            warn(QStringLiteral("pages end at 0x%1, header says last section end 0x%2")
                     .arg(address - 0x100, 0, 16)
                     .arg(doc_.fileHeader.lastSectionEnd, 0, 16));
        return true;
    }

    // Returns the first entry with this number, or null. The pointer leads into doc_.pageMap and
    // is valid only while that list does not change.
    const PageMapEntry *Reader::page(qint32 number) const
    {
        for (const PageMapEntry &entry : doc_.pageMap)
            if (entry.number == number)
                return &entry;
        return nullptr;
    }

    bool Reader::readSectionInfo()
    {
        const PageMapEntry *info = page(qint32(doc_.fileHeader.sectionInfoId));
        if (!info)
            return fail(QStringLiteral("section info page %1 not in the page map")
                            .arg(doc_.fileHeader.sectionInfoId));
        QByteArray data;
        if (!readSystemPage(info->address, kSectionInfoTag, &data, nullptr))
            return false;
        ByteReader r(data);
        // Only the first of the five leading words is used; the other four are read to reach the
        // first section record.
        const quint32 count = r.u32();
        r.u32();
        r.u32();
        r.u32();
        r.u32();
        // Bounds the loop before any record is read.
        if (count > 64)
            return fail(QStringLiteral("section info claims %1 sections").arg(count));
        for (quint32 i = 0; i < count; ++i) {
            Section s;
            s.size = r.u64();
            const quint32 pages = r.u32();
            s.pageSize = r.u32();
            r.u32();
            s.compressed = r.u32();
            s.id = r.u32();
            s.encrypted = r.u32();
            QByteArray name = r.bytes(64);
            // The name field has a fixed width of 64 bytes; the text ends at the first zero, or
            // fills the field when there is none.
            const int zero = name.indexOf('\0');
            s.name = QString::fromLatin1(zero >= 0 ? name.left(zero) : name);
            // The page's own size bounds the count: the largest drawings
            // the writer makes have thousands of object pages.
            if (r.overrun || !r.has(qint64(pages) * 16))
                return fail(QStringLiteral("section info cut short at section %1").arg(i));
            // An entry takes 4 + 4 + 8 bytes, the 16 per page that the test above demanded, so
            // these reads cannot overrun.
            for (quint32 p = 0; p < pages; ++p) {
                SectionPage sp;
                sp.number = r.u32();
                sp.storedSize = r.u32();
                sp.offset = r.u64();
                s.pages << sp;
            }
            doc_.sections << s;
        }
        if (r.pos != data.size())
            warn(QStringLiteral("section info has %1 trailing bytes").arg(data.size() - r.pos));
        return true;
    }

    // Builds the data of each section. A page is located through the map, its header unmasked,
    // both checksums verified, its content unpacked if needed and copied to its offset. The
    // references are not const because the details found are stored in the Section and its pages.
    bool Reader::readSections()
    {
        for (Section &s : doc_.sections) {
            // A section without pages is no error here; its data simply stays empty.
            if (s.pages.isEmpty())
                continue;
            // These conditions protect the allocation below: the declared size must fit the pages,
            // there can be no more pages than the map lists, and the product is limited so that
            // the int multiplication cannot overflow.
            if (s.pageSize == 0 || s.pageSize > quint32(kMaxPageSize)
                || s.size > quint64(s.pages.size()) * s.pageSize
                || s.pages.size() > doc_.pageMap.size()
                || quint64(s.pages.size()) * s.pageSize > kMaxSectionSize)
                return fail(QStringLiteral("section %1: size %2 does not fit %3 pages of %4")
                                .arg(s.name)
                                .arg(s.size)
                                .arg(s.pages.size())
                                .arg(s.pageSize));
            // Filled with zeros, so ranges that no page covers, or that a short page leaves open,
            // read as zero.
            QByteArray plain(int(s.pages.size()) * int(s.pageSize), '\0');
            for (SectionPage &sp : s.pages) {
                const PageMapEntry *entry = page(qint32(sp.number));
                if (!entry)
                    return fail(QStringLiteral("section %1: page %2 not in the page map")
                                    .arg(s.name)
                                    .arg(sp.number));
                sp.address = entry->address;
                if (entry->address + 32 > quint64(file_.size()))
                    return fail(QStringLiteral("section %1: page %2 lies beyond the file")
                                    .arg(s.name)
                                    .arg(sp.number));
                QByteArray header = file_.mid(int(entry->address), 32);
                // The mask depends on the address, and the same mask covers all eight words of the
                // header. A page looked up at a wrong address therefore unmasks to values that
                // fail the tag test.
                const quint32 mask = kPageMask ^ quint32(entry->address);
                for (int i = 0; i < 32; i += 4)
                    putLe32(header, i, le32(header, i) ^ mask);
                if (le32(header, 0) != kDataPageTag)
                    return fail(QStringLiteral("section %1: page %2 has no data page tag")
                                    .arg(s.name)
                                    .arg(sp.number));
                // Guards against a map that assigns another section's page to this one.
                if (le32(header, 4) != s.id)
                    return fail(QStringLiteral("section %1: page %2 belongs to section %3")
                                    .arg(s.name)
                                    .arg(sp.number)
                                    .arg(le32(header, 4)));
                sp.compressedSize = le32(header, 8);
                sp.pageDiskSize = le32(header, 12);
                const quint64 pageOffset = le64(header, 16);
                sp.headerChecksum = le32(header, 24);
                sp.dataChecksum = le32(header, 28);
                // Tests the end of the data against the file and its size against the map entry
                // before the bytes are taken out.
                if (entry->address + 32 + sp.compressedSize > quint64(file_.size())
                    || sp.compressedSize > entry->size)
                    return fail(
                        QStringLiteral("section %1: page %2 stored size %3 exceeds its page")
                            .arg(s.name)
                            .arg(sp.number)
                            .arg(sp.compressedSize));
                // Offset and sizes are stored twice, and a disagreement only warns. What counts
                // below is the offset from the section map and the compressed size from the page
                // header.
                if (pageOffset != sp.offset)
                    warn(QStringLiteral("section %1: page %2 says offset %3, section map %4")
                             .arg(s.name)
                             .arg(sp.number)
                             .arg(pageOffset)
                             .arg(sp.offset));
                if (sp.storedSize != sp.compressedSize)
                    warn(QStringLiteral("section %1: page %2 stored size %3, section map %4")
                             .arg(s.name)
                             .arg(sp.number)
                             .arg(sp.compressedSize)
                             .arg(sp.storedSize));
                if (sp.pageDiskSize != entry->size)
                    warn(QStringLiteral("section %1: page %2 size field %3, page map %4")
                             .arg(s.name)
                             .arg(sp.number)
                             .arg(sp.pageDiskSize)
                             .arg(entry->size));
                const QByteArray stored
                    = file_.mid(int(entry->address + 32), int(sp.compressedSize));
                // Computed before the header sum, because that one takes this value as its seed.
                const quint32 data = pageChecksum(0, stored.constData(), stored.size());
                if (data != sp.dataChecksum)
                    return fail(
                        QStringLiteral("section %1: page %2 data checksum 0x%3, computed 0x%4")
                            .arg(s.name)
                            .arg(sp.number)
                            .arg(sp.dataChecksum, 0, 16)
                            .arg(data, 0, 16));
                // Rebuilds the header as it was summed: unmasked, its own checksum field zero and
                // the data checksum in place.
                putLe32(header, 24, 0);
                putLe32(header, 28, data);
                const quint32 hdr = pageChecksum(data, header.constData(), 32);
                if (hdr != sp.headerChecksum)
                    return fail(
                        QStringLiteral("section %1: page %2 header checksum 0x%3, computed 0x%4")
                            .arg(s.name)
                            .arg(sp.number)
                            .arg(sp.headerChecksum, 0, 16)
                            .arg(hdr, 0, 16));
                QByteArray content;
                if (s.compressed == 2) {
                    QString error;
                    // The limit is a full page even for the last one; the surplus is cut off when
                    // the section is complete.
                    content = decompressR2004(stored, int(s.pageSize), &error);
                    if (!error.isEmpty())
                        return fail(QStringLiteral("section %1: page %2: %3")
                                        .arg(s.name)
                                        .arg(sp.number)
                                        .arg(error));
                } else {
                    content = stored;
                }
                sp.decompressedSize = content.size();
                // A short page is accepted with a warning, and the rest of its range keeps the
                // zeros from the allocation.
                if (s.compressed == 2 && content.size() != int(s.pageSize))
                    warn(
                        QStringLiteral("section %1: page %2 decompressed to %3 bytes, page size %4")
                            .arg(s.name)
                            .arg(sp.number)
                            .arg(content.size())
                            .arg(s.pageSize));
                if (sp.offset + quint64(content.size()) > quint64(plain.size()))
                    return fail(QStringLiteral("section %1: page %2 overflows the section")
                                    .arg(s.name)
                                    .arg(sp.number));
                // Replaces as many bytes as it inserts, so plain keeps its length and the offsets
                // of later pages still hold.
                plain.replace(int(sp.offset), content.size(), content);
            }
            // Removes the padding of the last page: a section of 0x7500 bytes with pages of 0x7400
            // fills 0xE800 bytes, of which the first 0x7500 are kept.
            s.data = plain.left(int(s.size));
        }
        return true;
    }

    // Header variables of AC1018 in stream order. Type codes: B BS BSs (signed) BL BD RC TV H CMC
    // P3 (3BD), P2 (2RD), T (TIMEBLL as Julian day + fraction), X (unknown, read and kept).
    struct HeaderVar
    {
        const char *type;
        // Separated by single spaces; each name stands for one value of this type, in stream
        // order.
        const char *names;
    };

    // The order of the entries is the format itself, since the stream carries no names or markers.
    // A missing, extra or swapped entry shifts the bits of all later values. CEPSNTYPE must also
    // stay ahead of CPSNID, because its value decides whether that handle is present.
    const HeaderVar kHeaderVars[] = {
        { "BD", "UNKNOWN_RATIO1 UNKNOWN_RATIO2 UNKNOWN_RATIO3 UNKNOWN_RATIO4" },
        { "TV", "UNKNOWN_UNIT1 UNKNOWN_UNIT2 UNKNOWN_UNIT3 UNKNOWN_UNIT4" },
        { "BL", "UNKNOWN_BL1 UNKNOWN_BL2" },
        { "B", "DIMASO DIMSHO PLINEGEN ORTHOMODE REGENMODE FILLMODE QTEXTMODE PSLTSCALE LIMCHECK" },
        { "B", "UNKNOWN_B2004" },
        { "B",
          "USRTIMER SKPOLY ANGDIR SPLFRAME MIRRTEXT WORLDVIEW TILEMODE PLIMCHECK VISRETAIN "
          "DISPSILH PELLIPSE" },
        { "BS", "PROXYGRAPHICS TREEDEPTH LUNITS LUPREC AUNITS AUPREC ATTMODE PDMODE" },
        { "BL", "UNKNOWN_BL3 UNKNOWN_BL4 UNKNOWN_BL5" },
        { "BS",
          "USERI1 USERI2 USERI3 USERI4 USERI5 SPLINESEGS SURFU SURFV SURFTYPE SURFTAB1 SURFTAB2 "
          "SPLINETYPE SHADEDGE SHADEDIF UNITMODE MAXACTVP ISOLINES CMLJUST TEXTQLTY" },
        { "BD",
          "LTSCALE TEXTSIZE TRACEWID SKETCHINC FILLETRAD THICKNESS ANGBASE PDSIZE PLINEWID "
          "USERR1 USERR2 USERR3 USERR4 USERR5 CHAMFERA CHAMFERB CHAMFERC CHAMFERD FACETRES "
          "CMLSCALE CELTSCALE" },
        { "TV", "MENU" },
        { "T", "TDCREATE TDUPDATE" },
        { "BL", "UNKNOWN_BL6 UNKNOWN_BL7 UNKNOWN_BL8" },
        { "T", "TDINDWG TDUSRTIMER" },
        { "CMC", "CECOLOR" },
        { "H", "HANDSEED CLAYER TEXTSTYLE CELTYPE DIMSTYLE CMLSTYLE" },
        { "BD", "PSVPSCALE" },
        { "P3", "PINSBASE PEXTMIN PEXTMAX" },
        { "P2", "PLIMMIN PLIMMAX" },
        { "BD", "PELEVATION" },
        { "P3", "PUCSORG PUCSXDIR PUCSYDIR" },
        { "H", "PUCSNAME PUCSORTHOREF" },
        { "BS", "PUCSORTHOVIEW" },
        { "H", "PUCSBASE" },
        { "P3", "PUCSORGTOP PUCSORGBOTTOM PUCSORGLEFT PUCSORGRIGHT PUCSORGFRONT PUCSORGBACK" },
        { "P3", "INSBASE EXTMIN EXTMAX" },
        { "P2", "LIMMIN LIMMAX" },
        { "BD", "ELEVATION" },
        { "P3", "UCSORG UCSXDIR UCSYDIR" },
        { "H", "UCSNAME UCSORTHOREF" },
        { "BS", "UCSORTHOVIEW" },
        { "H", "UCSBASE" },
        { "P3", "UCSORGTOP UCSORGBOTTOM UCSORGLEFT UCSORGRIGHT UCSORGFRONT UCSORGBACK" },
        { "TV", "DIMPOST DIMAPOST" },
        { "BD", "DIMSCALE DIMASZ DIMEXO DIMDLI DIMEXE DIMRND DIMDLE DIMTP DIMTM" },
        { "B", "DIMTOL DIMLIM DIMTIH DIMTOH DIMSE1 DIMSE2" },
        { "BS", "DIMTAD DIMZIN DIMAZIN" },
        { "BD", "DIMTXT DIMCEN DIMTSZ DIMALTF DIMLFAC DIMTVP DIMTFAC DIMGAP DIMALTRND" },
        { "B", "DIMALT" },
        { "BS", "DIMALTD" },
        { "B", "DIMTOFL DIMSAH DIMTIX DIMSOXD" },
        { "CMC", "DIMCLRD DIMCLRE DIMCLRT" },
        { "BS",
          "DIMADEC DIMDEC DIMTDEC DIMALTU DIMALTTD DIMAUNIT DIMFRAC DIMLUNIT DIMDSEP DIMTMOVE "
          "DIMJUST" },
        { "B", "DIMSD1 DIMSD2" },
        { "BS", "DIMTOLJ DIMTZIN DIMALTZ DIMALTTZ" },
        { "B", "DIMUPT" },
        { "BS", "DIMATFIT" },
        { "H", "DIMTXSTY DIMLDRBLK DIMBLK DIMBLK1 DIMBLK2" },
        { "BSs", "DIMLWD DIMLWE" },
        { "H",
          "BLOCK_CONTROL_OBJECT LAYER_CONTROL_OBJECT STYLE_CONTROL_OBJECT LTYPE_CONTROL_OBJECT "
          "VIEW_CONTROL_OBJECT UCS_CONTROL_OBJECT VPORT_CONTROL_OBJECT APPID_CONTROL_OBJECT "
          "DIMSTYLE_CONTROL_OBJECT" },
        { "H", "DICTIONARY_ACAD_GROUP DICTIONARY_ACAD_MLINESTYLE DICTIONARY_NAMED_OBJECTS" },
        { "BS", "TSTACKALIGN TSTACKSIZE" },
        { "TV", "HYPERLINKBASE STYLESHEET" },
        { "H", "DICTIONARY_LAYOUTS DICTIONARY_PLOTSETTINGS DICTIONARY_PLOTSTYLES" },
        { "H", "DICTIONARY_MATERIALS DICTIONARY_COLORS" },
        { "BL", "FLAGS" },
        { "BS", "INSUNITS CEPSNTYPE" },
        { "CPSNID", "CPSNID" },
        { "TV", "FINGERPRINTGUID VERSIONGUID" },
        { "RC", "SORTENTS INDEXCTL HIDETEXT XCLIPFRAME DIMASSOC HALOGAP" },
        { "BS", "OBSCOLOR INTERSECTIONCOLOR" },
        { "RC", "OBSLTYPE INTERSECTIONDISPLAY" },
        { "TV", "PROJECTNAME" },
        { "H",
          "BLOCK_RECORD_PAPER_SPACE BLOCK_RECORD_MODEL_SPACE LTYPE_BYLAYER LTYPE_BYBLOCK "
          "LTYPE_CONTINUOUS" },
        { "BS", "UNKNOWN_BS1 UNKNOWN_BS2 UNKNOWN_BS3 UNKNOWN_BS4" },
    };

    // Reads a framed section: sentinel, RL size, data, RS CRC (seed 0xC0C1 from the size field),
    // end sentinel. Returns the data bytes.
    bool readFramed(const QByteArray &section, const QByteArray &start, const QByteArray &end,
                    QByteArray *data, quint16 *stored, quint16 *computed, QString *error)
    {
        if (!section.startsWith(start)) {
            *error = QStringLiteral("start sentinel missing");
            return false;
        }
        ByteReader r(section, 16);
        const quint32 size = r.u32();
        // Sentinel, size field, CRC and end sentinel add 38 bytes to the data. The sum is formed
        // in 64 bits so that a size near the 32-bit limit cannot wrap round and pass.
        if (r.overrun || qint64(size) + 16 + 4 + 2 + 16 > section.size()) {
            *error = QStringLiteral("size %1 exceeds the section").arg(size);
            return false;
        }
        *data = section.mid(20, int(size));
        // The CRC directly follows the data. It includes the four bytes of the size field, so the
        // computation starts at byte 16 and runs over size + 4 bytes.
        r.pos = 20 + size;
        *stored = r.u16();
        *computed = crc16(0xC0C1, section.constData() + 16, int(size) + 4);
        if (section.mid(int(22 + size), 16) != end) {
            *error = QStringLiteral("end sentinel missing");
            return false;
        }
        // Tested last, when both CRC values are already in the caller's variables, so they can be
        // inspected after a failure too.
        if (*stored != *computed) {
            *error = QStringLiteral("CRC 0x%1, computed 0x%2")
                         .arg(*stored, 0, 16)
                         .arg(*computed, 0, 16);
            return false;
        }
        return true;
    }

    // Walks kHeaderVars and stores each value under its name in doc_.header. The table's type code
    // picks the read function, and the bit position left by one variable is where the next begins.
    bool Reader::readHeaderVariables()
    {
        const Section *s = doc_.section(QStringLiteral("AcDb:Header"));
        if (!s)
            return fail(QStringLiteral("no AcDb:Header section"));
        QByteArray data;
        QString error;
        if (!readFramed(s->data, sentinel(kHeaderStart), sentinel(kHeaderEnd), &data,
                        &doc_.headerCrcStored, &doc_.headerCrcComputed, &error))
            return fail(QStringLiteral("AcDb:Header: ") + error);
        // The reader keeps a pointer to these bytes and no copy, so data must live as long as r.
        BitReader r(data.constData(), data.size());
        r.codec = codec_;
        for (const HeaderVar &var : kHeaderVars) {
            const QString type = QString::fromLatin1(var.type);
            const QStringList names = QString::fromLatin1(var.names).split(QLatin1Char(' '));
            for (const QString &name : names) {
                QVariant value;
                if (type == QLatin1String("B"))
                    value = r.bit();
                else if (type == QLatin1String("BS"))
                    value = int(r.bs());
                else if (type == QLatin1String("BSs"))
                    value = int(qint16(r.bs()));
                else if (type == QLatin1String("BL"))
                    value = r.bl();
                else if (type == QLatin1String("BD"))
                    value = r.bd();
                else if (type == QLatin1String("RC"))
                    value = int(r.rc());
                else if (type == QLatin1String("TV"))
                    value = r.tv();
                else if (type == QLatin1String("CMC"))
                    value = QVariant::fromValue(r.cmc());
                else if (type == QLatin1String("P3"))
                    value = QVariant::fromValue(r.p3bd());
                else if (type == QLatin1String("P2"))
                    value = QVariant::fromValue(r.p2rd());
                else if (type == QLatin1String("T")) {
                    // Two separate statements fix the read order, day before milliseconds. A day
                    // has 86400000 ms, so day 2453000 with 43200000 ms becomes 2453000.5.
                    const quint32 day = r.bl();
                    const quint32 ms = r.bl();
                    value = double(day) + double(ms) / 86400000.0;
                } else if (type == QLatin1String("H")
                           || (type == QLatin1String("CPSNID")
                               && doc_.header.value(QStringLiteral("CEPSNTYPE")).toInt() == 3)) {
                    // Base 0 is passed because a header variable has no object handle of its own
                    // to count from. The code is kept apart, since the absolute value no longer
                    // shows it.
                    const HandleRef ref = r.h(0);
                    value = qulonglong(ref.absolute);
                    doc_.headerHandleCodes.insert(name, ref.code);
                } else {
                    // Reached for CPSNID when CEPSNTYPE is not 3: no bits are consumed and no
                    // entry is made in the header map.
                    continue;
                }
                doc_.header.insert(name, value);
            }
        }
        // One test after the loop is enough, because overrun stays set once it is raised.
        if (r.overrun)
            return fail(QStringLiteral("AcDb:Header: variables run past the data"));
        doc_.headerTrailingBits = int(r.remaining());
        doc_.headerUnterminatedStrings = r.unterminatedStrings;
        // bits() returns at most 32 bits, so a longer rest is only counted. The count is taken
        // first because this read moves the position.
        if (doc_.headerTrailingBits <= 32)
            doc_.headerTrailingValue = r.bits(doc_.headerTrailingBits);
        return true;
    }

    // Reads the class list into doc_.classes. This has to happen before readObjects(), which hands
    // the Document with these classes to the object decoder.
    bool Reader::readClasses()
    {
        const Section *s = doc_.section(QStringLiteral("AcDb:Classes"));
        if (!s)
            return fail(QStringLiteral("no AcDb:Classes section"));
        QByteArray data;
        QString error;
        if (!readFramed(s->data, sentinel(kClassesStart), sentinel(kClassesEnd), &data,
                        &doc_.classesCrcStored, &doc_.classesCrcComputed, &error))
            return fail(QStringLiteral("AcDb:Classes: ") + error);
        BitReader r(data.constData(), data.size());
        r.codec = codec_;
        doc_.maxClassNumber = r.bs();
        // This byte, the next one and the single bit are read only to reach the first class
        // record.
        r.rc();
        r.rc();
        r.bit();
        // Numbers start at 500, so 499 means an empty list and the loop does not run. The upper
        // bound allows one class per data byte; a record takes more than that, so the bound stops
        // only damaged counts.
        if (doc_.maxClassNumber < 499 || doc_.maxClassNumber > 499 + data.size())
            return fail(
                QStringLiteral("AcDb:Classes: highest class number %1").arg(doc_.maxClassNumber));
        for (int number = 500; number <= doc_.maxClassNumber; ++number) {
            DwgClass c;
            c.number = r.bs();
            c.proxyFlags = r.bs();
            c.appName = r.tv();
            c.cppName = r.tv();
            c.dxfName = r.tv();
            c.zombie = r.bit();
            c.itemClassId = r.bs();
            c.instances = r.bl();
            c.dwgVersion = r.bs();
            c.maintenance = r.bs();
            r.bl();
            r.bl();
            // Tested before the class is appended, so the list holds no half-read record.
            if (r.overrun)
                return fail(
                    QStringLiteral("AcDb:Classes: class %1 runs past the data").arg(number));
            // The class is kept with the number it was stored with; only a warning records the
            // difference.
            if (c.number != number)
                warn(QStringLiteral("class %1 stored with number %2").arg(number).arg(c.number));
            doc_.classes << c;
        }
        // Up to seven bits are normal padding to a full byte, so the warning starts at eight.
        if (r.remaining() >= 8)
            warn(QStringLiteral("AcDb:Classes: %1 bits left after the classes").arg(r.remaining()));
        return true;
    }

    // Decodes the pages that map handles to object offsets. A page has a big-endian size, its
    // entries and a big-endian CRC; the size counts its own two bytes but not the CRC. A page of
    // size 2, which holds no entries, closes the list, and a section without one is an error.
    bool Reader::readObjectMap()
    {
        const Section *s = doc_.section(QStringLiteral("AcDb:Handles"));
        if (!s)
            return fail(QStringLiteral("no AcDb:Handles section"));
        ByteReader r(s->data);
        doc_.objectMapCrcsOk = true;
        for (;;) {
            const qint64 pageStart = r.pos;
            const quint16 size = r.u16be();
            if (r.overrun)
                return fail(QStringLiteral("AcDb:Handles: no final empty page"));
            // The position is already past the two size bytes, so what must remain is size - 2
            // bytes of entries and 2 of CRC, which is size again.
            if (size < 2 || !r.has(size))
                return fail(QStringLiteral("AcDb:Handles: page at %1 has size %2")
                                .arg(pageStart)
                                .arg(size));
            const qint64 end = pageStart + size;
            // Both sums restart at zero on each page, so a page can be decoded without the ones
            // before it.
            quint64 handle = 0;
            qint64 offset = 0;
            while (r.pos < end) {
                // Entries hold differences. Handle steps are unsigned, offset steps are signed
                // because objects need not lie in handle order: the steps (1, 100) and (2, -40)
                // give handle 1 at 100 and handle 3 at 60.
                handle += quint64(r.modularChar(false));
                offset += r.modularChar(true);
                // An entry may lie wholly inside the section and still cross the end of its page,
                // so both conditions are needed.
                if (r.overrun || r.pos > end)
                    return fail(QStringLiteral("AcDb:Handles: entry runs past its page at %1")
                                    .arg(pageStart));
                doc_.objectMap << qMakePair(handle, quint32(offset));
            }
            const quint16 stored = r.u16be();
            // Covers the size field and the entries, starting at the first byte of the page.
            const quint16 computed = crc16(0xC0C1, s->data.constData() + pageStart, size);
            if (stored != computed) {
                doc_.objectMapCrcsOk = false;
                return fail(QStringLiteral("AcDb:Handles: page at %1 CRC 0x%2, computed 0x%3")
                                .arg(pageStart)
                                .arg(stored, 0, 16)
                                .arg(computed, 0, 16));
            }
            // The closing page leaves only after its CRC was verified, and it is not counted in
            // objectMapPages.
            if (size == 2)
                break;
            ++doc_.objectMapPages;
        }
        return true;
    }

    // Decodes one object per map entry, in map order, with the map's offset as the position inside
    // the section.
    void Reader::readObjects()
    {
        const Section *s = doc_.section(QStringLiteral("AcDb:AcDbObjects"));
        if (!s) {
            fail(QStringLiteral("no AcDb:AcDbObjects section"));
            return;
        }
        // The size test comes first because le32() does not check bounds. A wrong start only
        // warns, since objects are found through the map.
        if (s->data.size() < 4 || le32(s->data, 0) != 0x0DCA)
            warn(QStringLiteral("AcDb:AcDbObjects does not start with 0x0DCA"));
        for (const auto &entry : qAsConst(doc_.objectMap)) {
            // Stores the position that the next append will fill, so it must come before it. A
            // handle listed twice has its index replaced, and lookups then find the later object.
            doc_.objectIndex.insert(entry.first, doc_.objects.size());
            doc_.objects << decodeObject(s->data, entry.second, entry.first, doc_, codec_);
        }
    }

    // The file header repeats the addresses of some sections, pointing behind the 0x20-byte page
    // header: a page at 0x5000 is listed as 0x5020. Sections that are absent or have no pages are
    // not compared.
    void Reader::checkAddress(quint32 stored, const QString &section, const char *what)
    {
        const Section *s = doc_.section(section);
        if (!s || s->pages.isEmpty())
            return;
        if (stored != s->pages.first().address + 0x20)
            warn(QStringLiteral("file header %1 address 0x%2, %3 page at 0x%4")
                     .arg(QLatin1String(what))
                     .arg(stored, 0, 16)
                     .arg(section)
                     .arg(s->pages.first().address, 0, 16));
    }

    // Julian day and milliseconds as one number of days.
    double julian(ByteReader &r)
    {
        // A statement of its own, so the day is read before the milliseconds whatever the order of
        // evaluation.
        const quint32 day = r.u32();
        return double(day) + double(r.u32()) / 86400000.0;
    }

    // Reads the descriptive sections into doc_.smallSections, one value map per section. Problems
    // end up as warnings and do not stop the run.
    void Reader::readSmallSections()
    {
        checkAddress(doc_.fileHeader.previewAddress, QStringLiteral("AcDb:Preview"), "preview");
        checkAddress(doc_.fileHeader.summaryInfoAddress, QStringLiteral("AcDb:SummaryInfo"),
                     "summary info");
        checkAddress(doc_.fileHeader.appInfoAddress, QStringLiteral("AcDb:AppInfo"), "app info");

        // Common frame for the readers below: finds the section, lets read fill the map, then
        // checks that the fields used up the data exactly. Absent sections are skipped without a
        // message. A map is stored even when data ran short, so its last values may be zeros.
        // Since read is called before parse returns, the lambdas may capture locals by reference.
        auto parse
            = [&](const char *name, const std::function<void(ByteReader &, QVariantMap &)> &read) {
                  const QString sectionName = QLatin1String(name);
                  const Section *s = doc_.section(sectionName);
                  if (!s || s->pages.isEmpty())
                      return;
                  ByteReader r(s->data);
                  QVariantMap values;
                  read(r, values);
                  if (r.overrun)
                      warn(QStringLiteral("%1 is shorter than its fields").arg(sectionName));
                  else if (r.pos != s->data.size())
                      warn(QStringLiteral("%1: %2 bytes after its fields")
                               .arg(sectionName)
                               .arg(s->data.size() - r.pos));
                  doc_.smallSections.insert(sectionName, values);
              };
        // A 16-bit byte count precedes the text, which is in the drawing's code page and ends at
        // the first zero.
        auto rsString = [&](ByteReader &r) {
            QByteArray bytes = r.bytes(r.u16());
            const int zero = bytes.indexOf('\0');
            if (zero >= 0)
                bytes.truncate(zero);
            return codec_ ? codec_->toUnicode(bytes) : QString::fromLatin1(bytes);
        };
        auto rlString = [&](ByteReader &r) {
            const quint32 length = r.u32();
            // A length above 0x10000 is turned into -1, which bytes() refuses by setting overrun.
            // That also ends the loops below that test it.
            return QString::fromLatin1(r.bytes(length > 0x10000 ? -1 : qint64(length)));
        };
        auto utf16String = [&](ByteReader &r) {
            // The count is in 16-bit units, so it is doubled to get bytes.
            const QByteArray bytes = r.bytes(qint64(r.u16()) * 2);
            // fromUtf16() takes the units in the byte order of the host, so this relies on a
            // little-endian machine.
            QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                                              bytes.size() / 2);
            const int zero = text.indexOf(QChar(0));
            return zero >= 0 ? text.left(zero) : text;
        };

        parse("AcDb:SummaryInfo", [&](ByteReader &r, QVariantMap &v) {
            // The key list doubles as the layout: the strings are stored in this order.
            for (const char *key : { "title", "subject", "author", "keywords", "comments",
                                     "lastSavedBy", "revisionNumber", "hyperlinkBase" })
                v.insert(QLatin1String(key), rsString(r));
            v.insert(QStringLiteral("editingTime"), julian(r));
            v.insert(QStringLiteral("created"), julian(r));
            v.insert(QStringLiteral("updated"), julian(r));
            const int custom = r.u16();
            v.insert(QStringLiteral("customPropertyCount"), custom);
            // Each custom property consists of two strings, read only to move past them; the
            // result keeps their count. The overrun test ends the loop early when the count is too
            // high for the data.
            for (int i = 0; i < custom && !r.overrun; ++i) {
                rsString(r);
                rsString(r);
            }
            r.u32();
            r.u32();
        });
        parse("AcDb:Preview", [&](ByteReader &r, QVariantMap &v) {
            v.insert(QStringLiteral("startSentinel"), r.bytes(16) == sentinel(kPreviewStart));
            const quint32 size = r.u32();
            const qint64 contentStart = r.pos;
            const int images = r.u8();
            v.insert(QStringLiteral("imageCount"), images);
            QVariantList codes;
            // The directory takes nine bytes per image: one for the code and four each for address
            // and length. From there end is pushed to the furthest image end, so the images may
            // lie in any order.
            qint64 end = r.pos + 9 * images;
            for (int i = 0; i < images && !r.overrun; ++i) {
                codes << int(r.u8());
                const quint32 address = r.u32();
                const quint32 length = r.u32();
                // Cannot be null here, because parse() runs this lambda only if the section exists
                // and has pages.
                const Section *self = doc_.section(QStringLiteral("AcDb:Preview"));
                // Image addresses are file offsets; translate them into the section.
                const qint64 inSection = qint64(address) - qint64(self->pages.first().address) - 32;
                // With the page at 0x100, an image at file address 0x1A0 starts at 0x1A0 - 0x100 -
                // 32 = 0x80 in the section.
                end = qMax(end, inSection + qint64(length));
            }
            v.insert(QStringLiteral("imageCodes"), codes);
            // The stored size counts from the image count byte to the end of the last image.
            v.insert(QStringLiteral("sizeMatches"), contentStart + qint64(size) == end);
            // Jumps over the image data without reading it. If the target lies beyond the section,
            // the next read sets overrun and parse() warns.
            r.pos = end;
            v.insert(QStringLiteral("endSentinel"), r.bytes(16) == sentinel(kPreviewEnd));
        });
        parse("AcDb:AppInfo", [&](ByteReader &r, QVariantMap &v) {
            v.insert(QStringLiteral("kind"), r.u32());
            v.insert(QStringLiteral("name"), utf16String(r));
            // Each string after the name is preceded by 16 checksum bytes.
            const quint32 count = r.u32();
            QStringList strings;
            // At most 64 strings are taken; what is left after that is reported by parse() as
            // surplus bytes.
            for (quint32 i = 0; i < count && i < 64 && !r.overrun; ++i) {
                r.bytes(16);
                strings << utf16String(r);
            }
            v.insert(QStringLiteral("strings"), strings);
        });
        parse("AcDb:FileDepList", [&](ByteReader &r, QVariantMap &v) {
            QStringList features;
            const quint32 featureCount = r.u32();
            // The count comes straight from the data without an upper limit; the overrun test ends
            // the loop once the bytes are used up.
            for (quint32 i = 0; i < featureCount && !r.overrun; ++i)
                features << rlString(r);
            v.insert(QStringLiteral("features"), features);
            QStringList files;
            const quint32 fileCount = r.u32();
            for (quint32 i = 0; i < fileCount && !r.overrun; ++i) {
                // Only the first string of a record is kept. The three other strings and 18 bytes
                // of numbers must still be read to reach the next record.
                files << rlString(r);
                rlString(r);
                rlString(r);
                rlString(r);
                r.u32();
                r.u32();
                r.u32();
                r.u16();
                r.u32();
            }
            v.insert(QStringLiteral("files"), files);
        });
        parse("AcDb:RevHistory", [&](ByteReader &r, QVariantMap &v) {
            QVariantList values;
            for (int i = 0; i < 4; ++i)
                values << r.u32();
            v.insert(QStringLiteral("values"), values);
        });
        parse("AcDb:ObjFreeSpace", [&](ByteReader &r, QVariantMap &v) {
            r.u32();
            v.insert(QStringLiteral("handleCount"), r.u32());
            v.insert(QStringLiteral("updated"), julian(r));
            v.insert(QStringLiteral("objectsOffset"), r.u32());
            const int count = r.u8();
            QVariantList values;
            // The count is capped at 16 values of eight bytes; a larger one leaves bytes over,
            // which parse() reports.
            for (int i = 0; i < count && i < 16; ++i)
                values << qulonglong(r.u64());
            v.insert(QStringLiteral("values"), values);
        });
        parse("AcDb:Template", [&](ByteReader &r, QVariantMap &v) {
            v.insert(QStringLiteral("description"), rsString(r));
            v.insert(QStringLiteral("MEASUREMENT"), r.u16());
        });
        parse("AcDb:AuxHeader", [&](ByteReader &r, QVariantMap &v) {
            // The layout is fixed and unmarked, so the values that are not kept are still read in
            // place between the others.
            v.insert(QStringLiteral("magic"), r.bytes(3));
            v.insert(QStringLiteral("dwgVersion"), r.u16());
            v.insert(QStringLiteral("maintenance"), r.u16());
            v.insert(QStringLiteral("saves"), r.u32());
            r.u32();
            v.insert(QStringLiteral("savesPart1"), r.u16());
            v.insert(QStringLiteral("savesPart2"), r.u16());
            r.u32();
            QVariantList versions;
            for (int i = 0; i < 4; ++i)
                versions << r.u16();
            v.insert(QStringLiteral("versions"), versions);
            // Passes over 32 bytes that are not kept, to reach the two dates.
            r.bytes(6 * 2 + 5 * 4);
            v.insert(QStringLiteral("created"), julian(r));
            v.insert(QStringLiteral("updated"), julian(r));
            v.insert(QStringLiteral("handseed"), r.u32());
            r.u32();
            r.u16();
            v.insert(QStringLiteral("savesDifference"), r.u16());
            r.bytes(3 * 4);
            v.insert(QStringLiteral("savesAgain"), r.u32());
            r.bytes(4 * 4);
        });
    }

} // namespace

// Returns a field's list as handles. A missing key or a value that is no list gives an empty
// result, because QVariant converts both to an empty list.
QVector<quint64> DwgObject::refs(const QString &key) const
{
    QVector<quint64> out;
    const QVariantList list = fields.value(key).toList();
    for (const QVariant &v : list)
        out << v.toULongLong();
    return out;
}

// Names are compared exactly and the first match wins. The pointer is valid as long as the
// sections list is unchanged; null means that there is no such section.
const Section *Document::section(const QString &name) const
{
    for (const Section &s : sections)
        if (s.name == name)
            return &s;
    return nullptr;
}

// Looks the handle up in the index that readObjects() fills. The pointer leads into objects, so it
// must not be kept while objects are still being appended.
const DwgObject *Document::object(quint64 handle) const
{
    const auto it = objectIndex.constFind(handle);
    return it == objectIndex.constEnd() ? nullptr : &objects[*it];
}

QVector<const DwgObject *> Document::objectsOfType(const QString &typeName) const
{
    QVector<const DwgObject *> out;
    for (const DwgObject &o : objects)
        if (o.typeName == typeName)
            out << &o;
    return out;
}

// Table names are compared without regard to case, and the first match in object order is
// returned, or null.
const DwgObject *Document::tableRecord(const QString &recordType, const QString &name) const
{
    for (const DwgObject &o : objects)
        if (o.typeName == recordType && o.name.compare(name, Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

// Follows the header's handle to the model space block record and then that record's entity list.
// A handle without an object adds a null pointer, so the result matches the list entry for entry
// and callers have to test each element. Without the block record the result is empty.
QVector<const DwgObject *> Document::modelSpaceEntities() const
{
    QVector<const DwgObject *> out;
    const DwgObject *space
        = object(header.value(QStringLiteral("BLOCK_RECORD_MODEL_SPACE")).toULongLong());
    if (space)
        for (quint64 handle : space->refs(QStringLiteral("entities")))
            out << object(handle);
    return out;
}

int Document::undecodedObjects() const
{
    int count = 0;
    for (const DwgObject &o : objects)
        count += o.decoded ? 0 : 1;
    return count;
}

int Document::badCrcObjects() const
{
    int count = 0;
    for (const DwgObject &o : objects)
        count += o.crcOk ? 0 : 1;
    return count;
}

// On failure the Document comes back with whatever was read before the error, together with its
// message and warnings.
Document readDocument(const QByteArray &file)
{
    Document doc;
    Reader reader(file, doc);
    doc.ok = reader.run();
    return doc;
}

Document readDocumentFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened is reported through the error text, the same way as a parsing
    // failure.
    if (!f.open(QIODevice::ReadOnly)) {
        Document doc;
        doc.error = QStringLiteral("cannot open %1").arg(path);
        return doc;
    }
    // The temporary from readAll() lives until this statement ends, long enough for the reference
    // that Reader holds to it.
    return readDocument(f.readAll());
}

// A linear congruential generator whose bits 16 to 23 give one byte per step. The multiplication
// is meant to wrap at 32 bits. Seed 1 first becomes 0x29E2C0, so the stream starts with 0x29.
QByteArray headerXorStream(int size)
{
    QByteArray out(size, '\0');
    quint32 seed = 1;
    for (int i = 0; i < size; ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        out[i] = char((seed >> 16) & 0xFF);
    }
    return out;
}

// Keeps two sums modulo 65521 in the manner of Adler-32, but the caller chooses the start value,
// and a previous result can be passed in to continue. From seed 0 the bytes 1, 2 give s1 = 3 and
// s2 = 4, hence 0x00040003.
quint32 pageChecksum(quint32 seed, const char *data, int size)
{
    quint32 s1 = seed & 0xFFFF;
    quint32 s2 = seed >> 16;
    const uchar *p = reinterpret_cast<const uchar *>(data);
    while (size > 0) {
        // After 0x15B0 = 5552 bytes of 0xFF the second sum still fits in 32 bits; a longer run
        // without the modulo could overflow and change the result.
        const int chunk = qMin(size, 0x15B0);
        size -= chunk;
        for (int i = 0; i < chunk; ++i) {
            s1 += *p++;
            s2 += s1;
        }
        s1 %= 0xFFF1;
        s2 %= 0xFFF1;
    }
    return (s2 << 16) | (s1 & 0xFFFF);
}

// CRC-16 with the reflected polynomial 0xA001. The table is filled on the first call and reused;
// the plain flag has no locking, so the first call must not run in two threads at once.
quint16 crc16(quint16 seed, const char *data, int size)
{
    static quint16 table[256];
    static bool filled = false;
    if (!filled) {
        for (int i = 0; i < 256; ++i) {
            quint16 v = quint16(i);
            for (int k = 0; k < 8; ++k)
                v = (v & 1) ? quint16((v >> 1) ^ 0xA001) : quint16(v >> 1);
            table[i] = v;
        }
        filled = true;
    }
    quint16 crc = seed;
    for (int i = 0; i < size; ++i)
        crc = quint16((crc >> 8) ^ table[(crc ^ quint8(data[i])) & 0xFF]);
    return crc;
}

// The usual reflected CRC-32 with inverted start and end values, computed bit by bit without a
// table, which is enough for the 0x6C-byte file header.
quint32 crc32(const char *data, int size)
{
    quint32 crc = 0xFFFFFFFF;
    for (int i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// Expands an LZ77-style stream in which copies from earlier output alternate with literal bytes.
// expectedSize is a hard limit for the output, which may still end up shorter. After damage the
// part produced so far is returned and error is set; error may be null and is not cleared on
// success, so callers pass an empty string.
QByteArray decompressR2004(const QByteArray &stored, int expectedSize, QString *error)
{
    QByteArray out;
    out.reserve(expectedSize);
    const uchar *in = reinterpret_cast<const uchar *>(stored.constData());
    const int n = stored.size();
    int pos = 0;
    bool bad = false;
    auto next = [&]() -> int {
        // Past the end this supplies 0x11, the end marker. It is not zero, so the count loop stops
        // on it as well, and bad tells it from a real end.
        if (pos >= n) {
            bad = true;
            return 0x11;
        }
        return in[pos++];
    };
    // Zero bytes add 255 each, the first non-zero byte ends the count.
    auto longCount = [&]() -> int {
        // The bytes 00 00 05 give 255 + 255 + 5 = 515. The cap keeps a long run of zeros from
        // growing the total without limit.
        int total = 0;
        int b = next();
        while (b == 0 && !bad) {
            total += 0xFF;
            if (total > (1 << 24)) {
                bad = true;
                break;
            }
            b = next();
        }
        return total + b;
    };
    auto literal = [&](int length) {
        // Tests input and output before copying, so a run that does not fit adds nothing at all.
        if (length > n - pos || out.size() + length > expectedSize) {
            bad = true;
            return;
        }
        out.append(reinterpret_cast<const char *>(in + pos), length);
        pos += length;
    };
    // Opcode 4 means 7 bytes. Opcode 0 continues in the following bytes: 00 02 means 2 + 15 + 3 =
    // 20.
    auto literalLength = [&](int op) { return op == 0 ? longCount() + 0x0F + 3 : op + 3; };

    int op = next();
    // Only here can literals come before any copy, since there is no output yet to copy from.
    if (op < 0x10) {
        literal(literalLength(op));
        op = next();
    }
    // 0x11 would fit the range of the third copy form, but it is tested first and reserved as the
    // end marker.
    while (!bad && op != 0x11) {
        int length = 0;
        int offset = 0;
        int literalCount = 0;
        // The short form packs length and the two low offset bits into the opcode: 5B 02 gives
        // length 4, offset (2 | 8) + 1 = 11 and 3 literals.
        if (op >= 0x40) {
            length = (op >> 4) - 1;
            const int b = next();
            offset = (((op >> 2) & 3) | (b << 2)) + 1;
            literalCount = op & 3;
        } else if (op >= 0x20) {
            length = op & 0x1F;
            // A zero length field moves the count into the next bytes: 20 05 gives 5 + 31 + 2 =
            // 38.
            if (length == 0)
                length = longCount() + 0x1F;
            length += 2;
            const int b1 = next();
            const int b2 = next();
            // Six bits of b1 and eight of b2 reach from 1 to 0x4000 bytes back; the two low bits
            // of b1 are the literal count.
            offset = ((b1 >> 2) | (b2 << 6)) + 1;
            literalCount = b1 & 3;
        } else if (op >= 0x10) {
            // The far form has three length bits, because bit 3 of the opcode adds another 0x4000
            // to an offset that already starts at 0x4000.
            length = op & 7;
            if (length == 0)
                length = longCount() + 7;
            length += 2;
            const int b1 = next();
            const int b2 = next();
            offset = ((b1 >> 2) | (b2 << 6)) + 0x4000 + ((op & 8) ? 0x4000 : 0);
            literalCount = b1 & 3;
        } else {
            // An opcode below 0x10 has no meaning at this point: literal runs are consumed at the
            // end of the previous pass, so a copy or the end marker must follow.
            if (error)
                *error = QStringLiteral("literal run at %1 without a preceding copy").arg(pos - 1);
            return out;
        }
        // The operands may be fill-in values from the end of the input, so they must not be used
        // for a copy.
        if (bad)
            break;
        // Refuses a copy that would start before the first output byte or grow past the expected
        // size.
        if (offset > out.size() || out.size() + length > expectedSize) {
            if (error)
                *error = QStringLiteral("copy of %1 bytes from %2 back at output %3 is impossible")
                             .arg(length)
                             .arg(offset)
                             .arg(out.size());
            return out;
        }
        // Copies byte by byte because source and target may overlap. The size grows with each
        // append, so the source moves along: offset 1 with length 4 repeats the last byte four
        // times.
        for (int i = 0; i < length; ++i)
            out.append(out.at(out.size() - offset));
        // One to three literals announced by the copy follow at once, and the next opcode must
        // then be a copy or the end. With none announced, the next byte may open a longer literal
        // run.
        if (literalCount > 0) {
            literal(literalCount);
            op = next();
        } else {
            op = next();
            if (op < 0x10) {
                literal(literalLength(op));
                op = next();
            }
        }
    }
    if (bad && error)
        *error = QStringLiteral("compressed stream damaged or cut short at byte %1").arg(pos);
    return out;
}

} // namespace dwgcheck
