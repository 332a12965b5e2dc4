// Benchmark of the effects as the editor runs them: each command through the
// window's own slot, from the Apply button's press to the refreshed display, the
// resized label and the status message (its long work, progress dialog and
// history step included). First at editing size, 768x576 as opened, where each
// run of the command is followed by a run of the library call it makes (the one
// the effect benchmark times in its "ours" columns) on the same picture, on the
// GUI thread: both are timed in the same process at the same moments, so that what
// the window adds shows even while other work slows the machine. Then on a big
// picture, made as a user makes it: a photo-like picture opened and resampled up.
// Between two runs of an effect Undo brings the picture back (untimed). Last, a
// 24-megapixel photo opened at full size, fitted to the window as Open shows it:
// each effect is timed until its scaled display is painted, and the scaling of
// the display alone is timed at a few zooms. At editing size and on that photo,
// the live preview is timed from a changed value to the painted preview.
//
// The first run of each effect is told apart from the later ones: it is the one a
// user waits for, and the one that meets fresh memory.
//
// Options:
//   --results_md=FILE   write the tables as markdown
//   --huge              also the largest picture the editor makes (268 megapixels)
//   --runs=N            runs of each effect on the big pictures (default 3); at
//                       768x576 never fewer than 15, the times there being short
//   --filter=TEXT       only the effects whose name contains TEXT
//   --no_big            only 768x576

#include "benchimage.h"
#include "gauss.h"
#include "grayworld.h"
#include "mainwindowprobe.h"
#include "median.h"
#include "resample.h"
#include "rotate.h"
#include "sharpen.h"
#include "stretch.h"
#include "waves.h"
#include "zoom.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using LibraryCall = QImage (*)(const QImage &);

struct Command
{
    const char *name;      // as in the results table
    const char *slot;      // the window's slot
    const char *box;       // the parameter box set first, "" for none
    double value;
    bool hugeToo;          // also run at 268 megapixels (zoom2 200 would exceed the limit)
    LibraryCall library;   // the library's call for the same result, as the effect benchmark times it
};

const Command commands[] = {
    {"median 9", "median", "spinBoxM", 9, true, [](const QImage &i) { return effects::median(i, 9); }},
    {"median 3", "median", "spinBoxM", 3, true, [](const QImage &i) { return effects::median(i, 3); }},
    {"gauss 5.0", "gauss", "spinBoxF1", 5.0, true, [](const QImage &i) { return effects::gaussBlur(i, 5.0); }},
    {"gauss 1.0", "gauss", "spinBoxF1", 1.0, true, [](const QImage &i) { return effects::gaussBlur(i, 1.0); }},
    {"sharpen 1.0", "harshnes", "spinBoxH", 1.0, true,
     [](const QImage &i) { return effects::sharpen(i, effects::gaussBlur(i, effects::sharpenBlurSigma), 1.0); }},
    {"zoom2 200", "zoom2", "spinBoxG", 200, false, [](const QImage &i) { return effects::resample(i, 200); }},
    {"zoom2 50", "zoom2", "spinBoxG", 50, true, [](const QImage &i) { return effects::resample(i, 50); }},
    {"zoom 150", "zoom", "spinBoxG2", 150, true,
     [](const QImage &i) { return effects::zoomAboutCentre(i, 150, 100); }},
    {"rotate 30", "rotate", "spinBoxG1", 30, true,
     [](const QImage &i) { return effects::rotateAboutCentre(i, 30, 0); }},
    {"waves 10/5", "waves", "spinBoxW1", 10, true, [](const QImage &i) { return effects::waves(i, 10, 5); }},
    {"gray world", "grayworld", "", 0, true, [](const QImage &i) { return effects::grayWorld(i); }},
    {"linear", "linear", "", 0, true, [](const QImage &i) { return effects::linearStretch(i); }},
    {"channel", "inchannel", "", 0, true, [](const QImage &i) { return effects::channelStretch(i); }},
};

// A picture of `opened` pixels resampled by `percent` (100: as opened) gives the
// benchmark's size.
struct Size
{
    const char *name;
    QSize opened;
    int percent;
    int leastRuns;     // short times need more runs for a steady median
    bool besideLibrary; // each run followed by one of the library's call
    bool fullSize = false; // opened at full size (and so fitted to the window)
};

const Size editingPicture = {"768x576", QSize(768, 576), 100, 15, true};
const Size bigPicture = {"24 Mpx", QSize(750, 500), 800, 1, false};
const Size fittedPicture = {"24 Mpx fitted", QSize(6000, 4000), 100, 1, false, true};
const Size hugePicture = {"268 Mpx", QSize(768, 576), 2460, 1, false};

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

