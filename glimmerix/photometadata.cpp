#include "photometadata.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>
#include <QtEndian>

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp> // not among the headers exiv2.hpp includes

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

struct PhotoMetadata::Data
{
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;
    // An XMP packet that Exiv2's parser refuses for a slip of the writer's (a
    // property repeated, as some cameras write photoshop:LegacyIPTCDigest) but that
    // is well-formed XML within the limits: carried as it stands, in place of xmp.
    std::string rawXmp;
    // The byte order of the EXIF data read; written files keep it.
    Exiv2::ByteOrder byteOrder = Exiv2::invalidByteOrder;
};

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PhotoMetadata", text);
}

// The most that is carried. Exiv2's XMP parser takes time in the square of the number
// of properties side by side (in one structure, or at the top level of one schema):
// 100 000 of them take over a minute, and nothing can stop it meanwhile. So an XMP
// packet is checked here before Exiv2 may parse it. EXIF and IPTC are parsed in time
// in proportion to their size and are measured once read.
constexpr qsizetype maxXmpBytes = qsizetype(1) << 20;
constexpr int maxXmpSiblings = 1000;
constexpr qsizetype maxExifBytes = qsizetype(4) << 20;
constexpr qsizetype maxIptcBytes = qsizetype(256) << 10;
// A compressed PNG text chunk is inflated here (to check the XMP it holds) only up to
// this compressed size: qUncompress has no bound of its own, and deflate inflates at
// most 1032-fold, so no more than 64 MB are ever inflated.
constexpr qsizetype maxInflatedChunk = qsizetype(64) << 10;
// The largest XMP packet a JPEG's one APP1 segment holds: 65535 bytes less the
// segment's length field and the XMP signature. Exiv2 writes no extended XMP.
constexpr qsizetype maxJpegXmpBytes = 0xffff - 2 - 29;
// At most so many of Exiv2's messages are named in one note.
constexpr int maxNamedMessages = 5;

QString sizeText(qint64 bytes, int precision = 1)
{
    return QLocale().formattedDataSize(bytes, precision, QLocale::DataSizeTraditionalFormat);
}

// What Exiv2 warns about is collected, per thread, by the Exiv2Messages that lives on
// that thread's stack; without one it is dropped.
thread_local QStringList *exiv2Messages = nullptr;

void collectExiv2Message(int level, const char *message)
{
    if (!exiv2Messages || !message || level < Exiv2::LogMsg::warn)
        return;
    const QString text = QString::fromLocal8Bit(message).trimmed();
    if (!text.isEmpty() && !exiv2Messages->contains(text))
        exiv2Messages->append(text);
}

class Exiv2Messages
{
public:
    Exiv2Messages() : outer(exiv2Messages) { exiv2Messages = &messages; }
    ~Exiv2Messages() { exiv2Messages = outer; }
    Exiv2Messages(const Exiv2Messages &) = delete;
    Exiv2Messages &operator=(const Exiv2Messages &) = delete;

    // The messages as notes: the first few, and how many more there were.
    QStringList notes() const
    {
        QStringList result;
        for (const QString &message : messages.mid(0, maxNamedMessages))
            result << tr("Exiv2: %1").arg(message);
        if (messages.size() > maxNamedMessages)
            result << QCoreApplication::translate("PhotoMetadata", "%n more warnings of Exiv2",
                                                  nullptr,
                                                  int(messages.size()) - maxNamedMessages);
        return result;
    }

    // Forgets the messages about the parsing of XMP (the XMP toolkit's errors and
    // Exiv2's "Failed to decode XMP metadata"): for a packet carried as it stands.
    void forgetXmpParsing()
    {
        messages.removeIf([](const QString &message) {
            return message.contains(QLatin1String("XMP Toolkit"), Qt::CaseInsensitive)
                || message.contains(QLatin1String("decode XMP"), Qt::CaseInsensitive);
        });
    }

private:
    QStringList messages;
    QStringList *outer;
};

// Exiv2 sends its warnings and errors to the collector above (it would print them on
// stderr otherwise), and its XMP parser has to be initialised once before threads may
// use it.
void prepareExiv2()
{
    static const bool prepared = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        Exiv2::LogMsg::setHandler(collectExiv2Message);
        return Exiv2::XmpParser::initialize();
    }();
    Q_UNUSED(prepared);
}

QString reason(const std::exception &exception)
{
    return QString::fromLocal8Bit(exception.what());
}

// IFD0 tags that describe how a TIFF stores its pixels. They are true of the file they
// were read from only; a TIFF written by Exiv2 takes them from its own pixels anyway.
// Numbers rather than names: Exiv2 knows some of them by number only.
const std::uint16_t storageTags[] = {
    0x00fe, // NewSubfileType
    0x00ff, // SubfileType
    0x0102, // BitsPerSample
    0x0103, // Compression
    0x0106, // PhotometricInterpretation
    0x0107, // Thresholding
    0x0108, // CellWidth
    0x0109, // CellLength
    0x010a, // FillOrder
    0x0111, // StripOffsets
    0x0115, // SamplesPerPixel
    0x0116, // RowsPerStrip
    0x0117, // StripByteCounts
    0x0118, // MinSampleValue
    0x0119, // MaxSampleValue
    0x011c, // PlanarConfiguration
    0x0122, // GrayResponseUnit
    0x0123, // GrayResponseCurve
    0x0124, // T4Options
    0x0125, // T6Options
    0x012d, // TransferFunction
    0x013d, // Predictor
    0x0140, // ColorMap
    0x0141, // HalftoneHints
    0x0142, // TileWidth
    0x0143, // TileLength
    0x0144, // TileOffsets
    0x0145, // TileByteCounts
    0x014a, // SubIFDs
    0x014c, // InkSet
    0x014d, // InkNames
    0x014e, // NumberOfInks
    0x0150, // DotRange
    0x0152, // ExtraSamples
    0x0153, // SampleFormat
    0x0154, // SMinSampleValue
    0x0155, // SMaxSampleValue
    0x0156, // TransferRange
    0x015b, // JPEGTables
    0x0200, // JPEGProc
    0x0201, // JPEGInterchangeFormat
    0x0202, // JPEGInterchangeFormatLength
    0x0203, // JPEGRestartInterval
    0x0205, // JPEGLosslessPredictors
    0x0206, // JPEGPointTransforms
    0x0207, // JPEGQTables
    0x0208, // JPEGDCTables
    0x0209, // JPEGACTables
    0x0212, // YCbCrSubSampling
    // The copies of the XMP and IPTC data and the Photoshop resources a TIFF keeps in
    // IFD0: the XMP and IPTC data are carried on their own.
    0x02bc, // XMLPacket
    0x83bb, // IPTCNAA
    0x8649, // ImageResources
    // The colour profile of the old pixels: the written picture carries its own.
    0x8773, // InterColorProfile
};

