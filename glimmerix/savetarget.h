#ifndef GLIMMERIX_SAVETARGET_H
#define GLIMMERIX_SAVETARGET_H

#include <QSize>
#include <QString>
#include <QtGlobal>

struct stat;

// Which file Save may write, without a window: the identity of a file on disk,
// and the rules that make Save ask for a name as Save As does.
namespace savetarget {

// Which file a name stands for: Save writes only to the file it last read or
// wrote. Its device and inode, and its size and modification time, which tell a
// new file apart from a removed one whose inode it was given. A name that does
// not stand for a file has an unknown identity, equal to none.
struct FileIdentity
{
    bool known = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    bool operator==(const FileIdentity &other) const
    {
        return known && other.known && device == other.device && inode == other.inode
               && size == other.size && modifiedSeconds == other.modifiedSeconds
               && modifiedNanoseconds == other.modifiedNanoseconds;
    }
    bool operator!=(const FileIdentity &other) const { return !(*this == other); }
};

// The identity of the file that fileName leads to now (through links).
FileIdentity identityOf(const QString &fileName);

// The identity of the folder entry fileName itself: a link's own, not its target's.
FileIdentity entryIdentityOf(const QString &fileName);

// The same, from a stat() of the entry.
FileIdentity identityFromStatus(const struct stat &status);

// Whether a file of this name's format can be written (its suffix has a writer).
bool hasWriterFor(const QString &fileName);

// Why a name chosen in the save dialog must not be written, or nothing. The
// dialog asks before it replaces a file, but a link that leads nowhere does not
// count as a file to it: writing would create the link's target.
QString refusedSaveName(const QString &fileName);

// The document as Save finds it.
struct SavedDocument
{
    QString fileName;       // the file it was opened from or last saved to
    FileIdentity identity;  // that file's identity then
    bool reducedCopy;       // reduced on opening and not saved under a name since
    QSize pictureSize;
};

// Save writes over the document's file only while that is safe and possible.
// Otherwise it asks for a name as Save As does, proposing the one returned here:
// - the document is the opened file reduced: writing it back would replace the
//   photo by a smaller copy, so a name of its own is proposed (photo-720x480.jpg);
// - the file's format has no writer (GIF): the same name as a PNG;
// - the name no longer stands for the file that was opened or last saved (it was
//   removed, replaced, or swapped for a link to another file): the same name,
//   which the dialog asks about before replacing anything.
// An empty result means that Save may write the document's file.
QString saveAsProposalInsteadOfSave(const SavedDocument &document);

} // namespace savetarget

#endif
