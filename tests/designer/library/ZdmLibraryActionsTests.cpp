// The library editing actions: new makes and models, the command sets of the
// three command kinds, the general set's question, the button classes of a
// command, and Test through a connected panel.
#include "panelkit/TouchPanel.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/InputBox.h"
#include "tests/designer/library/ZdmLibraryEditSupport.h"
#include "tests/designer/ZdmLinkTestSupport.h"
#include "tests/peers/SimKeypadBus.h"
#include "tests/peers/SimPanel.h"
#include "tests/peers/SimUsbDevices.h"

#include <QMenu>

using zdmtest::LibraryEditTest;

namespace {

// Fixture for the library action tests, built on the shared library-edit fixture, with a helper
// that prepares one selected IR stream that has a code.
class ZdmLibraryActions : public LibraryEditTest {
protected:
    // The device monitor's recheck delay is set to zero before the base SetUp starts the main
    // window, so plugging and unplugging in the Test cases are noticed without waiting.
    void SetUp() override {
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(0);
        LibraryEditTest::SetUp();
    }
    // The window is deleted first, then the delay goes back to 1000 ms and pending events are
    // pumped so nothing queued carries into the next test.
    void TearDown() override {
        LibraryEditTest::TearDown();
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(1000);
        platform::PumpEvents();
    }
    // Builds an Acme/TV model with one IR stream named Power, gives it HexCode2 so the stream has
    // a defined code, and selects its node; the Test action works on that selection.
    TIRStream* SelectDefinedStream() {
        TModel* model = AddModel(QStringLiteral("Acme"), QStringLiteral("TV"), {QStringLiteral("Power")});
        TIRStream* stream = Stream(model, 0);
        stream->SetHexCode(zdmtest::HexCode2);
        Select(stream);
        return stream;
    }
};

// Command names of a model in index order; an empty model gives an empty list.
QStringList CommandNames(const TModel* model) {
    QStringList names;
    for (int i = 0; i < model->GetCommandCount(); ++i)
        names << model->GetCommand(i)->GetName();
    return names;
}

// Each numeric action, triggered on the library node, must add a fresh "New make" with one "New
// model" holding the 14 numeric commands, in exactly one tree refresh; makes accumulate across
// cases, so case k checks make index k.
TEST_F(ZdmLibraryActions, NumericCommandsFillANewMakeAndModelOfEachKindInOneRefresh) {
    struct Case {
        const char* action;
        const QMetaObject* kind;
    } cases[] = {
        {"ActionAddNewIRCommandsNumeric", &TIRStream::staticMetaObject},
        {"ActionAddNewRS232CommandsNumeric", &TRS232Command::staticMetaObject},
        {"ActionAddNewIPCommandsNumeric", &TIPCommand::staticMetaObject},
    };
    // The names pair with classIDs by index, so "10" gets ID 11, "Enter" 12, and the two channel
    // keys jump to 17 and 18.
    const QStringList expected{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "Enter", "Channel+",
                               "Channel-"};
    const int classIDs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18};
    for (int k = 0; k < int(std::size(cases)); ++k) {
        SCOPED_TRACE(cases[k].action);
        // Re-selecting the library node each time makes every case create a new make instead of
        // extending the previous model.
        Select(user);
        // Reset so the count checked below covers only this trigger.
        main->refreshes = 0;
        Action(cases[k].action)->trigger();
        EXPECT_EQ(main->refreshes, 1);
        ASSERT_EQ(user->GetMakeCount(), k + 1);
        TMake* make = user->GetMake(k);
        EXPECT_EQ(make->GetName(), QStringLiteral("New make"));
        ASSERT_EQ(make->GetModelCount(), 1);
        TModel* model = make->GetModel(0);
        EXPECT_EQ(model->GetName(), QStringLiteral("New model"));
        EXPECT_EQ(CommandNames(model), expected);
        for (int i = 0; i < model->GetCommandCount(); ++i) {
            TCommandObject* command = model->GetCommand(i);
            // Each command must inherit the case's class, so the IR, RS232 and IP actions each
            // create their own command type.
            EXPECT_TRUE(command->metaObject()->inherits(cases[k].kind));
            ASSERT_EQ(command->GetButtonClasses().size(), 1);
            EXPECT_EQ(command->GetButtonClasses()[0], TButtonClass(NumericClassGroup, uint8_t(classIDs[i])));
        }
        // After creation the tree's current node is the last command, index 13 ("Channel-").
        EXPECT_EQ(main->GetNodeCommand(tree->currentItem()), model->GetCommand(13));
    }
}

