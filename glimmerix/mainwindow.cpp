#include "mainwindow.h"

#include "effecthistory.h"
#include "gauss.h"
#include "longwork.h"
#include "mainwindow_shared.h"
#include "median.h"
#include "messagebar.h"
#include "pictureview.h"
#include "resample.h"
#include "rotate.h"
#include "sharpen.h"
#include "waves.h"
#include "windowsizer.h"
#include "zoom.h"

#include <QAction>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// The image reader refuses to decode more than this many megabytes (a 48-megapixel
// photo at 32 bits needs about 200).
constexpr int readerAllocationLimitMiB = 1024;

// The user's choice to open pictures wider than the editing width at full size.
const char *const openFullSizeKey = "view/openBigPicturesAtFullSize";

// A box with the range and step of an effect's parameter; its starting value is
// set where the box is built, after its connections.
QDoubleSpinBox *newDoubleSpinBox(const effects::Parameter<double> &parameter, const QString &suffix = QString())
{
    QDoubleSpinBox *box = new QDoubleSpinBox;
    box->setRange(parameter.minimum, parameter.maximum);
    box->setSingleStep(parameter.step);
    box->setSuffix(suffix);
    return box;
}

// Makes follower show every value that leader takes. A follower that already
// shows the value is left alone: the box the user is typing into gets its own
// value back through the other box, and setting it again would rewrite its text
// under the cursor (typing 250.5 would end as 250).
void mirrorZoomBox(QDoubleSpinBox *leader, QDoubleSpinBox *follower)
{
    QObject::connect(leader, &QDoubleSpinBox::valueChanged, follower, [follower](double value) {
        if (follower->value() != value)
            follower->setValue(value);
    });
}

// Adds the items of one parameter row: the push button takes the spare width.
void fillRow(QBoxLayout *row, std::initializer_list<QWidget *> items)
{
    for (QWidget *item : items)
        row->addWidget(item, qobject_cast<QPushButton *>(item) ? 8 : 0);
}

} // namespace

void editorwindow::showBox(const QString &text, const QString &title, const QString &informativeText)
{
    QMessageBox box;
    if (!title.isEmpty())
        box.setWindowTitle(title);
    box.setText(text);
    if (!informativeText.isEmpty())
        box.setInformativeText(informativeText);
    box.exec();
}

