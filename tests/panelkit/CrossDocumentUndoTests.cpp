// Undo across documents: pastes, drops and copies between configurations
// (with what they import), GUID and revision, the document's own references,
// grouping across pages, copies of placeholder applets, the saved state, the
// object index; then a random stress over the four configuration types,
// single and cross-document, with set-up applets (fonts by position, with
// gaps), slideshows, applets copied from a third document that is closed
// afterwards and into a gallery, files opened over the documents, New,
// downloads from the simulated panel, pastes from the clipboard after their
// source went and Save As: undo-all gives the files each document's history
// starts from byte for byte (and the names files gave them), redo-all the
// last, and a save/load round trip keeps them.
#include "tests/panelkit/PanelFixture.h"

#include "designer/galleries/ImageGallery.h"
#include "model/IRDatabase.h"
#include "model/XMLHelpers.h"
#include "platform/DeviceDiscovery.h"
#include "plugins/core/SetupApplets.h"
#include "plugins/core/SlideshowApplet.h"
#include "tests/panelkit/PanelLinkClient.h"
#include "tests/peers/SimPanel.h"
#include "tests/peers/SimUsbDevices.h"

#include <QFile>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <random>

namespace {

// Equal files, or where they part.
testing::AssertionResult SameFile(const QByteArray& Actual, const QByteArray& Expected) {
    if (Actual == Expected) return testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < Actual.size() && at < Expected.size() && Actual[at] == Expected[at]) ++at;
    const qsizetype from = std::max<qsizetype>(0, at - 200);
    return testing::AssertionFailure() << "the files part at byte " << at << "\n--- actual:\n"
                                       << Actual.mid(from, 400).toStdString() << "\n--- expected:\n"
                                       << Expected.mid(from, 400).toStdString();
}

class CrossDocumentUndo : public PanelFixture {
protected:
    using Bytes = QByteArray;

    // Undo or redo one group, closing the group the revert recorded.
    static void UndoOne() {
        Undo->Revert();
        MaintainUndo();
    }
    static void RedoOne() {
        Redo->Revert();
        MaintainUndo();
    }
    static void UndoAll() {
        while (Undo->CanRevert()) UndoOne();
    }
    static void RedoAll() {
        while (Redo->CanRevert()) RedoOne();
    }
    // One user action: its own undo group.
    static void Act(const std::function<void()>& Action) {
        MaintainUndo();
        Action();
        MaintainUndo();
    }

    // The source of cross-document copies: resources, a page with a button
    // that uses the picture, the sound and a macro, and a static image.
    std::unique_ptr<TPNC_2_8> MakeSource() {
        auto panel = MakePanel();
        AddResources(*panel);
        {
            TUndoSuspension suspension;
            auto* page = qobject_cast<TTouchPanelPage*>(panel->AddNewPage());
            page->SetNameField(QStringLiteral("Lounge"));
            TTouchPanelButton* button = page->AddNewButton();
            button->SetObjectReference(ort_UnpressedImage, panel->GetImage(0));
            button->SetObjectReference(ort_Sound, panel->GetSound(0));
            button->SetObjectReference(ort_ShortPress, panel->GetMacro(1));
            page->AddNewStaticImage(panel->GetImage(1));
        }
        FixIdentities(*panel, 100);
        panel->SetNeedsSaving(false);
        return panel;
    }
    // An empty colour touch keypad with its home page.
    static std::unique_ptr<TPNC_2_8> MakeTarget() {
        auto panel = std::make_unique<TPNC_2_8>();
        {
            TUndoSuspension suspension;
            panel->Init();
        }
        panel->SetNeedsSaving(false);
        return panel;
    }
    static TTouchPanelPage* TouchPage(TTouchPanel& Panel, int Index = 0) {
        int n = 0;
        for (int i = 0; i < Panel.GetPageCount(); ++i)
            if (auto* page = qobject_cast<TTouchPanelPage*>(Panel.GetPage(i)); page && n++ == Index) return page;
        return nullptr;
    }
};

// ---- paste, drop and copy from another document ----

TEST_F(CrossDocumentUndo, UndoOfAPasteDropOrCopyFromAnotherDocumentTakesItsImportsToo) {
    const auto source = MakeSource();
    TTouchPanelPage* sourcePage = TouchPage(*source);
    ASSERT_NE(sourcePage, nullptr);
    auto* button = qobject_cast<TTouchPanelButton*>(sourcePage->GetItem(0));
    ASSERT_NE(button, nullptr);
    const struct {
        const char* Name;
        std::function<void(TTouchPanel& Target)> Insert;
    } cases[] = {
        {"paste of a button", [&](TTouchPanel& t) { TouchPage(t)->AddNewButton(button); }},
        {"drop of a picture", [&](TTouchPanel& t) { TouchPage(t)->AddObject(source->GetImage(0)); }},
        {"drop of a static image", [&](TTouchPanel& t) { TouchPage(t)->AddObject(sourcePage->GetItem(1)); }},
        {"copy of a macro", [&](TTouchPanel& t) { t.AddNewMacro(source->GetMacro(1)); }},
        {"copy of a page", [&](TTouchPanel& t) { t.AddNewPage(sourcePage); }},
        {"copy of an applet", [&](TTouchPanel& t) { t.AddNewApplet(source->GetApplet(0)); }},
    };
    const Bytes sourceBytes = SaveBytes(*source);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto target = MakeTarget();
        const Bytes before = SaveBytes(*target);
        int objectsBefore = 0;
        target->ForEachStoredObject([&](TTouchPanelStoredObject*) { ++objectsBefore; });
        Act([&] { c.Insert(*target); });
        const Bytes after = SaveBytes(*target);
        int objectsAfter = 0;
        target->ForEachStoredObject([&](TTouchPanelStoredObject*) { ++objectsAfter; });
        EXPECT_GT(objectsAfter, objectsBefore + (QByteArray(c.Name).startsWith("copy") ? 1 : 0))
            << "the insertion imported nothing";
        EXPECT_TRUE(target->NeedsSaving());
        UndoOne();
        EXPECT_TRUE(SameFile(SaveBytes(*target), before));
        EXPECT_FALSE(Undo->CanRevert()) << "the insertion took more than one group";
        EXPECT_FALSE(target->NeedsSaving());
        RedoOne();
        EXPECT_TRUE(SameFile(SaveBytes(*target), after));
        EXPECT_TRUE(SameFile(SaveBytes(*source), sourceBytes)) << "the source document changed";
        Undo->Empty();
        Redo->Empty();
    }
}

TEST_F(CrossDocumentUndo, APasteThatBringsAnOlderCopyUpToDateIsUndoneWithIt) {
    const auto source = MakeSource();
    auto* button = qobject_cast<TTouchPanelButton*>(TouchPage(*source)->GetItem(0));
    TTouchPanelImage* picture = source->GetImage(0);
    const auto target = MakeTarget();
    TTouchPanelImage* older = nullptr;
    {
        TUndoSuspension suspension;
        older = qobject_cast<TTouchPanelImage*>(target->CopyObject(picture));
        older->SetGraphic(SolidImage(2, 2, qRgb(1, 2, 3)));
        older->SetNameField(QStringLiteral("Our logo"));
        older->SetRevision(picture->Revision() - 10);
    }
    ASSERT_EQ(older->GetGUID(), picture->GetGUID());
    target->SetNeedsSaving(false);
    const Bytes before = SaveBytes(*target);
    Act([&] { TouchPage(*target)->AddNewButton(button); });
    auto* pasted = qobject_cast<TTouchPanelButton*>(TouchPage(*target)->GetItem(TouchPage(*target)->GetItemCount() - 1));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetObjectReference(ort_UnpressedImage), older) << "the document's own copy is used";
    EXPECT_EQ(older->Revision(), picture->Revision());
    EXPECT_EQ(older->GetName(), picture->GetName());
    const Bytes after = SaveBytes(*target);
    UndoOne();
    EXPECT_TRUE(SameFile(SaveBytes(*target), before));
    EXPECT_EQ(older->GetName(), QStringLiteral("Our logo"));
    RedoOne();
    EXPECT_TRUE(SameFile(SaveBytes(*target), after));
}

