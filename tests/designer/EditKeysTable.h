#pragma once
// The Edit keys tried where the user works, as a table: each place (a
// designer's list, tree or page, a gallery list, a text field) takes
// Ctrl+C, Ctrl+X, Ctrl+V and Delete (a text field also a typed "5"), each
// by a road and by its control, the same road without the menu:
// - the menu: none (the control), the Edit menu opened by Alt+E or by a
//   click on it and closed by Escape (one Escape leaves the menu and gives
//   the keyboard back to the widget it came from);
// - the window switch after it: none; another window of the program
//   activated and the main window activated again, directly, as the window
//   system moves the activation between two windows of one program; for a
//   text field also: another program activated (no window of ours active)
//   and the main window activated again by a click at the end of the
//   field's text, the activation and the click delivered together, as a
//   desktop delivers them (the click places the cursor there).
// Every road must end as its control does (the clipboard, the document,
// the field's text and the value it stores), and the menu and the states
// after the switch must offer what the control offers.
//
// The same table runs offscreen and on a real X server with a window
// manager (tests/support/XServer.h), where the window system does the
// switches itself.
#include "designer/mainwindow/MainForm.h"
#include "model/RS232Commands.h"
#include "platform/MessageBox.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace zdmtest {

enum class TEditMenu { None, Keys, Click };
enum class TEditSwitch { None, OtherWindow, AwayAndClickBack };

struct TEditKey {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    bool Paste;
};
inline const TEditKey EditKeys[] = {{"Ctrl+C", Qt::Key_C, Qt::ControlModifier, false},
                                    {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, false},
                                    {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, true},
                                    {"Delete", Qt::Key_Delete, Qt::NoModifier, false}};
// A character typed into a text field.
inline const TEditKey TypedKey = {"5", Qt::Key_5, Qt::NoModifier, false};

// A place the user works in.
struct TEditPlace {
    std::string Name;
    // Makes a fresh subject named "Subject", selects it and gives its
    // widget the keyboard; for a paste with something the place takes on
    // the clipboard, else with an older content the place does not take.
    std::function<void(const TEditKey&)> Prepare;
    // The objects of the subject's kind in the document.
    std::function<int()> Count;
    // A text field's text (empty for other places).
    std::function<QString()> Text = [] { return QString(); };
    // The keys this place is tried with (all when empty).
    QList<Qt::Key> Only = {};
    // A text field: the widget a click at the end of its text goes to (the
    // field's line or its text box's viewport), and the value the document
    // stores from it once the field is left.
    std::function<QWidget*()> ClickTarget = {};
    std::function<QString()> Stored = [] { return QString(); };
};

// What a key did: the clipboard, the document's count change, the field's text.
struct TEditRun {
    QString Outcome;
    QString StatesBefore; // the Edit entries with the widget holding the keyboard
    QString StatesMenu;   // with the menu open
    QString StatesBack;   // after the menu and the switch
};

class TEditKeysTable {
public:
    TEditKeysTable(zdm::TfrmMain* Main, platform::RecordingAnswerer& Answers)
        : mMain(Main), mAnswers(Answers), mOlder(std::make_unique<TRS232Command>()) {
        mOlder->SetName(QStringLiteral("Older"));
        mXcb = QGuiApplication::platformName() == QLatin1String("xcb");
    }
    ~TEditKeysTable() {
        ReleaseClipboardObject();
        if (mOtherProgram) {
            mOtherProgram->kill();
            mOtherProgram->waitForFinished(5000);
        }
    }
    TEditKeysTable(const TEditKeysTable&) = delete;
    TEditKeysTable& operator=(const TEditKeysTable&) = delete;

