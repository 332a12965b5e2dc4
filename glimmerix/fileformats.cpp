/*
 * Builds the open and save dialogs' name filters from Qt's reader and writer format lists,
 * grouping a MIME type's suffixes into one named format, and maps file names to writer formats and
 * back. formats() does the grouping that readFormats() and writeFormats() feed to every public
 * function here. The rest decides per format whether transparency survives and which quality is
 * written, and flattenedOntoWhite() composites a picture onto white for formats that lose alpha.
 */
#include "fileformats.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace fileformats {

namespace {

// A format as the dialogs show it: a name and its suffixes, the usual one first.
struct Format
{
    QString name;
    QList<QByteArray> suffixes;

    // For name "JPEG" and suffixes "jpg", "jpeg" this gives "JPEG (*.jpg *.jpeg)".
    QString filter() const
    {
        QStringList patterns;
        for (const QByteArray &suffix : suffixes)
            patterns << "*." + QString::fromLatin1(suffix);
        return QString("%1 (%2)").arg(name, patterns.join(' '));
    }
};

// The formats of a reader's or writer's list, one per MIME type (the aliases
// "jpg" and "jpeg" are one format), and one for each name without a MIME type;
// by name. A format is named by its longest suffix in capitals (JPEG, TIFF).
QList<Format> formats(const QList<QByteArray> &names, const QList<QByteArray> &mimeTypes,
                      QList<QByteArray> (*formatsOf)(const QByteArray &))
{
    QList<Format> result;
    // Each suffix lands in one format only: a suffix two MIME types share goes to the first one
    // seen.
    QList<QByteArray> placed;
    const auto add = [&](const QList<QByteArray> &suffixes) {
        Format format;
        for (const QByteArray &suffix : suffixes) {
            if (!names.contains(suffix) || placed.contains(suffix))
                continue;
            format.suffixes << suffix;
            placed << suffix;
        }
        // A MIME type whose suffixes are all placed already or missing from the list adds no
        // format.
        if (format.suffixes.isEmpty())
            return;
        // max_element keeps the first of equally long suffixes; for "tif", "tiff" the name is
        // "TIFF".
        const QByteArray longest = *std::max_element(
            format.suffixes.begin(), format.suffixes.end(),
            [](const QByteArray &a, const QByteArray &b) { return a.size() < b.size(); });
        format.name = QString::fromLatin1(longest).toUpper();
        result << format;
    };
    for (const QByteArray &mimeType : mimeTypes)
        add(formatsOf(mimeType));
    // Names left over after the MIME types each become a one-suffix format; names already placed
    // add nothing.
    for (const QByteArray &name : names)
        add({name});
    std::sort(result.begin(), result.end(),
              [](const Format &a, const Format &b) { return a.name < b.name; });
    return result;
}

QList<Format> readFormats()
{
    return formats(QImageReader::supportedImageFormats(), QImageReader::supportedMimeTypes(),
                   &QImageReader::imageFormatsForMimeType);
}

QList<Format> writeFormats()
{
    return formats(QImageWriter::supportedImageFormats(), QImageWriter::supportedMimeTypes(),
                   &QImageWriter::imageFormatsForMimeType);
}

} // namespace

QByteArray formatOf(const QString &fileName)
{
    return QFileInfo(fileName).suffix().toLower().toLatin1();
}

QString nameOf(const QByteArray &format)
{
    const QByteArray suffix = format.toLower();
    for (const Format &known : writeFormats())
        if (known.suffixes.contains(suffix))
            return known.name;
    // A format no writer lists is named by its suffix in capitals.
    return QString::fromLatin1(suffix).toUpper();
}

