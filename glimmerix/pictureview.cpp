#include "pictureview.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace zoomladder {

namespace {

constexpr std::array<double, 20> steps = {0.05, 0.0625, 0.0833, 0.1, 0.125, 0.1667, 0.25, 0.3333, 0.5, 0.6667,
                                          1.0,  1.5,    2.0,    3.0, 4.0,   5.0,    6.0,  8.0,    12.0, 16.0};

// Zooms this close to a step count as the step.
constexpr double sameStep = 1e-3;

} // namespace

double stepIn(double zoom)
{
    for (double step : steps)
        if (step > zoom * (1 + sameStep))
            return step;
    return std::max(zoom, largest);
}

double stepOut(double zoom)
{
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        if (*step < zoom * (1 - sameStep))
            return *step;
    return std::min(zoom, smallest);
}

QString text(double zoom)
{
    const double percent = zoom * 100;
    if (percent < 9.95)
        return QString("%1 %").arg(percent, 0, 'f', 1);
    return QString("%1 %").arg(std::lround(percent));
}

} // namespace zoomladder

namespace {

// The scaled copy of pictures up to this many pixels is made on the GUI thread: it
// takes a few milliseconds. Larger pictures are scaled by a worker thread.
qint64 largestScaledAtOnce = qint64(8) * 1000 * 1000;

// The side of a square of the checkerboard behind transparent pixels.
constexpr int checkerSide = 8;

// The label never asks for more than this many pixels either way (see WindowSizer).
constexpr int largestLabelSide = 16384;

QImage areaSampled(const QImage &picture, QSize size)
{
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// The one worker thread that scales large pictures for the display. A request
// made while it works waits; only the newest waiting request is started when it
// ends, so that zooming quickly through several steps scales only the last.
struct PictureView::Scaling
{
    std::thread worker;
    bool busy = false;
    quint64 generation = 0;
    QImage waitingSource;
    QSize waitingSize;
    bool waiting = false;
};

PictureView::PictureView(QWidget *parent)
    : QLabel(parent)
    , scaling(std::make_unique<Scaling>())
{
    setAlignment(Qt::AlignCenter);
}

PictureView::~PictureView()
{
    // The worker posts its result to the label: it ends before the label goes.
    if (scaling->worker.joinable())
        scaling->worker.join();
}

void PictureView::setLargestPictureScaledAtOnce(qint64 pixels)
{
    largestScaledAtOnce = pixels;
}

void PictureView::setScrollArea(QScrollArea *scrollArea)
{
    area = scrollArea;
    viewport = area->viewport();
    viewport->installEventFilter(this);
}

void PictureView::showPicture(const QPixmap &picture, Zoom zoom)
{
    document = picture;
    preview = QPixmap();
    scaled = QPixmap();
    scaledFor = QSize();
    setPixmap(document);
    const bool fittedBefore = fitting;
    if (zoom != Zoom::Kept)
        fitting = zoom == Zoom::Fitted;
    if (fitting) {
        fitNow();
    } else if (zoom == Zoom::ActualSize && currentZoom != 1.0) {
        currentZoom = 1.0;
        emit zoomChanged(currentZoom);
    }
    updateDisplay();
    if (fitting != fittedBefore)
        emit fittingChanged(fitting);
}

void PictureView::showPreview(const QPixmap &picture)
{
    preview = picture.size() == document.size() ? picture : QPixmap();
    scaled = QPixmap();
    scaledFor = QSize();
    updateDisplay();
}

void PictureView::clearPreview()
{
    if (preview.isNull())
        return;
    preview = QPixmap();
    scaled = QPixmap();
    scaledFor = QSize();
    updateDisplay();
}

void PictureView::clearPicture()
{
    document = QPixmap();
    preview = QPixmap();
    scaled = QPixmap();
    scaledFor = QSize();
    clear();
    updateDisplay();
}

QSize PictureView::scaledSize(double zoom) const
{
    if (document.isNull())
        return QSize();
    const auto side = [zoom](int length) {
        const double scaledLength = std::round(length * zoom);
        return scaledLength < 1 ? 1 : scaledLength > 1e9 ? 1000000000 : static_cast<int>(scaledLength);
    };
    return QSize(side(document.width()), side(document.height()));
}

QSize PictureView::displayedSize() const
{
    return scaledSize(currentZoom);
}

double PictureView::zoomFitting(QSize picture) const
{
    if (!area || picture.isEmpty())
        return 1.0;
    const QSize room = area->maximumViewportSize();
    const double zoom = std::min({1.0, double(room.width()) / picture.width(), double(room.height()) / picture.height()});
    // The displayed size, rounded, still fits: the fitting side comes out exact and
    // the other at most the room. Never below a pixel.
    return std::max(zoom, 1.0 / std::max(picture.width(), picture.height()));
}

double PictureView::largestZoom() const
{
    if (document.isNull())
        return zoomladder::largest;
    const int side = std::max(document.width(), document.height());
    return std::max(1.0, std::min(zoomladder::largest, double(largestLabelSide) / side));
}

void PictureView::zoomIn()
{
    const double next = zoomladder::stepIn(currentZoom);
    if (next <= largestZoom())
        setZoom(next);
}

void PictureView::zoomOut()
{
    setZoom(zoomladder::stepOut(currentZoom));
}

void PictureView::setZoom(double zoom)
{
    QPoint middle = rect().center();
    if (area)
        middle = mapFrom(area->viewport(), area->viewport()->rect().center());
    setZoomAbout(zoom, middle);
}

void PictureView::setZoomAbout(double zoom, QPoint anchor)
{
    setFitting(false);
    applyZoom(std::clamp(zoom, zoomladder::smallest, largestZoom()), anchor, true);
}

void PictureView::setFitting(bool fit)
{
    if (fit == fitting)
        return;
    fitting = fit;
    if (fitting)
        fitNow();
    updateDisplay();
    emit fittingChanged(fitting);
}

void PictureView::fitNow()
{
    refitQueued = false;
    if (document.isNull() || !area)
        return;
    applyZoom(zoomFitting(document.size()), QPoint(), false);
}

// Takes the new zoom; with keepAnchor, the picture's point under `anchor` stays
// where it shows in the scroll area.
void PictureView::applyZoom(double zoom, QPoint anchor, bool keepAnchor)
{
    const double before = currentZoom;
    const QRect shownBefore = pictureRect();
    const QPointF onPicture = QPointF(anchor - shownBefore.topLeft()) / before;
    const QPoint inViewport = anchor + pos();

    currentZoom = zoom;
    updateDisplay();
    if (zoom != before)
        emit zoomChanged(zoom);
    if (!keepAnchor || !area || document.isNull())
        return;
    // The scroll area takes the label's new size now, so that the scroll bars
    // can be set for it.
    QCoreApplication::sendPostedEvents(area->viewport(), QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(area, QEvent::LayoutRequest);
    const QRect shown = pictureRect();
    const QPointF target = shown.topLeft() + onPicture * zoom;
    area->horizontalScrollBar()->setValue(std::lround(target.x() - inViewport.x()));
    area->verticalScrollBar()->setValue(std::lround(target.y() - inViewport.y()));
}

// The label's size follows the picture as displayed: the scroll area scrolls it
// where it is larger than the room. While fitting, the label asks for no room of
// its own, so that the window may be made smaller.
void PictureView::updateDisplay()
{
    const QSize displayed = displayedSize();
    if (fitting || document.isNull())
        setMinimumSize(0, 0);
    else
        setMinimumSize(displayed.boundedTo(QSize(largestLabelSide, largestLabelSide)));
    updateGeometry();
    requestScaledCopy();
    update();
}

QSize PictureView::sizeHint() const
{
    if (document.isNull())
        return QLabel::sizeHint();
    return fitting ? QSize(0, 0) : displayedSize().boundedTo(QSize(largestLabelSide, largestLabelSide));
}

QSize PictureView::minimumSizeHint() const
{
    return document.isNull() ? QLabel::minimumSizeHint() : sizeHint();
}

bool PictureView::displayIsComplete() const
{
    return document.isNull() || currentZoom >= 1.0 || (!scaled.isNull() && scaledFor == displayedSize());
}

void PictureView::requestScaledCopy()
{
    if (document.isNull() || currentZoom >= 1.0) {
        scaled = QPixmap();
        scaledFor = QSize();
        return;
    }
    const QSize target = displayedSize();
    if (scaledFor == target && !scaled.isNull())
        return;
    const QImage source = shown().toImage();
    if (qint64(source.width()) * source.height() <= largestScaledAtOnce) {
        scaled = QPixmap::fromImage(areaSampled(source, target));
        scaledFor = target;
        return;
    }

    Scaling &state = *scaling;
    ++state.generation;
    state.waitingSource = source;
    state.waitingSize = target;
    state.waiting = true;
    if (!state.busy)
        startWaitingScaling();
}

// Starts the worker on the newest waiting request. Its result is taken only if no
// newer one was made meanwhile; then the next waiting request starts.
void PictureView::startWaitingScaling()
{
    Scaling &state = *scaling;
    if (!state.waiting)
        return;
    if (state.worker.joinable())
        state.worker.join();
    state.waiting = false;
    state.busy = true;
    const quint64 generation = state.generation;
    const QSize size = state.waitingSize;
    state.worker = std::thread([this, source = std::move(state.waitingSource), size, generation] {
        QImage result = areaSampled(source, size);
        QMetaObject::invokeMethod(this, [this, result = std::move(result), size, generation] {
            Scaling &state = *scaling;
            state.busy = false;
            if (generation == state.generation && size == displayedSize()) {
                scaled = QPixmap::fromImage(result);
                scaledFor = size;
                update();
            }
            startWaitingScaling();
        }, Qt::QueuedConnection);
    });
    state.waitingSource = QImage();
}

QRect PictureView::pictureRect() const
{
    const QSize shown = displayedSize();
    const QPoint topLeft((width() - shown.width()) / 2, (height() - shown.height()) / 2);
    return QRect(QPoint(std::max(0, topLeft.x()), std::max(0, topLeft.y())), shown);
}

void PictureView::paintEvent(QPaintEvent *event)
{
    if (document.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect place = pictureRect();
    const QRect exposed = event->rect() & place;
    if (exposed.isEmpty())
        return;
    const QPixmap &picture = shown();
    if (picture.hasAlphaChannel()) {
        for (int y = exposed.top() - (exposed.top() - place.top()) % checkerSide; y <= exposed.bottom(); y += checkerSide)
            for (int x = exposed.left() - (exposed.left() - place.left()) % checkerSide; x <= exposed.right();
                 x += checkerSide) {
                const bool dark = ((x - place.left()) / checkerSide + (y - place.top()) / checkerSide) % 2;
                painter.fillRect(QRect(x, y, checkerSide, checkerSide) & exposed,
                                 dark ? QColor(0x99, 0x99, 0x99) : QColor(0xcc, 0xcc, 0xcc));
            }
    }
    if (currentZoom == 1.0) {
        painter.drawPixmap(exposed.topLeft(), picture, exposed.translated(-place.topLeft()));
        return;
    }
    if (currentZoom < 1.0 && displayIsComplete()) {
        painter.drawPixmap(exposed.topLeft(), scaled, exposed.translated(-place.topLeft()));
        return;
    }
    // Each pixel of the picture as a square (and the stand-in for a scaled copy
    // still being made): only the picture's pixels under the exposed part.
    const QRectF onPicture(QPointF(exposed.topLeft() - place.topLeft()) / currentZoom,
                           QSizeF(exposed.size()) / currentZoom);
    const QRect pixels = onPicture.toAlignedRect() & picture.rect();
    const QRectF target(QPointF(place.topLeft()) + QPointF(pixels.topLeft()) * currentZoom,
                        QSizeF(pixels.size()) * currentZoom);
    painter.setClipRect(exposed);
    painter.drawPixmap(target, picture, QRectF(pixels));
}

void PictureView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || document.isNull()) {
        // The wheel alone scrolls: the scroll area takes the event.
        event->ignore();
        return;
    }
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        event->accept();
        return;
    }
    double zoom = currentZoom;
    for (int i = 0; i < std::abs(steps); ++i) {
        const double next = steps > 0 ? zoomladder::stepIn(zoom) : zoomladder::stepOut(zoom);
        if (next > largestZoom())
            break;
        zoom = next;
    }
    setZoomAbout(zoom, event->position().toPoint());
    event->accept();
}

// While fitting, the zoom follows the scroll area's room; the fitting is done once
// the resizing has settled, not inside it. The viewport is told apart by the
// pointer kept: it gets events while the scroll area is being destroyed, when
// the area can no longer be asked for it.
bool PictureView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport && event->type() == QEvent::Resize && fitting && !refitQueued) {
        refitQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            if (fitting)
                fitNow();
        }, Qt::QueuedConnection);
    }
    return QLabel::eventFilter(watched, event);
}
