// The editor window's live preview: while "Live Preview" is on, a change of a
// parameter on the tab on top shows what that tab's Apply would give now, as a
// picture on the screen only; Apply then takes that very picture.

#include "mainwindow.h"

#include "effectpreview.h"
#include "gauss.h"
#include "median.h"
#include "pictureview.h"
#include "rotate.h"
#include "sharpen.h"
#include "waves.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>

#include <cmath>

namespace {

const char *const livePreviewKey = "view/livePreview";

// A parameter's value as it goes into a preview's key: every bit of it.
QString keyOf(double value)
{
    return QString::number(value, 'g', 17);
}

} // namespace

void MainWindow::createPreview()
{
    preview = new EffectPreview(this);

    livePreviewAct = new QAction(tr("Live &Preview"), this);
    livePreviewAct->setCheckable(true);
    livePreviewAct->setChecked(QSettings().value(livePreviewKey, true).toBool());
    livePreviewAct->setStatusTip(tr("Show what Apply would give while a parameter changes"));
    connect(livePreviewAct, &QAction::toggled, this, [this](bool on) {
        QSettings().setValue(livePreviewKey, on);
        if (on)
            updatePreview();
        else
            endPreview();
    });

    previewLabel = new QLabel;
    previewBusy = new QProgressBar;
    previewBusy->setRange(0, 0); // busy, with no share to show
    previewBusy->setMaximumSize(48, 12);
    previewBusy->setTextVisible(false);
    previewBusy->hide();
    connect(preview, &EffectPreview::busyChanged, previewBusy, &QWidget::setVisible);
    connect(preview, &EffectPreview::ready, this, [this](const QImage &picture) {
        labelIm->showPreview(QPixmap::fromImage(picture));
    });

    // After each box's own slot has stored the value; a box changes the preview
    // only while its tab is on top.
    const auto follow = [this](QWidget *tab) {
        return [this, tab] {
            if (tabWidget->currentWidget() == tab)
                updatePreview();
        };
    };
    connect(spinBoxH, &QDoubleSpinBox::valueChanged, this, follow(harshness));
    connect(spinBoxF1, &QDoubleSpinBox::valueChanged, this, follow(gaussfiltration));
    connect(spinBoxG1, &QDoubleSpinBox::valueChanged, this, follow(rotation));
    connect(spinBoxW1, &QDoubleSpinBox::valueChanged, this, follow(wave));
    connect(spinBoxW2, &QDoubleSpinBox::valueChanged, this, follow(wave));
    connect(spinBoxM, &QSpinBox::valueChanged, this, follow(medianfiltration));
    connect(tabWidget, &QTabWidget::currentChanged, this, [this] { endPreview(); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { endPreview(); });
}

// What the Apply of `tab` would compute now, from the picture as it is and the
// parameters as they are; an empty key where the tab has no preview (the
// Zooming tab, whose one value drives two commands) or Apply would refuse (a
// wave length of 0).
EffectPreview::Request MainWindow::previewRequest(const QWidget *tab) const
{
    EffectPreview::Request request;
    if (!isOpened || !curImage)
        return request;
    request.name = tabWidget->tabText(tabWidget->indexOf(const_cast<QWidget *>(tab)));
    request.source = *curImage;
    const QString picture = QString::number(curImage->cacheKey());
    if (tab == harshness) {
        const double strength = sha;
        request.key = QString("sharpen %1 of %2").arg(keyOf(strength), picture);
        request.compute = [strength](const QImage &source) {
            return effects::sharpen(source, effects::gaussBlur(source, effects::sharpenBlurSigma), strength);
        };
    } else if (tab == medianfiltration) {
        const int size = med;
        request.key = QString("median %1 of %2").arg(size).arg(picture);
        request.compute = [size](const QImage &source) { return effects::median(source, size); };
    } else if (tab == gaussfiltration) {
        const double sigma = gau;
        request.key = QString("gauss %1 of %2").arg(keyOf(sigma), picture);
        request.compute = [sigma](const QImage &source) { return effects::gaussBlur(source, sigma); };
    } else if (tab == rotation) {
        const double angle = rot;
        const double applied = koefg;
        request.key = QString("rotate %1 from %2 of %3").arg(keyOf(angle), keyOf(applied), picture);
        request.compute = [angle, applied](const QImage &source) {
            return effects::rotateAboutCentre(source, angle, applied);
        };
    } else if (tab == wave && wadl != 0.0 && !std::isnan(wadl)) {
        const double length = wadl;
        const double amplitude = waam;
        request.key = QString("waves %1 %2 of %3").arg(keyOf(length), keyOf(amplitude), picture);
        request.compute = [length, amplitude](const QImage &source) {
            return effects::waves(source, length, amplitude);
        };
    }
    if (request.key.isEmpty())
        request = EffectPreview::Request();
    return request;
}

// A parameter has changed: the preview of the tab on top follows it.
void MainWindow::updatePreview()
{
    if (!livePreviewAct->isChecked() || !takesCommands())
        return;
    EffectPreview::Request request = previewRequest(tabWidget->currentWidget());
    if (request.key.isEmpty()) {
        endPreview();
        return;
    }
    if (preview->isOf(request.key))
        return;
    previewLabel->setText(tr("Preview: %1").arg(request.name));
    preview->start(std::move(request));
}

// The picture shows the document again.
void MainWindow::endPreview()
{
    preview->end();
    labelIm->clearPreview();
    previewLabel->clear();
}

// The Apply of a previewed tab takes the preview when it is of the same
// parameters and picture: a complete one as it is, one still computing as this
// command's computation (with its progress dialog and Cancel). Otherwise the
// preview ends and the command computes as it would without one (false).
bool MainWindow::applyFromPreview(const QWidget *tab, const QString &name, const QString &status,
                                  const std::function<void()> &beforeCommit)
{
    const QString key = previewRequest(tab).key;
    if (key.isEmpty() || !preview->isOf(key) || (preview->isComplete() && preview->result().isNull())) {
        endPreview();
        return false;
    }
    EffectFrame::Command command(*effectFrame, name);
    QImage Temp = preview->result();
    if (!preview->isComplete() && !command.compute([&] { Temp = preview->waitFor(key); }))
        return true; // cancelled: the frame has put everything back, and said so
    endPreview();
    if (Temp.isNull())
        return false; // the computation gave nothing: the command computes as always
    if (beforeCommit)
        beforeCommit();
    commitEffect(Temp, status);
    return true;
}
