// The editor window's file commands: Open (and opening from outside or by a
// drop), Save, Save As, Exit and the question about unsaved changes.

#include "mainwindow.h"

#include "alpha.h"
#include "effecthistory.h"
#include "fileformats.h"
#include "longwork.h"
#include "mainwindow_shared.h"
#include "messagebar.h"
#include "picturefile.h"
#include "pictureview.h"
#include "resample.h"
#include "savechoice.h"
#include "windowsizer.h"

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include <memory>
#include <new>

using editorwindow::showBox;
using editorwindow::statusTimeout;
using editorwindow::widestOpenedImage;

namespace {

// The local picture file that a drag carries first, or nothing when it carries
// none (text, a remote address, a file that is no picture).
QString droppedPictureFile(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return QString();
    const QUrl first = data->urls().first();
    if (!first.isLocalFile())
        return QString();
    const QString fileName = first.toLocalFile();
    return pictureio::isPictureFile(fileName) ? fileName : QString();
}

} // namespace

// ---------------------------------------------------------------------------
// Open

void MainWindow::openIm()
{
    endPreview();
    if (!takesCommands() || (isModified && !maybeSave()))
        return;

    // A file that does not load is told and another may be chosen; the open
    // document is replaced only once a file has loaded, so a bad file, a Cancel
    // or a cancelled retry keeps it as it was.
    const QString filters = fileformats::openFilters().join(";;");
    QString fileName = QFileDialog::getOpenFileName(this, QString(), QString(), filters);
    while (!fileName.isEmpty() && openNamedFile(fileName) == pictureio::Outcome::Failed)
        fileName = QFileDialog::getOpenFileName(this, QString(), QString(), filters);
}

void MainWindow::openFromOutside(const QString &fileName, OpenedSize size)
{
    openNamedFile(QFileInfo(fileName).absoluteFilePath(), size);
}

