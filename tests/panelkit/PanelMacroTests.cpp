// Panel macros: where new items go, if and else blocks, value ranges, the
// class-wide defaults, copies, and walks over macros that reach each other.
#include "tests/panelkit/PanelFixture.h"

namespace {

// Each test starts with a display keypad holding a sound named "Chime", a macro named "Other" and
// an empty macro under test; "Other" is added first, so the two macros are distinct objects.
class PanelMacro : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        mSound = mPanel.AddNewSound();
        mSound->SetNameField(QStringLiteral("Chime"));
        mOther = mPanel.AddNewMacro();
        mOther->SetNameField(QStringLiteral("Other"));
        mMacro = mPanel.AddNewMacro();
    }
    // Item names in order, used to compare a macro's or a block's contents with an expected list.
    QStringList Names(const TZDMObjectList& items) const {
        QStringList names;
        for (TZDMObject* o : items) names << o->GetName();
        return names;
    }
    TPND mPanel;
    TTouchPanelSound* mSound = nullptr;
    TTouchPanelMacro* mOther = nullptr;
    TTouchPanelMacro* mMacro = nullptr;
};

} // namespace

TEST_F(PanelMacro, NewItemsGoToTheirIndexOrTheEnd) {
    struct Case {
        int index;
        QStringList order;
    };
    // The cases build on each other: each adds one command to the items left by the previous case,
    // so the orders grow by one item each time.
    const Case cases[] = {
        {-1, {"Exit macro", "Chime"}},
        {0, {"Chime", "Exit macro", "Chime"}},
        {1, {"Chime", "Other", "Exit macro", "Chime"}},
        {99, {"Chime", "Other", "Exit macro", "Chime", "Chime"}},
    };
    mMacro->AddNewControlFlowItem(miExitMacro, -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Case 1 adds "Other" so that an insert at index 1 can be seen in the middle of the list;
        // index 99 lies past the end and is appended.
        mMacro->AddNewMacroCommand(c.index == 1 ? static_cast<TTouchPanelStoredObject*>(mOther) : mSound, -1, c.index);
        EXPECT_EQ(Names(mMacro->Items()), c.order);
    }
    // A copy of an item goes where it is put; moving an item keeps the others' order.
    mMacro->AddNewMacroItem(mMacro->GetItem(2), 0);
    EXPECT_EQ(mMacro->GetItem(0)->GetName(), QStringLiteral("Exit macro"));
    mMacro->GetItem(0)->Move(5);
    EXPECT_EQ(Names(mMacro->Items()), (QStringList{"Chime", "Other", "Exit macro", "Chime", "Chime", "Exit macro"}));
}

TEST_F(PanelMacro, TestInstructionsMakeIfThenElseItemsAndTheOthersPlainOnes) {
    for (int code = 0; code < MacroInstructionCount; ++code) {
        SCOPED_TRACE(code);
        TTouchPanelMacroControlFlowItem* item = mMacro->AddNewControlFlowItem(code, -1);
        EXPECT_EQ(item->GetInstruction(), code);
        // Only the test instructions 6, 7, 9 and 10 must come back as if-then-else items.
        const bool test = code == 6 || code == 7 || code == 9 || code == 10;
        EXPECT_EQ(qobject_cast<TTouchPanelMacroIfThenElseItem*>(item) != nullptr, test);
    }
}