QStringList openFilters()
{
    const QList<Format> all = readFormats();
    QStringList everySuffix;
    for (const Format &format : all)
        for (const QByteArray &suffix : format.suffixes)
            everySuffix << "*." + QString::fromLatin1(suffix);
    // The combined "Images" filter lists the suffixes alphabetically, whatever order the formats
    // have.
    everySuffix.sort();
    QStringList filters;
    filters << QString("Images (%1)").arg(everySuffix.join(' '));
    for (const Format &format : all)
        filters << format.filter();
    filters << "All Files (*)";
    return filters;
}

QStringList saveFilters()
{
    QStringList filters;
    for (const Format &format : writeFormats())
        filters << format.filter();
    return filters;
}

QString saveFilterFor(const QString &fileName)
{
    const QByteArray suffix = formatOf(fileName);
    QString png;
    for (const Format &format : writeFormats()) {
        if (format.suffixes.contains(suffix))
            return format.filter();
        // Remembers PNG's filter as the fallback; the result is empty if no writer takes png.
        if (format.suffixes.contains("png"))
            png = format.filter();
    }
    return png;
}

QString withSuffixOfFilter(const QString &fileName, const QString &filter)
{
    // A leaf's leading dots hide it; they start no suffix.
    QString leaf = QFileInfo(fileName).fileName();
    // ".bashrc" becomes "bashrc", which has no dot, so it gets a suffix; ".a.b" becomes "a.b",
    // which keeps its own.
    while (leaf.startsWith('.'))
        leaf.remove(0, 1);
    // "photo." counts as having no suffix; a leaf of dots only is left as it is.
    if (leaf.isEmpty() || (leaf.contains('.') && !leaf.endsWith('.')))
        return fileName;
    // The first pattern "*.suffix" between the parentheses.
    const qsizetype open = filter.lastIndexOf('(');
    if (open < 0)
        return fileName;
    // "JPEG (*.jpg *.jpeg)" gives "*.jpg"; "All Files (*)" gives "*", which the next check
    // rejects.
    const QString first = filter.mid(open + 1).section(' ', 0, 0).remove(')');
    if (!first.startsWith("*.") || first.size() < 3 || first.lastIndexOf('*') != 0)
        return fileName;
    QString result = fileName;
    // "photo." and "jpg" give "photo.jpg", not "photo..jpg".
    if (!result.endsWith('.'))
        result += '.';
    return result + first.mid(2);
}

bool keepsTransparency(const QByteArray &format)
{
    static const QList<QByteArray> translucent = {"png", "webp", "tif", "tiff", "ico", "cur", "icns"};
    return translucent.contains(format.toLower());
}

bool takesQuality(const QByteArray &format)
{
    const QByteArray name = format.toLower();
    return name == "jpg" || name == "jpeg" || name == "webp";
}

int writtenQuality(const QByteArray &format, int known)
{
    if (!takesQuality(format))
        return -1;
    // Out-of-range values such as 0 or 150 give defaultQuality, 90.
    return known >= 1 && known <= 100 ? known : defaultQuality;
}

QImage flattenedOntoWhite(const QImage &picture)
{
    // Non-premultiplied ARGB32 gives each pixel's straight colour and alpha to blend with white.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QImage flat(argb.size(), QImage::Format_RGB32);
    // An allocation that fails gives a null image, returned as it is.
    if (flat.isNull())
        return flat;
    const auto onWhite = [](int channel, int alpha) {
        // With a = 255 this reduces to c exactly; with c = 0 and a = 128 it gives (32385 + 127) /
        // 255 = 127.
        return (channel * alpha + 255 * (255 - alpha) + 127) / 255;
    };
    for (int y = 0; y < argb.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(flat.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const int a = qAlpha(from[x]);
            to[x] = qRgb(onWhite(qRed(from[x]), a), onWhite(qGreen(from[x]), a),
                         onWhite(qBlue(from[x]), a));
        }
    }
    flat.setColorSpace(picture.colorSpace());
    flat.setDotsPerMeterX(picture.dotsPerMeterX());
    flat.setDotsPerMeterY(picture.dotsPerMeterY());
    return flat;
}

} // namespace fileformats