MainWindow::MainWindow()
    : QMainWindow(nullptr)
{
    QImageReader::setAllocationLimit(readerAllocationLimitMiB);

    isOpened = false;
    r = "You are so Inaccuratly...";

    window = new QWidget;
    tabWidget = new QTabWidget;
    labelIm = new PictureView;
    harshness = new QWidget;
    gaussfiltration = new QWidget;
    medianfiltration = new QWidget;
    zooming = new QWidget;
    rotation = new QWidget;
    wave = new QWidget;

    // Median
    lm = new QHBoxLayout;
    spinBoxM = new QSpinBox;
    butM = new QPushButton("&Apply");
    spinBoxM->setRange(effects::medianSize.minimum, effects::medianSize.maximum);
    spinBoxM->setSingleStep(effects::medianSize.step);
    spinBoxM->setValue(effects::medianSize.start);
    inputmed(effects::medianSize.start);
    fillRow(lm, {spinBoxM, new QLabel("[3; 5; 7; 9]"), butM});
    medianfiltration->setLayout(lm);

    // Gauss
    lf1 = new QHBoxLayout;
    spinBoxF1 = newDoubleSpinBox(effects::gaussSigma);
    butF1 = new QPushButton("&Apply");
    spinBoxF1->setValue(effects::gaussSigma.start);
    inputgau(effects::gaussSigma.start);
    fillRow(lf1, {spinBoxF1, new QLabel("[0.01,5.0]"), butF1});
    gaussfiltration->setLayout(lf1);

    // Rotation: steps of 1
    lg1 = new QHBoxLayout;
    spinBoxG1 = newDoubleSpinBox(effects::rotationDegrees, "'");
    butG1 = new QPushButton("&Apply");
    spinBoxG1->setValue(effects::rotationDegrees.start);
    inputrot(effects::rotationDegrees.start);
    fillRow(lg1, {spinBoxG1, new QLabel("[-180',180']"), butG1});
    rotation->setLayout(lg1);

    // Zooming: row "Another" above row "Correct"; the two boxes mirror each other
    lg0 = new QVBoxLayout;
    lg2 = new QHBoxLayout;
    spinBoxG2 = newDoubleSpinBox(effects::zoomPercent, "%");
    butG2 = new QPushButton("&Apply");
    inputzoo(effects::zoomPercent.start);
    fillRow(lg2, {new QLabel("Correct"), spinBoxG2, new QLabel("[1,10000]"), butG2});
    lg = new QHBoxLayout;
    spinBoxG = newDoubleSpinBox(effects::zoomPercent, "%");
    butG = new QPushButton("&Apply");
    mirrorZoomBox(spinBoxG2, spinBoxG);
    mirrorZoomBox(spinBoxG, spinBoxG2);
    spinBoxG2->setValue(effects::zoomPercent.start);
    fillRow(lg, {new QLabel("Another"), spinBoxG, new QLabel("[1,10000]"), butG});
    lg0->addLayout(lg);
    lg0->addLayout(lg2);
    zooming->setLayout(lg0);

    // Harshness
    lh = new QHBoxLayout;
    spinBoxH = newDoubleSpinBox(effects::sharpenStrength);
    butH = new QPushButton("&Apply");
    spinBoxH->setValue(effects::sharpenStrength.start);
    inputsha(effects::sharpenStrength.start);
    fillRow(lh, {spinBoxH, new QLabel("[0,3]"), butH});
    harshness->setLayout(lh);

    // Waves: the boxes allow up to 100 although their labels say 10
    lw0 = new QVBoxLayout;
    lw1 = new QHBoxLayout;
    lw2 = new QHBoxLayout;
    spinBoxW1 = newDoubleSpinBox(effects::waveLength);
    spinBoxW2 = newDoubleSpinBox(effects::waveAmplitude);
    butW = new QPushButton("&Apply");
    spinBoxW1->setValue(effects::waveLength.start);
    inputwadl(effects::waveLength.start);
    spinBoxW2->setValue(effects::waveAmplitude.start);
    inputwaam(effects::waveAmplitude.start);
    fillRow(lw1, {new QLabel("Wawe length"), spinBoxW1, new QLabel("[0,10]")});
    fillRow(lw2, {new QLabel("Amplituda"), spinBoxW2, new QLabel("[0,10]")});
    lw0->addLayout(lw1);
    lw0->addLayout(lw2);
    lw0->addWidget(butW, 8);
    wave->setLayout(lw0);

    tabWidget->addTab(harshness, "Harshness");
    tabWidget->addTab(medianfiltration, "Median Filtration");
    tabWidget->addTab(gaussfiltration, "Gauss Filtration");
    tabWidget->addTab(rotation, "Rotation");
    tabWidget->addTab(zooming, "Zooming");
    tabWidget->addTab(wave, "Transversal-longitudinal Waves");

    // The picture sits in a scroll area: the window grows to show it whole where
    // the screen has room and scrolls it where it has not, so the tabs, their
    // Apply buttons and the status bar stay on the screen.
    imageArea = new QScrollArea;
    imageArea->setFrameShape(QFrame::NoFrame);
    imageArea->setWidgetResizable(true);
    imageArea->setWidget(labelIm);
    labelIm->setScrollArea(imageArea);

    reducedBar = new MessageBar;
    connect(reducedBar, &MessageBar::actionPressed, this, &MainWindow::editAtFullSize);
    connect(reducedBar, &MessageBar::visibilityChanged, this, [this] { fitWindowToPicture(true); });

    mainLayout = new QVBoxLayout;
    mainLayout->setSizeConstraint(QLayout::SetMinimumSize);
    mainLayout->addWidget(reducedBar);
    mainLayout->addWidget(imageArea, 1);
    mainLayout->addWidget(tabWidget);
    window->setLayout(mainLayout);
    setCentralWidget(window);

    // The history alone tells whether the document counts as modified.
    history = new DocumentHistory(this);
    connect(history, &DocumentHistory::modifiedChanged, this, [this](bool modified) {
        isModified = modified;
        setWindowModified(modified);
    });
    connect(history, &DocumentHistory::stateToShow, this, &MainWindow::restore);
    journal = std::make_unique<EditJournal>();
    connect(history, &DocumentHistory::moved, this, [this](int steps) { journal->moved(steps); });
    effectFrame = std::make_unique<EffectFrame>(this, static_cast<EffectDocument &>(*this));
    sizer = std::make_unique<WindowSizer>(*this, *imageArea, *reducedBar, *tabWidget, *mainLayout);
    connect(&LongWorkEvents::instance(), &LongWorkEvents::dialogShown, this, [this](QWidget *over) {
        if (over == this)
            setCommandsEnabled(false);
    });
    connect(&LongWorkEvents::instance(), &LongWorkEvents::ended, this, [this](QWidget *over) {
        if (over == this)
            longWorkEnded();
    });

    createActions();
    createViewActions();
    createPreview();
    createMenus();
    createStatusBar();

    setUnifiedTitleAndToolBarOnMac(true);
    setAcceptDrops(true);
    showDocumentTitle();

    sizer->start();
}