bool isStorageTag(const Exiv2::Exifdatum &datum)
{
    if (datum.groupName() != "Image")
        return false;
    for (const std::uint16_t tag : storageTags)
        if (datum.tag() == tag)
            return true;
    return false;
}

// Removes what belongs to the old file rather than to the photo: the storage tags,
// the other images of a multi-image TIFF and the thumbnail.
void dropFileStructure(Exiv2::ExifData &exif)
{
    for (auto datum = exif.begin(); datum != exif.end();) {
        const std::string group = datum->groupName();
        const bool otherImage = group.compare(0, 8, "SubImage") == 0
            || group.compare(0, 8, "SubThumb") == 0 || group == "Image2" || group == "Image3"
            || group == "PanaRaw";
        if (otherImage || isStorageTag(*datum))
            datum = exif.erase(datum);
        else
            ++datum;
    }
    Exiv2::ExifThumb(exif).erase();
}

// The XMP thumbnails (xmp:Thumbnails, of the old picture like the EXIF one): the
// property, its items and their fields (xmpGImg), at the top level or nested in a
// structure (xmpMM:Pantry keeps the XMP of other documents).
bool isXmpThumbnail(const Exiv2::Xmpdatum &datum)
{
    const std::string key = datum.key();
    return key.compare(0, 18, "Xmp.xmp.Thumbnails") == 0 || datum.groupName() == "xmpGImg"
        || key.find("xmp:Thumbnails") != std::string::npos
        || key.find("xmpGImg:") != std::string::npos;
}

void dropThumbnails(Exiv2::XmpData &xmp)
{
    for (auto datum = xmp.begin(); datum != xmp.end();) {
        if (isXmpThumbnail(*datum))
            datum = xmp.erase(datum);
        else
            ++datum;
    }
}

// Rough encoded sizes of what was read: a directory entry and the value, a dataset
// header and the value.
qint64 exifBytes(const Exiv2::ExifData &exif)
{
    qint64 total = 0;
    for (const Exiv2::Exifdatum &datum : exif)
        total += 12 + datum.size();
    return total;
}

qint64 iptcBytes(const Exiv2::IptcData &iptc)
{
    qint64 total = 0;
    for (const Exiv2::Iptcdatum &datum : iptc)
        total += 5 + datum.size();
    return total;
}

// Sets a count of pixels, as a SHORT where the tag already is one and the value fits,
// as a LONG otherwise.
void setPixelCount(Exiv2::ExifData &exif, const char *key, int value)
{
    const Exiv2::ExifKey exifKey(key);
    const auto found = exif.findKey(exifKey);
    const bool wasShort = found != exif.end() && found->typeId() == Exiv2::unsignedShort;
    const auto count = static_cast<std::uint32_t>(std::max(value, 0));
    if (wasShort && count <= 0xffff)
        exif[key] = static_cast<std::uint16_t>(count);
    else
        exif[key] = count;
}

void setIfPresent(Exiv2::ExifData &exif, const char *key, int value)
{
    if (exif.findKey(Exiv2::ExifKey(key)) != exif.end())
        setPixelCount(exif, key, value);
}

void setIfPresent(Exiv2::XmpData &xmp, const char *key, const std::string &value)
{
    if (xmp.findKey(Exiv2::XmpKey(key)) != xmp.end())
        xmp[key] = value;
}

void erase(Exiv2::ExifData &exif, const char *key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found != exif.end())
        exif.erase(found);
}

// The metadata as it must be written for upright pixels of the given size. In a
// TIFF the pixels are not compressed as EXIF means it: its own ImageWidth and
// ImageLength give the size, and the EXIF standard has PixelXDimension and
// PixelYDimension for compressed pictures only (libtiff and exiftool object to
// them there).
void describeUprightPicture(Exiv2::ExifData &exif, Exiv2::XmpData &xmp, QSize size, bool tiff)
{
    if (!exif.empty()) {
        if (exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) != exif.end())
            exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(1);
        if (tiff) {
            erase(exif, "Exif.Photo.PixelXDimension");
            erase(exif, "Exif.Photo.PixelYDimension");
        } else {
            setPixelCount(exif, "Exif.Photo.PixelXDimension", size.width());
            setPixelCount(exif, "Exif.Photo.PixelYDimension", size.height());
            setIfPresent(exif, "Exif.Image.ImageWidth", size.width());
            setIfPresent(exif, "Exif.Image.ImageLength", size.height());
        }
    }
    setIfPresent(xmp, "Xmp.tiff.Orientation", "1");
    setIfPresent(xmp, "Xmp.exif.PixelXDimension", std::to_string(size.width()));
    setIfPresent(xmp, "Xmp.exif.PixelYDimension", std::to_string(size.height()));
    setIfPresent(xmp, "Xmp.tiff.ImageWidth", std::to_string(size.width()));
    setIfPresent(xmp, "Xmp.tiff.ImageLength", std::to_string(size.height()));
}