// With a command of an existing model selected, each group action appends its set after what the
// model already holds, so the cases stack: Old, then 10 transport, 10 cursor and 11 system
// commands.
TEST_F(ZdmLibraryActions, GroupSetsGoIntoTheSelectedModelInTheirOrder) {
    TModel* model = AddModel(QStringLiteral("Acme"), QStringLiteral("TV"), {QStringLiteral("Old")});
    Select(model->GetCommand(0));
    struct Case {
        const char* action;
        TButtonClassGroup group;
        QStringList names;
    } cases[] = {
        {"ActionAddNewIRCommandsTransport", TransportClassGroup,
         {"Play", "Stop", "Pause", "Rewind", "Fast forward", "Track+", "Track-", "Disc+", "Disc-", "Eject"}},
        {"ActionAddNewIRCommandsCursor", CursorClassGroup,
         {"Up", "Down", "Left", "Right", "Enter", "Menu", "Red", "Green", "Yellow", "Blue"}},
        {"ActionAddNewIRCommandsSystem", SystemClassGroup,
         {"Standby", "Mute", "Vol Up", "Vol Down", "CD", "Tuner", "Tape", "DVD", "VCR", "SAT", "Aux"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Taken per case so the checks look only at the commands this action appended.
        const int before = model->GetCommandCount();
        Action(c.action)->trigger();
        ASSERT_EQ(model->GetCommandCount(), before + c.names.size());
        EXPECT_EQ(CommandNames(model).mid(before), c.names);
        // The i-th new command gets class ID i+1 in the case's group, e.g. "Pause" is transport ID
        // 3.
        for (int i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(model->GetCommand(before + i)->GetButtonClasses(),
                      TButtonClasses{TButtonClass(c.group, uint8_t(i + 1))});
    }
    // Adding into a selected model creates no make.
    EXPECT_EQ(user->GetMakeCount(), 1);
}

// The general RS232 action asks for a count with default 10; zero, negative, non-numeric and
// cancelled answers create nothing and refresh nothing, while "3" creates a make whose model holds
// commands named 1 to 3 with no button classes.
TEST_F(ZdmLibraryActions, GeneralCommandsAskHowManyAndCreateOnlyForAPositiveCount) {
    platform::RecordingInputAnswerer input;
    struct Case {
        const char* answer; // null: Cancel
        QStringList created;
    } cases[] = {
        {"0", {}}, {"-3", {}}, {"abc", {}}, {nullptr, {}}, {"3", {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "cancel");
        Select(user);
        // Cleared per case so Requests() below holds only this case's prompt.
        input.Clear();
        c.answer ? input.QueueAnswer(QString::fromLatin1(c.answer)) : input.QueueCancel();
        main->refreshes = 0;
        Action("ActionAddNewRS232Commands")->trigger();
        ASSERT_EQ(input.Requests().size(), 1u);
        EXPECT_EQ(input.Requests()[0].caption, QStringLiteral("Add new commands"));
        EXPECT_EQ(input.Requests()[0].prompt, QStringLiteral("Number of commands to create"));
        EXPECT_EQ(input.Requests()[0].value, QStringLiteral("10"));
        // The rejected answers come before "3" in the table, so the library is still empty when
        // they are checked; moving "3" earlier would change these counts.
        if (c.created.isEmpty()) {
            EXPECT_EQ(user->GetMakeCount(), 0);
            EXPECT_EQ(main->refreshes, 0);
            continue;
        }
        ASSERT_EQ(user->GetMakeCount(), 1);
        TModel* model = user->GetMake(0)->GetModel(0);
        EXPECT_EQ(CommandNames(model), c.created);
        for (int i = 0; i < model->GetCommandCount(); ++i)
            EXPECT_TRUE(model->GetCommand(i)->GetButtonClasses().isEmpty());
    }
    // No message box appears in any case, the rejected inputs included.
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

// Each add leaves the new node current, and Renaming() checks that the tree's in-place editor is
// open on it.
TEST_F(ZdmLibraryActions, NewMakeAndNewModelAreSelectedForRenaming) {
    // New model on the library node: a new make holds it.
    Select(user);
    Action("ActionAddNewModel")->trigger();
    ASSERT_EQ(user->GetMakeCount(), 1);
    TMake* make = user->GetMake(0);
    EXPECT_EQ(make->GetName(), QStringLiteral("New make"));
    ASSERT_EQ(make->GetModelCount(), 1);
    EXPECT_EQ(make->GetModel(0)->GetName(), QStringLiteral("New model"));
    EXPECT_EQ(tree->currentItem(), main->FindTreeNode(make->GetModel(0)));
    EXPECT_TRUE(Renaming());

    // New model on the make: a second model in it.
    Select(make);
    Action("ActionAddNewModel")->trigger();
    EXPECT_EQ(user->GetMakeCount(), 1);
    ASSERT_EQ(make->GetModelCount(), 2);
    EXPECT_EQ(tree->currentItem(), main->FindTreeNode(make->GetModel(1)));

    // New make.
    Select(make->GetModel(1));
    Action("ActionAddNewMake")->trigger();
    ASSERT_EQ(user->GetMakeCount(), 2);
    EXPECT_EQ(user->GetMake(1)->GetName(), QStringLiteral("New make"));
    EXPECT_EQ(tree->currentItem(), main->FindTreeNode(user->GetMake(1)));
    EXPECT_TRUE(Renaming());

    // Nothing in the read-only public library, nothing without a selection.
    const int publicMakes = pub->GetMakeCount();
    // The same three actions run with the public library selected and with no current item; the IP
    // cursor action covers the command-set actions as well.
    for (bool selectPublic : {true, false}) {
        SCOPED_TRACE(selectPublic ? "public library" : "no selection");
        if (selectPublic)
            Select(pub);
        else
            tree->setCurrentItem(nullptr);
        for (const char* name : {"ActionAddNewMake", "ActionAddNewModel", "ActionAddNewIPCommandsCursor"})
            Action(name)->trigger();
        EXPECT_EQ(pub->GetMakeCount(), publicMakes);
        EXPECT_EQ(user->GetMakeCount(), 2);
    }
}

// The edit menu's Add and Hex code menus must match the tree popup's in captions, separators and
// one level of submenus, so changing one without the other fails here.
TEST_F(ZdmLibraryActions, MenusOfTheEditMenuAndTheTreeHaveTheSameStructure) {
    // Flattens a menu to its captions, "-" for separators and submenu items indented by two
    // spaces; deeper levels are not read.
    auto captions = [](QMenu* menu) {
        QStringList texts;
        for (QAction* a : menu->actions()) {
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (a->menu())
                for (QAction* sub : a->menu()->actions())
                    texts << QStringLiteral("  ") + (sub->isSeparator() ? QStringLiteral("-") : sub->text());
        }
        return texts;
    };
    const QStringList edit = captions(testsupport::FindControl<QMenu>(main, "mnuEditAdd")) +
                             captions(testsupport::FindControl<QMenu>(main, "mnuEditHexCode"));
    const QStringList popup = captions(testsupport::FindControl<QMenu>(main, "mnuPopupAdd")) +
                              captions(testsupport::FindControl<QMenu>(main, "mnuPopupHexCode"));
    EXPECT_EQ(edit, popup);
    // The IR submenu lists the four sets alphabetically, then General after a separator.
    EXPECT_EQ(captions(testsupport::FindControl<QMenu>(main, "mnuEditAddNewIR")),
              (QStringList{"Cursor Commands", "Numeric Commands", "System Commands", "Transport Commands", "-",
                           "General Commands"}));
    // F9 tests; the automatic class has no key of its own.
    EXPECT_EQ(Action("ActionTestIRStream")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_TRUE(Action("ActionAddClassAuto")->shortcut().isEmpty());
    // The database import action exists but is hidden.
    EXPECT_FALSE(Action("ActionImportDB")->isVisible());
}

// On a selected command, adding a present class changes nothing, a new class is appended, removal
// goes by 1-based menu number, and the automatic class replaces the whole list.
TEST_F(ZdmLibraryActions, ClassesAreAddedOnceRemovedByIndexAndReplacedAutomatically) {
    TModel* model = AddModel(QStringLiteral("Acme"), QStringLiteral("TV"), {QStringLiteral("Power")});
    TCommandObject* command = model->GetCommand(0);
    const TButtonClass play(TransportClassGroup, 1), stop(TransportClassGroup, 2), up(CursorClassGroup, 1);
    command->SetButtonClasses({play, stop, up});
    Select(command);

    // A class present already: no change, no refresh.
    main->refreshes = 0;
    // The handler takes the class's ordinal value; stop is already present, so neither the list
    // nor the refresh count changes.
    main->mnuButtonClassAddClick(stop.GetOrdValue());
    EXPECT_EQ(command->GetButtonClasses(), (TButtonClasses{play, stop, up}));
    EXPECT_EQ(main->refreshes, 0);
    // A new one goes last, in one refresh; the class menus' items do the same.
    const TButtonClass mute(SystemClassGroup, 2);
    main->mnuButtonClassAddClick(mute.GetOrdValue());
    EXPECT_EQ(command->GetButtonClasses(), (TButtonClasses{play, stop, up, mute}));
    EXPECT_EQ(main->refreshes, 1);
    QMenu* numeric = testsupport::FindControl<QMenu>(main, "mnuPopupClassNumeric");
    // The numeric menu's first item is class ID 1 of the numeric group, appended like mute.
    numeric->actions().first()->trigger(); // "0"
    EXPECT_EQ(command->GetButtonClasses().last(), TButtonClass(NumericClassGroup, 1));

    // Removing the second keeps the others in order; an index beyond does nothing.
    Action("mnuEditClass2")->trigger();
    EXPECT_EQ(command->GetButtonClasses(),
              (TButtonClasses{play, up, mute, TButtonClass(NumericClassGroup, 1)}));
    // Reset to three classes so the popup's fifth item addresses a position past the end.
    command->SetButtonClasses({play, stop, up});
    Action("mnuPopupClass5")->trigger();
    EXPECT_EQ(command->GetButtonClasses(), (TButtonClasses{play, stop, up}));

    // The automatic class replaces all by the one its action carries; without
    // one, by the none class.
    Action("ActionAddClassAuto")->setData(mute.GetOrdValue());
    Action("ActionAddClassAuto")->trigger();
    EXPECT_EQ(command->GetButtonClasses(), TButtonClasses{mute});
    Action("ActionAddClassAuto")->setData(QVariant());
    Action("ActionAddClassAuto")->trigger();
    ASSERT_EQ(command->GetButtonClasses().size(), 1);
    EXPECT_TRUE(command->GetButtonClasses()[0].IsNone());
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

// --- Test through the connected device

TEST_F(ZdmLibraryActions, TestWithoutDeviceOrWithAButtonKeypadNothingIsSent) {
    // Without a device Test leaves the transfer keypad as it was; with a button keypad on the
    // simulated bus, Test must send no bus line and leave the current keypad as the transfer
    // keypad.
    SelectDefinedStream();
    TKeypadDevice* before = main->GetTransferKeypad();
    Run("ActionTestIRStream");
    EXPECT_EQ(main->GetTransferKeypad(), before);

    peers::SimKeypadBus bus;
    bus.AddKeypad({300, 2});
    ASSERT_TRUE(bus.Plug());
    // The connection counts as made once the window reports serial 300.
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() == 300; }));
    zdmtest::Settle();
    // The baseline of bus lines is taken after settling, so only lines caused by Test could change
    // it.
    const size_t lines = bus.Lines().size();
    Run("ActionTestIRStream");
    zdmtest::Settle();
    EXPECT_EQ(bus.Lines().size(), lines);
    EXPECT_EQ(main->GetTransferKeypad(), main->GetCurrentKeypad());
    EXPECT_TRUE(scope.answers.Boxes().empty());
    // Unplugging and waiting for the disconnect leaves no connection for the next test.
    bus.Unplug();
    ASSERT_TRUE(testsupport::WaitFor([&] { return !main->GetConnected(); }));
}

// With a colour keypad panel on a simulated USB device, Test sends the selected stream as a
// temporary object, runs it once with no repeats and removes it, while the open document keeps its
// commands and stays the transfer keypad.
TEST_F(ZdmLibraryActions, TestAConnectedPanelTransmitsOneCopyAndTheTransferDocumentComesBack) {
    auto device = peers::MakeWinUsbDevice(TavexPNC);
    peers::SimPanel panel(device, peers::SimPanel::Kind::ColourKeypad);
    scope.bus.Plug(device);
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() == 1; }));
    zdmtest::Settle();
    auto* document = qobject_cast<TTouchPanel*>(main->GetCurrentKeypad());
    ASSERT_NE(document, nullptr);
    // Recorded before Test to show the temporary object never lands in the open document.
    const int documentCommands = document->GetCommandCount();
    SelectDefinedStream();

    Run("ActionTestIRStream");
    ASSERT_EQ(panel.Executed().size(), 1);
    EXPECT_EQ(panel.Executed()[0].second, 0); // no repeats
    // The temporary object is gone from the panel, the open document untouched.
    EXPECT_FALSE(panel.Has(panel.Executed()[0].first));
    EXPECT_EQ(document->GetCommandCount(), documentCommands);
    EXPECT_EQ(main->GetTransferKeypad(), document);

    // A panel that refuses the object: the transfer document comes back all the same.
    panel.FailNextWith(peers::SimPanel::MemoryError);
    Run("ActionTestIRStream");
    // The refused object is never executed, so the count stays at one.
    EXPECT_EQ(panel.Executed().size(), 1);
    EXPECT_EQ(main->GetTransferKeypad(), document);
    scope.bus.Unplug(device);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !main->GetConnected(); }));
}

} // namespace
