#include "longwork.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// How often the dialog's bar follows the work.
constexpr int dialogUpdateMs = 50;

// Work that ends within this time is waited for without an event loop: most
// commands at editing size end sooner, and then cost no pipe, event loop or timer.
// The window's painting waits no longer than a frame at 60 Hz.
constexpr int quickWorkMs = 16;

int partsRunning = 0;

// The long work whose part runs now.
LongWork *runningWork = nullptr;

// One part of long work as a worker runs it, and how it ended.
struct Part
{
    Part(const std::function<void()> &work, std::shared_ptr<effects::Progress> progress, double from,
         double to)
        : work(work), progress(std::move(progress)), from(from), to(to)
    {
    }

    const std::function<void()> work;
    const std::shared_ptr<effects::Progress> progress;
    const double from;
    const double to;
    std::exception_ptr failure; // written by the worker before it tells the end
    bool ended = false;         // guarded by the worker's lock
    bool abandoned = false;     // guarded too: no one waits for the end any more
};

// A thread that runs parts of long work one at a time and is kept between them:
// a part costs no thread start, and a worker woken from its wait runs at once,
// where a new thread may first queue behind other busy threads. The GUI thread
// takes an idle worker for each part; a part begun while another runs (from the
// event loop that waits for it) gets a second worker, kept too.
class Worker
{
public:
    // An idle worker; throws when a new one cannot be made.
    static Worker &take()
    {
        {
            const std::lock_guard<std::mutex> lock(poolMutex());
            std::vector<Worker *> &pool = idlePool();
            if (!pool.empty()) {
                Worker *worker = pool.back();
                pool.pop_back();
                return *worker;
            }
        }
        // Never destroyed: its thread waits until the process ends.
        return *new Worker;
    }

    // Back among the idle workers, once its part has ended.
    void release()
    {
        const std::lock_guard<std::mutex> lock(poolMutex());
        idlePool().push_back(this);
    }

    void start(const std::shared_ptr<Part> &part)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            current = part;
            signalEnd = false;
        }
        wake.notify_one();
    }

    // No one waits for the part any more: the worker goes back among the idle
    // ones by itself once it has ended. False when it has ended already.
    bool abandon(Part &part)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (part.ended)
            return false;
        part.abandoned = true;
        return true;
    }

    // Whether the part has ended, after waiting up to `ms` milliseconds for it.
    bool waitFor(const Part &part, int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return ended.wait_for(lock, std::chrono::milliseconds(ms), [&part] { return part.ended; });
    }

    bool hasEnded(const Part &part)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return part.ended;
    }

    // From now on the end of the part is also told through endSignal(), for an
    // event loop to watch: the worker never calls into the toolkit itself.
    void tellEndThroughPipe()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        signalEnd = true;
    }

    // The pipe's end to read; a byte comes when a part ends after
    // tellEndThroughPipe().
    int endSignal() const { return pipe[0]; }

    // Reads what the pipe holds.
    void drainEndSignal()
    {
        char byte;
        while (::read(pipe[0], &byte, 1) > 0) {
        }
    }

private:
    Worker()
    {
        if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::system_error(errno, std::generic_category(), "no pipe for the work's end");
        try {
            thread = std::thread([this] { serve(); });
        } catch (...) {
            ::close(pipe[0]);
            ::close(pipe[1]);
            throw;
        }
    }

    static std::mutex &poolMutex()
    {
        static std::mutex *mutex = new std::mutex;
        return *mutex;
    }
    static std::vector<Worker *> &idlePool()
    {
        static std::vector<Worker *> *pool = new std::vector<Worker *>;
        return *pool;
    }

    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return current != nullptr; });
            const std::shared_ptr<Part> part = current;
            lock.unlock();
            try {
                const effects::ProgressScope scope(*part->progress, part->from, part->to);
                part->work();
            } catch (...) {
                part->failure = std::current_exception();
            }
            lock.lock();
            part->ended = true;
            current.reset();
            if (part->abandoned) {
                lock.unlock();
                release();
                lock.lock();
                continue;
            }
            if (signalEnd) {
                const char byte = 1;
                while (::write(pipe[1], &byte, 1) < 0 && errno == EINTR) {
                }
            }
            ended.notify_all();
        }
    }

    int pipe[2] = {-1, -1};
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::shared_ptr<Part> current; // the part to run or running, guarded by mutex
    bool signalEnd = false;  // guarded too
    std::thread thread;
};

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
    return runPart(work, from, to, false);
}

bool LongWork::runAbandoningOnCancel(const std::function<void()> &work)
{
    return runPart(work, 0, 1, true);
}

bool LongWork::runPart(const std::function<void()> &work, double from, double to, bool abandonOnCancel)
{
    if (cancelled)
        return false;

    Worker &worker = Worker::take();
    const auto part = std::make_shared<Part>(work, progress, from, to);
    ++partsRunning;
    LongWork *const outerWork = runningWork;
    runningWork = this;
    worker.start(part);
    QApplication::setOverrideCursor(dialog ? Qt::BusyCursor : Qt::WaitCursor);
    // Work that ends soon is waited for as it is; for longer work the event loop
    // runs, and once the dialog shows it takes input.
    bool abandoned = false;
    if (dialog || !worker.waitFor(*part, quickWorkMs)) {
        QEventLoop loop;
        QSocketNotifier endSignal(worker.endSignal(), QSocketNotifier::Read);
        QObject::connect(&endSignal, &QSocketNotifier::activated, &loop, [&] {
            worker.drainEndSignal();
            loop.quit();
        });
        worker.tellEndThroughPipe();
        waiting = &loop;
        waitInLoop(loop, [&] { return worker.hasEnded(*part) || (abandonOnCancel && cancelled); });
        waiting = nullptr;
        endSignal.setEnabled(false);
        abandoned = !worker.hasEnded(*part) && worker.abandon(*part);
        if (!abandoned)
            worker.drainEndSignal();
    }
    if (!abandoned)
        worker.release();
    QApplication::restoreOverrideCursor();
    --partsRunning;
    runningWork = outerWork;

    if (abandoned)
        return false;
    if (part->failure)
        std::rethrow_exception(part->failure);
    updateDialog();
    return !cancelled;
}

// Runs the event loop until ended() is true (the work's end quits it; so may
// other things, then it runs on). The dialog shows once the work has run for
// dialogDelayMs.
void LongWork::waitInLoop(QEventLoop &loop, const std::function<bool()> &ended)
{
    // Until the dialog shows, input to the window waits for the work to end.
    if (!dialog) {
        QTimer dialogDue;
        dialogDue.setSingleShot(true);
        QObject::connect(&dialogDue, &QTimer::timeout, &loop, &QEventLoop::quit);
        for (;;) {
            const qint64 untilDialog = dialogDelayMs - sinceStart.elapsed();
            if (untilDialog <= 0 || ended())
                break;
            dialogDue.start(int(untilDialog));
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (!ended() && !cancelled)
            showDialog();
    }
    QTimer updates;
    QObject::connect(&updates, &QTimer::timeout, &loop, [this] { updateDialog(); });
    updates.start(dialogUpdateMs);
    while (!ended()) {
        // After a Cancel the dialog is gone: input waits for the work to wind down.
        loop.exec(cancelled || !dialog ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    }
    updates.stop();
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
    if (waiting)
        waiting->quit();
    // Cancelled from elsewhere than its button, the dialog goes as it would then.
    if (dialog)
        dialog->hide();
}
