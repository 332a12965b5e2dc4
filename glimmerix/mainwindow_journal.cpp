// The editor window's side of the journal: the changes that an editor which did
// not end normally left behind are offered, and restored by opening the file as
// it was opened then and applying the same effects with the same parameters.

#include "mainwindow.h"

#include "effecthistory.h"
#include "mainwindow_shared.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>
#include <QUndoStack>

using editorwindow::showBox;
using editorwindow::statusTimeout;

namespace {

QString effectCount(qsizetype count)
{
    return count == 1 ? QString("1 effect") : QString("%1 effects").arg(count);
}

// "Glimmerix closed before your changes to holiday.jpg were saved (3 effects, 10:42)"
QString closedBefore(const editjournal::Content &content)
{
    return QString("Glimmerix closed before your changes to %1 were saved (%2, %3)")
        .arg(QFileInfo(content.file).fileName(), effectCount(content.position),
             content.written.toLocalTime().toString("HH:mm"));
}

// Tells that a journal's file is gone or has changed: its changes cannot be
// rebuilt. Discard is all there is to do.
void tellCannotRestore(const editjournal::Content &content, bool gone)
{
    const QString name = QFileInfo(content.file).fileName();
    QMessageBox box;
    box.setText(QString("%1, but %2 %3: they cannot be restored.")
                    .arg(closedBefore(content), name, gone ? "is gone" : "has changed since"));
    box.setInformativeText(QDir::toNativeSeparators(content.file));
    box.setStandardButtons(QMessageBox::Discard);
    box.setDefaultButton(QMessageBox::Discard);
    box.exec();
}

} // namespace

void MainWindow::offerLeftJournals()
{
    offerJournals(QString());
}

// Offers the journals left behind, or only those of onlyFile (just opened).
void MainWindow::offerJournals(const QString &onlyFile)
{
    if (restoringJournal || !takesCommands())
        return;
    auto left = editjournal::takeLeftJournals(QFileInfo(journal->fileName()).absolutePath(),
                                              journal->fileName());
    for (auto &taken : left) {
        editjournal::LeftJournal &one = *taken;
        if (!one.readable) {
            showBox("Changes left behind by Glimmerix cannot be restored: their journal cannot be read. "
                    "It is set aside.",
                    QString(), QString("%1: %2.").arg(QDir::toNativeSeparators(one.fileName), one.why));
            editjournal::setAside(one);
            continue;
        }
        if (!onlyFile.isEmpty() && one.content.file != onlyFile)
            continue;
        if (!offerJournal(one))
            break;
    }
}

// Offers one journal; false when the user has chosen to keep the document open
// now (the other journals wait for another time).
bool MainWindow::offerJournal(editjournal::LeftJournal &left)
{
    const editjournal::Content &content = left.content;
    const QFileInfo file(content.file);
    if (!file.isFile() || file.size() != content.fileSize) {
        tellCannotRestore(content, !file.exists());
        editjournal::remove(left);
        return true;
    }

    QMessageBox box;
    box.setText(closedBefore(content) + ". Restore them?");
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Discard);
    box.button(QMessageBox::Yes)->setText("&Restore");
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    if (answer == QMessageBox::Discard) {
        editjournal::remove(left);
        return true;
    }
    if (answer != QMessageBox::Yes)
        return true; // closed without an answer: offered again another time

    if (isModified && !maybeSave())
        return false;
    switch (replayJournal(content)) {
    case Replay::Restored:
        editjournal::remove(left);
        break;
    case Replay::FileChanged:
        tellCannotRestore(content, false);
        editjournal::remove(left);
        break;
    case Replay::Stopped:
        break; // kept: it can be restored again
    }
    return true;
}

// Opens the journal's file as it was opened then and applies its steps, each
// as the effect's command does (with its progress and Cancel); then goes back as
// many steps as were undone. The document counts as unsaved.
MainWindow::Replay MainWindow::replayJournal(const editjournal::Content &content)
{
    restoringJournal = true;
    const pictureio::Outcome opened =
        openNamedFile(content.file, content.reduced ? OpenedSize::Reduced : OpenedSize::Full);
    restoringJournal = false;
    if (opened != pictureio::Outcome::Done)
        return Replay::Stopped;
    if (journal->content().sha256 != content.sha256)
        return Replay::FileChanged;
    // A file saved over the one opened is the picture with the totals it had then.
    koefp = content.koefp;
    koefg = content.koefg;
    journal->setOpenedTotals(koefp, koefg);

    // The parameters are the commands' own while they run, and what the boxes
    // show again afterwards.
    const double keptGau = gau, keptSha = sha, keptRot = rot, keptZoo = zoo, keptWaam = waam,
                 keptWadl = wadl;
    const int keptMed = med;
    restoringJournal = true;
    qsizetype done = 0;
    QString stopped;
    for (const editjournal::Step &step : content.steps) {
        if ((step.effect == editjournal::Effect::Zoom && step.other != koefp)
            || (step.effect == editjournal::Effect::Rotate && step.other != koefg)) {
            stopped = "The journal does not agree with the picture.";
            break;
        }
        if (!applyJournalStep(step)) {
            stopped = "Restoring was cancelled.";
            break;
        }
        ++done;
    }
    restoringJournal = false;
    gau = keptGau;
    sha = keptSha;
    rot = keptRot;
    zoo = keptZoo;
    waam = keptWaam;
    wadl = keptWadl;
    med = keptMed;

    if (done == content.steps.size()) {
        for (qsizetype undone = done - content.position; undone > 0 && history->undoStack()->canUndo(); --undone)
            history->undoStack()->undo();
    }
    history->markUnsaved();
    if (!content.savedTo.isEmpty() && QFileInfo(content.savedTo).isFile()) {
        // Save goes where the document was last saved, as it did before.
        curFile = content.savedTo;
        savedFile = savetarget::identityOf(content.savedTo);
        isReducedCopy = false;
        journal->setSavedTo(content.savedTo);
    }
    if (done < content.steps.size()) {
        statusBar()->showMessage(tr("%1 of %2 effects restored").arg(done).arg(content.steps.size()),
                                 statusTimeout);
        showBox(stopped, QString(),
                QString("%1 of the %2 effects were restored.").arg(done).arg(content.steps.size()));
        return Replay::Stopped;
    }
    statusBar()->showMessage(tr("Changes to %1 were restored").arg(QFileInfo(content.file).fileName()),
                             statusTimeout);
    return Replay::Restored;
}

// Applies one step of a journal through its effect's command; false when it was
// cancelled or could not be applied.
bool MainWindow::applyJournalStep(const editjournal::Step &step)
{
    const int before = journal->content().position;
    switch (step.effect) {
    case editjournal::Effect::Zoom:
        zoo = step.value;
        zoom();
        break;
    case editjournal::Effect::Resample:
        zoo = step.value;
        zoom2();
        break;
    case editjournal::Effect::Rotate:
        rot = step.value;
        rotate();
        break;
    case editjournal::Effect::Gauss:
        gau = step.value;
        gauss();
        break;
    case editjournal::Effect::Median:
        med = int(step.value);
        median();
        break;
    case editjournal::Effect::GrayWorld:
        grayworld();
        break;
    case editjournal::Effect::Sharpen:
        sha = step.value;
        harshnes();
        break;
    case editjournal::Effect::Waves:
        wadl = step.value;
        waam = step.other;
        waves();
        break;
    case editjournal::Effect::Linear:
        linear();
        break;
    case editjournal::Effect::Channel:
        inchannel();
        break;
    }
    return journal->content().position == before + 1;
}
