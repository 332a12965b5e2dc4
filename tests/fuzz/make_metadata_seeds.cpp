// Writes the seed inputs of fuzz_metadata:
//   make_metadata_seeds DIR
// Pictures of every format that holds metadata, with camera EXIF (and IPTC where the
// format holds it) and the XMP packets of the metadata tests put where each format
// keeps them: an ordinary one, one with a thumbnail, and the hostile ones (a DOCTYPE
// naming /etc/passwd, entity expansion, unclosed tags, invalid UTF-8, thousands of
// properties side by side, megabytes); a PNG whose text chunks Qt would copy; EXIF
// with an entry of no known type; EXIF and IPTC over the sizes carried.

#include "photofixtures.h"
#include "seedfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QBuffer>

#include <cstdio>
#include <exception>

namespace {

QByteArray encode(const QImage &image, const QByteArray &format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_metadata_seeds DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    int written = 0;
    try {
        QImage image(12, 9, QImage::Format_RGB32);
        image.fill(0xff996633);
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Glimmerix Test Optics";
        exif["Exif.Image.Orientation"] = uint16_t(6);
        exif["Exif.Photo.DateTimeOriginal"] = "2021:06:13 14:05:09";
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        Exiv2::IptcData iptc;
        iptc["Iptc.Application2.Caption"] = "Boats in the old harbour";

        const QList<QByteArray> packets = {
            photofixtures::plainXmp(), photofixtures::thumbnailXmp(),
            photofixtures::doctypeXmp(), photofixtures::entityExpansionXmp(),
            photofixtures::unclosedXmp(), photofixtures::invalidUtf8Xmp(),
            photofixtures::manyAttributesXmp(1001), photofixtures::manyAttributesXmp(5000)};
        for (const QByteArray format : {"jpg", "png", "png-z", "tif", "webp"}) {
            const QByteArray writerFormat = format == "png-z" ? QByteArray("png") : format;
            const QByteArray camera = photofixtures::withMetadata(
                encode(image, writerFormat), exif, {}, format == "webp" ? Exiv2::IptcData() : iptc);
            writeSeed(dir, camera);
            ++written;
            for (const QByteArray &packet : packets) {
                writeSeed(dir, photofixtures::withXmp(format, camera, packet));
                ++written;
            }
            if (format != "jpg") { // a JPEG segment holds no more than 64 KB
                for (const QByteArray &packet : {photofixtures::manyAttributesXmp(100000),
                                                 photofixtures::largeXmp(qsizetype(2) << 20)}) {
                    writeSeed(dir, photofixtures::withXmp(format, camera, packet));
                    ++written;
                }
            }
        }

        QByteArray png = photofixtures::withPngChunk(encode(image, "png"), "tEXt",
                                                     QByteArray("Author\0SECRET-AUTHOR-NAME", 25));
        writeSeed(dir, photofixtures::withPngXmp(png, photofixtures::doctypeXmp()));
        const QByteArray oddExif("Exif\0\0II*\0\x08\0\0\0\x01\0\x0f\x01\x63\0\x04\0\0\0Abc\0\0\0\0\0", 32);
        writeSeed(dir, photofixtures::withJpegSegment(encode(image, "jpg"), 0xe1, oddExif));
        Exiv2::ExifData large = exif;
        large["Exif.Image.ImageDescription"] = std::string(std::size_t(5) << 20, 'd');
        writeSeed(dir, photofixtures::withMetadata(encode(image, "tif"), large));
        Exiv2::IptcData keywords;
        for (int i = 0; i < 300; ++i)
            keywords.add(Exiv2::IptcKey("Iptc.Application2.Keywords"),
                         Exiv2::StringValue(std::string(1000, 'k')).clone().get());
        writeSeed(dir, photofixtures::withMetadata(encode(image, "jpg"), exif, {}, keywords));
        written += 4;
    } catch (const std::exception &exception) {
        std::fprintf(stderr, "cannot make the seeds: %s\n", exception.what());
        return 1;
    }
    std::printf("%d seeds written\n", written);
    return 0;
}
