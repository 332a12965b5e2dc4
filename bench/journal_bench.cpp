// Benchmark of the journal of unsaved changes: what one change of the document
// costs it (an effect step, an Undo), written as the editor writes it: the whole
// journal as JSON, handed to the journal's own thread, which writes it through a
// temporary file that is flushed to the disk and then renamed over the old one.
// Timed are the call that the GUI thread makes (what a command waits for) and the
// time until the file is on the disk. The journal holds parameters only, never
// pixels: its cost grows with the number of steps, not with the picture's size.
//
// The journals are written into Qt's test folder for application data (under
// ~/.qttest), on the same file system as a user's own journal folder, and removed.
//
// Options:
//   --results_md=FILE   write the table as markdown
//   --runs=N            timed writes per row (default 101)

#include "editjournal.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

editjournal::Step stepNumber(int i)
{
    switch (i % 4) {
    case 0:
        return {editjournal::Effect::Gauss, 1.25, 0.0};
    case 1:
        return {editjournal::Effect::Rotate, -12.5, 30.0};
    case 2:
        return {editjournal::Effect::Waves, 7.3, 2.25};
    default:
        return {editjournal::Effect::Median, 5.0, 0.0};
    }
}

struct Row
{
    QString what;
    int steps;
    qint64 bytes;
    std::vector<double> call;
    std::vector<double> onDisk;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("glimmerix_journal_bench");
    QString resultsFile;
    int runs = 101;
    for (const QString &argument : QCoreApplication::arguments().mid(1)) {
        if (argument.startsWith("--results_md="))
            resultsFile = argument.section('=', 1);
        else if (argument.startsWith("--runs="))
            runs = std::max(3, argument.section('=', 1).toInt());
    }
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = editjournal::folder();
    const QByteArray sha = QCryptographicHash::hash("picture", QCryptographicHash::Sha256);

    std::vector<Row> rows;
    for (int steps : {1, 10, 100, 1000}) {
        for (const QString &what : {QString("effect step"), QString("Undo")}) {
            EditJournal journal(folder);
            journal.opened("/home/someone/Pictures/holiday.jpg", sha, true);
            for (int i = 0; i + 1 < steps; ++i)
                journal.stepDone(stepNumber(i));
            Row row{what, steps, 0, {}, {}};
            QElapsedTimer timer;
            for (int run = 0; run < runs; ++run) {
                if (what == "Undo") {
                    journal.stepDone(stepNumber(steps));
                    timer.start();
                    journal.moved(-1);
                } else {
                    // The step replaces the last one, so that the journal keeps its length.
                    if (journal.content().steps.size() >= steps)
                        journal.moved(-1);
                    timer.start();
                    journal.stepDone(stepNumber(run));
                }
                row.call.push_back(double(timer.nsecsElapsed()) / 1e6);
                journal.waitUntilWritten();
                row.onDisk.push_back(double(timer.nsecsElapsed()) / 1e6);
                if (!journal.lastError().isEmpty()) {
                    std::fprintf(stderr, "the journal was not written: %s\n", qPrintable(journal.lastError()));
                    return 1;
                }
            }
            row.bytes = QFileInfo(journal.fileName()).size();
            rows.push_back(row);
        }
    }
    QDir(folder).removeRecursively();

    QString table;
    QTextStream out(&table);
    const auto ms = [](double value) { return QString::number(value, 'f', 3); };
    const auto us = [](double value) { return QString::number(value * 1000, 'f', 1); };
    out << "| change | steps in the journal | journal bytes | call median µs | call 90th pct µs | call slowest µs"
           " | on disk median ms | on disk slowest ms |\n";
    out << "|---|---|---|---|---|---|---|---|\n";
    for (const Row &row : rows)
        out << "| " << row.what << " | " << row.steps << " | " << row.bytes << " | " << us(median(row.call))
            << " | " << us(percentile(row.call, 0.9)) << " | "
            << us(*std::max_element(row.call.begin(), row.call.end())) << " | " << ms(median(row.onDisk))
            << " | " << ms(*std::max_element(row.onDisk.begin(), row.onDisk.end())) << " |\n";
    out.flush();
    std::printf("%s", qPrintable(table));
    if (!resultsFile.isEmpty()) {
        QFile file(resultsFile);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(resultsFile));
            return 1;
        }
        file.write(table.toUtf8());
    }
    return 0;
}
