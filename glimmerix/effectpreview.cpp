/*
 * Runs effect previews on one worker thread that the GUI thread feeds through start() and end(),
 * and that Apply can wait on through waitFor(). Each request or end raises a generation number
 * under the mutex. The worker takes the newest pending request, computes it with a Progress that a
 * newer request, end() or the destructor can stop, records the outcome as the last ended
 * computation, and posts the picture to the owner's thread. takeResult keeps a posted picture only
 * while its generation is still the newest, so results of replaced or ended previews are dropped.
 */
#include "effectpreview.h"

#include "progress.h"

#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

// The preview's thread and what it shares with the GUI thread and with an Apply
// waiting for it, all under `mutex`.
struct EffectPreview::Worker
{
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
    bool quit = false;

    // The newest request, and its number; requests are numbered as they come.
    quint64 generation = 0;
    bool hasPending = false;
    Request pending;

    // The computation that runs now.
    std::shared_ptr<effects::Progress> running;
    QString runningKey;

    // The computation that ended last: its key and its picture (null when it
    // was stopped or lacked memory).
    QString endedKey;
    QImage endedPicture;
    bool endedStopped = false;

    void run(EffectPreview *owner);
};

void EffectPreview::Worker::run(EffectPreview *owner)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // Several start() calls before the thread wakes leave only the last request; the ones in
        // between never run.
        changed.wait(lock, [this] { return quit || hasPending; });
        if (quit)
            return;
        Request request = std::move(pending);
        pending = Request();
        hasPending = false;
        // The number of this request. takeResult compares it with the generation current when the
        // result arrives, which start() and end() raise.
        const quint64 number = generation;
        const auto progress = std::make_shared<effects::Progress>();
        running = progress;
        runningKey = request.key;
        lock.unlock();

        QImage picture;
        {
            const effects::ProgressScope scope(*progress);
            try {
                // Lack of memory gives a null picture. takeResult still marks it complete and
                // clears busy, but emits no ready.
                picture = request.compute(request.source);
            } catch (const std::bad_alloc &) {
                picture = QImage();
            }
        }
        const QString key = request.key;
        request = Request(); // the source picture is let go here, off the lock
        const bool stopped = progress->stopRequested();

        lock.lock();
        running.reset();
        runningKey.clear();
        // A stopped computation leaves no ended key, so a waitFor of its key returns a null
        // picture.
        endedKey = stopped ? QString() : key;
        endedPicture = stopped ? QImage() : picture;
        endedStopped = stopped;
        changed.notify_all();
        if (!stopped)
            QMetaObject::invokeMethod(owner, [owner, number, picture] { owner->takeResult(number, picture); },
                                      Qt::QueuedConnection);
    }
}

EffectPreview::EffectPreview(QObject *parent)
    : QObject(parent)
    , worker(std::make_shared<Worker>())
{
    // The thread gets the raw Worker, which the shared_ptr member keeps alive until the destructor
    // has joined the thread.
    worker->thread = std::thread([worker = worker.get(), this] { worker->run(this); });
}

EffectPreview::~EffectPreview()
{
    {
        const std::lock_guard<std::mutex> lock(worker->mutex);
        // The wait at the top of run() sees quit once the current computation returns; that
        // computation is asked to stop first.
        worker->quit = true;
        if (worker->running)
            worker->running->requestStop();
        worker->changed.notify_all();
    }
    worker->thread.join();
}

void EffectPreview::start(Request request)
{
    activeKey = request.key;
    // The result of the previous request is forgotten at once, even if it was complete.
    complete = false;
    finished = QImage();
    ++started;
    {
        const std::lock_guard<std::mutex> lock(worker->mutex);
        // Raising the generation voids any result already posted. Replacing pending drops a
        // request the worker has not taken yet.
        ++worker->generation;
        worker->pending = std::move(request);
        worker->hasPending = true;
        if (worker->running)
            worker->running->requestStop();
        worker->changed.notify_all();
    }
    if (!busy) {
        busy = true;
        emit busyChanged(true);
    }
}

void EffectPreview::end()
{
    if (!isActive())
        return;
    activeKey.clear();
    complete = false;
    finished = QImage();
    {
        const std::lock_guard<std::mutex> lock(worker->mutex);
        // No notify is needed: the worker wakes only for a pending request or quit, and this
        // leaves neither.
        ++worker->generation;
        worker->hasPending = false;
        worker->pending = Request();
        if (worker->running)
            worker->running->requestStop();
    }
    if (busy) {
        busy = false;
        emit busyChanged(false);
    }
}

void EffectPreview::takeResult(quint64 generation, const QImage &picture)
{
    {
        const std::lock_guard<std::mutex> lock(worker->mutex);
        if (generation != worker->generation)
            return; // a newer request came, or the preview ended
    }
    complete = true;
    finished = picture;
    if (busy) {
        busy = false;
        emit busyChanged(false);
    }
    if (!picture.isNull())
        emit ready(picture);
}

QImage EffectPreview::waitFor(const QString &key)
{
    const effects::ProgressSpan span = effects::currentProgressSpan();
    std::unique_lock<std::mutex> lock(worker->mutex);
    for (;;) {
        const bool pendingOfKey = worker->hasPending && worker->pending.key == key;
        const bool runningOfKey = worker->running && worker->runningKey == key;
        if (!pendingOfKey && !runningOfKey)
            return worker->endedKey == key ? worker->endedPicture : QImage();
        if (runningOfKey) {
            // The running computation's done() scaled to thousandths, reported as the calling
            // thread's progress.
            effects::reportProgress(span, qint64(worker->running->done() * 1000), 1000);
            if (effects::stopRequested())
                worker->running->requestStop();
        } else if (effects::stopRequested()) {
            // A request of this key that has not started yet is withdrawn when the caller is
            // stopped. A running one is only asked to stop, and the loop waits for it to end.
            worker->hasPending = false;
            worker->pending = Request();
            return QImage();
        }
        // Polling every 5 ms, rather than waiting only for the worker's notify, keeps progress
        // reports and the caller's stop flowing while the computation runs.
        worker->changed.wait_for(lock, std::chrono::milliseconds(5));
    }
}
