#include "pictureio.h"

#include "progress.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictureio {

namespace {

// Read and written in pieces of this size, so that a stop waits for one piece at most.
constexpr qint64 readPiece = qint64(4) << 20;
constexpr qint64 writePiece = qint64(4) << 20;

// The bytes of a file, read by a decoder: reports how far it has come, and fails
// every read once the work is asked to stop, which ends the decoder's work early.
class StoppableReadBuffer : public QBuffer
{
public:
    StoppableReadBuffer(const QByteArray *bytes, const effects::ProgressSpan &span)
        : span(span)
    {
        setData(*bytes);
    }
    bool wasStopped() const { return stopped; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (span.progress && span.progress->stopRequested()) {
            stopped = true;
            return -1;
        }
        const qint64 got = QBuffer::readData(data, maxSize);
        if (got > 0)
            effects::reportProgress(span, pos() + got, size());
        return got;
    }

private:
    effects::ProgressSpan span;
    bool stopped = false;
};

// A buffer that refuses every write once the work is asked to stop, which ends
// the encoder's work early.
class StoppableBuffer : public QBuffer
{
public:
    explicit StoppableBuffer(QByteArray *bytes)
        : QBuffer(bytes)
    {
    }
    bool wasStopped() const { return stopped; }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        if (effects::stopRequested()) {
            stopped = true;
            return -1;
        }
        return QBuffer::writeData(data, length);
    }

private:
    bool stopped = false;
};

// The reason a write failed, with the file's name when the reason lacks it.
QString writeFailure(const QString &fileName, const QString &reason)
{
    const QString name = QDir::toNativeSeparators(fileName);
    if (reason.contains(name) || reason.contains(fileName))
        return reason;
    return QString("%1: %2").arg(name, reason);
}

} // namespace

Outcome readWholeFile(const QString &fileName, QByteArray &bytes, QString *error)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    const QByteArray path = QFile::encodeName(fileName);
    // What is no regular file now is not opened at all: opening a named pipe
    // would release a program waiting to write into it.
    struct stat status;
    if (::stat(path.constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        *error = QString("%1 is not a regular file.").arg(shown);
        return Outcome::Failed;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int cause = errno;
        *error = cause == ENOENT ? QString("%1 does not exist.").arg(shown)
                                 : QString("%1 cannot be read: %2.").arg(shown, QString::fromLocal8Bit(std::strerror(cause)));
        return Outcome::Failed;
    }
    const std::unique_ptr<int, void (*)(int *)> closer(new int(fd), [](int *descriptor) {
        ::close(*descriptor);
        delete descriptor;
    });
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *error = QString("%1 is not a regular file.").arg(shown);
        return Outcome::Failed;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    const qint64 length = qint64(status.st_size);
    if (limit > 0 && length > limit) {
        *error = QString("%1 is %2 MB, more than a picture file that fits in the %3 MiB a "
                         "picture may take: it is not read.")
                     .arg(shown).arg(double(length) / 1e6, 0, 'f', 1).arg(limit >> 20);
        return Outcome::Failed;
    }
    bytes.resize(length);
    const effects::ProgressSpan span = effects::currentProgressSpan();
    qint64 got = 0;
    while (got < length) {
        if (effects::stopRequested()) {
            bytes.clear();
            return Outcome::Stopped;
        }
        const ssize_t piece = ::read(fd, bytes.data() + got, std::size_t(std::min(readPiece, length - got)));
        if (piece < 0 && errno == EINTR)
            continue;
        if (piece < 0) {
            *error = QString("%1 cannot be read: %2.").arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
            bytes.clear();
            return Outcome::Failed;
        }
        if (piece == 0)
            break; // the file has become shorter since: what there is, is read
        got += piece;
        effects::reportProgress(span, got, length);
    }
    bytes.truncate(got);
    return Outcome::Done;
}

Outcome decodePicture(const QByteArray &bytes, const QByteArray &suffix, QImage &picture,
                      QString *error)
{
    StoppableReadBuffer buffer(&bytes, effects::currentProgressSpan());
    buffer.open(QIODevice::ReadOnly);
    // A reader told a format reads with that format's handler even where the
    // content is another's; the suffix's reader is taken only where it can read.
    std::unique_ptr<QImageReader> reader;
    if (!suffix.isEmpty()) {
        reader = std::make_unique<QImageReader>(&buffer, suffix);
        if (!reader->canRead())
            reader.reset();
        buffer.seek(0);
    }
    if (!reader)
        reader = std::make_unique<QImageReader>(&buffer);
    reader->setAutoTransform(true);
    picture = reader->read();
    if (buffer.wasStopped()) {
        picture = QImage();
        return Outcome::Stopped;
    }
    if (!picture.isNull())
        return Outcome::Done;
    *error = reader->errorString();
    return Outcome::Failed;
}

Outcome encodePicture(const QImage &picture, const QByteArray &format, QByteArray &encoded,
                      QString *error)
{
    StoppableBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (writer.write(picture))
        return Outcome::Done;
    if (buffer.wasStopped())
        return Outcome::Stopped;
    *error = writer.errorString();
    return Outcome::Failed;
}

Outcome writeWholeFile(const QString &fileName, const QByteArray &bytes, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = writeFailure(fileName, file.errorString());
        return Outcome::Failed;
    }
    const effects::ProgressSpan span = effects::currentProgressSpan();
    for (qint64 written = 0; written < bytes.size();) {
        if (effects::stopRequested()) {
            file.cancelWriting();
            return Outcome::Stopped;
        }
        const qint64 piece = std::min(writePiece, qint64(bytes.size()) - written);
        if (file.write(bytes.constData() + written, piece) != piece) {
            *error = writeFailure(fileName, file.errorString());
            file.cancelWriting();
            return Outcome::Failed;
        }
        written += piece;
        effects::reportProgress(span, written, bytes.size());
    }
    // commit() misses a failure of its own final flush
    if (!file.flush()) {
        *error = writeFailure(fileName, file.errorString());
        file.cancelWriting();
        return Outcome::Failed;
    }
    if (effects::stopRequested()) {
        file.cancelWriting();
        return Outcome::Stopped;
    }
    if (!file.commit()) {
        *error = writeFailure(fileName, file.errorString());
        return Outcome::Failed;
    }
    return Outcome::Done;
}

} // namespace pictureio
