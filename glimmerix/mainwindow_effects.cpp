// The editor window's effect commands and parameter slots, and the document as
// the effect frame sees it.

#include "mainwindow.h"

#include "effecthistory.h"
#include "gauss.h"
#include "grayworld.h"
#include "mainwindow_shared.h"
#include "median.h"
#include "pictureview.h"
#include "resample.h"
#include "rotate.h"
#include "sharpen.h"
#include "stretch.h"
#include "waves.h"
#include "windowsizer.h"
#include "zoom.h"

#include <QLabel>
#include <QStatusBar>
#include <QVector>

#include <cmath>

using editorwindow::showBox;
using editorwindow::statusTimeout;

// ---------------------------------------------------------------------------
// The document as the effect frame sees it

DocumentState MainWindow::snapshot() const
{
    return DocumentState{*curImage, koefp, koefg};
}

void MainWindow::commit(const QString &name, DocumentState before, DocumentState after)
{
    history->record(name, std::move(before), std::move(after));
    journal->stepDone(journalStep);
}

void MainWindow::tellCancelled(const QString &name)
{
    statusBar()->showMessage(tr("%1 was cancelled").arg(name), statusTimeout);
}

void MainWindow::tellOutOfMemory(const QString &)
{
    const QString text = "There is not enough memory for this effect.";
    statusBar()->showMessage(text, statusTimeout);
    showBox(text);
}

// Undo, redo and a cancelled command: the picture, its display, the label's and
// the window's size and the zoom and rotation totals as they were. The
// parameters stay as they are.
void MainWindow::restore(const DocumentState &state)
{
    endPreview();
    *curImage = state.picture;
    koefp = state.koefp;
    koefg = state.koefg;
    showWorkingImage();
    fitWindowToPicture();
    repaint();
}

// ---------------------------------------------------------------------------
// The document's picture and its display

// The guard every effect starts with: while long work runs, refuses at once (the
// window takes one command at a time); with no image open, says so and refuses.
bool MainWindow::refuseWithoutImage()
{
    return refuseCommand("Damn! You forgot to open an Image!!!", r);
}

// An effect's result becomes the working image, with the document's colour
// profile. An effect that could not get the memory for its result gives none:
// then the working image stays, and the command ends without a step.
bool MainWindow::commitWorkingImage(QImage &result)
{
    if (result.isNull()) {
        effectFrame->outOfMemory();
        return false;
    }
    keepColorSpace(result);
    *curImage = result;
    return true;
}

// Attaches the opened file's colour profile; the pixels stay as they are. Done
// on a result before it is shared, this copies nothing.
void MainWindow::keepColorSpace(QImage &picture) const
{
    if (picture.colorSpace() != documentColorSpace)
        picture.setColorSpace(documentColorSpace);
}

// Rebuilds the display pixmap from the working image and shows it. The pixmap is
// made anew rather than converted in place: converting would first detach it
// from the label's copy, that is copy the old picture only to drop it. Where the
// display takes the working image's format, the pixmap shares its pixels.
void MainWindow::showWorkingImage()
{
    *image = QPixmap::fromImage(*curImage);
    labelIm->showPicture(*image);
}

// The window follows the picture as it shows: at the zoom in use, or (while it is
// fitted) at its own size, so that the window takes the room the picture can use.
void MainWindow::fitWindowToPicture(bool always)
{
    if (!isOpened)
        return;
    sizer->showPictureOfSize(labelIm->fits() ? curImage->size() : labelIm->displayedSize(), always);
}

// The tail of every effect: the result becomes the working image (already done
// for the effects that run through wash or extension), the document is modified,
// the display and the label follow, and the status bar tells.
void MainWindow::commitEffect(QImage &result, const QString &status)
{
    if (commitWorkingImage(result))
        showEffectResult(status);
}

void MainWindow::showEffectResult(const QString &status)
{
    effectFrame->pictureChanged();
    showWorkingImage();
    if (image->isNull()) {
        // No memory for the display: the command is taken back.
        effectFrame->outOfMemory();
        return;
    }
    fitWindowToPicture();
    statusBar()->showMessage(status, statusTimeout);
    // What changed is painted now: the picture and the status bar (the whole
    // window would cost several times as much; a window that grew repaints anyway).
    labelIm->repaint();
    statusBar()->repaint();
}