TEST_F(PanelMacro, IfAndElseBlocksHoldTheirOwnItemsThroughSaveAndBlocks) {
    mPanel.GetMacroFlags()->SetFlagName(3, QStringLiteral("Projector"));
    // Flag 3 is named first, so the test's generated name quotes "Projector".
    auto* test = qobject_cast<TTouchPanelMacroIfThenElseItem*>(mMacro->AddNewControlFlowItem(miTestFlagClear, -1));
    test->SetFlag(3);
    EXPECT_EQ(test->GetName(), QStringLiteral("Test if flag is clear 'Projector'"));
    test->AddNewMacroCommand(mSound, 0, true, -1);
    test->AddNewMacroCommand(mOther, 0, true, 0);
    test->AddNewMacroCommand(mSound, 0, false, -1);
    // The copy of item 0 is the test itself, taken while its if block holds Other and Chime and
    // its else block holds Chime, and it is inserted at the front of the else block.
    TTouchPanelMacroItem* copied = test->AddNewItem(mMacro->GetItem(0), false, 0); // a nested test
    ASSERT_TRUE(qobject_cast<TTouchPanelMacroIfThenElseItem*>(copied));
    // Worked: Chime is appended to the if block and then Other goes in at 0, giving Other, Chime;
    // the else block is the nested copy then Chime.
    EXPECT_EQ(Names(test->IfItems()), (QStringList{"Other", "Chime"}));
    EXPECT_EQ(test->GetElseItem(0)->GetName(), test->GetName());
    EXPECT_EQ(test->GetElseItem(1)->GetName(), QStringLiteral("Chime"));
    EXPECT_EQ(test->GetIfItem(1)->GetIndex(), 1);
    EXPECT_EQ(test->GetElseItem(1)->GetIndex(), 1);
    EXPECT_EQ(test->GetElseItem(0)->GetMacro(), mMacro);
    EXPECT_EQ(mPanel.GetReferenceCount(mSound), 4) << "both blocks, and both of the nested copy";

    const QByteArray file = SaveBytes(mPanel);
    TPND loaded;
    LoadBytes(loaded, file);
    EXPECT_EQ(SaveBytes(loaded).toStdString(), file.toStdString());
    // The macro's block read back must give the same bytes, and its nested reference to "Other"
    // must be resolved to the panel's own macro.
    TTouchPanelStoredObject* block = BlockRoundTrip(mPanel, mMacro);
    EXPECT_EQ(block->GetData().Bytes(), mMacro->GetData().Bytes());
    auto* read = qobject_cast<TTouchPanelMacroIfThenElseItem*>(qobject_cast<TTouchPanelMacro*>(block)->GetItem(0));
    ASSERT_TRUE(read);
    EXPECT_EQ(qobject_cast<TTouchPanelMacroCommand*>(read->GetIfItem(0))->GetCommand(), mOther);

    // Deleting an item of a block takes it out of that block only; undo puts it back.
    MaintainUndo();
    test->GetIfItem(0)->Delete();
    EXPECT_EQ(Names(test->IfItems()), (QStringList{"Chime"}));
    // The else block keeps both of its items when an item of the if block is deleted.
    EXPECT_EQ(test->ElseItems().Count(), 2);
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(Names(test->IfItems()), (QStringList{"Other", "Chime"}));
}

TEST_F(PanelMacro, ValuesAreKeptInTheirRanges) {
    TTouchPanelMacroCommand* command = mMacro->AddNewMacroCommand(mSound, -1, -1);
    TTouchPanelMacroControlFlowItem* flow = mMacro->AddNewControlFlowItem(miTestZone, -1);
    struct Case {
        const char* what;
        std::function<void(int)> set;
        std::function<int()> get;
        int value, stored;
    };
    // All cases set values on the same two items in turn: delay is kept in 0 to 8, repeats at most
    // 15, flag at most 31, zone in 0 to 95 and instruction at most 10.
    const Case cases[] = {
        {"delay", [&](int v) { command->SetDelay(v); }, [&] { return command->GetDelay(); }, 9, 8},
        {"delay", [&](int v) { command->SetDelay(v); }, [&] { return command->GetDelay(); }, -4, 0},
        {"repeats", [&](int v) { command->SetRepeats(v); }, [&] { return command->GetRepeats(); }, 99, 15},
        {"repeats", [&](int v) { command->SetRepeats(v); }, [&] { return command->GetRepeats(); }, 7, 7},
        {"flag", [&](int v) { flow->SetFlag(v); }, [&] { return flow->GetFlag(); }, 32, 31},
        {"zone", [&](int v) { flow->SetZone(v); }, [&] { return flow->GetZone(); }, 200, 95},
        {"zone", [&](int v) { flow->SetZone(v); }, [&] { return flow->GetZone(); }, -1, 0},
        {"instruction", [&](int v) { flow->SetInstruction(v); }, [&] { return flow->GetInstruction(); }, 11, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.value));
        c.set(c.value);
        EXPECT_EQ(c.get(), c.stored);
    }
}

