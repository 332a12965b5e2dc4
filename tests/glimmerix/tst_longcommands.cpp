// Long commands in the real window: on a big picture an effect, a Save and an
// Open show a progress dialog, and its Cancel leaves the document (and the file
// on disk) exactly as before; a command that runs to its end after the dialog
// showed gives the same picture as without one; at editing size no dialog shows.

#include "editortest.h"
#include "testimages.h"

#include "gauss.h"
#include "pictureio.h"
#include "progress.h"
#include "resample.h"
#include "stretch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Everything a cancelled command must leave as it was.
struct DocumentSnapshot
{
    QImage picture;
    qint64 pictureKey = 0;
    QImage shown;
    double koefp = 0;
    double koefg = 0;
    bool modified = false;
    int steps = 0;
    int stepIndex = 0;
    QString file;
};

// The factor that takes the 768 x 576 fixture to the big picture, 11520 x 8640
// (about 100 megapixels): long enough for every slow effect to outlast the
// dialog's delay by far on any machine.
constexpr double bigPercent = 1500;

QByteArray contentsOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLongCommands : public EditorTest
{
    Q_OBJECT

private slots:
    void init() { startEditor(Window::Shown); }
    void cleanup() { finishEditor(); }

    void noDialogAtEditingSize_data();
    void noDialogAtEditingSize();
    void cancelledEffectChangesNothing_data();
    void cancelledEffectChangesNothing();
    void completedEffectAfterTheDialog_data();
    void completedEffectAfterTheDialog();
    void cancelledSaveKeepsTheOldFile();
    void cancelledOpenKeepsTheDocument();
    void entriesDisabledWhileWorkShows_data();
    void entriesDisabledWhileWorkShows();
    void closingDuringWorkCancelsItThenCloses();
    void refusedReductionLeavesNoProgressDialog();
    void cancelledOpenReturnsFromAReadThatCannotStop();

private:
    QTemporaryDir dir;

    // The entries that start commands, as the user sees them: the File, Edit and
    // Effects menus and the Apply buttons. Each is named with its state.
    QStringList commandEntries() const
    {
        QStringList entries;
        for (QAction *menu : window->menuBar()->actions())
            if (menu->menu())
                entries << QString("%1 %2").arg(menu->text(), menu->isEnabled() ? "on" : "off");
        for (const char *name : {"butH", "butM", "butF1", "butG1", "butG", "butG2", "butW"})
            entries << QString("%1 %2").arg(name, probe->button(name)->isEnabled() ? "on" : "off");
        return entries;
    }
    // The View menu changes only the display: it stays on.
    static QStringList allEntries(const char *state)
    {
        QStringList entries;
        for (const char *name : {"&File", "&Edit", "&View", "&Effects", "butH", "butM", "butF1", "butG1",
                                 "butG", "butG2", "butW"})
            entries << QString("%1 %2").arg(name, QString(name) == "&View" ? "on" : state);
        return entries;
    }

    QUndoStack *history() const { return window->findChild<QUndoStack *>(); }

    QString smallPicture()
    {
        const QString file = dir.filePath("small.png");
        if (!QFile::exists(file) && !testimages::photoLikeImage(768, 576, 5).save(file))
            qFatal("cannot write the fixture %s", qPrintable(file));
        return file;
    }

    // The small fixture opened and resampled up, as a user makes a big picture.
    void openBigPicture()
    {
        openDiscarding(smallPicture());
        setParameter("inputzoo", bigPercent);
        probe->run("zoom2");
        QCOMPARE(probe->curImage()->width(), 768 * int(bigPercent) / 100);
    }

    void setParameter(const char *slot, double value)
    {
        if (qstrcmp(slot, "inputmed") == 0)
            QVERIFY(QMetaObject::invokeMethod(window, slot, Q_ARG(int, int(value))));
        else
            QVERIFY(QMetaObject::invokeMethod(window, slot, Q_ARG(double, value)));
    }

    DocumentSnapshot snapshot() const
    {
        DocumentSnapshot now;
        now.picture = *probe->curImage();
        now.pictureKey = probe->curImage()->cacheKey();
        now.shown = probe->image()->toImage();
        now.koefp = probe->koefp();
        now.koefg = probe->koefg();
        now.modified = probe->isModified();
        now.steps = history()->count();
        now.stepIndex = history()->index();
        now.file = probe->curFile();
        return now;
    }

    void compareWith(const DocumentSnapshot &before)
    {
        const DocumentSnapshot now = snapshot();
        // The very picture as before, not a copy that looks the same.
        QCOMPARE(now.pictureKey, before.pictureKey);
        QCOMPARE(now.picture.constBits(), before.picture.constBits());
        QCOMPARE(now.picture.size(), before.picture.size());
        COMPARE_IMAGES(now.shown, before.shown);
        QCOMPARE(now.koefp, before.koefp);
        QCOMPARE(now.koefg, before.koefg);
        QCOMPARE(now.modified, before.modified);
        QCOMPARE(now.steps, before.steps);
        QCOMPARE(now.stepIndex, before.stepIndex);
        QCOMPARE(now.file, before.file);
    }
};

