#include "longwork.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <exception>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// How often the dialog's bar follows the work.
constexpr int dialogUpdateMs = 50;

int partsRunning = 0;

// The long work whose part runs now.
LongWork *runningWork = nullptr;

} // namespace

LongWork::LongWork(QWidget *parent, const QString &label, bool reportsShare)
    : parent(parent), label(label), reportsShare(reportsShare), progress(new effects::Progress)
{
    sinceStart.start();
}

LongWork::~LongWork()
{
    delete dialog;
    emit LongWorkEvents::instance().ended(parent);
}

bool LongWork::running()
{
    return partsRunning > 0;
}

void LongWork::cancelRunning()
{
    if (runningWork)
        runningWork->cancel();
}

LongWorkEvents &LongWorkEvents::instance()
{
    static LongWorkEvents *events = new LongWorkEvents;
    return *events;
}

bool LongWork::run(const std::function<void()> &work, double from, double to)
{
    if (cancelled)
        return false;

    QEventLoop loop;
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    // The worker tells its end through a pipe that the GUI thread's event loop
    // watches: it never calls into the toolkit itself.
    int endSignal[2];
    if (::pipe2(endSignal, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "no pipe for the work's end");
    QSocketNotifier ended(endSignal[0], QSocketNotifier::Read);
    QObject::connect(&ended, &QSocketNotifier::activated, &loop, [&] {
        char byte;
        while (::read(endSignal[0], &byte, 1) > 0) {
        }
        loop.quit();
    });
    ++partsRunning;
    LongWork *const outerWork = runningWork;
    runningWork = this;
    QApplication::setOverrideCursor(dialog ? Qt::BusyCursor : Qt::WaitCursor);
    std::thread worker([&] {
        try {
            const effects::ProgressScope scope(*progress, from, to);
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        const char byte = 1;
        while (::write(endSignal[1], &byte, 1) < 0 && errno == EINTR) {
        }
    });

    // Until the dialog shows, input to the window waits for the work to end.
    if (!dialog) {
        const qint64 untilDialog = dialogDelayMs - sinceStart.elapsed();
        if (untilDialog > 0) {
            QTimer::singleShot(int(untilDialog), &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (!finished && !cancelled)
            showDialog();
    }
    QTimer updates;
    QObject::connect(&updates, &QTimer::timeout, &loop, [this] { updateDialog(); });
    updates.start(dialogUpdateMs);
    while (!finished) {
        // After a Cancel the dialog is gone: input waits for the work to wind down.
        loop.exec(cancelled || !dialog ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    }
    updates.stop();
    worker.join();
    ended.setEnabled(false);
    ::close(endSignal[0]);
    ::close(endSignal[1]);
    QApplication::restoreOverrideCursor();
    --partsRunning;
    runningWork = outerWork;

    if (failure)
        std::rethrow_exception(failure);
    updateDialog();
    return !cancelled;
}

void LongWork::showDialog()
{
    dialog = new QProgressDialog(label, QProgressDialog::tr("Cancel"), 0, reportsShare ? 100 : 0, parent);
    dialog->setWindowTitle("Glimmerix");
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setMinimumDuration(0);
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [this] { cancel(); });
    updateDialog();
    dialog->show();
    shownDialog = true;
    // The window waits, but the dialog takes input.
    QApplication::changeOverrideCursor(Qt::BusyCursor);
    emit LongWorkEvents::instance().dialogShown(parent);
}

void LongWork::beginStage(const QString &stageLabel)
{
    label = stageLabel;
    progress.reset(new effects::Progress);
    if (dialog) {
        dialog->setLabelText(label);
        updateDialog();
    }
}

void LongWork::updateDialog()
{
    if (dialog && !cancelled && reportsShare)
        dialog->setValue(int(progress->done() * 100));
}

void LongWork::cancel()
{
    cancelled = true;
    progress->requestStop();
    // Cancelled from elsewhere than its button, the dialog goes as it would then.
    if (dialog)
        dialog->hide();
}
