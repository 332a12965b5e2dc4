// The live preview in the real window: a changed value shows the reference
// form's picture for it and leaves the document, its totals, the parameters of
// other tabs, the modified flag, the history and the status bar alone; Apply
// takes a complete preview without computing again, and one still computing as
// its own computation; every other change ends it; the tabs and values without
// a preview; the remembered choice.

#include "editortest.h"
#include "reference.h"
#include "sharpen.h"
#include "testimages.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QUrl>

#include <functional>

namespace {

using Reference = std::function<QImage(const QImage &picture, double koefg)>;

// Holds one data row of previewedTabs: the spin box to change, the value it gets, the Apply button
// to click, and a function that computes the expected picture independently from the document
// before the change and the rotation total.
struct PreviewedTab
{
    const char *box;
    // Passed through setBox, so an integer box gets it truncated: 5 stays 5, but 1.5 would become
    // 1.
    double value;
    const char *apply;
    QString applied; // the status text of its Apply
    // Receives the document as it was before the change and koefg as it was then; rows that do not
    // rotate ignore koefg.
    Reference reference;
};

} // namespace

// Registers the reference function type with Qt's meta-type system, since PreviewedTab carries
// one.
Q_DECLARE_METATYPE(Reference)

class TestPreview : public EditorTest
{
    Q_OBJECT

    QTemporaryDir dir;

    // Writes a photo-like fixture of the given size with seed 7 into the temporary folder and
    // returns its path; reusing a name overwrites the earlier file.
    QString picture(const QString &name, int width, int height)
    {
        const QString file = dir.filePath(name);
        // qFatal stops the whole run, because every later check would compare against a picture
        // that is not there.
        if (!testimages::photoLikeImage(width, height, 7).save(file))
            qFatal("cannot write the fixture %s", qPrintable(file));
        return file;
    }