MainWindow::~MainWindow()
{
    // The history goes first: its steps hold pictures and call back into the window.
    disconnect(history, nullptr, this, nullptr);
    disconnect(&LongWorkEvents::instance(), nullptr, this, nullptr);
    delete history;

    delete openImAct;
    delete saveImAct;
    delete saveImAsAct;
    delete exitAct;
    delete zoomAct;
    delete zoom2Act;
    delete rotationAct;
    delete gaussAct;
    delete linearAct;
    delete channelAct;
    delete harshnessAct;
    delete wavesAct;
    delete medianAct;
    delete grayworldAct;

    delete spinBoxM;
    delete butM;
    delete lm;
    delete spinBoxF1;
    delete butF1;
    delete lf1;
    delete spinBoxG1;
    delete butG1;
    delete lg1;
    delete spinBoxG2;
    delete butG2;
    delete spinBoxG;
    delete butG;
    delete lg;
    delete lg2;
    delete lg0;
    delete spinBoxH;
    delete butH;
    delete lh;
    delete spinBoxW1;
    delete spinBoxW2;
    delete butW;
    delete lw2;
    delete lw1;
    delete lw0;

    delete harshness;
    delete gaussfiltration;
    delete medianfiltration;
    delete zooming;
    delete rotation;
    delete wave;
    delete labelIm;
    delete imageArea;
    delete tabWidget;
    delete window;

    delete image;
    delete curImage;
}

