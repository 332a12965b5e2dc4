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
// the size the user gave it by hand. It is told the picture's size as displayed.
class WindowSizer
{
public:
    // `picture` is the widget inside `pictureArea` that shows the picture; the
    // area and `tabs` are the items of `layout`, the central widget's layout.
    WindowSizer(QMainWindow &window, QScrollArea &pictureArea, QWidget &picture, QTabWidget &tabs,
                QBoxLayout &layout);

    // The size at start: wide enough for every tab title, within the screen.
    void start();

    // The picture now shows at this size: the picture widget asks for room for
    // it, and the window follows when that has changed.
    void showPictureOfSize(QSize displayed);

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
    QSize sizeShowingWholePicture() const;
    void fitWindow();

    QMainWindow &window;
    QScrollArea &pictureArea;
    QWidget &picture;
    QTabWidget &tabs;
    QBoxLayout &layout;

    // The window's size as last fitted to the picture, and the least size the
    // fitting keeps: the size at start, or the one the user gave it by hand.
    QSize fittedSize;
    QSize leastSize;
};

#endif