void TestLongCommands::noDialogAtEditingSize_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<double>("value");
    QTest::newRow("median 9") << "median" << "inputmed" << 9.0;
    QTest::newRow("gauss 5.0") << "gauss" << "inputgau" << 5.0;
    QTest::newRow("harshness 3.0") << "harshnes" << "inputsha" << 3.0;
    QTest::newRow("rotation 30") << "rotate" << "inputrot" << 30.0;
    QTest::newRow("zoom 150") << "zoom" << "inputzoo" << 150.0;
    QTest::newRow("resample 50") << "zoom2" << "inputzoo" << 50.0;
    QTest::newRow("waves 10") << "waves" << "inputwadl" << 10.0;
    QTest::newRow("gray world") << "grayworld" << QString() << 0.0;
    QTest::newRow("linear") << "linear" << QString() << 0.0;
    QTest::newRow("channel") << "inchannel" << QString() << 0.0;
}

void TestLongCommands::noDialogAtEditingSize()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // This is a property of the product's speed: a sanitizer's build runs several
    // times slower, and beside other tests an effect may outlast the dialog's delay.
    QSKIP("the time an effect takes is the product's only without a sanitizer");
#endif
    QFETCH(QString, slot);
    QFETCH(QString, parameter);
    QFETCH(double, value);
    openDiscarding(smallPicture());
    if (!parameter.isEmpty())
        setParameter(qPrintable(parameter), value);
    setParameter("inputwaam", 5);
    const qint64 before = probe->curImage()->cacheKey();
    probe->run(qPrintable(slot));
    QVERIFY(probe->curImage()->cacheKey() != before);
    QCOMPARE(driver->progressLabels, QStringList());
}

void TestLongCommands::cancelledEffectChangesNothing_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("cancelAt");
    QTest::addColumn<bool>("saved");

    QTest::newRow("median 9, at once") << "median" << "inputmed" << 9.0 << "Median" << 0 << false;
    QTest::newRow("median 9, saved document") << "median" << "inputmed" << 9.0 << "Median" << 0 << true;
    QTest::newRow("rotation, at once") << "rotate" << "inputrot" << 30.0 << "Rotation" << 0 << false;
    // The first pass has made its result the working image by then.
    QTest::newRow("gauss, in its second pass") << "gauss" << "inputgau" << 5.0 << "Gauss" << 55 << false;
    // The blur has run to its end and marked the document modified by then.
    QTest::newRow("harshness, in the sharpening") << "harshnes" << "inputsha" << 1.0 << "Harshness" << 70 << true;
    QTest::newRow("channel, in the green") << "inchannel" << QString() << 0.0 << "Channel" << 40 << false;
}

void TestLongCommands::cancelledEffectChangesNothing()
{
    QFETCH(QString, slot);
    QFETCH(QString, parameter);
    QFETCH(double, value);
    QFETCH(QString, name);
    QFETCH(int, cancelAt);
    QFETCH(bool, saved);

    openBigPicture();
    if (QTest::currentTestFailed())
        return;
    if (saved) {
        // Saved as a plain bitmap, which is quick: the document is unmodified.
        QFile::remove(dir.filePath("big.bmp"));
        driver->chooseFile(dir.filePath("big.bmp"));
        QVERIFY(probe->runForResult("saveImAs"));
        QVERIFY(!probe->isModified());
    }
    if (!parameter.isEmpty())
        setParameter(qPrintable(parameter), value);
    const DocumentSnapshot before = snapshot();
    const int dialogsBefore = driver->progressLabels.size();

    driver->cancelProgress(cancelAt);
    probe->run(qPrintable(slot));

    QCOMPARE(driver->progressLabels.mid(dialogsBefore), QStringList{QString("Applying %1...").arg(name)});
    compareWith(before);
    QCOMPARE(probe->status(), QString("%1 was cancelled").arg(name));
    // Undo goes back past the resampling as if nothing had happened since.
    if (!saved) {
        history()->undo();
        QCOMPARE(probe->curImage()->size(), QSize(768, 576));
    }
}