TEST_F(CrossDocumentUndo, APasteThatBringsAnOlderCommandUpToDateIsUndoneWithItsCommand) {
    // The same RS-232 command in both documents: older here, newer in the source.
    TRS232Command library;
    library.SetGUID(QUuid::createUuid());
    const QUuid wrapperGUID = QUuid::createUuid();
    const auto wrap = [&](TTouchPanel& Panel, const char* Data, const char* Name, double Revision) {
        TUndoSuspension suspension;
        library.SetData(QByteArray(Data));
        library.SetNameField(QString::fromLatin1(Name));
        TTouchPanelCommandWrapper* wrapper = Panel.AddNewCommand(&library);
        wrapper->SetIdentity(wrapperGUID, Revision);
        return wrapper;
    };
    const auto dataOf = [](const TTouchPanelCommandWrapper* Wrapper) {
        return qobject_cast<TRS232Command*>(Wrapper->GetCommand())->GetData();
    };
    const auto source = MakeTarget();
    const auto target = MakeTarget();
    TTouchPanelCommandWrapper* theirs = wrap(*source, "NEW", "Projector on", 200);
    TTouchPanelCommandWrapper* ours = wrap(*target, "OLD", "Projector", 100);
    ASSERT_EQ(ours->GetGUID(), theirs->GetGUID());
    TTouchPanelButton* button = nullptr;
    {
        TUndoSuspension suspension;
        button = TouchPage(*source)->AddNewButton();
        button->SetObjectReference(ort_ShortPress, theirs);
    }
    target->SetNeedsSaving(false);
    const Bytes before = SaveBytes(*target);

    Act([&] { TouchPage(*target)->AddNewButton(button); });
    TTouchPanelPage* page = TouchPage(*target);
    auto* pasted = qobject_cast<TTouchPanelButton*>(page->GetItem(page->GetItemCount() - 1));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetObjectReference(ort_ShortPress), ours) << "the document's own wrapper is used";
    EXPECT_EQ(ours->Revision(), 200);
    EXPECT_EQ(dataOf(ours), QByteArray("NEW"));
    const Bytes after = SaveBytes(*target);

    UndoOne();
    EXPECT_EQ(dataOf(ours), QByteArray("OLD")) << "the document's own command is lost";
    EXPECT_EQ(ours->Revision(), 100);
    EXPECT_TRUE(SameFile(SaveBytes(*target), before));
    EXPECT_FALSE(target->NeedsSaving());
    RedoOne();
    EXPECT_TRUE(SameFile(SaveBytes(*target), after));
}

