#pragma once
// The Edit keys tried where the user works, as a table: each place (a
// designer's list, tree or page, a gallery list, a text field) takes
// Ctrl+C, Ctrl+X, Ctrl+V and Delete first with its widget holding the
// keyboard (the control), then after the Edit menu was opened by Alt+E or
// by a click and closed by Escape (the menu bar then holds the keyboard),
// and after that with another window activated and the main window
// activated again. Every road must end as its control does (the clipboard,
// the document, the field's text), and the menu must offer what the control
// offers.
#include "designer/mainwindow/MainForm.h"
#include "model/RS232Commands.h"
#include "platform/MessageBox.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace zdmtest {

enum class TEditRoad { Control, KeysEscape, ClickEscape, KeysEscapeOtherWindow };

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
};

// What a key did: the clipboard, the document's count change, the field's text.
struct TEditRun {
    QString Outcome;
    QString StatesBefore; // the Edit entries with the widget holding the keyboard
    QString StatesMenu;   // with the menu open
    QString StatesBack;   // with the menu bar holding the keyboard (after a window switch)
};

class TEditKeysTable {
public:
    TEditKeysTable(zdm::TfrmMain* Main, platform::RecordingAnswerer& Answers)
        : mMain(Main), mAnswers(Answers), mOlder(std::make_unique<TRS232Command>()) {
        mOlder->SetName(QStringLiteral("Older"));
    }
    ~TEditKeysTable() { ReleaseClipboardObject(); }
    TEditKeysTable(const TEditKeysTable&) = delete;
    TEditKeysTable& operator=(const TEditKeysTable&) = delete;

