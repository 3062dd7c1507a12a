// The display keypad: pages and their items, links between commands, the
// source labels and the keypad's file.
#include "tests/panelkit/PanelFixture.h"

#include <QFile>

namespace {

// A file that cannot be opened gives an empty array, so a missing golden file fails the comparison
// instead of stopping the test.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString GoldenFile = QStringLiteral(TAVEX_PANEL_TEST_DATA "/pnd_configuration.keycfg");

// Each test starts with an initialised keypad holding one page, mPage. Command adds a command to
// the document only, and a test must place it on the page itself. Captions lists the page's item
// captions in item order.
class PndModel : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        mPND.Init();
        mPage = qobject_cast<TPNDPage*>(mPND.AddNewPage());
    }
    QStringList Captions() const {
        QStringList captions;
        for (int i = 0; i < mPage->GetItemCount(); ++i) captions << mPage->GetItem(i)->GetCaption();
        return captions;
    }
    TPNDTavexCommand* Command(int Code) {
        TPNDTavexCommand* command = mPND.AddNewPNDTavexCommand();
        command->SetTavexCommand(Code);
        return command;
    }
    TPND mPND;
    TPNDPage* mPage = nullptr;
};

} // namespace

// Setting no command deletes the item, and a single revert brings back the same item object, not a
// copy. Setting another command keeps the caption. Index 3 on a three-item page throws EListError.
TEST_F(PndModel, SetCommandWithNoneDeletesTheItemAndUndoBringsItBack) {
    mPage->AddCommand(Command(vxStandbyCmd), -1);
    mPage->AddCommand(Command(vxMuteCmd), -1);
    mPage->AddCommand(Command(vxVolUpCmd), -1);
    EXPECT_EQ(Captions(), (QStringList{"Standby", "Mute", "Vol Up"}));
    TPNDPageItem* second = mPage->GetItem(1);
    MaintainUndo();
    mPage->SetCommand(1, nullptr);
    EXPECT_EQ(Captions(), (QStringList{"Standby", "Vol Up"}));
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(Captions(), (QStringList{"Standby", "Mute", "Vol Up"}));
    EXPECT_EQ(mPage->GetItem(1), second);
    // Another command replaces the item's command; the caption stays.
    mPage->SetCommand(0, Command(vxOnCmd));
    EXPECT_EQ(Captions(), (QStringList{"Standby", "Mute", "Vol Up"}));
    EXPECT_EQ(qobject_cast<TPNDTavexCommand*>(mPage->GetItem(0)->GetCommand())->GetTavexCommand(), int(vxOnCmd));
    EXPECT_THROW(mPage->SetCommand(3, nullptr), EListError);
}

// The cases run in sequence on the same page. From S1,S2,S3, moving 2 to 0 gives S3,S1,S2. Moving
// 0 to 2 then gives S1,S2,S3 again. Moving 1 to 1 and the out-of-range move 0 to 7 change nothing.
TEST_F(PndModel, ItemsMoveAndInsertWhereTheyAreTold) {
    for (int code : {vxSrc1Cmd, vxSrc2Cmd, vxSrc3Cmd}) mPage->AddCommand(Command(code), -1);
    struct Case {
        int from, to;
        QStringList order;
    };
    const Case cases[] = {
        {2, 0, {"Source 3", "Source 1", "Source 2"}},
        {0, 2, {"Source 1", "Source 2", "Source 3"}},
        {1, 1, {"Source 1", "Source 2", "Source 3"}},
        {0, 7, {"Source 1", "Source 2", "Source 3"}}, // out of range: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        mPage->MoveItem(c.from, c.to);
        EXPECT_EQ(Captions(), c.order);
    }
    // Index 1 inserts before the current second item, while -1 appends.
    mPage->AddCommand(Command(vxMuteCmd), 1);
    EXPECT_EQ(Captions(), (QStringList{"Source 1", "Mute", "Source 2", "Source 3"}));
}

