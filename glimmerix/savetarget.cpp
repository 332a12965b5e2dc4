/*
 * Reads a file's identity with stat or lstat, and decides whether Save may write back to the
 * document's file or must propose a name and ask as Save As does.
 */
#include "savetarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <sys/stat.h>

namespace savetarget {

FileIdentity identityFromStatus(const struct stat &status)
{
    FileIdentity identity;
    identity.known = true;
    identity.device = quint64(status.st_dev);
    identity.inode = quint64(status.st_ino);
    identity.size = qint64(status.st_size);
    // Seconds and nanoseconds are kept apart, so identities compare at the full precision stat
    // reports.
    identity.modifiedSeconds = qint64(status.st_mtim.tv_sec);
    identity.modifiedNanoseconds = qint64(status.st_mtim.tv_nsec);
    return identity;
}

FileIdentity identityOf(const QString &fileName)
{
    struct stat status;
    // A failed stat, as for a removed file, gives an unknown identity, which is unequal even to
    // itself.
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0)
        return FileIdentity();
    return identityFromStatus(status);
}

FileIdentity entryIdentityOf(const QString &fileName)
{
    struct stat status;
    if (::lstat(QFile::encodeName(fileName).constData(), &status) != 0)
        return FileIdentity();
    return identityFromStatus(status);
}

bool hasWriterFor(const QString &fileName)
{
    // The suffix is lowered and Latin-1 encoded to match QImageWriter's format names; a name with
    // no suffix has no writer.
    const QByteArray suffix = QFileInfo(fileName).suffix().toLower().toLatin1();
    return !suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix);
}

QString refusedSaveName(const QString &fileName)
{
    const QFileInfo chosen(fileName);
    if (chosen.isSymLink() && !chosen.exists())
        return QString("%1 is a link to %2, which does not exist. Choose another name.")
            .arg(QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(chosen.symLinkTarget()));
    return QString();
}

QString saveAsProposalInsteadOfSave(const SavedDocument &document)
{
    const QFileInfo original(document.fileName);
    const bool writable = hasWriterFor(document.fileName);
    // Example: photo.jpg reduced to 720x480 gives photo-720x480.jpg in the same folder; a name
    // whose suffix has no writer gets png instead.
    if (document.reducedCopy || !writable) {
        QString name = original.completeBaseName();
        if (document.reducedCopy)
            name += QString("-%1x%2").arg(document.pictureSize.width()).arg(document.pictureSize.height());
        name += "." + (writable ? original.suffix() : QString("png"));
        return original.dir().filePath(name);
    }
    // An unknown identity on either side counts as changed, so a removed file gives back its own
    // name.
    if (identityOf(document.fileName) != document.identity)
        return document.fileName;
    return QString();
}

} // namespace savetarget
