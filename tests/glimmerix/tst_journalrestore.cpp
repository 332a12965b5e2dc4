// Changes that were not saved survive an editor killed outright: editors run as
// child processes (copies of this test, running the editor's window in a home of
// their own), are killed with SIGKILL and started again, and the journal they left
// is offered, restored to the same pixels and the same history, or discarded. A
// normal end and a save leave no journal, an editor that runs is not taken for
// one that was killed, and a journal that cannot be read is told and set aside.

#include "editjournal.h"
#include "mainwindowprobe.h"
#include "modaldriver.h"
#include "testcopy.h"
#include "testimages.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDoubleSpinBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <cstdio>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

constexpr char editorKind[] = "editor";

// How long a child may take for its script on a loaded machine: only a guard.
constexpr int childTimeoutMs = 300000;

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString pictureText(const QImage *picture)
{
    if (!picture || picture->isNull())
        return "none";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < picture->height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(picture->constScanLine(y)),
                                    picture->bytesPerLine()));
    return QString("%1x%2 format %3 %4")
        .arg(picture->width())
        .arg(picture->height())
        .arg(int(picture->format()))
        .arg(QString::fromLatin1(hash.result().toHex()));
}

QMessageBox::StandardButton buttonNamed(const QString &name)
{
    if (name == "restore")
        return QMessageBox::Yes;
    if (name == "discard")
        return QMessageBox::Discard;
    return QMessageBox::Ok;
}

// The editor in a child: runs the commands given as arguments, one argument each,
// and prints what "report" asks for. "wait" tells that it is ready and waits to be
// killed; the end of the commands closes the window as the user would, with
// Discard answered to the question about changes.
void runCommands(MainWindow *&window, MainWindowProbe &probe, ModalDriver &driver, const QStringList &commands)
{
    for (const QString &command : commands) {
        const QStringList words = command.split(' ');
        const QString verb = words.value(0);
        if (verb == "open") {
            window->openFromOutside(words.value(1));
        } else if (verb == "set") {
            const QByteArray slot = words.value(1).toLatin1();
            if (slot == "inputmed")
                QMetaObject::invokeMethod(window, slot.constData(), Q_ARG(int, words.value(2).toInt()));
            else
                QMetaObject::invokeMethod(window, slot.constData(), Q_ARG(double, words.value(2).toDouble()));
        } else if (verb == "run") {
            probe.run(words.value(1).toLatin1().constData());
        } else if (verb == "undo") {
            probe.history()->undoStack()->undo();
        } else if (verb == "answer") {
            driver.press(buttonNamed(words.value(1)));
        } else if (verb == "save") {
            probe.runForResult("saveIm");
        } else if (verb == "savecancelled") {
            // Save, with its file dialog (if one comes) cancelled.
            driver.cancelFile();
            say(QString("saved %1").arg(probe.runForResult("saveIm") ? 1 : 0));
        } else if (verb == "saveas") {
            driver.chooseFile(words.value(1));
            probe.runForResult("saveImAs");
        } else if (verb == "cancelapplying") {
            // Cancel on the first progress dialog of an effect.
            driver.whenProgressShows = [&driver](QProgressDialog *progress) {
                if (!progress->labelText().startsWith("Applying"))
                    return;
                if (auto *cancel = progress->findChild<QAbstractButton *>())
                    cancel->click();
                driver.whenProgressShows = nullptr;
            };
        } else if (verb == "offer") {
            window->offerLeftJournals();
        } else if (verb == "report") {
            const QUndoStack *stack = probe.history()->undoStack();
            QStringList steps;
            for (int i = 0; i < stack->count(); ++i)
                steps << stack->text(i);
            say("picture " + pictureText(probe.curImage()));
            say(QString("totals %1 %2").arg(probe.koefp()).arg(probe.koefg()));
            say(QString("history %1/%2 %3").arg(stack->index()).arg(stack->count()).arg(steps.join(',')));
            say(QString("modified %1").arg(probe.isModified() ? 1 : 0));
            say("file " + probe.curFile());
            say(QString("journal %1").arg(probe.journal().isKept() ? 1 : 0));
            for (const SeenDialog &dialog : driver.seen) {
                QStringList buttons;
                for (QMessageBox::StandardButton button : dialog.buttons)
                    buttons << QString::number(int(button));
                say(QString("dialog %1|%2|%3|%4|%5|%6")
                        .arg(dialog.text, dialog.informativeText, buttons.join(','))
                        .arg(int(dialog.defaultButton))
                        .arg(dialog.kind, dialog.proposedFile));
            }
        } else if (verb == "wait") {
            // Killed once the journal on disk is what it will be.
            probe.journal().waitUntilWritten();
            say("ready");
            return; // the event loop runs until the process is killed
        } else {
            say("unknown command " + command);
        }
    }
    // A normal end: the window is closed (its changes discarded) and destroyed.
    if (probe.isModified())
        driver.press(QMessageBox::Discard);
    window->close();
    delete window;
    window = nullptr;
    say(QString("unexpected %1").arg(driver.unexpected));
    QCoreApplication::exit(0);
}

