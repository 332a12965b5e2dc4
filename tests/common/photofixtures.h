#ifndef GLIMMERIX_TESTS_PHOTOFIXTURES_H
#define GLIMMERIX_TESTS_PHOTOFIXTURES_H

// Camera-like photo files for the tests: a picture written by Qt, then given the
// EXIF, XMP and IPTC data a camera or a phone writes, through Exiv2. Also reads
// such data back from a saved file, and builds hostile metadata by hand: XMP
// packets and the blocks of JPEG, PNG, TIFF and WebP files that hold them (these
// need Qt only; the fuzz seeds are made with them too).

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <algorithm>

#include <exiv2/exiv2.hpp>

#include <string>

namespace photofixtures {

// ---- XMP packets --------------------------------------------------------------------

// A packet with one rdf:Description holding `attributes` (text put in its start tag)
// and `properties` (elements inside it).
inline QByteArray xmpPacket(const QByteArray &attributes, const QByteArray &properties = {})
{
    return "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
           "xmlns:xmpGImg=\"http://ns.adobe.com/xap/1.0/g/img/\" "
           "xmlns:a=\"http://example.com/glimmerix/a/\" "
        + attributes + ">" + properties
        + "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// An ordinary packet: a title and a creator tool.
inline QByteArray plainXmp()
{
    return xmpPacket("xmp:CreatorTool=\"GX-100 firmware 1.2\"",
                     "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour at dusk</rdf:li>"
                     "</rdf:Alt></dc:title>");
}

// `count` attributes side by side, with names of three letters or digits: 100 000 of
// them take 900 KB, under the size at which a packet is refused for its size alone.
inline QByteArray manyAttributesXmp(int count)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray attributes;
    attributes.reserve(qsizetype(count) * 9);
    for (int i = 0; i < count; ++i) {
        attributes += " a:";
        attributes += digits[i % 62];
        attributes += digits[i / 62 % 62];
        attributes += digits[i / (62 * 62) % 62];
        attributes += "=\"\"";
    }
    return xmpPacket("xmp:CreatorTool=\"many\"" + attributes);
}

// A packet of about `bytes` bytes: one long description.
inline QByteArray largeXmp(qsizetype bytes)
{
    return xmpPacket("xmp:CreatorTool=\"large\"",
                     "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">"
                         + QByteArray(bytes, 'w') + "</rdf:li></rdf:Alt></dc:description>");
}

// A packet from its root element on, for a document type to go before it.
inline QByteArray withoutPacketHeader(const QByteArray &packet)
{
    return packet.mid(packet.indexOf("<x:xmpmeta"));
}

// A DOCTYPE naming a file to be read into a property.
inline QByteArray doctypeXmp()
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE x:xmpmeta [<!ENTITY secret SYSTEM "
           "\"file:///etc/passwd\">]>\n"
        + withoutPacketHeader(xmpPacket("dc:format=\"&secret;\""));
}

// Entities defined within entities (the "billion laughs").
inline QByteArray entityExpansionXmp()
{
    QByteArray entities = "<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        entities += QByteArray("<!ENTITY l") + QByteArray::number(i) + " \""
            + QByteArray("&l").append(QByteArray::number(i - 1)).append(';').repeated(10) + "\">";
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE x:xmpmeta [" + entities + "]>\n"
        + withoutPacketHeader(xmpPacket("xmp:CreatorTool=\"&l9;\""));
}

inline QByteArray unclosedXmp()
{
    QByteArray packet = plainXmp();
    return packet.replace("</rdf:Alt></dc:title>", "</dc:title>");
}

inline QByteArray invalidUtf8Xmp()
{
    return xmpPacket("xmp:CreatorTool=\"caf\xc3\x28 \xff\xfe\"");
}

// A packet with an XMP thumbnail (xmp:Thumbnails) besides its title.
inline QByteArray thumbnailXmp()
{
    return xmpPacket("xmp:CreatorTool=\"GX-100 firmware 1.2\"",
                     "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour at dusk</rdf:li>"
                     "</rdf:Alt></dc:title><xmp:Thumbnails><rdf:Alt><rdf:li "
                     "rdf:parseType=\"Resource\"><xmpGImg:width>16</xmpGImg:width>"
                     "<xmpGImg:height>12</xmpGImg:height><xmpGImg:format>JPEG</xmpGImg:format>"
                     "<xmpGImg:image>/9j/4AAQSkZJRgABAgEASABIAAD/OLD-THUMBNAIL</xmpGImg:image>"
                     "</rdf:li></rdf:Alt></xmp:Thumbnails>");
}

// A packet as some cameras write it: a title, the orientation and the size as
// elements, and one property (photoshop:LegacyIPTCDigest) twice, which Exiv2's
// parser refuses although the packet is well-formed XML.
inline QByteArray repeatedPropertyXmp(int orientation, QSize size)
{
    return "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
           "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
           "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
           "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
           "xmp:CreatorTool=\"GX-5 Mark II firmware 3.1\">"
           "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour at dusk</rdf:li></rdf:Alt></dc:title>"
           "<photoshop:LegacyIPTCDigest>0123456789ABCDEF0123456789ABCDEF</photoshop:LegacyIPTCDigest>"
           "<tiff:Orientation>" + QByteArray::number(orientation) + "</tiff:Orientation>"
           "<exif:PixelXDimension>" + QByteArray::number(size.width()) + "</exif:PixelXDimension>"
           "<exif:PixelYDimension>" + QByteArray::number(size.height()) + "</exif:PixelYDimension>"
           "<photoshop:LegacyIPTCDigest>0123456789ABCDEF0123456789ABCDEF</photoshop:LegacyIPTCDigest>"
           "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// ---- Blocks of picture files ----------------------------------------------------------

// A JPEG file with a segment (marker and contents) right after the start of image.
inline QByteArray withJpegSegment(const QByteArray &jpeg, uchar marker, const QByteArray &contents)
{
    QByteArray segment(4, '\0');
    segment[0] = char(0xff);
    segment[1] = char(marker);
    qToBigEndian<quint16>(quint16(contents.size() + 2), segment.data() + 2);
    return jpeg.left(2) + segment + contents + jpeg.mid(2);
}

// A JPEG file with an XMP packet in its APP1 segment.
inline QByteArray withJpegXmp(const QByteArray &jpeg, const QByteArray &packet)
{
    return withJpegSegment(jpeg, 0xe1, QByteArray("http://ns.adobe.com/xap/1.0/", 29) + packet);
}

inline quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return crc ^ 0xffffffffu;
}

// A PNG file with a chunk right after its header chunk.
inline QByteArray withPngChunk(const QByteArray &png, const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(pngCrc(type + data), crc.data());
    const qsizetype afterHeader = 8 + 12 + 13;
    return png.left(afterHeader) + chunk + crc + png.mid(afterHeader);
}

// A PNG file with an XMP packet in its iTXt chunk "XML:com.adobe.xmp", compressed or not.
inline QByteArray withPngXmp(const QByteArray &png, const QByteArray &packet, bool compressed = false)
{
    const QByteArray text = compressed ? qCompress(packet).mid(4) : packet;
    return withPngChunk(png, "iTXt",
                        QByteArray("XML:com.adobe.xmp\0", 18) + char(compressed ? 1 : 0)
                            + QByteArray("\0\0\0", 3) + text);
}

// A WebP file with a chunk added at its end.
inline QByteArray withWebpChunk(const QByteArray &webp, const QByteArray &fourcc, const QByteArray &data)
{
    QByteArray result = webp;
    QByteArray header(8, '\0');
    std::copy(fourcc.constBegin(), fourcc.constBegin() + 4, header.begin());
    qToLittleEndian<quint32>(quint32(data.size()), header.data() + 4);
    result += header + data;
    if (data.size() % 2 != 0)
        result += '\0';
    qToLittleEndian<quint32>(quint32(result.size() - 8), result.data() + 4);
    return result;
}

// A TIFF file with an XMP packet in tag 700 of its first directory: the directory is
// written anew at the end of the file with the tag added, and the header points to it.
inline QByteArray withTiffXmp(const QByteArray &tiff, const QByteArray &packet)
{
    const bool little = tiff.startsWith("II");
    const auto u16 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint16>(tiff.constData() + at)
                      : qFromBigEndian<quint16>(tiff.constData() + at);
    };
    const auto u32 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint32>(tiff.constData() + at)
                      : qFromBigEndian<quint32>(tiff.constData() + at);
    };
    const auto put16 = [little](char *at, quint16 value) {
        little ? qToLittleEndian(value, at) : qToBigEndian(value, at);
    };
    const auto put32 = [little](char *at, quint32 value) {
        little ? qToLittleEndian(value, at) : qToBigEndian(value, at);
    };
    QByteArray result = tiff;
    if (result.size() % 2 != 0)
        result += '\0';
    const quint32 packetOffset = quint32(result.size());
    result += packet;
    if (result.size() % 2 != 0)
        result += '\0';
    const quint32 directory = u32(4);
    const quint16 entries = u16(directory);
    QByteArray entry700(12, '\0');
    put16(entry700.data(), 700);
    put16(entry700.data() + 2, 1); // BYTE
    put32(entry700.data() + 4, quint32(packet.size()));
    put32(entry700.data() + 8, packetOffset);
    QByteArray table(2, '\0');
    put16(table.data(), quint16(entries + 1));
    bool added = false;
    for (quint16 i = 0; i < entries; ++i) {
        const QByteArray entry = tiff.mid(directory + 2 + 12 * i, 12);
        if (!added && u16(directory + 2 + 12 * i) > 700) {
            table += entry700;
            added = true;
        }
        table += entry;
    }
    if (!added)
        table += entry700;
    table += tiff.mid(directory + 2 + 12 * entries, 4); // the next directory
    const quint32 newDirectory = quint32(result.size());
    result += table;
    put32(result.data() + 4, newDirectory);
    return result;
}

