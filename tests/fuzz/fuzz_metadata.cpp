// Fuzz target: arbitrary bytes read as the metadata of an opened file
// (PhotoMetadata::readFrom, as Open hands it the file's bytes), then written into a
// small picture of each format that holds metadata (embedInto, as a save does). The
// same bytes go through the estimate of a JPEG's quality from its tables, as Open
// hands them to it too; its answer must be a quality or -1.
//
// Besides what the sanitizers see, the target checks the promises of the class: no
// exception leaves it; an error comes with empty metadata; a failed write leaves the
// picture exactly as it was and says why; empty metadata leave it unchanged; a
// written picture is read again by Exiv2 as the same format, holds no thumbnail
// (EXIF or XMP) and still decodes, at its size, with Qt. A broken promise aborts, so
// that libFuzzer records the input like a crash.

#include "jpegquality.h"
#include "photometadata.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp> // not among the headers exiv2.hpp includes

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

const QSize pictureSize(8, 6);

struct Target
{
    QByteArray format;
    int imageType;
    QByteArray encoded; // the picture without metadata
};

std::vector<Target> targets;

[[noreturn]] void broken(const char *what, const QByteArray &format)
{
    std::fprintf(stderr, "broken promise: %s (%s)\n", what, format.constData());
    std::abort();
}

QByteArray encode(const QImage &image, const QByteArray &format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot encode a %s picture\n", format.constData());
        std::exit(1);
    }
    return bytes;
}

QSize decodedSize(const QByteArray &bytes, const QByteArray &format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, format).read().size();
}

void checkWritten(const QByteArray &bytes, const Target &target)
{
    try {
        const auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte *>(bytes.constData()), long(bytes.size()));
        if (image->imageType() != target.imageType)
            broken("the written picture is of another type", target.format);
        image->readMetadata();
        if (Exiv2::ExifThumbC(image->exifData()).copy().size_ != 0)
            broken("an EXIF thumbnail is written", target.format);
        for (const Exiv2::Xmpdatum &datum : image->xmpData())
            if (datum.key().find("Thumbnails") != std::string::npos
                || datum.key().find("xmpGImg") != std::string::npos)
                broken("an XMP thumbnail is written", target.format);
    } catch (const std::exception &exception) {
        std::fprintf(stderr, "Exiv2: %s\n", exception.what());
        broken("Exiv2 cannot read the written picture", target.format);
    }
    if (decodedSize(bytes, target.format) != pictureSize)
        broken("the written picture does not decode", target.format);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_metadata";
    static char *argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QImage image(pictureSize, QImage::Format_RGB32);
    image.fill(0xff336699);
    targets = {{"jpg", Exiv2::ImageType::jpeg, encode(image, "jpg")},
               {"png", Exiv2::ImageType::png, encode(image, "png")},
               {"tif", Exiv2::ImageType::tiff, encode(image, "tif")},
               {"webp", Exiv2::ImageType::webp, encode(image, "webp")}};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray fileBytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const int quality = jpegquality::estimate(fileBytes);
    if (quality != -1 && (quality < 1 || quality > 100))
        broken("a quality out of range", "jpeg quality");

    PhotoMetadata metadata;
    try {
        metadata = PhotoMetadata::readFrom(fileBytes);
    } catch (...) {
        broken("readFrom throws", "read");
    }
    if (!metadata.readError().isEmpty() && !metadata.isEmpty())
        broken("metadata with a read error", "read");

    for (const Target &target : targets) {
        QByteArray bytes = target.encoded;
        QString error;
        QString leftOut;
        bool written = false;
        try {
            written = metadata.embedInto(bytes, target.format, pictureSize, &error, &leftOut);
        } catch (...) {
            broken("embedInto throws", target.format);
        }
        if (!written) {
            if (bytes != target.encoded)
                broken("a failed write changed the picture", target.format);
            if (error.isEmpty())
                broken("a failed write without a reason", target.format);
            continue;
        }
        if (metadata.isEmpty()) {
            if (bytes != target.encoded)
                broken("empty metadata changed the picture", target.format);
            continue;
        }
        checkWritten(bytes, target);
    }
    return 0;
}
