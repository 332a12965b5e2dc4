// The editor window as it is built: widget tree, tabs, parameter boxes, actions,
// menus, the slot table and the parameter slots.

#include "mainwindowprobe.h"
#include "modaldriver.h"
#include "testcopy.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QProcess>
#include <QSignalSpy>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>

namespace {

// One line per layout item: "Class 'text' stretch", nested layouts in braces.
QStringList describeLayout(QLayout *layout)
{
    QStringList items;
    // A layout that is not a box layout has no per-item stretch to read, so its items show "?" in
    // place of the number; in a QHBoxLayout an Apply button added with stretch 8 comes out as
    // "QPushButton '&Apply' 8".
    auto *box = qobject_cast<QBoxLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        const QString stretch = box ? QString::number(box->stretch(i)) : QString("?");
        // Only labels and push buttons contribute text, so a spin box always appears with empty
        // quotes, as in "QDoubleSpinBox '' 0".
        if (QWidget *widget = item->widget()) {
            QString text;
            if (auto *label = qobject_cast<QLabel *>(widget))
                text = label->text();
            else if (auto *button = qobject_cast<QPushButton *>(widget))
                text = button->text();
            // The class name comes from the meta-object, so a subclass shows under its own name
            // and not as the Qt class it derives from.
            items << QString("%1 '%2' %3").arg(widget->metaObject()->className(), text, stretch);
        } else if (QLayout *inner = item->layout()) {
            // A nested layout is described by recursion, its items joined with "; " inside braces,
            // followed by the stretch it has in the enclosing layout.
            items << QString("%1 {%2} %3")
                         .arg(inner->metaObject()->className(), describeLayout(inner).join("; "), stretch);
        }
        // Any alignment other than the default adds " aligned", so the expected rows in
        // pages_data, none of which end that way, also check that no item sets an alignment.
        if (item->alignment() != Qt::Alignment())
            items.last() += " aligned";
    }
    return items;
}

} // namespace

// Each test function gets a new window from init and loses it in cleanup, so no state carries over
// between functions or between data rows.
class TestMainWindow : public QObject
{
    Q_OBJECT

    MainWindow *window = nullptr;
    // Built in init on the window it reads and writes, so it has to be deleted before that window
    // in cleanup.
    MainWindowProbe *probe = nullptr;

private slots:
    void init()
    {
        // Test mode makes QStandardPaths return test-specific locations, so anything the window
        // looks up or stores there does not use the user's own directories.
        QStandardPaths::setTestModeEnabled(true);
        window = new MainWindow;
        // The title is set here, before the probe is built, and startState then checks that it is
        // kept.
        window->setWindowTitle("Glimmerix");
        probe = new MainWindowProbe(*window);
    }
    void cleanup()
    {
        // The probe goes first, while the window it was built on still exists.
        delete probe;
        delete window;
    }

    void startState()
    {
        // All values here are those of a window that has had no input; they match the boxes'
        // initial text in spinBoxes_data, such as med 3 for "3" and zoo 100 for "100.00%".
        QCOMPARE(window->windowTitle(), QString("Glimmerix"));
        QVERIFY(!window->parent());
        QVERIFY(!probe->isOpened());
        QVERIFY(!probe->isModified());
        QVERIFY(probe->curFile().isEmpty());
        QCOMPARE(probe->r(), QString("You are so Inaccuratly..."));
        QCOMPARE(probe->status(), QString("Ready"));
        QVERIFY(probe->labelIm()->text().isEmpty());
        QVERIFY(probe->labelIm()->pixmap().isNull());
        QCOMPARE(probe->gau(), 1.0);
        QCOMPARE(probe->sha(), 0.0);
        QCOMPARE(probe->rot(), 0.0);
        QCOMPARE(probe->zoo(), 100.0);
        QCOMPARE(probe->waam(), 0.0);
        QCOMPARE(probe->wadl(), 0.0);
        QCOMPARE(probe->med(), 3);
    }

