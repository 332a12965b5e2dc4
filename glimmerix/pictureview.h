#ifndef GLIMMERIX_PICTUREVIEW_H
#define GLIMMERIX_PICTUREVIEW_H

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <memory>

class QScrollArea;
class QWheelEvent;

// The steps of Zoom In and Zoom Out, as factors (1 is 100 %).
namespace zoomladder {

constexpr double smallest = 0.05;
constexpr double largest = 16.0;

// The next step above (below) zoom, or zoom itself at the end of the ladder. A
// zoom between two steps (a fitted one) goes to the nearer step in that direction.
double stepIn(double zoom);
double stepOut(double zoom);

// How a zoom reads in the status bar: "25 %", "6.3 %".
QString text(double zoom);

} // namespace zoomladder

// The label that shows the document's picture inside the window's scroll area, at
// the zoom of the View menu. Its pixmap is always the document's own picture (as
// the label's pixmap of a QLabel that scales its contents): only the painting is
// scaled. Below 100 % it paints a copy made once per picture and zoom with area
// sampling (Qt's smooth scaling averages the source pixels each target pixel
// covers), made off the GUI thread for a large picture, with a nearest-neighbour
// stand-in until it is ready; above 100 % every pixel is painted as a square, and
// only where the label is exposed. The picture sits in the middle of the label,
// on a checkerboard where it is transparent.
//
// While it fits, the zoom follows the room the scroll area has: the whole picture
// shows, never above 100 %.
class PictureView : public QLabel
{
    Q_OBJECT

public:
    explicit PictureView(QWidget *parent = nullptr);
    ~PictureView() override;

    // The scroll area the label sits in, for the room to fit in and for the
    // scrolling that keeps a point under the cursor while zooming.
    void setScrollArea(QScrollArea *area);

    // Shows `picture` (the document's display pixmap) at the zoom in use, or from
    // now on at 100 % or fitted.
    enum class Zoom { Kept, ActualSize, Fitted };
    void showPicture(const QPixmap &picture, Zoom zoom = Zoom::Kept);
    void clearPicture();
    // Shows another picture of the same size in the document's place (a preview
    // of an effect), until clearPreview(); the label's pixmap stays the document.
    void showPreview(const QPixmap &picture);
    void clearPreview();
    bool showsPreview() const { return !preview.isNull(); }

    double zoom() const { return currentZoom; }
    // The most the picture may be zoomed: up to the ladder's end, as long as the
    // label (at most 16384 pixels a side) holds the whole picture; never below 100 %.
    double largestZoom() const;
    bool fits() const { return fitting; }
    // The size the picture takes at the zoom in use.
    QSize displayedSize() const;
    // The zoom at which the whole of a picture of this size shows in the room the
    // scroll area has now (at most 1).
    double zoomFitting(QSize picture) const;

    // Zooms to a step of the ladder, or to `zoom`, about the middle of what shows
    // (or about `anchor`, a point of the label); either ends fitting.
    void zoomIn();
    void zoomOut();
    void setZoom(double zoom);
    void setZoomAbout(double zoom, QPoint anchor);
    void setFitting(bool fit);

    // Whether the scaled copy for the zoom in use is painted (and not its
    // nearest-neighbour stand-in); true at 100 % and above.
    bool displayIsComplete() const;

    // Pictures of more pixels than this are scaled for the display off the GUI
    // thread; tests lower it.
    static void setLargestPictureScaledAtOnce(qint64 pixels);

    // The picture's displayed size; while fitting, the label asks for no room.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The zoom in use has changed, or fitting has begun or ended.
    void zoomChanged(double zoom);
    void fittingChanged(bool fits);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Scaling;

    void applyZoom(double zoom, QPoint anchor, bool keepAnchor);
    void updateDisplay();
    void requestScaledCopy();
    void startWaitingScaling();
    void fitNow();
    QRect pictureRect() const;
    QSize scaledSize(double zoom) const;

    const QPixmap &shown() const { return preview.isNull() ? document : preview; }

    QScrollArea *area = nullptr;
    QObject *viewport = nullptr;
    QPixmap document;
    QPixmap preview;
    double currentZoom = 1.0;
    bool fitting = false;
    bool refitQueued = false;

    // The area-sampled copy painted below 100 %, and the size it was made for.
    QPixmap scaled;
    QSize scaledFor;
    std::unique_ptr<Scaling> scaling;
};

#endif
