// PhotoMetadata: the EXIF, XMP and IPTC data of an opened photo written into the
// picture that is saved. The fixtures are JPEG and TIFF files written by Qt, into
// which the test puts camera data with Exiv2 itself; the saved pictures are read
// back with Exiv2 and decoded with Qt, which must see the very pixels of the same
// picture encoded without metadata. Hostile metadata (huge or malformed XMP packets,
// oversized EXIF and IPTC, text chunks, thumbnails) are built by hand into the files
// (photofixtures.h) and must be neither carried nor passed over in silence.

#include "photofixtures.h"
#include "photometadata.h"
#include "pictureio.h"
#include "testimages.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp> // not among the headers exiv2.hpp includes

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

const QSize oldSize(64, 48);
const QSize newSize(50, 70);

QByteArray encode(const QImage &image, const QByteArray &format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot encode a %s picture: %s", format.constData(),
               qPrintable(writer.errorString()));
    return bytes;
}

// Decodes as a viewer would, turning the pixels as the file's orientation says.
QImage decode(const QByteArray &bytes, const QByteArray &format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(true);
    return reader.read();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The metadata of a picture in memory as Exiv2 reads it.
struct ReadBack
{
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;
    std::string comment;
    std::string xmpPacket; // as it stands in the file
    int imageType = Exiv2::ImageType::none;
    QString failure;

    bool hasExif(const char *key) const { return exif.findKey(Exiv2::ExifKey(key)) != exif.end(); }
    QString exifText(const char *key) const
    {
        const auto datum = exif.findKey(Exiv2::ExifKey(key));
        return datum == exif.end() ? QStringLiteral("(absent)")
                                   : QString::fromStdString(datum->toString());
    }
    QString xmpText(const char *key) const
    {
        const auto datum = xmp.findKey(Exiv2::XmpKey(key));
        return datum == xmp.end() ? QStringLiteral("(absent)")
                                  : QString::fromStdString(datum->toString());
    }
    QString iptcText(const char *key) const
    {
        const auto datum = iptc.findKey(Exiv2::IptcKey(key));
        return datum == iptc.end() ? QStringLiteral("(absent)")
                                   : QString::fromStdString(datum->toString());
    }
    // Whether a key of the XMP data contains `part`.
    bool hasXmpKeyWith(const char *part) const
    {
        for (const Exiv2::Xmpdatum &datum : xmp)
            if (datum.key().find(part) != std::string::npos)
                return true;
        return false;
    }
    bool hasThumbnail() const
    {
        for (const Exiv2::Exifdatum &datum : exif)
            if (datum.groupName() == "Thumbnail")
                return true;
        return false;
    }
};

ReadBack readBack(const QByteArray &bytes)
{
    ReadBack result;
    try {
        const auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte *>(bytes.constData()), bytes.size());
        image->readMetadata();
        result.imageType = image->imageType();
        result.exif = image->exifData();
        result.xmp = image->xmpData();
        result.iptc = image->iptcData();
        result.comment = image->comment();
        result.xmpPacket = image->xmpPacket();
        // A TIFF's packet is its tag 700, which Exiv2 gives as EXIF.
        const auto tiffPacket = result.exif.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
        if (result.xmpPacket.empty() && tiffPacket != result.exif.end()) {
            std::vector<Exiv2::byte> packet(std::size_t(tiffPacket->size()));
            tiffPacket->copy(packet.data(), Exiv2::invalidByteOrder);
            result.xmpPacket.assign(reinterpret_cast<const char *>(packet.data()), packet.size());
        }
    } catch (const std::exception &exception) {
        result.failure = QString::fromLocal8Bit(exception.what());
    }
    return result;
}

// A JPEG file with an APP1 segment of the given contents after its start.
QByteArray withJpegSegment(const QByteArray &jpeg, const QByteArray &contents)
{
    return photofixtures::withJpegSegment(jpeg, 0xe1, contents);
}

qint64 iptcTotal(const Exiv2::IptcData &iptc)
{
    qint64 total = 0;
    for (const Exiv2::Iptcdatum &datum : iptc)
        total += datum.size();
    return total;
}

// A JPEG APP1 segment with the given contents.
QByteArray app1(const QByteArray &contents)
{
    const int length = int(contents.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    return segment + contents;
}

// The smallest GIF: one white pixel. Qt has no GIF writer.
const char onePixelGifBytes[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                                ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
const QByteArray onePixelGif(onePixelGifBytes, sizeof onePixelGifBytes - 1);

const char cameraMake[] = "Glimmerix Test Optics";

using photofixtures::withMetadata;
using photofixtures::withXmp;

// A picture of the format (or "png-z": a PNG whose XMP will be compressed) with a
// camera's make in its EXIF.
QByteArray cameraPicture(const QByteArray &format)
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = cameraMake;
    const QByteArray writerFormat = format == "png-z" ? QByteArray("png") : format;
    return withMetadata(encode(testimages::photoLikeImage(oldSize.width(), oldSize.height(), 13),
                               writerFormat),
                        exif);
}

// The types of a PNG file's chunks, in order.
QList<QByteArray> pngChunkTypes(const QByteArray &png)
{
    QList<QByteArray> types;
    qsizetype position = 8;
    while (position + 8 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + position);
        types << png.mid(position + 4, 4);
        if (qint64(length) > png.size() - position - 12)
            break;
        position += 12 + qsizetype(length);
    }
    return types;
}

// What `exiftool -validate -warning` says about a file, or nothing when exiftool
// is not installed.
std::optional<QString> exiftoolWarnings(const QByteArray &bytes, const QString &folder,
                                        const QString &name)
{
    const QString exiftool = QStandardPaths::findExecutable("exiftool");
    if (exiftool.isEmpty())
        return std::nullopt;
    const QString file = folder + "/" + name;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QStringLiteral("(cannot write %1)").arg(file);
    out.close();
    QProcess process;
    process.start(exiftool, {"-q", "-validate", "-warning", "-a", "-s", file});
    if (!process.waitForFinished(60000))
        return QStringLiteral("(exiftool did not finish)");
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

// The warnings exiftool has about a written file that it has not about the
// original; nothing when exiftool is not installed.
std::optional<QStringList> newExiftoolWarnings(const QByteArray &written, const QByteArray &original,
                                               const QString &folder, const QString &name)
{
    const std::optional<QString> before = exiftoolWarnings(original, folder, "original-" + name);
    const std::optional<QString> after = exiftoolWarnings(written, folder, name);
    if (!before || !after)
        return std::nullopt;
    const auto messages = [](const QString &output) {
        QStringList lines;
        for (const QString &line : output.split('\n', Qt::SkipEmptyParts))
            if (!line.startsWith("Validate"))
                lines << line.section(':', 1).trimmed();
        return lines;
    };
    const QStringList known = messages(*before);
    QStringList added;
    for (const QString &message : messages(*after))
        if (!known.contains(message))
            added << message;
    return added;
}

} // namespace