    // Selects the tab by its visible title; if two tabs shared a title, the last match would win.
    void showTab(const QString &title)
    {
        QTabWidget *tabs = probe->tabWidget();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == title)
                tabs->setCurrentIndex(i);
        // Fails when no tab carries the title, since the current tab then keeps its own text.
        QCOMPARE(tabs->tabText(tabs->currentIndex()), title);
    }

    void setBox(const char *name, double value)
    {
        // Any box that is not a QSpinBox is taken to be a QDoubleSpinBox; setValue reaches the
        // editor as a change of value, which is what starts a preview.
        QAbstractSpinBox *box = probe->spinBox(name);
        if (auto *integer = qobject_cast<QSpinBox *>(box))
            integer->setValue(int(value));
        else
            qobject_cast<QDoubleSpinBox *>(box)->setValue(value);
    }

    // What the label paints: the preview while one shows, else the document.
    QImage painted() const
    {
        const QImage grabbed = probe->view()->grab().toImage();
        const QSize shown = probe->view()->displayedSize();
        // The picture sits centred in the label, so a 96 x 72 picture on a 400 x 300 label starts
        // at (152, 114).
        const QPoint topLeft((grabbed.width() - shown.width()) / 2, (grabbed.height() - shown.height()) / 2);
        // Conversion to RGB32 lets comparisons ignore alpha and the grabbed format.
        return grabbed.copy(QRect(topLeft, shown)).convertToFormat(QImage::Format_RGB32);
    }

    // A copy of the current document, made by dereferencing curImage, so it stays unchanged when
    // the editor later alters its own picture.
    QImage document() const { return *probe->curImage(); }
    QUndoStack *history() const { return window->findChild<QUndoStack *>(); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Test mode sends standard locations to test folders, so settings written by the editor
        // stay out of the user's own.
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        // Removing the key gives each test the entry's starting state, which rememberedChoice
        // checks is on.
        QSettings().remove("view/livePreview");
        startEditor(Window::Shown);
    }

    void cleanup() { finishEditor(); }

    void previewedTabs_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<PreviewedTab>("previewed");
        QTest::newRow("harshness") << "Harshness"
                                   << PreviewedTab{"spinBoxH", 1.5, "butH", "Image was Sharped",
                                                   [](const QImage &p, double) {
                                                       // Sharpening subtracts a blur of sigma
                                                       // effects::sharpenBlurSigma at strength 1.5, the
                                                       // row's value.
                                                       return reference::sharpen(
                                                           p, reference::gaussBlur(p, effects::sharpenBlurSigma), 1.5);
                                                   }};
        QTest::newRow("median") << "Median Filtration"
                                << PreviewedTab{"spinBoxM", 5, "butM", "Image was Medianed",
                                                [](const QImage &p, double) { return reference::median(p, 5); }};
        QTest::newRow("gauss") << "Gauss Filtration"
                               << PreviewedTab{"spinBoxF1", 2.25, "butF1", "Image was Gaussed",
                                               [](const QImage &p, double) { return reference::gaussBlur(p, 2.25); }};
        QTest::newRow("rotation") << "Rotation"
                                  << PreviewedTab{"spinBoxG1", 30, "butG1", "Image was Rotated",
                                                  [](const QImage &p, double koefg) {
                                                      // The box holds the new total angle: after Apply,
                                                      // koefg is 30, not 10 + 30.
                                                      return reference::rotateAboutCentre(p, 30, koefg);
                                                  }};
        QTest::newRow("waves") << "Transversal-longitudinal Waves"
                               << PreviewedTab{"spinBoxW1", 12.5, "butW", "Image was Waved",
                                               [](const QImage &p, double) { return reference::waves(p, 12.5, 4); }};
    }

    // A changed value shows the reference's picture for it and touches nothing of
    // the document; Apply then takes it as it is, with the texts of an Apply.
    void previewedTabs()
    {
        QFETCH(QString, tab);
        QFETCH(PreviewedTab, previewed);
        openDiscarding(picture("photo.png", 96, 72));
        // Applying 10 first makes koefg nonzero, so the reference is checked against a real
        // earlier total.
        if (tab == "Rotation") { // a total to go on from
            showTab("Rotation");
            setBox("spinBoxG1", 10);
            probe->button("butG1")->click();
        }
        showTab(tab);
        if (tab == "Transversal-longitudinal Waves") // the amplitude alone previews nothing
            setBox("spinBoxW2", 4);
        const QImage before = document();
        const double koefg = probe->koefg();
        const double gau = probe->gau();
        const bool modified = probe->isModified();
        const int steps = history()->count();
        const QString status = probe->status();
        // Counts the editor's own computations; the count must not move when Apply takes a
        // complete preview.
        const int computations = probe->computationsStarted();

        setBox(previewed.box, previewed.value);
        // The preview is computed asynchronously, so the test polls until the label shows it.
        QTRY_VERIFY(probe->view()->showsPreview());
        const QImage expected = previewed.reference(before, koefg);
        COMPARE_IMAGES(probe->preview()->result(), expected);
        QCOMPARE(painted(), expected.convertToFormat(QImage::Format_RGB32));
        bool indicated = false;
        // The status bar shows the previewed tab as "Preview: " followed by its title, in a label
        // of its own, beside the unchanged status text.
        for (const QLabel *label : window->statusBar()->findChildren<QLabel *>())
            indicated = indicated || label->text() == "Preview: " + tab;
        QVERIFY(indicated);
        // A picture on the screen only.
        QVERIFY(document() == before);
        QCOMPARE(probe->labelIm()->pixmap().toImage(), before);
        QCOMPARE(probe->koefg(), koefg);
        QCOMPARE(probe->koefp(), 100.0);
        // Only the Gauss tab's value is kept in gau while it previews; every other tab leaves gau
        // as it was.
        QCOMPARE(probe->gau(), tab == "Gauss Filtration" ? 2.25 : gau);
        QCOMPARE(probe->isModified(), modified);
        QCOMPARE(history()->count(), steps);
        QCOMPARE(probe->status(), status);

        probe->button(previewed.apply)->click();
        // An unchanged count shows that Apply used the finished preview instead of computing
        // again.
        QCOMPARE(probe->computationsStarted(), computations);
        COMPARE_IMAGES(document(), expected);
        QCOMPARE(probe->status(), previewed.applied);
        QVERIFY(probe->isModified());
        // Apply adds exactly one undo step, the same as an Apply without a preview.
        QCOMPARE(history()->count(), steps + 1);
        QVERIFY(!probe->view()->showsPreview());
        if (tab == "Rotation")
            QCOMPARE(probe->koefg(), 30.0);
        // Undo gives the picture before.
        history()->undo();
        QVERIFY(document() == before);
    }

    // Apply before the preview is known to be complete waits for its computation
    // as its own (no other is started), and gives the same picture.
    void applyDuringPreview()
    {
        openDiscarding(picture("big.png", 760, 570));
        showTab("Median Filtration");
        const QImage before = document();
        const int computations = probe->computationsStarted();
        const int previews = probe->preview()->computationsStarted();
        setBox("spinBoxM", 5);
        QVERIFY(!probe->preview()->isComplete());
        probe->button("butM")->click();
        // One preview computation ran, and the editor counts it as its own single computation.
        QCOMPARE(probe->preview()->computationsStarted(), previews + 1);
        QCOMPARE(probe->computationsStarted(), computations + 1);
        COMPARE_IMAGES(document(), reference::median(before, 5));
        QCOMPARE(probe->status(), QString("Image was Medianed"));
    }

    // Each other change ends the preview: the document shows again.
    void endings_data()
    {
        QTest::addColumn<QString>("ending");
        for (const char *ending : {"tab", "escape", "menu command", "undo", "open", "save", "drop"})
            QTest::newRow(ending) << QString(ending);
    }
    void endings()
    {
        QFETCH(QString, ending);
        const QString file = picture("photo.png", 96, 72);
        openDiscarding(file);
        // Gives the "undo" row a step to take back.
        probe->run("grayworld"); // a step to undo
        showTab("Gauss Filtration");
        setBox("spinBoxF1", 3.0);
        QTRY_VERIFY(probe->view()->showsPreview());
        if (ending == "tab") {
            showTab("Rotation");
        } else if (ending == "escape") {
            // The key click only reaches a window that is active.
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_Escape);
        } else if (ending == "menu command") {
            probe->run("linear");
        } else if (ending == "undo") {
            history()->undo();
        } else if (ending == "open") {
            // Discarding and then cancelling the file dialog leaves the document open, yet the
            // preview must still end.
            driver->press(QMessageBox::Discard).cancelFile();
            probe->run("openIm");
        } else if (ending == "save") {
            driver->chooseFile(dir.filePath("saved.png"));
            probe->run("saveImAs");
        } else if (ending == "drop") {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(file)});
            // A drop is only accepted after an accepted drag enter, so both events are sent in
            // that order.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window, &enter);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            driver->press(QMessageBox::Discard);
            QApplication::sendEvent(window, &drop);
            QVERIFY(drop.isAccepted());
            // Opening the dropped file completes later, so the test polls for its status text.
            QTRY_COMPARE(probe->status(), QString("Image was Opened"));
        }
        QVERIFY(!probe->view()->showsPreview());
        QVERIFY(!probe->preview()->isActive());
        QCOMPARE(painted(), document().convertToFormat(QImage::Format_RGB32));
    }

    // No preview on the Zooming tab, for a wave length of 0, or with the entry off.
    void noPreview_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("box");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("livePreview");
        QTest::newRow("zooming, correct") << "Zooming" << "spinBoxG2" << 150.0 << true;
        QTest::newRow("zooming, another") << "Zooming" << "spinBoxG" << 50.0 << true;
        // Only spinBoxW2 changes here, so the wave length stays at 0 and nothing can be previewed.
        QTest::newRow("wave length 0") << "Transversal-longitudinal Waves" << "spinBoxW2" << 5.0 << true;
        QTest::newRow("entry off") << "Median Filtration" << "spinBoxM" << 7.0 << false;
    }
    void noPreview()
    {
        QFETCH(QString, tab);
        QFETCH(QString, box);
        QFETCH(double, value);
        QFETCH(bool, livePreview);
        openDiscarding(picture("photo.png", 96, 72));
        if (!livePreview)
            viewEntry("Live &Preview")->trigger();
        QCOMPARE(viewEntry("Live &Preview")->isChecked(), livePreview);
        showTab(tab);
        const int previews = probe->preview()->computationsStarted();
        setBox(qPrintable(box), value);
        // Gives a preview that was wrongly started time to begin, so the unchanged count means
        // something.
        QTest::qWait(50);
        QCOMPARE(probe->preview()->computationsStarted(), previews);
        QVERIFY(!probe->view()->showsPreview());
    }

    // The entry starts checked and is remembered.
    void rememberedChoice()
    {
        QVERIFY(viewEntry("Live &Preview")->isChecked());
        viewEntry("Live &Preview")->trigger();
        // Turning the entry off is written to the settings at once, before the editor closes.
        QCOMPARE(QSettings().value("view/livePreview").toBool(), false);
        finishEditor();
        startEditor(Window::Shown);
        QVERIFY(!viewEntry("Live &Preview")->isChecked());
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
