/*
 * Keeps an edit journal: a JSON record of the opened file's identity (path, size, modification
 * time, SHA-256, totals) and of the effect steps applied to it, with the undo position and the
 * last save, so that edits can be rebuilt after the editor ends without saving. The EditJournal
 * methods change the in-memory record and call update(), which hands a copy to a single writer
 * thread that writes it with QSaveFile or removes it. The free functions do the reading side:
 * takeLeftJournals() locks and reads the journals of other editors, parse() checks every field
 * before filling a Content, and remove() or setAside() disposes of a taken journal and releases
 * its lock. A journal file is written only while its lock is held, and a lock held by a running
 * editor keeps others from taking its journal.
 */
#include "editjournal.h"

#include "gauss.h"
#include "median.h"
#include "rotate.h"
#include "sharpen.h"
#include "waves.h"
#include "zoom.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace editjournal {

namespace {

constexpr char formatName[] = "glimmerix-journal";

// What the journal says of each effect: its name and the names of its
// parameters (none, one or two), with their ranges.
struct EffectLayout
{
    // The effect this layout describes; toJson writes steps through this table and parseStep maps
    // a name back to an effect.
    Effect effect;
    const char *name;
    // The JSON key of the step's value; the minimum and maximum below are the inclusive range
    // parseStep accepts for it.
    const char *valueName;  // nullptr: no parameter
    double valueMinimum;
    double valueMaximum;
    const char *otherName;  // nullptr: no second parameter
    double otherMinimum;
    double otherMaximum;
};

// The single source for the journal's effect names and keys; toJson writes exactly these keys and
// parseStep reads exactly these, so a name or key changed here makes older journals unreadable.
const EffectLayout layouts[] = {
    {Effect::Zoom, "zoom", "percent", effects::zoomPercent.minimum, effects::zoomPercent.maximum,
     "koefp", effects::zoomPercent.minimum, effects::zoomPercent.maximum},
    {Effect::Resample, "resample", "percent", effects::zoomPercent.minimum, effects::zoomPercent.maximum,
     nullptr, 0, 0},
    {Effect::Rotate, "rotate", "degrees", effects::rotationDegrees.minimum, effects::rotationDegrees.maximum,
     "koefg", effects::rotationDegrees.minimum, effects::rotationDegrees.maximum},
    {Effect::Gauss, "gauss", "sigma", effects::gaussSigma.minimum, effects::gaussSigma.maximum, nullptr, 0, 0},
    {Effect::Median, "median", "size", double(effects::medianSize.minimum), double(effects::medianSize.maximum),
     nullptr, 0, 0},
    {Effect::GrayWorld, "grayworld", nullptr, 0, 0, nullptr, 0, 0},
    {Effect::Sharpen, "sharpen", "strength", effects::sharpenStrength.minimum, effects::sharpenStrength.maximum,
     nullptr, 0, 0},
    {Effect::Waves, "waves", "length", effects::waveLength.minimum, effects::waveLength.maximum,
     "amplitude", effects::waveAmplitude.minimum, effects::waveAmplitude.maximum},
    {Effect::Linear, "linear", nullptr, 0, 0, nullptr, 0, 0},
    {Effect::Channel, "channel", nullptr, 0, 0, nullptr, 0, 0},
};

const EffectLayout &layoutOf(Effect effect)
{
    // Linear search over the ten layouts; an effect missing from the table falls back to the first
    // entry, zoom.
    for (const EffectLayout &layout : layouts)
        if (layout.effect == effect)
            return layout;
    return layouts[0];
}

// The largest whole number a JSON number holds exactly.
constexpr double largestWhole = 9007199254740992.0;

bool isWhole(double value, double minimum, double maximum)
{
    // A NaN or infinity fails the isfinite test first; the trunc test rejects fractions, so 3.5 is
    // refused where 3.0 passes.
    return std::isfinite(value) && value >= minimum && value <= maximum && std::trunc(value) == value;
}

// Always returns false, so callers can write "return fail(...)"; why may be null when the reason
// is not wanted.
bool fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

// A whole number member of an object, within [minimum, maximum].
bool wholeMember(const QJsonObject &object, const char *key, double minimum, double maximum, qint64 &out,
                 QString *why, const QString &where)
{
    // A missing key gives an undefined value, which is not a double and so fails like a wrong
    // type.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble() || !isWhole(value.toDouble(), minimum, maximum))
        return fail(why, QString("%1 has no valid \"%2\"").arg(where, key));
    // Exact: the value is whole and lies within the bounds, which callers keep inside the 2^53
    // range a double holds without loss.
    out = qint64(value.toDouble());
    return true;
}

bool parseStep(const QJsonValue &value, Step &step, QString *why, int number)
{
    // Steps are numbered from 1 in messages, matching how a user counts them.
    const QString where = QString("step %1").arg(number);
    if (!value.isObject())
        return fail(why, where + " is not an object");
    const QJsonObject object = value.toObject();
    // A missing or non-string "effect" reads as an empty name, which matches no layout.
    const QString name = object.value("effect").toString();
    const EffectLayout *layout = nullptr;
    for (const EffectLayout &candidate : layouts)
        if (name == QLatin1String(candidate.name))
            layout = &candidate;
    if (!layout)
        return fail(why, QString("%1 names no effect of this editor (\"%2\")").arg(where, name.left(40)));
    // Resets every field, so a parameter the effect does not have keeps its default rather than a
    // value from an earlier step.
    step = Step();
    step.effect = layout->effect;
    const auto number_ = [&](const char *key, double minimum, double maximum, double &out) {
        const QJsonValue member = object.value(QLatin1String(key));
        // The NaN default makes a member that is not a number fail the isfinite test even where
        // the isDouble test would be skipped.
        const double x = member.toDouble(std::nan(""));
        if (!member.isDouble() || !std::isfinite(x) || x < minimum || x > maximum)
            return fail(why, QString("%1 (%2) has no valid \"%3\"").arg(where, name, key));
        out = x;
        return true;
    };
    if (layout->valueName && !number_(layout->valueName, layout->valueMinimum, layout->valueMaximum, step.value))
        return false;
    if (layout->otherName && !number_(layout->otherName, layout->otherMinimum, layout->otherMaximum, step.other))
        return false;
    // The median accepts only window sizes that lie a whole number of steps above its minimum:
    // with minimum m and step s, m, m+s, m+2s pass and anything between fails.
    if (step.effect == Effect::Median
        && (std::trunc(step.value) != step.value
            || (int(step.value) - effects::medianSize.minimum) % effects::medianSize.step != 0))
        return fail(why, QString("%1 (median) has a window size the median cannot use").arg(where));
    // A wave length of exactly 0 is refused even where the range allows it.
    if (step.effect == Effect::Waves && step.value == 0.0)
        return fail(why, QString("%1 (waves) has a wave length of 0").arg(where));
    return true;
}

} // namespace