double laterMedian(const std::vector<double> &times)
{
    std::vector<double> later(times.begin() + 1, times.end());
    std::sort(later.begin(), later.end());
    return later.empty() ? -1 : later[later.size() / 2];
}

struct Row
{
    std::string effect;
    std::string size;
    double firstMs;
    double laterMs;   // median of the later runs, -1 for none
    double libraryMs; // median of the library's later runs, -1 for none
    double addedMs;   // median of the later runs' differences, window - library
};

class Bench
{
public:
    Bench(int runs, const QString &filter) : runs(runs), filter(filter) {}

    void run(const Size &size, bool huge)
    {
        // The window reads the user's choices: the benchmark's own, not the user's.
        QStandardPaths::setTestModeEnabled(true);
        MainWindow window;
        window.show();
        MainWindowProbe probe(window);

        const QString file = dir.filePath(QString("opened-%1.png").arg(size.percent));
        if (!benchPicture(size.opened.width(), size.opened.height()).save(file))
            qFatal("cannot write %s", qPrintable(file));
        window.openFromOutside(file, size.fullSize ? MainWindow::OpenedSize::Full : MainWindow::OpenedSize::AsChosen);
        waitForDisplay(probe);
        if (size.percent != 100) {
            setBox(probe, "spinBoxG", size.percent);
            probe.run("zoom2");
        }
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
            std::vector<double> libraryTimes;
            for (int i = 0; i < std::max(runs, size.leastRuns); ++i) {
                const qint64 before = probe.curImage()->cacheKey();
                QElapsedTimer timer;
                timer.start();
                probe.run(command.slot);
                waitForDisplay(probe);
                times.push_back(elapsedMs(timer));
                if (probe.curImage()->cacheKey() == before)
                    qFatal("%s changed nothing: %s", command.name, qPrintable(probe.status()));
                history->undo();
                QCoreApplication::processEvents();
                if (size.besideLibrary) {
                    const QImage picture = *probe.curImage();
                    timer.start();
                    const QImage result = command.library(picture);
                    libraryTimes.push_back(elapsedMs(timer));
                    if (result.isNull())
                        qFatal("the library's %s gave no picture", command.name);
                }
            }
            const double laterMs = laterMedian(times);
            const double libraryMs = libraryTimes.empty() ? -1 : laterMedian(libraryTimes);
            // Each run beside the library's run after it: a change of the machine's
            // load during the runs moves both.
            std::vector<double> added;
            for (size_t i = 0; i < libraryTimes.size(); ++i)
                added.push_back(times[i] - libraryTimes[i]);
            const double addedMs = added.empty() ? 0 : laterMedian(added);
            rows.push_back({command.name, size.name, times.front(), laterMs, libraryMs, addedMs});
            std::fprintf(stderr, "  %-12s first %9.1f ms, later %9.1f ms", command.name, times.front(), laterMs);
            if (libraryMs >= 0)
                std::fprintf(stderr, ", library %7.2f ms, window - library %6.2f ms", libraryMs, addedMs);
            std::fprintf(stderr, "\n");
        }
        if (size.fullSize)
            timeDisplay(probe, size);
        if (size.percent == 100)
            timePreviews(probe, size);
    }

    // The live preview: from a changed value on a tab to the preview painted.
    // Each change alternates between two values that no command above used, so
    // that every one is a change.
    void timePreviews(MainWindowProbe &probe, const Size &size)
    {
        struct Previewed
        {
            const char *name;
            int tab;
            const char *box;
            double values[2];
        };
        const Previewed previewed[] = {
            {"preview sharpen", 0, "spinBoxH", {1.25, 1.5}},
            {"preview median 7/9", 1, "spinBoxM", {7, 9}},
            {"preview gauss", 2, "spinBoxF1", {1.5, 2.0}},
            {"preview rotate", 3, "spinBoxG1", {25, 20}},
            {"preview waves", 5, "spinBoxW1", {11, 12}},
        };
        QTabWidget *tabs = probe.tabWidget();
        for (const Previewed &effect : previewed) {
            if (!filter.isEmpty() && !QString(effect.name).contains(filter))
                continue;
            tabs->setCurrentIndex(effect.tab);
            std::vector<double> times;
            for (int i = 0; i < std::max(runs, size.leastRuns); ++i) {
                QElapsedTimer timer;
                timer.start();
                setBox(probe, effect.box, effect.values[i % 2]);
                while (!probe.view()->showsPreview() || !probe.view()->displayIsComplete())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // sleeps until an event comes
                probe.view()->repaint();
                times.push_back(elapsedMs(timer));
                tabs->setCurrentIndex(effect.tab == 0 ? 1 : 0); // ends the preview
                tabs->setCurrentIndex(effect.tab);
                QCoreApplication::processEvents();
            }
            const double laterMs = laterMedian(times);
            rows.push_back({effect.name, size.name, times.front(), laterMs, -1, 0});
            std::fprintf(stderr, "  %-16s first %9.1f ms, later %9.1f ms\n", effect.name, times.front(), laterMs);
        }
    }

    // The display alone: the picture scaled to a zoom and painted, from the zoom's
    // change (as Zoom In and Out make it) to the painted scaled copy.
    void timeDisplay(MainWindowProbe &probe, const Size &size)
    {
        PictureView *view = probe.view();
        const double fitted = view->zoomFitting(probe.curImage()->size());
        const std::pair<const char *, double> zooms[] = {{"display fitted", fitted},
                                                         {"display 25 %", 0.25},
                                                         {"display 50 %", 0.5}};
        for (const auto &[name, zoom] : zooms) {
            std::vector<double> times;
            for (int i = 0; i < std::max(runs, 5); ++i) {
                view->setZoom(1.0);
                QCoreApplication::processEvents();
                QElapsedTimer timer;
                timer.start();
                view->setZoom(zoom);
                waitForDisplay(probe);
                times.push_back(elapsedMs(timer));
            }
            const double laterMs = laterMedian(times);
            rows.push_back({name, size.name, times.front(), laterMs, -1, 0});
            std::fprintf(stderr, "  %-14s first %9.1f ms, later %9.1f ms\n", name, times.front(), laterMs);
        }
    }

    // Until the label paints the picture as it should show (a scaled copy may be
    // made by a worker) and has painted it.
    static void waitForDisplay(MainWindowProbe &probe)
    {
        while (!probe.view()->displayIsComplete())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // sleeps until an event comes
        probe.view()->repaint();
    }

    void writeMarkdown(const QString &fileName) const
    {
        QFile out(fileName);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
            qFatal("cannot write %s", qPrintable(fileName));
        QTextStream text(&out);
        const auto ms = [](double value, int decimals) {
            return value < 0 ? QString("-") : QString::number(value, 'f', decimals);
        };
        bool besideLibrary = false;
        for (const Row &row : rows) {
            if (row.libraryMs < 0)
                continue;
            if (!besideLibrary)
                text << "| effect | size | library ms | window ms | window - library ms | window first run ms |\n"
                        "|---|---|---|---|---|---|\n";
            besideLibrary = true;
            text << "| " << row.effect.c_str() << " | " << row.size.c_str() << " | " << ms(row.libraryMs, 2)
                 << " | " << ms(row.laterMs, 2) << " | " << QString::number(row.addedMs, 'f', 2) << " | "
                 << ms(row.firstMs, 1) << " |\n";
        }
        bool big = false;
        for (const Row &row : rows) {
            if (row.libraryMs >= 0)
                continue;
            if (!big)
                text << (besideLibrary ? "\n" : "")
                     << "| effect | size | first run ms | later runs ms (median) |\n|---|---|---|---|\n";
            big = true;
            text << "| " << row.effect.c_str() << " | " << row.size.c_str() << " | " << ms(row.firstMs, 1)
                 << " | " << ms(row.laterMs, 1) << " |\n";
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
    // The window keeps a journal of its changes: in Qt's test folders, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    QString results;
    QString filter;
    bool huge = false;
    int runs = 3;
    bool big = true;
    for (const QString &argument : QCoreApplication::arguments().mid(1)) {
        if (argument.startsWith("--results_md="))
            results = argument.mid(13);
        else if (argument == "--huge")
            huge = true;
        else if (argument.startsWith("--runs="))
            runs = std::max(1, argument.mid(7).toInt());
        else if (argument.startsWith("--filter="))
            filter = argument.mid(9);
        else if (argument == "--no_big")
            big = false;
        else
            qFatal("unknown option %s", qPrintable(argument));
    }
    Bench bench(runs, filter);
    bench.run(editingPicture, false);
    if (big) {
        bench.run(bigPicture, false);
        bench.run(fittedPicture, false);
    }
    if (big && huge)
        bench.run(hugePicture, true);
    if (!results.isEmpty())
        bench.writeMarkdown(results);
    return 0;
}
