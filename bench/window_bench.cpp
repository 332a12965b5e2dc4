// Benchmark of the effects as the editor runs them on a big picture: each command
// through the window's own slot, from the Apply button's press to the refreshed
// display, the resized label and the status message (its long work, progress
// dialog and history step included). The picture is made as a user makes it: a
// photo-like picture opened and resampled up. Between two runs of an effect Undo
// brings the picture back (untimed).
//
// The first run of each effect is told apart from the later ones: it is the one a
// user waits for, and the one that meets fresh memory.
//
// Options:
//   --results_md=FILE   write the table as markdown
//   --huge              also the largest picture the editor makes (268 megapixels)
//   --runs=N            runs of each effect and size (default 3)
//   --filter=TEXT       only the effects whose name contains TEXT

#include "benchimage.h"
#include "mainwindowprobe.h"
#include "resample.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Command
{
    const char *name;      // as in the results table
    const char *slot;      // the window's slot
    const char *box;       // the parameter box set first, "" for none
    double value;
    bool hugeToo;          // also run at 268 megapixels (zoom2 200 would exceed the limit)
};

const Command commands[] = {
    {"median 9", "median", "spinBoxM", 9, true},
    {"median 3", "median", "spinBoxM", 3, true},
    {"gauss 5.0", "gauss", "spinBoxF1", 5.0, true},
    {"gauss 1.0", "gauss", "spinBoxF1", 1.0, true},
    {"sharpen 1.0", "harshnes", "spinBoxH", 1.0, true},
    {"zoom2 200", "zoom2", "spinBoxG", 200, false},
    {"zoom2 50", "zoom2", "spinBoxG", 50, true},
    {"zoom 150", "zoom", "spinBoxG2", 150, true},
    {"rotate 30", "rotate", "spinBoxG1", 30, true},
    {"waves 10/5", "waves", "spinBoxW1", 10, true},
    {"gray world", "grayworld", "", 0, true},
    {"linear", "linear", "", 0, true},
    {"channel", "inchannel", "", 0, true},
};

// A picture of `opened` pixels resampled by `percent` gives the benchmark's size.
struct Size
{
    const char *name;
    QSize opened;
    int percent;
};

const Size bigPicture = {"24 Mpx", QSize(750, 500), 800};
const Size hugePicture = {"268 Mpx", QSize(768, 576), 2460};

void setBox(MainWindowProbe &probe, const char *name, double value)
{
    if (!*name)
        return;
    QAbstractSpinBox *box = probe.spinBox(name);
    if (auto *integer = qobject_cast<QSpinBox *>(box))
        integer->setValue(int(value));
    else if (auto *real = qobject_cast<QDoubleSpinBox *>(box))
        real->setValue(value);
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Row
{
    std::string effect;
    std::string size;
    double firstMs;
    double laterMs; // median of the later runs, -1 for none
};

class Bench
{
public:
    Bench(int runs, const QString &filter) : runs(runs), filter(filter) {}

    void run(const Size &size, bool huge)
    {
        MainWindow window;
        window.setWindowTitle("Glimmerix");
        window.show();
        MainWindowProbe probe(window);

        const QString file = dir.filePath(QString("opened-%1.png").arg(size.percent));
        if (!benchPicture(size.opened.width(), size.opened.height()).save(file))
            qFatal("cannot write %s", qPrintable(file));
        window.openFromOutside(file);
        setBox(probe, "spinBoxG", size.percent);
        probe.run("zoom2");
        const QSize expected = effects::resampledSize(size.opened, size.percent);
        if (probe.curImage()->size() != expected)
            qFatal("the picture is %dx%d, not %dx%d", probe.curImage()->width(),
                   probe.curImage()->height(), expected.width(), expected.height());
        std::fprintf(stderr, "%s: %dx%d\n", size.name, expected.width(), expected.height());
        QUndoStack *history = window.findChild<QUndoStack *>();
        setBox(probe, "spinBoxW2", 5); // the waves' amplitude, which no other effect reads

        for (const Command &command : commands) {
            if (huge && !command.hugeToo)
                continue;
            if (!filter.isEmpty() && !QString(command.name).contains(filter))
                continue;
            setBox(probe, command.box, command.value);
            std::vector<double> times;
            for (int i = 0; i < runs; ++i) {
                const qint64 before = probe.curImage()->cacheKey();
                QElapsedTimer timer;
                timer.start();
                probe.run(command.slot);
                times.push_back(elapsedMs(timer));
                if (probe.curImage()->cacheKey() == before)
                    qFatal("%s changed nothing: %s", command.name, qPrintable(probe.status()));
                history->undo();
                QCoreApplication::processEvents();
            }
            std::vector<double> later(times.begin() + 1, times.end());
            std::sort(later.begin(), later.end());
            const double laterMs = later.empty() ? -1 : later[later.size() / 2];
            rows.push_back({command.name, size.name, times.front(), laterMs});
            std::fprintf(stderr, "  %-12s first %9.1f ms, later %9.1f ms\n", command.name,
                         times.front(), laterMs);
        }
    }

    void writeMarkdown(const QString &fileName) const
    {
        QFile out(fileName);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
            qFatal("cannot write %s", qPrintable(fileName));
        QTextStream text(&out);
        text << "| effect | size | first run ms | later runs ms (median) |\n|---|---|---|---|\n";
        for (const Row &row : rows) {
            text << "| " << row.effect.c_str() << " | " << row.size.c_str() << " | "
                 << QString::number(row.firstMs, 'f', 1) << " | "
                 << (row.laterMs < 0 ? QString("-") : QString::number(row.laterMs, 'f', 1)) << " |\n";
        }
    }

private:
    int runs;
    QString filter;
    QTemporaryDir dir;
    std::vector<Row> rows;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString results;
    QString filter;
    bool huge = false;
    int runs = 3;
    for (const QString &argument : QCoreApplication::arguments().mid(1)) {
        if (argument.startsWith("--results_md="))
            results = argument.mid(13);
        else if (argument == "--huge")
            huge = true;
        else if (argument.startsWith("--runs="))
            runs = std::max(1, argument.mid(7).toInt());
        else if (argument.startsWith("--filter="))
            filter = argument.mid(9);
        else
            qFatal("unknown option %s", qPrintable(argument));
    }
    Bench bench(runs, filter);
    bench.run(bigPicture, false);
    if (huge)
        bench.run(hugePicture, true);
    if (!results.isEmpty())
        bench.writeMarkdown(results);
    return 0;
}
