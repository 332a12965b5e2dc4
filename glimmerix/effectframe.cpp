/*
 * Runs effect commands inside one frame per window. The outermost Command makes itself the frame's
 * running command, snapshots the document and opens a LongWork. Nested Commands and
 * EffectFrame::compute hand their computations to it, and each gets an equal share of the
 * progress. When the outermost Command is destroyed, a cancel or lack of memory puts the snapshot
 * back if anything changed and tells the user; otherwise a changed picture is committed as one
 * history step.
 */
#include "effectframe.h"

#include "longwork.h"

#include <QCoreApplication>
#include <QDebug>
#include <QWidget>

#include <algorithm>
#include <new>

EffectFrame::EffectFrame(QWidget *window, EffectDocument &document)
    : window(window), document(document)
{
}

EffectFrame::~EffectFrame() = default;

bool EffectFrame::compute(const std::function<void()> &computation)
{
    // Inside a command, the computation becomes that command's next part rather than a long work
    // of its own.
    if (running)
        return running->compute(computation);
    LongWork work(window, QCoreApplication::translate("MainWindow", "Applying effect..."));
    ++computations;
    try {
        return work.run(computation);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void EffectFrame::outOfMemory()
{
    if (running)
        lackedMemory = true;
}

EffectFrame::Command::Command(EffectFrame &frame, const QString &name, int parts)
    : frame(frame), name(name), parts(parts), outermost(frame.running == nullptr)
{
    if (!outermost)
        return;
    frame.running = this;
    frame.changedPicture = false;
    frame.lackedMemory = false;
    before = frame.document.snapshot();
    work = std::make_unique<LongWork>(frame.window,
                                      QCoreApplication::translate("MainWindow", "Applying %1...").arg(name));
}

EffectFrame::Command::~Command()
{
    if (!outermost)
        return;
    frame.running = nullptr;
    // Read before the reset below destroys the LongWork that knows it.
    const bool wasCancelled = work->wasCancelled();
    // The progress dialog closes before the picture is shown or the history grows.
    work.reset();
    if (wasCancelled || frame.lackedMemory) {
        const DocumentState now = frame.document.snapshot();
        // Restores only when the picture's cache key or a total differs from the snapshot.
        if (now.picture.cacheKey() != before.picture.cacheKey() || now.koefp != before.koefp
            || now.koefg != before.koefg)
            frame.document.restore(before);
        if (frame.lackedMemory)
            frame.document.tellOutOfMemory(name);
        else
            frame.document.tellCancelled(name);
        return;
    }
    if (frame.changedPicture)
        frame.document.commit(name, std::move(before), frame.document.snapshot());
}

bool EffectFrame::Command::cancelled() const
{
    // Asks the outermost command's work, so a nested command also sees the outer Cancel.
    return frame.running->work->wasCancelled() || frame.lackedMemory;
}

bool EffectFrame::Command::compute(const std::function<void()> &computation)
{
    Command &outer = *frame.running;
    if (&outer != this)
        return outer.compute(computation);
    if (partsDone >= parts)
        qWarning("%s runs more computations than its %d parts: its last part is shown again",
                 qPrintable(name), parts);
    // Clamped to the last part: with parts 3, a fourth call again shows progress from 2/3 to 1.
    const int part = std::min(partsDone++, parts - 1);
    if (cancelled())
        return false;
    ++frame.computations;
    try {
        return work->run(computation, double(part) / parts, double(part + 1) / parts);
    } catch (const std::bad_alloc &) {
        frame.lackedMemory = true;
        return false;
    }
}