void MainWindow::createActions()
{
    openImAct = new QAction(tr("&Open..."), this);
    openImAct->setShortcuts(QKeySequence::Open);
    openImAct->setStatusTip(tr("Open an existing IMAGE"));
    connect(openImAct, &QAction::triggered, this, &MainWindow::openIm);

    saveImAct = new QAction(tr("&Save"), this);
    saveImAct->setShortcuts(QKeySequence::Save);
    saveImAct->setStatusTip(tr("Save the Image to disk"));
    connect(saveImAct, &QAction::triggered, this, &MainWindow::saveIm);

    saveImAsAct = new QAction(tr("Save &As..."), this);
    saveImAsAct->setShortcuts(QKeySequence::SaveAs);
    // Qt gives Save As a key only on some desktops (GNOME, macOS); elsewhere it
    // gets the one most programs use.
    if (saveImAsAct->shortcuts().isEmpty())
        saveImAsAct->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    saveImAsAct->setStatusTip(tr("Save the Image under to disk a new name"));
    connect(saveImAsAct, &QAction::triggered, this, &MainWindow::saveImAs);

    exitAct = new QAction(tr("E&xit"), this);
    exitAct->setShortcuts(QKeySequence::Quit);
    exitAct->setStatusTip(tr("Exit Glimmerix"));
    connect(exitAct, &QAction::triggered, this, &MainWindow::exit);

    zoomAct = new QAction(this);
    zoomAct->setStatusTip(tr("Zoom"));
    connect(spinBoxG2, &QDoubleSpinBox::valueChanged, this, &MainWindow::inputzoo);
    connect(butG2, &QPushButton::pressed, this, &MainWindow::zoom);

    zoom2Act = new QAction(this);
    zoom2Act->setStatusTip(tr("Zoom2"));
    connect(spinBoxG, &QDoubleSpinBox::valueChanged, this, &MainWindow::inputzoo);
    connect(butG, &QPushButton::pressed, this, &MainWindow::zoom2);

    rotationAct = new QAction(this);
    rotationAct->setStatusTip(tr("Rotation"));
    connect(spinBoxG1, &QDoubleSpinBox::valueChanged, this, &MainWindow::inputrot);
    connect(butG1, &QPushButton::pressed, this, &MainWindow::rotate);

    gaussAct = new QAction(this);
    gaussAct->setStatusTip(tr("Gauss"));
    connect(spinBoxF1, &QDoubleSpinBox::valueChanged, this, &MainWindow::inputgau);
    connect(butF1, &QPushButton::pressed, this, &MainWindow::gauss);

    linearAct = new QAction(tr("&Linear"), this);
    linearAct->setStatusTip(tr("Linear Extension"));
    connect(linearAct, &QAction::triggered, this, &MainWindow::linear);

    channelAct = new QAction(tr("&Channel"), this);
    channelAct->setStatusTip(tr("Channel Extension"));
    connect(channelAct, &QAction::triggered, this, &MainWindow::inchannel);

    harshnessAct = new QAction(this);
    harshnessAct->setStatusTip(tr("Harshness"));
    connect(spinBoxH, &QDoubleSpinBox::valueChanged, this, &MainWindow::inputsha);
    connect(butH, &QPushButton::pressed, this, &MainWindow::harshnes);

    wavesAct = new QAction(this);
    wavesAct->setStatusTip(tr("Waves"));
    connect(spinBoxW1, &QDoubleSpinBox::valueChanged, this, &MainWindow::inputwadl);
    connect(spinBoxW2, &QDoubleSpinBox::valueChanged, this, &MainWindow::inputwaam);
    connect(butW, &QPushButton::pressed, this, &MainWindow::waves);

    medianAct = new QAction(this);
    medianAct->setStatusTip(tr("Median"));
    connect(spinBoxM, &QSpinBox::valueChanged, this, &MainWindow::inputmed);
    connect(butM, &QPushButton::pressed, this, &MainWindow::median);

    undoAct = history->undoStack()->createUndoAction(this, tr("&Undo"));
    undoAct->setShortcuts(QKeySequence::Undo);
    undoAct->setStatusTip(tr("Take back the last effect"));

    redoAct = history->undoStack()->createRedoAction(this, tr("&Redo"));
    redoAct->setShortcuts(QKeySequence::Redo);
    redoAct->setStatusTip(tr("Do the effect taken back again"));

    grayworldAct = new QAction(tr("&Gray World"), this);
    grayworldAct->setStatusTip(tr("Gray World"));
    connect(grayworldAct, &QAction::triggered, this, &MainWindow::grayworld);
}

// The View menu's entries: the zoom of the display (the document is never
// scaled) and whether Open keeps big pictures at their full size.
void MainWindow::createViewActions()
{
    zoomInAct = new QAction(tr("Zoom &In"), this);
    // Ctrl++ needs Shift on many keyboards: Ctrl+= is the same key without it.
    QList<QKeySequence> zoomInKeys = QKeySequence::keyBindings(QKeySequence::ZoomIn);
    zoomInKeys << QKeySequence(Qt::CTRL | Qt::Key_Equal);
    zoomInAct->setShortcuts(zoomInKeys);
    zoomInAct->setStatusTip(tr("Show the picture larger"));
    connect(zoomInAct, &QAction::triggered, labelIm, &PictureView::zoomIn);

    zoomOutAct = new QAction(tr("Zoom &Out"), this);
    zoomOutAct->setShortcuts(QKeySequence::ZoomOut);
    zoomOutAct->setStatusTip(tr("Show the picture smaller"));
    connect(zoomOutAct, &QAction::triggered, labelIm, &PictureView::zoomOut);

    actualSizeAct = new QAction(tr("&Actual Size"), this);
    actualSizeAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    actualSizeAct->setStatusTip(tr("Show the picture at 100 %"));
    connect(actualSizeAct, &QAction::triggered, labelIm, [this] { labelIm->setZoom(1.0); });

    fitToWindowAct = new QAction(tr("&Fit to Window"), this);
    fitToWindowAct->setCheckable(true);
    fitToWindowAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    fitToWindowAct->setStatusTip(tr("Show the whole picture in the window"));
    connect(fitToWindowAct, &QAction::toggled, labelIm, &PictureView::setFitting);

    openFullSizeAct = new QAction(tr("Open Big Pictures at Full Size"), this);
    openFullSizeAct->setCheckable(true);
    openFullSizeAct->setChecked(QSettings().value(openFullSizeKey, false).toBool());
    openFullSizeAct->setStatusTip(tr("Open pictures wider than %1 pixels without reducing them")
                                      .arg(editorwindow::widestOpenedImage));
    connect(openFullSizeAct, &QAction::toggled, this, [](bool checked) {
        QSettings().setValue(openFullSizeKey, checked);
    });

    zoomLabel = new QLabel;
    connect(labelIm, &PictureView::zoomChanged, this, &MainWindow::showZoom);
    connect(labelIm, &PictureView::fittingChanged, this, [this](bool fits) {
        fitToWindowAct->setChecked(fits);
        showZoom();
    });
    showZoom();
}

