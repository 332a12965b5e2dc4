// LongWork runs its parts off the GUI thread: quick work shows nothing, slow
// work gets a window-modal progress dialog after the delay, whose bar follows the
// work and whose Cancel stops it and every later part; the GUI thread goes on
// meanwhile, and an exception of the work comes back to the caller.

#include "longwork.h"
#include "modaldriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProgressDialog>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>

namespace {

// Work that runs until it is released or asked to stop, reporting `share` first.
std::function<void()> heldWork(std::atomic<bool> &released, double share = 0)
{
    return [&released, share] {
        effects::reportProgress(effects::currentProgressSpan(), qint64(share * 1000), 1000);
        while (!released && !effects::stopRequested())
            QThread::msleep(1);
    };
}

} // namespace

class TestLongWork : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void quickWorkShowsNothing();
    void slowWorkShowsProgress();
    void cancelStopsThisAndLaterParts();
    void guiThreadGoesOn();
    void partBegunWhileAnotherRuns();
    void exceptionReachesTheCaller();

private:
    QMainWindow *parent = nullptr;
    ModalDriver *driver = nullptr;
};

void TestLongWork::init()
{
    parent = new QMainWindow;
    parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(parent));
    driver = new ModalDriver;
}

void TestLongWork::cleanup()
{
    QCOMPARE(driver->unexpected, 0);
    QCOMPARE(driver->pendingAnswers(), 0);
    delete driver;
    delete parent;
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!LongWork::running());
}

void TestLongWork::quickWorkShowsNothing()
{
    LongWork work(parent, "Quick...");
    int parts = 0;
    bool ranElsewhere = false;
    const Qt::HANDLE gui = QThread::currentThreadId();
    for (int i = 0; i < 3; ++i) {
        QVERIFY(work.run([&] {
            ++parts;
            ranElsewhere = QThread::currentThreadId() != gui;
        }));
    }
    QCOMPARE(parts, 3);
    QVERIFY(ranElsewhere);
    QVERIFY(!work.dialogShown());
    QVERIFY(driver->progressLabels.isEmpty());
}

void TestLongWork::slowWorkShowsProgress()
{
    LongWork work(parent, "Slow...");
    std::atomic<bool> released{false};
    QElapsedTimer sinceStart;
    qint64 shownAfter = -1;
    int valueShown = -1;
    bool modalOverParent = false;
    Qt::CursorShape cursorWhileShown = Qt::ArrowCursor;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || shownAfter >= 0)
            return;
        shownAfter = sinceStart.elapsed();
        modalOverParent = dialog->windowModality() == Qt::WindowModal && dialog->parentWidget() == parent;
        if (QApplication::overrideCursor())
            cursorWhileShown = QApplication::overrideCursor()->shape();
        // Let the bar catch up with the share reported, then let the work end.
        QTimer::singleShot(200, this, [&, dialog] {
            valueShown = dialog->value();
            released = true;
        });
    });
    watch.start(5);
    sinceStart.start();
    // The second part, from 0.5 to 1 of the whole, reports half of itself done.
    QVERIFY(work.run([] {}, 0, 0.5));
    QVERIFY(work.run(heldWork(released, 0.5), 0.5, 1));
    QVERIFY(work.dialogShown());
    QVERIFY2(shownAfter >= LongWork::dialogDelayMs - 20, qPrintable(QString::number(shownAfter)));
    QVERIFY(modalOverParent);
    QCOMPARE(cursorWhileShown, Qt::BusyCursor);
    QCOMPARE(valueShown, 75);
    QCOMPARE(driver->progressLabels, QStringList{"Slow..."});
}

void TestLongWork::cancelStopsThisAndLaterParts()
{
    LongWork work(parent, "Cancellable...");
    std::atomic<bool> released{false};
    driver->cancelProgress();
    QVERIFY(!work.run(heldWork(released)));
    QVERIFY(work.wasCancelled());
    QVERIFY(!released); // it was the stop that ended the work
    bool laterPartRan = false;
    QVERIFY(!work.run([&] { laterPartRan = true; }));
    QVERIFY(!laterPartRan);
}

void TestLongWork::guiThreadGoesOn()
{
    // Timers and painting go on while the work runs; the work ends when the GUI
    // thread says so.
    LongWork work(parent, "Waiting...");
    std::atomic<bool> released{false};
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        if (++ticks == 20)
            released = true;
    });
    ticker.start(1);
    QVERIFY(work.run(heldWork(released)));
    QVERIFY(ticks >= 20);
}

void TestLongWork::partBegunWhileAnotherRuns()
{
    // A part begun from the event loop that waits for another runs beside it, on
    // a thread of its own, and ends first.
    LongWork outer(parent, "Outer...");
    std::atomic<bool> released{false};
    bool innerRan = false;
    bool innerReturned = false;
    Qt::HANDLE outerThread = nullptr;
    Qt::HANDLE innerThread = nullptr;
    QTimer::singleShot(50, this, [&] {
        LongWork inner(parent, "Inner...");
        innerReturned = inner.run([&] {
            innerRan = true;
            innerThread = QThread::currentThreadId();
        });
        released = true;
    });
    QVERIFY(outer.run([&] {
        outerThread = QThread::currentThreadId();
        heldWork(released)();
    }));
    QVERIFY(innerRan);
    QVERIFY(innerReturned);
    QVERIFY(innerThread != outerThread);
}

void TestLongWork::exceptionReachesTheCaller()
{
    LongWork work(parent, "Failing...");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, work.run([] { throw std::runtime_error("failed"); }));
    QVERIFY(!LongWork::running());
    QVERIFY(work.run([] {}));
    // Also from work that outlasts the wait without an event loop.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, work.run([] {
        QThread::msleep(100);
        throw std::runtime_error("failed later");
    }));
    QVERIFY(!LongWork::running());
}

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