// The chain is a to b to zone to other. Each refused link would close a cycle of commands; for
// example, zone to b gives b, zone, b. Undo is emptied before each attempt, so a count of 0 shows
// that the refusal recorded nothing.
TEST_F(PndModel, ALinkThatWouldLeadBackIsRefusedAndLeavesTheLinkAsItWas) {
    TPNDTavexCommand* a = Command(vxSrc1Cmd);
    TPNDTavexCommand* b = Command(vxSrc2Cmd);
    TPNDTavexZone* zone = mPND.AddNewPNDZone();
    auto* other = qobject_cast<TPNDPage*>(mPND.AddNewPage());
    a->SetLinkObject(b);
    b->SetLinkObject(zone);
    zone->SetLinkObject(other);
    struct Case {
        const char* what;
        TPNDCommand* from;
        TTouchPanelStoredObject* to;
    };
    const Case refused[] = {{"itself", a, a}, {"two steps", b, a}, {"three steps", zone, a}, {"one step", zone, b}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        TTouchPanelStoredObject* before = c.from->GetLinkObject();
        Undo->Empty();
        EXPECT_THROW(c.from->SetLinkObject(c.to), EUserError);
        EXPECT_EQ(c.from->GetLinkObject(), before);
        EXPECT_EQ(Undo->Count(), 0);
    }
    // Pages may lead back to each other: that is navigation, not a cycle of commands.
    other->AddCommand(mPage, -1);
    mPage->AddCommand(a, -1);
    EXPECT_NO_THROW(a->SetLinkObject(mPage));
    EXPECT_EQ(a->GetLinkObject(), mPage);
}

TEST_F(PndModel, AFileHoldingACycleOfLinksLoadsAndEveryWalkEnds) {
    TPNDTavexCommand* a = Command(vxSrc1Cmd);
    TPNDTavexCommand* b = Command(vxSrc2Cmd);
    a->SetLinkObject(b);
    // SetLinkObjectRef sets the link without the refusal that SetLinkObject applies. This is how
    // the two-step cycle a, b, a gets into the saved file.
    b->SetLinkObjectRef(a); // as an older file may hold it
    mPage->AddCommand(a, -1);
    const QByteArray file = SaveBytes(mPND);
    TPND loaded;
    LoadBytes(loaded, file);
    // Saving the loaded copy gives identical bytes, so the cycle survives a full save and load.
    EXPECT_EQ(SaveBytes(loaded).toStdString(), file.toStdString());
    TPNDCommand* la = loaded.GetPNDCommand(0);
    TPNDCommand* lb = loaded.GetPNDCommand(1);
    ASSERT_TRUE(la && lb);
    EXPECT_EQ(la->GetLinkObject(), lb);
    EXPECT_EQ(lb->GetLinkObject(), la);
    QList<TTouchPanelObject*> reached;
    loaded.GetPage(0)->LoadReferencedObjects(reached);
    EXPECT_EQ(reached.size(), 3);
    // a is counted twice, once for the page's item and once for b's link, even though the links
    // form a cycle.
    EXPECT_EQ(loaded.GetReferenceCount(la), 2) << "the page's item and b";
    // Its blocks read back with the links resolved by ID.
    auto* copy = qobject_cast<TPNDCommand*>(BlockRoundTrip(loaded, lb));
    EXPECT_EQ(copy->GetLinkObject(), la);
    // Copies keep the links as they stand, cycle included, each object copied once.
    TPND copied;
    copied.Init();
    // Copying both objects together re-points each link at the copy, so the cycle closes within
    // the new document.
    copied.CopyObjects({la, lb});
    ASSERT_EQ(copied.GetPNDCommandCount(), 2);
    TPNDCommand* ca = copied.GetPNDCommand(0);
    ASSERT_TRUE(ca->GetLinkObject());
    EXPECT_EQ(qobject_cast<TPNDCommand*>(ca->GetLinkObject())->GetLinkObject(), ca);
    EXPECT_EQ(ca->GetLinkObject()->GetContainer(), static_cast<ITouchPanelObjectContainer*>(&copied));
}