TEST_F(CrossDocumentUndo, ALibraryChangeThatReachesAWrapperIsUndoneWithTheLibrarysChange) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TIRDB library(folder.filePath(QStringLiteral("Commands.irdb")), false);
    TRS232Command* command = nullptr;
    {
        TUndoSuspension suspension;
        command = qobject_cast<TRS232Command*>(
            library.AddNewMake()->AddNewModel()->AddNewCommandObject(TRS232Command::StaticClass()));
        command->SetGUID(QUuid::createUuid());
        command->SetNameField(QStringLiteral("Power"));
        command->SetDataString(QStringLiteral("PWR"));
    }
    const auto panel = MakeTarget();
    TTouchPanelCommandWrapper* wrapper = nullptr;
    {
        TUndoSuspension suspension;
        wrapper = panel->AddNewCommand(command);
    }
    const struct {
        const char* Name;
        std::function<void()> Change;
    } cases[] = {
        {"rename", [&] { command->SetName(QStringLiteral("Power on")); }},
        {"new data", [&] { command->SetDataString(QStringLiteral("PWR ON")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        panel->SetNeedsSaving(false);
        const Bytes before = SaveBytes(*panel);
        const QString name = command->GetName();
        // As the library's tree does after an edit: the library, then the open configuration.
        Act([&] {
            c.Change();
            panel->ExternalInstanceChange(command);
        });
        EXPECT_EQ(wrapper->GetName(), command->GetName());
        EXPECT_TRUE(qobject_cast<TRS232Command*>(wrapper->GetCommand())->Match(command));
        EXPECT_TRUE(panel->NeedsSaving());
        const Bytes after = SaveBytes(*panel);
        EXPECT_FALSE(SameFile(after, before));
        UndoOne();
        EXPECT_EQ(command->GetName(), name) << "the library's change is undone in the same step";
        EXPECT_TRUE(SameFile(SaveBytes(*panel), before));
        EXPECT_FALSE(panel->NeedsSaving());
        RedoOne();
        EXPECT_TRUE(SameFile(SaveBytes(*panel), after));
        Undo->Empty();
        Redo->Empty();
    }
}

TEST_F(CrossDocumentUndo, UndoOfAGUIDChangeRestoresGUIDAndRevisionTogether) {
    const auto panel = MakePanel();
    TTouchPanelFont* font = panel->GetFont(0);
    const QUuid guid = font->GetGUID();
    const double revision = font->Revision();
    ASSERT_NE(revision, 0);
    const Bytes before = SaveBytes(*panel);
    const struct {
        const char* Name;
        std::function<void()> Change;
    } cases[] = {
        {"new GUID", [&] { font->AssignNewGUID(); }},
        {"GUID text", [&] { font->SetGUIDString(QStringLiteral("{12345678-0000-4000-8000-000000000001}")); }},
        {"revision", [&] { font->NewRevision(); }},
        {"identity", [&] { font->SetIdentity(QUuid::createUuid(), 1.5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Act(c.Change);
        EXPECT_TRUE(font->GetGUID() != guid || font->Revision() != revision);
        const QUuid changedGUID = font->GetGUID();
        const double changedRevision = font->Revision();
        UndoOne();
        EXPECT_EQ(font->GetGUID(), guid);
        EXPECT_EQ(font->Revision(), revision);
        EXPECT_TRUE(SameFile(SaveBytes(*panel), before));
        RedoOne();
        EXPECT_EQ(font->GetGUID(), changedGUID);
        EXPECT_EQ(font->Revision(), changedRevision);
        UndoOne();
        Redo->Empty();
    }
}

// ---- the document's own references ----

TEST_F(CrossDocumentUndo, DeletingTheThemeFontUnlinksTheDocumentAndUndoLinksItAgain) {
    const auto panel = MakePanel();
    AddResources(*panel);
    TTouchPanelFont* font = panel->GetFont(0);
    ASSERT_EQ(panel->GetThemeFont(), font);
    EXPECT_GE(panel->GetReferenceCount(font), 1) << "the theme font counts as a reference";
    const Bytes before = SaveBytes(*panel);
    const QByteArray guid = font->GetGUIDString().toUtf8();
    Act([&] { font->Delete(); });
    EXPECT_EQ(panel->GetThemeFont(), nullptr);
    EXPECT_FALSE(SaveBytes(*panel).contains(guid)) << "the file names a font it does not hold";
    UndoOne();
    EXPECT_EQ(panel->GetThemeFont(), font);
    EXPECT_TRUE(SameFile(SaveBytes(*panel), before));
    // Once the entry that keeps the font is gone, the document stays as it is.
    Act([&] { font->Delete(); });
    const Bytes deleted = SaveBytes(*panel);
    Undo->Empty();
    EXPECT_TRUE(SameFile(SaveBytes(*panel), deleted));
    EXPECT_EQ(panel->GetThemeFont(), nullptr);
}

// ---- grouping across pages ----

TEST_F(CrossDocumentUndo, AnItemOfAnotherPageCannotBeGroupedAndItsPageCanGo) {
    const auto panel = MakeTarget();
    TTouchPanelPage* first = TouchPage(*panel);
    auto* second = qobject_cast<TTouchPanelPage*>(panel->AddNewPage());
    TTouchPanelButton* here = first->AddNewButton();
    TTouchPanelButton* there = second->AddNewButton();
    TTouchPanelPageItemGroup* group = first->AddNewGroup();
    MaintainUndo();
    EXPECT_THROW(Act([&] { group->Group(there, true); }), EUserError);
    EXPECT_EQ(there->Owner(), second);
    EXPECT_EQ(second->IndexOfItem(there), 0);
    EXPECT_EQ(group->GetItemCount(), 0);
    // The same page: moved, and undo puts it back.
    Act([&] { group->Group(here, true); });
    EXPECT_EQ(group->GetItemCount(), 1);
    EXPECT_EQ(here->Owner(), first);
    UndoOne();
    EXPECT_EQ(group->GetItemCount(), 0);
    EXPECT_GE(first->IndexOfItem(here), 0);
    // The other page deleted and its entry freed: nothing on the first page
    // refers to what went with it (ASan reports a use after free otherwise).
    Act([&] { second->Delete(); });
    Undo->Empty();
    Redo->Empty();
    Act([&] { group->Group(here, true); });
    Act([&] { here->Delete(); });
    EXPECT_EQ(group->GetItemCount(), 0);
    UndoAll();
}

TEST_F(CrossDocumentUndo, ACarrierAssignedAgainLetsGoOfWhatItHeld) {
    const auto panel = MakeTarget();
    TTouchPanelPage* page = TouchPage(*panel);
    TTouchPanelButton* referred = page->AddNewButton();
    TTouchPanelPageItemGroup* group = page->AddNewGroup();
    group->Group(page->AddNewButton(), true);
    group->Group(page->AddNewButton(), true);
    MaintainUndo();
    {
        // A carrier (no owner) refers to a page's item and holds copies it made.
        TTouchPanelPageItemGroup carrier;
        carrier.Group(referred, false);
        carrier.Assign(group);
        ASSERT_EQ(carrier.GetItemCount(), 2);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(carrier.GetItem(i)->Owner(), &carrier);
        // Assigned again: the earlier copies are freed (LeakSanitizer), the
        // page's item stays on its page and no longer names the carrier.
        carrier.Assign(group);
        ASSERT_EQ(carrier.GetItemCount(), 2);
        referred->Delete();
        EXPECT_EQ(carrier.GetItemCount(), 2);
    }
    EXPECT_EQ(group->GetItemCount(), 2);
    UndoOne();
    EXPECT_GE(page->IndexOfItem(referred), 0);
}

// ---- placeholder applets ----

TEST_F(CrossDocumentUndo, ACopyOfAPlaceholderAppletIsWrittenWithItsOwnIdentity) {
    const auto panel = MakePanel();
    TTouchPanelApplet* missing = nullptr;
    for (int i = 0; i < panel->GetAppletCount(); ++i)
        if (panel->GetApplet(i)->IsPlaceholder()) missing = panel->GetApplet(i);
    ASSERT_NE(missing, nullptr);
    const Bytes unchanged = SaveBytes(*panel);
    EXPECT_TRUE(unchanged.contains(MissingAppletElement().left(60))) << "an unchanged placeholder is written as read";
    TTouchPanelObject* copy = nullptr;
    Act([&] { copy = panel->CopyObject(missing); });
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetGUID(), missing->GetGUID());
    const Bytes saved = SaveBytes(*panel);
    EXPECT_TRUE(saved.contains(copy->GetGUIDString().toUtf8()));
    TPNC_2_8 loaded;
    LoadBytes(loaded, saved);
    ASSERT_EQ(loaded.GetAppletCount(), panel->GetAppletCount());
    // Nothing renumbered, nothing merged: the file reads back as written.
    EXPECT_TRUE(SameFile(SaveBytes(loaded), saved));
    auto* loadedCopy = qobject_cast<TTouchPanelStoredObject*>(loaded.FindByGUID(copy->GetGUID()));
    ASSERT_NE(loadedCopy, nullptr);
    EXPECT_EQ(loadedCopy->GetObjectID(), qobject_cast<TTouchPanelStoredObject*>(copy)->GetObjectID());
    UndoOne();
    EXPECT_TRUE(SameFile(SaveBytes(*panel), unchanged));
}

// ---- the saved state ----

TEST_F(CrossDocumentUndo, OnlyARealUnrecordedChangeMakesASavedDocumentDirty) {
    const auto panel = MakeSource();
    TTouchPanelFont* font = panel->GetFont(0);
    TTouchPanelPage* page = TouchPage(*panel);
    const struct {
        const char* Name;
        std::function<void()> Action;
        bool Dirty;
    } cases[] = {
        {"empty bracket on the document", [&] { TUpdateScope scope(panel.get()); }, false},
        {"empty bracket on a page", [&] { TUpdateScope scope(page); }, false},
        {"report with nothing changed", [&] { font->Updated(); }, false},
        {"same value set", [&] { font->SetName(font->GetName()); }, false},
        {"recorded change undone", [&] { Act([&] { font->SetName(QStringLiteral("x")); }); UndoOne(); }, false},
        {"grouping undone", [&] {
             Act([&] { page->AddNewGroup()->Group(page->GetItem(0), true); });
             UndoOne();
         }, false},
        {"temporary group dissolved", [&] {
             Act([&] {
                 TTouchPanelPageItemGroup* group = page->AddNewGroup();
                 group->Group(page->GetItem(0), true);
                 QList<TTouchPanelPageItem*> items;
                 group->Ungroup(items);
             });
             UndoOne();
         }, false},
        {"recorded change", [&] { Act([&] { font->SetName(QStringLiteral("y")); }); }, true},
        {"change with undo off", [&] { TUndoSuspension off; font->SetName(QStringLiteral("z")); }, true},
        {"object added with undo off", [&] { TUndoSuspension off; panel->AddNewImage(); }, true},
        {"grouping undone and redone", [&] {
             Act([&] { page->AddNewGroup()->Group(page->GetItem(0), true); });
             UndoOne();
             RedoOne();
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        panel->SetNeedsSaving(false);
        c.Action();
        EXPECT_EQ(panel->NeedsSaving(), c.Dirty);
        EXPECT_EQ(panel->NeedsAutoSaving(), c.Dirty);
        // The next report, with nothing changed, leaves the answer as it is.
        { TUpdateScope empty(panel.get()); }
        EXPECT_EQ(panel->NeedsSaving(), c.Dirty) << "after an empty update";
        EXPECT_EQ(panel->NeedsAutoSaving(), c.Dirty) << "after an empty update";
        Redo->Empty();
    }
}

// ---- the object index ----

// The referrers the document's index gives for each of its stored objects
// match a walk of every object's links.
void ExpectExactReferrers(TTouchPanel& Panel) {
    QList<TTouchPanelStoredObject*> all;
    QHash<const TTouchPanelObject*, QList<TTouchPanelStoredObject*>> expected;
    Panel.ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        all << o;
        for (TTouchPanelObject* link : o->GetDirectLinks()) expected[link] << o;
    });
    for (TTouchPanelStoredObject* target : all)
        EXPECT_EQ(Panel.GetReferrers(target), expected.value(target)) << "referrers of " << target->GetName().toStdString();
}

TEST_F(CrossDocumentUndo, AfterAChangeOfOneItemsLinksTheIndexFindsExactlyTheReferrers) {
    const auto panel = MakeTarget();
    TTouchPanelPage* page = TouchPage(*panel);
    QList<TTouchPanelImage*> pictures;
    for (int i = 0; i < 3; ++i) {
        pictures << panel->AddNewImage();
        pictures.last()->SetNameField(QStringLiteral("picture %1").arg(i));
    }
    TTouchPanelSound* sound = panel->AddNewSound();
    TTouchPanelMacro* macro = panel->AddNewMacro();
    auto* command = macro->AddNewMacroCommand(sound, -1, -1);
    auto* second = qobject_cast<TTouchPanelPage*>(panel->AddNewPage());
    second->AddNewButton()->SetObjectReference(ort_UnpressedImage, pictures[0]);
    QList<TTouchPanelButton*> buttons;
    for (int i = 0; i < 8; ++i) {
        buttons << page->AddNewButton();
        buttons.last()->SetObjectReference(ort_UnpressedImage, pictures[i % 2]);
    }
    TTouchPanelPageItemGroup* group = page->AddNewGroup();
    group->Group(buttons[6], true);
    group->Group(buttons[7], true);
    MaintainUndo();
    ExpectExactReferrers(*panel);
    // Nothing links the picture any more.
    const auto unlinked = [&](TTouchPanelObject* Picture) {
        panel->ForEachStoredObject(
            [&](TTouchPanelStoredObject* o) { EXPECT_FALSE(o->GetDirectLinks().contains(Picture)) << o->GetName().toStdString(); });
    };
    const struct {
        const char* Name;
        std::function<void()> Change;
    } cases[] = {
        {"one button shows another picture", [&] { buttons[1]->SetObjectReference(ort_UnpressedImage, pictures[2]); }},
        {"the only button that showed it shows none",
         [&] { buttons[1]->SetObjectReference(ort_UnpressedImage, nullptr); }},
        {"a grouped button's sound", [&] { buttons[6]->SetObjectReference(ort_Sound, sound); }},
        {"a button's press runs the macro", [&] { buttons[0]->SetObjectReference(ort_ShortPress, macro); }},
        {"two buttons in a bracket on the page",
         [&] {
             TUpdateScope scope(page);
             buttons[2]->SetObjectReference(ort_PressedImage, pictures[2]);
             buttons[3]->SetObjectReference(ort_UnpressedImage, nullptr);
         }},
        {"that undone", [] { UndoOne(); }},
        {"and redone", [] { RedoOne(); }},
        {"the macro's command shows a picture", [&] { command->SetOverlay(pictures[1]); }},
        {"the page's own load sound", [&] { page->SetOnLoadSound(sound); }},
        {"a button's link after the page's", [&] { buttons[4]->SetObjectReference(ort_OverlayImage, pictures[2]); }},
        {"a button moved into the group", [&] { group->Group(buttons[0], true); }},
        {"its link changed there", [&] { buttons[0]->SetObjectReference(ort_ShortPress, nullptr); }},
        {"a button deleted", [&] { buttons[5]->Delete(); }},
        {"a picture shown by several buttons deleted",
         [&] {
             pictures[0]->Delete();
             unlinked(pictures[0]);
         }},
        {"that undone", [] { UndoOne(); }},
        {"the grouped buttons' picture deleted",
         [&] {
             pictures[1]->Delete();
             unlinked(pictures[1]);
         }},
        {"that undone", [] { UndoOne(); }},
        {"a button freed with undo off, then another's link",
         [&] {
             {
                 TUndoSuspension off;
                 buttons[4]->Delete();
             }
             buttons[2]->SetObjectReference(ort_UnpressedImage, pictures[2]);
         }},
        {"the picture the freed button showed deleted",
         [&] {
             pictures[2]->Delete();
             unlinked(pictures[2]);
         }},
        {"that undone", [] { UndoOne(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Act(c.Change);
        ExpectExactReferrers(*panel);
    }
    // Every change was recorded where it was made: undo gives back the start.
    UndoAll();
    ExpectExactReferrers(*panel);
}

// ---- opening a file over an open document ----

TEST_F(CrossDocumentUndo, AFileOpenedOverADocumentBecomesItsOwnContentAndItsEditsAreUndoneThere) {
    auto source = MakeSource();
    {
        TUndoSuspension suspension;
        source->GetMacroFlags()->SetFlagName(3, QStringLiteral("Lights on"));
        source->SetThemeName(QStringLiteral("Dark"));
        source->SetThemeFont(source->GetFont(1));
    }
    const Bytes file = SaveBytes(*source);
    // The open document has content and history of its own; a window holds its macro flags.
    auto open = MakeTarget();
    TTouchPanelMacroFlags* flags = open->GetMacroFlags();
    QPointer<TTouchPanelPageBase> oldPage = open->GetPage(0);
    Act([&] { open->AddNewFont()->SetName(QStringLiteral("Old")); });
    ASSERT_TRUE(Undo->CanRevert());

    LoadBytes(*open, file);
    EXPECT_TRUE(SameFile(SaveBytes(*open), file));
    EXPECT_TRUE(oldPage.isNull());
    EXPECT_FALSE(Undo->CanRevert());
    EXPECT_FALSE(open->NeedsSaving());
    EXPECT_EQ(open->GetMacroFlags(), flags);
    EXPECT_EQ(flags->GetFlagName(3), QStringLiteral("Lights on"));
    EXPECT_EQ(open->GetThemeName(), QStringLiteral("Dark"));
    ASSERT_NE(open->GetThemeFont(), nullptr);
    EXPECT_EQ(open->GetThemeFont()->Owner(), open.get());

    // Every object is the document's: owned by it, found by ID and GUID,
    // its links lead to objects of the document.
    QSet<uint16_t> ids;
    open->ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        SCOPED_TRACE(o->GetName().toStdString());
        EXPECT_EQ(o->Owner(), open.get());
        EXPECT_EQ(o->GetContainer(), static_cast<ITouchPanelObjectContainer*>(open.get()));
        EXPECT_EQ(open->GetObjectByID(o->GetObjectID()), o);
        EXPECT_EQ(open->FindByGUID(o->GetGUID()), o);
        for (TTouchPanelObject* link : o->GetDirectLinks()) EXPECT_EQ(link->Owner(), open.get());
        ids.insert(o->GetObjectID());
    });
    TTouchPanelButton* button = nullptr;
    for (int i = 0; i < open->GetPageCount(); ++i)
        if (auto* page = qobject_cast<TTouchPanelPage*>(open->GetPage(i)); page && page->GetName() == "Lounge")
            button = qobject_cast<TTouchPanelButton*>(page->GetItem(0));
    ASSERT_NE(button, nullptr);
    TTouchPanelImage* image = open->GetImage(0);
    ASSERT_EQ(button->GetObjectReference(ort_UnpressedImage), image);

    // Edits of the loaded objects are recorded on the document and undone there.
    Act([&] { image->Delete(); });
    EXPECT_EQ(button->GetObjectReference(ort_UnpressedImage), nullptr);
    EXPECT_TRUE(open->NeedsSaving());
    UndoOne();
    EXPECT_EQ(button->GetObjectReference(ort_UnpressedImage), image);
    EXPECT_FALSE(open->NeedsSaving());
    EXPECT_TRUE(SameFile(SaveBytes(*open), file));
    // A new object gets an ID no loaded object has.
    Act([&] { EXPECT_FALSE(ids.contains(open->AddNewSound()->GetObjectID())); });

    // The display keypad (its bus commands in a list of their own) and the web app alike.
    std::unique_ptr<TTouchPanel> kinds[] = {MakePND(), MakeWebApp()};
    for (const std::unique_ptr<TTouchPanel>& made : kinds) {
        SCOPED_TRACE(made->metaObject()->className());
        const Bytes madeFile = SaveBytes(*made);
        std::unique_ptr<TTouchPanel> other(qobject_cast<TTouchPanel*>(made->GetClass()->Create(nullptr)));
        {
            TUndoSuspension suspension;
            other->InitNew();
        }
        LoadBytes(*other, madeFile);
        EXPECT_TRUE(SameFile(SaveBytes(*other), madeFile));
        int count = 0;
        other->ForEachStoredObject([&](TTouchPanelStoredObject* o) {
            EXPECT_EQ(o->Owner(), other.get());
            EXPECT_EQ(other->GetObjectByID(o->GetObjectID()), o);
            ++count;
        });
        int madeCount = 0;
        made->ForEachStoredObject([&](TTouchPanelStoredObject*) { ++madeCount; });
        EXPECT_EQ(count, madeCount);
    }
}

TEST_F(CrossDocumentUndo, IDsGUIDsAndLinksStayFoundAfterEveryKindOfChange) {
    const auto panel = MakeTarget();
    TTouchPanelPage* page = TouchPage(*panel);
    TTouchPanelImage* image = panel->AddNewImage();
    TTouchPanelSound* sound = panel->AddNewSound();
    TTouchPanelButton* button = page->AddNewButton();
    TTouchPanelMacro* macro = panel->AddNewMacro();
    // Links set inside a bracket on the document, on the page, and through undo.
    {
        TUpdateScope scope(panel.get());
        button->SetObjectReference(ort_UnpressedImage, image);
    }
    {
        TUpdateScope scope(page);
        button->SetObjectReference(ort_Sound, sound);
    }
    Act([&] { macro->AddNewMacroCommand(sound, -1, -1); });
    UndoOne();
    RedoOne();
    EXPECT_EQ(panel->GetReferenceCount(sound), 2);
    Act([&] { sound->Delete(); });
    EXPECT_EQ(button->GetObjectReference(ort_Sound), nullptr);
    EXPECT_FALSE(SaveBytes(*panel).contains(sound->GetGUIDString().toUtf8()));
    UndoOne();
    EXPECT_EQ(button->GetObjectReference(ort_Sound), sound);
    Act([&] { image->Delete(); });
    EXPECT_EQ(button->GetObjectReference(ort_UnpressedImage), nullptr);
    UndoOne();

    // An ID set by hand is taken; GUIDs are found under their new value.
    const uint16_t id = image->GetObjectID() + 40;
    Act([&] { image->SetObjectID(id); });
    EXPECT_EQ(panel->GetObjectByID(id), image);
    TTouchPanelImage* next = nullptr;
    for (int i = 0; i < 50; ++i) {
        next = panel->AddNewImage();
        EXPECT_NE(next->GetObjectID(), id);
    }
    EXPECT_EQ(panel->GetObjectByID(next->GetObjectID()), next);
    const QUuid old = image->GetGUID();
    Act([&] { image->AssignNewGUID(); });
    EXPECT_EQ(panel->FindByGUID(image->GetGUID()), image);
    EXPECT_EQ(panel->FindByGUID(old), nullptr);
    UndoOne();
    EXPECT_EQ(panel->FindByGUID(old), image);
    // A load reads links without reports.
    TPNC_2_8 loaded;
    LoadBytes(loaded, SaveBytes(*panel));
    TTouchPanelObject* loadedImage = loaded.FindByGUID(old);
    ASSERT_NE(loadedImage, nullptr);
    EXPECT_EQ(loaded.GetObjectByID(id), loadedImage);
    EXPECT_EQ(loaded.GetReferenceCount(loadedImage), 1);
    Act([&] { loadedImage->Delete(); });
    EXPECT_FALSE(SaveBytes(loaded).contains(old.toString(QUuid::WithBraces).toUpper().toUtf8()));
}

// ---- random stress ----

long long StressNumber(const char* Name, long long Fallback) {
    bool ok = false;
    const long long n = qEnvironmentVariable(Name).toLongLong(&ok);
    return ok && n > 0 ? n : Fallback;
}

// What a round knows of one of its two documents: the state its history
// starts from (undo-all gives it back), whether that state is the one its
// file holds, and the name the document has.
struct TStressDocument {
    QByteArray Start;
    bool CleanAtStart = true;
    uint64_t StartPosition = 0;
    QString Name;
};

// What the steps reach beyond the documents: a folder for their files, the
// document's file bytes, and a download from the simulated panel (false:
// none for a document of this kind).
struct TStressServices {
    QString Folder;
    std::function<QByteArray(TTouchPanel&)> Save;
    std::function<bool(TTouchPanel&)> Download;
};

class TStress {
public:
    // A and B stay open for the round; files are opened over them, New and
    // downloads replace their content, Save As names them. A third document,
    // the source of applet copies, is opened (made by MakeThird) and closed
    // by steps; the gallery takes copies too.
    TStress(std::mt19937& Random, TTouchPanel* A, TTouchPanel* B, TGallery* Gallery,
            std::function<std::unique_ptr<TTouchPanel>()> MakeThird, TStressServices Services)
        : mRandom(Random), mDocs{A, B}, mGallery(Gallery), mMakeThird(std::move(MakeThird)),
          mServices(std::move(Services)) {
        for (int i = 0; i < 2; ++i) {
            Reset(i, true);
            // The start file of each document, to be opened over either
            // document of its class.
            const QString path = mServices.Folder + QStringLiteral("/start-%1.keycfg").arg(i);
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(mState[i].Start) == mState[i].Start.size())
                mFiles[mDocs[i]->metaObject()] << path;
            else
                ADD_FAILURE() << "cannot write " << path.toStdString();
        }
    }

    const TStressDocument& State(int Index) const { return mState[Index]; }

    // One random action on a random document, often with objects of the other.
    QString Step() {
        const int selfIndex = Pick(2);
        TTouchPanel* self = mDocs[selfIndex];
        TTouchPanel* other = mDocs[1 - selfIndex];
        TTouchPanel* from = Pick(3) == 0 ? self : other;
        const int action = Pick(27);
        QString name;
        try {
            switch (action) {
            case 0: {
                name = QStringLiteral("delete");
                if (TTouchPanelStoredObject* o = Stored(*self)) o->Delete();
                break;
            }
            case 1: {
                name = QStringLiteral("copy");
                if (TTouchPanelStoredObject* o = Stored(*from)) self->CopyObject(o);
                break;
            }
            case 2: {
                name = QStringLiteral("import");
                if (TTouchPanelStoredObject* o = Stored(*other)) self->ImportObject(o);
                break;
            }
            case 3: {
                name = QStringLiteral("paste item");
                TTouchPanelPage* target = Page(*self);
                TTouchPanelPage* source = Page(*from);
                if (target && source && source->GetItemCount() > 0)
                    target->AddObject(source->GetItem(Pick(source->GetItemCount())));
                break;
            }
            case 4: {
                name = QStringLiteral("drop object");
                TTouchPanelStoredObject* o = Stored(*from);
                if (TTouchPanelPage* target = Page(*self); target && o) target->AddObject(o);
                else if (auto* pnd = PNDPage(*self); pnd && o) pnd->AddCommand(o, -1);
                break;
            }
            case 5: {
                name = QStringLiteral("macro command");
                if (self->GetMacroCount() > 0)
                    if (TTouchPanelStoredObject* o = Stored(*from))
                        self->GetMacro(Pick(self->GetMacroCount()))->AddNewMacroCommand(o, -1, -1);
                break;
            }
            case 6: {
                name = QStringLiteral("rename");
                if (TTouchPanelStoredObject* o = Stored(*self)) o->SetName(QStringLiteral("n%1").arg(Pick(1000)));
                break;
            }
            case 7: {
                name = QStringLiteral("new GUID");
                if (TTouchPanelStoredObject* o = Stored(*self)) o->AssignNewGUID();
                break;
            }
            case 8: {
                name = QStringLiteral("add image");
                self->AddNewImage();
                break;
            }
            case 9: {
                name = QStringLiteral("theme font");
                self->SetThemeFont(self->GetFontCount() > 0 && Pick(4) ? self->GetFont(Pick(self->GetFontCount()))
                                                                       : nullptr);
                break;
            }
            case 10: {
                name = QStringLiteral("copy page");
                if (from->GetPageCount() > 0) self->AddNewPage(from->GetPage(Pick(from->GetPageCount())));
                break;
            }
            case 11: {
                name = QStringLiteral("new revision");
                if (TTouchPanelStoredObject* o = Stored(*self)) o->SetRevision(46000.25 + Pick(100));
                break;
            }
            case 12: {
                // The undo entry of the first delete gives the object back;
                // the second delete must unlink it again everywhere.
                name = QStringLiteral("delete, undo, delete again");
                if (TTouchPanelStoredObject* o = Stored(*self)) {
                    o->Delete();
                    MaintainUndo();
                    Undo->Revert();
                    MaintainUndo();
                    o->Delete();
                }
                break;
            }
            case 13: {
                name = QStringLiteral("link");
                Link(*self, *from);
                break;
            }
            case 14: {
                name = QStringLiteral("delete item");
                if (TTouchPanelPage* page = Page(*self); page && page->GetItemCount() > 0)
                    page->GetItem(Pick(page->GetItemCount()))->Delete();
                break;
            }
            case 15:
            case 16:
                name = QStringLiteral("set-up font");
                name = SetupFont(*self);
                break;
            case 17:
                name = QStringLiteral("open a third document");
                if (!mThird) mThird = mMakeThird();
                break;
            case 18:
                name = QStringLiteral("copy applet");
                name = CopyApplet(*self);
                break;
            case 19:
                // What was copied from it must not lead back to it.
                name = QStringLiteral("close the third document");
                mThird.reset();
                break;
            case 20:
                name = OpenOver(selfIndex);
                break;
            case 21:
                name = QStringLiteral("New");
                New(selfIndex);
                break;
            case 22:
                name = QStringLiteral("download");
                if (!mServices.Download || !mServices.Download(*self)) {
                    name = QStringLiteral("download (none for this kind)");
                    break;
                }
                Reset(selfIndex, false); // what came from the panel is in no file
                break;
            case 23:
                name = PasteAfterSourceWent(*self, 1 - selfIndex);
                break;
            case 24:
                name = QStringLiteral("save as");
                SaveAs(selfIndex);
                break;
            case 25:
                name = QStringLiteral("undo");
                if (Undo->CanRevert()) Undo->Revert();
                break;
            default:
                name = QStringLiteral("redo");
                if (Redo->CanRevert()) Redo->Revert();
                break;
            }
        } catch (const EUserError&) {
            // A refusal changes nothing.
        }
        return name;
    }

    // Closes the third document.
    void CloseThird() { mThird.reset(); }

private:
    int Pick(int N) { return std::uniform_int_distribution<int>(0, N - 1)(mRandom); }
    // The document's history starts anew here (a file opened, New, a download).
    void Reset(int Index, bool Clean) {
        TTouchPanel* doc = mDocs[Index];
        mState[Index].Start = mServices.Save(*doc);
        mState[Index].CleanAtStart = Clean;
        mState[Index].StartPosition = UndoPosition(doc);
        mState[Index].Name = doc->GetName();
    }
    // A file of the document's class opened over it, as File > Open does
    // with a file of the open type.
    QString OpenOver(int Index) {
        TTouchPanel* doc = mDocs[Index];
        const QStringList files = mFiles.value(doc->metaObject());
        if (files.isEmpty()) return QStringLiteral("open a file (none of this kind)");
        const QString path = files[Pick(int(files.size()))];
        pugi::xml_document document;
        const TXMLParseResult parsed = LoadXMLDocument(document, path);
        if (!parsed.Ok) {
            ADD_FAILURE() << path.toStdString() << " does not read: " << parsed.Reason.toStdString();
            return QStringLiteral("open a file");
        }
        doc->FileLoad(document, path, true);
        Reset(Index, true);
        EXPECT_EQ(doc->GetName(), path);
        return QStringLiteral("open a file");
    }
    void New(int Index) {
        mDocs[Index]->Clear();
        Reset(Index, true);
        EXPECT_TRUE(mState[Index].Name.isEmpty());
    }
    // Save As, as the main window does it: the name, then the save. Giving
    // the name is no change to undo: undo-all keeps it, and the document
    // counts as saved there when it was saved in the state its history
    // starts from.
    void SaveAs(int Index) {
        TTouchPanel* doc = mDocs[Index];
        const QString path = mServices.Folder + QStringLiteral("/saved-%1.keycfg").arg(++mSaved);
        const bool atStart = UndoPosition(doc) == mState[Index].StartPosition;
        doc->SetName(path);
        if (!doc->FileSave()) {
            ADD_FAILURE() << "Save As did not write " << path.toStdString();
            return;
        }
        EXPECT_FALSE(doc->NeedsSaving());
        mState[Index].CleanAtStart = atStart;
        mState[Index].Name = path;
        mFiles[doc->metaObject()] << path;
    }
    // What the object links to, directly or through others: their classes
    // and names, sorted.
    static QStringList Links(TZDMObject* Object) {
        QList<TTouchPanelObject*> links;
        if (auto* o = qobject_cast<TTouchPanelObject*>(Object)) o->LoadReferencedObjects(links);
        QStringList names;
        for (const TTouchPanelObject* link : links)
            names << QString::fromLatin1(link->metaObject()->className()) + u' ' + link->GetName();
        names.sort();
        return names;
    }
    // An item, a page or a macro of the third document (opened for it) or
    // of the other one goes to the clipboard; then its document goes (closed,
    // or a file opened over it, or New); then the clipboard's object is
    // pasted into Self as the designer pastes it. The clipboard's object
    // stays whole meanwhile.
    QString PasteAfterSourceWent(TTouchPanel& Self, int OtherIndex) {
        const bool third = Pick(3) != 0;
        if (third && !mThird) mThird = mMakeThird();
        TTouchPanel* source = third ? mThird.get() : mDocs[OtherIndex];
        QList<TTouchPanelObject*> candidates;
        for (int i = 0; i < source->GetPageCount(); ++i) {
            TTouchPanelPageBase* page = source->GetPage(i);
            candidates << page;
            if (auto* touch = qobject_cast<TTouchPanelPage*>(page))
                for (int k = 0; k < touch->GetItemCount(); ++k) candidates << touch->GetItem(k);
        }
        for (int i = 0; i < source->GetMacroCount(); ++i) candidates << source->GetMacro(i);
        if (candidates.isEmpty()) return QStringLiteral("paste after its source went (nothing to copy)");
        candidates[Pick(int(candidates.size()))]->CopyToClipboard();
        const QStringList links = Links(GetClipboardObject());
        if (third)
            mThird.reset();
        else if (Pick(2))
            OpenOver(OtherIndex);
        else
            New(OtherIndex);
        TZDMObject* clip = GetClipboardObject();
        EXPECT_NE(clip, nullptr) << "the clipboard lost its object when its source went";
        if (!clip) return QStringLiteral("paste after its source went");
        EXPECT_EQ(Links(clip).join(u',').toStdString(), links.join(u',').toStdString()) << "the clipboard's " << clip->metaObject()->className()
                                                             << " lost links when its source went";
        if (auto* page = qobject_cast<TTouchPanelPageBase*>(clip))
            Self.AddNewPage(page, false);
        else if (auto* macro = qobject_cast<TTouchPanelMacro*>(clip))
            Self.AddNewMacro(macro, false);
        else if (auto* item = qobject_cast<TTouchPanelPageItem*>(clip))
            if (TTouchPanelPage* page = Page(Self)) page->AddObject(item);
        return QStringLiteral("paste after its source went");
    }
    // A set-up applet's fonts: one set into a slot (often past the end, which
    // leaves a gap), one taken out, one moved; now and then a new applet.
    QString SetupFont(TTouchPanel& Self) {
        QList<TTavexSetupPNDApplet*> applets;
        for (int i = 0; i < Self.GetAppletCount(); ++i)
            if (auto* applet = qobject_cast<TTavexSetupPNDApplet*>(Self.GetApplet(i))) applets << applet;
        if (applets.isEmpty() || Pick(8) == 0) {
            Self.AddNewApplet(Pick(2) ? TTavexSetupPNDApplet::StaticClass() : TTavexSimpleSetupPNDApplet::StaticClass());
            return QStringLiteral("add set-up applet");
        }
        TTavexSetupPNDApplet* applet = applets[Pick(int(applets.size()))];
        const int count = applet->GetFontCount();
        switch (Pick(4)) {
        case 0:
        case 1:
            if (auto* font = qobject_cast<TTouchPanelFont*>(Stored(Self, &TTouchPanelFont::staticMetaObject)))
                applet->SetFont(Pick(count + 3), font);
            return QStringLiteral("set-up font set");
        case 2:
            if (count > 0) applet->SetFont(Pick(count), nullptr);
            return QStringLiteral("set-up font cleared");
        default: {
            QList<TTouchPanelFont*> fonts;
            for (int i = 0; i < count; ++i)
                if (TTouchPanelFont* font = applet->GetFont(i)) fonts << font;
            if (!fonts.isEmpty()) applet->MoveChild(fonts[Pick(int(fonts.size()))], Pick(count));
            return QStringLiteral("set-up font moved");
        }
        }
    }
    // An applet of any open document (the third one when it is open, mostly)
    // copied into Self or into the gallery.
    QString CopyApplet(TTouchPanel& Self) {
        TTouchPanel* from = mThird && Pick(3) ? mThird.get() : mDocs[Pick(2)];
        auto* applet = qobject_cast<TTouchPanelApplet*>(Stored(*from, &TTouchPanelApplet::staticMetaObject));
        if (!applet) return QStringLiteral("copy applet");
        switch (Pick(4)) {
        case 0:
            Self.CopyObject(applet);
            return QStringLiteral("copy applet");
        case 1:
            Self.AddNewApplet(applet);
            return QStringLiteral("new applet from another");
        case 2:
            Self.ImportObject(applet);
            return QStringLiteral("import applet");
        default:
            mGallery->ImportObject(applet);
            return QStringLiteral("applet into the gallery");
        }
    }
    TTouchPanelStoredObject* Stored(TTouchPanel& Panel, const QMetaObject* Class = nullptr) {
        QList<TTouchPanelStoredObject*> all;
        Panel.ForEachStoredObject([&](TTouchPanelStoredObject* o) {
            if (!qobject_cast<TTouchPanelSettings*>(o) && (!Class || o->metaObject()->inherits(Class))) all << o;
        });
        return all.isEmpty() ? nullptr : all[Pick(int(all.size()))];
    }
    TTouchPanelPage* Page(TTouchPanel& Panel) {
        QList<TTouchPanelPage*> pages;
        for (int i = 0; i < Panel.GetPageCount(); ++i)
            if (auto* p = qobject_cast<TTouchPanelPage*>(Panel.GetPage(i))) pages << p;
        return pages.isEmpty() ? nullptr : pages[Pick(int(pages.size()))];
    }
    TPNDPage* PNDPage(TTouchPanel& Panel) {
        return Panel.GetPageCount() > 0 ? qobject_cast<TPNDPage*>(Panel.GetPage(Pick(Panel.GetPageCount()))) : nullptr;
    }
    // One link of an item changed: a button's to an object of either
    // document (imported when it is the other's), a display keypad's or web
    // app's item's to an object of its own document; now and then none.
    void Link(TTouchPanel& Self, TTouchPanel& From) {
        const bool none = Pick(4) == 0;
        if (TTouchPanelPage* page = Page(Self)) {
            QList<TTouchPanelButton*> buttons;
            for (int i = 0; i < page->GetItemCount(); ++i)
                if (auto* b = qobject_cast<TTouchPanelButton*>(page->GetItem(i))) buttons << b;
            if (buttons.isEmpty()) return;
            static const struct {
                int Slot;
                const QMetaObject* Class;
            } choices[] = {
                {ort_UnpressedImage, &TTouchPanelGraphic::staticMetaObject},
                {ort_PressedImage, &TTouchPanelGraphic::staticMetaObject},
                {ort_ShortPress, &TTouchPanelMacro::staticMetaObject},
                {ort_Release, &TTouchPanelPageBase::staticMetaObject},
                {ort_Sound, &TTouchPanelSound::staticMetaObject},
                {ort_OverlayFont, &TTouchPanelFont::staticMetaObject},
            };
            const auto& choice = choices[Pick(int(std::size(choices)))];
            buttons[Pick(int(buttons.size()))]->SetObjectReference(choice.Slot, none ? nullptr : Stored(From, choice.Class));
            return;
        }
        for (int i = 0; i < Self.GetPageCount(); ++i) {
            TTouchPanelPageBase* page = Self.GetPage(Pick(Self.GetPageCount()));
            if (auto* pnd = qobject_cast<TPNDPage*>(page); pnd && pnd->GetItemCount() > 0) {
                TPNDPageItem* item = pnd->GetItem(Pick(pnd->GetItemCount()));
                if (Pick(2))
                    item->SetIcon(none ? nullptr : qobject_cast<TTouchPanelImage*>(Stored(Self, &TTouchPanelImage::staticMetaObject)));
                else
                    item->SetCommand(none ? nullptr : Stored(Self, &TTouchPanelMacro::staticMetaObject));
                return;
            }
            if (auto* web = qobject_cast<TAmpWebAppPage*>(page); web && web->GetItemCount() > 0) {
                TAmpWebAppPageItem* item = web->GetItem(Pick(web->GetItemCount()));
                item->SetIcon(none ? nullptr : qobject_cast<TTouchPanelImage*>(Stored(Self, &TTouchPanelImage::staticMetaObject)));
                return;
            }
        }
    }

    std::mt19937& mRandom;
    TTouchPanel* mDocs[2];
    TGallery* mGallery;
    std::function<std::unique_ptr<TTouchPanel>()> mMakeThird;
    std::unique_ptr<TTouchPanel> mThird;
    TStressServices mServices;
    TStressDocument mState[2];
    // The files of each configuration class that can be opened.
    QHash<const QMetaObject*, QStringList> mFiles;
    int mSaved = 0;
};

class CrossDocumentUndoStress : public CrossDocumentUndo {
protected:
    // Failed parts of the running test so far.
    static int FailedParts() {
        const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
        int failed = 0;
        for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed();
        return failed;
    }
    // A document's file read into a new document of its class and written
    // again is the same file; the document's index finds every object by ID
    // and GUID and gives exactly the objects that link to each.
    void CheckDocument(TTouchPanel& Doc) {
        const Bytes saved = SaveBytes(Doc);
        std::unique_ptr<TTouchPanel> loaded(qobject_cast<TTouchPanel*>(Doc.GetClass()->Create(nullptr)));
        LoadBytes(*loaded, saved);
        EXPECT_TRUE(SameFile(SaveBytes(*loaded), saved)) << "the save/load round trip changed the file";
        Doc.ForEachStoredObject([&](TTouchPanelStoredObject* o) {
            EXPECT_EQ(Doc.GetObjectByID(o->GetObjectID()), o) << o->GetName().toStdString();
            EXPECT_EQ(Doc.FindByGUID(o->GetGUID()), o) << o->GetName().toStdString();
        });
        ExpectExactReferrers(Doc);
    }
    // The gallery's file, as its Save writes it.
    static Bytes GalleryBytes(TGallery& Gallery) {
        Gallery.Save();
        QFile file(Gallery.GetName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : Bytes();
    }
    // The gallery's file read into a new gallery and written again is the
    // same file.
    void CheckGallery(TGallery& Gallery) {
        const Bytes saved = GalleryBytes(Gallery);
        const QString copy = Gallery.GetName() + QStringLiteral(".copy");
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(Gallery.GetName(), copy));
        TGallery loaded(copy);
        EXPECT_TRUE(SameFile(GalleryBytes(loaded), saved)) << "the gallery's save/load round trip changed the file";
    }
    // A set-up applet with fonts at 0 and 2 and none at 1, and a slideshow
    // showing two of the document's pictures.
    static void AddPluginApplets(TTouchPanel& Panel) {
        TUndoSuspension suspension;
        while (Panel.GetFontCount() < 2) Panel.AddNewFont()->SetNameField(QStringLiteral("Set-up %1").arg(Panel.GetFontCount()));
        while (Panel.GetImageCount() < 2) Panel.AddNewImage()->SetGraphic(SolidImage(4, 4, qRgb(9, 8, Panel.GetImageCount())));
        auto* setup = qobject_cast<TTavexSetupPNDApplet*>(Panel.AddNewApplet(TTavexSetupPNDApplet::StaticClass()));
        setup->SetFont(0, Panel.GetFont(0));
        setup->SetFont(2, Panel.GetFont(1));
        auto* slideshow = qobject_cast<TSlideshowApplet*>(Panel.AddNewApplet(TSlideshowApplet::StaticClass()));
        slideshow->AddImage(Panel.GetImage(1), 0);
        slideshow->AddImage(Panel.GetImage(0), 1);
    }
    // One round between two documents, all of it drawn from Seed: the
    // document kinds, then the steps; the documents are checked every few
    // steps, and at the end undo-all gives the first files byte for byte and
    // redo-all the last. True when the round passed.
    bool Round(uint32_t Seed, int Steps, const std::function<bool(TTouchPanel&)>& Download) {
        const std::function<std::unique_ptr<TTouchPanel>()> makers[] = {
            [this]() -> std::unique_ptr<TTouchPanel> { return MakeSource(); },
            []() -> std::unique_ptr<TTouchPanel> {
                auto gui = std::make_unique<TVX_620MV_GUI>();
                {
                    TUndoSuspension suspension;
                    gui->Init();
                    gui->AddNewFont()->SetNameField(QStringLiteral("Amp"));
                }
                AddResources(*gui);
                FixIdentities(*gui, 300);
                gui->SetNeedsSaving(false);
                return gui;
            },
            [this]() -> std::unique_ptr<TTouchPanel> { return MakePND(); },
            [this]() -> std::unique_ptr<TTouchPanel> { return MakeWebApp(); },
        };
        const char* const kinds[] = {"touch keypad", "amplifier display", "display keypad", "web app"};
        std::mt19937 random(Seed);
        const int first = int(random() % 4);
        // Half the rounds within one document kind, the rest between two kinds.
        const int second = random() % 2 ? first : (first + 1 + int(random() % 3)) % 4;
        const int failedBefore = FailedParts();
        SCOPED_TRACE(QStringLiteral("seed %1: %2 and %3").arg(Seed).arg(kinds[first], kinds[second]).toStdString());
        Undo->Empty();
        Redo->Empty();
        // Documents of one kind hold the same objects (the same GUIDs, as a
        // file and its copy do); no object of one kind has the GUID of
        // another kind's object.
        const auto make = [&](int Kind) {
            std::unique_ptr<TTouchPanel> doc = makers[Kind]();
            AddPluginApplets(*doc);
            FixIdentities(*doc, 1000 * (Kind + 1));
            doc->SetNeedsSaving(false);
            return doc;
        };
        auto a = make(first);
        auto b = make(second);
        QTemporaryDir folder;
        TGallery gallery(folder.filePath(QStringLiteral("Stress.gallery")));
        const Bytes startGallery = GalleryBytes(gallery);
        // The third document: a kind drawn by the steps' generator.
        TStress stress(random, a.get(), b.get(), &gallery, [&] { return make(int(random() % 4)); },
                       TStressServices{folder.path(), [](TTouchPanel& Doc) { return SaveBytes(Doc); }, Download});
        QStringList log;
        const auto failed = [&] { return FailedParts() > failedBefore; };
        try {
            for (int step = 0; step < Steps && !failed(); ++step) {
                MaintainUndo();
                log << stress.Step();
                MaintainUndo();
                if ((step + 1) % CheckEvery == 0 && step + 1 < Steps) {
                    SCOPED_TRACE(QStringLiteral("after step %1: %2").arg(step).arg(log.join(QStringLiteral(", "))).toStdString());
                    CheckDocument(*a);
                    CheckDocument(*b);
                    CheckGallery(gallery);
                }
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << "step " << log.size() - 1 << " threw: " << ExceptionMessage(e).toStdString() << "\n"
                          << log.join(QStringLiteral(", ")).toStdString();
        }
        if (!failed()) {
            SCOPED_TRACE(log.join(QStringLiteral(", ")).toStdString());
            // The source of copies closed, as the user closes it at last.
            stress.CloseThird();
            const Bytes endA = SaveBytes(*a), endB = SaveBytes(*b), endGallery = GalleryBytes(gallery);
            // The names files gave them, which no undo takes back.
            const auto names = [&](const char* When) {
                SCOPED_TRACE(When);
                EXPECT_EQ(a->GetName(), stress.State(0).Name);
                EXPECT_EQ(b->GetName(), stress.State(1).Name);
            };
            names("at the end");
            Redo->Empty();
            UndoAll();
            EXPECT_TRUE(SameFile(SaveBytes(*a), stress.State(0).Start));
            EXPECT_TRUE(SameFile(SaveBytes(*b), stress.State(1).Start));
            EXPECT_TRUE(SameFile(GalleryBytes(gallery), startGallery));
            EXPECT_EQ(a->NeedsSaving(), !stress.State(0).CleanAtStart);
            EXPECT_EQ(b->NeedsSaving(), !stress.State(1).CleanAtStart);
            names("after undo-all");
            RedoAll();
            EXPECT_TRUE(SameFile(SaveBytes(*a), endA));
            EXPECT_TRUE(SameFile(SaveBytes(*b), endB));
            EXPECT_TRUE(SameFile(GalleryBytes(gallery), endGallery));
            names("after redo-all");
            CheckDocument(*a);
            CheckDocument(*b);
            CheckGallery(gallery);
        }
        stress.CloseThird();
        ReleaseClipboardObject();
        Undo->Empty();
        Redo->Empty();
        return !failed();
    }

    static constexpr int StepsPerRound = 30; // the protocol keeps 50 groups
    static constexpr int CheckEvery = 10;
};

// A simulated colour keypad on the simulated USB bus, linked as the designer
// links it, holding a configuration (with a page of grouped buttons) for
// the stress's downloads into a colour-keypad document.
class TStressPanel {
public:
    explicit TStressPanel(TTouchPanel& Configuration) {
        platform::SetRealSerialPortsHidden(true);
        device = peers::MakeWinUsbDevice(TavexPNC);
        panel = std::make_unique<peers::SimPanel>(device, peers::SimPanel::Kind::ColourKeypad);
        bus.Plug(device);
        client = std::make_unique<paneltest::PanelLinkClient>(
            [](TCommsDeviceType Type) { return Type == TavexPNC ? TPNC_2_8::StaticClass() : nullptr; });
        EXPECT_TRUE(client->GetConnected());
        Use(Configuration);
        EXPECT_EQ(Configuration.Upload(), USBCommand_Success);
    }
    ~TStressPanel() {
        client.reset();
        panel.reset();
        platform::SetRealSerialPortsHidden(false);
    }
    TStressPanel(const TStressPanel&) = delete;
    TStressPanel& operator=(const TStressPanel&) = delete;

    // The panel's configuration into Doc; false for a document of another kind.
    bool Download(TTouchPanel& Doc) {
        if (!qobject_cast<TPNC_2_8*>(&Doc)) return false;
        Use(Doc);
        EXPECT_EQ(Doc.Download(), USBCommand_Success) << client->statuses.join(u'|').toStdString();
        return true;
    }

private:
    void Use(TTouchPanel& Doc) {
        client->transferKeypad = &Doc;
        client->documentRawData = [&Doc](QByteArray& Data) { return Doc.ProcessRawData(Data); };
    }
    peers::SimUsbBus bus;
    std::shared_ptr<peers::SimUsbDevice> device;
    std::unique_ptr<peers::SimPanel> panel;
    std::unique_ptr<paneltest::PanelLinkClient> client;
};

// TAVEX_UNDO_STRESS_STEPS sets the number of steps (a few rounds by default;
// thousands by hand), TAVEX_UNDO_STRESS_SEED the seed of the first round
// (each further round takes the next seed, so a failing round's seed runs it
// alone).
TEST_F(CrossDocumentUndoStress, RandomEditsAcrossDocumentsAreUndoneAndRedoneByteForByte) {
    const long long total = StressNumber("TAVEX_UNDO_STRESS_STEPS", 4 * StepsPerRound);
    const auto firstSeed = uint32_t(StressNumber("TAVEX_UNDO_STRESS_SEED", 20260314));
    // What the simulated panel gives: a colour keypad's configuration with
    // resources and a page holding a group of two buttons.
    std::unique_ptr<TPNC_2_8> uploaded = MakeTarget();
    AddResources(*uploaded);
    {
        TUndoSuspension suspension;
        auto* page = qobject_cast<TTouchPanelPage*>(uploaded->AddNewPage());
        page->SetNameField(QStringLiteral("Grouped"));
        TTouchPanelPageItemGroup* group = page->AddNewGroup();
        group->Group(page->AddNewButton(), true);
        group->Group(page->AddNewButton(), true);
    }
    FixIdentities(*uploaded, 9000);
    TStressPanel panel(*uploaded);
    const auto download = [&panel](TTouchPanel& Doc) { return panel.Download(Doc); };
    QStringList failedSeeds;
    int rounds = 0;
    for (long long done = 0; done < total; done += StepsPerRound, ++rounds) {
        const uint32_t seed = firstSeed + uint32_t(rounds);
        // Named before it runs: a round that crashes is known by its seed.
        std::printf("stress round %d: seed %u\n", rounds, unsigned(seed));
        std::fflush(stdout);
        if (!Round(seed, int(std::min<long long>(StepsPerRound, total - done)), download))
            failedSeeds << QString::number(seed);
    }
    EXPECT_TRUE(failedSeeds.isEmpty()) << failedSeeds.size() << " of " << rounds
                                       << " rounds failed; their seeds: " << failedSeeds.join(QStringLiteral(", ")).toStdString();
}

} // namespace