// ---------------------------------------------------------------------------
// Effects: each computes off the GUI thread from the working image as it stands
// and the parameters as they were when the command began.

void MainWindow::zoom()
{
    endPreview();
    if (refuseWithoutImage())
        return;
    journalStep = {editjournal::Effect::Zoom, zoo, koefp};
    EffectFrame::Command command(*effectFrame, tr("Zoom"));
    const double koef = zoo;
    const double applied = koefp;
    QImage Temp;
    if (!command.compute([&] { Temp = effects::zoomAboutCentre(*curImage, koef, applied); }))
        return;
    koefp = koef;
    commitEffect(Temp, tr("Image was Zoomed"));
}

void MainWindow::zoom2()
{
    endPreview();
    if (refuseWithoutImage())
        return;
    journalStep = {editjournal::Effect::Resample, zoo};
    EffectFrame::Command command(*effectFrame, tr("Resample"));
    const int koef = effects::wholePercent(zoo);
    QImage Temp;
    if (effects::resampleAllowed(curImage->size(), koef)
        && !command.compute([&] { Temp = effects::resample(*curImage, koef); }))
        return;
    if (Temp.isNull()) {
        showBox("Damn! Image is too big or too small to Zoom!");
        statusBar()->showMessage(tr("Image wasn't Zoomed"), statusTimeout);
        return;
    }
    koefp = koef;
    commitEffect(Temp, tr("Zoomed2"));
}

void MainWindow::rotate()
{
    if (refuseWithoutImage())
        return;
    journalStep = {editjournal::Effect::Rotate, rot, koefg};
    const double koef = rot;
    if (applyFromPreview(rotation, tr("Rotation"), tr("Image was Rotated"), [&] { koefg = koef; }))
        return;
    EffectFrame::Command command(*effectFrame, tr("Rotation"));
    const double applied = koefg;
    QImage Temp;
    if (!command.compute([&] { Temp = effects::rotateAboutCentre(*curImage, koef, applied); }))
        return;
    koefg = koef;
    commitEffect(Temp, tr("Image was Rotated"));
}

void MainWindow::gauss()
{
    if (refuseWithoutImage())
        return;
    journalStep = {editjournal::Effect::Gauss, gau};
    if (applyFromPreview(gaussfiltration, tr("Gauss"), tr("Image was Gaussed")))
        return;
    blur(gau);
}

// The blur in two passes, along the rows and then along the columns, each
// through wash into the working image.
void MainWindow::blur(double sigma)
{
    EffectFrame::Command command(*effectFrame, tr("Gauss"), effects::gaussPasses);
    const int N = effects::gaussHalfWidth(sigma);
    QVector<double> wind = effects::gaussWindow(sigma);
    QImage Temp;
    const int width = curImage->width();
    const int height = curImage->height();
    wash(&Temp, height, width, N, wind.data(), true);
    if (!command.cancelled())
        wash(&Temp, width, height, N, wind.data(), false);
    if (!command.cancelled())
        showEffectResult(tr("Image was Gaussed"));
}

// One pass of the Gaussian blur: convolves the working image into Temp along its
// rows (a) or columns, then makes Temp the working image. Cancelled, it changes
// nothing.
void MainWindow::wash(QImage *Temp, int koef1, int koef2, int N, double *wind, bool a)
{
    if (!curImage || !Temp || !wind)
        return;
    if (!effectFrame->compute([&] { effects::wash(*curImage, *Temp, koef1, koef2, N, wind, a); }))
        return;
    commitWorkingImage(*Temp);
}

void MainWindow::median()
{
    if (refuseWithoutImage())
        return;
    journalStep = {editjournal::Effect::Median, double(med)};
    if (applyFromPreview(medianfiltration, tr("Median"), tr("Image was Medianed")))
        return;
    EffectFrame::Command command(*effectFrame, tr("Median"));
    const int size = med;
    QImage Temp;
    if (command.compute([&] { Temp = effects::median(*curImage, size); }))
        commitEffect(Temp, tr("Image was Medianed"));
}