TEST_F(PanelMacro, NewCommandsStartFromTheClassWideDefaults) {
    const int repeats = TTouchPanel::mDefaultMacroItemRepeats, delay = TTouchPanel::mDefaultMacroItemDelay;
    TTouchPanel::mDefaultMacroItemRepeats = 4;
    TTouchPanel::mDefaultMacroItemDelay = 6;
    TTouchPanelMacroCommand* command = mMacro->AddNewMacroCommand(mSound, -1, -1);
    TTouchPanel::mDefaultMacroItemRepeats = 40; // out of range: clamped
    // A default of 40 is used as 15, the same limit as SetRepeats.
    TTouchPanelMacroCommand* clamped = mMacro->AddNewMacroCommand(mSound, -1, -1);
    TTouchPanel::mDefaultMacroItemRepeats = repeats;
    TTouchPanel::mDefaultMacroItemDelay = delay;
    EXPECT_EQ(command->GetRepeats(), 4);
    EXPECT_EQ(command->GetDelay(), 6);
    EXPECT_EQ(clamped->GetRepeats(), 15);
}

TEST_F(PanelMacro, AMacroReachedAgainThroughAPageIsWalkedOnce) {
    // The macro plays the sound and opens a page whose load action and
    // items lead back to the macro.
    auto* page = qobject_cast<TPNDPage*>(mPanel.AddNewPage());
    mMacro->AddNewMacroCommand(mSound, -1, -1);
    mMacro->AddNewMacroCommand(page, -1, -1);
    page->SetOnLoadAction(mMacro);
    page->AddCommand(mMacro, -1);
    page->AddCommand(mSound, -1);
    QList<TTouchPanelObject*> reached;
    // The walk meets the macro again through the page's load action and its command, and it must
    // list each object once.
    mMacro->LoadReferencedObjects(reached);
    EXPECT_EQ(reached.count(mMacro), 1);
    EXPECT_EQ(reached.count(page), 1);
    EXPECT_EQ(reached.count(mSound), 1);
    EXPECT_EQ(reached.size(), 3);
    // Each reference counts once: the macro's own and the page's item; the
    // walk does not go round the macro again through the page.
    EXPECT_EQ(mMacro->GetReferenceCount(mSound), 2);
    EXPECT_EQ(page->GetReferenceCount(mSound), 2);
    EXPECT_EQ(page->GetReferenceCount(mMacro), 2);
    // The document's count and a save end too.
    EXPECT_EQ(mPanel.GetReferenceCount(mSound), 4);
    TPND loaded;
    LoadBytes(loaded, SaveBytes(mPanel));
    EXPECT_EQ(loaded.GetReferenceCount(loaded.GetSound(0)), 4);
}

TEST_F(PanelMacro, UsersOfAChangedObjectAreMarkedAndDeletedObjectsLeaveTheItems) {
    TTouchPanelMacroCommand* chime = mMacro->AddNewMacroCommand(mSound, -1, -1);
    TTouchPanelMacroCommand* other = mMacro->AddNewMacroCommand(mOther, -1, -1);
    chime->ClearChangeFlags();
    other->ClearChangeFlags();
    // Only the command that refers to the sound is marked modified; the change flags were cleared
    // first so the mark is the only change.
    mMacro->SetUsersModified(mSound);
    EXPECT_TRUE(chime->GetModified());
    EXPECT_FALSE(other->GetModified());
    // Deleting the sound clears it from the command that used it and leaves the other command's
    // reference as it was.
    mSound->Delete();
    EXPECT_EQ(chime->GetCommand(), nullptr);
    EXPECT_EQ(other->GetCommand(), mOther);
}

TEST_F(PanelMacro, FlagNamesAndTheFirstUnusedFlag) {
    TTouchPanelMacroFlags* flags = mPanel.GetMacroFlags();
    EXPECT_EQ(flags->FirstUnusedFlag(), 0);
    flags->SetFlagName(0, QStringLiteral("Flag 1"));
    // The name is stored without its outer spaces.
    flags->SetFlagName(1, QStringLiteral(" Flag 2 "));
    EXPECT_EQ(flags->GetFlagName(1), QStringLiteral("Flag 2"));
    // The first index with no name: 2 once flags 0 and 1 are named, and -1 when all 32 are named.
    EXPECT_EQ(flags->FirstUnusedFlag(), 2);
    // There are 32 flags, 0 to 31, so index 32 throws.
    EXPECT_THROW(flags->SetFlagName(32, QStringLiteral("x")), EListError);
    QStringList all;
    for (int i = 0; i < 32; ++i) all << QStringLiteral("F%1").arg(i);
    flags->SetNames(all);
    EXPECT_EQ(flags->FirstUnusedFlag(), -1);
}
