// A whole picture file read as a value: the same pixels as the image reader of
// the file's name gives, and a name that another thread swaps for a named pipe
// again and again while it is read never makes a read wait.

#include "picturefile.h"
#include "testimages.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

class TestPictureFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

private slots:
    // The suffix's reader where it can read the bytes, else the content decides:
    // as QImageReader does for a name, also for a file whose suffix lies.
    void readsAsTheReaderOfItsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "a.png" << QByteArray("png");
        QTest::newRow("jpeg") << "a.jpg" << QByteArray("jpg");
        QTest::newRow("bmp") << "a.bmp" << QByteArray("bmp");
        QTest::newRow("png named .jpg") << "png.jpg" << QByteArray("png");
        QTest::newRow("bmp without suffix") << "bitmap" << QByteArray("bmp");
        QTest::newRow("webp") << "a.webp" << QByteArray("webp");
        QTest::newRow("ppm") << "a.ppm" << QByteArray("ppm");
    }
    void readsAsTheReaderOfItsName()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        const QString file = dir.filePath(name);
        QVERIFY(testimages::photoLikeImage(33, 21, 7).save(file, format.constData()));
        pictureio::PictureFile read;
        QString why;
        QCOMPARE(pictureio::readPictureFile(file, read, &why), pictureio::Outcome::Done);
        QImageReader byName(file);
        byName.setAutoTransform(true);
        const QImage expected = byName.read();
        QVERIFY(!expected.isNull());
        QCOMPARE(read.picture.format(), expected.format());
        QCOMPARE(read.picture, expected);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing" << "%1 does not exist.";
        QTest::newRow("named pipe") << "pipe" << "%1 is not a regular file.";
        QTest::newRow("folder") << "folder" << "%1 is not a regular file.";
        QTest::newRow("text") << "text" << "Unsupported image format";
    }
    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString file = dir.filePath("refused-" + kind + ".png");
        if (kind == "pipe")
            QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(file));
        else if (kind == "text") {
            QFile text(file);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a picture");
        }
        pictureio::PictureFile read;
        QString why;
        QCOMPARE(pictureio::readPictureFile(file, read, &why), pictureio::Outcome::Failed);
        QCOMPARE(why, reason.contains("%1") ? reason.arg(file) : reason);
        QVERIFY(read.picture.isNull());
    }

    // A picture file swapped again and again for a named pipe, by another thread,
    // while it is read: every read ends, with the picture or with a refusal, and
    // no pipe is ever waited for.
    void pipeSwappedInWhileReading()
    {
        const QString file = dir.filePath("swapped.png");
        const QString picture = dir.filePath("swapped-picture.png");
        const QString pipe = dir.filePath("swapped-pipe.png");
        const QImage expected = testimages::photoLikeImage(40, 30, 4);
        QVERIFY(expected.save(picture));
        std::atomic<bool> done {false};
        std::thread swapper([&] {
            const QByteArray target = QFile::encodeName(file);
            const QByteArray link = QFile::encodeName(picture);
            const QByteArray fifo = QFile::encodeName(pipe);
            for (int round = 0; !done; ++round) {
                ::unlink(fifo.constData());
                if (round % 2) {
                    ::mkfifo(fifo.constData(), 0600);
                    ::rename(fifo.constData(), target.constData());
                } else {
                    ::link(link.constData(), fifo.constData());
                    ::rename(fifo.constData(), target.constData());
                }
            }
        });
        int pictures = 0;
        int refusals = 0;
        for (int i = 0; i < 400; ++i) {
            pictureio::PictureFile read;
            QString why;
            const pictureio::Outcome outcome = pictureio::readPictureFile(file, read, &why);
            if (outcome == pictureio::Outcome::Done) {
                COMPARE_IMAGES(read.picture.convertToFormat(expected.format()), expected);
                ++pictures;
            } else {
                ++refusals;
            }
        }
        done = true;
        swapper.join();
        QCOMPARE(pictures + refusals, 400);
    }
};

QTEST_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
