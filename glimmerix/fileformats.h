#ifndef GLIMMERIX_FILEFORMATS_H
#define GLIMMERIX_FILEFORMATS_H

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// What the picture formats can do, as the file dialogs and the saving need it:
// the dialogs' name filters, which formats keep transparency, which take a
// quality, and the flattening of a translucent picture for the others.
namespace fileformats {

// The writer format of a file name: its suffix in lower case ("" when none).
QByteArray formatOf(const QString &fileName);

// The name a writer format goes by in the dialogs ("JPEG" for "jpg").
QString nameOf(const QByteArray &format);

// The open dialog's name filters: "Images (...)" with every suffix a reader
// takes, then one filter per format ("JPEG (*.jpg *.jpeg)", ...), then
// "All Files (*)".
QStringList openFilters();

// The save dialog's name filters: one per format a writer takes, by name.
QStringList saveFilters();

// The save filter whose suffixes hold the suffix of fileName; PNG's when none does.
QString saveFilterFor(const QString &fileName);

// fileName with the first suffix of a filter added when it has no suffix; as it
// is otherwise (a name ending in a dot counts as having none, and so does a
// hidden name's leading dot).
QString withSuffixOfFilter(const QString &fileName, const QString &filter);

// Whether a writer format keeps partial transparency (PNG, WebP, TIFF, the icon
// formats). The others (JPEG, BMP, the portable maps, XPM, ...) get a picture
// flattened onto white.
bool keepsTransparency(const QByteArray &format);

// Whether a writer format takes a quality (JPEG and WebP).
bool takesQuality(const QByteArray &format);

// The quality a picture is written at where nothing else is known.
constexpr int defaultQuality = 90;

// The quality a format is written at: for JPEG and WebP `known` where it is one
// (1 to 100), else defaultQuality; -1 (none) for the other formats.
int writtenQuality(const QByteArray &format, int known);

// The picture composited onto white, opaque (QImage::Format_RGB32): each channel
// c of alpha a becomes (c * a + 255 * (255 - a) + 127) / 255 in integers, so an
// opaque pixel keeps its colour exactly. The colour space and resolution are kept.
QImage flattenedOntoWhite(const QImage &picture);

} // namespace fileformats

#endif