class TestPhotoMetadata : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString photoPath;      // JPEG with camera data, XMP, IPTC and a thumbnail
    QString tiffPath;       // TIFF written by Qt with a camera make added

    QString path(const QString &name) const { return dir.filePath(name); }

    // Puts the camera data into the JPEG file, as a camera would have written it.
    static void addCameraData(const QString &file)
    {
        const auto image = Exiv2::ImageFactory::open(QFile::encodeName(file).toStdString());
        image->readMetadata();

        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Glimmerix Test Optics";
        exif["Exif.Image.Model"] = "GX-100";
        exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(6);
        exif["Exif.Image.ImageWidth"] = static_cast<std::uint32_t>(oldSize.width());
        exif["Exif.Image.ImageLength"] = static_cast<std::uint32_t>(oldSize.height());
        exif["Exif.Photo.DateTimeOriginal"] = "2021:06:13 14:05:09";
        exif["Exif.Photo.ExposureTime"] = Exiv2::Rational(1, 250);
        exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint16_t>(oldSize.width());
        exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint16_t>(oldSize.height());
        exif["Exif.GPSInfo.GPSVersionID"] = "2 2 0 0";
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        exif["Exif.GPSInfo.GPSLatitude"] = "48/1 51/1 2400/100";
        exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
        exif["Exif.GPSInfo.GPSLongitude"] = "2/1 17/1 4000/100";
        const QByteArray thumbnail = encode(testimages::photoLikeImage(16, 12, 5), "jpg");
        Exiv2::ExifThumb(exif).setJpegThumbnail(
            reinterpret_cast<const Exiv2::byte *>(thumbnail.constData()), thumbnail.size());
        image->setExifData(exif);

        Exiv2::XmpData xmp;
        xmp["Xmp.dc.title"] = "lang=x-default Harbour at dusk";
        xmp["Xmp.xmp.CreatorTool"] = "GX-100 firmware 1.2";
        xmp["Xmp.tiff.Orientation"] = "6";
        xmp["Xmp.tiff.ImageWidth"] = std::to_string(oldSize.width());
        xmp["Xmp.tiff.ImageLength"] = std::to_string(oldSize.height());
        xmp["Xmp.exif.PixelXDimension"] = std::to_string(oldSize.width());
        xmp["Xmp.exif.PixelYDimension"] = std::to_string(oldSize.height());
        image->setXmpData(xmp);

        Exiv2::IptcData iptc;
        iptc["Iptc.Application2.Caption"] = "Boats in the old harbour";
        iptc["Iptc.Application2.City"] = "Honfleur";
        image->setIptcData(iptc);

        image->writeMetadata();
    }

    static void addMake(const QString &file)
    {
        const auto image = Exiv2::ImageFactory::open(QFile::encodeName(file).toStdString());
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        exif["Exif.Image.Make"] = "Glimmerix Test Scanners";
        image->setExifData(exif);
        image->writeMetadata();
    }

    QByteArray photoBytes() const
    {
        QFile file(photoPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The format's picture of the new size, without metadata.
    static QByteArray newPicture(const QByteArray &format)
    {
        return encode(testimages::photoLikeImage(newSize.width(), newSize.height(), 11), format);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        photoPath = path("photo.jpg");
        QVERIFY(testimages::photoLikeImage(oldSize.width(), oldSize.height(), 3)
                    .save(photoPath, "jpg"));
        tiffPath = path("scan.tif");
        QVERIFY(testimages::photoLikeImage(oldSize.width(), oldSize.height(), 4)
                    .save(tiffPath, "tif"));
        try {
            addCameraData(photoPath);
            addMake(tiffPath);
        } catch (const std::exception &exception) {
            QFAIL(exception.what());
        }

        // The fixture must hold what the checks below expect to see changed or kept.
        QFile file(photoPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const ReadBack fixture = readBack(file.readAll());
        QCOMPARE(fixture.failure, QString());
        QCOMPARE(fixture.exifText("Exif.Image.Orientation"), QStringLiteral("6"));
        QVERIFY(fixture.hasThumbnail());
        QCOMPARE(fixture.iptcText("Iptc.Application2.Caption"),
                 QStringLiteral("Boats in the old harbour"));
        QCOMPARE(fixture.xmpText("Xmp.tiff.Orientation"), QStringLiteral("6"));
    }

    void defaultIsEmpty()
    {
        const PhotoMetadata metadata;
        QVERIFY(metadata.isEmpty());
        QCOMPARE(metadata.readError(), QString());

        const QByteArray plain = newPicture("jpg");
        QByteArray bytes = plain;
        QString error;
        QVERIFY(metadata.embedInto(bytes, "jpg", newSize, &error));
        QCOMPARE(bytes, plain);
        QCOMPARE(error, QString());
    }

    void readsPhoto()
    {
        const PhotoMetadata metadata = PhotoMetadata::read(photoPath);
        QCOMPARE(metadata.readError(), QString());
        QVERIFY(!metadata.isEmpty());
    }

    void embed_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<bool>("keepsIptc");
        QTest::addColumn<int>("imageType");

        QTest::newRow("jpg") << QByteArray("jpg") << false << true << int(Exiv2::ImageType::jpeg);
        QTest::newRow("jpeg") << QByteArray("jpeg") << false << true << int(Exiv2::ImageType::jpeg);
        QTest::newRow("png") << QByteArray("png") << true << true << int(Exiv2::ImageType::png);
        QTest::newRow("tif") << QByteArray("tif") << true << true << int(Exiv2::ImageType::tiff);
        QTest::newRow("tiff") << QByteArray("tiff") << true << true << int(Exiv2::ImageType::tiff);
        // Exiv2 writes no IPTC data into WebP.
        QTest::newRow("webp") << QByteArray("webp") << false << false << int(Exiv2::ImageType::webp);
    }

    void embed()
    {
        QFETCH(QByteArray, format);
        QFETCH(bool, lossless);
        QFETCH(bool, keepsIptc);
        QFETCH(int, imageType);

        const PhotoMetadata read = PhotoMetadata::read(photoPath);
        QCOMPARE(read.readError(), QString());
        QCOMPARE(read.leftOut(), QString());
        const PhotoMetadata metadata = read; // copies share what was read

        const QByteArray plain = newPicture(format);
        QByteArray bytes = plain;
        QString error;
        QString leftOut = QStringLiteral("(not set)");
        QVERIFY2(metadata.embedInto(bytes, format, newSize, &error, &leftOut), qPrintable(error));
        QCOMPARE(error, QString());
        QCOMPARE(leftOut, QString());
        QVERIFY(bytes != plain);

        const ReadBack written = readBack(bytes);
        QCOMPARE(written.failure, QString());
        QCOMPARE(written.imageType, imageType);

        // What the camera said is still there.
        QCOMPARE(written.exifText("Exif.Image.Make"), QStringLiteral("Glimmerix Test Optics"));
        QCOMPARE(written.exifText("Exif.Image.Model"), QStringLiteral("GX-100"));
        QCOMPARE(written.exifText("Exif.Photo.DateTimeOriginal"),
                 QStringLiteral("2021:06:13 14:05:09"));
        QCOMPARE(written.exifText("Exif.Photo.ExposureTime"), QStringLiteral("1/250"));
        QCOMPARE(written.exifText("Exif.GPSInfo.GPSLatitudeRef"), QStringLiteral("N"));
        QCOMPARE(written.exifText("Exif.GPSInfo.GPSLatitude"),
                 QStringLiteral("48/1 51/1 2400/100"));
        QCOMPARE(written.exifText("Exif.GPSInfo.GPSLongitudeRef"), QStringLiteral("E"));
        QCOMPARE(written.exifText("Exif.GPSInfo.GPSLongitude"),
                 QStringLiteral("2/1 17/1 4000/100"));
        QCOMPARE(written.xmpText("Xmp.dc.title"), QStringLiteral("lang=\"x-default\" Harbour at dusk"));
        QCOMPARE(written.xmpText("Xmp.xmp.CreatorTool"), QStringLiteral("GX-100 firmware 1.2"));
        if (keepsIptc) {
            QCOMPARE(written.iptcText("Iptc.Application2.Caption"),
                     QStringLiteral("Boats in the old harbour"));
            QCOMPARE(written.iptcText("Iptc.Application2.City"), QStringLiteral("Honfleur"));
        } else {
            QVERIFY(written.iptc.empty());
        }

        // The pixels are upright and of the new size, and the old thumbnail is gone.
        QCOMPARE(written.exifText("Exif.Image.Orientation"), QStringLiteral("1"));
        QCOMPARE(written.xmpText("Xmp.tiff.Orientation"), QStringLiteral("1"));
        const QString width = QString::number(newSize.width());
        const QString height = QString::number(newSize.height());
        // A TIFF's size is its own ImageWidth and ImageLength: the EXIF standard
        // keeps PixelXDimension and PixelYDimension for compressed pictures.
        const bool tiff = imageType == int(Exiv2::ImageType::tiff);
        QCOMPARE(written.exifText("Exif.Photo.PixelXDimension"), tiff ? QStringLiteral("(absent)") : width);
        QCOMPARE(written.exifText("Exif.Photo.PixelYDimension"), tiff ? QStringLiteral("(absent)") : height);
        QCOMPARE(written.exifText("Exif.Image.ImageWidth"), width);
        QCOMPARE(written.exifText("Exif.Image.ImageLength"), height);
        QCOMPARE(written.xmpText("Xmp.exif.PixelXDimension"), width);
        QCOMPARE(written.xmpText("Xmp.exif.PixelYDimension"), height);
        QCOMPARE(written.xmpText("Xmp.tiff.ImageWidth"), width);
        QCOMPARE(written.xmpText("Xmp.tiff.ImageLength"), height);
        QVERIFY(!written.hasThumbnail());

        // Qt sees the same picture as without the metadata.
        const QImage withoutMetadata = decode(plain, format);
        QVERIFY(!withoutMetadata.isNull());
        QCOMPARE(withoutMetadata.size(), newSize);
        const QImage withMetadata = decode(bytes, format);
        QVERIFY(!withMetadata.isNull());
        COMPARE_IMAGES(withMetadata, withoutMetadata);
        if (lossless)
            COMPARE_IMAGES(withMetadata,
                           testimages::photoLikeImage(newSize.width(), newSize.height(), 11));
    }

    // The colour profile the encoder wrote stays with the picture.
    void keepsColourProfile_data()
    {
        QTest::addColumn<QByteArray>("format");
        for (const char *format : {"jpg", "png", "tif", "webp"})
            QTest::newRow(format) << QByteArray(format);
    }

    void keepsColourProfile()
    {
        QFETCH(QByteArray, format);

        QImage image = testimages::photoLikeImage(newSize.width(), newSize.height(), 12);
        image.setColorSpace(QColorSpace::DisplayP3);
        const QByteArray plain = encode(image, format);
        const QColorSpace encoded = decode(plain, format).colorSpace();
        if (!encoded.isValid())
            QSKIP("Qt writes no colour profile in this format");

        QByteArray bytes = plain;
        QString error;
        QVERIFY2(PhotoMetadata::read(photoPath).embedInto(bytes, format, newSize, &error),
                 qPrintable(error));
        const QImage withMetadata = decode(bytes, format);
        QVERIFY(withMetadata.colorSpace().isValid());
        QCOMPARE(withMetadata.colorSpace(), encoded);
    }

    // How the old TIFF stored its pixels is nothing the new picture may claim.
    void tiffStorageStaysBehind_data()
    {
        QTest::addColumn<QByteArray>("format");
        for (const char *format : {"jpg", "png", "tif", "webp"})
            QTest::newRow(format) << QByteArray(format);
    }

    void tiffStorageStaysBehind()
    {
        QFETCH(QByteArray, format);

        const PhotoMetadata metadata = PhotoMetadata::read(tiffPath);
        QCOMPARE(metadata.readError(), QString());
        QVERIFY(!metadata.isEmpty());

        const QByteArray plain = newPicture(format);
        QByteArray bytes = plain;
        QString error;
        QVERIFY2(metadata.embedInto(bytes, format, newSize, &error), qPrintable(error));

        const ReadBack written = readBack(bytes);
        QCOMPARE(written.failure, QString());
        QCOMPARE(written.exifText("Exif.Image.Make"), QStringLiteral("Glimmerix Test Scanners"));
        if (format != "tif") {
            for (const char *key : {"Exif.Image.StripOffsets", "Exif.Image.StripByteCounts",
                                    "Exif.Image.RowsPerStrip", "Exif.Image.BitsPerSample",
                                    "Exif.Image.Compression", "Exif.Image.SamplesPerPixel"})
                QVERIFY2(!written.hasExif(key), key);
        }
        QCOMPARE(written.exifText("Exif.Image.ImageWidth"), QString::number(newSize.width()));
        QCOMPARE(written.exifText("Exif.Image.ImageLength"), QString::number(newSize.height()));
        COMPARE_IMAGES(decode(bytes, format), decode(plain, format));
    }

    // Files that hold no metadata, or that Exiv2 does not know.
    void noMetadata_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");

        const QImage image = testimages::photoLikeImage(20, 10, 7);
        QTest::newRow("bmp") << "picture.bmp" << encode(image, "bmp");
        QTest::newRow("gif") << "picture.gif" << onePixelGif;
        QTest::newRow("png without metadata") << "plain.png" << encode(image, "png");
        QTest::newRow("jpg without metadata") << "plain.jpg" << encode(image, "jpg");
        // Exiv2 looks further into a file than a short one goes.
        QTest::newRow("short text") << "notes.txt" << QByteArray("not a picture at all\n");
        QTest::newRow("empty file") << "empty.jpg" << QByteArray();
        QTest::newRow("long text") << "letter.txt" << QByteArray("Dear reader,\n").repeated(400);
    }

    void noMetadata()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);

        const QString file = path(name);
        QVERIFY(writeFile(file, contents));
        if (name.endsWith(QLatin1String(".gif"))) {
            QVERIFY(contents.endsWith(';'));
            QCOMPARE(QImage(file).size(), QSize(1, 1));
        }

        const PhotoMetadata metadata = PhotoMetadata::read(file);
        QCOMPARE(metadata.readError(), QString());
        QVERIFY(metadata.isEmpty());
    }

    // JPEG files whose Exif segment cannot be parsed.
    void unreadableMetadata_data()
    {
        QTest::addColumn<QByteArray>("contents");

        const QByteArray jpeg = encode(testimages::photoLikeImage(20, 10, 8), "jpg");
        const auto withSegment = [&jpeg](const QByteArray &segment) {
            QByteArray bytes = jpeg;
            bytes.insert(2, segment);
            return bytes;
        };
        QTest::newRow("garbage TIFF header")
            << withSegment(app1(QByteArray("Exif\0\0", 6) + "garbage, not a TIFF header"));
        QTest::newRow("IFD offset out of range")
            << withSegment(app1(QByteArray("Exif\0\0II*\0\xff\xff\xff\x0f", 14)));
        QTest::newRow("IFD without entries")
            << withSegment(app1(QByteArray("Exif\0\0II*\0\x08\0\0\0", 14)));
        QByteArray cut = withSegment(QByteArray("\xff\xe1\x40\x00" "Exif\0\0II*\0", 14));
        cut.truncate(40);
        QTest::newRow("segment longer than the file") << cut;
    }

    void unreadableMetadata()
    {
        QFETCH(QByteArray, contents);

        const QString file = path("broken.jpg");
        QVERIFY(writeFile(file, contents));
        const PhotoMetadata metadata = PhotoMetadata::read(file);
        QVERIFY(metadata.isEmpty());
        QVERIFY(!metadata.readError().isEmpty());
    }

    void missingFile()
    {
        const PhotoMetadata metadata = PhotoMetadata::read(path("no such photo.jpg"));
        QVERIFY(metadata.isEmpty());
        QVERIFY(!metadata.readError().isEmpty());
    }

    // Bytes that are not a picture of the format named are refused and left alone.
    void refusesOtherData_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("bytes");

        const QImage image = testimages::photoLikeImage(20, 10, 9);
        const QByteArray jpeg = encode(image, "jpg");
        QTest::newRow("png into jpg") << QByteArray("jpg") << encode(image, "png");
        QTest::newRow("jpg into png") << QByteArray("png") << jpeg;
        QTest::newRow("jpg into tif") << QByteArray("tif") << jpeg;
        QTest::newRow("png into webp") << QByteArray("webp") << encode(image, "png");
        QTest::newRow("text into jpeg") << QByteArray("jpeg") << QByteArray("plain text, no picture");
        QTest::newRow("nothing into png") << QByteArray("png") << QByteArray();
        QTest::newRow("cut jpg") << QByteArray("jpg") << jpeg.left(jpeg.size() / 3);
        QTest::newRow("png signature only") << QByteArray("png")
                                            << QByteArray("\x89PNG\r\n\x1a\n", 8);
        QTest::newRow("tiff header only") << QByteArray("tif") << QByteArray("II*\0\x08\0\0\0", 8);
    }

    void refusesOtherData()
    {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, bytes);

        const PhotoMetadata metadata = PhotoMetadata::read(photoPath);
        QVERIFY(!metadata.isEmpty());

        QByteArray encoded = bytes;
        QString error;
        QVERIFY(!metadata.embedInto(encoded, format, newSize, &error));
        QCOMPARE(encoded, bytes);
        QVERIFY(!error.isEmpty());

        // Without a place for the reason the answer is the same.
        QVERIFY(!metadata.embedInto(encoded, format, newSize, nullptr));
        QCOMPARE(encoded, bytes);
    }

    // Formats without metadata take the picture as it is.
    void formatWithoutMetadata_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("bytes");

        const QImage image = testimages::photoLikeImage(20, 10, 10);
        QTest::newRow("bmp") << QByteArray("bmp") << encode(image, "bmp");
        QTest::newRow("ppm") << QByteArray("ppm") << encode(image, "ppm");
        QTest::newRow("ico") << QByteArray("ico") << encode(image, "ico");
        QTest::newRow("jpeg bytes named bmp") << QByteArray("bmp") << encode(image, "jpg");
    }

    void formatWithoutMetadata()
    {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, bytes);

        QByteArray encoded = bytes;
        QString error;
        QVERIFY(PhotoMetadata::read(photoPath).embedInto(encoded, format, newSize, &error));
        QCOMPARE(encoded, bytes);
        QCOMPARE(error, QString());
    }

    // The bytes of a file read once give what reading the file by its name gives.
    void readFromBytes()
    {
        QFile file(photoPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const PhotoMetadata fromBytes = PhotoMetadata::readFrom(file.readAll());
        QCOMPARE(fromBytes.readError(), QString());
        QCOMPARE(fromBytes.leftOut(), QString());
        QVERIFY(!fromBytes.isEmpty());

        QByteArray viaBytes = newPicture("png");
        QByteArray viaName = viaBytes;
        QVERIFY(fromBytes.embedInto(viaBytes, "png", newSize, nullptr));
        QVERIFY(PhotoMetadata::read(photoPath).embedInto(viaName, "png", newSize, nullptr));
        QCOMPARE(viaBytes, viaName);
    }

    // An ordinary XMP packet, wherever each format keeps it, is read and carried.
    void carriesXmp_data()
    {
        QTest::addColumn<QByteArray>("format");
        for (const char *format : {"jpg", "png", "png-z", "tif", "webp"})
            QTest::newRow(format) << QByteArray(format);
    }

    void carriesXmp()
    {
        QFETCH(QByteArray, format);

        const QByteArray file = withXmp(format, cameraPicture(format), photofixtures::plainXmp());
        const PhotoMetadata metadata = PhotoMetadata::readFrom(file);
        QCOMPARE(metadata.readError(), QString());
        QCOMPARE(metadata.leftOut(), QString());

        QByteArray bytes = newPicture("png");
        QString error;
        QVERIFY2(metadata.embedInto(bytes, "png", newSize, &error), qPrintable(error));
        const ReadBack written = readBack(bytes);
        QCOMPARE(written.exifText("Exif.Image.Make"), QString(cameraMake));
        QCOMPARE(written.xmpText("Xmp.xmp.CreatorTool"), QStringLiteral("GX-100 firmware 1.2"));
        QCOMPARE(written.xmpText("Xmp.dc.title"), QStringLiteral("lang=\"x-default\" Harbour at dusk"));
    }

    // XMP packets that Exiv2's parser must not see: too large, too many properties side
    // by side (100 000 took Exiv2 over a minute), a DOCTYPE (naming /etc/passwd, or
    // expanding entities), not well-formed. Each is left out and named; the EXIF of the
    // same file is carried.
    void refusesXmp_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QString>("named");

        const QByteArray many = photofixtures::manyAttributesXmp(100000);
        QVERIFY(many.size() < 1 << 20); // refused for its properties, not for its size
        const QByteArray large = photofixtures::largeXmp(qsizetype(3) << 20);
        // A JPEG segment holds 64 KB: 5000 attributes fit.
        const QByteArray manyInJpeg = photofixtures::manyAttributesXmp(5000);
        QVERIFY(manyInJpeg.size() < 0xffff - 31);
        for (const char *format : {"png", "png-z", "tif", "webp"}) {
            if (QByteArray(format) != "png-z") {
                QTest::addRow("%s, 100 000 attributes", format)
                    << QByteArray(format) << many << QStringLiteral("XMP (over 1000 properties side by side");
                QTest::addRow("%s, 3 MB", format)
                    << QByteArray(format) << large << QStringLiteral("XMP (3.0 MB, over the 1 MB carried)");
            }
        }
        // A compressed chunk is inflated for the check only up to 64 KB.
        QTest::addRow("png-z, 5000 attributes")
            << QByteArray("png-z") << manyInJpeg << QStringLiteral("XMP (over 1000 properties side by side");
        QTest::addRow("png-z, 3 MB") << QByteArray("png-z") << photofixtures::manyAttributesXmp(300000)
                                     << QStringLiteral("XMP (a compressed PNG text chunk of");
        for (const char *format : {"jpg", "png", "png-z", "tif", "webp"}) {
            const QByteArray name(format);
            QTest::addRow("%s, 5000 attributes", format)
                << name << manyInJpeg << QStringLiteral("XMP (over 1000 properties side by side");
            QTest::addRow("%s, DOCTYPE", format)
                << name << photofixtures::doctypeXmp() << QStringLiteral("XMP (it declares a DOCTYPE");
            QTest::addRow("%s, entity expansion", format)
                << name << photofixtures::entityExpansionXmp() << QStringLiteral("XMP (it declares a DOCTYPE");
            QTest::addRow("%s, unclosed tags", format)
                << name << photofixtures::unclosedXmp() << QStringLiteral("XMP (not well-formed:");
            QTest::addRow("%s, invalid UTF-8", format)
                << name << photofixtures::invalidUtf8Xmp() << QStringLiteral("XMP (not well-formed:");
        }
    }

    void refusesXmp()
    {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, packet);
        QFETCH(QString, named);

        const QByteArray file = withXmp(format, cameraPicture(format), packet);
        const PhotoMetadata metadata = PhotoMetadata::readFrom(file);
        QCOMPARE(metadata.readError(), QString());
        QVERIFY2(metadata.leftOut().startsWith(named), qPrintable(metadata.leftOut()));
        QVERIFY(!metadata.isEmpty()); // the EXIF

        QByteArray bytes = newPicture("png");
        QString error;
        QString leftOut;
        QVERIFY2(metadata.embedInto(bytes, "png", newSize, &error, &leftOut), qPrintable(error));
        QCOMPARE(leftOut, QString());
        const ReadBack written = readBack(bytes);
        QCOMPARE(written.failure, QString());
        QCOMPARE(written.exifText("Exif.Image.Make"), QString(cameraMake));
        QVERIFY(written.xmp.empty());
        QVERIFY(!bytes.contains("passwd"));
        QVERIFY(!bytes.contains("wwwwwwww"));
    }

    // A packet that Exiv2's parser refuses for a property written twice (as some
    // cameras write photoshop:LegacyIPTCDigest) is carried as it stands into every
    // format, with the orientation and the size of the new pixels, and named nowhere
    // as left out; the file written is read again the same way.
    void carriesPacketExiv2Refuses_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("target");
        for (const char *source : {"jpg", "png", "tif", "webp"})
            for (const char *target : {"jpg", "png", "tif", "webp"})
                QTest::addRow("%s to %s", source, target) << QByteArray(source) << QByteArray(target);
    }
    void carriesPacketExiv2Refuses()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, target);
        const QByteArray packet = photofixtures::repeatedPropertyXmp(6, oldSize);
        {
            // Exiv2 itself refuses it: this is the case to carry.
            Exiv2::XmpData parsed;
            QVERIFY(Exiv2::XmpParser::decode(parsed, packet.toStdString()) != 0);
        }
        const QByteArray file = withXmp(source, cameraPicture(source), packet);
        const PhotoMetadata metadata = PhotoMetadata::readFrom(file);
        QCOMPARE(metadata.readError(), QString());
        QCOMPARE(metadata.leftOut(), QString());

        QByteArray bytes = newPicture(target);
        QString error;
        QString leftOut;
        QVERIFY2(metadata.embedInto(bytes, target, newSize, &error, &leftOut), qPrintable(error));
        QCOMPARE(leftOut, QString());
        const ReadBack written = readBack(bytes);
        QCOMPARE(written.failure, QString());
        QCOMPARE(written.exifText("Exif.Image.Make"), QString(cameraMake));
        const QByteArray carried = QByteArray::fromStdString(written.xmpPacket);
        QCOMPARE(carried.count("<photoshop:LegacyIPTCDigest>0123456789ABCDEF0123456789ABCDEF<"), 2);
        QVERIFY(carried.contains("xmp:CreatorTool=\"GX-5 Mark II firmware 3.1\""));
        QVERIFY(carried.contains("<rdf:li xml:lang=\"x-default\">Harbour at dusk</rdf:li>"));
        QVERIFY(carried.contains("<tiff:Orientation>1</tiff:Orientation>"));
        QVERIFY(carried.contains("<exif:PixelXDimension>" + QByteArray::number(newSize.width()) + "<"));
        QVERIFY(carried.contains("<exif:PixelYDimension>" + QByteArray::number(newSize.height()) + "<"));

        const PhotoMetadata again = PhotoMetadata::readFrom(bytes);
        QCOMPARE(again.readError(), QString());
        QCOMPARE(again.leftOut(), QString());
        QByteArray twice = newPicture("png");
        QVERIFY(again.embedInto(twice, "png", newSize, &error, &leftOut));
        QCOMPARE(QByteArray::fromStdString(readBack(twice).xmpPacket).count("LegacyIPTCDigest>0123"), 2);
    }

    // The orientation and size are set in a carried packet's text in both forms
    // XMP writes properties in; other properties are left as they are.
    void carriedPacketSetsOrientationAndSize()
    {
        QByteArray packet = photofixtures::xmpPacket(
            "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Orientation=\"8\" tiff:ImageWidth='64' "
            "a:Orientation=\"8\"",
            "<a:x>1</a:x><a:x>2</a:x><tiff:ImageLength>48</tiff:ImageLength>");
        const QByteArray file = withXmp("jpg", cameraPicture("jpg"), packet);
        const PhotoMetadata metadata = PhotoMetadata::readFrom(file);
        QCOMPARE(metadata.leftOut(), QString());
        QByteArray bytes = newPicture("jpg");
        QString error;
        QVERIFY2(metadata.embedInto(bytes, "jpg", newSize, &error), qPrintable(error));
        const QByteArray carried = QByteArray::fromStdString(readBack(bytes).xmpPacket);
        QVERIFY2(carried.contains(" tiff:Orientation=\"1\""), carried.constData());
        QVERIFY(carried.contains(" tiff:ImageWidth='" + QByteArray::number(newSize.width()) + "'"));
        QVERIFY(carried.contains("<tiff:ImageLength>" + QByteArray::number(newSize.height()) + "<"));
        QVERIFY(carried.contains(" a:Orientation=\"8\""));
        QVERIFY(carried.contains("<a:x>1</a:x><a:x>2</a:x>"));
    }

    // A PNG gets its EXIF in the standard eXIf chunk, before the pixels, and no
    // text chunk of it; exiftool (where installed) reads it without a warning.
    void pngExifInTheStandardChunk()
    {
        const PhotoMetadata metadata = PhotoMetadata::read(photoPath);
        QByteArray bytes = newPicture("png");
        QString error;
        QVERIFY2(metadata.embedInto(bytes, "png", newSize, &error), qPrintable(error));
        const QList<QByteArray> chunks = pngChunkTypes(bytes);
        QCOMPARE(chunks.count("eXIf"), 1);
        QVERIFY(chunks.indexOf("eXIf") < chunks.indexOf("IDAT"));
        QVERIFY(!bytes.contains("Raw profile type exif"));
        QVERIFY(!bytes.contains("Raw profile type APP1"));
        const ReadBack written = readBack(bytes);
        QCOMPARE(written.exifText("Exif.Image.Make"), QStringLiteral("Glimmerix Test Optics"));
        QCOMPARE(written.exifText("Exif.Photo.PixelXDimension"), QString::number(newSize.width()));
        // Read again as an opened file: the same EXIF.
        QByteArray again = newPicture("jpg");
        QVERIFY(PhotoMetadata::readFrom(bytes).embedInto(again, "jpg", newSize, &error));
        QCOMPARE(readBack(again).exifText("Exif.GPSInfo.GPSLatitude"), QStringLiteral("48/1 51/1 2400/100"));

        const std::optional<QStringList> warnings =
            newExiftoolWarnings(bytes, photoBytes(), dir.path(), "exif.png");
        if (!warnings)
            QSKIP("exiftool is not installed");
        QVERIFY2(warnings->isEmpty(), qPrintable(warnings->join("; ")));
    }

    // A TIFF holds no EXIF PixelXDimension/PixelYDimension (libtiff warns of their
    // type, exiftool that they are not allowed in a TIFF); its own ImageWidth and
    // ImageLength give the size. exiftool (where installed) finds nothing to say.
    void tiffDimensionTags()
    {
        const PhotoMetadata metadata = PhotoMetadata::read(photoPath);
        QByteArray bytes = newPicture("tif");
        QString error;
        QVERIFY2(metadata.embedInto(bytes, "tif", newSize, &error), qPrintable(error));
        const ReadBack written = readBack(bytes);
        QVERIFY(!written.hasExif("Exif.Photo.PixelXDimension"));
        QVERIFY(!written.hasExif("Exif.Photo.PixelYDimension"));
        QCOMPARE(written.exifText("Exif.Image.ImageWidth"), QString::number(newSize.width()));
        QCOMPARE(written.exifText("Exif.Image.ImageLength"), QString::number(newSize.height()));
        QCOMPARE(written.exifText("Exif.Image.Make"), QStringLiteral("Glimmerix Test Optics"));
        QTest::failOnWarning(QRegularExpression("Wrong data type"));
        QCOMPARE(decode(bytes, "tif").size(), newSize);

        const std::optional<QStringList> warnings =
            newExiftoolWarnings(bytes, photoBytes(), dir.path(), "exif.tif");
        if (!warnings)
            QSKIP("exiftool is not installed");
        // exiftool wants tags in a TIFF's EXIF that this photo's EXIF never had
        // ("Missing required TIFF ExifIFD tag 0x9000 ExifVersion"): not of the save's making.
        QStringList made = *warnings;
        made.removeIf([](const QString &warning) { return warning.startsWith("Missing required"); });
        QVERIFY2(made.isEmpty(), qPrintable(made.join("; ")));
    }

    // The XMP thumbnail of the old picture is carried into no format.
    void noXmpThumbnail_data()
    {
        QTest::addColumn<QByteArray>("format");
        for (const char *format : {"jpg", "png", "tif", "webp"})
            QTest::newRow(format) << QByteArray(format);
    }

    void noXmpThumbnail()
    {
        QFETCH(QByteArray, format);

        const QByteArray file = withXmp("jpg", cameraPicture("jpg"), photofixtures::thumbnailXmp());
        QVERIFY(readBack(file).hasXmpKeyWith("Thumbnails")); // the fixture has one
        const PhotoMetadata metadata = PhotoMetadata::readFrom(file);
        QCOMPARE(metadata.readError(), QString());
        QCOMPARE(metadata.leftOut(), QString());

        QByteArray bytes = newPicture(format);
        QString error;
        QVERIFY2(metadata.embedInto(bytes, format, newSize, &error), qPrintable(error));
        const ReadBack written = readBack(bytes);
        QCOMPARE(written.xmpText("Xmp.dc.title"), QStringLiteral("lang=\"x-default\" Harbour at dusk"));
        QVERIFY(!written.hasXmpKeyWith("Thumbnails"));
        QVERIFY(!written.hasXmpKeyWith("xmpGImg"));
        QVERIFY(!bytes.contains("OLD-THUMBNAIL"));
    }

    // Saved as it was opened, a PNG's text chunks (which Qt hands on as the picture's
    // text) reach no saved file: not as a JPEG comment, not as a text chunk.
    void pngTextNotCarried_data()
    {
        QTest::addColumn<QByteArray>("format");
        for (const char *format : {"jpg", "png", "tif", "webp"})
            QTest::newRow(format) << QByteArray(format);
    }

    void pngTextNotCarried()
    {
        QFETCH(QByteArray, format);

        QImage image = testimages::photoLikeImage(oldSize.width(), oldSize.height(), 14);
        image.setDotsPerMeterX(5000);
        image.setDotsPerMeterY(4000);
        QByteArray png = photofixtures::withPngChunk(encode(image, "png"), "tEXt",
                                                     QByteArray("Author\0SECRET-AUTHOR-NAME", 25));
        png = photofixtures::withPngXmp(png, photofixtures::doctypeXmp());
        const QImage opened = decode(png, "png");
        QCOMPARE(opened.text("Author"), QStringLiteral("SECRET-AUTHOR-NAME"));
        QVERIFY(opened.text("XML:com.adobe.xmp").contains("DOCTYPE"));

        QByteArray encoded;
        QString error;
        QCOMPARE(pictureio::encodePicture(opened, format, encoded, &error), pictureio::Outcome::Done);
        const PhotoMetadata metadata = PhotoMetadata::readFrom(png);
        QVERIFY(metadata.leftOut().startsWith(QStringLiteral("XMP (it declares a DOCTYPE")));
        QVERIFY2(metadata.embedInto(encoded, format, opened.size(), &error), qPrintable(error));

        QVERIFY(!encoded.contains("SECRET-AUTHOR-NAME"));
        QVERIFY(!encoded.contains("DOCTYPE"));
        const ReadBack written = readBack(encoded);
        QCOMPARE(written.failure, QString());
        QCOMPARE(written.comment, std::string());
        QVERIFY(written.xmp.empty());
        const QImage saved = decode(encoded, format);
        QVERIFY(saved.textKeys().isEmpty());
        QCOMPARE(saved.size(), opened.size());
        if (format == "png") {
            COMPARE_IMAGES(saved, opened);
            QCOMPARE(saved.dotsPerMeterX(), 5000);
            QCOMPARE(saved.dotsPerMeterY(), 4000);
        }
    }

    // EXIF over 4 MB and IPTC over 256 KB are left out and named; what else the file
    // holds is carried.
    void oversizedExifAndIptc()
    {
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = cameraMake;
        exif["Exif.Image.ImageDescription"] = std::string(std::size_t(5) << 20, 'd');
        const QByteArray tiff = withMetadata(encode(testimages::photoLikeImage(20, 10, 15), "tif"), exif);
        const PhotoMetadata fromTiff = PhotoMetadata::readFrom(tiff);
        QCOMPARE(fromTiff.readError(), QString());
        QVERIFY2(fromTiff.leftOut().startsWith(QStringLiteral("EXIF (5.0 MB, over the 4 MB carried)")),
                 qPrintable(fromTiff.leftOut()));
        QVERIFY(fromTiff.isEmpty());

        Exiv2::ExifData make;
        make["Exif.Image.Make"] = cameraMake;
        Exiv2::IptcData iptc;
        for (int i = 0; i < 300; ++i)
            iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"),
                     Exiv2::Value::create(Exiv2::string).get());
        for (Exiv2::Iptcdatum &keyword : iptc)
            keyword.setValue(std::string(1000, 'k'));
        const QByteArray jpeg = withMetadata(newPicture("jpg"), make, {}, iptc);
        QVERIFY(iptcTotal(readBack(jpeg).iptc) > 256 << 10); // the fixture has it all
        const PhotoMetadata fromJpeg = PhotoMetadata::readFrom(jpeg);
        QCOMPARE(fromJpeg.readError(), QString());
        QVERIFY2(fromJpeg.leftOut().startsWith(QStringLiteral("IPTC (")), qPrintable(fromJpeg.leftOut()));
        QVERIFY(fromJpeg.leftOut().contains(QStringLiteral("over the 256 kB carried")));
        QByteArray bytes = newPicture("png");
        QVERIFY(fromJpeg.embedInto(bytes, "png", newSize, nullptr));
        const ReadBack written = readBack(bytes);
        QCOMPARE(written.exifText("Exif.Image.Make"), QString(cameraMake));
        QVERIFY(written.iptc.empty());
    }

    // What Exiv2 warns about while reading is named, not muted.
    void namesExiv2Warnings()
    {
        // An EXIF whose one entry (Make) has a type no TIFF knows.
        const QByteArray tiff("II*\0\x08\0\0\0\x01\0\x0f\x01\x63\0\x04\0\0\0Abc\0\0\0\0\0", 26);
        const QByteArray jpeg = withJpegSegment(newPicture("jpg"), QByteArray("Exif\0\0", 6) + tiff);
        const PhotoMetadata metadata = PhotoMetadata::readFrom(jpeg);
        QCOMPARE(metadata.readError(), QString());
        QVERIFY2(metadata.leftOut().startsWith(QStringLiteral("Exiv2: ")), qPrintable(metadata.leftOut()));
        QVERIFY(metadata.leftOut().contains(QStringLiteral("0x010f")));
    }

    // What a format cannot hold is left out of it and named: an XMP packet over the
    // 64 KB of a JPEG's segment, EXIF tags that Exiv2 does not encode because the EXIF
    // of a JPEG, PNG or WebP must fit in 64 KB. The rest is written.
    void namesWhatTheFormatCannotHold_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QStringList>("named");

        const QString comment = QStringLiteral("Exiv2: Exif tag Exif.Photo.UserComment not encoded");
        QTest::newRow("jpg") << QByteArray("jpg")
                             << QStringList{QStringLiteral("XMP (197.7 kB, over the 64 kB a JPEG holds)"), comment};
        QTest::newRow("png") << QByteArray("png") << QStringList{comment};
        QTest::newRow("webp") << QByteArray("webp") << QStringList{comment};
        QTest::newRow("tif") << QByteArray("tif") << QStringList();
    }

    void namesWhatTheFormatCannotHold()
    {
        QFETCH(QByteArray, format);
        QFETCH(QStringList, named);

        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = cameraMake;
        exif["Exif.Photo.UserComment"] = "charset=Ascii " + std::string(100000, 'c');
        Exiv2::XmpData xmp;
        xmp["Xmp.dc.description"] = std::string(200000, 'x');
        const QByteArray tiff = withMetadata(encode(testimages::photoLikeImage(20, 10, 16), "tif"), exif, xmp);
        const PhotoMetadata metadata = PhotoMetadata::readFrom(tiff);
        QCOMPARE(metadata.readError(), QString());
        QCOMPARE(metadata.leftOut(), QString());

        QByteArray bytes = newPicture(format);
        QString error;
        QString leftOut;
        QVERIFY2(metadata.embedInto(bytes, format, newSize, &error, &leftOut), qPrintable(error));
        QCOMPARE(leftOut.split(QStringLiteral("; "), Qt::SkipEmptyParts), named);
        const ReadBack written = readBack(bytes);
        QCOMPARE(written.exifText("Exif.Image.Make"), QString(cameraMake));
        QCOMPARE(written.hasExif("Exif.Photo.UserComment"), format == "tif");
        QCOMPARE(written.xmp.empty(), format == "jpg");
    }

    // Exiv2's WebP reader takes the first place where the bytes FF 01 FF E1 stand in
    // the EXIF chunk, inside a value too, for the start of the EXIF, and then reads
    // nothing of the file: such EXIF is left out of a WebP, and named.
    void exifThatExiv2CannotReadBack()
    {
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = cameraMake;
        exif["Exif.Image.ImageDescription"] = "before \xff\x01\xff\xe1 after";
        Exiv2::XmpData xmp;
        xmp["Xmp.dc.format"] = "image/webp";
        const PhotoMetadata metadata = PhotoMetadata::readFrom(withMetadata(newPicture("jpg"), exif, xmp));
        QCOMPARE(metadata.leftOut(), QString());

        QByteArray bytes = newPicture("webp");
        QString error;
        QString leftOut;
        QVERIFY2(metadata.embedInto(bytes, "webp", newSize, &error, &leftOut), qPrintable(error));
        QVERIFY2(leftOut.startsWith(QStringLiteral("EXIF (Exiv2 cannot read it back from the WebP file")),
                 qPrintable(leftOut));
        const ReadBack written = readBack(bytes);
        QCOMPARE(written.failure, QString());
        QVERIFY(written.exif.empty());
        QCOMPARE(written.xmpText("Xmp.dc.format"), QStringLiteral("image/webp"));
    }
};

QTEST_MAIN(TestPhotoMetadata)
#include "tst_photometadata.moc"
