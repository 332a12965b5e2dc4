#ifndef GLIMMERIX_PHOTOMETADATA_H
#define GLIMMERIX_PHOTOMETADATA_H

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>

// The EXIF, XMP and IPTC data of a photo, carried from the file that was opened into
// the file that is saved. Exiv2 does the reading and writing; its types stay inside
// photometadata.cpp. Copies share the data read, so a PhotoMetadata is cheap to copy.
// Every Exiv2 failure is turned into a false result or an error text: no exception
// leaves this class.
class PhotoMetadata
{
public:
    PhotoMetadata();                                // no metadata

    // Reads the EXIF, XMP and IPTC data of a file held in memory (the bytes of the file
    // as it was read once). A file whose type carries no metadata or is unknown to
    // Exiv2 (BMP, GIF, ...) gives empty metadata and no error. A file whose metadata
    // cannot be parsed gives empty metadata and a readError() saying why.
    // The tags that describe how a TIFF stores its pixels (strips, tiles, bits per
    // sample, compression, sub-images), the EXIF thumbnail and the XMP thumbnails
    // (xmp:Thumbnails) are not kept: they belong to the old file, not to the photo.
    // Metadata beyond sane sizes are neither parsed nor kept: an XMP packet over 1 MB,
    // with more than 1000 properties side by side (Exiv2's XMP parser slows down with
    // the square of that number), with a DOCTYPE, or that is not well-formed XML;
    // EXIF over 4 MB; IPTC over 256 KB. Such parts, and whatever Exiv2 warns about
    // while reading, are named in leftOut(); the rest is kept.
    static PhotoMetadata readFrom(const QByteArray &fileBytes);

    // readFrom() on the whole contents of the file; a file that cannot be read gives
    // empty metadata and a readError() saying why.
    static PhotoMetadata read(const QString &fileName);

    bool isEmpty() const;
    QString readError() const;                      // empty when the read went well

    // What the file held that is not carried, for the status bar: for instance
    // "XMP (3.1 MB, over the 1 MB carried); Exiv2: Directory Photo: Next pointer is
    // out of bounds; ignored". Empty when nothing was left out.
    QString leftOut() const;

    // Adds the metadata to a picture already encoded in memory in the writer
    // format `format` (the QImageWriter format name from the file suffix: "jpg",
    // "jpeg", "png", "tif", "tiff", "webp"; others hold no metadata: encoded stays
    // as it is and the result is true). In the copy written, Orientation is 1
    // (Exif.Image.Orientation and Xmp.tiff.Orientation, where present) because the
    // pixels are upright now, and the pixel-dimension tags (Exif.Photo.PixelXDimension/
    // PixelYDimension, Exif.Image.ImageWidth/ImageLength where present, the XMP
    // exif:PixelXDimension/PixelYDimension and tiff:ImageWidth/ImageLength where
    // present) say `size`. The EXIF thumbnail (of the old picture) is removed.
    // The XMP thumbnails are not written either. What the picture itself carries
    // besides (its colour profile) is kept.
    // Exiv2 has no place for IPTC data in a WebP file; a WebP gets the EXIF and XMP only.
    // What the format cannot hold is left out and named in *leftOut (when leftOut is not
    // null), the rest is written: an XMP packet too large for a JPEG's one segment, and
    // the EXIF tags Exiv2 does not encode because the EXIF would not fit in 64 KB (it
    // warns about them, and every warning of Exiv2 while writing is named there too).
    // Empty metadata: unchanged, true.
    // On failure `encoded` is left exactly as it was, the result is false and
    // *error (when error is not null) says why.
    bool embedInto(QByteArray &encoded, const QByteArray &format, QSize size, QString *error,
                   QString *leftOut = nullptr) const;

private:
    struct Data;
    std::shared_ptr<const Data> d;
    QString readFailure;
    QString leftOutNote;
};

#endif // GLIMMERIX_PHOTOMETADATA_H