// Sets a property of a packet's text where it stands, as an attribute
// (prefix:Name="value") or as an element (<prefix:Name>value</prefix:Name>).
void setInPacketText(QString &packet, const QString &property, const QString &value)
{
    const QString name = QRegularExpression::escape(property);
    // The value is the second captured text of each form.
    const QRegularExpression forms[] = {
        QRegularExpression(QString(R"((\s%1\s*=\s*["'])([^"'<>]*)["'])").arg(name)),
        QRegularExpression(QString(R"((<%1(?:\s[^<>]*)?>)([^<>]*)</%1\s*>)").arg(name)),
    };
    for (const QRegularExpression &form : forms) {
        QString result;
        qsizetype copied = 0;
        auto matches = form.globalMatch(packet);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            result += QStringView(packet).mid(copied, match.capturedStart(2) - copied);
            result += value;
            copied = match.capturedEnd(2);
        }
        result += QStringView(packet).mid(copied);
        packet = result;
    }
}

// A packet carried as it stands, with the orientation and the size of the
// upright pixels set where it holds them.
std::string uprightPacket(const std::string &raw, QSize size)
{
    QString packet = QString::fromStdString(raw);
    setInPacketText(packet, "tiff:Orientation", "1");
    setInPacketText(packet, "exif:PixelXDimension", QString::number(size.width()));
    setInPacketText(packet, "exif:PixelYDimension", QString::number(size.height()));
    setInPacketText(packet, "tiff:ImageWidth", QString::number(size.width()));
    setInPacketText(packet, "tiff:ImageLength", QString::number(size.height()));
    return packet.toStdString();
}

// The CRC of a PNG chunk (ISO 3309), over its type and data.
quint32 pngCrc(const QByteArray &typeAndData)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : typeAndData) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// A PNG file with an eXIf chunk of the EXIF data (a TIFF structure, as the PNG
// standard has it) put before its first IDAT chunk, where readers look for it.
// Empty when the file has no IDAT chunk.
QByteArray withPngExif(const QByteArray &png, const QByteArray &tiff)
{
    qsizetype position = 8;
    while (position + 8 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + position);
        if (QByteArray::fromRawData(png.constData() + position + 4, 4) == "IDAT") {
            QByteArray chunk(4, '\0');
            qToBigEndian<quint32>(quint32(tiff.size()), chunk.data());
            const QByteArray typeAndData = "eXIf" + tiff;
            char crc[4];
            qToBigEndian<quint32>(pngCrc(typeAndData), crc);
            chunk += typeAndData + QByteArray(crc, 4);
            return png.left(position) + chunk + png.mid(position);
        }
        if (length > 0x7fffffffu || qint64(length) > png.size() - position - 12)
            break;
        position += 12 + qsizetype(length);
    }
    return {};
}

// The Exiv2 image type of each writer format that holds metadata, and its name for
// messages.
struct TargetFormat
{
    int imageType = Exiv2::ImageType::none;
    const char *name = "";
    bool holdsIptc = false;
};

TargetFormat targetFormat(const QByteArray &format)
{
    const QByteArray name = format.toLower();
    if (name == "jpg" || name == "jpeg")
        return {Exiv2::ImageType::jpeg, "JPEG", true};
    if (name == "png")
        return {Exiv2::ImageType::png, "PNG", true};
    if (name == "tif" || name == "tiff")
        return {Exiv2::ImageType::tiff, "TIFF", true};
    // Exiv2 accepts IPTC data for a WebP file but writes nothing of it.
    if (name == "webp")
        return {Exiv2::ImageType::webp, "WebP", false};
    return {};
}


// ---------------------------------------------------------------------------------
// The check of the XMP packets before Exiv2 parses them.
//
// Exiv2 cannot be told to read a file's EXIF and IPTC but not to parse its XMP, so
// what Exiv2's reader is handed is a copy of the file in which every XMP packet that
// is refused has been made invisible to it, in place, without moving a byte: a JPEG
// segment's or a WebP chunk's signature is changed, a PNG chunk's type, a TIFF entry's
// count is set to 0 (Exiv2 reads an empty value). The packets are found as Exiv2's
// readers find them: in the JPEG APP1 segment "http://ns.adobe.com/xap/1.0/", in the
// PNG text chunks "XML:com.adobe.xmp" and "Raw profile type xmp", in the WebP chunk
// "XMP ", and in tag 700 of the first directory of every TIFF structure Exiv2 parses
// (a TIFF file, and the EXIF of a JPEG, PNG or WebP file, whose packet Exiv2 parses
// too, although for JPEG and WebP it keeps nothing of it).

QString tooManyProperties()
{
    return tr("XMP (over %1 properties side by side, which is more than is carried)")
        .arg(maxXmpSiblings);
}

// Whether a start tag of the packet has more attributes than are carried.
// QXmlStreamReader compares each attribute of a tag with those before it, so this
// comes first: the '=' from each '<' to the next are counted. No '<' can stand
// inside a tag, not even in a quoted value, so a tag's attributes are all counted
// together (with those of the text after it, and in a UTF-16 packet with the bytes of
// other characters that look like '=': the count errs on the side of refusing).
bool hasCrowdedTag(const QByteArray &packet)
{
    int count = 0;
    for (const char c : packet) {
        if (c == '<')
            count = 0;
        else if (c == '=' && ++count > maxXmpSiblings)
            return true;
    }
    return false;
}

