/*
 * Keeps the undo history of effects as EffectSteps on a QUndoStack, each holding the whole
 * document state before and after its effect. DocumentHistory::record pushes a step that the
 * effect has already shown, then limitHistory rebuilds the stack when its pictures take more than
 * the limit. Undo and redo reach the document only through the stateToShow signal. The rebuilding
 * flag and the stored index keep the history's own pushes and clears from being reported as moves.
 */
#include "effecthistory.h"

#include <QUndoStack>

#include <unistd.h>

#include <algorithm>

#include <utility>
#include <vector>

EffectStep::EffectStep(const QString &name, DocumentState before, DocumentState after, Restore restore)
    : QUndoCommand(name)
    , before(std::move(before))
    , after(std::move(after))
    , restore(std::move(restore))
{
}

void EffectStep::undo()
{
    restore(before);
}

void EffectStep::redo()
{
    // The stack redoes a step as it is pushed; the effect has already done it.
    if (!pushed) {
        pushed = true;
        return;
    }
    restore(after);
}

qint64 EffectStep::keptBytes() const
{
    return before.picture.sizeInBytes();
}

qint64 historyPictureLimit(qint64 physicalMemory)
{
    // For example, 16 GiB gives 2 GiB, while 2 GiB would give 256 MiB and so gets the 512 MiB
    // floor.
    return std::max(qint64(512) * 1024 * 1024, physicalMemory / 8);
}

qint64 historyPictureLimit()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // When sysconf cannot tell, the memory counts as 0 and only the floor applies.
    if (pages <= 0 || pageSize <= 0)
        return historyPictureLimit(0);
    return historyPictureLimit(qint64(pages) * pageSize);
}

void limitHistory(QUndoStack &stack, qint64 limit)
{
    const int count = stack.count();
    if (count < 2 || stack.index() != count)
        return;
    qint64 total = 0;
    int kept = 0;
    // Every command is read as an EffectStep. With limit 100 and pictures of 60, 50 and 40 from
    // oldest to newest, the totals are 40 and then 90 (two kept), then 150 breaks, so one step is
    // dropped.
    for (int i = count - 1; i >= 0; --i) {
        total += static_cast<const EffectStep *>(stack.command(i))->keptBytes();
        if (kept > 0 && total > limit)
            break;
        ++kept;
    }
    const int dropped = count - kept;
    if (dropped == 0)
        return;

    // A stack cannot lose its oldest commands: it is built anew from the steps kept.
    struct KeptStep
    {
        QString name;
        DocumentState before;
        DocumentState after;
        EffectStep::Restore restore;
    };
    std::vector<KeptStep> steps;
    steps.reserve(std::size_t(kept));
    for (int i = dropped; i < count; ++i) {
        const auto *step = static_cast<const EffectStep *>(stack.command(i));
        steps.push_back({step->text(), step->stateBefore(), step->stateAfter(), step->restorer()});
    }
    // With one step dropped and the saved state at index 3, savedIndex becomes 2 and is set clean
    // after the second push. At 0 the stack keeps the clean state that clear() leaves at index 0.
    const int savedIndex = stack.cleanIndex() - dropped; // below 0: dropped or none
    stack.clear();
    if (savedIndex != 0)
        stack.resetClean();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        KeptStep &step = steps[i];
        stack.push(new EffectStep(step.name, std::move(step.before), std::move(step.after),
                                  std::move(step.restore)));
        if (int(i) + 1 == savedIndex)
            stack.setClean();
    }
}

DocumentHistory::DocumentHistory(QObject *parent)
    : QObject(parent), stack(new QUndoStack(this))
{
    connect(stack, &QUndoStack::cleanChanged, this, [this](bool clean) { emit modifiedChanged(!clean); });
    // During the history's own rebuilds only the index is updated, so the next real move is
    // measured from the rebuilt position.
    connect(stack, &QUndoStack::indexChanged, this, [this](int now) {
        const int from = index;
        index = now;
        if (!rebuilding && now != from)
            emit moved(now - from);
    });
}

void DocumentHistory::startNew(bool stateIsSaved)
{
    // clear() leaves an empty stack's saved state as it was: it is set either way.
    rebuilding = true;
    stack->clear();
    rebuilding = false;
    index = stack->index();
    if (stateIsSaved)
        stack->setClean();
    else
        stack->resetClean();
}

void DocumentHistory::record(const QString &name, DocumentState before, DocumentState after)
{
    rebuilding = true;
    stack->push(new EffectStep(name, std::move(before), std::move(after),
                               [this](const DocumentState &state) { emit stateToShow(state); }));
    limitHistory(*stack, pictureLimit);
    rebuilding = false;
    index = stack->index();
}

void DocumentHistory::markSaved()
{
    stack->setClean();
}

void DocumentHistory::markUnsaved()
{
    stack->resetClean();
}

bool DocumentHistory::isModified() const
{
    return !stack->isClean();
}
