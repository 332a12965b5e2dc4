// The journal of unsaved changes without a window: what it writes reads back the
// same, what it refuses to read, when its file is kept and when removed, and which
// journals count as left behind.

#include "editjournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using editjournal::Content;
using editjournal::Effect;
using editjournal::Step;

namespace {

// Every field gets a value other than its default, so a round trip that drops or mangles any one
// of them fails the == check. The ten steps use ten different effects, with fractional values in
// both parameters.
Content sample()
{
    Content content;
    content.file = "/home/someone/Pictures/holiday.jpg";
    content.fileSize = 123456;
    content.modifiedSeconds = 1700000000;
    content.modifiedNanoseconds = 123456789;
    content.sha256 = QCryptographicHash::hash("holiday", QCryptographicHash::Sha256);
    content.reduced = true;
    content.koefp = 150.0;
    content.koefg = -30.0;
    content.steps = {{Effect::Zoom, 150.25, 100.0},  {Effect::Resample, 80.5, 0.0},
                     {Effect::Rotate, -12.5, 0.0},   {Effect::Gauss, 0.7, 0.0},
                     {Effect::Median, 7, 0.0},       {Effect::GrayWorld, 0.0, 0.0},
                     {Effect::Sharpen, 1.37, 0.0},   {Effect::Waves, 7.3, 2.25},
                     {Effect::Linear, 0.0, 0.0},     {Effect::Channel, 0.0, 0.0}};
    // Position 8 lies within the ten steps, and the saved position 3 is below it. The refusal rows
    // push these values past the ends to find the bounds.
    content.position = 8;
    content.savedTo = "/home/someone/Pictures/holiday-768x512.jpg";
    content.savedPosition = 3;
    // The time has milliseconds and is in UTC, so layoutNames can pin the exact text, down to
    // ".250Z".
    content.written = QDateTime(QDate(2026, 12, 13), QTime(10, 42, 7, 250), Qt::UTC);
    return content;
}

// The sample's JSON with one change made to its object tree.
QByteArray changed(const std::function<void(QJsonObject &)> &change)
{
    // Each damaged case starts from a journal that parses, so every refusal comes from the one
    // change made in the lambda and nothing else.
    QJsonObject root = QJsonDocument::fromJson(editjournal::toJson(sample())).object();
    change(root);
    return QJsonDocument(root).toJson();
}

// QJsonArray and QJsonObject are values. The step is edited as a copy and put back at every level,
// or the change would be lost. insert overwrites a key that is there and adds one that is not.
void setStepMember(QJsonObject &root, int step, const QString &key, const QJsonValue &value)
{
    QJsonArray steps = root.value("steps").toArray();
    QJsonObject object = steps.at(step).toObject();
    object.insert(key, value);
    steps.replace(step, object);
    root.insert("steps", steps);
}

// Same copy-and-put-back pattern, for the "opened" object that holds the opened file's
// description.
void setOpenedMember(QJsonObject &root, const QString &key, const QJsonValue &value)
{
    QJsonObject opened = root.value("opened").toObject();
    opened.insert(key, value);
    root.insert("opened", opened);
}

} // namespace

