#include "picturefile.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <new>

namespace pictureio {

bool isPictureFile(const QString &fileName)
{
    return QFileInfo(fileName).isFile() && !QImageReader::imageFormat(fileName).isEmpty();
}

Outcome readPictureFile(const QString &fileName, PictureFile &file, QString *error)
{
    const QFileInfo info(fileName);
    if (!info.exists()) {
        *error = QString("%1 does not exist.").arg(QDir::toNativeSeparators(fileName));
        return Outcome::Failed;
    }
    if (!info.isFile()) {
        *error = QString("%1 is not a regular file.").arg(QDir::toNativeSeparators(fileName));
        return Outcome::Failed;
    }
    try {
        const Outcome outcome = readPicture(fileName, file.picture, error);
        if (outcome == Outcome::Done)
            file.metadata = PhotoMetadata::read(fileName);
        return outcome;
    } catch (const std::bad_alloc &) {
        // Some readers allocate whatever length the file claims; where that
        // fails, the file is as unreadable as any other bad file.
        file = PictureFile();
        *error = "There is not enough memory to hold the picture.";
        return Outcome::Failed;
    }
}

Outcome writePictureFile(const QString &fileName, const QImage &picture,
                         const PhotoMetadata &metadata, QString *error, QString *metadataNote)
{
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    QByteArray encoded;
    const Outcome outcome = encodePicture(picture, format, encoded, error);
    if (outcome != Outcome::Done)
        return outcome;
    // On failure embedInto leaves the encoded pixels as they were: they are saved without.
    if (!metadata.readError().isEmpty())
        *metadataNote = metadata.readError();
    else
        metadata.embedInto(encoded, format, picture.size(), metadataNote);
    return writeWholeFile(fileName, encoded, error);
}

} // namespace pictureio
