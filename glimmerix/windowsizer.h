#ifndef GLIMMERIX_WINDOWSIZER_H
#define GLIMMERIX_WINDOWSIZER_H

#include <QSize>

class QBoxLayout;
class QMainWindow;
class QScrollArea;
class QTabWidget;
class QWidget;

// The editor window's size follows the picture it shows: the window grows to show
// the whole picture where the screen has room (the picture scrolls where it has
// not), and shrinks again for a smaller picture, never below its size at start or
// the size the user gave it by hand. It is told the picture's size as displayed
// (while the picture is fitted to the window: its own size, so that the window
// takes the room the picture could use).
class WindowSizer
{
public:
    // `pictureArea` shows the picture; the area, `tabs` and `messageBar` (shown
    // above the picture at times) are the items of `layout`, the central
    // widget's layout.
    WindowSizer(QMainWindow &window, QScrollArea &pictureArea, QWidget &messageBar, QTabWidget &tabs,
                QBoxLayout &layout);

    // The size at start: wide enough for every tab title, within the screen.
    void start();

    // The picture now shows at this size: the window follows when that has
    // changed (or when `always`: the message bar came or went).
    void showPictureOfSize(QSize displayed, bool always = false);

    // Whether the window can show the whole of a picture of this size (shown at
    // 100 %) on its screen.
    bool showsWholePicture(QSize picture) const;

    // The window has been resized (from its resize event): a size that the
    // fitting did not give it was given by hand, and is kept as the least size.
    void windowResized(QSize size);

    // The picture widget never asks for more than this many pixels either way: a
    // window much larger cannot be shown (X11 ends at 32767), and its backing
    // store alone would take gigabytes for a picture that a few hundred bytes of
    // file can claim.
    static constexpr int largestPictureSide = 16384;

private:
    QSize screenRoom() const;
    QSize sizeShowingWholePicture(QSize picture) const;
    void fitWindow();

    QMainWindow &window;
    QScrollArea &pictureArea;
    QWidget &messageBar;
    QTabWidget &tabs;
    QBoxLayout &layout;

    // The window's size as last fitted to the picture, and the least size the
    // fitting keeps: the size at start, or the one the user gave it by hand.
    QSize fittedSize;
    QSize leastSize;
    QSize pictureSize{0, 0};
};

#endif
