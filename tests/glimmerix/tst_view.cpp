// The View menu in the real window: its entries, keys and enabled states; which
// zoom a picture opens at; the message bar after a reduced Open and its "Edit at
// Full Size"; the remembered choice to open big pictures at full size; effects
// and Save at full size; the title naming the file.

#include "editortest.h"
#include "photofixtures.h"
#include "reference.h"
#include "testimages.h"

#include <QAction>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

class TestView : public EditorTest
{
    Q_OBJECT

    QTemporaryDir dir;

    QString picture(const QString &name, int width, int height, quint32 seed = 1)
    {
        const QString file = dir.filePath(name);
        if (!testimages::photoLikeImage(width, height, seed).save(file))
            qFatal("cannot write the fixture %s", qPrintable(file));
        return file;
    }


    // The zoom as the status bar shows it.
    QString zoomShown() const
    {
        for (const QLabel *label : window->statusBar()->findChildren<QLabel *>())
            if (label->text().endsWith(" %"))
                return label->text();
        return QString();
    }

    QImage document() const { return *probe->curImage(); }

    static void setOpenFullSize(bool on) { QSettings().setValue("view/openBigPicturesAtFullSize", on); }

    // The window takes the keys once it is active again after a dialog.
    void activate()
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        setOpenFullSize(false);
        startEditor(Window::Shown);
    }

    void cleanup()
    {
        finishEditor();
        setOpenFullSize(false);
    }

    void entriesAndKeys_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QList<QKeySequence>>("keys");
        QTest::newRow("zoom in") << "Zoom &In"
                                 << (QKeySequence::keyBindings(QKeySequence::ZoomIn)
                                     << QKeySequence(Qt::CTRL | Qt::Key_Equal));
        QTest::newRow("zoom out") << "Zoom &Out" << QKeySequence::keyBindings(QKeySequence::ZoomOut);
        QTest::newRow("actual size") << "&Actual Size" << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_0)};
        QTest::newRow("fit") << "&Fit to Window" << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_F)};
    }
    // The zoom entries, with their keys, act only once a picture is open; no key
    // of theirs is taken by another entry.
    void entriesAndKeys()
    {
        QFETCH(QString, entry);
        QFETCH(QList<QKeySequence>, keys);
        QAction *action = viewEntry(entry);
        QCOMPARE(action->shortcuts(), keys);
        QVERIFY(!action->isEnabled());
        for (QAction *other : window->findChildren<QAction *>())
            if (other != action)
                for (const QKeySequence &key : keys)
                    QVERIFY2(!other->shortcuts().contains(key), qPrintable(other->text()));
        openDiscarding(picture("small.png", 60, 40));
        QVERIFY(action->isEnabled());
        QVERIFY(!viewEntry("Open Big Pictures at Full Size")->isChecked());
    }

    // Zoom In and Out walk the ladder up to 1600 % and down to 5 %, where they
    // stop; the keys act on the window; the status bar shows the zoom.
    void zoomingThroughTheLadder()
    {
        openDiscarding(picture("small.png", 60, 40));
        QCOMPARE(zoomShown(), QString("100 %"));
        activate();
        QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(probe->view()->zoom(), 1.5);
        QCOMPARE(zoomShown(), QString("150 %"));
        while (viewEntry("Zoom &In")->isEnabled())
            viewEntry("Zoom &In")->trigger();
        QCOMPARE(probe->view()->zoom(), 16.0);
        QCOMPARE(zoomShown(), QString("1600 %"));
        QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(probe->view()->zoom(), 1.0);
        while (viewEntry("Zoom &Out")->isEnabled())
            viewEntry("Zoom &Out")->trigger();
        QCOMPARE(probe->view()->zoom(), 0.05);
        QCOMPARE(zoomShown(), QString("5.0 %"));
        // The document never changes with the zoom, nor do its status texts.
        QCOMPARE(document().size(), QSize(60, 40));
        QCOMPARE(probe->labelIm()->pixmap().toImage(), document());
        QVERIFY(!probe->isModified());
        QCOMPARE(probe->status(), QString("Image was Opened"));
    }

    // A picture the window shows whole opens at 100 % with the label showing the
    // document; a reduced one too, with the message bar; a later effect keeps
    // the zoom the user chose.
    void smallAndReducedPicturesOpenAtActualSize()
    {
        openDiscarding(picture("small.png", 300, 200));
        QCOMPARE(probe->view()->zoom(), 1.0);
        QVERIFY(!probe->view()->fits());
        QCOMPARE(probe->labelIm()->pixmap().toImage(), document());
        QVERIFY(probe->reducedBar()->isHidden());
        QCOMPARE(window->windowTitle(), QString("small.png[*] — Glimmerix"));
        QVERIFY(!window->isWindowModified());

        viewEntry("Zoom &Out")->trigger();
        probe->run("median");
        QCOMPARE(probe->view()->zoom(), 0.6667);
        QVERIFY(window->isWindowModified());
        QCOMPARE(probe->labelIm()->pixmap().toImage(), document());

        openDiscarding(picture("holiday.png", 1536, 1024));
        QCOMPARE(document().size(), QSize(768, 512));
        QCOMPARE(probe->view()->zoom(), 1.0);
        QVERIFY(probe->reducedBar()->isVisible());
        QCOMPARE(probe->reducedBar()->text(),
                 QString("holiday.png is shown reduced from 1536 x 1024 to 768 x 512. Saving keeps 768 x 512."));
        QCOMPARE(probe->reducedBar()->actionButton()->text(), QString("Edit at Full Size"));
        QCOMPARE(probe->status(), QString("Image was Opened"));
        // The bar closes with its own button, and the window no longer makes room for it.
        probe->reducedBar()->closeButton()->click();
        QVERIFY(probe->reducedBar()->isHidden());
    }

    // "Edit at Full Size" opens the same file again at its full size, unchanged and
    // fitted to the window; effects then work on every pixel, exactly, and Save
    // writes the full size with the photo's metadata.
    void editAtFullSize()
    {
        const QString file = dir.filePath("camera.jpg");
        QVERIFY(photofixtures::writePhoto(file, testimages::photoLikeImage(1600, 1200, 3)));
        openDiscarding(file);
        QCOMPARE(document().size(), QSize(768, 576));
        // After an effect, the question about the changes comes first.
        probe->run("median");
        driver->press(QMessageBox::Discard);
        probe->reducedBar()->actionButton()->click();
        QCOMPARE(probe->curFile(), file);
        QCOMPARE(document().size(), QSize(1600, 1200));
        QVERIFY(!probe->isModified());
        QVERIFY(probe->reducedBar()->isHidden());
        QVERIFY(probe->view()->fits());
        QVERIFY(viewEntry("&Fit to Window")->isChecked());
        QVERIFY(probe->view()->zoom() < 1.0);
        QCOMPARE(probe->labelIm()->pixmap().toImage(), document());
        const auto *area = window->findChild<QScrollArea *>();
        QTRY_VERIFY(!area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible());

        const QImage before = document();
        probe->run("median");
        COMPARE_IMAGES(document(), reference::median(before, 3));
        QVERIFY(probe->view()->fits());

        probe->run("saveIm");
        QCOMPARE(probe->status(), QString("Image was Saved"));
        QCOMPARE(QImage(file).size(), QSize(1600, 1200));
        const photofixtures::ReadBack saved = photofixtures::readBack(file);
        QVERIFY(saved.readable);
        QCOMPARE(saved.exifText("Exif.Image.Model"), QString("GX-1"));
        QCOMPARE(saved.exifNumber("Exif.Photo.PixelXDimension"), 1600L);
        QCOMPARE(window->windowTitle(), QString("camera.jpg[*] — Glimmerix"));
        QVERIFY(!window->isWindowModified());
    }

    // Fit to Window follows the window's size; a zoom of the user's ends it.
    void fittingFollowsTheWindow()
    {
        setOpenFullSize(true);
        finishEditor();
        startEditor(Window::Shown);
        QVERIFY(viewEntry("Open Big Pictures at Full Size")->isChecked());
        openDiscarding(picture("big.png", 3000, 2000));
        QCOMPARE(document().size(), QSize(3000, 2000));
        QVERIFY(probe->reducedBar()->isHidden());
        QVERIFY(probe->view()->fits());
        // The window grows for the picture, and the fitting follows.
        const auto *area = window->findChild<QScrollArea *>();
        QTRY_VERIFY(area->viewport()->height() > 300);
        QTRY_COMPARE(probe->view()->zoom(), probe->view()->zoomFitting(QSize(3000, 2000)));
        QTRY_VERIFY(probe->view()->displayIsComplete());
        const double fitted = probe->view()->zoom();
        window->resize(window->width() - 200, window->height() - 100);
        QTRY_VERIFY(probe->view()->zoom() < fitted);
        QTRY_VERIFY(probe->view()->displayedSize().width() <= area->viewport()->width()
                    && probe->view()->displayedSize().height() <= area->viewport()->height());
        QVERIFY(!area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible());

        activate();
        QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier);
        QVERIFY(!probe->view()->fits());
        QVERIFY(!viewEntry("&Fit to Window")->isChecked());
        QCOMPARE(zoomShown(), QString("100 %"));
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(probe->view()->fits());
    }

    // The choice is kept in the settings, and a new window starts with it.
    void openFullSizeIsRemembered()
    {
        QAction *entry = viewEntry("Open Big Pictures at Full Size");
        QVERIFY(!entry->isChecked());
        entry->trigger();
        QCOMPARE(QSettings().value("view/openBigPicturesAtFullSize").toBool(), true);
        finishEditor();
        startEditor(Window::Shown);
        QVERIFY(viewEntry("Open Big Pictures at Full Size")->isChecked());
        openDiscarding(picture("wide.png", 1000, 300));
        QCOMPARE(document().size(), QSize(1000, 300));
        QVERIFY(!probe->isModified());
        viewEntry("Open Big Pictures at Full Size")->trigger();
        QCOMPARE(QSettings().value("view/openBigPicturesAtFullSize").toBool(), false);
    }

    // The title names no file before one is open.
    void titleWithoutFile()
    {
        QCOMPARE(window->windowTitle(), QString("Glimmerix"));
        QVERIFY(window->windowFilePath().isEmpty());
    }
};

QTEST_MAIN(TestView)
#include "tst_view.moc"
