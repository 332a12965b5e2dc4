#ifndef GLIMMERIX_EDITJOURNAL_H
#define GLIMMERIX_EDITJOURNAL_H

// The journal of a document's edits, kept on disk while an editor runs so that
// the changes not yet saved can be rebuilt after the editor was killed or the
// machine stopped: which file was opened (and how), every effect applied since
// with the parameters it used, where the history stands and which name the
// document was last saved to. The effects are exact, so running the same steps
// on the same file gives the same pixels. The layout is described in
// docs/journal.md.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLockFile>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace editjournal {

// The version written; a journal of another version is not read.
constexpr int formatVersion = 1;

// A journal larger than this is no journal of ours (a step takes about 80 bytes).
constexpr qint64 largestJournal = qint64(4) << 20;

// The most steps a journal may hold.
constexpr int mostSteps = 20000;

enum class Effect { Zoom, Resample, Rotate, Gauss, Median, GrayWorld, Sharpen, Waves, Linear, Channel };

// One effect as it was applied. `value` is its parameter (percent, degrees,
// sigma, window size, strength or wave length); `other` the second one where
// it has one: the zoom total koefp the zoom started from, the rotation total
// koefg the rotation started from, the waves' amplitude.
struct Step
{
    Effect effect = Effect::GrayWorld;
    double value = 0.0;
    double other = 0.0;

    bool operator==(const Step &step) const
    {
        return effect == step.effect && value == step.value && other == step.other;
    }
};

// The name of an effect in a journal ("zoom", "gauss", ...).
QString effectName(Effect effect);

// What a journal holds.
struct Content
{
    QString file;              // absolute path of the opened file
    qint64 fileSize = 0;
    qint64 modifiedSeconds = 0; // the file's modification time then (informative)
    qint64 modifiedNanoseconds = 0;
    QByteArray sha256;         // of the file's bytes, 32 bytes
    bool reduced = false;      // opened reduced to the editing width, not at full size
    double koefp = 100.0;      // the zoom and rotation totals of the picture opened
    double koefg = 0.0;        // (not 100 and 0 only where it was saved over the file)
    QList<Step> steps;         // every step of the history, in order
    int position = 0;          // how many of them are applied (the rest were undone)
    QString savedTo;           // the name last saved to, or empty
    int savedPosition = -1;    // the position that was saved there, or -1
    QDateTime written;         // when the journal was written last (UTC)

    bool operator==(const Content &other) const;
};

// The journal as JSON, and back. parse() takes only what toJson() could have
// written: anything else (another version, a value out of its range, a step
// that names no effect, a position past the steps) is refused with *why saying
// what is wrong.
QByteArray toJson(const Content &content);
bool parse(const QByteArray &json, Content &content, QString *why);

// Reads a journal file: only a regular file, opened so that it never waits, and
// no larger than largestJournal; parsed as parse() does.
bool readFile(const QString &fileName, Content &content, QString *why);

// The folder of the journals: the application's data folder, in "journal".
QString folder();

// A journal left behind by an editor that did not end normally, taken: its
// lock is held so that no other editor offers it meanwhile.
struct LeftJournal
{
    QString fileName;
    std::unique_ptr<QLockFile> lock;
    bool readable = false;
    Content content;
    QString why; // why it cannot be read
};

// The journals in `folder` whose editor is gone (its lock is free, or left by
// a process that no longer runs), oldest first. `skip` is the caller's own.
std::vector<std::unique_ptr<LeftJournal>> takeLeftJournals(const QString &folder, const QString &skip);

// Ends a journal that was taken: its file and its lock are removed.
void remove(LeftJournal &journal);

// Sets a journal that cannot be read aside, under a name that is not offered
// again (*.unreadable), so that it is neither lost nor asked about each time.
void setAside(LeftJournal &journal);

} // namespace editjournal

// The journal of one running editor: its own file in the journal folder, and
// the lock that tells the other editors that it is alive. The window tells it
// each change of the document; each writes the file anew (atomically, flushed
// to the disk), or removes it when nothing would be lost without it. Writing
// never touches the pictures: its cost does not depend on their size. The
// caller only hands over the new state (its lists are shared, not copied); a
// thread of the journal's own makes the JSON and writes it (the flush to the
// disk takes milliseconds), always the latest state, in order.
class EditJournal
{
public:
    // The journal of an editor in `folder` (default: editjournal::folder()).
    explicit EditJournal(const QString &folder = QString());
    // A normal end: nothing is left behind (the writing thread is waited for).
    ~EditJournal();
    EditJournal(const EditJournal &) = delete;
    EditJournal &operator=(const EditJournal &) = delete;

    QString fileName() const { return path; }

    // A file was opened: a new document with no steps. `sha256` is of the
    // file's bytes as read.
    void opened(const QString &file, const QByteArray &sha256, bool reduced);
    // The zoom and rotation totals of the picture as opened, where they are not
    // those of a file opened afresh (a file saved over the one opened).
    void setOpenedTotals(double koefp, double koefg);
    // An effect was applied at the current position (steps undone are dropped).
    void stepDone(const editjournal::Step &step);
    // Undo (negative) or Redo (positive) moved the position by `steps`.
    void moved(int steps);
    // The document as it stands was saved to `file`, whose bytes have this
    // SHA-256. Saved over the opened file itself, the journal starts from the
    // file as saved: the steps before cannot be rebuilt without the old file.
    // `koefp` and `koefg` are the document's totals now.
    void saved(const QString &file, const QByteArray &sha256, double koefp, double koefg);
    // The document was saved somewhere before: Save goes there (no position is saved).
    void setSavedTo(const QString &file);
    // No document, or one the user has given up: nothing to keep.
    void clear();

    const editjournal::Content &content() const { return current; }
    // Whether the file is on disk now (something would be lost without it).
    bool isKept() const { return kept; }
    // Why the last write failed, or empty.
    QString lastError() const;

    // Waits until the file on disk is the latest state (written or removed).
    void waitUntilWritten();

private:
    void update();
    void setIdentity(const QByteArray &sha256);
    bool worthKeeping() const;
    void writeLoop();

    QString dir;
    QString path;
    QLockFile lock; // used by the writing thread alone while it runs
    bool locked = false;
    bool active = false; // a document is open
    bool kept = false;
    editjournal::Content current;

    // What the writing thread is to do next: write this state, or remove the
    // file; only the latest state counts.
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool pending = false;
    bool busy = false;
    bool stopping = false;
    bool pendingRemove = false;
    editjournal::Content pendingContent;
    QString error;
    std::thread writer;
};

#endif