int runEditor(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("glimmerix");
    QStringList commands = QCoreApplication::arguments();
    commands.removeFirst();
    auto *window = new MainWindow;
    window->show();
    MainWindowProbe probe(*window);
    // The dialogs of a window are answered as the commands ask; any other one is
    // closed and counted.
    ModalDriver driver(window->statusBar());
    QTimer::singleShot(0, [&] { runCommands(window, probe, driver, commands); });
    return app.exec();
}

// What an editor child printed, by the first word of each line.
struct Report
{
    QString picture;
    QString totals;
    QString history;
    QString modified;
    QString file;
    QString journal;
    QStringList dialogs;
    QString unexpected;
    QString all;

    static Report from(const QString &output)
    {
        Report report;
        report.all = output;
        for (const QString &line : output.split('\n')) {
            const QString word = line.section(' ', 0, 0);
            const QString rest = line.section(' ', 1);
            if (word == "picture")
                report.picture = rest;
            else if (word == "totals")
                report.totals = rest;
            else if (word == "history")
                report.history = rest;
            else if (word == "modified")
                report.modified = rest;
            else if (word == "file")
                report.file = rest;
            else if (word == "journal")
                report.journal = rest;
            else if (word == "dialog")
                report.dialogs << rest;
            else if (word == "unexpected")
                report.unexpected = rest;
        }
        return report;
    }
};

} // namespace

