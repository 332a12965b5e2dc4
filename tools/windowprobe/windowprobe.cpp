// A generic input plugin that looks at a real program from inside. Loaded through
// QT_QPA_GENERIC_PLUGINS=windowprobe, it waits until the program's event loop runs and
// a window is shown, lets the work the program queued for its start run (a few turns
// of the event loop, and until no wait cursor shows), prints one line about the
// application and one line describing every visible top-level window to standard
// output, and then asks each of those windows to close, the same close request that
// the window system sends when the user closes a window through its frame. The
// program tests read the lines through windowprobe.h; scripts/ci-package reads them
// from the installed editor.

#include <QApplication>
#include <QCloseEvent>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

#include "windowprobe.h"

namespace {

class WindowProbe : public QObject
{
public:
    WindowProbe()
    {
        // A queued call runs only once the program's event loop is running.
        QMetaObject::invokeMethod(this, &WindowProbe::look, Qt::QueuedConnection);
    }

private:
    void look()
    {
        QList<QWidget *> windows;
        const QList<QWidget *> topLevels = QApplication::topLevelWidgets();
        for (QWidget *widget : topLevels) {
            if (widget->isVisible())
                windows.append(widget);
        }
        // No window yet, or the program is busy (it shows the wait cursor while it
        // works, and may run its event loop meanwhile, as the editor does while it
        // opens a picture): look again later.
        if (windows.isEmpty() || QApplication::overrideCursor()) {
            QTimer::singleShot(20, this, &WindowProbe::look);
            return;
        }
        // Calls that the program queued before its event loop began come first.
        if (turnsLeft > 0) {
            --turnsLeft;
            QMetaObject::invokeMethod(this, &WindowProbe::look, Qt::QueuedConnection);
            return;
        }
        const QByteArray application = describeApplication().toUtf8();
        std::fprintf(stdout, "%s\n", application.constData());
        for (QWidget *widget : std::as_const(windows)) {
            const QByteArray line = describe(widget).toUtf8();
            std::fprintf(stdout, "%s\n", line.constData());
        }
        std::fflush(stdout);
        for (QWidget *widget : std::as_const(windows)) {
            if (QWindow *handle = widget->windowHandle())
                QCoreApplication::postEvent(handle, new QCloseEvent);
            else
                std::fprintf(stderr, "windowprobe: a visible window has no native window\n");
        }
    }

    static QString describeApplication()
    {
        QStringList fields;
        fields << QStringLiteral("application")
               << QStringLiteral("platform=") + QGuiApplication::platformName()
               << QStringLiteral("desktopfile=") + QGuiApplication::desktopFileName();
        return fields.join(QLatin1Char('\t'));
    }

    // The widths of the sizes the icon has, "none" for an icon without any.
    static QString iconText(const QIcon &icon)
    {
        QStringList sizes;
        const QList<QSize> available = icon.availableSizes();
        for (const QSize &size : available)
            sizes << QString::number(size.width());
        return sizes.isEmpty() ? QStringLiteral("none") : sizes.join(QLatin1Char(','));
    }

    static QString describe(QWidget *widget)
    {
        QStringList parts;
        const QObjectList children = widget->children();
        for (QObject *child : children) {
            if (child->isWidgetType() && !child->objectName().isEmpty())
                parts << child->objectName() + QLatin1Char(':') + child->metaObject()->className();
        }
        QStringList fields;
        fields << QStringLiteral("window")
               << QStringLiteral("class=") + widget->metaObject()->className()
               << QStringLiteral("super=") + widget->metaObject()->superClass()->className()
               << QStringLiteral("name=") + widget->objectName()
               << QStringLiteral("title=") + widget->windowTitle()
               << QStringLiteral("size=") + windowprobe::sizeText(widget->size())
               << QStringLiteral("parts=") + parts.join(QLatin1Char(','))
               << QStringLiteral("icon=") + iconText(widget->windowIcon());
        if (auto *label = qobject_cast<QLabel *>(widget))
            fields << QStringLiteral("pixmap=") + windowprobe::pixmapText(label->pixmap());
        if (auto *mainWindow = qobject_cast<QMainWindow *>(widget)) {
            fields << QStringLiteral("status=") + mainWindow->statusBar()->currentMessage();
            // The picture of the first label inside that shows one.
            for (const QLabel *label : widget->findChildren<QLabel *>()) {
                if (!label->pixmap().isNull()) {
                    fields << QStringLiteral("picture=") + windowprobe::pixmapText(label->pixmap());
                    break;
                }
            }
        }
        if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            fields << QStringLiteral("text=") + box->text()
                   << QStringLiteral("informative=") + box->informativeText();
        }
        return fields.join(QLatin1Char('\t'));
    }

    int turnsLeft = 3;
};

} // namespace

class WindowProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "windowprobe.json")

public:
    QObject *create(const QString &key, const QString &) override
    {
        if (key.compare(QLatin1String("windowprobe"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new WindowProbe;
    }
};

#include "windowprobe.moc"