void TestLongCommands::completedEffectAfterTheDialog_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("status");
    QTest::newRow("gauss 5.0, two passes") << "gauss" << "Image was Gaussed";
    QTest::newRow("channel, three stretches") << "inchannel" << "Image was Channel Extensioned";
}

void TestLongCommands::completedEffectAfterTheDialog()
{
    QFETCH(QString, slot);
    QFETCH(QString, status);
    openBigPicture();
    if (QTest::currentTestFailed())
        return;
    setParameter("inputgau", 5.0);
    const QImage before = *probe->curImage();
    const int dialogsBefore = driver->progressLabels.size();

    probe->run(qPrintable(slot));

    QCOMPARE(driver->progressLabels.size(), dialogsBefore + 1);
    QCOMPARE(probe->status(), status);
    QVERIFY(probe->isModified());
    const QImage expected = slot == "gauss" ? effects::gaussBlur(before, 5.0) : effects::channelStretch(before);
    QCOMPARE(probe->curImage()->size(), expected.size());
    for (int y = 0; y < expected.height(); ++y) {
        if (std::memcmp(probe->curImage()->constScanLine(y), expected.constScanLine(y), expected.bytesPerLine()) != 0)
            QFAIL(qPrintable(QString("row %1 differs").arg(y)));
    }
    COMPARE_IMAGES(probe->image()->toImage(), expected);
}

