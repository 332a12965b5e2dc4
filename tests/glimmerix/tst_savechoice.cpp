// What the file commands ask: the name filters of the open and save dialogs,
// the suffix of the chosen filter added to a name without one, the quality of a
// JPEG or WebP file (asked in Save As, remembered, and kept by Save from the
// JPEG that was opened), and a translucent picture flattened onto white where
// the format keeps no transparency, with a word in the status bar.

#include "editortest.h"
#include "fileformats.h"
#include "jpegquality.h"
#include "savechoice.h"
#include "testimages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestSaveChoice : public EditorTest
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

    static int qualityOf(const QString &file)
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return -2;
        return jpegquality::estimate(in.readAll());
    }

    void open(const QString &file)
    {
        driver->chooseFile(file);
        probe->run("openIm");
        QCOMPARE(probe->curFile(), file);
    }

    // Answers the next file dialog with a name typed under the given filter.
    void chooseFileWithFilter(const QString &fileName, const QString &filter)
    {
        driver->then([fileName, filter](QWidget *dialog) {
            auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
            if (!fileDialog) {
                dialog->close();
                return;
            }
            fileDialog->selectNameFilter(filter);
            fileDialog->findChild<QLineEdit *>("fileNameEdit")->setText(fileName);
            static_cast<QDialog *>(fileDialog)->accept();
        });
    }

    // A fixture JPEG written by the IJG encoder at a quality.
    QString writeJpeg(const QString &name, int quality)
    {
        const QString file = path(name);
        QImageWriter writer(file, "jpg");
        writer.setQuality(quality);
        if (!writer.write(testimages::photoLikeImage(48, 32, 4)))
            qFatal("cannot write the fixture %s", qPrintable(file));
        return file;
    }

    // A picture with a transparent background and a translucent square.
    QString writeTranslucentPng(const QString &name)
    {
        QImage picture(20, 16, QImage::Format_ARGB32);
        picture.fill(qRgba(10, 20, 30, 0));
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 16; ++x)
                picture.setPixel(x, y, qRgba(0, 0, 200, 128));
        const QString file = path(name);
        if (!picture.save(file))
            qFatal("cannot write the fixture %s", qPrintable(file));
        return file;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(testimages::photoLikeImage(40, 30, 1).save(path("small.png")));
        QVERIFY(QFile::copy(QFINDTESTDATA("../data/badinputs/many-frames.gif"), path("animation.gif")));
        writeJpeg("photo.jpg", 80);
    }

    void init()
    {
        startEditor();
        savechoice::settings()->remove("save");
    }

    void cleanup()
    {
        finishEditor();
    }

    void openDialogOffersTheImagesFirst()
    {
        driver->cancelFile();
        probe->run("openIm");
        QCOMPARE(driver->fileFilters.size(), 1);
        const QStringList filters = driver->fileFilters.first();
        QCOMPARE(filters, fileformats::openFilters());
        QVERIFY(filters.first().startsWith("Images (*."));
        QCOMPARE(filters.last(), QString("All Files (*)"));
        QCOMPARE(driver->selectedFileFilters.first(), filters.first());
    }

    // Save As offers one filter per writable format, the document's own selected
    // (PNG for a format without a writer).
    void saveDialogOffersTheWritableFormats_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("selected");
        QTest::newRow("png") << "small.png" << "PNG (*.png)";
        QTest::newRow("jpeg") << "photo.jpg" << "JPEG (*.jpg *.jpeg)";
        QTest::newRow("gif") << "animation.gif" << "PNG (*.png)";
    }
    void saveDialogOffersTheWritableFormats()
    {
        QFETCH(QString, opened);
        QFETCH(QString, selected);
        open(path(opened));
        driver->cancelFile();
        QVERIFY(!probe->runForResult("saveImAs"));
        QCOMPARE(driver->fileFilters.size(), 2);
        QCOMPARE(driver->fileFilters.last(), fileformats::saveFilters());
        QVERIFY(!driver->fileFilters.last().contains("All Files (*)"));
        QCOMPARE(driver->selectedFileFilters.last(), selected);
    }

    // A name typed without a suffix gets the chosen filter's.
    void suffixOfTheChosenFilterAdded_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("jpeg") << "JPEG (*.jpg *.jpeg)" << "picture" << "picture.jpg";
        QTest::newRow("bmp") << "BMP (*.bmp)" << "picture" << "picture.bmp";
        QTest::newRow("tiff") << "TIFF (*.tiff *.tif)" << "picture" << "picture.tiff";
        QTest::newRow("own suffix kept") << "BMP (*.bmp)" << "picture.png" << "picture.png";
    }
    void suffixOfTheChosenFilterAdded()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QTemporaryDir saveDir;
        open(path("small.png"));
        chooseFileWithFilter(saveDir.filePath(typed), filter);
        QVERIFY(probe->runForResult("saveImAs"));
        QCOMPARE(QDir(saveDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{written});
        QCOMPARE(probe->curFile(), saveDir.filePath(written));
        QCOMPARE(probe->status(), QString("Image was Saved Ass"));
        const QImage back(saveDir.filePath(written));
        QCOMPARE(back.size(), QSize(40, 30));
        QCOMPARE(driver->proposedQualities.size(), fileformats::takesQuality(fileformats::formatOf(written)) ? 1 : 0);
    }

    // The name with the suffix added is asked about when a file has it already.
    void fileOfTheSuffixedNameIsAskedAbout_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("replace") << true;
        QTest::newRow("keep") << false;
    }
    void fileOfTheSuffixedNameIsAskedAbout()
    {
        QFETCH(bool, replace);
        QTemporaryDir saveDir;
        const QString existing = saveDir.filePath("picture.png");
        QFile old(existing);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        old.close();
        open(path("small.png"));
        chooseFileWithFilter(saveDir.filePath("picture"), "PNG (*.png)");
        driver->press(replace ? QMessageBox::Yes : QMessageBox::No);
        QCOMPARE(probe->runForResult("saveImAs"), replace);
        QCOMPARE(driver->seen.last().kind, QString("box"));
        QVERIFY2(driver->seen.last().text.contains("picture.png already exists"),
                 qPrintable(driver->seen.last().text));
        QCOMPARE(QImage(existing).isNull(), !replace);
        QCOMPARE(QDir(saveDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"picture.png"});
    }

    // The quality is asked in Save As for JPEG and WebP, remembered for the next
    // Save As, and written.
    void qualityChosenInSaveAs()
    {
        QTemporaryDir saveDir;
        open(path("small.png"));
        driver->chooseFile(saveDir.filePath("first.jpg")).chooseQuality(55);
        QVERIFY(probe->runForResult("saveImAs"));
        QCOMPARE(qualityOf(saveDir.filePath("first.jpg")), 55);
        driver->chooseFile(saveDir.filePath("second.jpeg"));
        QVERIFY(probe->runForResult("saveImAs"));
        QCOMPARE(qualityOf(saveDir.filePath("second.jpeg")), 55);
        // A PNG document proposes the default; then what was chosen.
        QCOMPARE(driver->proposedQualities, (QList<int>{fileformats::defaultQuality, 55}));
        QCOMPARE(savechoice::settings()->value("save/jpegQuality").toInt(), 55);
        // Written where the next run of the program finds it.
        const auto written = savechoice::settings();
        QCOMPARE(written->status(), QSettings::NoError);
        QVERIFY2(QFile(written->fileName()).exists(), qPrintable(written->fileName()));
        QVERIFY(written->fileName().contains("/.qttest/")); // the tests' own place
        QSettings reread(written->fileName(), QSettings::IniFormat);
        QCOMPARE(reread.value("save/jpegQuality").toInt(), 55);

        // WebP remembers its own.
        driver->chooseFile(saveDir.filePath("third.webp")).chooseQuality(100);
        QVERIFY(probe->runForResult("saveImAs"));
        QCOMPARE(savechoice::settings()->value("save/webpQuality").toInt(), 100);
        QCOMPARE(savechoice::settings()->value("save/jpegQuality").toInt(), 55);
        // Quality 100 is WebP's lossless: the very pixels come back.
        QCOMPARE(QImage(saveDir.filePath("third.webp")).convertToFormat(QImage::Format_RGB32),
                 probe->curImage()->convertToFormat(QImage::Format_RGB32));

        // Cancelling the question cancels the save.
        driver->chooseFile(saveDir.filePath("fourth.jpg")).chooseQuality(0);
        QVERIFY(!probe->runForResult("saveImAs"));
        QVERIFY(!QFile::exists(saveDir.filePath("fourth.jpg")));
        QCOMPARE(probe->curFile(), saveDir.filePath("third.webp"));
    }

    // Save As proposes the picture's own quality where known, else the one
    // chosen last for the format, else the default.
    void qualityProposed_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<int>("remembered"); // 0: none
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("proposed");
        QTest::newRow("jpeg's own, none remembered") << "photo.jpg" << 0 << "a.jpg" << 80;
        QTest::newRow("jpeg's own before the remembered") << "photo.jpg" << 55 << "a.jpg" << 80;
        QTest::newRow("jpeg's own for webp") << "photo.jpg" << 55 << "a.webp" << 80;
        QTest::newRow("png, remembered") << "small.png" << 55 << "a.jpg" << 55;
        QTest::newRow("png, remembered for webp") << "small.png" << 40 << "a.webp" << 40;
        QTest::newRow("png, none") << "small.png" << 0 << "a.webp" << fileformats::defaultQuality;
    }
    void qualityProposed()
    {
        QFETCH(QString, opened);
        QFETCH(int, remembered);
        QFETCH(QString, target);
        QFETCH(int, proposed);
        if (remembered > 0)
            savechoice::settings()->setValue(target.endsWith(".webp") ? "save/webpQuality" : "save/jpegQuality",
                                             remembered);
        QTemporaryDir saveDir;
        open(path(opened));
        driver->chooseFile(saveDir.filePath(target));
        QVERIFY(probe->runForResult("saveImAs"));
        QCOMPARE(driver->proposedQualities, QList<int>{proposed});
        if (target.endsWith(".jpg"))
            QCOMPARE(qualityOf(saveDir.filePath(target)), proposed);
    }

    // Save writes a JPEG at the quality of the JPEG it was opened from, and one
    // whose quality is not known at the default; a later Save, at the quality
    // chosen in Save As.
    void qualityKeptBySave_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("expected");
        QTest::newRow("92") << 92 << 92;
        QTest::newRow("60") << 60 << 60;
        QTest::newRow("100") << 100 << 100;
        QTest::newRow("png opened") << 0 << fileformats::defaultQuality;
    }
    void qualityKeptBySave()
    {
        QFETCH(int, written);
        QFETCH(int, expected);
        QTemporaryDir saveDir;
        QString file = saveDir.filePath("photo.jpg");
        if (written > 0) {
            QImageWriter writer(file, "jpg");
            writer.setQuality(written);
            QVERIFY(writer.write(testimages::photoLikeImage(48, 32, 4)));
            QCOMPARE(qualityOf(file), written);
        } else {
            // A JPEG under a PNG's name has no quality the document knows of... a
            // PNG has none at all.
            file = saveDir.filePath("photo.png");
            QVERIFY(testimages::photoLikeImage(48, 32, 4).save(file));
        }
        open(file);
        probe->run("grayworld");
        if (written > 0) {
            QVERIFY(probe->runForResult("saveIm"));
            QCOMPARE(qualityOf(file), expected);
        } else {
            driver->chooseFile(saveDir.filePath("photo.jpg"));
            QVERIFY(probe->runForResult("saveImAs"));
            QCOMPARE(driver->proposedQualities, QList<int>{expected});
            QCOMPARE(qualityOf(saveDir.filePath("photo.jpg")), expected);
        }
        QCOMPARE(probe->status(), written > 0 ? QString("Image was Saved") : QString("Image was Saved Ass"));

        // Save As at another quality, then Save: that quality.
        driver->chooseFile(saveDir.filePath("other.jpg")).chooseQuality(33);
        QVERIFY(probe->runForResult("saveImAs"));
        probe->run("grayworld");
        QVERIFY(probe->runForResult("saveIm"));
        QCOMPARE(qualityOf(saveDir.filePath("other.jpg")), 33);
    }

    // A translucent picture saved in a format without transparency is flattened
    // onto white and the status bar says so; PNG keeps it; an opaque picture gets
    // the plain success text.
    void flattenedOntoWhiteWithAWord_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("translucent");
        QTest::addColumn<QString>("status");
        QTest::newRow("jpeg") << "flat.jpg" << true
                              << "Image was Saved Ass on a white background (JPEG keeps no transparency)";
        QTest::newRow("bmp") << "flat.bmp" << true
                             << "Image was Saved Ass on a white background (BMP keeps no transparency)";
        QTest::newRow("png") << "kept.png" << true << "Image was Saved Ass";
        QTest::newRow("opaque to jpeg") << "opaque.jpg" << false << "Image was Saved Ass";
    }
    void flattenedOntoWhiteWithAWord()
    {
        QFETCH(QString, target);
        QFETCH(bool, translucent);
        QFETCH(QString, status);
        QTemporaryDir saveDir;
        open(translucent ? writeTranslucentPng("translucent.png") : path("small.png"));
        driver->chooseFile(saveDir.filePath(target));
        QVERIFY(probe->runForResult("saveImAs"));
        QCOMPARE(probe->status(), status);
        const QImage back = QImage(saveDir.filePath(target)).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!back.isNull());
        if (!translucent)
            return;
        const bool kept = target.endsWith(".png");
        const int tolerance = target.endsWith(".jpg") ? 6 : 0;
        const auto near = [tolerance](QRgb actual, int red, int green, int blue) {
            return qAbs(qRed(actual) - red) <= tolerance && qAbs(qGreen(actual) - green) <= tolerance
                && qAbs(qBlue(actual) - blue) <= tolerance && qAlpha(actual) == 255;
        };
        if (kept) {
            QCOMPARE(back.pixel(0, 0), qRgba(0, 0, 0, 0));
            QCOMPARE(qAlpha(back.pixel(10, 8)), 128);
            return;
        }
        // The transparent background white, not the colour it hides.
        QVERIFY2(near(back.pixel(0, 0), 255, 255, 255), qPrintable(QString::number(back.pixel(0, 0), 16)));
        // Half blue over white: (c * 128 + 255 * 127 + 127) / 255 gives 127, 127, 227.
        QVERIFY2(near(back.pixel(10, 8), 127, 127, 227), qPrintable(QString::number(back.pixel(10, 8), 16)));
    }
};

QTEST_MAIN(TestSaveChoice)
#include "tst_savechoice.moc"