// Why an XMP packet is not to be parsed; empty when it may be.
QString xmpRefusal(const QByteArray &packet)
{
    if (packet.size() > maxXmpBytes)
        return tr("XMP (%1, over the %2 carried)")
            .arg(sizeText(packet.size()), sizeText(maxXmpBytes, 0));
    if (hasCrowdedTag(packet))
        return tooManyProperties();
    // Exiv2 drops what comes before the first '<' (keeping a UTF-16 packet aligned,
    // whose encoding the stream reader finds from the first character).
    qsizetype start = packet.indexOf('<');
    if (start < 0)
        return {}; // no XML at all: Exiv2 refuses it itself, with a warning
    if (start > 0 && packet.at(start - 1) == '\0')
        --start;
    QXmlStreamReader xml(QByteArray::fromRawData(packet.constData() + start,
                                                 packet.size() - start));

    // The properties side by side: the attributes and child elements of each element,
    // except the items of an array (rdf:Seq, rdf:Bag, rdf:Alt), which the parser
    // appends without comparing; the top-level rdf:Description elements together, as
    // the parser puts their properties into the same schema nodes.
    const QString rdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
    struct Element
    {
        bool isRdfRoot = false;
        bool isArray = false;
        bool sharesTopLevel = false;
        int properties = 0;
    };
    std::vector<Element> open;
    int topLevel = 0;
    const auto add = [&](Element &element, int count) {
        if (element.isArray)
            return true;
        int &properties = element.sharesTopLevel ? topLevel : element.properties;
        properties += count;
        return properties <= maxXmpSiblings;
    };
    const QString tooMany = tooManyProperties();
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return tr("XMP (it declares a DOCTYPE, which is refused)");
        case QXmlStreamReader::StartElement: {
            if (!open.empty() && !add(open.back(), 1))
                return tooMany;
            const bool inRdf = xml.namespaceUri() == rdf;
            const QStringView name = xml.name();
            Element element;
            element.isRdfRoot = inRdf && name == QLatin1String("RDF");
            element.isArray = inRdf
                && (name == QLatin1String("Seq") || name == QLatin1String("Bag")
                    || name == QLatin1String("Alt"));
            element.sharesTopLevel = inRdf && name == QLatin1String("Description")
                && !open.empty() && open.back().isRdfRoot;
            if (!add(element, int(xml.attributes().size())))
                return tooMany;
            open.push_back(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            if (open.empty())
                return {}; // the packet's end (padding, <?xpacket end?>) is Exiv2's to judge
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return tr("XMP (not well-formed: %1)").arg(xml.errorString());
    return {};
}

// A file's bytes as Exiv2's reader is to see them, and what was made invisible to it.
struct Screening
{
    QByteArray bytes;   // a copy of the file, changed in place
    QStringList notes;  // what is left out, for leftOut()

    qsizetype size() const { return bytes.size(); }
    const char *at(qsizetype position) const { return bytes.constData() + position; }
    uchar byte(qsizetype position) const { return uchar(bytes.at(position)); }
    // Whether the bytes at position are signature; bytes past the end count as zeros,
    // as in the buffer Exiv2 reads a signature into.
    bool matches(qsizetype position, const char *signature, qsizetype length) const
    {
        for (qsizetype i = 0; i < length; ++i) {
            const char actual = position + i < size() ? bytes.at(position + i) : '\0';
            if (actual != signature[i])
                return false;
        }
        return true;
    }
    void overwrite(qsizetype position, const char *with, qsizetype length)
    {
        std::memcpy(bytes.data() + position, with, size_t(length));
    }
};

quint16 tiffShort(const char *at, bool littleEndian)
{
    return littleEndian ? qFromLittleEndian<quint16>(at) : qFromBigEndian<quint16>(at);
}

quint32 tiffLong(const char *at, bool littleEndian)
{
    return littleEndian ? qFromLittleEndian<quint32>(at) : qFromBigEndian<quint32>(at);
}

// The size of one value of a TIFF type; Exiv2 reads an unknown type as bytes.
quint64 tiffTypeSize(quint16 type)
{
    switch (type) {
    case 3: case 8: return 2;                     // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4;   // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: case 16: case 17: case 18: return 8; // RATIONAL ... IFD8
    default: return 1;                            // BYTE, ASCII, UNDEFINED, ...
    }
}

// Checks the XMP packets (tag 700) in the first directory of the TIFF structure that
// starts at `start` and runs `length` bytes, and sets the count of each one refused
// to 0. Returns the reasons.
QStringList screenTiffXmp(Screening &file, qsizetype start, qsizetype length)
{
    QStringList refusals;
    if (start < 0 || length < 8 || start > file.size() - length)
        return refusals;
    const char *tiff = file.at(start);
    bool littleEndian = true;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        littleEndian = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        littleEndian = false;
    else
        return refusals;
    if (tiffShort(tiff + 2, littleEndian) != 42)
        return refusals;
    const quint64 size = quint64(length);
    const quint64 directory = tiffLong(tiff + 4, littleEndian);
    if (directory + 2 > size)
        return refusals;
    const quint16 entries = tiffShort(tiff + directory, littleEndian);
    for (quint64 i = 0; i < entries; ++i) {
        const quint64 entry = directory + 2 + 12 * i;
        if (entry + 12 > size)
            break;
        if (tiffShort(tiff + entry, littleEndian) != 0x02bc)
            continue;
        const quint64 bytes = quint64(tiffLong(tiff + entry + 4, littleEndian))
            * tiffTypeSize(tiffShort(tiff + entry + 2, littleEndian));
        if (bytes > 0xffffffffu)
            continue; // Exiv2 skips such an entry
        quint64 offset = entry + 8;
        if (bytes > 4) {
            offset = tiffLong(tiff + entry + 8, littleEndian);
            if (offset >= size)
                continue; // Exiv2 reads nothing of it
        }
        // Exiv2 cuts a value that runs past the end of the data short.
        const quint64 available = std::min(bytes, size - offset);
        const QString refusal = xmpRefusal(
            QByteArray::fromRawData(tiff + offset, qsizetype(available)));
        if (!refusal.isEmpty()) {
            file.overwrite(start + qsizetype(entry) + 4, "\0\0\0\0", 4);
            tiff = file.at(start);
            refusals << refusal;
        }
    }
    return refusals;
}

const char jpegXmpSignature[] = "http://ns.adobe.com/xap/1.0/"; // and its terminating zero
const char jpegExifSignature[] = "Exif\0"; // and its terminating zero

// A JPEG file: its segments up to the image data, as Exiv2 walks them. Exiv2 parses
// the first XMP segment and the first EXIF segment only.
void screenJpeg(Screening &file)
{
    bool exifSeen = false;
    bool xmpSeen = false;
    qsizetype position = 2; // after the start-of-image marker
    for (;;) {
        // The next marker: after any other bytes, one or more 0xff.
        while (position < file.size() && file.byte(position) != 0xff)
            ++position;
        while (position < file.size() && file.byte(position) == 0xff)
            ++position;
        if (position >= file.size())
            return;
        const int marker = file.byte(position++);
        if (marker == 0xda || marker == 0xd9 || position + 2 > file.size())
            return; // image data, end of image, or no length: Exiv2 stops
        const qsizetype length = qFromBigEndian<quint16>(file.at(position));
        if (marker == 0xe1 && !xmpSeen && file.matches(position + 2, jpegXmpSignature, 29)) {
            if (length < 31 || position + length > file.size())
                return; // Exiv2 stops before parsing it
            const QString refusal = xmpRefusal(
                QByteArray::fromRawData(file.at(position + 31), length - 31));
            if (refusal.isEmpty()) {
                xmpSeen = true;
            } else {
                file.overwrite(position + 2, "X", 1); // an APP1 segment Exiv2 skips
                file.notes << refusal;
            }
        } else if (marker == 0xe1 && !exifSeen && file.matches(position + 2, jpegExifSignature, 6)) {
            exifSeen = true;
            if (length < 8 || position + length > file.size())
                return;
            // Exiv2 parses this packet but keeps nothing of it: nothing to name.
            screenTiffXmp(file, position + 8, length - 8);
        }
        if (length < 2)
            return;
        position += length;
    }
}

// The data of an ImageMagick raw profile, as Exiv2 decodes it: "\n", the profile's
// name, "\n", spaces, the length in decimal, "\n", then that many bytes as pairs of
// lower-case hex digits, with anything else between them. Empty when Exiv2 would
// find nothing.
QByteArray rawProfile(const QByteArray &text)
{
    const char *at = text.constData() + 1;
    const char *const end = text.constData() + text.size();
    if (at >= end)
        return {};
    while (*at != '\n')
        if (++at == end)
            return {};
    if (++at == end)
        return {};
    while (*at == '\0' || *at == ' ' || *at == '\n')
        if (++at == end)
            return {};
    qint64 length = 0;
    while (*at >= '0' && *at <= '9') {
        length = 10 * length + (*at - '0');
        if (length > text.size())
            return {};
        if (++at == end)
            return {};
    }
    if (++at == end || length > (end - at) / 2)
        return {};
    const auto hexValue = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    QByteArray data(qsizetype(length), '\0');
    for (qint64 nibble = 0; nibble < 2 * length; ++nibble) {
        if (at >= end)
            return {};
        while (hexValue(*at) < 0) {
            if (*at == '\0' || ++at == end)
                return {};
        }
        const int value = hexValue(*at++);
        char &target = data[qsizetype(nibble / 2)];
        target = char(nibble % 2 == 0 ? value << 4 : uchar(target) | value);
    }
    return data;
}

enum class PngText { Other, Xmp, XmpProfile, ExifProfile, IptcProfile };

PngText pngTextKind(const QByteArray &keyword)
{
    if (keyword.startsWith("XML:com.adobe.xmp"))
        return PngText::Xmp;
    if (keyword.startsWith("Raw profile type xmp"))
        return PngText::XmpProfile;
    if (keyword.startsWith("Raw profile type exif") || keyword.startsWith("Raw profile type APP1"))
        return PngText::ExifProfile;
    if (keyword.startsWith("Raw profile type iptc"))
        return PngText::IptcProfile;
    return PngText::Other;
}

// Checks a PNG text chunk (tEXt, zTXt, iTXt) that Exiv2 parses as metadata; returns
// why it is refused, or nothing.
QStringList pngTextRefusals(const QByteArray &type, const QByteArray &chunk)
{
    const qsizetype keywordEnd = chunk.indexOf('\0');
    if (keywordEnd < 0)
        return {}; // Exiv2 reads no keyword: it parses nothing of the chunk
    const PngText kind = pngTextKind(chunk.left(keywordEnd));
    if (kind == PngText::Other)
        return {};
    const QString what = kind == PngText::ExifProfile ? QStringLiteral("EXIF")
        : kind == PngText::IptcProfile              ? QStringLiteral("IPTC")
                                                    : QStringLiteral("XMP");

    // The text, inflated where compressed.
    qsizetype textStart = keywordEnd + 1;
    bool compressed = false;
    if (type == "zTXt") {
        compressed = true;
        textStart += 1; // the compression method
    } else if (type == "iTXt") {
        compressed = textStart < chunk.size() && chunk.at(textStart) != '\0';
        textStart += 2; // the compression flag and method
        for (int field = 0; field < 2; ++field) { // the language tag, the translated keyword
            const qsizetype fieldEnd = chunk.indexOf('\0', textStart);
            if (fieldEnd < 0)
                return {};
            textStart = fieldEnd + 1;
        }
    }
    if (textStart > chunk.size())
        return {};
    QByteArray text = chunk.mid(textStart);
    if (compressed) {
        if (text.size() > maxInflatedChunk)
            return {tr("%1 (a compressed PNG text chunk of %2, over the %3 inflated)")
                        .arg(what, sizeText(text.size()), sizeText(maxInflatedChunk, 0))};
        QByteArray zlib(4, '\0');
        qToBigEndian<quint32>(quint32(text.size()) * 4, zlib.data());
        text = qUncompress(zlib + text);
        if (text.isEmpty())
            return {}; // Exiv2 cannot inflate it either, and gives up on the file
    }

    switch (kind) {
    case PngText::Xmp:
        if (const QString refusal = xmpRefusal(text); !refusal.isEmpty())
            return {refusal};
        return {};
    case PngText::XmpProfile:
        if (const QString refusal = xmpRefusal(rawProfile(text)); !refusal.isEmpty())
            return {refusal};
        return {};
    case PngText::IptcProfile: {
        const qsizetype bytes = rawProfile(text).size();
        if (bytes > maxIptcBytes)
            return {tr("IPTC (%1, over the %2 carried)")
                        .arg(sizeText(bytes), sizeText(maxIptcBytes, 0))};
        return {};
    }
    case PngText::ExifProfile: {
        Screening exif{rawProfile(text), {}};
        if (exif.size() > maxExifBytes)
            return {tr("EXIF (%1, over the %2 carried)")
                        .arg(sizeText(exif.size()), sizeText(maxExifBytes, 0))};
        // Exiv2 parses the TIFF structure after the first "Exif\0\0", and its XMP
        // packet as the picture's XMP. A packet refused there takes the EXIF with it.
        const qsizetype header = exif.bytes.indexOf(QByteArray("Exif\0\0", 6));
        if (header < 0)
            return {};
        QStringList refusals = screenTiffXmp(exif, header + 6, exif.size() - header - 6);
        if (!refusals.isEmpty())
            refusals << tr("EXIF (in the same PNG text chunk as that XMP)");
        return refusals;
    }
    case PngText::Other:
        break;
    }
    return {};
}

// A PNG file: its chunks, as Exiv2 walks them to the end chunk.
void screenPng(Screening &file)
{
    qsizetype position = 8; // after the signature
    while (position + 8 <= file.size()) {
        const quint32 length = qFromBigEndian<quint32>(file.at(position));
        const QByteArray type(file.at(position + 4), 4);
        const qsizetype data = position + 8;
        if (length > 0x7fffffffu || qsizetype(length) > file.size() - data || type == "IEND")
            return; // Exiv2 stops here (with an error when the chunk runs past the end)
        QStringList refusals;
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            refusals = pngTextRefusals(
                type, QByteArray::fromRawData(file.at(data), qsizetype(length)));
        } else if (type == "eXIf") {
            if (length > maxExifBytes)
                refusals << tr("EXIF (%1, over the %2 carried)")
                                .arg(sizeText(length), sizeText(maxExifBytes, 0));
            else
                file.notes << screenTiffXmp(file, data, qsizetype(length));
        }
        if (!refusals.isEmpty()) {
            file.overwrite(position + 4, "gxLo", 4); // a private chunk type Exiv2 skips
            file.notes << refusals;
        }
        position = data + qsizetype(length) + 4; // and the CRC
    }
}

// Where the TIFF structure starts in a WebP EXIF chunk, as Exiv2 finds it: at the
// first "II*" or "MM\0*", unless a JPEG APP1 marker comes first (and then there is
// none Exiv2 can parse).
qsizetype webpExifStart(const QByteArray &chunk)
{
    const auto find = [&chunk](const QByteArray &header) {
        const qsizetype found = chunk.indexOf(header);
        // Exiv2 does not look at the last place the header would fit.
        return found >= 0 && found < chunk.size() - header.size() ? found : qsizetype(-1);
    };
    if (find(QByteArray("\xff\x01\xff\xe1", 4)) >= 0)
        return -1;
    const qsizetype little = find(QByteArray("II*", 3));
    return little >= 0 ? little : find(QByteArray("MM\0*", 4));
}

// A WebP file: its chunks after the RIFF header, as Exiv2 walks them. Exiv2 parses
// every XMP chunk. It allocates as much as a chunk's length says before it reads the
// chunk, so lengths running past the end of the file are cut to what is there.
void screenWebp(Screening &file)
{
    qsizetype position = 12;
    while (position + 8 <= file.size()) {
        const QByteArray id = QByteArray(file.at(position), 4).toUpper();
        quint32 length = qFromLittleEndian<quint32>(file.at(position + 4));
        const qsizetype data = position + 8;
        if (qint64(length) > file.size() - data) {
            length = quint32(file.size() - data);
            char bytes[4];
            qToLittleEndian<quint32>(length, bytes);
            file.overwrite(position + 4, bytes, 4);
        }
        const QByteArray chunk = QByteArray::fromRawData(file.at(data), qsizetype(length));
        QStringList refusals;
        if (id == "XMP ") {
            if (const QString refusal = xmpRefusal(chunk); !refusal.isEmpty())
                refusals << refusal;
        } else if (id == "EXIF") {
            if (length > maxExifBytes) {
                refusals << tr("EXIF (%1, over the %2 carried)")
                                .arg(sizeText(length), sizeText(maxExifBytes, 0));
            } else if (const qsizetype tiff = webpExifStart(chunk); tiff >= 0) {
                // Exiv2 parses this packet but keeps nothing of it: nothing to name.
                screenTiffXmp(file, data + tiff, qsizetype(length) - tiff);
            }
        }
        if (!refusals.isEmpty()) {
            file.overwrite(position, "JUNK", 4); // a chunk Exiv2 skips
            file.notes << refusals;
        }
        position = data + qsizetype(length);
        if (position % 2 != 0)
            ++position;
    }
}

// The XMP packet as it stands in the file Exiv2 has read: a TIFF's is its tag 700
// (from its first '<', as Exiv2 parses it).
std::string xmpPacketRead(Exiv2::Image &image)
{
    if (!image.xmpPacket().empty())
        return image.xmpPacket();
    const auto tag = image.exifData().findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
    if (tag == image.exifData().end() || tag->size() <= 0)
        return {};
    std::vector<Exiv2::byte> bytes(std::size_t(tag->size()));
    tag->copy(bytes.data(), Exiv2::invalidByteOrder);
    std::string packet(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    const std::string::size_type start = packet.find('<');
    return start == std::string::npos ? std::string() : packet.substr(start);
}

// The Exiv2 type of a file in memory. Some of Exiv2's type checks throw on data
// shorter than what they look at; such data is of no type Exiv2 knows.
int exiv2Type(const QByteArray &bytes)
{
    try {
        return Exiv2::ImageFactory::getType(reinterpret_cast<const Exiv2::byte *>(bytes.constData()),
                                            long(bytes.size()));
    } catch (const std::exception &) {
        return Exiv2::ImageType::none;
    }
}

} // namespace

PhotoMetadata::PhotoMetadata() = default;

PhotoMetadata PhotoMetadata::read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        PhotoMetadata result;
        result.readFailure = QCoreApplication::translate(
            "PhotoMetadata", "The file cannot be opened: %1").arg(file.errorString());
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        PhotoMetadata result;
        result.readFailure = QCoreApplication::translate(
            "PhotoMetadata", "The file cannot be read: %1").arg(file.errorString());
        return result;
    }
    return readFrom(bytes);
}

