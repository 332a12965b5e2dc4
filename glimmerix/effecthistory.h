#ifndef GLIMMERIX_EFFECTHISTORY_H
#define GLIMMERIX_EFFECTHISTORY_H

// The undo history of the effects: each step keeps the document's state before
// and after one effect command, so that undo and redo give those states back
// exactly, bit for bit, without computing anything again.

#include <QImage>
#include <QObject>
#include <QUndoCommand>

#include <functional>

class QUndoStack;

// What an effect changes: the working image and the zoom and rotation totals.
struct DocumentState
{
    QImage picture;
    double koefp = 100.0;
    double koefg = 0.0;
};

class EffectStep : public QUndoCommand
{
public:
    using Restore = std::function<void(const DocumentState &)>;

    // A step already done: pushing it onto a stack changes nothing; later redos
    // give back `after`, undos give back `before`.
    EffectStep(const QString &name, DocumentState before, DocumentState after, Restore restore);

    void undo() override;
    void redo() override;

    // The memory that only the history holds for this step: the picture before
    // it (the one after it is the next step's picture before, or the document's).
    qint64 keptBytes() const;

    const DocumentState &stateBefore() const { return before; }
    const DocumentState &stateAfter() const { return after; }
    const Restore &restorer() const { return restore; }

private:
    DocumentState before;
    DocumentState after;
    Restore restore;
    bool pushed = false;
};

// The most memory the history's pictures may take together on a machine with
// this much physical memory: an eighth of it (GIMP's default share), never less
// than 512 MiB. With 8 GiB that keeps ten steps of a 24-megapixel photo.
qint64 historyPictureLimit(qint64 physicalMemory);
// The same for this machine.
qint64 historyPictureLimit();

// Drops the oldest steps of a history whose pictures take more than limit bytes
// together; the newest step is always kept. The history must stand at its newest
// step (as it does right after a push). Whether a state counts as saved stays
// as it was for the steps kept; a saved state that is dropped leaves none.
void limitHistory(QUndoStack &stack, qint64 limit);

// The document's history: the steps of its effects, where it stands among them
// and which state is the one saved. It alone decides whether the document counts
// as modified: exactly when it stands elsewhere than at the saved state.
class DocumentHistory : public QObject
{
    Q_OBJECT

public:
    explicit DocumentHistory(QObject *parent = nullptr);

    // The stack behind Undo and Redo, for their actions.
    QUndoStack *undoStack() const { return stack; }

    // A new document: no steps. Its state is the saved one, unless it is not what
    // the file holds (a picture reduced on opening): then no state is saved.
    void startNew(bool stateIsSaved);

    // An effect has taken the document from `before` to `after` (shown already).
    // The oldest steps are forgotten beyond the picture limit.
    void record(const QString &name, DocumentState before, DocumentState after);

    // The most memory the steps' pictures may take together (at first
    // historyPictureLimit() of this machine).
    void setPictureLimit(qint64 bytes) { pictureLimit = bytes; }

    // The document as it is now has been saved.
    void markSaved();

    // No state of the document is in a file (a document rebuilt from elsewhere).
    void markUnsaved();

    bool isModified() const;

signals:
    // Undo or Redo: the document must take and show this state.
    void stateToShow(const DocumentState &state);
    void modifiedChanged(bool modified);
    // Undo or Redo moved the document by this many steps (negative: back).
    void moved(int steps);

private:
    QUndoStack *stack;
    qint64 pictureLimit = historyPictureLimit();
    // Where the stack stood when last looked at; while the history itself
    // rebuilds the stack (a new document, a step recorded) its moves are its own.
    int index = 0;
    bool rebuilding = false;
};

#endif
