#include "picturefile.h"

#include "alpha.h"
#include "fileformats.h"
#include "jpegquality.h"
#include "progress.h"

#include <QCryptographicHash>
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
        outcome = decodePicture(bytes, fileformats::formatOf(fileName), file.picture, error);
        if (outcome == Outcome::Done) {
            file.metadata = PhotoMetadata::readFrom(bytes);
            file.quality = jpegquality::estimate(bytes);
        }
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
                         const PhotoMetadata &metadata, int quality,
                         const savetarget::FileIdentity &expected, QString *error,
                         SaveNotes *saveNotes, QByteArray *sha256)
{
    const QByteArray format = fileformats::formatOf(fileName);
    QByteArray encoded;
    *saveNotes = SaveNotes();
    // Left to the writer, a format without transparency would drop the alpha
    // and show what the transparent pixels hide (mostly black).
    const bool flatten = !fileformats::keepsTransparency(format) && effects::isTranslucent(picture);
    const QImage written = flatten ? fileformats::flattenedOntoWhite(picture) : picture;
    if (flatten && written.isNull()) {
        *error = "There is not enough memory to save the picture.";
        return Outcome::Failed;
    }
    if (flatten)
        saveNotes->flattened = fileformats::nameOf(format);
    const Outcome outcome = encodePicture(written, format, encoded, error,
                                          fileformats::writtenQuality(format, quality));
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
    saveNotes->metadata = notes.join("; ");
    const Outcome outcomeOfWrite = writeWholeFile(fileName, encoded, expected, error);
    if (outcomeOfWrite == Outcome::Done && sha256)
        *sha256 = QCryptographicHash::hash(encoded, QCryptographicHash::Sha256);
    return outcomeOfWrite;
}

} // namespace pictureio