PhotoMetadata PhotoMetadata::readFrom(const QByteArray &fileBytes)
{
    PhotoMetadata result;
    prepareExiv2();
    const int type = exiv2Type(fileBytes);
    if (type == Exiv2::ImageType::none || type == Exiv2::ImageType::bmp
        || type == Exiv2::ImageType::gif || type == Exiv2::ImageType::tga)
        return result; // Exiv2 reads no metadata from these

    Exiv2Messages messages;
    Screening file{QByteArray(fileBytes.constData(), fileBytes.size()), {}};
    try {
        switch (type) {
        case Exiv2::ImageType::jpeg: screenJpeg(file); break;
        case Exiv2::ImageType::png: screenPng(file); break;
        case Exiv2::ImageType::tiff: file.notes << screenTiffXmp(file, 0, file.size()); break;
        case Exiv2::ImageType::webp: screenWebp(file); break;
        default: {
            // Formats the editor does not open (raw camera files, PSD, JPEG 2000, ...),
            // whose XMP this class does not know how to find before Exiv2 parses it.
            const auto image = Exiv2::ImageFactory::open(
                reinterpret_cast<const Exiv2::byte *>(file.bytes.constData()), long(file.size()));
            result.leftOutNote = QCoreApplication::translate(
                "PhotoMetadata", "the metadata of this kind of file (%1), which are not read")
                .arg(QString::fromStdString(image->mimeType()));
            return result;
        }
        }

        const auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte *>(file.bytes.constData()), long(file.size()));
        image->readMetadata();
        auto data = std::make_shared<Data>();
        data->exif = image->exifData();
        data->xmp = image->xmpData();
        data->iptc = image->iptcData();
        data->byteOrder = image->byteOrder();
        // A packet Exiv2 read but could not parse: carried as it stands where it
        // is sound XML within the limits (the screening above has let it through,
        // and it is checked once more here).
        if (const std::string packet = xmpPacketRead(*image); data->xmp.empty() && !packet.empty()) {
            Exiv2::XmpData parsed;
            if (Exiv2::XmpParser::decode(parsed, packet) != 0
                && qsizetype(packet.size()) <= maxXmpBytes
                && xmpRefusal(QByteArray::fromStdString(packet)).isEmpty()) {
                data->rawXmp = packet;
                messages.forgetXmpParsing();
            }
        }
        dropFileStructure(data->exif);
        dropThumbnails(data->xmp);
        if (const qint64 bytes = exifBytes(data->exif); bytes > maxExifBytes) {
            file.notes << QCoreApplication::translate("PhotoMetadata", "EXIF (%1, over the %2 carried)")
                              .arg(sizeText(bytes), sizeText(maxExifBytes, 0));
            data->exif.clear();
        }
        if (const qint64 bytes = iptcBytes(data->iptc); bytes > maxIptcBytes) {
            file.notes << QCoreApplication::translate("PhotoMetadata", "IPTC (%1, over the %2 carried)")
                              .arg(sizeText(bytes), sizeText(maxIptcBytes, 0));
            data->iptc.clear();
        }
        if (!data->exif.empty() || !data->xmp.empty() || !data->iptc.empty()
            || !data->rawXmp.empty())
            result.d = data;
    } catch (const std::exception &exception) {
        result.readFailure = QCoreApplication::translate(
            "PhotoMetadata", "The metadata cannot be read: %1").arg(reason(exception));
    } catch (...) {
        result.readFailure =
            QCoreApplication::translate("PhotoMetadata", "The metadata cannot be read.");
    }
    result.leftOutNote = (file.notes + messages.notes()).join(QLatin1String("; "));
    return result;
}

