// The picture's display: the zoom ladder, area sampling below 100 % (no moiré),
// pixels as squares above it, the label's pixmap always the document's picture,
// Ctrl+wheel zooming about the cursor, the wheel alone scrolling, fitting, and
// the scaled copy of a large picture made off the GUI thread.

#include "pictureview.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

// One-pixel black and white columns.
QImage stripes(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = x % 2 ? 0xffffffffu : 0xff000000u;
    }
    return picture;
}

// A picture whose every pixel differs from its neighbours.
QImage numbered(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 40 % 256, y * 40 % 256, (x + y) * 20 % 256));
    return picture;
}

} // namespace

class TestPictureView : public QObject
{
    Q_OBJECT

    QScrollArea *area = nullptr;
    PictureView *view = nullptr;

    // What the label shows inside the picture's rectangle.
    QImage shownPicture() const
    {
        const QImage grabbed = view->grab().toImage();
        const QSize shown = view->displayedSize();
        const QPoint topLeft((view->width() - shown.width()) / 2, (view->height() - shown.height()) / 2);
        return grabbed.copy(QRect(topLeft, shown));
    }

    // Returns whether the label took the event (an event it leaves goes on to the
    // scroll area, which scrolls).
    bool wheel(QPoint at, int delta, Qt::KeyboardModifiers modifiers)
    {
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
        return event.isAccepted();
    }

private slots:
    void init()
    {
        area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        view = new PictureView;
        area->setWidget(view);
        view->setScrollArea(area);
        area->resize(400, 300);
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(area));
    }

    void cleanup()
    {
        delete area;
        PictureView::setLargestPictureScaledAtOnce(qint64(8) * 1000 * 1000);
    }

    void ladder_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::newRow("100 %") << 1.0 << 1.5 << 0.6667;
        QTest::newRow("smallest") << 0.05 << 0.0625 << 0.05;
        QTest::newRow("largest") << 16.0 << 16.0 << 12.0;
        QTest::newRow("fitted between steps") << 0.3 << 0.3333 << 0.25;
        QTest::newRow("fitted below the ladder") << 0.01 << 0.05 << 0.01;
    }
    void ladder()
    {
        QFETCH(double, zoom);
        QFETCH(double, in);
        QFETCH(double, out);
        QCOMPARE(zoomladder::stepIn(zoom), in);
        QCOMPARE(zoomladder::stepOut(zoom), out);
    }

    void zoomText_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("text");
        QTest::newRow("quarter") << 0.25 << "25 %";
        QTest::newRow("thirds") << 0.6667 << "67 %";
        QTest::newRow("small") << 0.0625 << "6.3 %";
        QTest::newRow("large") << 16.0 << "1600 %";
    }
    void zoomText()
    {
        QFETCH(double, zoom);
        QFETCH(QString, text);
        QCOMPARE(zoomladder::text(zoom), text);
    }

    // Shrunk to 27 %, one-pixel stripes average to mid-grey, on the GUI thread and
    // off it; nearest-neighbour sampling would show black and white bands.
    void stripesShowGrey_data()
    {
        QTest::addColumn<qint64>("scaledAtOnce");
        QTest::newRow("on the GUI thread") << qint64(8) * 1000 * 1000;
        QTest::newRow("by the worker") << qint64(1000);
    }
    void stripesShowGrey()
    {
        QFETCH(qint64, scaledAtOnce);
        PictureView::setLargestPictureScaledAtOnce(scaledAtOnce);
        const QPixmap document = QPixmap::fromImage(stripes(600, 200));
        view->showPicture(document);
        view->setZoom(0.27);
        QTRY_VERIFY(view->displayIsComplete());
        QCOMPARE(view->displayedSize(), QSize(162, 54));
        // The label still holds the document itself.
        QCOMPARE(view->pixmap().toImage(), document.toImage());
        const QImage shown = shownPicture();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const int grey = qGray(shown.pixel(x, y));
                QVERIFY2(grey >= 96 && grey <= 160, qPrintable(QString("%1 at %2,%3").arg(grey).arg(x).arg(y)));
            }
    }

    // Above 100 % every pixel is a square of zoom x zoom screen pixels.
    void pixelsShowAsSquares()
    {
        const QImage document = numbered(5, 4);
        view->showPicture(QPixmap::fromImage(document));
        view->setZoom(4.0);
        QCOMPARE(view->displayedSize(), QSize(20, 16));
        const QImage shown = shownPicture();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                QCOMPARE(shown.pixel(x, y), document.pixel(x / 4, y / 4));
    }

    // At 100 % the picture shows as it is, in the middle of the label.
    void actualSizeShowsThePictureCentred()
    {
        const QImage document = numbered(30, 20);
        view->showPicture(QPixmap::fromImage(document));
        QCOMPARE(view->minimumSize(), QSize(30, 20));
        const QImage grabbed = view->grab().toImage();
        const QPoint topLeft((view->width() - 30) / 2, (view->height() - 20) / 2);
        QVERIFY(topLeft.x() > 100 && topLeft.y() > 100);
        QCOMPARE(grabbed.copy(QRect(topLeft, QSize(30, 20))), document);
    }

    // Transparent pixels show a checkerboard of two greys.
    void transparencyShowsACheckerboard()
    {
        QImage document(32, 32, QImage::Format_ARGB32);
        document.fill(Qt::transparent);
        view->showPicture(QPixmap::fromImage(document));
        const QImage shown = shownPicture();
        QCOMPARE(shown.pixel(0, 0), qRgb(0xcc, 0xcc, 0xcc));
        QCOMPARE(shown.pixel(8, 0), qRgb(0x99, 0x99, 0x99));
        QCOMPARE(shown.pixel(8, 8), qRgb(0xcc, 0xcc, 0xcc));
    }

    // Ctrl+wheel zooms by a step with the picture's point under the cursor kept
    // under it; the wheel alone scrolls the picture.
    void wheel()
    {
        view->showPicture(QPixmap::fromImage(numbered(1000, 800)));
        QCOMPARE(view->zoom(), 1.0);
        QApplication::processEvents();
        area->horizontalScrollBar()->setValue(300);
        area->verticalScrollBar()->setValue(200);
        const QPoint cursor(120, 90); // in the viewport
        const QPoint onLabel = view->mapFrom(area->viewport(), cursor);
        QCOMPARE(onLabel, QPoint(420, 290));

        QVERIFY(wheel(onLabel, 120, Qt::ControlModifier));
        QCOMPARE(view->zoom(), 1.5);
        QCOMPARE(view->displayedSize(), QSize(1500, 1200));
        // The picture's point (420, 290) now lies at (630, 435) on the label: still under the cursor.
        QCOMPARE(view->mapFrom(area->viewport(), cursor), QPoint(630, 435));

        wheel(view->mapFrom(area->viewport(), cursor), -240, Qt::ControlModifier);
        QCOMPARE(view->zoom(), 0.6667);
        QTRY_VERIFY(view->displayIsComplete());

        QVERIFY(!wheel(QPoint(100, 100), -120, Qt::NoModifier));
        QCOMPARE(view->zoom(), 0.6667);
    }

    // Fitting shows the whole picture in the room the area has, never above
    // 100 %, and follows the area's size; zooming ends it.
    void fitting()
    {
        QSignalSpy fittingChanged(view, &PictureView::fittingChanged);
        view->showPicture(QPixmap::fromImage(numbered(1600, 600)), PictureView::Zoom::Fitted);
        QVERIFY(view->fits());
        QCOMPARE(fittingChanged.count(), 1);
        QCOMPARE(view->displayedSize(), QSize(400, 150));
        QVERIFY(!area->horizontalScrollBar()->isVisible());

        area->resize(800, 300);
        QTRY_COMPARE(view->displayedSize(), QSize(800, 300));

        area->resize(3000, 1000);
        QTRY_COMPARE(view->zoom(), 1.0);

        view->zoomOut();
        QVERIFY(!view->fits());
        QCOMPARE(fittingChanged.count(), 2);
        QCOMPARE(view->zoom(), 0.6667);
    }

    // Zooming in stops at the last step at which the label, 16384 pixels a side at
    // the most, holds the whole picture.
    void zoomInStopsWhereTheLabelEnds()
    {
        view->showPicture(QPixmap::fromImage(numbered(2000, 1000)));
        QCOMPARE(view->largestZoom(), 8.192);
        for (int i = 0; i < 12; ++i)
            view->zoomIn();
        QCOMPARE(view->zoom(), 8.0);
        QVERIFY(wheel(view->rect().center(), 120, Qt::ControlModifier));
        QCOMPARE(view->zoom(), 8.0);
        QCOMPARE(view->minimumSize(), QSize(16000, 8000));
    }

    // A newer request wins over one the worker is still scaling.
    void latestZoomWins()
    {
        PictureView::setLargestPictureScaledAtOnce(1000);
        view->showPicture(QPixmap::fromImage(numbered(2000, 1500)));
        view->setZoom(0.5);
        view->setZoom(0.25);
        view->setZoom(0.125);
        QTRY_VERIFY(view->displayIsComplete());
        QCOMPARE(view->displayedSize(), QSize(250, 188));
        const QImage expected = numbered(2000, 1500).scaled(250, 188, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(shownPicture(), expected.convertToFormat(QImage::Format_RGB32));
    }
};

QTEST_MAIN(TestPictureView)
#include "tst_pictureview.moc"
