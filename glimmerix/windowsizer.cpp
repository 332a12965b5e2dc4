#include "windowsizer.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

WindowSizer::WindowSizer(QMainWindow &window, QScrollArea &pictureArea, QWidget &messageBar,
                         QTabWidget &tabs, QBoxLayout &layout)
    : window(window), pictureArea(pictureArea), messageBar(messageBar), tabs(tabs), layout(layout)
{
}

void WindowSizer::start()
{
    leastSize = sizeShowingWholePicture(pictureSize).boundedTo(screenRoom());
    fittedSize = leastSize;
    window.resize(fittedSize);
}

void WindowSizer::showPictureOfSize(QSize displayed, bool always)
{
    const QSize before = pictureSize;
    pictureSize = displayed.boundedTo(QSize(largestPictureSide, largestPictureSide));
    if (pictureSize != before || always)
        fitWindow();
}

bool WindowSizer::showsWholePicture(QSize picture) const
{
    const QSize whole = sizeShowingWholePicture(picture);
    const QSize room = screenRoom();
    return whole.width() <= room.width() && whole.height() <= room.height();
}

void WindowSizer::windowResized(QSize size)
{
    if (window.isVisible() && size != fittedSize)
        leastSize = size;
}

// The room the screen has for the window, its frame left out.
QSize WindowSizer::screenRoom() const
{
    const QScreen *where = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!where)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize frame = window.isVisible() ? window.frameGeometry().size() - window.geometry().size() : QSize();
    return where->availableGeometry().size() - frame;
}

// The size at which the window shows the whole picture, every tab title, the
// message bar when it shows and the status bar.
QSize WindowSizer::sizeShowingWholePicture(QSize picture) const
{
    const QMargins margins = layout.contentsMargins();
    const int pictureFrame = 2 * pictureArea.frameWidth();
    const QSize shown = picture + QSize(pictureFrame, pictureFrame);
    const int bar = messageBar.isVisibleTo(&window) ? messageBar.sizeHint().height() + layout.spacing() : 0;
    // The tab widget's own hint leaves titles to its scroll arrows; the whole row
    // needs the tab bar's width and the widget's frame around it.
    const QSize tabsHint = tabs.sizeHint();
    const int tabRow = tabs.tabBar()->sizeHint().width()
                       + 2 * tabs.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &tabs) + 4;
    const int width = std::max({shown.width(), tabsHint.width(), tabRow}) + margins.left() + margins.right();
    const int height = margins.top() + bar + shown.height() + layout.spacing() + tabsHint.height()
                       + margins.bottom() + window.menuBar()->sizeHint().height()
                       + window.statusBar()->sizeHint().height();
    return QSize(width, height).expandedTo(window.minimumSizeHint());
}

// Grows or shrinks the window to show the whole picture where the screen has
// room. A picture that scrolls one way needs the room of that scroll bar the
// other way too, where the screen has it (or it would scroll both ways). A window
// moved off the screen by its growth is moved back onto it.
void WindowSizer::fitWindow()
{
    const QSize room = screenRoom();
    QSize whole = sizeShowingWholePicture(pictureSize);
    const int scrollBar = pictureArea.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &pictureArea);
    if (whole.height() > room.height())
        whole.rwidth() += scrollBar;
    else if (whole.width() > room.width())
        whole.rheight() += scrollBar;
    const QSize wanted = whole.expandedTo(leastSize).boundedTo(room);
    if (wanted == window.size())
        return;
    fittedSize = wanted;
    window.resize(wanted);
    if (!window.isVisible())
        return;
    const QScreen *where = window.screen();
    if (!where)
        return;
    const QRect available = where->availableGeometry();
    QRect frame = window.frameGeometry();
    frame.setSize(frame.size() - window.size() + wanted);
    if (available.contains(frame))
        return;
    frame.moveRight(std::min(frame.right(), available.right()));
    frame.moveBottom(std::min(frame.bottom(), available.bottom()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    window.move(frame.topLeft());
}