// Before a label is set, each name is the fixed function name. A label is trimmed, so "  Radio "
// becomes "Radio". An empty label, or one equal to the fixed name, leaves the fixed name. A label
// on a command that is not a source is ignored.
TEST_F(PndModel, SourceLabelsDefaultToTheFixedNamesAndAreSaved) {
    struct Case {
        int command;
        QString label, name;
    };
    const Case cases[] = {
        {vxSrc3Cmd, QStringLiteral("DVD"), QStringLiteral("DVD")},
        {vxOnSrcMediaCmd, QStringLiteral("  Radio "), QStringLiteral("Radio")},
        {vxSrc1Cmd, QStringLiteral("Source 1"), QStringLiteral("Source 1")}, // the fixed name is no label
        {vxSrc16Cmd, QString(), QStringLiteral("Source 16")},
        {vxStandbyCmd, QStringLiteral("Sleep"), QStringLiteral("Standby")}, // not a source command
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(mPND.GetTavexCommandName(c.command), TavexFunctionName(TTavexCommand(c.command)));
        mPND.SetTavexCommandName(c.command, c.label);
        EXPECT_EQ(mPND.GetTavexCommandName(c.command), c.name);
    }
    TPNDTavexCommand* dvd = Command(vxSrc3Cmd);
    // A command created after the label takes the label as its name, and a new page item takes
    // that name as its caption.
    EXPECT_EQ(dvd->GetName(), QStringLiteral("DVD")) << "a bus command is named by the document";
    EXPECT_EQ(mPage->AddCommand(dvd, -1)->GetCaption(), QStringLiteral("DVD"));
    TPND loaded;
    LoadBytes(loaded, SaveBytes(mPND));
    for (const Case& c : cases) EXPECT_EQ(loaded.GetTavexCommandName(c.command), c.name) << c.command;
    EXPECT_EQ(loaded.GetPNDSettings()->GetTavexCommandNames().size(), 34);
}

// Making the second page home clears the first, and one revert restores both flags, so both
// changes form a single step. Clearing the only home page leaves the document with none.
TEST_F(PndModel, OneHomePageAtATimeInOneUndoStep) {
    auto* second = qobject_cast<TPNDPage*>(mPND.AddNewPage());
    mPage->SetHomePage(true);
    EXPECT_EQ(mPND.GetHomePage(), mPage);
    MaintainUndo();
    second->SetHomePage(true);
    EXPECT_FALSE(mPage->GetHomePage());
    EXPECT_EQ(mPND.GetHomePage(), second);
    MaintainUndo();
    Undo->Revert();
    EXPECT_TRUE(mPage->GetHomePage());
    EXPECT_FALSE(second->GetHomePage());
    mPage->SetHomePage(false);
    EXPECT_EQ(mPND.GetHomePage(), nullptr);
}

TEST_F(PndModel, ADisplayKeypadWithEveryClassSavesLoadsAndSavesTheGoldenBytes) {
    auto pnd = MakePND();
    const QByteArray saved = SaveBytes(*pnd);
    // With TAVEX_WRITE_GOLDEN set, the golden file is rewritten from the current output first, so
    // the comparison below then passes by construction.
    if (qEnvironmentVariableIsSet("TAVEX_WRITE_GOLDEN")) {
        QFile f(GoldenFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(saved);
    }
    EXPECT_EQ(saved.toStdString(), ReadFile(GoldenFile).toStdString());
    TPND loaded;
    LoadBytes(loaded, saved);
    // The bytes must be unchanged after save, load and save, and the spot checks confirm that
    // references resolve to the loaded objects.
    EXPECT_EQ(SaveBytes(loaded).toStdString(), saved.toStdString());
    auto* home = qobject_cast<TPNDPage*>(loaded.GetHomePage());
    ASSERT_TRUE(home);
    EXPECT_EQ(home->GetItemCount(), 3);
    EXPECT_EQ(home->GetItem(0)->GetCaption(), QStringLiteral("DVD"));
    EXPECT_EQ(home->GetItem(0)->GetIcon(), loaded.GetImage(0));
    EXPECT_EQ(home->GetButtonAction(TPNDPage::Power), loaded.GetPNDCommand(1));
    EXPECT_EQ(home->GetOnLoadAction(), loaded.GetMacro(1));
    auto* zone = qobject_cast<TPNDTavexZone*>(home->GetItem(1)->GetCommand());
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->GetZone(), 12);
    EXPECT_EQ(zone->GetLinkObject(), loaded.GetPage(1));
    TPNDSettings* settings = loaded.GetPNDSettings();
    EXPECT_EQ(settings->GetDefaultZone(), 4);
    EXPECT_EQ(settings->GetBackgroundImage(), loaded.GetImage(1));
    EXPECT_EQ(settings->GetFont(), loaded.GetFont(0));
}