QString effectName(Effect effect)
{
    return QLatin1String(layoutOf(effect).name);
}

bool Content::operator==(const Content &other) const
{
    // Compares every field, the write time included, so two records differing only in when they
    // were written are unequal.
    return file == other.file && fileSize == other.fileSize && modifiedSeconds == other.modifiedSeconds
           && modifiedNanoseconds == other.modifiedNanoseconds && sha256 == other.sha256
           && reduced == other.reduced && koefp == other.koefp && koefg == other.koefg && steps == other.steps && position == other.position
           && savedTo == other.savedTo && savedPosition == other.savedPosition && written == other.written;
}

QByteArray toJson(const Content &content)
{
    QJsonObject opened;
    opened.insert("path", content.file);
    // Sizes and times go out as JSON numbers (doubles); parse reads them back with wholeMember,
    // which keeps them within the exact-integer range.
    opened.insert("size", double(content.fileSize));
    opened.insert("modified", QJsonObject{{"seconds", double(content.modifiedSeconds)},
                                          {"nanoseconds", double(content.modifiedNanoseconds)}});
    // Stored as 64 lowercase hex digits; parse accepts upper case too, as it compares after
    // lowering.
    opened.insert("sha256", QString::fromLatin1(content.sha256.toHex()));
    opened.insert("reduced", content.reduced);
    opened.insert("koefp", content.koefp);
    opened.insert("koefg", content.koefg);

    QJsonArray steps;
    for (const Step &step : content.steps) {
        const EffectLayout &layout = layoutOf(step.effect);
        QJsonObject object{{"effect", QLatin1String(layout.name)}};
        if (layout.valueName)
            object.insert(QLatin1String(layout.valueName), step.value);
        if (layout.otherName)
            object.insert(QLatin1String(layout.otherName), step.other);
        steps.append(object);
    }

    QJsonObject root;
    root.insert("format", QLatin1String(formatName));
    root.insert("version", formatVersion);
    // Written in UTC with milliseconds, the form parse reads back with fromString.
    root.insert("written", content.written.toUTC().toString(Qt::ISODateWithMs));
    root.insert("opened", opened);
    root.insert("steps", steps);
    root.insert("position", content.position);
    // An empty savedTo leaves out the "saved" object altogether; parse treats absent and null
    // alike.
    if (!content.savedTo.isEmpty())
        root.insert("saved", QJsonObject{{"path", content.savedTo}, {"position", content.savedPosition}});
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool parse(const QByteArray &json, Content &content, QString *why)
{
    // Checked before parsing, so an oversized input is never handed to the JSON parser.
    if (json.size() > largestJournal)
        return fail(why, "it is too large to be a journal");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(why, QString("it is not complete JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        return fail(why, "it is not a journal of this editor");
    const QJsonObject root = document.object();
    if (root.value("format").toString() != QLatin1String(formatName))
        return fail(why, "it is not a journal of this editor");
    const QJsonValue version = root.value("version");
    // The version must equal formatVersion exactly: neither older nor newer journals are read.
    if (!version.isDouble() || version.toDouble() != formatVersion)
        return fail(why, QString("it is a journal of another version (%1) than this editor's (%2)")
                             .arg(version.isDouble() ? QString::number(version.toDouble()) : QString("none"))
                             .arg(formatVersion));

    // Everything is read into this local record and copied into content only at the end, so on any
    // failure the caller's content is left as it was.
    Content read;
    read.written = QDateTime::fromString(root.value("written").toString(), Qt::ISODateWithMs);
    if (!read.written.isValid())
        return fail(why, "it has no valid time of writing");

    const QJsonValue openedValue = root.value("opened");
    if (!openedValue.isObject())
        return fail(why, "it names no opened file");
    const QJsonObject opened = openedValue.toObject();
    read.file = opened.value("path").toString();
    // A path must be absolute and hold no NUL character; a relative or empty path is refused.
    if (read.file.isEmpty() || !QDir::isAbsolutePath(read.file) || read.file.contains(QChar(0)))
        return fail(why, "it names no opened file by its full path");
    if (!wholeMember(opened, "size", 0, largestWhole, read.fileSize, why, "the opened file"))
        return false;
    // A missing "modified" gives an empty object, so the checks below report the missing seconds
    // rather than crashing.
    const QJsonObject modified = opened.value("modified").toObject();
    if (!wholeMember(modified, "seconds", -largestWhole, largestWhole, read.modifiedSeconds, why,
                     "the opened file's time")
        || !wholeMember(modified, "nanoseconds", 0, 999999999, read.modifiedNanoseconds, why,
                        "the opened file's time"))
        return false;
    const QString sha = opened.value("sha256").toString();
    read.sha256 = QByteArray::fromHex(sha.toLatin1());
    // fromHex skips characters that are not hex digits, so the round trip through toHex catches
    // such strings; together with the two length tests, only exactly 32 bytes written as 64 hex
    // digits pass.
    if (sha.size() != 64 || read.sha256.size() != 32 || read.sha256.toHex() != sha.toLatin1().toLower())
        return fail(why, "the opened file has no valid SHA-256");
    const QJsonValue reduced = opened.value("reduced");
    if (!reduced.isBool())
        return fail(why, "it does not say whether the file was opened reduced");
    read.reduced = reduced.toBool();
    // The totals of a picture as opened; absent, those of a file opened afresh.
    for (const auto &[key, out, minimum, maximum] :
         {std::tuple{"koefp", &read.koefp, effects::zoomPercent.minimum, effects::zoomPercent.maximum},
          std::tuple{"koefg", &read.koefg, effects::rotationDegrees.minimum, effects::rotationDegrees.maximum}}) {
        const QJsonValue total = opened.value(QLatin1String(key));
        // An absent total keeps the default of a fresh Content; a present one must be a finite
        // number within the effect's range.
        if (total.isUndefined())
            continue;
        const double value = total.toDouble(std::nan(""));
        if (!total.isDouble() || !std::isfinite(value) || value < minimum || value > maximum)
            return fail(why, QString("the opened file has no valid \"%1\"").arg(key));
        *out = value;
    }

    const QJsonValue stepsValue = root.value("steps");
    if (!stepsValue.isArray())
        return fail(why, "it has no list of steps");
    const QJsonArray steps = stepsValue.toArray();
    // The count is checked before any step is parsed, so an overlong list is refused at once.
    if (steps.size() > mostSteps)
        return fail(why, QString("it has more steps (%1) than a journal may hold").arg(steps.size()));
    for (qsizetype i = 0; i < steps.size(); ++i) {
        Step step;
        if (!parseStep(steps.at(i), step, why, int(i) + 1))
            return false;
        read.steps.append(step);
    }
    qint64 position = 0;
    // The position may equal the number of steps (all applied) or be 0 (all undone); for an empty
    // list only 0 passes.
    if (!wholeMember(root, "position", 0, double(read.steps.size()), position, why, "the journal"))
        return false;
    read.position = int(position);

    const QJsonValue saved = root.value("saved");
    // A saved path of null is treated as no save at all.
    if (!saved.isUndefined() && !saved.isNull()) {
        if (!saved.isObject())
            return fail(why, "its saved name is not an object");
        read.savedTo = saved.toObject().value("path").toString();
        if (read.savedTo.isEmpty() || !QDir::isAbsolutePath(read.savedTo) || read.savedTo.contains(QChar(0)))
            return fail(why, "it names the saved file by no full path");
        qint64 savedPosition = -1;
        // -1 is allowed: it means the saved file matches no state in the list of steps, as
        // setSavedTo records.
        if (!wholeMember(saved.toObject(), "position", -1, double(read.steps.size()), savedPosition, why,
                         "the saved file"))
            return false;
        read.savedPosition = int(savedPosition);
    }
    content = read;
    return true;
}

bool readFile(const QString &fileName, Content &content, QString *why)
{
    // Encoded with the file system's name encoding so that the POSIX calls below see the same
    // bytes Qt would use.
    const QByteArray path = QFile::encodeName(fileName);
    // Never waits: a named pipe or a device in a journal's place is not opened.
    struct stat status;
    // lstat does not follow a symbolic link, so a link in the journal's place is refused as not a
    // regular file.
    if (::lstat(path.constData(), &status) != 0)
        return fail(why, QString("it cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISREG(status.st_mode))
        return fail(why, "it is not a regular file");
    // O_NOFOLLOW refuses a link put in place after the lstat, and O_NONBLOCK keeps the open from
    // hanging on a FIFO swapped in.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return fail(why, QString("it cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    QByteArray bytes;
    // Checked again on the open descriptor, since the name may have been replaced between lstat
    // and open; the size used below is that of the file actually opened.
    bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    bool tooLarge = regular && status.st_size > largestJournal;
    if (regular && !tooLarge) {
        bytes.resize(qsizetype(status.st_size));
        qsizetype got = 0;
        // Reads until the size seen by fstat is reached; EINTR retries, while end of file or an
        // error stops the loop early.
        while (got < bytes.size()) {
            const ssize_t piece = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
            if (piece < 0 && errno == EINTR)
                continue;
            if (piece <= 0)
                break;
            got += piece;
        }
        // A file that shrank while being read keeps only the bytes actually read, which parse then
        // judges.
        bytes.truncate(got);
    }
    ::close(fd);
    if (!regular)
        return fail(why, "it is not a regular file");
    if (tooLarge)
        return fail(why, "it is too large to be a journal");
    return parse(bytes, content, why);
}

QString folder()
{
    // Qt 6.4 has no location for an application's state: the program's data
    // folder ($XDG_DATA_HOME/glimmerix) is where it lives, and it is kept across
    // restarts and logins, unlike the cache or the runtime folder. Named here,
    // not by the application's and organisation's names, so that it stays where
    // it is whoever reads it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/glimmerix/journal";
}

namespace {

QString lockNameOf(const QString &journalName)
{
    // "editor-12-ab.json" becomes "editor-12-ab.lock"; the name is assumed to end in ".json", as
    // every journal name does.
    QString name = journalName;
    name.chop(int(qstrlen(".json")));
    return name + ".lock";
}

} // namespace

std::vector<std::unique_ptr<LeftJournal>> takeLeftJournals(const QString &folder, const QString &skip)
{
    std::vector<std::unique_ptr<LeftJournal>> found;
    QDir dir(folder);
    // QDir::Time sorts newest first and Reversed turns that round, so journals come oldest first.
    const QFileInfoList entries =
        dir.entryInfoList({"*.json"}, QDir::Files | QDir::System | QDir::Hidden, QDir::Time | QDir::Reversed);
    for (const QFileInfo &entry : entries) {
        const QString fileName = entry.absoluteFilePath();
        // The caller passes its own journal here so that it is never taken for one left behind.
        if (fileName == skip)
            continue;
        auto journal = std::make_unique<LeftJournal>();
        journal->fileName = fileName;
        journal->lock = std::make_unique<QLockFile>(lockNameOf(fileName));
        // Only the process that holds a lock tells that it is alive: a lock of
        // any age held by a running editor is never taken.
        journal->lock->setStaleLockTime(0);
        // A journal whose lock another process holds is skipped, not waited for; a taken one keeps
        // its lock in the returned object until remove or setAside.
        if (!journal->lock->tryLock(0))
            continue;
        // An unreadable journal is still returned, with readable false and the reason in why, so
        // the caller can set it aside.
        journal->readable = readFile(fileName, journal->content, &journal->why);
        found.push_back(std::move(journal));
    }
    return found;
}

void remove(LeftJournal &journal)
{
    // The file goes before the lock is released, so no other editor can take the journal in
    // between.
    QFile::remove(journal.fileName);
    if (journal.lock)
        journal.lock->unlock();
}

void setAside(LeftJournal &journal)
{
    const QString aside = journal.fileName + ".unreadable";
    // An earlier journal set aside under the same name is replaced.
    QFile::remove(aside);
    // If the rename fails the journal is deleted instead, so the same unreadable file is not
    // offered again.
    if (!QFile::rename(journal.fileName, aside))
        QFile::remove(journal.fileName);
    if (journal.lock)
        journal.lock->unlock();
}

} // namespace editjournal

// ---------------------------------------------------------------------------

namespace {

// A name no other editor takes: the process and a random number.
QString newJournalName(const QString &dir)
{
    // The pid goes in decimal and the random number as 16 zero-padded hex digits, for instance
    // "editor-4211-00a3f1c09b7e2d44.json".
    return QString("%1/editor-%2-%3.json")
        .arg(dir)
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'));
}

} // namespace

// An empty folder selects the default journal folder; the lock file's name follows from the
// journal's, so both sit side by side.
EditJournal::EditJournal(const QString &folder)
    : dir(folder.isEmpty() ? editjournal::folder() : folder)
    , path(newJournalName(dir))
    , lock(editjournal::lockNameOf(path))
{
    // A stale time of 0 means this lock is never treated as stale by age, matching how
    // takeLeftJournals reads others' locks.
    lock.setStaleLockTime(0);
}

EditJournal::~EditJournal()
{
    {
        const std::lock_guard<std::mutex> guard(mutex);
        // Set under the mutex so that writeLoop's wait sees it; writeLoop still completes a
        // pending write or removal before it returns.
        stopping = true;
    }
    changed.notify_all();
    if (writer.joinable())
        writer.join();
    // With the writer stopped, a journal file still on disk is removed.
    if (kept)
        QFile::remove(path);
    // The lock file goes with the lock.
}

QString EditJournal::lastError() const
{
    // error is written by the writer thread, so it is read under the mutex; it is empty after a
    // write that succeeded.
    const std::lock_guard<std::mutex> guard(mutex);
    return error;
}

void EditJournal::waitUntilWritten()
{
    std::unique_lock<std::mutex> guard(mutex);
    // Returns once no change is queued and the writer is not in the middle of one; returns at once
    // if nothing was ever queued.
    changed.wait(guard, [this] { return !pending && !busy; });
}

void EditJournal::writeLoop()
{
    std::unique_lock<std::mutex> guard(mutex);
    for (;;) {
        // Wakes on a new change or on stopping; when both hold, the pending change is handled
        // first and the loop returns on the next pass.
        changed.wait(guard, [this] { return pending || stopping; });
        if (!pending)
            return;
        const bool removing = pendingRemove;
        // A copy is taken under the mutex; updates made meanwhile only overwrite pendingContent,
        // so several quick changes collapse into one write of the latest.
        const editjournal::Content content = pendingContent;
        pending = false;
        busy = true;
        // The file work runs without the mutex, so update() on the other thread never waits for
        // the disk.
        guard.unlock();
        QString failure;
        if (removing) {
            QFile::remove(path);
        } else {
            // The lock goes first: a journal without it would be taken for one left behind.
            if (!locked) {
                QDir().mkpath(dir);
                // locked and the lock are touched only by this thread; once taken, the lock is
                // kept for the journal's life.
                locked = lock.tryLock(0);
            }
            const QByteArray bytes = editjournal::toJson(content);
            // QSaveFile writes to a temporary file and replaces the journal on commit, so a reader
            // never sees a half-written journal.
            QSaveFile file(path);
            if (!locked)
                failure = QString("the journal's lock %1 cannot be made").arg(editjournal::lockNameOf(path));
            else if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                failure = file.errorString();
        }
        guard.lock();
        busy = false;
        error = failure;
        changed.notify_all();
    }
}

void EditJournal::opened(const QString &file, const QByteArray &sha256, bool reduced)
{
    // Starts a fresh record: steps, position and any earlier save are dropped.
    current = editjournal::Content();
    current.file = file;
    setIdentity(sha256);
    current.reduced = reduced;
    active = true;
    update();
}

void EditJournal::setOpenedTotals(double koefp, double koefg)
{
    // Not gated on active: the totals are recorded even while the journal keeps no history.
    current.koefp = koefp;
    current.koefg = koefg;
    update();
}

// The opened file's size and time as they are now, and the SHA-256 of its bytes.
void EditJournal::setIdentity(const QByteArray &sha256)
{
    struct stat status;
    // If stat fails, the size and time keep the defaults of the record as it stood.
    if (::stat(QFile::encodeName(current.file).constData(), &status) == 0) {
        current.fileSize = qint64(status.st_size);
        current.modifiedSeconds = qint64(status.st_mtim.tv_sec);
        current.modifiedNanoseconds = qint64(status.st_mtim.tv_nsec);
    }
    current.sha256 = sha256;
}

void EditJournal::stepDone(const editjournal::Step &step)
{
    if (!active)
        return;
    // A new step discards the redoable steps past the position. For instance, 5 steps at position
    // 3 keep the first 3.
    current.steps.erase(current.steps.begin() + current.position, current.steps.end());
    // A save that lay among the discarded steps no longer describes any state in the list.
    if (current.savedPosition > current.position)
        current.savedPosition = -1;
    // At mostSteps the journal stops; update() then finds it not worth keeping and removes any
    // file on disk.
    if (current.steps.size() >= editjournal::mostSteps) {
        // The oldest steps cannot be rebuilt without the ones before them: a
        // history this long is no longer kept.
        active = false;
        update();
        return;
    }
    current.steps.append(step);
    // After appending, position points past the new last step: 3 kept steps plus this one give
    // position 4.
    current.position = int(current.steps.size());
    update();
}

void EditJournal::moved(int steps)
{
    if (!active)
        return;
    // The move is held inside the list: position 2 moved by -5 becomes 0.
    current.position = std::clamp(current.position + steps, 0, int(current.steps.size()));
    update();
}

void EditJournal::saved(const QString &file, const QByteArray &sha256, double koefp, double koefg)
{
    if (!active)
        return;
    // canonicalFilePath is empty for a file that does not exist, so such a save never counts as a
    // save over the opened file.
    const QString savedFile = QFileInfo(file).canonicalFilePath();
    if (!savedFile.isEmpty() && savedFile == QFileInfo(current.file).canonicalFilePath()) {
        // The redoable steps survive: they can still be applied on top of the picture now in the
        // file.
        QList<editjournal::Step> redoable = current.steps.mid(current.position);
        const QString opened = current.file;
        // Opened again as saved: at full size (the picture saved is the one edited).
        current = editjournal::Content();
        current.file = opened;
        setIdentity(sha256);
        current.koefp = koefp;
        current.koefg = koefg;
        current.steps = redoable;
        current.savedTo = file;
        // Position 0 of the new record is the saved file itself.
        current.savedPosition = 0;
        update();
        return;
    }
    current.savedTo = file;
    current.savedPosition = current.position;
    update();
}

void EditJournal::setSavedTo(const QString &file)
{
    if (!active)
        return;
    current.savedTo = file;
    // -1: the file named is known to match no state of the list of steps.
    current.savedPosition = -1;
    update();
}

void EditJournal::clear()
{
    // With active false, later step changes are ignored until opened() starts again; update()
    // removes any journal on disk.
    active = false;
    current = editjournal::Content();
    update();
}

// Whether anything would be lost without the journal: steps that are not all
// in a file already (the latest state saved and nothing to redo).
bool EditJournal::worthKeeping() const
{
    if (!active || current.steps.isEmpty())
        return false;
    // For instance, 3 steps at position 3 saved at 3 need no journal; after an undo to position 2,
    // the redo would be lost, so it is kept.
    return !(current.savedPosition == current.position && current.position == current.steps.size());
}

void EditJournal::update()
{
    // kept says whether a journal is on disk (or queued to be written); only a change in what
    // should be there queues work.
    const bool keeping = worthKeeping();
    if (keeping) {
        current.written = QDateTime::currentDateTimeUtc();
    } else if (!kept) {
        return; // nothing on disk, nothing to write
    }
    kept = keeping;
    {
        // Only the pending copy crosses to the writer under the mutex; current and kept stay with
        // the calling thread.
        const std::lock_guard<std::mutex> guard(mutex);
        pending = true;
        pendingRemove = !keeping;
        pendingContent = keeping ? current : editjournal::Content();
    }
    // The writer thread is started on the first change that needs the disk and then serves every
    // later one.
    if (!writer.joinable())
        writer = std::thread([this] { writeLoop(); });
    changed.notify_all();
}