class TestJournalRestore : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;

    QString home() const { return dir->filePath("home"); }
    QString journalFolder() const { return dir->filePath("data/glimmerix/journal"); }
    QString picturePath(const QString &name) const { return dir->filePath(name); }

    QStringList journals() const
    {
        return QDir(journalFolder()).entryList({"*.json"}, QDir::Files | QDir::System);
    }

    void startChild(QProcess &child, const QStringList &commands)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(testcopy::kindVariable, editorKind);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", home());
        environment.insert("TMPDIR", home());
        environment.insert("XDG_DATA_HOME", dir->filePath("data"));
        environment.insert("XDG_CONFIG_HOME", dir->filePath("config"));
        environment.insert("XDG_CACHE_HOME", dir->filePath("cache"));
        environment.insert("XDG_STATE_HOME", dir->filePath("state"));
        environment.insert("XDG_RUNTIME_DIR", dir->filePath("runtime"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), commands);
    }

    // Runs an editor to the end of its commands and a normal exit.
    Report runToEnd(const QStringList &commands)
    {
        QProcess child;
        startChild(child, commands);
        const bool finished = child.waitForFinished(childTimeoutMs);
        if (!finished)
            child.kill();
        child.waitForFinished();
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        Report report = Report::from(output);
        report.all += errors;
        if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            report.unexpected = "the editor did not end normally";
        return report;
    }

    // Starts an editor that runs its commands and then waits (it says "ready");
    // the report of what it printed up to then.
    Report runUntilReady(QProcess &child, const QStringList &commands)
    {
        startChild(child, commands + QStringList{"wait"});
        QString output;
        QDeadlineTimer deadline(childTimeoutMs);
        while (!output.contains("\nready\n") && !output.startsWith("ready\n") && !deadline.hasExpired()
               && child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(1000);
            output += QString::fromUtf8(child.readAllStandardOutput());
        }
        return Report::from(output);
    }

    // Runs an editor up to "wait", then kills it outright.
    Report runAndKill(const QStringList &commands)
    {
        QProcess child;
        const Report report = runUntilReady(child, commands);
        child.kill(); // SIGKILL: nothing of the editor runs any more
        child.waitForFinished(childTimeoutMs);
        return report;
    }

    void writePicture(const QString &name, int width, int height, quint32 seed)
    {
        QVERIFY(testimages::photoLikeImage(width, height, seed).save(picturePath(name)));
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        for (const char *sub : {"home", "data", "config", "cache", "state", "runtime"})
            QVERIFY(QDir(dir->path()).mkpath(sub));
        QVERIFY(QFile::setPermissions(dir->filePath("runtime"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void cleanup() { dir.reset(); }

    // Killed after several effects (and after Undo): the editor started again asks,
    // Restore gives the same picture, the same history standing at the same step,
    // and a document that counts as unsaved; the journal left behind is gone.
    void restoresAfterKill_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("effects");
        const QStringList some = {"set inputgau 2", "run gauss", "set inputmed 5", "run median",
                                  "set inputrot 30", "run rotate"};
        QTest::newRow("effects") << "holiday.png" << QSize(120, 90) << some << 3;
        QTest::newRow("after undo") << "holiday.png" << QSize(120, 90) << some + QStringList{"undo"} << 2;
        QTest::newRow("reduced on opening, undo twice")
            << "wide.png" << QSize(1000, 300) << some + QStringList{"undo", "undo"} << 1;
        QTest::newRow("every effect")
            << "holiday.png" << QSize(64, 48)
            << QStringList{"set inputzoo 150", "run zoom", "set inputzoo 80.5", "run zoom2",
                           "set inputrot -12.5", "run rotate", "set inputzoo 120", "run zoom",
                           "set inputgau 0.7", "run gauss", "set inputmed 3", "run median", "run grayworld",
                           "set inputsha 1.5", "run harshnes", "set inputwadl 7.3", "set inputwaam 2.25",
                           "run waves", "run linear", "run inchannel", "set inputrot 45", "run rotate", "undo"}
            << 11;
    }
    void restoresAfterKill()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QStringList, commands);
        QFETCH(int, effects);
        writePicture(name, size.width(), size.height(), 7);
        const QString file = picturePath(name);

        const Report before = runAndKill(QStringList{"open " + file} + commands + QStringList{"report"});
        QVERIFY2(!before.picture.isEmpty() && before.picture != "none", qPrintable(before.all));
        QCOMPARE(before.journal, QString("1"));
        QCOMPARE(journals().size(), 1);

        const Report after = runToEnd({"answer restore", "offer", "report"});
        QCOMPARE(after.unexpected, QString("0"));
        QCOMPARE(after.dialogs.size(), 1);
        const QStringList question = after.dialogs.first().split('|');
        const QRegularExpression text(
            QString("^Glimmerix closed before your changes to %1 were saved \\(%2, \\d\\d:\\d\\d\\)\\. "
                    "Restore them\\?$")
                .arg(QRegularExpression::escape(name),
                     effects == 1 ? QString("1 effect") : QString("%1 effects").arg(effects)));
        QVERIFY2(text.match(question.value(0)).hasMatch(), qPrintable(question.value(0)));
        QStringList buttons = question.value(2).split(',');
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QString::number(int(QMessageBox::Yes)),
                                       QString::number(int(QMessageBox::Discard))}));
        QCOMPARE(question.value(3), QString::number(int(QMessageBox::Yes)));

        QCOMPARE(after.picture, before.picture);
        QCOMPARE(after.totals, before.totals);
        QCOMPARE(after.history, before.history);
        QCOMPARE(after.modified, QString("1"));
        QCOMPARE(after.file, file);
        // The restoring editor keeps the changes in its own journal until it ends.
        QCOMPARE(after.journal, QString("1"));
        QCOMPARE(journals().size(), 0);

        // Save follows the usual rules: a picture reduced on opening asks for a
        // name of its own, one at full size writes its file.
        if (size.width() > 768) {
            runAndKill(QStringList{"open " + file} + commands);
            const Report saving = runToEnd({"answer restore", "offer", "savecancelled", "report"});
            QCOMPARE(saving.unexpected, QString("0"));
            QCOMPARE(saving.dialogs.size(), 2);
            const QStringList dialog = saving.dialogs[1].split('|');
            QCOMPARE(dialog.value(4), QString("file"));
            QVERIFY2(QRegularExpression("/wide-\\d+x\\d+\\.png$").match(dialog.value(5)).hasMatch(),
                     qPrintable(dialog.value(5)));
            QVERIFY(("\n" + saving.all).contains("\nsaved 0\n"));
        }
    }

    // The editor that restored keeps the changes in a journal of its own: killed
    // in turn, its changes, those restored included, are restored again.
    void restoredChangesSurviveAnotherKill()
    {
        writePicture("wide.png", 1000, 300, 15);
        const QString file = picturePath("wide.png");
        runAndKill({"open " + file, "set inputzoo 150", "run zoom", "set inputmed 5", "run median"});
        const Report second = runAndKill({"answer restore", "offer", "set inputrot 10", "run rotate", "report"});
        QCOMPARE(second.history, QString("3/3 Zoom,Median,Rotation"));
        QCOMPARE(journals().size(), 1);
        const Report third = runToEnd({"answer restore", "offer", "report"});
        QCOMPARE(third.unexpected, QString("0"));
        QCOMPARE(third.picture, second.picture);
        QCOMPARE(third.totals, second.totals);
        QCOMPARE(third.history, second.history);
        QCOMPARE(journals().size(), 0);
    }

    // Restored after a save under another name: Save goes there, and still the
    // document counts as unsaved.
    void restoresAfterSaveAs()
    {
        writePicture("holiday.png", 80, 60, 3);
        const QString file = picturePath("holiday.png");
        const QString copy = picturePath("copy.png");
        const Report before = runAndKill({"open " + file, "set inputgau 1.5", "run gauss", "saveas " + copy,
                                          "run grayworld", "report"});
        QCOMPARE(before.file, copy);
        QCOMPARE(journals().size(), 1);
        const Report after = runToEnd({"answer restore", "offer", "report"});
        QCOMPARE(after.unexpected, QString("0"));
        QCOMPARE(after.picture, before.picture);
        QCOMPARE(after.history, before.history);
        QCOMPARE(after.modified, QString("1"));
        QCOMPARE(after.file, copy);
    }

    // Saved over the opened file itself (losslessly), then changed again: restored
    // from the file as saved, with the steps since.
    void restoresAfterSaveOverOpenedFile()
    {
        writePicture("holiday.png", 80, 60, 14);
        const QString file = picturePath("holiday.png");
        const Report before = runAndKill({"open " + file, "set inputzoo 150", "run zoom", "set inputrot 20",
                                          "run rotate", "save", "set inputmed 5", "run median",
                                          "set inputzoo 200", "run zoom", "report"});
        QCOMPARE(before.file, file);
        QCOMPARE(before.history.section(' ', 0, 0), QString("4/4"));
        QCOMPARE(journals().size(), 1);
        const Report after = runToEnd({"answer restore", "offer", "report"});
        QCOMPARE(after.unexpected, QString("0"));
        QCOMPARE(after.dialogs.size(), 1);
        QVERIFY2(after.dialogs.first().contains("(2 effects, "), qPrintable(after.dialogs.first()));
        QCOMPARE(after.picture, before.picture);
        QCOMPARE(after.totals, before.totals);
        QCOMPARE(after.history, QString("2/2 Median,Zoom"));
        QCOMPARE(after.modified, QString("1"));
        QCOMPARE(journals().size(), 0);
    }

    void discardRemovesJournal()
    {
        writePicture("holiday.png", 80, 60, 4);
        runAndKill({"open " + picturePath("holiday.png"), "run grayworld", "run linear"});
        QCOMPARE(journals().size(), 1);
        const Report after = runToEnd({"answer discard", "offer", "report"});
        QCOMPARE(after.unexpected, QString("0"));
        QCOMPARE(after.dialogs.size(), 1);
        QCOMPARE(after.picture, QString("none"));
        QCOMPARE(journals().size(), 0);
        // Not asked again.
        const Report again = runToEnd({"offer", "report"});
        QCOMPARE(again.unexpected, QString("0"));
        QCOMPARE(again.dialogs.size(), 0);
    }

    // The file that was opened has changed or is gone: that is told, only Discard
    // is offered, nothing is opened, and the journal is removed.
    void changedOriginalRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("says");
        QTest::newRow("other size") << "size" << "has changed since";
        QTest::newRow("same size, other bytes") << "bytes" << "has changed since";
        QTest::newRow("removed") << "remove" << "is gone";
        QTest::newRow("a named pipe in its place") << "fifo" << "has changed since";
    }
    void changedOriginalRefused()
    {
        QFETCH(QString, change);
        QFETCH(QString, says);
        const QString file = picturePath("holiday.bmp");
        QVERIFY(testimages::photoLikeImage(40, 30, 5).save(file));
        runAndKill({"open " + file, "run grayworld", "set inputgau 2", "run gauss"});
        QCOMPARE(journals().size(), 1);

        if (change == "size") {
            QVERIFY(testimages::photoLikeImage(41, 30, 5).save(file));
        } else if (change == "bytes") {
            QVERIFY(testimages::photoLikeImage(40, 30, 6).save(file)); // a BMP: the same size
        } else {
            QVERIFY(QFile::remove(file));
            if (change == "fifo")
                QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        }
        // Where only the bytes tell the change, it is found once the file has been read.
        const Report after = change == "bytes" ? runToEnd({"answer restore", "answer discard", "offer", "report"})
                                               : runToEnd({"answer discard", "offer", "report"});
        QCOMPARE(after.unexpected, QString("0"));
        const QStringList told = after.dialogs.value(after.dialogs.size() - 1).split('|');
        QVERIFY2(told.value(0).startsWith("Glimmerix closed before your changes to holiday.bmp were saved"),
                 qPrintable(after.all));
        QVERIFY2(told.value(0).contains(says), qPrintable(told.value(0)));
        QCOMPARE(told.value(2), QString::number(int(QMessageBox::Discard)));
        if (change != "bytes")
            QCOMPARE(after.picture, QString("none"));
        QCOMPARE(after.modified, QString("0"));
        QCOMPARE(journals().size(), 0);
    }

    // A normal end, and a save of the latest state, leave no journal.
    void normalEndAndSaveLeaveNone_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("kill");
        QTest::newRow("normal end") << QStringList{"run grayworld", "run linear"} << false;
        QTest::newRow("saved, then killed") << QStringList{"run grayworld", "saveas SAVED"} << true;
        QTest::newRow("no effect, killed") << QStringList{} << true;
    }
    void normalEndAndSaveLeaveNone()
    {
        QFETCH(QStringList, commands);
        QFETCH(bool, kill);
        writePicture("holiday.png", 80, 60, 8);
        commands.replaceInStrings("SAVED", picturePath("saved.png"));
        commands.prepend("open " + picturePath("holiday.png"));
        if (kill) {
            const Report before = runAndKill(commands + QStringList{"report"});
            QCOMPARE(before.journal, QString("0"));
        } else {
            const Report before = runToEnd(commands);
            QCOMPARE(before.unexpected, QString("0"));
        }
        QCOMPARE(journals().size(), 0);
        const Report after = runToEnd({"offer", "report"});
        QCOMPARE(after.dialogs.size(), 0);
        QCOMPARE(after.unexpected, QString("0"));
    }

    // An editor that runs is not taken for one that was killed: its journal is not
    // offered, and is left as it is.
    void runningEditorNotTakenForCrash()
    {
        writePicture("holiday.png", 80, 60, 9);
        QProcess running;
        const Report first = runUntilReady(running, {"open " + picturePath("holiday.png"), "run grayworld",
                                                     "report"});
        QCOMPARE(first.journal, QString("1"));
        const QStringList kept = journals();
        QCOMPARE(kept.size(), 1);
        const QByteArray keptBytes = [&] {
            QFile file(QDir(journalFolder()).filePath(kept.first()));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        const Report second = runToEnd({"offer", "report"});
        QCOMPARE(second.unexpected, QString("0"));
        QCOMPARE(second.dialogs.size(), 0);
        QCOMPARE(journals(), kept);
        QFile file(QDir(journalFolder()).filePath(kept.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), keptBytes);

        running.kill();
        running.waitForFinished(childTimeoutMs);
    }

    // Restoring shows the progress of long effects, and their Cancel stops it: what
    // was restored stays open, the journal is kept and can be restored later.
    void cancelledRestoringKeepsJournal()
    {
        writePicture("holiday.png", 768, 576, 13);
        // 11520 x 8640, about 100 megapixels: the median outlasts the progress
        // dialog's delay by far on any machine.
        const QStringList commands = {"open " + picturePath("holiday.png"), "set inputzoo 1500", "run zoom2",
                                      "set inputmed 9", "run median", "report"};
        const Report before = runAndKill(commands);
        QCOMPARE(before.history.section(' ', 0, 0), QString("2/2"));
        QCOMPARE(journals().size(), 1);

        const Report cancelled = runToEnd({"cancelapplying", "answer restore", "answer ok", "offer", "report"});
        QCOMPARE(cancelled.unexpected, QString("0"));
        QCOMPARE(cancelled.dialogs.size(), 2);
        const QStringList told = cancelled.dialogs[1].split('|');
        QCOMPARE(told.value(0), QString("Restoring was cancelled."));
        QVERIFY2(told.value(1).endsWith("of the 2 effects were restored."), qPrintable(told.value(1)));
        QVERIFY(cancelled.picture != before.picture);
        QCOMPARE(journals().size(), 1);

        const Report restored = runToEnd({"answer restore", "offer", "report"});
        QCOMPARE(restored.unexpected, QString("0"));
        QCOMPARE(restored.picture, before.picture);
        QCOMPARE(restored.history, before.history);
        QCOMPARE(journals().size(), 0);
    }

    // Several editors killed: their journals are offered one after the other.
    void severalJournalsOneAfterTheOther()
    {
        writePicture("one.png", 50, 40, 10);
        writePicture("two.png", 60, 40, 11);
        const Report one = runAndKill({"open " + picturePath("one.png"), "run grayworld", "report"});
        const Report two = runAndKill({"open " + picturePath("two.png"), "run linear", "run inchannel", "report"});
        QCOMPARE(journals().size(), 2);
        // The first is discarded, the second restored.
        const Report after = runToEnd({"answer discard", "answer restore", "offer", "report"});
        QCOMPARE(after.unexpected, QString("0"));
        QCOMPARE(after.dialogs.size(), 2);
        QVERIFY(after.dialogs[0].contains("changes to one.png were saved (1 effect,"));
        QVERIFY(after.dialogs[1].contains("changes to two.png were saved (2 effects,"));
        QCOMPARE(after.picture, two.picture);
        QCOMPARE(journals().size(), 0);
    }

    // A journal that cannot be read gives one box that says so, and nothing else:
    // no document, no question; it is set aside and not offered again.
    void damagedJournal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("wrong version") << "version";
        QTest::newRow("absurd values") << "absurd";
        QTest::newRow("not JSON") << "text";
        QTest::newRow("a named pipe") << "fifo";
        QTest::newRow("too large") << "large";
        QTest::newRow("empty") << "empty";
    }
    void damagedJournal()
    {
        QFETCH(QString, kind);
        writePicture("holiday.png", 80, 60, 12);
        runAndKill({"open " + picturePath("holiday.png"), "set inputgau 2", "run gauss", "run grayworld"});
        QCOMPARE(journals().size(), 1);
        const QString journalName = QDir(journalFolder()).filePath(journals().first());
        QFile file(journalName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        if (kind == "truncated")
            bytes.truncate(bytes.size() / 2);
        else if (kind == "version")
            bytes.replace("\"version\": 1", "\"version\": 7");
        else if (kind == "absurd")
            bytes.replace("\"sigma\": 2", "\"sigma\": 1e300");
        else if (kind == "text")
            bytes = "holiday.png was edited\n";
        else if (kind == "large")
            bytes = QByteArray(int(editjournal::largestJournal) + 10, ' ');
        else if (kind == "empty")
            bytes.clear();
        QVERIFY(QFile::remove(journalName));
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(journalName).constData(), 0600), 0);
        } else {
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
            file.close();
        }

        const Report after = runToEnd({"answer ok", "offer", "report"});
        QCOMPARE(after.unexpected, QString("0"));
        QCOMPARE(after.dialogs.size(), 1);
        const QStringList told = after.dialogs.first().split('|');
        QVERIFY2(told.value(0).contains("their journal cannot be read"), qPrintable(told.value(0)));
        QVERIFY2(told.value(1).contains(journalName), qPrintable(told.value(1)));
        QCOMPARE(after.picture, QString("none"));
        QCOMPARE(journals().size(), 0);
        QVERIFY(QFileInfo::exists(journalName + ".unreadable"));

        const Report again = runToEnd({"offer", "report"});
        QCOMPARE(again.dialogs.size(), 0);
    }
};

int main(int argc, char *argv[])
{
    if (testcopy::kind() == editorKind)
        return runEditor(argc, argv);
    QCoreApplication app(argc, argv);
    TestJournalRestore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journalrestore.moc"
