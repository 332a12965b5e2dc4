#include "pictureio.h"

#include "progress.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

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

// A descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd; }
    bool isOpen() const { return fd >= 0; }
    // Closes it: false with errno set where closing reports a failure.
    bool reset()
    {
        const int was = fd;
        fd = -1;
        return was < 0 || ::close(was) == 0;
    }
    void take(int opened)
    {
        reset();
        fd = opened;
    }

private:
    int fd;
};

} // namespace

namespace {

// The tests' hooks, set on one thread and called on another: each call runs a
// copy taken under the lock, so that setting a hook never ends one that runs.
std::mutex hooksMutex;
std::function<void(const QString &)> readBeginsHook;
std::function<void(const QString &)> writeBeginsHook;

void callHook(const std::function<void(const QString &)> &hook, const QString &fileName)
{
    std::function<void(const QString &)> copy;
    {
        const std::lock_guard<std::mutex> lock(hooksMutex);
        copy = hook;
    }
    if (copy)
        copy(fileName);
}

} // namespace

void setReadBeginsHook(std::function<void(const QString &fileName)> hook)
{
    const std::lock_guard<std::mutex> lock(hooksMutex);
    readBeginsHook = std::move(hook);
}

void setWriteBeginsHook(std::function<void(const QString &fileName)> hook)
{
    const std::lock_guard<std::mutex> lock(hooksMutex);
    writeBeginsHook = std::move(hook);
}