    // Gives Widget the keyboard in the active main window.
    void Focus(QWidget* Widget) {
        mMain->activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == mMain; }));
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
    // Another top-level window takes the activation and the keyboard, then the main window is activated again.
    void SwitchWindows() {
        QWidget other;
        auto* field = new QLineEdit(&other);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == &other; }));
        field->setFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == field; }));
        other.hide();
        QApplication::setActiveWindow(nullptr);
        ASSERT_TRUE(testsupport::WaitFor([] { return QApplication::activeWindow() == nullptr; }));
        mMain->activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == mMain; }));
        Settle();
    }

    // The window system's answers to a closed menu have come; the offscreen
    // one leaves no window active after a menu, where a desktop gives the
    // activation back to the main window: so does this (a window switch of
    // its own, so the roads without one take their key before it).
    void Settle() {
        QTest::qWait(50);
        if (QApplication::activeWindow() != mMain || !QApplication::focusWidget()) {
            mMain->activateWindow();
            EXPECT_TRUE(testsupport::WaitFor(
                [&] { return QApplication::activeWindow() == mMain && QApplication::focusWidget(); }));
        }
    }

    TEditRun Run(const TEditPlace& Place, const TEditKey& Key, TEditRoad Road) {
        TEditRun run;
        mAnswers.Clear();
        for (int i = 0; i < 3; ++i) mAnswers.QueueAnswer(platform::MB_YES); // a delete's question
        Place.Prepare(Key);
        if (::testing::Test::HasFatalFailure()) return run;
        mMain->ActionListUpdate(); // the idle step
        run.StatesBefore = States();
        const int before = Place.Count();
        QMenuBar* bar = mMain->menuBar();
        auto* edit = bar->findChild<QMenu*>(QStringLiteral("mnuEdit"));
        if (Road != TEditRoad::Control) {
            if (Road == TEditRoad::ClickEscape)
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                                  bar->actionGeometry(edit->menuAction()).center());
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
            EXPECT_TRUE(testsupport::WaitFor([&] { return edit->isVisible(); }));
            mMain->ActionListUpdate();
            run.StatesMenu = States();
            QTest::keyClick(edit, Qt::Key_Escape);
            EXPECT_TRUE(testsupport::WaitFor([&] { return !edit->isVisible(); }));
            EXPECT_EQ(QApplication::focusWidget(), bar) << "the menu bar holds the keyboard";
            if (Road == TEditRoad::KeysEscapeOtherWindow) {
                SwitchWindows();
                EXPECT_EQ(QApplication::focusWidget(), bar) << "the menu bar holds the keyboard again";
            }
            mMain->ActionListUpdate();
            run.StatesBack = States();
        }
        // What the key did, before the window system's answers to the closed
        // menu come (see Settle).
        QTest::keyClick(QApplication::focusWidget(), Key.Key, Key.Modifiers);
        TZDMObject* clip = GetClipboardObject();
        run.Outcome = QStringLiteral("clipboard %1, count %2%3, text '%4'")
                          .arg(clip ? QString::fromLatin1(clip->metaObject()->className()) + u' ' + clip->GetName()
                                    : QStringLiteral("text '%1'").arg(QGuiApplication::clipboard()->text()))
                          .arg(Place.Count() - before > 0 ? QStringLiteral("+") : QString())
                          .arg(Place.Count() - before)
                          .arg(Place.Text());
        // Back to a quiet window: a caption editing started by a paste ends,
        // the menu bar gives the keyboard back.
        QWidget* focus = QApplication::focusWidget();
        if (qobject_cast<QLineEdit*>(focus) && qobject_cast<QAbstractItemView*>(focus->parentWidget()->parentWidget()))
            QTest::keyClick(focus, Qt::Key_Escape);
        if (QApplication::focusWidget() == bar) QTest::keyClick(bar, Qt::Key_Escape);
        Settle();
        return run;
    }

    // Runs the table: each place and key by each road, against its control.
    void RunTable(const std::vector<TEditPlace>& Places, const char* Shot) {
        const struct {
            TEditRoad Road;
            const char* Name;
        } roads[] = {{TEditRoad::KeysEscape, "Alt+E, Escape"},
                     {TEditRoad::ClickEscape, "a click on Edit, Escape"},
                     {TEditRoad::KeysEscapeOtherWindow, "Alt+E, Escape, another window and back"}};
        for (const TEditPlace& place : Places) {
            for (const TEditKey& key : EditKeys) {
                if (!place.Only.isEmpty() && !place.Only.contains(key.Key)) continue;
                const std::string row = place.Name + ", " + key.Name;
                SCOPED_TRACE(row);
                const TEditRun control = Run(place, key, TEditRoad::Control);
                ASSERT_FALSE(::testing::Test::HasFatalFailure());
                std::cout << "[ control ] " << row << ": " << control.Outcome.toStdString() << " ["
                          << control.StatesBefore.toStdString() << "]\n";
                const bool older = control.Outcome.contains(QStringLiteral("Older"));
                const bool key_c = key.Key == Qt::Key_C, key_x = key.Key == Qt::Key_X;
                if (key_c || key_x)
                    EXPECT_FALSE(older) << "the control left the older clipboard: " << control.Outcome.toStdString();
                for (const auto& road : roads) {
                    SCOPED_TRACE(road.Name);
                    const TEditRun run = Run(place, key, road.Road);
                    ASSERT_FALSE(::testing::Test::HasFatalFailure());
                    EXPECT_EQ(run.Outcome.toStdString(), control.Outcome.toStdString()) << row << ", " << road.Name;
                    EXPECT_EQ(run.StatesMenu.toStdString(), run.StatesBefore.toStdString())
                        << "the menu opened by " << road.Name;
                    EXPECT_EQ(run.StatesBack.toStdString(), run.StatesBefore.toStdString())
                        << "the menu bar holding the keyboard";
                }
            }
        }
        testsupport::SaveScreenshot(mMain, QString::fromLatin1(Shot));
    }

private:
    zdm::TfrmMain* mMain;
    platform::RecordingAnswerer& mAnswers;
    std::unique_ptr<TRS232Command> mOlder; // what the clipboard held before
};

} // namespace zdmtest
