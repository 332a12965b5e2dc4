// Which file Save may write, without a window: the identity of a file as it is
// removed, replaced, rewritten or swapped for a link, and the names Save proposes
// instead of writing.

#include "savetarget.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

using savetarget::FileIdentity;
using savetarget::identityOf;

namespace {

// Returns true only when the file opens and every byte is written; Truncate lets shorter content
// replace longer content under the same name.
bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Sets a file's modification time, to the nanosecond.
bool setModified(const QString &name, qint64 seconds, long nanoseconds)
{
    // The first entry is the access time, left as it is by UTIME_OMIT; the second sets the
    // modification time; flags of 0 make utimensat follow a link to its target.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), nanoseconds}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(name).constData(), times, 0) == 0;
}

} // namespace

class TestSaveTarget : public QObject
{
    Q_OBJECT

private:
    // One temporary directory serves every test function; init empties it before each row, so
    // files and links from earlier rows never carry over.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    void init()
    {
        // Hidden and System entries are listed too, so that links and other entries that are not
        // plain files, left by earlier rows, are removed as well.
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden))
            QVERIFY(QFile::remove(path(name)));
        QVERIFY(writeFile(path("photo.png"), "first"));
        // A fixed time with 500 ns gives the retime, nanosecond and replace rows a known starting
        // point to differ from or copy exactly.
        QVERIFY(setModified(path("photo.png"), 1700000000, 500));
        QVERIFY(writeFile(path("other.png"), "other"));
    }

    // How the file behind the name photo.png is changed after its identity was taken.
    void identity_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("sameFile");
        QTest::newRow("untouched") << "none" << true;
        QTest::newRow("opened and closed again") << "touch nothing" << true;
        // Asking through a link must give the identity of the file it leads to.
        QTest::newRow("read through a link to it") << "link elsewhere" << true;
        QTest::newRow("rewritten in place, other size") << "rewrite" << false;
        QTest::newRow("rewritten in place, same size, other time") << "retime" << false;
        QTest::newRow("time differs by a nanosecond") << "nanosecond" << false;
        QTest::newRow("removed") << "remove" << false;
        // The replacement has the same bytes and the same time, so only the file itself differs
        // from the one taken first.
        QTest::newRow("replaced by a new file") << "replace" << false;
        QTest::newRow("swapped for a link to another file") << "link other" << false;
        QTest::newRow("swapped for a link that leads nowhere") << "dangling" << false;
    }
    void identity()
    {
        QFETCH(QString, change);
        QFETCH(bool, sameFile);
        const QString name = path("photo.png");
        const FileIdentity before = identityOf(name);
        QVERIFY(before.known);
        // A known identity equals itself; an unknown one does not.
        QVERIFY(before == before);

        // Every row asks about photo.png again, except the link row, which asks through link.png.
        QString asked = name;
        if (change == "touch nothing") {
            QFile file(name);
            // The file is closed again when the QFile leaves this block.
            QVERIFY(file.open(QIODevice::ReadOnly));
        } else if (change == "link elsewhere") {
            QVERIFY(QFile::link(name, path("link.png")));
            asked = path("link.png");
        } else if (change == "rewrite") {
            // Fourteen bytes replace five, so the size differs.
            QVERIFY(writeFile(name, "longer content"));
        } else if (change == "retime") {
            // Same five bytes, one second later.
            QVERIFY(setModified(name, 1700000001, 500));
        } else if (change == "nanosecond") {
            // 501 ns against 500 ns: the identity must keep the time to the nanosecond.
            QVERIFY(setModified(name, 1700000000, 501));
        } else if (change == "remove") {
            QVERIFY(QFile::remove(name));
        } else if (change == "replace") {
            QVERIFY(writeFile(path("new.png"), "first"));
            QVERIFY(setModified(path("new.png"), 1700000000, 500));
            // rename puts a new file under the old name in one step, with the bytes and time of
            // the first.
            QVERIFY(::rename(QFile::encodeName(path("new.png")).constData(), QFile::encodeName(name).constData()) == 0);
        } else if (change == "link other" || change == "dangling") {
            QVERIFY(QFile::remove(name));
            // The name now leads to other.png, or to gone.png, which does not exist.
            QVERIFY(QFile::link(change == "dangling" ? path("gone.png") : path("other.png"), name));
        }
        const FileIdentity after = identityOf(asked);
        QCOMPARE(after == before, sameFile);
        // Both operators are checked, since each can answer on its own.
        QCOMPARE(after != before, !sameFile);
    }

    // A name that stands for no file is like no other, not even itself.
    void unknownIdentity()
    {
        const FileIdentity none = identityOf(path("missing.png"));
        QVERIFY(!none.known);
        QVERIFY(!(none == none));
        // Not even a default FileIdentity matches an unknown one.
        QVERIFY(!(none == FileIdentity()));
    }

    void proposal_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("reducedCopy");
        QTest::addColumn<QString>("change");   // "none", "remove", "replace", "link"
        QTest::addColumn<QString>("proposed"); // "" for: Save may write the file

        QTest::newRow("unchanged, writable") << "photo.png" << false << "none" << "";
        // The size 720x480 from the document is inserted before the suffix: photo-720x480.png.
        QTest::newRow("reduced copy") << "photo.png" << true << "none" << "photo-720x480.png";
        // For a reduced copy the size suffix is proposed whether or not the file has changed
        // since.
        QTest::newRow("reduced copy, even once removed") << "photo.png" << true << "remove" << "photo-720x480.png";
        QTest::newRow("no writer for its format") << "anim.gif" << false << "none" << "anim.png";
        // Both rules at once: the size is inserted and the suffix becomes png.
        QTest::newRow("reduced, no writer") << "anim.gif" << true << "none" << "anim-720x480.png";
        QTest::newRow("no suffix") << "picture" << false << "none" << "picture.png";
        QTest::newRow("two suffixes") << "photo.tar.jpg" << false << "none" << "";
        // Only the last suffix is split off: photo.v2 + -720x480 + .jpg.
        QTest::newRow("reduced, two suffixes") << "photo.v2.jpg" << true << "none" << "photo.v2-720x480.jpg";
        QTest::newRow("suffix in capitals") << "PHOTO.JPG" << false << "none" << "";
        // A file changed since it was opened gets its own name proposed, instead of being written
        // over.
        QTest::newRow("removed since") << "photo.png" << false << "remove" << "photo.png";
        QTest::newRow("replaced since") << "photo.png" << false << "replace" << "photo.png";
        QTest::newRow("swapped for a link") << "photo.png" << false << "link" << "photo.png";
    }
    void proposal()
    {
        QFETCH(QString, file);
        QFETCH(bool, reducedCopy);
        QFETCH(QString, change);
        QFETCH(QString, proposed);
        const QString name = path(file);
        // The bytes are no image; these rows turn only on names, the reduced flag and the change
        // made afterwards.
        QVERIFY(writeFile(name, "pixels"));
        // The identity is taken before any change, as it would be when the file was opened.
        const savetarget::SavedDocument document{name, identityOf(name), reducedCopy, QSize(720, 480)};
        if (change == "remove") {
            QVERIFY(QFile::remove(name));
        } else if (change == "replace") {
            // Removing first makes writeFile create a new file rather than rewrite the old one.
            QVERIFY(QFile::remove(name));
            QVERIFY(writeFile(name, "other pixels"));
        } else if (change == "link") {
            QVERIFY(QFile::remove(name));
            QVERIFY(QFile::link(path("other.png"), name));
        }
        // An empty proposal stays an empty QString; any other is a name in the test directory.
        QCOMPARE(savetarget::saveAsProposalInsteadOfSave(document), proposed.isEmpty() ? QString() : path(proposed));
    }

    // Only a link that leads nowhere is refused by name: the dialog has asked
    // about every name that stands for a file.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("linkTo"); // "" for no link
        QTest::addColumn<bool>("refused");
        QTest::newRow("existing file") << "photo.png" << "" << false;
        QTest::newRow("new name") << "new.png" << "" << false;
        QTest::newRow("link to a file") << "link.png" << "other.png" << false;
        QTest::newRow("link that leads nowhere") << "link.png" << "gone.png" << true;
    }
    void refusedNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, linkTo);
        QFETCH(bool, refused);
        // A link is made only for the rows that name a target.
        if (!linkTo.isEmpty())
            QVERIFY(QFile::link(path(linkTo), path(file)));
        const QString why = savetarget::refusedSaveName(path(file));
        QCOMPARE(!why.isEmpty(), refused);
        if (refused)
            QCOMPARE(why, QString("%1 is a link to %2, which does not exist. Choose another name.")
                              .arg(path(file), path(linkTo)));
    }

    void writers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("writable");
        QTest::newRow("png") << "a.png" << true;
        // Suffixes are matched whatever their case.
        QTest::newRow("JPG in capitals") << "a.JPG" << true;
        QTest::newRow("bmp") << "a.bmp" << true;
        QTest::newRow("gif: read only") << "a.gif" << false;
        QTest::newRow("no suffix") << "a" << false;
        // A name ending in a dot has an empty suffix, for which no writer exists.
        QTest::newRow("a dot alone") << "a." << false;
        QTest::newRow("unknown suffix") << "a.xyz" << false;
    }
    void writers()
    {
        QFETCH(QString, file);
        QFETCH(bool, writable);
        QCOMPARE(savetarget::hasWriterFor(file), writable);
    }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this file.
QTEST_MAIN(TestSaveTarget)
#include "tst_savetarget.moc"
