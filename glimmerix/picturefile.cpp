#include "picturefile.h"

#include "progress.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QImageReader>

#include <algorithm>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictureio {

bool isPictureFile(const QString &fileName)
{
    // Opened as a picture file is opened, so that a named pipe never blocks; the
    // start of the file is enough to tell its format.
    constexpr qint64 headLength = 64 * 1024;
    if (!QFileInfo(fileName).isFile())
        return false;
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat status;
    QByteArray head;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        head.resize(std::min<qint64>(headLength, status.st_size));
        const ssize_t got = ::read(fd, head.data(), std::size_t(head.size()));
        head.truncate(got > 0 ? int(got) : 0);
    }
    ::close(fd);
    if (head.isEmpty())
        return false;
    QBuffer buffer(&head);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, QFileInfo(fileName).suffix().toLower().toLatin1()).canRead();
}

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
                         QString *error, QString *metadataNote)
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
    return writeWholeFile(fileName, encoded, expected, error);
}

} // namespace pictureio
