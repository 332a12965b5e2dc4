#ifndef GLIMMERIX_PICTUREFILE_H
#define GLIMMERIX_PICTUREFILE_H

#include "photometadata.h"
#include "pictureio.h"

#include <QImage>
#include <QString>

// A whole picture file as a value, and its reading and writing on whatever thread
// calls them (they stop and report as pictureio does).
namespace pictureio {

// What a picture file holds for the editor: the pixels upright, with the file's
// colour profile attached, the photo's metadata, and for a JPEG the quality it
// was written at, as far as its quantisation tables tell (-1: unknown).
struct PictureFile
{
    QImage picture;
    PhotoMetadata metadata;
    int quality = -1;
    QByteArray sha256; // of the file's bytes as read
};

// What a save did to the picture besides writing it, for the status bar.
struct SaveNotes
{
    QString metadata;   // the metadata left out, or why they could not be kept
    QString flattened;  // the format's name where it keeps no transparency and the
                        // picture was composited onto white; empty otherwise
};

// Reads a picture file whole. Only an existing regular file is read (a named pipe
// or a device may never end); a picture that needs more memory than there is
// fails like any bad file. On failure *error says why.
Outcome readPictureFile(const QString &fileName, PictureFile &file, QString *error);

// Writes a picture in the format that the file name's suffix selects, with the
// metadata embedded. A JPEG or WebP is written at `quality` (1 to 100; -1: the
// default of fileformats). A picture with transparency written in a format that
// keeps none is composited onto white first; an opaque one is written as it is.
// The file is replaced only once complete (see writeWholeFile). Metadata that
// cannot be carried over (not read, left out on reading or writing) are told in
// notes->metadata, and a flattening in notes->flattened; the pixels are written
// all the same.
// `expected` is what the name stood for when the save began (see writeWholeFile).
// Once written, *sha256 (where given) is the SHA-256 of the file's bytes.
Outcome writePictureFile(const QString &fileName, const QImage &picture,
                         const PhotoMetadata &metadata, int quality,
                         const savetarget::FileIdentity &expected, QString *error,
                         SaveNotes *notes, QByteArray *sha256 = nullptr);

} // namespace pictureio

#endif