    void widgetTree()
    {
        QWidget *central = window->centralWidget();
        QVERIFY(central);
        QCOMPARE(QString(central->metaObject()->className()), QString("QWidget"));
        QLayout *mainLayout = central->layout();
        QVERIFY(qobject_cast<QVBoxLayout *>(mainLayout));
        // With SetMinimumSize the central widget cannot be made smaller than its contents need.
        QCOMPARE(mainLayout->sizeConstraint(), QLayout::SetMinimumSize);
        QCOMPARE(mainLayout->count(), 3);
        // Above the picture a message bar, hidden until it has something to say.
        QCOMPARE(mainLayout->itemAt(0)->widget(), probe->reducedBar());
        QVERIFY(probe->reducedBar()->isHidden());
        // The label shows the picture in a scroll area, which keeps the tabs on the screen.
        auto *pictureArea = qobject_cast<QScrollArea *>(mainLayout->itemAt(1)->widget());
        QVERIFY(pictureArea);
        QCOMPARE(pictureArea->widget(), probe->labelIm());
        // The tab widget is the third and last item, below the picture area.
        QCOMPARE(mainLayout->itemAt(2)->widget(), probe->tabWidget());

        // The order of these titles is the tab index used by the rows of pages_data and
        // pageMembers_data, from 0 for Harshness to 5 for the waves.
        const QStringList titles = {"Harshness", "Median Filtration", "Gauss Filtration",
                                    "Rotation", "Zooming", "Transversal-longitudinal Waves"};
        QTabWidget *tabs = probe->tabWidget();
        QCOMPARE(tabs->count(), titles.size());
        for (int i = 0; i < titles.size(); ++i)
            QCOMPARE(tabs->tabText(i), titles[i]);
        QCOMPARE(tabs->currentIndex(), 0);
    }

    void pages_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("layoutClass");
        QTest::addColumn<QStringList>("items");

