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
// colour profile attached, and the photo's metadata.
struct PictureFile
{
    QImage picture;
    PhotoMetadata metadata;
    QByteArray sha256; // of the file's bytes as read
};

// Reads a picture file whole. Only an existing regular file is read (a named pipe
// or a device may never end); a picture that needs more memory than there is
// fails like any bad file. On failure *error says why.
Outcome readPictureFile(const QString &fileName, PictureFile &file, QString *error);

// Writes a picture in the format that the file name's suffix selects, at the
// writer's default quality, with the metadata embedded. The file is replaced
// only once complete (see writeWholeFile). Metadata that cannot be carried over
// (not read, left out on reading or writing) are told in *metadataNote; the
// pixels are written all the same.
// `expected` is what the name stood for when the save began (see writeWholeFile).
// Once written, *sha256 (where given) is the SHA-256 of the file's bytes.
Outcome writePictureFile(const QString &fileName, const QImage &picture,
                         const PhotoMetadata &metadata, const savetarget::FileIdentity &expected,
                         QString *error, QString *metadataNote, QByteArray *sha256 = nullptr);

} // namespace pictureio

#endif