void TestLongCommands::cancelledSaveKeepsTheOldFile()
{
    openBigPicture();
    if (QTest::currentTestFailed())
        return;
    const QString file = probe->curFile();
    const QByteArray old = contentsOf(file);
    QVERIFY(!old.isEmpty());
    const DocumentSnapshot before = snapshot();
    QVERIFY(before.modified);
    const int dialogsBefore = driver->progressLabels.size();
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

    // Saved over the opened file; encoding 100 megapixels as PNG takes seconds.
    driver->cancelProgress();
    QVERIFY(!probe->runForResult("saveIm"));

    QCOMPARE(driver->progressLabels.mid(dialogsBefore), QStringList{"Saving small.png..."});
    QCOMPARE(probe->status(), QString("Saving was cancelled"));
    compareWith(before);
    QVERIFY(contentsOf(file) == old);
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

void TestLongCommands::cancelledOpenKeepsTheDocument()
{
    openBigPicture();
    if (QTest::currentTestFailed())
        return;
    // A big photo.
    const QString big = dir.filePath("big.jpg");
    QVERIFY(QImageWriter(big).write(*probe->curImage()));
    // Back at the opened state, the document is unmodified: no question.
    history()->undo();
    QVERIFY(!probe->isModified());
    const DocumentSnapshot before = snapshot();
    const int dialogsBefore = driver->progressLabels.size();

    // Decoding it takes about half a second here, near the dialog's delay: the
    // read is held back (until it is asked to stop) so that the dialog surely shows.
    pictureio::setReadBeginsHook([](const QString &) {
        for (int i = 0; i < 500 && !effects::stopRequested(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    driver->chooseFile(big);
    driver->cancelProgress();
    probe->run("openIm");
    pictureio::setReadBeginsHook(nullptr);

    QCOMPARE(driver->progressLabels.mid(dialogsBefore), QStringList{"Opening big.jpg..."});
    QCOMPARE(probe->status(), QString("Opening was cancelled"));
    compareWith(before);
    QCOMPARE(probe->curImage()->size(), QSize(768, 576));

    // Not cancelled, the same file opens, reduced to the editing size.
    driver->chooseFile(big);
    probe->run("openIm");
    QCOMPARE(probe->curFile(), big);
    const QSize bigSize(768 * int(bigPercent) / 100, 576 * int(bigPercent) / 100);
    QCOMPARE(probe->curImage()->size(),
             effects::resampledSize(bigSize, effects::wholePercent(76800.0 / bigSize.width())));
    QCOMPARE(probe->status(), QString("Image was Opened"));
}

void TestLongCommands::entriesDisabledWhileWorkShows_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("run to its end") << false;
    QTest::newRow("cancelled") << true;
}

void TestLongCommands::entriesDisabledWhileWorkShows()
{
    QFETCH(bool, cancel);
    openBigPicture();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(commandEntries(), allEntries("on"));
    QStringList whileShown;
    driver->whenProgressShows = [&](QProgressDialog *) { whileShown = commandEntries(); };
    if (cancel)
        driver->cancelProgress();
    setParameter("inputmed", 9);
    probe->run("median");

    QCOMPARE(whileShown, allEntries("off"));
    QCOMPARE(commandEntries(), allEntries("on"));
    QCOMPARE(probe->status(), cancel ? QString("Median was cancelled") : QString("Image was Medianed"));
}

void TestLongCommands::closingDuringWorkCancelsItThenCloses()
{
    openBigPicture();
    if (QTest::currentTestFailed())
        return;
    const DocumentSnapshot before = snapshot();
    QVERIFY(before.modified);
    driver->whenProgressShows = [this](QProgressDialog *) { window->close(); };
    // Then the question about unsaved changes, as any close of a modified document.
    driver->press(QMessageBox::Cancel);
    setParameter("inputmed", 9);
    probe->run("median");

    compareWith(before);
    QCOMPARE(probe->status(), QString("Median was cancelled"));
    QTRY_COMPARE(driver->pendingAnswers(), 0);
    QCOMPARE(driver->lastSeen().text, QString("The document has been modified."));
    // Cancel in the question keeps the window; Discard in the next one closes it.
    QVERIFY(window->isVisible());
    driver->whenProgressShows = nullptr;
    driver->press(QMessageBox::Discard);
    window->close();
    QVERIFY(!window->isVisible());
}

void TestLongCommands::refusedReductionLeavesNoProgressDialog()
{
    // Too wide to be reduced to the editing size (a whole percent of 0), and long
    // enough to read that the progress dialog comes up.
    const QString pano = dir.filePath("pano.png");
    {
        QImage wide(80000, 1300, QImage::Format_RGB32);
        for (int y = 0; y < wide.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(wide.scanLine(y));
            for (int x = 0; x < wide.width(); ++x)
                line[x] = qRgb(x * 7 + y, x ^ y, y * 3 + x / 5);
        }
        QImageWriter writer(pano);
        writer.setCompression(0);
        QVERIFY(writer.write(wide));
    }
    bool progressUnderTheBox = true;
    driver->chooseFile(pano).then([&](QWidget *box) {
        progressUnderTheBox = false;
        for (QProgressDialog *progress : window->findChildren<QProgressDialog *>())
            progressUnderTheBox = progressUnderTheBox || progress->isVisible();
        static_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    probe->run("openIm");

    QCOMPARE(driver->lastSeen().text, QString("Damn! Image is too big or too small to Zoom!"));
    QVERIFY(!progressUnderTheBox);
    QCOMPARE(probe->curFile(), pano);
    QCOMPARE(probe->curImage()->size(), QSize(80000, 1300));
    if (driver->progressLabels.isEmpty())
        QSKIP("the file was read before the progress dialog's delay: nothing could outlive it");
}

// A read that sits in a call that cannot be stopped (here a hook that ignores the
// stop for seconds): Cancel returns at once, the document stays, and the read's
// late result is thrown away.
void TestLongCommands::cancelledOpenReturnsFromAReadThatCannotStop()
{
    openDiscarding(smallPicture());
    const DocumentSnapshot before = snapshot();
    const QString other = dir.filePath("other.png");
    QVERIFY(testimages::photoLikeImage(64, 48, 6).save(other));
    auto readEnded = std::make_shared<std::atomic<bool>>(false);
    pictureio::setReadBeginsHook([readEnded](const QString &) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        *readEnded = true;
    });
    driver->chooseFile(other);
    driver->cancelProgress();
    probe->run("openIm");
    const bool endedBeforeOpenReturned = *readEnded;
    pictureio::setReadBeginsHook(nullptr);

    QVERIFY(!endedBeforeOpenReturned);
    QCOMPARE(probe->status(), QString("Opening was cancelled"));
    compareWith(before);
    // The read goes on by itself and ends; nothing of it reaches the document.
    QTRY_VERIFY_WITH_TIMEOUT(*readEnded, 20000);
    QTest::qWait(50);
    compareWith(before);
    // The next Open works as ever.
    driver->chooseFile(other);
    probe->run("openIm");
    QCOMPARE(probe->curFile(), other);
}

QTEST_MAIN(TestLongCommands)
#include "tst_longcommands.moc"