// What a camera writes into a photo taken with the given orientation tag.
struct CameraData
{
    int orientation = 1;
    QString make = "Glimmerix Test Camera Co.";
    QString model = "GX-1";
    QString dateTaken = "2026:06:21 12:34:56";
    QString title = "Holiday";
    QString caption = "A day at the lake";
};

inline std::string localPath(const QString &fileName)
{
    return QFile::encodeName(fileName).toStdString();
}

// Writes picture to fileName in the format its suffix names, then adds the camera
// data and the picture's size as the camera recorded it. Returns false on failure.
inline bool writePhoto(const QString &fileName, const QImage &picture, const CameraData &camera = CameraData())
{
    if (!picture.save(fileName))
        return false;
    try {
        Exiv2::XmpParser::initialize();
        auto photo = Exiv2::ImageFactory::open(localPath(fileName));
        photo->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = camera.make.toStdString();
        exif["Exif.Image.Model"] = camera.model.toStdString();
        exif["Exif.Image.Orientation"] = uint16_t(camera.orientation);
        exif["Exif.Photo.DateTimeOriginal"] = camera.dateTaken.toStdString();
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
        exif["Exif.Photo.PixelXDimension"] = uint32_t(picture.width());
        exif["Exif.Photo.PixelYDimension"] = uint32_t(picture.height());
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        exif["Exif.GPSInfo.GPSLatitude"] = "52/1 31/1 0/1";
        photo->setExifData(exif);
        Exiv2::XmpData xmp;
        xmp["Xmp.dc.title"] = camera.title.toStdString();
        photo->setXmpData(xmp);
        Exiv2::IptcData iptc;
        iptc["Iptc.Application2.Caption"] = camera.caption.toStdString();
        photo->setIptcData(iptc);
        photo->writeMetadata();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Metadata written by Exiv2 into a picture in memory (what it held before is replaced).
inline QByteArray withMetadata(const QByteArray &picture, const Exiv2::ExifData &exif,
                               const Exiv2::XmpData &xmp = {}, const Exiv2::IptcData &iptc = {})
{
    Exiv2::XmpParser::initialize();
    const auto image = Exiv2::ImageFactory::open(
        reinterpret_cast<const Exiv2::byte *>(picture.constData()), long(picture.size()));
    image->readMetadata();
    image->setExifData(exif);
    image->setXmpData(xmp);
    image->setIptcData(iptc);
    image->writeMetadata();
    Exiv2::BasicIo &io = image->io();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf bytes = io.read(io.size());
    return QByteArray(reinterpret_cast<const char *>(bytes.pData_), bytes.size_);
}

// A picture of the format ("jpg", "png", "tif", "webp") with an XMP packet put, by
// hand, where the format keeps it; "png-z" is a PNG with the packet compressed.
inline QByteArray withXmp(const QByteArray &format, const QByteArray &picture, const QByteArray &packet)
{
    if (format == "jpg")
        return withJpegXmp(picture, packet);
    if (format == "png" || format == "png-z")
        return withPngXmp(picture, packet, format == "png-z");
    if (format == "tif")
        return withTiffXmp(picture, packet);
    if (format == "webp")
        return withWebpChunk(picture, "XMP ", packet);
    return picture;
}

// The metadata of a file as Exiv2 reads it, or nothing when it cannot.
struct ReadBack
{
    bool readable = false;
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;

    QString exifText(const char *key) const
    {
        const auto found = exif.findKey(Exiv2::ExifKey(key));
        return found == exif.end() ? QString() : QString::fromStdString(found->toString());
    }
    long exifNumber(const char *key) const
    {
        const auto found = exif.findKey(Exiv2::ExifKey(key));
        return found == exif.end() ? -1 : found->toLong();
    }
    QString xmpText(const char *key) const
    {
        const auto found = xmp.findKey(Exiv2::XmpKey(key));
        return found == xmp.end() ? QString() : QString::fromStdString(found->toString());
    }
    QString iptcText(const char *key) const
    {
        const auto found = iptc.findKey(Exiv2::IptcKey(key));
        return found == iptc.end() ? QString() : QString::fromStdString(found->toString());
    }
};

inline ReadBack readBack(const QString &fileName)
{
    ReadBack data;
    try {
        auto photo = Exiv2::ImageFactory::open(localPath(fileName));
        photo->readMetadata();
        data.exif = photo->exifData();
        data.xmp = photo->xmpData();
        data.iptc = photo->iptcData();
        data.readable = true;
    } catch (const std::exception &) {
    }
    return data;
}

} // namespace photofixtures

#endif
