#ifndef GLIMMERIX_MAINWINDOW_H
#define GLIMMERIX_MAINWINDOW_H

#include "editjournal.h"
#include "effectframe.h"
#include "effectpreview.h"
#include "photometadata.h"
#include "picturefile.h"
#include "pictureio.h"
#include "savetarget.h"

#include <QColorSpace>
#include <QMainWindow>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QResizeEvent;
class QDoubleSpinBox;
class QHBoxLayout;
class QImage;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class DocumentHistory;
class MessageBar;
class PictureView;
class WindowSizer;

// The editor's one window: the image above a tab widget of effect parameters,
// the File, Edit and Effects menus, and the document (working image, display
// pixmap, file name and flags). Every command runs to its end (or its Cancel)
// inside one slot; long work runs off the GUI thread meanwhile (see LongWork).
// The window wires: picture files are read and written by pictureio, Save's
// rules are savetarget's, the history is a DocumentHistory, effects run in an
// EffectFrame, the picture shows at the View menu's zoom in a PictureView and the
// window's size follows the picture through a WindowSizer.
//
// mainwindow.cpp builds the window, its actions and menus; mainwindow_file.cpp
// holds the file commands, mainwindow_effects.cpp the effect commands and
// mainwindow_preview.cpp the live preview of the effects.
class MainWindow : public QMainWindow, private EffectDocument
{
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    // How Open treats a picture wider than the editing width: reduced to it unless
    // the user chose to open big pictures at full size (AsChosen), or always at its
    // full size, or always reduced.
    enum class OpenedSize { AsChosen, Full, Reduced };

    // Opens a file named from outside the editor (the command line), as Open
    // does once a file is chosen; a file that does not load is told in a box.
    void openFromOutside(const QString &fileName, OpenedSize size = OpenedSize::AsChosen);

    // Offers the changes that editors which did not end normally left in their
    // journals, one journal after the other: each is restored or discarded as
    // the user answers.
    void offerLeftJournals();

protected:
    // Closing through the window frame asks about unsaved changes, as Exit does.
    void closeEvent(QCloseEvent *event) override;
    // Remembers a size that the user gave the window by hand.
    void resizeEvent(QResizeEvent *event) override;
    // A local image file dropped on the window opens as Open would open it.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void openIm();
    bool saveIm();
    bool saveImAs();
    void exit();
    void zoom();
    void zoom2();
    void rotate();
    void gauss();
    void median();
    void grayworld();
    void harshnes();
    void waves();
    void wash(QImage *, int, int, int, double *, bool);
    void linear();
    void inchannel();
    void extension(QImage *Temp, int channels);
    void inputmed(int);
    void inputgau(double);
    void inputsha(double);
    void inputzoo(double);
    void inputrot(double);
    void inputwaam(double);
    void inputwadl(double);

private:
    void createActions();
    void createViewActions();
    void createMenus();
    void createStatusBar();

    // The one question before every command: whether the window takes one now
    // (not while long work runs; its entries are disabled meanwhile).
    bool takesCommands() const;
    bool refuseCommand(const QString &boxText, const QString &status);
    void setCommandsEnabled(bool enabled);
    void longWorkEnded();

    // File commands
    bool maybeSave();
    pictureio::Outcome openNamedFile(const QString &fileName, OpenedSize size = OpenedSize::AsChosen);
    void adoptPicture(const QString &fileName, const QPixmap &pixmap, const QImage &working,
                      const PhotoMetadata &metadata, int quality, const QByteArray &sha256,
                      bool reducedOnOpening, bool fitted);
    void editAtFullSize();
    void showDocumentTitle();
    savetarget::SavedDocument savedDocument() const;
    bool saveImAsProposing(const QString &proposal);
    bool saveDocumentTo(const QString &fileName, int quality, const QString &saved,
                        const QString &notSaved);
    void showSaveFailure(const QString &why, const QString &notSaved);
    void documentSavedAs(const QString &fileName, int quality, const QByteArray &sha256);
    void showSaved(const QString &saved, const pictureio::SaveNotes &notes);

    // The journal of changes left behind (mainwindow_journal.cpp)
    enum class Replay { Restored, FileChanged, Stopped };
    void offerJournals(const QString &onlyFile);
    bool offerJournal(editjournal::LeftJournal &left);
    Replay replayJournal(const editjournal::Content &content);
    bool applyJournalStep(const editjournal::Step &step);

    // The effect frame's view of the document
    DocumentState snapshot() const override;
    void restore(const DocumentState &state) override;
    void commit(const QString &name, DocumentState before, DocumentState after) override;
    void tellCancelled(const QString &name) override;
    void tellOutOfMemory(const QString &name) override;

    // The document's picture and its display
    bool refuseWithoutImage();
    bool commitWorkingImage(QImage &result);
    void keepColorSpace(QImage &picture) const;
    void showWorkingImage();
    void fitWindowToPicture(bool always = false);
    void showZoom();