bool PhotoMetadata::isEmpty() const
{
    return !d;
}

QString PhotoMetadata::readError() const
{
    return readFailure;
}

QString PhotoMetadata::leftOut() const
{
    return leftOutNote;
}

bool PhotoMetadata::embedInto(QByteArray &encoded, const QByteArray &format, QSize size,
                              QString *error, QString *leftOut) const
{
    const TargetFormat target = targetFormat(format);
    if (!d || target.imageType == Exiv2::ImageType::none)
        return true;
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString formatName = QLatin1String(target.name);
    if (encoded.isEmpty())
        return fail(QCoreApplication::translate(
            "PhotoMetadata", "There is no %1 picture to add the metadata to.").arg(formatName));

    prepareExiv2();
    Exiv2Messages messages;
    QStringList notes;
    try {
        // Exiv2 works on its own copy of the bytes: encoded changes only at the end.
        const auto open = [&encoded] {
            return Exiv2::ImageFactory::open(
                reinterpret_cast<const Exiv2::byte *>(encoded.constData()), long(encoded.size()));
        };
        if (open()->imageType() != target.imageType)
            return fail(QCoreApplication::translate(
                "PhotoMetadata", "The picture is not a %1 file.").arg(formatName));

        // readFrom() has left the storage tags and the thumbnails of the old file behind.
        Exiv2::ExifData exif = d->exif;
        Exiv2::XmpData xmp = d->xmp;
        const bool tiff = target.imageType == Exiv2::ImageType::tiff;
        describeUprightPicture(exif, xmp, size, tiff);
        std::string rawXmp = d->rawXmp.empty() ? std::string() : uprightPacket(d->rawXmp, size);
        // A JPEG holds its XMP in one segment: a larger packet would fail the write.
        // It is measured as Exiv2's JPEG writer encodes it.
        if (target.imageType == Exiv2::ImageType::jpeg && (!xmp.empty() || !rawXmp.empty())) {
            std::string packet = rawXmp;
            if ((!packet.empty()
                 || Exiv2::XmpParser::encode(packet, xmp,
                                             Exiv2::XmpParser::useCompactFormat
                                                 | Exiv2::XmpParser::omitAllFormatting) == 0)
                && qsizetype(packet.size()) > maxJpegXmpBytes) {
                notes << QCoreApplication::translate(
                             "PhotoMetadata", "XMP (%1, over the %2 a JPEG holds)")
                             .arg(sizeText(qint64(packet.size())), sizeText(maxJpegXmpBytes + 1, 0));
                xmp.clear();
                rawXmp.clear();
            }
        }

        const auto write = [&](const Exiv2::ExifData &exifToWrite) {
            const auto image = open();
            // What the encoder wrote itself stays: the colour profile of a JPEG, PNG or
            // WebP. (In a TIFF the profile is an IFD0 tag, which Exiv2 takes from the
            // file it writes into, like the tags of the pixel layout.)
            image->readMetadata();
            // A TIFF keeps the byte order of its own structure.
            if (target.imageType != Exiv2::ImageType::tiff
                && d->byteOrder != Exiv2::invalidByteOrder)
                image->setByteOrder(d->byteOrder);
            // Exiv2 writes a PNG's EXIF as a text chunk of ImageMagick's; it goes
            // into the standard eXIf chunk instead, added below.
            const bool png = target.imageType == Exiv2::ImageType::png;
            image->setExifData(png ? Exiv2::ExifData() : exifToWrite);
            if (rawXmp.empty()) {
                image->setXmpData(xmp);
            } else {
                // The packet as it stands: the TIFF writer takes it from the XMP
                // data, the others from the image's packet.
                Exiv2::XmpData carried;
                carried.setPacket(rawXmp);
                image->setXmpData(carried);
                image->xmpPacket() = rawXmp;
                image->writeXmpFromPacket(true);
            }
            if (target.holdsIptc)
                image->setIptcData(d->iptc);
            else
                image->clearIptcData();
            image->writeMetadata();
            Exiv2::BasicIo &io = image->io();
            io.seek(0, Exiv2::BasicIo::beg);
            const long written = io.size();
            const Exiv2::DataBuf bytes = io.read(written);
            if (written <= 0 || bytes.size_ != written)
                return QByteArray();
            const QByteArray result(reinterpret_cast<const char *>(bytes.pData_), bytes.size_);
            if (!png || exifToWrite.empty())
                return result;
            Exiv2::Blob tiffBytes;
            Exiv2::ExifParser::encode(tiffBytes,
                                      d->byteOrder != Exiv2::invalidByteOrder ? d->byteOrder
                                                                              : Exiv2::littleEndian,
                                      exifToWrite);
            if (tiffBytes.empty())
                return result;
            return withPngExif(result, QByteArray(reinterpret_cast<const char *>(tiffBytes.data()),
                                                  qsizetype(tiffBytes.size())));
        };
        // Why Exiv2 cannot read what it wrote; empty when it can.
        const auto readBackFailure = [](const QByteArray &bytes) {
            try {
                Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes.constData()),
                                          long(bytes.size()))
                    ->readMetadata();
                return QString();
            } catch (const std::exception &exception) {
                return reason(exception);
            }
        };

        QByteArray written = write(exif);
        if (written.isEmpty())
            return fail(QCoreApplication::translate(
                "PhotoMetadata", "The picture with its metadata cannot be read back."));
        // Exiv2's WebP reader looks for the start of the EXIF by its first bytes, and
        // stops at the first place where they stand, inside a value too: such EXIF
        // it cannot read back (nor could the next opening of the file).
        if (const QString failure = readBackFailure(written); !failure.isEmpty() && !exif.empty()) {
            written = write(Exiv2::ExifData());
            if (written.isEmpty() || !readBackFailure(written).isEmpty())
                return fail(QCoreApplication::translate(
                    "PhotoMetadata", "The picture with its metadata cannot be read back."));
            notes << QCoreApplication::translate(
                         "PhotoMetadata", "EXIF (Exiv2 cannot read it back from the %1 file: %2)")
                         .arg(formatName, failure);
        }
        encoded = written;
    } catch (const std::exception &exception) {
        return fail(QCoreApplication::translate(
            "PhotoMetadata", "The metadata cannot be written: %1").arg(reason(exception)));
    } catch (...) {
        return fail(
            QCoreApplication::translate("PhotoMetadata", "The metadata cannot be written."));
    }
    // Reading back the packet carried as it stands has Exiv2's parser refuse it again.
    if (!d->rawXmp.empty())
        messages.forgetXmpParsing();
    if (leftOut)
        *leftOut = (notes + messages.notes()).join(QLatin1String("; "));
    return true;
}