// The zoom in the status bar, and the View entries that can act on it now.
void MainWindow::showZoom()
{
    const double zoom = labelIm->zoom();
    zoomLabel->setText(isOpened ? zoomladder::text(zoom) : QString());
    const double next = zoomladder::stepIn(zoom);
    zoomInAct->setEnabled(isOpened && next > zoom && next <= labelIm->largestZoom());
    zoomOutAct->setEnabled(isOpened && zoomladder::stepOut(zoom) < zoom);
    actualSizeAct->setEnabled(isOpened);
    fitToWindowAct->setEnabled(isOpened);
}

void MainWindow::createMenus()
{
    fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->addAction(openImAct);
    fileMenu->addAction(saveImAct);
    fileMenu->addAction(saveImAsAct);
    fileMenu->addSeparator();
    fileMenu->addAction(exitAct);

    editMenu = menuBar()->addMenu(tr("&Edit"));
    editMenu->addAction(undoAct);
    editMenu->addAction(redoAct);

    viewMenu = menuBar()->addMenu(tr("&View"));
    viewMenu->addAction(zoomInAct);
    viewMenu->addAction(zoomOutAct);
    viewMenu->addAction(actualSizeAct);
    viewMenu->addAction(fitToWindowAct);
    viewMenu->addSeparator();
    viewMenu->addAction(livePreviewAct);
    viewMenu->addAction(openFullSizeAct);

    effectsMenu = menuBar()->addMenu(tr("&Effects"));
    effectsMenu->addAction(linearAct);
    effectsMenu->addAction(channelAct);
    effectsMenu->addAction(grayworldAct);

    menuBar()->addSeparator();
}

void MainWindow::createStatusBar()
{
    statusBar()->showMessage(tr("Ready"));
    statusBar()->addPermanentWidget(previewLabel);
    statusBar()->addPermanentWidget(previewBusy);
    statusBar()->addPermanentWidget(zoomLabel);
}


// ---------------------------------------------------------------------------
// One command at a time

bool MainWindow::takesCommands() const
{
    return !LongWork::running();
}

// The guard of the commands that need a picture: while long work runs, refuses at
// once; with no picture open, says so in a box (`boxText`) and in the status bar.
bool MainWindow::refuseCommand(const QString &boxText, const QString &status)
{
    if (!takesCommands())
        return true;
    if (isOpened)
        return false;
    editorwindow::showBox(boxText);
    statusBar()->showMessage(status, editorwindow::statusTimeout);
    return true;
}

// While long work shows its progress, the entries that would start a command
// show that they take none.
void MainWindow::setCommandsEnabled(bool enabled)
{
    for (QMenu *menu : {fileMenu, editMenu, effectsMenu})
        menu->menuAction()->setEnabled(enabled);
    for (QPushButton *apply : {butH, butM, butF1, butG1, butG, butG2, butW})
        apply->setEnabled(enabled);
}

void MainWindow::longWorkEnded()
{
    setCommandsEnabled(true);
    // A close asked for during the work goes on now, as a close does.
    if (closeAfterLongWork) {
        closeAfterLongWork = false;
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    }
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    sizer->windowResized(event->size());
}
