#ifndef GLIMMERIX_EFFECTPREVIEW_H
#define GLIMMERIX_EFFECTPREVIEW_H

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The live preview of an effect: the very result its Apply would give now,
// computed on a thread of its own from the document's picture. A new request
// stops the computation that runs (through the stop of the effects' parallel
// loops) and starts its own, so the latest request wins. A complete result is
// kept until the preview ends, for Apply to take as it is; Apply during the
// computation waits for it (from its own long work) instead of computing again.
class EffectPreview : public QObject
{
    Q_OBJECT

public:
    // What to preview: `key` names the effect, its parameters and the picture it
    // starts from, so that an Apply can tell whether the preview is its result.
    struct Request
    {
        QString name; // the tab's title, for the status bar
        QString key;
        QImage source;
        std::function<QImage(const QImage &)> compute;
    };

    explicit EffectPreview(QObject *parent = nullptr);
    ~EffectPreview() override;

    void start(Request request);
    // Ends the preview: stops its computation and forgets its result.
    void end();

    bool isActive() const { return !activeKey.isEmpty(); }
    // Whether the preview is of `key`, complete or still computing.
    bool isOf(const QString &key) const { return isActive() && key == activeKey; }
    bool isComplete() const { return complete; }
    QImage result() const { return finished; }

    // For Apply, on the thread of its long work: waits until the computation of
    // `key` has ended and gives its result, reporting its progress as the calling
    // thread's and stopping it when the calling thread's work is stopped (then,
    // or for another key, a null picture).
    QImage waitFor(const QString &key);

    // How many computations have been started, for the tests.
    int computationsStarted() const { return started; }

signals:
    // A complete preview, to be shown.
    void ready(const QImage &picture);
    // A computation runs (true) or none does.
    void busyChanged(bool busy);

private:
    struct Worker;

    void takeResult(quint64 generation, const QImage &picture);

    std::shared_ptr<Worker> worker;
    QString activeKey;
    QImage finished;
    bool complete = false;
    bool busy = false;
    int started = 0;
};

#endif