        // Each row is the exact describeLayout output for one page: for Harshness a spin box and a
        // range label at stretch 0, then an Apply button at stretch 8 that takes the free width.
        QTest::newRow("Harshness") << 0 << "QHBoxLayout"
            << QStringList{"QDoubleSpinBox '' 0", "QLabel '[0,3]' 0", "QPushButton '&Apply' 8"};
        QTest::newRow("Median") << 1 << "QHBoxLayout"
            << QStringList{"QSpinBox '' 0", "QLabel '[3; 5; 7; 9]' 0", "QPushButton '&Apply' 8"};
        QTest::newRow("Gauss") << 2 << "QHBoxLayout"
            << QStringList{"QDoubleSpinBox '' 0", "QLabel '[0.01,5.0]' 0", "QPushButton '&Apply' 8"};
        QTest::newRow("Rotation") << 3 << "QHBoxLayout"
            << QStringList{"QDoubleSpinBox '' 0", "QLabel '[-180',180']' 0", "QPushButton '&Apply' 8"};
        // Zooming has two nested rows, each with its own box and Apply button, stacked in a
        // vertical layout.
        QTest::newRow("Zooming") << 4 << "QVBoxLayout"
            << QStringList{"QHBoxLayout {QLabel 'Another' 0; QDoubleSpinBox '' 0; QLabel '[1,10000]' 0; "
                           "QPushButton '&Apply' 8} 0",
                           "QHBoxLayout {QLabel 'Correct' 0; QDoubleSpinBox '' 0; QLabel '[1,10000]' 0; "
                           "QPushButton '&Apply' 8} 0"};
        // The wave page has two box rows without buttons and a single Apply button outside them,
        // at stretch 8 in the vertical layout.
        QTest::newRow("Waves") << 5 << "QVBoxLayout"
            << QStringList{"QHBoxLayout {QLabel 'Wawe length' 0; QDoubleSpinBox '' 0; QLabel '[0,10]' 0} 0",
                           "QHBoxLayout {QLabel 'Amplituda' 0; QDoubleSpinBox '' 0; QLabel '[0,10]' 0} 0",
                           "QPushButton '&Apply' 8"};
    }
    void pages()
    {
        QFETCH(int, tab);
        QFETCH(QString, layoutClass);
        QFETCH(QStringList, items);
        // The layout is taken from the tab's page widget itself, not from any nested container.
        QLayout *layout = probe->tabWidget()->widget(tab)->layout();
        QVERIFY(layout);
        QCOMPARE(QString(layout->metaObject()->className()), layoutClass);
        // The whole list is compared at once, so a missing, extra or reordered item fails the row.
        QCOMPARE(describeLayout(layout), items);
    }

    // The page layouts hold the member widgets, not look-alikes.
    void pageMembers_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("members");
        QTest::newRow("Harshness") << 0 << QStringList{"spinBoxH", "butH"};
        QTest::newRow("Median") << 1 << QStringList{"spinBoxM", "butM"};
        QTest::newRow("Gauss") << 2 << QStringList{"spinBoxF1", "butF1"};
        QTest::newRow("Rotation") << 3 << QStringList{"spinBoxG1", "butG1"};
        QTest::newRow("Zooming") << 4 << QStringList{"spinBoxG", "butG", "spinBoxG2", "butG2"};
        QTest::newRow("Waves") << 5 << QStringList{"spinBoxW1", "spinBoxW2", "butW"};
    }
    // findChildren searches at any depth, so boxes and buttons inside nested layouts are counted
    // too; equal counts mean the page holds no spin box or button besides the listed members.
    void pageMembers()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, members);
        QWidget *page = probe->tabWidget()->widget(tab);
        QList<QWidget *> inOrder;
        for (QWidget *child : page->findChildren<QWidget *>())
            if (qobject_cast<QAbstractSpinBox *>(child) || qobject_cast<QPushButton *>(child))
                inOrder << child;
        QCOMPARE(inOrder.size(), members.size());
        for (const QString &name : members) {
            // A name the probe does not know as a spin box is looked up as a button; a null result
            // or a parent other than the page fails with the name as message.
            QWidget *member = probe->spinBox(name) ? static_cast<QWidget *>(probe->spinBox(name))
                                                   : probe->button(name);
            QVERIFY2(member && member->parentWidget() == page, qPrintable(name));
        }
    }

    void spinBoxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("shown");

        // The shown text is the initial value formatted with the box's decimals and suffix:
        // spinBoxG holds 100 with 2 decimals and "%", giving "100.00%".
        QTest::newRow("spinBoxH") << "spinBoxH" << 0.0 << 3.0 << 0.01 << 2 << "" << "0.00";
        // The median box is the only integer box, so its decimals column is 0 and its step 2 keeps
        // it on odd values when the arrows are used.
        QTest::newRow("spinBoxM") << "spinBoxM" << 3.0 << 9.0 << 2.0 << 0 << "" << "3";
        QTest::newRow("spinBoxF1") << "spinBoxF1" << 0.01 << 5.0 << 0.01 << 2 << "" << "1.00";
        QTest::newRow("spinBoxG1") << "spinBoxG1" << -180.0 << 180.0 << 1.0 << 2 << "'" << "0.00'";
        QTest::newRow("spinBoxG") << "spinBoxG" << 1.0 << 10000.0 << 0.01 << 2 << "%" << "100.00%";
        QTest::newRow("spinBoxG2") << "spinBoxG2" << 1.0 << 10000.0 << 0.01 << 2 << "%" << "100.00%";
        QTest::newRow("spinBoxW1") << "spinBoxW1" << 0.0 << 100.0 << 0.01 << 2 << "" << "0.00";
        QTest::newRow("spinBoxW2") << "spinBoxW2" << 0.0 << 100.0 << 0.01 << 2 << "" << "0.00";
    }
    void spinBoxes()
    {
        QFETCH(QString, name);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, step);
        QFETCH(int, decimals);
        QFETCH(QString, suffix);
        QFETCH(QString, shown);

        QAbstractSpinBox *box = probe->spinBox(name);
        QVERIFY(box);
        QCOMPARE(box->text(), shown);
        // Integer boxes are compared against the double columns converted to int, and the decimals
        // column has to be 0 for them.
        if (auto *intBox = qobject_cast<QSpinBox *>(box)) {
            QCOMPARE(intBox->minimum(), int(minimum));
            QCOMPARE(intBox->maximum(), int(maximum));
            QCOMPARE(intBox->singleStep(), int(step));
            QCOMPARE(intBox->suffix(), suffix);
            QCOMPARE(decimals, 0);
        } else {
            // Anything that is not a QSpinBox has to be a QDoubleSpinBox, or the row fails here.
            auto *doubleBox = qobject_cast<QDoubleSpinBox *>(box);
            QVERIFY(doubleBox);
            QCOMPARE(doubleBox->minimum(), minimum);
            QCOMPARE(doubleBox->maximum(), maximum);
            QCOMPARE(doubleBox->singleStep(), step);
            QCOMPARE(doubleBox->decimals(), decimals);
            QCOMPARE(doubleBox->suffix(), suffix);
        }
    }

    // Stepping from 3 by 2 gives 5, 7 and 9; the fourth step is held at the maximum 9, so the last
    // two values are equal; med follows each step, so every change reaches the window.
    void arrowSteps()
    {
        auto *median = qobject_cast<QSpinBox *>(probe->spinBox("spinBoxM"));
        QList<int> values;
        for (int i = 0; i < 4; ++i) {
            median->stepUp();
            values << probe->med();
        }
        QCOMPARE(values, (QList<int>{5, 7, 9, 9}));

        // The rotation box steps by 1 from 0, giving 1 stored and "1.00'" shown with its 2
        // decimals and "'" suffix.
        auto *rotation = qobject_cast<QDoubleSpinBox *>(probe->spinBox("spinBoxG1"));
        rotation->stepUp();
        QCOMPARE(probe->rot(), 1.0);
        QCOMPARE(rotation->text(), QString("1.00'"));
    }

    void parameterBoxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::newRow("sharpening") << "spinBoxH" << 2.5;
        // Typing 4 into the median box, which steps by 2, is still accepted because typed values
        // only need to lie in range; med then holds 4.
        QTest::newRow("median typed 4") << "spinBoxM" << 4.0;
        QTest::newRow("gauss") << "spinBoxF1" << 2.0;
        QTest::newRow("rotation") << "spinBoxG1" << -33.0;
        QTest::newRow("zoom another") << "spinBoxG" << 250.5;
        QTest::newRow("zoom correct") << "spinBoxG2" << 42.25;
        QTest::newRow("wave length") << "spinBoxW1" << 55.5;
        QTest::newRow("amplitude") << "spinBoxW2" << 99.99;
    }
    void parameterBoxes()
    {
        QFETCH(QString, name);
        QFETCH(double, value);
        // Both zoom boxes map to zoo, as the zoomBoxesMirror test also shows.
        const QMap<QString, std::function<double()>> member = {
            {"spinBoxH", [this] { return probe->sha(); }},
            {"spinBoxM", [this] { return double(probe->med()); }},
            {"spinBoxF1", [this] { return probe->gau(); }},
            {"spinBoxG1", [this] { return probe->rot(); }},
            {"spinBoxG", [this] { return probe->zoo(); }},
            {"spinBoxG2", [this] { return probe->zoo(); }},
            {"spinBoxW1", [this] { return probe->wadl(); }},
            {"spinBoxW2", [this] { return probe->waam(); }},
        };
        ModalDriver driver;
        QAbstractSpinBox *box = probe->spinBox(name);
        box->setFocus();
        // The box is cleared before typing so the new digits do not join the initial text;
        // QString::number gives "250.5" for 250.5 and "-33" for -33.
        box->clear();
        QTest::keyClicks(box, QString::number(value));
        // Enter commits the typed text, which is when the stored value is compared.
        QTest::keyClick(box, Qt::Key_Enter);
        QCOMPARE(member[name](), value);
        // Storing a value applies nothing.
        QVERIFY(!probe->isOpened());
        QVERIFY(!probe->isModified());
        QCOMPARE(probe->status(), QString("Ready"));
        // The driver must have seen nothing, so no box was shown while typing.
        QVERIFY(driver.seen.isEmpty());
    }

    void zoomBoxesMirror_data()
    {
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QString>("other");
        QTest::newRow("another moves correct") << "spinBoxG" << "spinBoxG2";
        QTest::newRow("correct moves another") << "spinBoxG2" << "spinBoxG";
    }
    // Setting one zoom box sets the other to the same value, and the other emits valueChanged
    // exactly once, so the mirroring does not bounce back and forth.
    void zoomBoxesMirror()
    {
        QFETCH(QString, changed);
        QFETCH(QString, other);
        auto *changedBox = qobject_cast<QDoubleSpinBox *>(probe->spinBox(changed));
        auto *otherBox = qobject_cast<QDoubleSpinBox *>(probe->spinBox(other));
        QSignalSpy otherChanged(otherBox, &QDoubleSpinBox::valueChanged);
        changedBox->setValue(333.33);
        QCOMPARE(otherBox->value(), 333.33);
        QCOMPARE(otherChanged.count(), 1);
        QCOMPARE(probe->zoo(), 333.33);
    }

    void menus()
    {
        const QList<QAction *> bar = window->menuBar()->actions();
        QCOMPARE(bar.size(), 5);
        QCOMPARE(bar[0]->text(), QString("&File"));
        QCOMPARE(bar[1]->text(), QString("&Edit"));
        QCOMPARE(bar[2]->text(), QString("&View"));
        QCOMPARE(bar[3]->text(), QString("&Effects"));
        // The fifth menu-bar entry is a separator, not a menu.
        QVERIFY(bar[4]->isSeparator());

        QStringList edit;
        for (QAction *action : bar[1]->menu()->actions())
            edit << action->text();
        QCOMPARE(edit, (QStringList{"&Undo", "&Redo"}));

        QStringList file;
        for (QAction *action : bar[0]->menu()->actions())
            file << (action->isSeparator() ? QString("---") : action->text());
        QCOMPARE(file, (QStringList{"&Open...", "&Save", "Save &As...", "---", "E&xit"}));

        QStringList view;
        for (QAction *action : bar[2]->menu()->actions())
            view << (action->isSeparator() ? QString("---") : action->text());
        QCOMPARE(view, (QStringList{"Zoom &In", "Zoom &Out", "&Actual Size", "&Fit to Window", "---",
                                    "Open Big Pictures at Full Size"}));

        QStringList effectsMenu;
        for (QAction *action : bar[3]->menu()->actions())
            effectsMenu << action->text();
        QCOMPARE(effectsMenu, (QStringList{"&Linear", "&Channel", "&Gray World"}));
    }

    // "&Edit" and "&Effects" share Alt+E: pressing it again goes on to the other.
    void altEReachesBothMenus()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QStringList opened;
        for (int press = 0; press < 2; ++press) {
            QTest::keyClick(window, Qt::Key_E, Qt::AltModifier);
            // The popup opens through the event loop, so its appearance is polled rather than
            // checked at once.
            QTRY_VERIFY(QApplication::activePopupWidget());
            opened << qobject_cast<QMenu *>(QApplication::activePopupWidget())->title();
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }
        QCOMPARE(opened, (QStringList{"&Edit", "&Effects"}));
    }

    void menuActions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("statusTip");
        QTest::addColumn<int>("standardKey");
        // The standard key is stored as an int so that -1 can mean no shortcut at all.
        const int none = -1;
        QTest::newRow("open") << "&Open..." << "Open an existing IMAGE" << int(QKeySequence::Open);
        QTest::newRow("save") << "&Save" << "Save the Image to disk" << int(QKeySequence::Save);
        QTest::newRow("save as") << "Save &As..." << "Save the Image under to disk a new name"
                                 << int(QKeySequence::SaveAs);
        QTest::newRow("exit") << "E&xit" << "Exit Glimmerix" << int(QKeySequence::Quit);
        QTest::newRow("linear") << "&Linear" << "Linear Extension" << none;
        QTest::newRow("channel") << "&Channel" << "Channel Extension" << none;
        QTest::newRow("gray world") << "&Gray World" << "Gray World" << none;
    }
    void menuActions()
    {
        QFETCH(QString, text);
        QFETCH(QString, statusTip);
        QFETCH(int, standardKey);
        QAction *found = nullptr;
        // Only actions owned directly by the window are searched; if two had the same text the
        // last one found is checked.
        for (QAction *action : window->findChildren<QAction *>(Qt::FindDirectChildrenOnly))
            if (action->text() == text)
                found = action;
        QVERIFY(found);
        QCOMPARE(found->statusTip(), statusTip);
        // The expected keys are whatever the current platform binds to the standard key, so the
        // test holds on any platform.
        QList<QKeySequence> expected = standardKey < 0
            ? QList<QKeySequence>()
            : QKeySequence::keyBindings(QKeySequence::StandardKey(standardKey));
        // Where the platform gives Save As no key (here, offscreen: none), it gets Ctrl+Shift+S.
        if (standardKey == int(QKeySequence::SaveAs) && expected.isEmpty())
            expected = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)};
        QCOMPARE(found->shortcuts(), expected);
    }

    // Seven actions carry only a status tip: no text, no menu, no connection.
    void tipOnlyActions()
    {
        QStringList tips;
        for (QAction *action : window->findChildren<QAction *>(Qt::FindDirectChildrenOnly)) {
            if (!action->text().isEmpty() || action->isSeparator() || action->menu())
                continue;
            tips << action->statusTip();
            // No associated objects means the action sits in no menu or toolbar, and triggering it
            // must show nothing and leave the status at "Ready".
            QVERIFY(action->associatedObjects().isEmpty());
            QVERIFY(action->shortcuts().isEmpty());
            ModalDriver driver;
            action->trigger();
            QVERIFY(driver.seen.isEmpty());
            QCOMPARE(probe->status(), QString("Ready"));
        }
        QCOMPARE(tips, (QStringList{"Zoom", "Zoom2", "Rotation", "Gauss", "Harshness", "Waves", "Median"}));
    }

    void slotTable()
    {
        // The class and its base are checked by name, and equal property offset and count mean
        // MainWindow declares no properties of its own.
        const QMetaObject *meta = window->metaObject();
        QCOMPARE(QString(meta->className()), QString("MainWindow"));
        QCOMPARE(QString(meta->superClass()->className()), QString("QMainWindow"));
        QCOMPARE(meta->propertyOffset(), meta->propertyCount());

        const QStringList expected = {
            "openIm()", "saveIm()", "saveImAs()", "exit()", "zoom()", "zoom2()", "rotate()",
            "gauss()", "median()", "grayworld()", "harshnes()", "waves()",
            "wash(QImage*,int,int,int,double*,bool)", "linear()", "inchannel()",
            "extension(QImage*,int)", "inputmed(int)", "inputgau(double)", "inputsha(double)",
            "inputzoo(double)", "inputrot(double)", "inputwaam(double)", "inputwadl(double)"};
        QStringList declared;
        // Counting from methodOffset covers only the methods MainWindow itself declares, in
        // declaration order; each must be a private slot, and only saveIm and saveImAs may return
        // bool.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            QCOMPARE(method.methodType(), QMetaMethod::Slot);
            QCOMPARE(method.access(), QMetaMethod::Private);
            declared << QString(method.methodSignature());
            const bool returnsBool = declared.last() == "saveIm()" || declared.last() == "saveImAs()";
            QCOMPARE(method.returnType(), returnsBool ? int(QMetaType::Bool) : int(QMetaType::Void));
        }
        QCOMPARE(declared, expected);

        // Parameter names are kept in the meta-data only where the declaration names them:
        // extension has Temp and channels, and every parameter of wash is unnamed.
        const QMetaMethod extension = meta->method(meta->indexOfSlot("extension(QImage*,int)"));
        QCOMPARE(extension.parameterNames(), (QList<QByteArray>{"Temp", "channels"}));
        const QMetaMethod wash = meta->method(meta->indexOfSlot("wash(QImage*,int,int,int,double*,bool)"));
        for (const QByteArray &name : wash.parameterNames())
            QVERIFY(name.isEmpty());
    }

    // Parameter slots store their argument and nothing else, also when called by name.
    void parameterSlotsByName()
    {
        // invokeMethod returns false when no slot with that name and argument type exists, so each
        // call also checks the signature by name.
        QVERIFY(QMetaObject::invokeMethod(window, "inputmed", Q_ARG(int, 6)));
        QVERIFY(QMetaObject::invokeMethod(window, "inputgau", Q_ARG(double, 0.25)));
        QVERIFY(QMetaObject::invokeMethod(window, "inputsha", Q_ARG(double, 1.5)));
        QVERIFY(QMetaObject::invokeMethod(window, "inputzoo", Q_ARG(double, 12.5)));
        QVERIFY(QMetaObject::invokeMethod(window, "inputrot", Q_ARG(double, -90.0)));
        QVERIFY(QMetaObject::invokeMethod(window, "inputwaam", Q_ARG(double, 3.0)));
        QVERIFY(QMetaObject::invokeMethod(window, "inputwadl", Q_ARG(double, 7.0)));
        QCOMPARE(probe->med(), 6);
        QCOMPARE(probe->gau(), 0.25);
        QCOMPARE(probe->sha(), 1.5);
        QCOMPARE(probe->zoo(), 12.5);
        QCOMPARE(probe->rot(), -90.0);
        QCOMPARE(probe->waam(), 3.0);
        QCOMPARE(probe->wadl(), 7.0);
        // A direct call does not move the box.
        QCOMPARE(qobject_cast<QSpinBox *>(probe->spinBox("spinBoxM"))->value(), 3);
        // Storing through the slots marks nothing as modified.
        QVERIFY(!probe->isModified());
    }

    // "Ready" has no time-out: it stays until a timed message replaces it, and
    // when that one expires the status bar is empty.
    void readyStaysUntilReplaced()
    {
        // The driver is tied to the status bar for the whole test; the 2.2 s wait shows that
        // "Ready" has not expired by itself.
        ModalDriver driver(window->statusBar());
        driver.press();
        QTest::qWait(2200);
        QCOMPARE(probe->status(), QString("Ready"));
        // Running grayworld with no picture open puts a timed message in place of "Ready".
        probe->run("grayworld");
        QCOMPARE(probe->status(), QString("You are so Inaccuratly..."));
        // The poll allows up to 3 s for that message to time out and leave the status bar empty.
        QTRY_COMPARE_WITH_TIMEOUT(probe->status(), QString(), 3000);
    }

    // An Apply button starts its effect when the mouse button goes down.
    void applyActsOnPress()
    {
        // The callback clicks OK on the box from inside mousePress, so the test does not block on
        // the modal box.
        ModalDriver driver(window->statusBar());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QPushButton *button = probe->button("butM");
        probe->tabWidget()->setCurrentIndex(1);
        bool released = false;
        bool boxBeforeRelease = false;
        driver.then([&](QWidget *dialog) {
            // Recorded at the moment the box appears: true only if the mouse button was still
            // down.
            boxBeforeRelease = !released;
            qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
        });
        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY(boxBeforeRelease);
        QCOMPARE(driver.seen.size(), 1);
        QCOMPARE(driver.seen[0].text, QString("Damn! You forgot to open an Image!!!"));
        released = true;
        // Releasing adds no second box, so the effect ran once, on the press, and not again on the
        // click.
        QTest::mouseRelease(button, Qt::LeftButton);
        QCOMPARE(driver.seen.size(), 1);
    }

    // The probe fails the test that has it run a slot the window does not have, at
    // the line of the call, and the test goes on. Each row runs in a copy of this
    // test, whose report is read here.
    void probeFailsOnMissingSlot_data()
    {
        // forResult chooses runForResult, which needs a slot returning bool, over run, which needs
        // one returning void.
        QTest::addColumn<QString>("slot");
        QTest::addColumn<bool>("forResult");
        QTest::addColumn<QString>("failure"); // empty: the copy passes

        QTest::newRow("existing slot") << "grayworld" << false << "";
        QTest::newRow("misspelt slot") << "grayWorld" << false << "the window has no slot void grayWorld() to run";
        // inputmed exists but takes an int, so no argument-free void slot of that name matches;
        // likewise openIm exists but returns void, so no bool openIm() matches.
        QTest::newRow("slot that takes an argument") << "inputmed" << false
                                                    << "the window has no slot void inputmed() to run";
        QTest::newRow("result of a slot without one") << "openIm" << true
                                                     << "the window has no slot bool openIm() to run";
        QTest::newRow("misspelt slot with a result") << "saveImAss" << true
                                                    << "the window has no slot bool saveImAss() to run";
    }
    void probeFailsOnMissingSlot()
    {
        QFETCH(QString, slot);
        QFETCH(bool, forResult);
        QFETCH(QString, failure);
        // Inside the copy the call itself runs and the test goes on to log a marker line; the
        // outer run only reads the copy's report.
        if (testcopy::kind() == "probe") {
            ModalDriver driver(window->statusBar());
            if (failure.isEmpty())
                driver.press(); // the box that asks for a picture
            if (forResult)
                QVERIFY(!probe->runForResult(qPrintable(slot)));
            else
                probe->run(qPrintable(slot));
            qInfo("went on after the call");
            return;
        }
        QProcess copy;
        // The copy is this same test program, started again with only the current function and
        // data row.
        const QString output = testcopy::run(copy, "probe", QCoreApplication::applicationFilePath(),
                                             {testcopy::currentCase()});
        if (failure.isEmpty()) {
            // For the existing slot the copy has to pass outright.
            testcopy::verifyPassed(*this, copy, output);
            return;
        }
        // A copy with one failure ends normally with exit code 1.
        QVERIFY2(copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 1, qPrintable(output));
        const QString row = QString::fromUtf8(QTest::currentDataTag());
        // The report has to name the function, the data tag and the exact message on one FAIL!
        // line.
        QVERIFY2(output.contains(QString("FAIL!  : TestMainWindow::probeFailsOnMissingSlot(%1) %2\n")
                                     .arg(row, failure)),
                 qPrintable(output));
        // Told at the test's call, not inside the probe; and the test went on.
        QVERIFY2(output.contains("tst_mainwindow.cpp(") && !output.contains("mainwindowprobe.h("),
                 qPrintable(output));
        // The marker logged after the call shows that the failure did not end the test function.
        QVERIFY2(output.contains("went on after the call"), qPrintable(output));
    }
};

// QTEST_MAIN provides the QApplication the widgets need and runs every private slot above as a
// test.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
