#include "parallel.h"

#include "progress.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace effects {

namespace {

std::atomic<int> configuredThreads{0};

// With progress to report, a loop runs in at least this many ranges, and none of
// more than this many grains (a grain is a few rows: passes that set up each
// range, as the Gaussian's column pass does, still get ranges of several grains).
constexpr int reportingRanges = 128;
constexpr int grainsPerReportingRange = 4;

// The helper threads of the loops: started when first needed, then kept, waiting
// for the next loop. One loop at a time uses them; a loop begun while they are
// busy (a loop inside a loop's body, or on another thread) runs on its calling
// thread alone, which gives the same result. Standard threads, locks and
// condition variables, so that ThreadSanitizer sees every hand-over.
class Helpers
{
public:
    static Helpers &instance()
    {
        // Never destroyed: its threads wait until the process ends.
        static Helpers *helpers = new Helpers;
        return *helpers;
    }

    // Has `count` helper threads and the calling thread call task() once each, and
    // returns when all have returned. False, without running anything, when the
    // helpers are busy with another loop.
    bool run(int count, const std::function<void()> &task)
    {
        std::unique_lock<std::mutex> loop(busy, std::try_to_lock);
        if (!loop.owns_lock())
            return false;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            while (int(threads.size()) < count)
                threads.emplace_back([this] { serve(); });
            job = &task;
            waiting = count;
            running = count;
        }
        wake.notify_all();
        task();
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [this] { return running == 0; });
        job = nullptr;
        return true;
    }

private:
    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return waiting > 0; });
            --waiting;
            const std::function<void()> *task = job;
            lock.unlock();
            (*task)();
            lock.lock();
            if (--running == 0)
                finished.notify_all();
        }
    }

    std::mutex busy; // held by the loop that uses the helpers
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::vector<std::thread> threads;
    const std::function<void()> *job = nullptr;
    int waiting = 0; // helpers still to take the job
    int running = 0; // helpers that have not finished it
};

} // namespace

int threadCount()
{
    const int configured = configuredThreads.load();
    return configured > 0 ? configured : std::max(1, QThread::idealThreadCount());
}

void setThreadCount(int count)
{
    configuredThreads.store(std::max(0, count));
}

void parallelFor(int count, int grain, const std::function<void(int begin, int end)> &body)
{
    const ProgressSpan span = currentProgressSpan();
    Progress *const progress = span.progress;
    if (count <= 0 || (progress && progress->stopRequested()))
        return;
    grain = std::max(1, grain);
    const int chunks = (count + grain - 1) / grain;
    const int threads = std::min(threadCount(), chunks);
    if (threads <= 1 && !progress) {
        body(0, count);
        return;
    }

    // A few ranges per thread, taken in turn, even out uneven work. With progress
    // to report, ranges are short: the report moves in small steps, and a stop
    // waits for no more than a range a thread, however big the picture.
    const int ranges = std::min(chunks, progress ? std::max({threads * 4, reportingRanges, chunks / grainsPerReportingRange})
                                                 : threads * 4);
    std::atomic<int> next{0};
    std::atomic<qint64> itemsDone{0};
    auto work = [&] {
        for (int range = next++; range < ranges; range = next++) {
            if (progress && progress->stopRequested())
                return;
            const int begin = int(qint64(count) * range / ranges);
            const int end = int(qint64(count) * (range + 1) / ranges);
            body(begin, end);
            if (progress)
                reportProgress(span, itemsDone += end - begin, count);
        }
    };
    if (threads <= 1) {
        work();
        return;
    }

    if (!Helpers::instance().run(threads - 1, work))
        work();
}

} // namespace effects