class TestEditJournal : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at test folders. It runs before every other slot, so
    // folder() and any journals never touch the user's real data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Everything written reads back as it was, bit for bit in the parameters.
    void writesAndReadsBack()
    {
        const Content written = sample();
        Content read;
        QString why;
        // On failure parse fills why with the reason, and QVERIFY2 prints it.
        QVERIFY2(editjournal::parse(editjournal::toJson(written), read, &why), qPrintable(why));
        QVERIFY(read == written);
        QCOMPARE(read.steps.size(), 10);
        // Exact double comparisons. Values such as 1.37 and 150.25 must survive the trip through
        // JSON text without rounding.
        QCOMPARE(read.steps[0].value, 150.25);
        QCOMPARE(read.steps[7].other, 2.25);
        QCOMPARE(read.steps[6].value, 1.37);

        // Without a save, no saved name.
        Content unsaved = written;
        // An empty savedTo and a saved position of -1 mean no save has happened.
        unsaved.savedTo.clear();
        unsaved.savedPosition = -1;
        QVERIFY(editjournal::parse(editjournal::toJson(unsaved), read, &why));
        QVERIFY(read == unsaved);
        // The raw bytes are searched for the quoted key, so the test checks that toJson leaves out
        // the whole "saved" member, not just that it is empty.
        QVERIFY(!editjournal::toJson(unsaved).contains("\"saved\""));
    }

    // The layout a batch tool reads: the names it is documented with.
    void layoutNames()
    {
        // Pins the member names and value forms, so a change to the writer that breaks readers
        // outside the editor fails here.
        const QJsonObject root = QJsonDocument::fromJson(editjournal::toJson(sample())).object();
        QCOMPARE(root.value("format").toString(), QString("glimmerix-journal"));
        QCOMPARE(root.value("version").toInt(), 1);
        // The time of writing is ISO 8601 with milliseconds and a Z suffix for UTC.
        QCOMPARE(root.value("written").toString(), QString("2026-12-13T10:42:07.250Z"));
        QCOMPARE(root.value("opened").toObject().value("path").toString(), sample().file);
        QCOMPARE(root.value("opened").toObject().value("reduced").toBool(), true);
        // The 32-byte digest is written as 64 hex characters.
        QCOMPARE(root.value("opened").toObject().value("sha256").toString().size(), 64);
        const QJsonArray steps = root.value("steps").toArray();
        // Each effect names its parameters itself. Zoom has "percent" and "koefp", rotate keeps
        // its second value as "koefg", gauss has "sigma", median "size", sharpen "strength" and
        // waves "length" and "amplitude".
        QCOMPARE(steps.at(0).toObject().value("effect").toString(), QString("zoom"));
        QCOMPARE(steps.at(0).toObject().value("percent").toDouble(), 150.25);
        QCOMPARE(steps.at(0).toObject().value("koefp").toDouble(), 100.0);
        QCOMPARE(steps.at(2).toObject().value("koefg").toDouble(), 0.0);
        QCOMPARE(steps.at(3).toObject().value("sigma").toDouble(), 0.7);
        QCOMPARE(steps.at(4).toObject().value("size").toDouble(), 7.0);
        QCOMPARE(steps.at(6).toObject().value("strength").toDouble(), 1.37);
        QCOMPARE(steps.at(7).toObject().value("length").toDouble(), 7.3);
        QCOMPARE(steps.at(7).toObject().value("amplitude").toDouble(), 2.25);
        // Channel takes no parameters, so its step object holds only "effect".
        QCOMPARE(steps.at(9).toObject().keys(), QStringList{"effect"});
        QCOMPARE(root.value("position").toInt(), 8);
        QCOMPARE(root.value("saved").toObject().value("position").toInt(), 3);
    }

    // What cannot have been written by the editor is refused, with a reason.
    void refusesDamaged_data()
    {
        // Each row gives damaged bytes and a piece of text that the reason must contain, so a
        // refusal for the wrong cause still fails.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reason");
        const QByteArray whole = editjournal::toJson(sample());
        QTest::newRow("empty") << QByteArray() << "not complete JSON";
        QTest::newRow("truncated") << whole.left(whole.size() / 2) << "not complete JSON";
        QTest::newRow("truncated by one byte") << whole.left(whole.size() - 2) << "not complete JSON";
        QTest::newRow("an array") << QByteArray("[1, 2]") << "not a journal";
        QTest::newRow("another format") << changed([](QJsonObject &r) { r.insert("format", "other"); })
                                        << "not a journal";
        QTest::newRow("no format") << changed([](QJsonObject &r) { r.remove("format"); }) << "not a journal";
        // The version is a number, and a number other than 1 is named in the reason. The text "1"
        // is refused as well, so the type counts and not just the value.
        QTest::newRow("a later version") << changed([](QJsonObject &r) { r.insert("version", 2); })
                                         << "another version (2)";
        QTest::newRow("version as text") << changed([](QJsonObject &r) { r.insert("version", "1"); })
                                         << "another version";
        QTest::newRow("no time") << changed([](QJsonObject &r) { r.remove("written"); }) << "time of writing";
        // The opened path must be absolute; "holiday.jpg" alone is refused.
        QTest::newRow("relative path") << changed([](QJsonObject &r) { setOpenedMember(r, "path", "holiday.jpg"); })
                                       << "full path";
        // The size must be a whole, non-negative number, so -1 and 1.5 both fail.
        QTest::newRow("negative size") << changed([](QJsonObject &r) { setOpenedMember(r, "size", -1); })
                                       << "\"size\"";
        QTest::newRow("fractional size") << changed([](QJsonObject &r) { setOpenedMember(r, "size", 1.5); })
                                         << "\"size\"";
        QTest::newRow("short hash") << changed([](QJsonObject &r) { setOpenedMember(r, "sha256", "abcd"); })
                                    << "SHA-256";
        // Right length, 64 characters, but not hex digits. Both the length and the characters are
        // checked.
        QTest::newRow("hash not hex") << changed([](QJsonObject &r) {
            setOpenedMember(r, "sha256", QString(64, 'z'));
        }) << "SHA-256";
        QTest::newRow("reduced as number") << changed([](QJsonObject &r) { setOpenedMember(r, "reduced", 1); })
                                           << "reduced";
        // koefp must be positive and koefg must be a number. Each reason names the member in
        // quotes.
        QTest::newRow("koefp 0") << changed([](QJsonObject &r) { setOpenedMember(r, "koefp", 0); }) << "\"koefp\"";
        QTest::newRow("koefg as text") << changed([](QJsonObject &r) { setOpenedMember(r, "koefg", "0"); })
                                       << "\"koefg\"";
        QTest::newRow("steps not a list") << changed([](QJsonObject &r) { r.insert("steps", 3); })
                                          << "no list of steps";
        // Reasons count steps from 1: index 1 becomes "step 2", and index 3, a gauss step, becomes
        // "step 4 (gauss)".
        QTest::newRow("unknown effect") << changed([](QJsonObject &r) { setStepMember(r, 1, "effect", "blur"); })
                                        << "step 2 names no effect";
        // 1e300 is a finite double, yet it is refused, so sigma has an upper bound as well as the
        // lower one shown by the 0 row.
        QTest::newRow("huge sigma") << changed([](QJsonObject &r) { setStepMember(r, 3, "sigma", 1e300); })
                                    << "step 4 (gauss) has no valid \"sigma\"";
        QTest::newRow("sigma 0") << changed([](QJsonObject &r) { setStepMember(r, 3, "sigma", 0); })
                                 << "\"sigma\"";
        // The whole step object is replaced here, because setStepMember can only add or overwrite
        // a member, never drop one.
        QTest::newRow("missing sigma") << changed([](QJsonObject &r) {
            QJsonArray steps = r.value("steps").toArray();
            steps.replace(3, QJsonObject{{"effect", "gauss"}});
            r.insert("steps", steps);
        }) << "\"sigma\"";
        QTest::newRow("zoom 0") << changed([](QJsonObject &r) { setStepMember(r, 0, "percent", 0); })
                                << "\"percent\"";
        // koefp is checked inside a zoom step as well as in "opened", with 1e9 out of range.
        QTest::newRow("koefp huge") << changed([](QJsonObject &r) { setStepMember(r, 0, "koefp", 1e9); })
                                    << "\"koefp\"";
        QTest::newRow("angle 720") << changed([](QJsonObject &r) { setStepMember(r, 2, "degrees", 720); })
                                   << "\"degrees\"";
        // A median window of 4 or 5.5 fails the "window size" rule. The sample's 7 passes. 11 is
        // odd and whole but is refused under the plain "size" message, so an upper limit is
        // checked on its own.
        QTest::newRow("median 4") << changed([](QJsonObject &r) { setStepMember(r, 4, "size", 4); })
                                  << "window size";
        QTest::newRow("median 5.5") << changed([](QJsonObject &r) { setStepMember(r, 4, "size", 5.5); })
                                    << "window size";
        QTest::newRow("median 11") << changed([](QJsonObject &r) { setStepMember(r, 4, "size", 11); })
                                   << "\"size\"";
        QTest::newRow("wave length 0") << changed([](QJsonObject &r) { setStepMember(r, 7, "length", 0); })
                                       << "wave length of 0";
        QTest::newRow("strength as text") << changed([](QJsonObject &r) { setStepMember(r, 6, "strength", "1"); })
                                          << "\"strength\"";
        // With ten steps, 11 is past the end. -1 is refused as well.
        QTest::newRow("position past the steps") << changed([](QJsonObject &r) { r.insert("position", 11); })
                                                 << "\"position\"";
        QTest::newRow("negative position") << changed([](QJsonObject &r) { r.insert("position", -1); })
                                           << "\"position\"";
        // The saved position is checked against the step count too. A saved object with no path is
        // refused as a whole.
        QTest::newRow("saved position past the steps") << changed([](QJsonObject &r) {
            r.insert("saved", QJsonObject{{"path", "/tmp/x.png"}, {"position", 12}});
        }) << "\"position\"";
        QTest::newRow("saved without a path") << changed([](QJsonObject &r) {
            r.insert("saved", QJsonObject{{"position", 1}});
        }) << "saved file";
        // One step more than mostSteps, each the smallest valid step, so only the count can cause
        // the refusal.
        QJsonArray many;
        for (int i = 0; i <= editjournal::mostSteps; ++i)
            many.append(QJsonObject{{"effect", "linear"}});
        QTest::newRow("too many steps") << changed([&](QJsonObject &r) { r.insert("steps", many); })
                                        << "more steps";
        // Spaces are not JSON, so the "too large" reason shows that the size check runs before any
        // parsing.
        QTest::newRow("too large") << QByteArray(int(editjournal::largestJournal) + 1, ' ') << "too large";
    }
    void refusesDamaged()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        // read starts as the sample, so the test can tell whether a failed parse changed it.
        Content read = sample();
        const Content before = read;
        QString why;
        QVERIFY(!editjournal::parse(json, read, &why));
        QVERIFY2(why.contains(reason), qPrintable(why));
        // A refused journal must not leave read partly filled.
        QVERIFY(read == before); // left as it was
    }

    // Files that are no journal are refused without waiting or reading them whole.
    void readsOnlyRegularSmallFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Content read;
        QString why;
        const QString pipe = dir.filePath("pipe.json");
        // Opening a named pipe for reading blocks until a writer appears. readFile has to refuse
        // it by its file type, before it opens it.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(!editjournal::readFile(pipe, read, &why));
        QVERIFY2(why.contains("not a regular file"), qPrintable(why));
        // A missing file is refused. Its reason is not checked.
        QVERIFY(!editjournal::readFile(dir.filePath("missing.json"), read, &why));
        QVERIFY(!editjournal::readFile(dir.path(), read, &why));
        QVERIFY2(why.contains("not a regular file"), qPrintable(why));

        QFile large(dir.filePath("large.json"));
        QVERIFY(large.open(QIODevice::WriteOnly));
        // resize sets the length without writing any data. readFile must refuse by size, not by
        // reading the whole file.
        QVERIFY(large.resize(editjournal::largestJournal + 1));
        large.close();
        QVERIFY(!editjournal::readFile(large.fileName(), read, &why));
        QVERIFY2(why.contains("too large"), qPrintable(why));

        QFile good(dir.filePath("good.json"));
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write(editjournal::toJson(sample()));
        good.close();
        QVERIFY2(editjournal::readFile(good.fileName(), read, &why), qPrintable(why));
        // A regular file below the limit reads back equal to what was written.
        QVERIFY(read == sample());
    }

    // The file is there exactly while something would be lost without it.
    void keptWhileSomethingWouldBeLost()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray sha = QCryptographicHash::hash("x", QCryptographicHash::Sha256);
        QString name;
        {
            // The inner block makes the journal's destructor run before the checks at the end of
            // the method.
            EditJournal journal(dir.path());
            name = journal.fileName();
            journal.opened("/tmp/picture.png", sha, false);
            // After opened alone there are no steps, so the file on disk holds everything and the
            // journal file is not kept.
            QVERIFY(!journal.isKept()); // the file holds it all
            journal.stepDone({Effect::Gauss, 2.0, 0.0});
            QVERIFY(journal.isKept());
            // Writing happens apart from the calls. The test must wait before it looks at the
            // disk.
            journal.waitUntilWritten();
            QVERIFY(QFile::exists(name));
            // The lock sits beside the journal. Its name is the journal name with ".json" (five
            // characters) cut off and ".lock" added.
            QVERIFY(QFile::exists(name.chopped(5) + ".lock"));
            journal.stepDone({Effect::Median, 5.0, 0.0});
            // Two steps at position 2; moving back by one leaves position 1.
            journal.moved(-1);
            QCOMPARE(journal.content().position, 1);
            journal.waitUntilWritten();
            Content read;
            QString why;
            QVERIFY2(editjournal::readFile(name, read, &why), qPrintable(why));
            QCOMPARE(read.steps.size(), 2);
            QCOMPARE(read.position, 1);
            QCOMPARE(read.sha256, sha);
            QVERIFY(!read.reduced);

            // A new step drops the one undone.
            journal.stepDone({Effect::Linear, 0.0, 0.0});
            QCOMPARE(journal.content().steps.size(), 2);
            QCOMPARE(journal.content().steps[1].effect, Effect::Linear);

            // Saved with a step undone: the step could be redone, it is kept.
            journal.moved(-1);
            journal.saved("/tmp/saved.png", sha, 100.0, 0.0);
            QVERIFY(journal.isKept());
            // Saved at the latest state: nothing to lose.
            journal.moved(1);
            journal.saved("/tmp/saved.png", sha, 100.0, 0.0);
            QVERIFY(!journal.isKept());
            journal.waitUntilWritten();
            QVERIFY(!QFile::exists(name));
            journal.stepDone({Effect::Channel, 0.0, 0.0});
            QVERIFY(journal.isKept());
            journal.waitUntilWritten();
            QVERIFY2(editjournal::readFile(name, read, &why), qPrintable(why));
            QCOMPARE(read.savedTo, QString("/tmp/saved.png"));
            // The save stays recorded once a step follows it: position 2 of the three steps now
            // listed.
            QCOMPARE(read.savedPosition, 2);

            // Another document opened: the old one's steps go.
            journal.opened("/tmp/other.png", sha, true);
            QVERIFY(!journal.isKept());
            journal.waitUntilWritten();
            QVERIFY(!QFile::exists(name));
            journal.stepDone({Effect::GrayWorld, 0.0, 0.0});
            QVERIFY(journal.isKept());
        }
        // A normal end leaves nothing.
        QVERIFY(!QFile::exists(name));
        // The destructor removes both the journal and its lock.
        QVERIFY(!QFile::exists(name.chopped(5) + ".lock"));
        // Hidden and System are included so that leftover temporary or dot files also fail the
        // check.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    }

    // Saved over the opened file itself: the journal starts again from the file as
    // saved, keeping only the steps that can still be redone.
    void savedOverOpenedFileStartsFromIt()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString picture = dir.filePath("picture.png");
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old bytes");
        file.close();
        // The journal is given a folder path here, as in the other tests.
        EditJournal journal(dir.filePath("journal"));
        journal.opened(picture, QCryptographicHash::hash("old bytes", QCryptographicHash::Sha256), true);
        journal.stepDone({Effect::Gauss, 2.0, 0.0});
        journal.stepDone({Effect::Median, 5.0, 0.0});
        journal.stepDone({Effect::Linear, 0.0, 0.0});
        // Three steps, back to position 2, so only Linear can still be redone.
        journal.moved(-1);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("new bytes, longer");
        file.close();
        const QByteArray newSha = QCryptographicHash::hash("new bytes, longer", QCryptographicHash::Sha256);
        // Saving over the opened path makes the saved file the new start. Its hash comes from the
        // call, and its size, 17, is the length of "new bytes, longer" as it is now on disk.
        // reduced is cleared, the factors are the ones passed in, and only the redoable Linear
        // step remains, at position 0.
        journal.saved(picture, newSha, 150.0, 12.0);
        const Content &content = journal.content();
        QCOMPARE(content.file, picture);
        QCOMPARE(content.sha256, newSha);
        QCOMPARE(content.fileSize, qint64(17));
        QVERIFY(!content.reduced);
        QCOMPARE(content.koefp, 150.0);
        QCOMPARE(content.koefg, 12.0);
        QCOMPARE(content.steps, (QList<Step>{{Effect::Linear, 0.0, 0.0}}));
        QCOMPARE(content.position, 0);
        QCOMPARE(content.savedPosition, 0);
        QVERIFY(journal.isKept()); // the step undone can be redone

        // Saved under another name: the opened file stays the start.
        journal.stepDone({Effect::Channel, 0.0, 0.0});
        journal.saved(dir.filePath("other.png"), QByteArray(32, 'x'), 100.0, 0.0);
        QCOMPARE(journal.content().sha256, newSha);
        QCOMPARE(journal.content().savedTo, dir.filePath("other.png"));
        QCOMPARE(journal.content().savedPosition, 1);
        QVERIFY(!journal.isKept());
    }

    // Changes faster than the disk: the file ends as the latest state.
    void latestStateWins()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        EditJournal journal(dir.path());
        journal.opened("/tmp/picture.png", QCryptographicHash::hash("x", QCryptographicHash::Sha256), false);
        // Windows cycle through 3, 5, 7 and 9. Every third step is undone, so the next stepDone
        // replaces it, and the writes fall behind the changes.
        for (int i = 0; i < 200; ++i) {
            journal.stepDone({Effect::Median, 3.0 + 2 * (i % 4), 0.0});
            if (i % 3 == 0)
                journal.moved(-1);
        }
        journal.waitUntilWritten();
        // An empty lastError means no write failed along the way.
        QCOMPARE(journal.lastError(), QString());
        Content read;
        QString why;
        QVERIFY2(editjournal::readFile(journal.fileName(), read, &why), qPrintable(why));
        // The file must match the state in memory at the end, not some earlier write.
        QCOMPARE(read.steps, journal.content().steps);
        QCOMPARE(read.position, journal.content().position);
        // Undone to nothing and saved nowhere: the steps can still be redone, kept.
        journal.moved(-1000);
        journal.waitUntilWritten();
        QVERIFY(editjournal::readFile(journal.fileName(), read, &why));
        QCOMPARE(read.position, 0);
    }

    // A journal whose editor runs is not taken; one whose lock is free, or left by
    // a process that is gone, is.
    void takesOnlyJournalsLeftBehind()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray sha = QCryptographicHash::hash("x", QCryptographicHash::Sha256);
        // This journal's lock belongs to this running process.
        EditJournal running(dir.path());
        running.opened("/tmp/running.png", sha, false);
        running.stepDone({Effect::Linear, 0.0, 0.0});
        running.waitUntilWritten();

        // A journal whose lock names a process that is gone.
        const QString left = dir.filePath("editor-left.json");
        Content content = sample();
        content.file = "/tmp/left.png";
        QFile file(left);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(editjournal::toJson(content));
        file.close();
        QFile lock(dir.filePath("editor-left.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The lock lists a process number that no running process is expected to have, then a
        // program name and this machine's host name.
        lock.write("999999999\nglimmerix\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        // A journal without a lock, and one that cannot be read.
        QVERIFY(QFile::copy(left, dir.filePath("editor-nolock.json")));
        QFile bad(dir.filePath("editor-bad.json"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("{");
        bad.close();

        // An empty skip name leaves only the lock check to keep out the running journal. The names
        // are sorted because the order returned is not fixed.
        auto taken = editjournal::takeLeftJournals(dir.path(), QString());
        QStringList names;
        for (const auto &journal : taken)
            names << QFileInfo(journal->fileName).fileName();
        names.sort();
        QCOMPARE(names, (QStringList{"editor-bad.json", "editor-left.json", "editor-nolock.json"}));
        for (const auto &journal : taken) {
            // Only the bad file is unreadable. The readable ones carry their parsed content.
            QCOMPARE(journal->readable, !journal->fileName.endsWith("bad.json"));
            if (journal->readable)
                QCOMPARE(journal->content.file, QString("/tmp/left.png"));
        }
        // While taken, another editor takes none of them.
        QCOMPARE(editjournal::takeLeftJournals(dir.path(), QString()).size(), std::size_t(0));
        // The running editor's own journal is never taken, even skipped by name.
        QCOMPARE(editjournal::takeLeftJournals(dir.path(), running.fileName()).size(), std::size_t(0));

        // Readable journals are deleted. The unreadable one is renamed with ".unreadable" rather
        // than lost, and the running journal is left alone.
        for (const auto &journal : taken) {
            if (journal->readable)
                editjournal::remove(*journal);
            else
                editjournal::setAside(*journal);
        }
        QVERIFY(!QFile::exists(left));
        QVERIFY(QFile::exists(dir.filePath("editor-bad.json.unreadable")));
        QVERIFY(QFile::exists(running.fileName()));
    }

    // The folder is the application's data folder, not the test's real one.
    void folderIsTheDataFolder()
    {
        // With test mode on, GenericDataLocation is the test folder, and journals go under
        // "glimmerix/journal" inside it.
        QCOMPARE(editjournal::folder(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/glimmerix/journal");
    }
};

// The tests run without a GUI application. The moc include is needed because Q_OBJECT appears in
// this .cpp.
QTEST_GUILESS_MAIN(TestEditJournal)
#include "tst_editjournal.moc"
