#ifndef GLIMMERIX_LONGWORK_H
#define GLIMMERIX_LONGWORK_H

#include "progress.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QEventLoop;
class QProgressDialog;
class QWidget;

// Work that may take long (an effect, reading or writing a picture), run in
// parts on a worker thread (kept from one part to the next) while the GUI thread
// goes on painting; a part that ends within a frame's time is simply waited for.
// Once the work has run for dialogDelayMs a window-modal progress dialog over the
// parent shows its label, the share done (or that it is busy, for work that cannot
// tell) and a Cancel button. Meanwhile the parent takes no command: before the
// dialog its input waits, and the dialog blocks it. The wait cursor shows while a
// part runs.
class LongWork
{
public:
    static constexpr int dialogDelayMs = 300;

    LongWork(QWidget *parent, const QString &label, bool reportsShare = true);
    // Closes the dialog.
    ~LongWork();
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;

    // Runs one part, work(), on a worker thread as `from` to `to` of the whole
    // (the effects' parallel loops report into it and stop when asked) and
    // returns once it has ended: true when it ran to its end, false when Cancel
    // was pressed, during it or an earlier part (a part after a Cancel does not
    // run at all). An exception thrown by work() is thrown on here.
    bool run(const std::function<void()> &work, double from = 0, double to = 1);

    // As run(), for work that may sit in a library call that cannot be stopped:
    // a Cancel returns at once, and the work is left to end by itself on its
    // thread, its result thrown away. work() must therefore own (by value or
    // shared) everything it touches.
    bool runAbandoningOnCancel(const std::function<void()> &work);

    // Work of another kind follows (the same dialog, a new label): the share
    // done starts again from nothing.
    void beginStage(const QString &stageLabel);

    bool wasCancelled() const { return cancelled; }
    bool dialogShown() const { return shownDialog; }

    // Whether a part of any long work runs now.
    static bool running();

    // Cancels the long work whose part runs now, as its Cancel button would.
    static void cancelRunning();

private:
    bool runPart(const std::function<void()> &work, double from, double to, bool abandonOnCancel);
    void waitInLoop(QEventLoop &loop, const std::function<bool()> &ended);
    void showDialog();
    void updateDialog();
    void cancel();

    QWidget *parent;
    QString label;
    bool reportsShare;
    QElapsedTimer sinceStart;
    // Shared with a part that a Cancel has left to end by itself.
    std::shared_ptr<effects::Progress> progress;
    QPointer<QProgressDialog> dialog;
    QEventLoop *waiting = nullptr; // the loop that waits for a part now
    bool cancelled = false;
    bool shownDialog = false;
};

// Tells the windows about the long work over them: when its progress dialog has
// come up, and when the work has ended (its dialog gone, shown or not).
class LongWorkEvents : public QObject
{
    Q_OBJECT

public:
    static LongWorkEvents &instance();

signals:
    void dialogShown(QWidget *parent);
    void ended(QWidget *parent);

private:
    LongWorkEvents() = default;
};

#endif