    // The live preview of the tab on top (see EffectPreview)
    void createPreview();
    EffectPreview::Request previewRequest(const QWidget *tab) const;
    void updatePreview();
    void endPreview();
    bool applyFromPreview(const QWidget *tab, const QString &name, const QString &status,
                          const std::function<void()> &beforeCommit = {});
    void commitEffect(QImage &result, const QString &status);
    void blur(double sigma);
    void showEffectResult(const QString &status);

    friend class MainWindowProbe;

    QWidget *window;
    QTabWidget *tabWidget;
    QWidget *gaussfiltration;
    QWidget *medianfiltration;
    QWidget *zooming;
    QWidget *rotation;
    QWidget *harshness;
    QWidget *wave;
    QString curFile;
    PictureView *labelIm; // a QLabel that paints its pixmap at the View menu's zoom
    QScrollArea *imageArea;
    bool isModified = false; // written only by the history's modifiedChanged
    bool isOpened;
    // consd, consd1, spinBoxC2, sliderC2, spinBoxF2, sliderF2 and newAct belong to
    // the window's original member list and are kept with it; nothing uses them.
    double consd = 0.0;
    double consd1 = 0.0;
    double gau;
    double sha;
    double rot;
    double zoo;
    double waam;
    double wadl;
    int med;
    double koefg = 0.0;
    double koefp = 100.0;
    QString r;
    QPixmap *image = nullptr;
    QImage *curImage = nullptr;
    QVBoxLayout *mainLayout;
    QSpinBox *spinBoxC2 = nullptr;
    QSlider *sliderC2 = nullptr;
    QHBoxLayout *lf1;
    QDoubleSpinBox *spinBoxF1;
    QPushButton *butF1;
    QSpinBox *spinBoxF2 = nullptr;
    QSlider *sliderF2 = nullptr;
    QHBoxLayout *lg1;
    QDoubleSpinBox *spinBoxG1;
    QPushButton *butG1;
    QHBoxLayout *lg2;
    QDoubleSpinBox *spinBoxG2;
    QPushButton *butG2;
    QVBoxLayout *lg0;
    QHBoxLayout *lg;
    QDoubleSpinBox *spinBoxG;
    QPushButton *butG;
    QHBoxLayout *lh;
    QDoubleSpinBox *spinBoxH;
    QPushButton *butH;
    QDoubleSpinBox *spinBoxW1;
    QPushButton *butW;
    QVBoxLayout *lw0;
    QHBoxLayout *lw1;
    QHBoxLayout *lw2;
    QDoubleSpinBox *spinBoxW2;
    QHBoxLayout *lm;
    QSpinBox *spinBoxM;
    QPushButton *butM;
    QMenu *fileMenu;
    QMenu *effectsMenu;
    QMenu *editMenu;
    QMenu *viewMenu;
    DocumentHistory *history;
    QAction *undoAct;
    QAction *redoAct;
    QAction *newAct = nullptr;
    QAction *openImAct;
    QAction *saveImAct;
    QAction *saveImAsAct;
    QAction *exitAct;
    QAction *zoomAct;
    QAction *zoom2Act;
    QAction *rotationAct;
    QAction *gaussAct;
    QAction *linearAct;
    QAction *channelAct;
    QAction *harshnessAct;
    QAction *wavesAct;
    QAction *medianAct;
    QAction *grayworldAct;
    QAction *zoomInAct;
    QAction *zoomOutAct;
    QAction *actualSizeAct;
    QAction *fitToWindowAct;
    QAction *openFullSizeAct;

    // The zoom in use, as a permanent widget of the status bar.
    QLabel *zoomLabel;
    // Above the picture: that the picture was reduced on opening, with a button
    // that opens reducedFrom again at its full size.
    MessageBar *reducedBar;
    QString reducedFrom;

    // While "Live Preview" is on, a change of a tab's parameter shows what its
    // Apply would give, with an indicator in the status bar.
    EffectPreview *preview;
    QAction *livePreviewAct;
    QLabel *previewLabel;
    QProgressBar *previewBusy;

    // Set by Exit once it has asked about unsaved changes, so that its own
    // closing of the window asks nothing more.
    bool exitConfirmed = false;
    // The window was closed while long work ran: it closes once that has ended.
    bool closeAfterLongWork = false;

    // The document is the file curFile reduced on opening: Save must not write
    // it over the original, so it asks for a name as Save As does.
    bool isReducedCopy = false;
    // The file that curFile stood for when it was opened or last saved.
    savetarget::FileIdentity savedFile;
    // The opened file's colour profile and metadata, carried into every save.
    QColorSpace documentColorSpace;
    PhotoMetadata documentMetadata;
    // The quality of the JPEG or WebP file the picture was opened from or last
    // saved to (-1: not known), which Save writes such a file at.
    int documentQuality = -1;

    // The journal of this editor's document, and the step the effect command
    // running now adds to it (its parameters as the command began).
    std::unique_ptr<EditJournal> journal;
    editjournal::Step journalStep;
    // A journal is being offered or replayed: its opening offers no other.
    bool restoringJournal = false;

    std::unique_ptr<EffectFrame> effectFrame;
    std::unique_ptr<WindowSizer> sizer;
};

#endif