void MainWindow::grayworld()
{
    endPreview();
    if (refuseWithoutImage())
        return;
    journalStep = {editjournal::Effect::GrayWorld};
    EffectFrame::Command command(*effectFrame, tr("Gray World"));
    QImage Temp;
    if (command.compute([&] { Temp = effects::grayWorld(*curImage); }))
        commitEffect(Temp, tr("Image was Gray Worlded"));
}

// The difference from the picture blurred as the Gauss command blurs, at the
// sharpening's own sigma; the Gauss parameter stays what its box shows.
void MainWindow::harshnes()
{
    if (refuseWithoutImage())
        return;
    journalStep = {editjournal::Effect::Sharpen, sha};
    // Taken from the preview, the blur is told as when it runs here.
    const auto blurTold = [this] { statusBar()->showMessage(tr("Image was Gaussed"), statusTimeout); };
    if (applyFromPreview(harshness, tr("Harshness"), tr("Image was Sharped"), blurTold))
        return;
    EffectFrame::Command command(*effectFrame, tr("Harshness"), effects::sharpenPasses);
    const double koef = sha;
    const QImage unsharpened = *curImage;
    blur(effects::sharpenBlurSigma);
    QImage Temp;
    if (!command.cancelled() && command.compute([&] { Temp = effects::sharpen(unsharpened, *curImage, koef); }))
        commitEffect(Temp, tr("Image was Sharped"));
}

void MainWindow::waves()
{
    if (refuseWithoutImage())
        return;
    journalStep = {editjournal::Effect::Waves, wadl, waam};
    if (wadl == 0.0 || std::isnan(wadl)) {
        endPreview();
        showBox("Damn! Wawe length can't be 0!");
        statusBar()->showMessage(tr("Image wasn't Waved"), statusTimeout);
        return;
    }
    if (applyFromPreview(wave, tr("Waves"), tr("Image was Waved")))
        return;
    EffectFrame::Command command(*effectFrame, tr("Waves"));
    const double length = wadl;
    const double amplitude = waam;
    QImage Temp;
    if (command.compute([&] { Temp = effects::waves(*curImage, length, amplitude); }))
        commitEffect(Temp, tr("Image was Waved"));
}

void MainWindow::linear()
{
    endPreview();
    if (refuseWithoutImage())
        return;
    journalStep = {editjournal::Effect::Linear};
    EffectFrame::Command command(*effectFrame, tr("Linear"));
    QImage Temp;
    extension(&Temp, effects::StretchBrightness);
    if (!command.cancelled())
        showEffectResult(tr("Image was Lineal Extensioned"));
}

// The stretch of blue, green and red in turn.
void MainWindow::inchannel()
{
    endPreview();
    if (refuseWithoutImage())
        return;
    journalStep = {editjournal::Effect::Channel};
    EffectFrame::Command command(*effectFrame, tr("Channel"), effects::channelStretchPasses);
    QImage Temp;
    for (int i = effects::StretchBlue; i <= effects::StretchRed && !command.cancelled(); ++i)
        extension(&Temp, i);
    if (!command.cancelled())
        showEffectResult(tr("Image was Channel Extensioned"));
}

// One contrast stretch of the working image into Temp (see effects::extension),
// which then becomes the working image. Cancelled, it changes nothing.
void MainWindow::extension(QImage *Temp, int channels)
{
    if (!curImage || !Temp)
        return;
    if (!effectFrame->compute([&] { effects::extension(*curImage, *Temp, channels); }))
        return;
    commitWorkingImage(*Temp);
}

// ---------------------------------------------------------------------------
// Parameters: each stores its value and nothing else

void MainWindow::inputmed(int value)
{
    med = value;
}

void MainWindow::inputgau(double value)
{
    gau = value;
}

void MainWindow::inputsha(double value)
{
    sha = value;
}

void MainWindow::inputzoo(double value)
{
    zoo = value;
}

void MainWindow::inputrot(double value)
{
    rot = value;
}

void MainWindow::inputwaam(double value)
{
    waam = value;
}

void MainWindow::inputwadl(double value)
{
    wadl = value;
}