    // Gives Widget the keyboard in the active main window.
    void Focus(QWidget* Widget) {
        ActivateMain();
        Widget->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == Widget; }))
            << "the focus is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
    void Older() {
        mOlder->CopyToClipboard();
        ASSERT_NE(GetClipboardObject(), nullptr);
        ASSERT_EQ(GetClipboardObject()->GetName(), QStringLiteral("Older"));
    }
    QString States() const {
        QString states;
        for (const char* name : {"ActionEditCut", "ActionEditCopy", "ActionEditPaste", "ActionEditDelete",
                                 "ActionEditRename"}) {
            QAction* action = mMain->FindAction(name);
            states += QString::fromLatin1(name + 10) + (action && action->isEnabled() ? u'+' : u'-') + u' ';
        }
        return states.trimmed();
    }

    // Another top-level window of the program takes the activation and the
    // keyboard, then the main window is activated again: directly, one
    // window to the other, as the window system moves it.
    void SwitchWindows() {
        QWidget other;
        other.setWindowTitle(QStringLiteral("Another window"));
        other.resize(200, 80);
        auto* field = new QLineEdit(&other);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == &other; }));
        field->setFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == field; }));
        mMain->activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == mMain; }));
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == mMain; }));
    }

    // Another program takes the activation (no window of ours is active),
    // then a click at the end of Target's text activates the main window:
    // the activation and the click come in one batch, before any event the
    // program posted meanwhile.
    void AwayAndClickBack(QWidget* Target) {
        const QPoint at(Target->width() - 4, Target->height() - 4);
        if (mXcb) {
            // Another maker's program, activated by the window manager.
            if (!mOtherProgram) {
                mOtherProgram = std::make_unique<QProcess>();
                mOtherProgram->start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+0+0"),
                                                                  QStringLiteral("Another program")});
                ASSERT_TRUE(mOtherProgram->waitForStarted(5000));
            }
            QString window;
            ASSERT_TRUE(testsupport::WaitFor([&] {
                window = Tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"),
                                                          QStringLiteral("Xmessage")})
                             .trimmed()
                             .section(u'\n', 0, 0);
                return !window.isEmpty();
            }));
            Tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
            ASSERT_TRUE(testsupport::WaitFor([] { return QApplication::activeWindow() == nullptr; }))
                << "the other program is active";
            const QPoint global = Target->mapToGlobal(at);
            QTest::qWait(100);
            // (No --sync: the pointer may be there already, from the last round.)
            Tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                             QString::number(global.x()), QString::number(global.y()),
                                             QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("click"),
                                             QStringLiteral("1")});
        } else {
            QApplication::setActiveWindow(nullptr);
            ASSERT_TRUE(testsupport::WaitFor([] { return QApplication::activeWindow() == nullptr; }));
            // The activation, then the click at once, before the event loop
            // runs anything the activation posted.
            QApplication::setActiveWindow(mMain);
            QTest::mouseClick(Target, Qt::LeftButton, Qt::NoModifier, at);
        }
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == mMain; }));
        QTest::qWait(50); // what the program posted meanwhile runs
    }

    TEditRun Run(const TEditPlace& Place, const TEditKey& Key, TEditMenu Menu, TEditSwitch Switch) {
        TEditRun run;
        mAnswers.Clear();
        for (int i = 0; i < 3; ++i) mAnswers.QueueAnswer(platform::MB_YES); // a delete's question
        Place.Prepare(Key);
        if (::testing::Test::HasFatalFailure()) return run;
        mMain->ActionListUpdate(); // the idle step
        run.StatesBefore = States();
        const int before = Place.Count();
        QWidget* worked = QApplication::focusWidget();
        QMenuBar* bar = mMain->menuBar();
        auto* edit = bar->findChild<QMenu*>(QStringLiteral("mnuEdit"));
        if (Menu != TEditMenu::None) {
            if (Menu == TEditMenu::Click)
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                                  bar->actionGeometry(edit->menuAction()).center());
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
            EXPECT_TRUE(testsupport::WaitFor([&] { return edit->isVisible(); }));
            mMain->ActionListUpdate();
            run.StatesMenu = States();
            QTest::keyClick(edit, Qt::Key_Escape);
            EXPECT_TRUE(testsupport::WaitFor([&] { return !edit->isVisible(); }));
            Settle();
            EXPECT_EQ(QApplication::focusWidget(), worked) << "one Escape gives the keyboard back";
        }
        if (Switch == TEditSwitch::OtherWindow) SwitchWindows();
        if (Switch == TEditSwitch::AwayAndClickBack) AwayAndClickBack(Place.ClickTarget());
        if (::testing::Test::HasFatalFailure()) return run;
        mMain->ActionListUpdate();
        run.StatesBack = States();
        QTest::keyClick(QApplication::focusWidget(), Key.Key, Key.Modifiers);
        QTest::qWait(10);
        // A field's value is stored once the user leaves it (its exit
        // handler, run before any action).
        mMain->ActionListExecute();
        TZDMObject* clip = GetClipboardObject();
        run.Outcome = QStringLiteral("clipboard %1, count %2%3, text '%4', stored '%5'")
                          .arg(clip ? QString::fromLatin1(clip->metaObject()->className()) + u' ' + clip->GetName()
                                    : QStringLiteral("text '%1'").arg(QGuiApplication::clipboard()->text()))
                          .arg(Place.Count() - before > 0 ? QStringLiteral("+") : QString())
                          .arg(Place.Count() - before)
                          .arg(Place.Text(), Place.Stored());
        // Back to a quiet window: a caption editing started by a paste ends.
        QWidget* focus = QApplication::focusWidget();
        if (qobject_cast<QLineEdit*>(focus) && focus->parentWidget() &&
            qobject_cast<QAbstractItemView*>(focus->parentWidget()->parentWidget()))
            QTest::keyClick(focus, Qt::Key_Escape);
        Settle();
        return run;
    }

    // Runs the table: each place, key and switch by each menu road, against
    // its control. Switches limits the switches tried (all when empty).
    void RunTable(const std::vector<TEditPlace>& Places, const char* Shot, QList<TEditSwitch> Switches = {}) {
        const struct {
            TEditMenu Menu;
            const char* Name;
        } menus[] = {{TEditMenu::Keys, "Alt+E, Escape"}, {TEditMenu::Click, "a click on Edit, Escape"}};
        const struct {
            TEditSwitch Switch;
            const char* Name;
        } switches[] = {{TEditSwitch::None, ""},
                        {TEditSwitch::OtherWindow, ", another window of the program and back"},
                        {TEditSwitch::AwayAndClickBack, ", another program and a click back at the end of the text"}};
        for (const TEditPlace& place : Places) {
            std::vector<TEditKey> keys(std::begin(EditKeys), std::end(EditKeys));
            if (place.ClickTarget) keys.push_back(TypedKey);
            for (const TEditKey& key : keys) {
                if (!place.Only.isEmpty() && !place.Only.contains(key.Key)) continue;
                for (const auto& sw : switches) {
                    if (!Switches.isEmpty() && !Switches.contains(sw.Switch)) continue;
                    if (sw.Switch == TEditSwitch::AwayAndClickBack && !place.ClickTarget) continue;
                    const std::string row = place.Name + ", " + key.Name + sw.Name;
                    SCOPED_TRACE(row);
                    const TEditRun control = Run(place, key, TEditMenu::None, sw.Switch);
                    ASSERT_FALSE(::testing::Test::HasFatalFailure());
                    std::cout << "[ control ] " << row << ": " << control.Outcome.toStdString() << " ["
                              << control.StatesBack.toStdString() << "]\n";
                    const bool older = control.Outcome.contains(QStringLiteral("Older"));
                    if ((key.Key == Qt::Key_C || key.Key == Qt::Key_X) && sw.Switch != TEditSwitch::AwayAndClickBack)
                        EXPECT_FALSE(older) << "the control left the older clipboard: "
                                            << control.Outcome.toStdString();
                    for (const auto& menu : menus) {
                        SCOPED_TRACE(menu.Name);
                        const TEditRun run = Run(place, key, menu.Menu, sw.Switch);
                        ASSERT_FALSE(::testing::Test::HasFatalFailure());
                        EXPECT_EQ(run.Outcome.toStdString(), control.Outcome.toStdString())
                            << menu.Name << sw.Name << ", " << key.Name;
                        EXPECT_EQ(run.StatesMenu.toStdString(), run.StatesBefore.toStdString())
                            << "the menu opened by " << menu.Name;
                        EXPECT_EQ(run.StatesBack.toStdString(), control.StatesBack.toStdString())
                            << "the states after " << menu.Name << sw.Name;
                    }
                }
            }
        }
        testsupport::SaveScreenshot(mMain, QString::fromLatin1(Shot));
    }

private:
    void ActivateMain() {
        if (QApplication::activeWindow() != mMain) mMain->activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == mMain; }));
    }

    // The window system's answers to a closed menu have come; the offscreen
    // one leaves no window active after a menu, where a desktop gives the
    // activation back to the main window: so does this.
    void Settle() {
        QTest::qWait(mXcb ? 100 : 20);
        if (QApplication::activeWindow() != mMain) {
            mMain->activateWindow();
            EXPECT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == mMain; }));
        }
    }

    QString Tool(const QString& Program, const QStringList& Arguments) {
        QProcess tool;
        tool.start(Program, Arguments);
        tool.waitForFinished(10000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    }

    zdm::TfrmMain* mMain;
    platform::RecordingAnswerer& mAnswers;
    std::unique_ptr<TRS232Command> mOlder; // what the clipboard held before
    std::unique_ptr<QProcess> mOtherProgram; // under X: another program to switch to
    bool mXcb = false;
};

} // namespace zdmtest
