// The real editor program: it starts with its one window titled "Glimmerix", and
// closing that window through the frame ends it with exit code 0. A file named on
// the command line opens as Open would open it; --help and --version answer as Qt
// programs do.

#include "testimages.h"
#include "windowprobe.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The editor's windows in a run, by class.
QList<windowprobe::Window> windowsOf(const windowprobe::Run &run, const QString &className)
{
    QList<windowprobe::Window> found;
    for (const windowprobe::Window &window : run.windows)
        if (window.value("class") == className)
            found.append(window);
    return found;
}

} // namespace

class TestMain : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    windowprobe::Run run(const QStringList &arguments = QStringList())
    {
        return windowprobe::runAndClose(QStringLiteral(GLIMMERIX_PROGRAM), dir.path(), arguments);
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void startsAndClosesWithZero()
    {
        const windowprobe::Run run = this->run();
        QVERIFY2(run.finished, qPrintable(run.errorOutput));
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.windows.size(), 1);
        const windowprobe::Window &window = run.windows.first();
        QCOMPARE(window.value("class"), QString("MainWindow"));
        QCOMPARE(window.value("super"), QString("QMainWindow"));
        QCOMPARE(window.value("title"), QString("Glimmerix"));
        QCOMPARE(window.value("status"), QString("Ready"));
        QVERIFY(!window.contains("picture"));
    }

    // A picture named on the command line opens at start; with two names, the
    // first. (A photo reduced on opening would leave the window asking about its
    // changes when the probe closes it: the reduction is tested in the window's
    // own tests.)
    void opensFileArgument_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("a picture") << QStringList{"small.png"};
        QTest::newRow("two pictures") << QStringList{"small.png", "wide.png"};
        // Reading it outlasts the progress dialog's delay: the window is looked at
        // once the opening has ended.
        QTest::newRow("a picture that takes long to open") << QStringList{"tall.png"};
    }
    void opensFileArgument()
    {
        QFETCH(QStringList, names);
        const QImage small = testimages::photoLikeImage(40, 30, 1);
        QVERIFY(small.save(dir.filePath("small.png")));
        QVERIFY(testimages::photoLikeImage(1536, 480, 2).save(dir.filePath("wide.png")));
        const bool tall = names.first() == "tall.png";
        const QImage opened = tall ? testimages::photoLikeImage(768, 24000, 3) : small;
        if (tall)
            QVERIFY(opened.save(dir.filePath("tall.png")));

        const windowprobe::Run run = this->run(names);
        QVERIFY2(run.finished, qPrintable(run.errorOutput));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.windows.size(), 1);
        const windowprobe::Window window = run.windows.first();
        QCOMPARE(window.value("status"), QString("Image was Opened"));
        QCOMPARE(window.value("picture"), windowprobe::imageText(opened));
    }

    // --full-size keeps a picture wider than the editing width as it is: the
    // document is the file's own, unchanged, and the title names it.
    void fullSizeOption()
    {
        const QImage wide = testimages::photoLikeImage(1536, 480, 2);
        QVERIFY(wide.save(dir.filePath("wide.png")));
        const windowprobe::Run run = this->run({"--full-size", "wide.png"});
        QVERIFY2(run.finished, qPrintable(run.errorOutput));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.windows.size(), 1);
        const windowprobe::Window window = run.windows.first();
        QCOMPARE(window.value("status"), QString("Image was Opened"));
        QCOMPARE(window.value("picture"), windowprobe::imageText(wide));
        QCOMPARE(window.value("title"), QString("wide.png[*] — Glimmerix"));
    }

    // A file that does not load: the status and the box with the reason; the
    // window stays empty and no file dialog follows.
    void badFileArgument_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("not a picture") << "text.png";
        QTest::newRow("missing") << "missing.png";
    }
    void badFileArgument()
    {
        QFETCH(QString, name);
        QFile text(dir.filePath("text.png"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("this is not a picture\n");
        text.close();

        const windowprobe::Run run = this->run({name});
        QVERIFY2(run.finished, qPrintable(run.errorOutput));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.windows.size(), 2);
        const QList<windowprobe::Window> mains = windowsOf(run, "MainWindow");
        const QList<windowprobe::Window> boxes = windowsOf(run, "QMessageBox");
        QCOMPARE(mains.size(), 1);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(mains[0].value("status"), QString("Image wasn't Opened!"));
        QVERIFY(!mains[0].contains("picture"));
        QCOMPARE(boxes[0].value("text"), QString("Damn! File is incorrect!"));
        QVERIFY(!boxes[0].value("informative").isEmpty());
        if (name == "text.png") {
            QImageReader reader(dir.filePath(name));
            reader.read();
            QCOMPARE(boxes[0].value("informative"), reader.errorString());
        } else {
            QVERIFY(boxes[0].value("informative").contains(name));
        }
    }

    // The help and the version are printed with or without a display. "none": no
    // display, and the X11 platform asked for, which then cannot start.
    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("answer");      // how standard output begins
        QTest::addColumn<QStringList>("mentions"); // what else it says
        const QString version = "glimmerix " GLIMMERIX_VERSION "\n";
        const QString usage = "Usage: " GLIMMERIX_PROGRAM " [options] [file]\n";
        const QStringList help = {"Glimmerix, a small image editor.", "--help-all", "--version", "[file]"};
        const QStringList helpAll = help + QStringList{"--platform <platformName", "--qwindowtitle"};

        for (const QString &display : {QString("offscreen"), QString("none")}) {
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s, display %s", name, qPrintable(display));
            };
            row("--version") << QStringList{"--version"} << display << version << QStringList();
            row("-v") << QStringList{"-v"} << display << version << QStringList();
            row("--help") << QStringList{"--help"} << display << usage << help;
            row("-h") << QStringList{"-h"} << display << usage << help;
            row("--help-all") << QStringList{"--help-all"} << display << usage << helpAll;
            row("after a file") << QStringList{"picture.png", "--version"} << display << version
                                << QStringList();
            row("after a toolkit option") << QStringList{"-qwindowtitle", "Title", "--help"} << display
                                          << usage << help;
            // The platform named is not needed for printing, and cannot start without a display.
            row("after a platform") << QStringList{"-platform", "xcb", "--version"} << display
                                    << version << QStringList();
        }
    }
    void helpAndVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, display);
        QFETCH(QString, answer);
        QFETCH(QStringList, mentions);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (display == "none") {
            environment.remove("DISPLAY");
            environment.remove("WAYLAND_DISPLAY");
            environment.insert("QT_QPA_PLATFORM", "xcb");
        } else {
            environment.insert("QT_QPA_PLATFORM", display);
        }
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(GLIMMERIX_PROGRAM), arguments);
        QVERIFY(process.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 qPrintable(QString("exit code %1: %2").arg(process.exitCode()).arg(errors)));
        QVERIFY2(output.startsWith(answer), qPrintable(output));
        for (const QString &mention : mentions)
            QVERIFY2(output.contains(mention), qPrintable(mention + " is missing from: " + output));
    }

    // The help or the version given as the value of a toolkit option is no request
    // to print: where there is no display for the window the command line then asks
    // for, that is told, and the program ends with an error.
    void printOptionAsAValueWithoutDisplay()
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(GLIMMERIX_PROGRAM), {"-qwindowtitle", "--version"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(errors.endsWith("\nglimmerix: --version was read as the value of the option before it\n")
                     || errors == "glimmerix: --version was read as the value of the option before it\n",
                 errors.constData());
    }
};

QTEST_GUILESS_MAIN(TestMain)
#include "tst_main.moc"
