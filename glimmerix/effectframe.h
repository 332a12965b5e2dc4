#ifndef GLIMMERIX_EFFECTFRAME_H
#define GLIMMERIX_EFFECTFRAME_H

#include "effecthistory.h"

#include <QString>

#include <functional>
#include <memory>

class LongWork;
class QWidget;

// What an effect command needs of the document it changes.
class EffectDocument
{
public:
    // The document's state now.
    virtual DocumentState snapshot() const = 0;
    // Takes back a state, shown (a cancelled command's state before it).
    virtual void restore(const DocumentState &state) = 0;
    // A command has taken the document from `before` to `after`: one step of its history.
    virtual void commit(const QString &name, DocumentState before, DocumentState after) = 0;
    // A command was cancelled: tells the user.
    virtual void tellCancelled(const QString &name) = 0;
    // A command could not get the memory it needs: tells the user.
    virtual void tellOutOfMemory(const QString &name) = 0;

protected:
    ~EffectDocument() = default;
};

// The frame that every effect command of a window runs in. A command runs its
// computations off the GUI thread as the parts of one long work (after a moment
// a progress dialog with Cancel); once it has changed the picture it becomes one
// step of the history. A command run inside another (the blur inside sharpening)
// is part of that one's frame. A Cancel, and a command that cannot get its
// memory, leave the document as it was before the command (picture, display and
// totals), add no step, and are told.
class EffectFrame
{
public:
    EffectFrame(QWidget *window, EffectDocument &document);
    ~EffectFrame();
    EffectFrame(const EffectFrame &) = delete;
    EffectFrame &operator=(const EffectFrame &) = delete;

    class Command;

    // Runs a computation as the next part of the command running now or, for an
    // effect step run on its own, as long work of its own; false when cancelled.
    bool compute(const std::function<void()> &computation);

    // The command running now has changed the picture.
    void pictureChanged() { changedPicture = true; }

    // The command running now could not get the memory for its result: it ends
    // as a cancelled one does, and says why.
    void outOfMemory();

    // How many computations have been started, for the tests.
    int computationsStarted() const { return computations; }

private:
    QWidget *window;
    EffectDocument &document;
    Command *running = nullptr; // the outermost command
    bool changedPicture = false;
    bool lackedMemory = false;
    int computations = 0;
};

// One effect command, from its guard having passed to its end. `parts` is the
// number of computations it runs (the effects library names them: gaussPasses, ...),
// each of which takes an equal share of the progress shown.
class EffectFrame::Command
{
public:
    Command(EffectFrame &frame, const QString &name, int parts = 1);
    ~Command();
    Command(const Command &) = delete;
    Command &operator=(const Command &) = delete;

    // Whether the command (its outermost one) has been cancelled, or lacked
    // memory: then it must end without touching the document.
    bool cancelled() const;

    // Runs the command's next computation; false once it has been cancelled or
    // when it could not get its memory.
    bool compute(const std::function<void()> &computation);

private:
    EffectFrame &frame;
    QString name;
    int parts;
    int partsDone = 0;
    bool outermost;
    DocumentState before;
    std::unique_ptr<LongWork> work;
};

#endif