namespace {

// Opens a regular file for reading, once, in a way that never waits: what is no
// regular file now is not opened at all (opening a named pipe would release a
// program waiting to write into it), and what the descriptor shows is checked
// again (a pipe swapped in meanwhile is refused, not waited for). -1 with *error
// saying why on failure; *status is the file's.
int openRegularFile(const QString &fileName, struct stat *status, QString *error)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    const QByteArray path = QFile::encodeName(fileName);
    if (::stat(path.constData(), status) == 0 && !S_ISREG(status->st_mode)) {
        *error = QString("%1 is not a regular file.").arg(shown);
        return -1;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int cause = errno;
        *error = cause == ENOENT ? QString("%1 does not exist.").arg(shown)
                                 : QString("%1 cannot be read: %2.").arg(shown, QString::fromLocal8Bit(std::strerror(cause)));
        return -1;
    }
    if (::fstat(fd, status) != 0 || !S_ISREG(status->st_mode)) {
        ::close(fd);
        *error = QString("%1 is not a regular file.").arg(shown);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The reader for a file's bytes, as QImageReader chooses one for a file name: the
// suffix's reader where it can read them, else the one the content names. (A
// reader told a format reads with that format's handler even where the content
// is another's.)
std::unique_ptr<QImageReader> readerFor(QIODevice *device, const QByteArray &suffix)
{
    if (!suffix.isEmpty()) {
        auto bySuffix = std::make_unique<QImageReader>(device, suffix);
        const bool readable = bySuffix->canRead();
        device->seek(0);
        if (readable)
            return bySuffix;
    }
    return std::make_unique<QImageReader>(device);
}

} // namespace

bool isPictureFile(const QString &fileName)
{
    constexpr qint64 startLength = 64 * 1024;
    struct stat status;
    QString whyNot;
    const Descriptor file(openRegularFile(fileName, &status, &whyNot));
    if (!file.isOpen())
        return false;
    QByteArray start(std::min<qint64>(startLength, status.st_size), Qt::Uninitialized);
    const ssize_t got = ::read(file.get(), start.data(), std::size_t(start.size()));
    start.truncate(got > 0 ? qsizetype(got) : 0);
    if (start.isEmpty())
        return false;
    QBuffer buffer(&start);
    buffer.open(QIODevice::ReadOnly);
    return readerFor(&buffer, QFileInfo(fileName).suffix().toLower().toLatin1())->canRead();
}

Outcome readWholeFile(const QString &fileName, QByteArray &bytes, QString *error)
{
    callHook(readBeginsHook, fileName);
    const QString shown = QDir::toNativeSeparators(fileName);
    struct stat status;
    const Descriptor file(openRegularFile(fileName, &status, error));
    if (!file.isOpen())
        return Outcome::Failed;
    const int fd = file.get();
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
    const std::unique_ptr<QImageReader> reader = readerFor(&buffer, suffix);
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
                      QString *error, int quality)
{
    // The writer gets the pixels without the picture's text keys. Qt's writers would
    // write every key into the file (an opened PNG's text chunks into a JPEG's
    // comments, for instance); what a saved file carries besides its pixels and colour
    // profile is PhotoMetadata's to decide. The bare picture shares the pixels.
    QImage bare = picture;
    if (!picture.isNull() && !picture.textKeys().isEmpty()) {
        bare = QImage(picture.constBits(), picture.width(), picture.height(),
                      picture.bytesPerLine(), picture.format());
        bare.setColorTable(picture.colorTable());
        bare.setColorSpace(picture.colorSpace());
        bare.setDotsPerMeterX(picture.dotsPerMeterX());
        bare.setDotsPerMeterY(picture.dotsPerMeterY());
        bare.setOffset(picture.offset());
    }
    StoppableBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (writer.write(bare))
        return Outcome::Done;
    if (buffer.wasStopped())
        return Outcome::Stopped;
    *error = writer.errorString();
    return Outcome::Failed;
}

namespace {

QString systemReason(int cause)
{
    return QString::fromLocal8Bit(std::strerror(cause));
}

// Why the name no longer stands for what it stood for when the save began, or
// nothing.
QString swappedSince(int folder, const QByteArray &leaf, const savetarget::FileIdentity &expected,
                     const QString &shown)
{
    struct stat status;
    if (::fstatat(folder, leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return QString("%1: %2").arg(shown, systemReason(errno));
        if (expected.known)
            return QString("%1 was removed while it was saved; nothing was written.").arg(shown);
        return QString();
    }
    if (S_ISLNK(status.st_mode))
        return QString("%1 was replaced by a link while it was saved; nothing was written.").arg(shown);
    if (!S_ISREG(status.st_mode))
        return QString("%1 is not a regular file; nothing was written.").arg(shown);
    if (savetarget::identityFromStatus(status) != expected)
        return QString("%1 was changed by another program while it was saved; nothing was written.").arg(shown);
    return QString();
}

} // namespace

Outcome writeWholeFile(const QString &fileName, const QByteArray &bytes,
                       const savetarget::FileIdentity &expected, QString *error)
{
    callHook(writeBeginsHook, fileName);
    const QFileInfo info(fileName);
    const QString shown = QDir::toNativeSeparators(fileName);
    const QByteArray leaf = QFile::encodeName(info.fileName());
    const Descriptor folder(::open(QFile::encodeName(info.absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) {
        *error = writeFailure(fileName, systemReason(errno));
        return Outcome::Failed;
    }

    // A new file of a name no one can guess, made only if it is not there.
    QByteArray temporary;
    Descriptor file;
    for (int attempt = 0; attempt < 100 && !file.isOpen(); ++attempt) {
        temporary = "." + leaf + "." + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".part";
        file.take(::openat(folder.get(), temporary.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (!file.isOpen() && errno != EEXIST)
            break;
    }
    if (!file.isOpen()) {
        *error = writeFailure(fileName, systemReason(errno));
        return Outcome::Failed;
    }
    const auto dropTemporary = [&] { ::unlinkat(folder.get(), temporary.constData(), 0); };

    // The file replaced keeps its permissions.
    struct stat old;
    if (::fstatat(folder.get(), leaf.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
        ::fchmod(file.get(), old.st_mode & 07777);

    const effects::ProgressSpan span = effects::currentProgressSpan();
    for (qint64 written = 0; written < bytes.size();) {
        if (effects::stopRequested()) {
            dropTemporary();
            return Outcome::Stopped;
        }
        const qint64 piece = std::min(writePiece, qint64(bytes.size()) - written);
        const ssize_t done = ::write(file.get(), bytes.constData() + written, std::size_t(piece));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            *error = writeFailure(fileName, systemReason(done < 0 ? errno : ENOSPC));
            dropTemporary();
            return Outcome::Failed;
        }
        written += done;
        effects::reportProgress(span, written, bytes.size());
    }
    if (::fsync(file.get()) != 0 || !file.reset()) {
        *error = writeFailure(fileName, systemReason(errno));
        dropTemporary();
        return Outcome::Failed;
    }
    if (effects::stopRequested()) {
        dropTemporary();
        return Outcome::Stopped;
    }
    const QString swapped = swappedSince(folder.get(), leaf, expected, shown);
    if (!swapped.isEmpty()) {
        *error = swapped;
        dropTemporary();
        return Outcome::Failed;
    }
    if (::renameat(folder.get(), temporary.constData(), folder.get(), leaf.constData()) != 0) {
        *error = writeFailure(fileName, systemReason(errno));
        dropTemporary();
        return Outcome::Failed;
    }
    ::fsync(folder.get());
    return Outcome::Done;
}

} // namespace pictureio
