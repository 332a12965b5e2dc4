#include "picturefile.h"

#include "progress.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QStringList>

#include <new>

namespace pictureio {

Outcome readPictureFile(const QString &fileName, PictureFile &file, QString *error)
{
    try {
        // The file is read once; the decoder and the metadata read its bytes.
        QByteArray bytes;
        effects::ProgressStages stages(2);
        stages.next();
        Outcome outcome = readWholeFile(fileName, bytes, error);
        if (outcome != Outcome::Done)
            return outcome;
        file.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        stages.next();
        outcome = decodePicture(bytes, QFileInfo(fileName).suffix().toLower().toLatin1(), file.picture, error);
        if (outcome == Outcome::Done)
            file.metadata = PhotoMetadata::readFrom(bytes);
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
                         const PhotoMetadata &metadata, const savetarget::FileIdentity &expected,
                         QString *error, QString *metadataNote, QByteArray *sha256)
{
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    QByteArray encoded;
    const Outcome outcome = encodePicture(picture, format, encoded, error);
    if (outcome != Outcome::Done)
        return outcome;
    // On failure embedInto leaves the encoded pixels as they were: they are saved without.
    QStringList notes;
    if (!metadata.readError().isEmpty()) {
        notes << metadata.readError();
    } else {
        notes << metadata.leftOut();
        QString failure;
        QString leftOut;
        if (!metadata.embedInto(encoded, format, picture.size(), &failure, &leftOut))
            notes << failure;
        notes << leftOut;
    }
    notes.removeAll(QString());
    *metadataNote = notes.join("; ");
    const Outcome written = writeWholeFile(fileName, encoded, expected, error);
    if (written == Outcome::Done && sha256)
        *sha256 = QCryptographicHash::hash(encoded, QCryptographicHash::Sha256);
    return written;
}

} // namespace pictureio
