#ifndef GLIMMERIX_PICTUREIO_H
#define GLIMMERIX_PICTUREIO_H

#include <QByteArray>
#include <QImage>
#include <QString>

#include "savetarget.h"

#include <functional>

// Reading and writing picture files, on whatever thread calls them. They report
// how far they have come into the calling thread's progress span and stop when it
// is asked to stop (see effects::ProgressScope): a stopped read leaves the picture
// unread, a stopped write leaves the file as it was.
namespace pictureio {

enum class Outcome { Done, Failed, Stopped };

// Reads the whole of a regular file into memory. The file is opened once, in a
// way that never waits (a named pipe swapped in for it is refused, not waited
// for), and only what that descriptor shows as a regular file is read: the name is
// not looked up again. A file larger than the image reader's allocation limit is
// refused before anything is read (no picture that fits it can take that much
// file). The read stops between pieces when asked. On failure *error says why.
Outcome readWholeFile(const QString &fileName, QByteArray &bytes, QString *error);

// Whether a file is a regular file whose start a picture reader can read (a
// dropped file, before it is opened): the reader is chosen as decodePicture()
// chooses it, and the file opened as readWholeFile() opens it.
bool isPictureFile(const QString &fileName);

// Decodes a picture from the bytes of a file, upright: a photo's orientation tag
// is applied. The reader of the file name's suffix is tried first, then the
// content decides, as QImageReader does for a file name; a file without an
// orientation tag gives exactly the picture that QImageReader reads from its name.
// On failure *error says why.
Outcome decodePicture(const QByteArray &bytes, const QByteArray &suffix, QImage &picture,
                      QString *error);

// Encodes a picture in memory in the writer format `format`, at `quality` (1 to
// 100; -1: the writer's default). On failure *error gives the writer's reason.
Outcome encodePicture(const QImage &picture, const QByteArray &format, QByteArray &encoded,
                      QString *error, int quality = -1);

// Writes bytes as the whole new content of a file, through a temporary file that
// replaces it only once complete: a failed or stopped write leaves the old file
// as it was and no temporary file behind. Nothing but the file named is ever
// written: the folder is opened once, the temporary file is made new in it, and
// it is renamed over the name, which replaces a link there rather than follow it.
// Right before, the name must still stand for `expected` (entryIdentityOf when
// the save began; unknown: no file): a file swapped in, a link put in its place or
// a file made meanwhile is left alone, and the save refused. A file replaced keeps
// its permissions. *error names the file and the reason.
Outcome writeWholeFile(const QString &fileName, const QByteArray &bytes,
                       const savetarget::FileIdentity &expected, QString *error);

// For the tests: called on the reading thread with the file's name as a whole
// file is about to be read.
void setReadBeginsHook(std::function<void(const QString &fileName)> hook);

// For the tests: called on the writing thread with the file's name as the write
// begins, when the encoded picture is ready.
void setWriteBeginsHook(std::function<void(const QString &fileName)> hook);

} // namespace pictureio

#endif