// The message bar's button: the file reduced on opening is opened again at its
// full size, after the question about unsaved changes.
void MainWindow::editAtFullSize()
{
    if (!takesCommands() || (isModified && !maybeSave()))
        return;
    openNamedFile(reducedFrom, OpenedSize::Full);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!takesCommands() || droppedPictureFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString fileName = droppedPictureFile(event->mimeData());
    if (!takesCommands() || fileName.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opened once the drop has ended: the question and the boxes are modal, and
    // the program the file came from waits until its drop is done.
    QMetaObject::invokeMethod(this, [this, fileName] {
        endPreview();
        if (!takesCommands() || (isModified && !maybeSave()))
            return;
        openNamedFile(fileName);
    }, Qt::QueuedConnection);
}

// Opens a file whose name is known already: no file dialog. The file is read
// (off the GUI thread) and a picture too wide for editing is reduced (unless it
// is opened at full size) before the document is replaced, so that a bad file or
// a Cancel keeps the document as it was. A file that does not load is told.
pictureio::Outcome MainWindow::openNamedFile(const QString &fileName, OpenedSize size)
{
    if (!takesCommands())
        return pictureio::Outcome::Stopped;
    // What the reading gives. A Cancel returns at once, even from a library call
    // that cannot be stopped: the reading then ends by itself, and its result is
    // thrown away with the last reference to it.
    struct Reading
    {
        pictureio::PictureFile file;
        QString whyNot;
        pictureio::Outcome outcome = pictureio::Outcome::Stopped;
    };
    const auto reading = std::make_shared<Reading>();
    pictureio::PictureFile &file = reading->file;
    QString &whyNot = reading->whyNot;
    QPixmap pixmap;
    QImage working;
    bool reductionRefused = false;
    const bool keepsFullSize =
        size == OpenedSize::Full || (size == OpenedSize::AsChosen && openFullSizeAct->isChecked());
    pictureio::Outcome outcome;
    {
        LongWork work(this, tr("Opening %1...").arg(QFileInfo(fileName).fileName()));
        outcome = pictureio::Outcome::Stopped;
        if (work.runAbandoningOnCancel([reading, fileName] {
                reading->outcome = pictureio::readPictureFile(fileName, reading->file, &reading->whyNot);
            }))
            outcome = reading->outcome;
        if (outcome == pictureio::Outcome::Done) {
            // The display is made first and the working image from it, in the display's format.
            const QColorSpace colorSpace = file.picture.colorSpace();
            try {
                pixmap = QPixmap::fromImage(std::move(file.picture));
            } catch (const std::bad_alloc &) {
                pixmap = QPixmap();
            }
            if (pixmap.isNull()) {
                whyNot = "There is not enough memory to hold the picture.";
                outcome = pictureio::Outcome::Failed;
            } else {
                working = pixmap.toImage();
                if (working.colorSpace() != colorSpace)
                    working.setColorSpace(colorSpace);
            }
        }
        if (outcome == pictureio::Outcome::Done && pixmap.width() > widestOpenedImage && !keepsFullSize) {
            // The zoom parameter stays what its boxes show: the reduction is the opening's own.
            const int koef = effects::wholePercent(76800.0 / pixmap.width());
            QImage smaller;
            work.beginStage(tr("Reducing %1...").arg(QFileInfo(fileName).fileName()));
            if (effects::resampleAllowed(working.size(), koef)
                && !work.run([&] { smaller = effects::resample(working, koef); }))
                outcome = pictureio::Outcome::Stopped;
            reductionRefused = smaller.isNull();
            if (!reductionRefused) {
                if (smaller.colorSpace() != working.colorSpace())
                    smaller.setColorSpace(working.colorSpace());
                working = smaller;
            }
        }
    } // the progress dialog goes before anything else shows

    switch (outcome) {
    case pictureio::Outcome::Done:
        // A picture kept at full size that the window cannot show whole opens
        // fitted to the window; every other one at 100 %.
        adoptPicture(fileName, pixmap, working, file.metadata, file.quality, file.sha256,
                     working.size() != pixmap.size(),
                     keepsFullSize && !sizer->showsWholePicture(working.size()));
        if (reductionRefused) {
            showBox("Damn! Image is too big or too small to Zoom!");
            statusBar()->showMessage(tr("Image wasn't Zoomed"), statusTimeout);
        }
        // What the file's metadata held beyond what is carried is named.
        if (file.metadata.leftOut().isEmpty())
            statusBar()->showMessage(tr("Image was Opened"), statusTimeout);
        else
            statusBar()->showMessage(tr("%1 without part of its metadata: %2")
                                         .arg(tr("Image was Opened"), file.metadata.leftOut()),
                                     statusTimeout);
        // Changes to this file that an editor left behind are offered now.
        if (!restoringJournal)
            offerJournals(fileName);
        break;
    case pictureio::Outcome::Failed:
        statusBar()->showMessage(tr("Image wasn't Opened!"), statusTimeout);
        showBox("Damn! File is incorrect!", QString(), whyNot);
        break;
    case pictureio::Outcome::Stopped:
        statusBar()->showMessage(tr("Opening was cancelled"), statusTimeout);
        break;
    }
    return outcome;
}

// Makes a picture read from fileName the document, with a new history: the old
// picture is released, the new one shown. A picture reduced on opening is not
// what the file holds: no state of its history counts as saved, and the message
// bar says so. The picture shows at 100 %, or fitted to the window.
void MainWindow::adoptPicture(const QString &fileName, const QPixmap &pixmap, const QImage &working,
                              const PhotoMetadata &metadata, int quality, const QByteArray &sha256,
                              bool reducedOnOpening, bool fitted)
{
    if (isOpened) {
        delete image;
        delete curImage;
        labelIm->clearPicture();
    }
    image = new QPixmap(pixmap);
    isOpened = true;
    curFile = fileName;
    savedFile = savetarget::identityOf(fileName);
    documentColorSpace = working.colorSpace();
    documentMetadata = metadata;
    documentQuality = quality;
    curImage = new QImage(working);
    isReducedCopy = reducedOnOpening;

    if (reducedOnOpening) {
        reducedFrom = fileName;
        const QString size = tr("%1 x %2");
        reducedBar->showMessage(tr("%1 is shown reduced from %2 to %3. Saving keeps %3.")
                                    .arg(QFileInfo(fileName).fileName(),
                                         size.arg(pixmap.width()).arg(pixmap.height()),
                                         size.arg(working.width()).arg(working.height())),
                                tr("Edit at Full Size"));
    } else {
        reducedBar->hide();
    }
    if (reducedOnOpening)
        *image = QPixmap::fromImage(*curImage);
    labelIm->showPicture(*image, fitted ? PictureView::Zoom::Fitted : PictureView::Zoom::ActualSize);
    showZoom();
    // The window is fitted once, to the picture as it ends up.
    fitWindowToPicture();

    showDocumentTitle();
    history->startNew(!reducedOnOpening);
    journal->opened(fileName, sha256, reducedOnOpening);

    koefp = 100.0;
    koefg = 0.0;
    spinBoxG2->setValue(100.0);
    spinBoxG1->setValue(0.0);
    // Setting the Rotation box back may have started a preview: the picture as opened shows.
    endPreview();

    repaint();
}

// ---------------------------------------------------------------------------
// Save and Save As

savetarget::SavedDocument MainWindow::savedDocument() const
{
    return {curFile, savedFile, isReducedCopy, curImage->size()};
}

bool MainWindow::saveIm()
{
    endPreview();
    if (refuseCommand("Damn! You forgot to open Image!!!", tr("Image wasn't Saved")))
        return false;
    if (curFile.isEmpty())
        return saveImAs();
    const QString proposal = savetarget::saveAsProposalInsteadOfSave(savedDocument());
    if (!proposal.isEmpty())
        return saveImAsProposing(proposal);
    return saveDocumentTo(curFile, documentQuality, tr("Image was Saved"), tr("Image wasn't Saved"));
}

bool MainWindow::saveImAs()
{
    return saveImAsProposing(QString());
}

// Save As, with the dialog starting at the proposed name (none: the dialog's own
// start). Once written, the chosen file is the document's file.
bool MainWindow::saveImAsProposing(const QString &proposal)
{
    endPreview();
    if (refuseCommand("Damn! You forgot to open Image!!!", tr("Image wasn't Saved Ass")))
        return false;
    const savechoice::Choice choice = savechoice::ask(this, proposal, curFile, documentQuality);
    const QString &fileName = choice.fileName;
    if (fileName.isEmpty())
        return false;

    const QString refused = savetarget::refusedSaveName(fileName);
    if (!refused.isEmpty()) {
        showSaveFailure(refused, tr("Image wasn't Saved Ass"));
        return false;
    }
    return saveDocumentTo(fileName, choice.quality, tr("Image was Saved Ass"),
                          tr("Image wasn't Saved Ass"));
}

// Writes the displayed picture to fileName (a JPEG or WebP at `quality`), off the
// GUI thread, and tells how it went: `saved` (with a note on a flattening and on
// metadata left out) once written, then fileName is the document's file; that the
// save was cancelled; or the failure in a box, with `notSaved` in the status bar.
bool MainWindow::saveDocumentTo(const QString &fileName, int quality, const QString &saved,
                                const QString &notSaved)
{
    // The display holds a picture with transparency premultiplied, which would
    // round the colours of its translucent pixels: such a picture is written
    // from the working image itself.
    QImage picture = effects::isTranslucent(*curImage) ? *curImage : image->toImage();
    keepColorSpace(picture);
    // A name that is a link is resolved once, now: the file it leads to is the
    // one written, and only while the name stands for what it does now.
    const QFileInfo named(fileName);
    const QString target = named.isSymLink() && named.exists() ? named.canonicalFilePath() : fileName;
    const savetarget::FileIdentity expected = savetarget::entryIdentityOf(target);
    QString error;
    pictureio::SaveNotes notes;
    const int writtenQuality = fileformats::writtenQuality(fileformats::formatOf(fileName), quality);
    QByteArray sha256;
    pictureio::Outcome outcome = pictureio::Outcome::Stopped;
    {
        // Encoding cannot tell how far it has come: the dialog shows that it is busy.
        LongWork work(this, tr("Saving %1...").arg(named.fileName()), false);
        try {
            work.run([&, metadata = documentMetadata] {
                outcome = pictureio::writePictureFile(target, picture, metadata, writtenQuality,
                                                      expected, &error, &notes, &sha256);
            });
        } catch (const std::bad_alloc &) {
            outcome = pictureio::Outcome::Failed;
            error = "There is not enough memory to save the picture.";
        }
    }
    // A Cancel pressed after the file was complete comes too late: it is saved.
    switch (outcome) {
    case pictureio::Outcome::Done:
        documentSavedAs(fileName, writtenQuality, sha256);
        showSaved(saved, notes);
        return true;
    case pictureio::Outcome::Stopped:
        statusBar()->showMessage(tr("Saving was cancelled"), statusTimeout);
        return false;
    case pictureio::Outcome::Failed:
        break;
    }
    showSaveFailure(error, notSaved);
    return false;
}

void MainWindow::showSaveFailure(const QString &why, const QString &notSaved)
{
    showBox("Damn! Image wasn't Saved!", QString(), why);
    statusBar()->showMessage(notSaved, statusTimeout);
}

// The success text of a save, whether the picture was flattened onto white, and
// what it left out when the metadata could not be kept.
void MainWindow::showSaved(const QString &saved, const pictureio::SaveNotes &notes)
{
    QString text = saved;
    if (!notes.flattened.isEmpty())
        text = tr("%1 on a white background (%2 keeps no transparency)").arg(text, notes.flattened);
    if (!notes.metadata.isEmpty())
        text = tr("%1 without its metadata: %2").arg(text, notes.metadata);
    statusBar()->showMessage(text, statusTimeout);
}

// After a save has written fileName (at `quality`, for a JPEG or WebP): later
// Saves write that file, which holds the document as it is now.
void MainWindow::documentSavedAs(const QString &fileName, int quality, const QByteArray &sha256)
{
    if (quality >= 1)
        documentQuality = quality;
    curFile = fileName;
    savedFile = savetarget::identityOf(fileName);
    isReducedCopy = false;
    history->markSaved();
    journal->saved(fileName, sha256, koefp, koefg);
    showDocumentTitle();
}

// The title names the document's file and marks unsaved changes, as desktop
// programs do: "holiday.jpg* — Glimmerix", or the program's name alone.
void MainWindow::showDocumentTitle()
{
    setWindowFilePath(curFile);
    setWindowTitle(curFile.isEmpty() ? QString("Glimmerix")
                                     : QString("%1[*] — Glimmerix").arg(QFileInfo(curFile).fileName()));
    setWindowModified(isModified);
}

// ---------------------------------------------------------------------------
// Exit and closing

void MainWindow::exit()
{
    endPreview();
    if (!takesCommands() || (isModified && !maybeSave()))
        return;
    showBox("Thank you for using my Program)) Goodbye!!", "Exit");
    exitConfirmed = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closed while long work runs: the work is cancelled, and the close goes on
    // once it has ended (see longWorkEnded).
    if (!takesCommands()) {
        closeAfterLongWork = true;
        LongWork::cancelRunning();
        event->ignore();
    } else if (exitConfirmed || !isModified || maybeSave()) {
        event->accept();
    } else {
        event->ignore();
    }
}

bool MainWindow::maybeSave()
{
    QMessageBox box;
    box.setText("The document has been modified.");
    box.setInformativeText("Do you want to save your changes?");
    box.setStandardButtons(QMessageBox::Save | QMessageBox::SaveAll | QMessageBox::Discard
                           | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return saveIm();
    case QMessageBox::SaveAll:
        return saveImAs();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}
