#include "mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QMetaObject>

#include <cstdio>
#include <cstring>

namespace {

// The first option on the command line that asks for the help or the version (the
// options of QCommandLineParser's addHelpOption() and addVersionOption()), or null.
// They only print: such a run needs no window system.
const char *printOnlyOption(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break; // the rest are file names
        for (const char *option : {"-h", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return option;
    }
    return nullptr;
}

// Runs the toolkit on its minimal platform, which needs no display: the answer to
// --help or --version then comes without one too, through the same application
// and parser as a normal start. A platform named on the command line is dropped
// with its value (it would be chosen over this one).
void useMinimalPlatform(int &argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "minimal");
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            while (i < argc)
                argv[kept++] = argv[i++];
            break;
        }
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
            ++i; // and its value
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    const char *printOnly = printOnlyOption(argc, argv);
    if (printOnly)
        useMinimalPlatform(argc, argv);
    QApplication app(argc, argv);
    // QSettings writes nothing without an organisation's name: the user's choices
    // go to ~/.config/glimmerix/glimmerix.conf.
    QApplication::setOrganizationName("glimmerix");
    QApplication::setApplicationName("glimmerix");
    QApplication::setApplicationVersion(GLIMMERIX_VERSION);
    // The same icon and name as the installed desktop entry, so that the desktop shell
    // shows the window under the entry's icon.
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/icons/glimmerix-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QApplication::setDesktopFileName("org.glimmerix.Glimmerix");

    // The toolkit has taken its own arguments (-style, -platform ...) already.
    QCommandLineParser parser;
    parser.setApplicationDescription("Glimmerix, a small image editor.");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption fullSize("full-size", "Opens the picture at its full size, even when it is wider "
                                                   "than the editing width.");
    parser.addOption(fullSize);
    parser.addPositionalArgument("file", "The picture to open.", "[file]");
    parser.process(app);
    // process() has printed and ended the program for the help and the version. Here
    // still, the option was the value of a toolkit option (as in -qwindowtitle --help),
    // and no window can be shown on the minimal platform.
    if (printOnly) {
        std::fprintf(stderr, "glimmerix: %s was read as the value of the option before it\n", printOnly);
        return 2;
    }
    const QStringList files = parser.positionalArguments();

    MainWindow window;
    window.show();
    // Changes that an editor killed or stopped left behind are offered first,
    // over the window.
    QMetaObject::invokeMethod(&window, [&window] { window.offerLeftJournals(); }, Qt::QueuedConnection);
    // Opened once the window is up and the event loop runs, so that a file that
    // does not load is told over the window.
    if (!files.isEmpty()) {
        const QString file = files.first();
        const auto size = parser.isSet(fullSize) ? MainWindow::OpenedSize::Full : MainWindow::OpenedSize::AsChosen;
        QMetaObject::invokeMethod(&window, [&window, file, size] { window.openFromOutside(file, size); },
                                  Qt::QueuedConnection);
    }
    return app.exec();
}
