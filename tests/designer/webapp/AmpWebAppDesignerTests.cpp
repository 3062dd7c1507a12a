// The web-app designer window on the panel package: loading and selection,
// the library commands it takes, the resource list's drag and drop, the
// page editor's controls, drops and pastes on the command list, repeats,
// thumbnails and the drawing of entries.
#include "designer/webapp/AmpWebAppDesigner.h"
#include "designer/imagetools/ImageProperties.h"
#include "designer/imagetools/TextImageFrm.h"
#include "model/IRStream.h"
#include "model/RS232Commands.h"
#include "model/ZDMUndo.h"
#include "platform/ModalDialog.h"
#include "tests/designer/AmpWebAppTestSupport.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QComboBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QPushButton>
#include <QTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>

using zdm::TfrmAmpWebAppDesigner;
using webapptest::DragOf;

namespace {

// A page the document may not move or delete.
class TReadOnlyWebAppPage : public TAmpWebAppPage {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{7C2E9A41-3B5D-4F68-9E1A-0D4B6C8F2A37}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TReadOnlyWebAppPage)
public:
    // A page whose IsReadOnly always answers true. The resource-list drag test uses it to show
    // that a drop of such a page changes nothing and shows no message.
    explicit TReadOnlyWebAppPage(TZDMObject* Owner = nullptr) : TAmpWebAppPage(Owner) {}
    bool IsReadOnly() const override { return true; }
};

} // namespace

// The fixture runs one designer window, w, for every test, and an optional second window, other,
// for tests that move objects between documents. Drops and pastes go through the window's handlers
// directly.
class AmpWebAppWindow : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        w = std::make_unique<TfrmAmpWebAppDesigner>();
        w->resize(900, 640);
        w->show();
    }
    void TearDown() override {
        // Both documents are marked saved before the windows are destroyed, other before w.
        for (auto* window : {w.get(), other.get()})
            if (window) window->Document()->SetNeedsSaving(false);
        other.reset();
        w.reset();
        PanelFixture::TearDown();
    }
    // Opens the fixture's web app (home page fixed, page "TV" with "Power").
    void OpenWebApp(TfrmAmpWebAppDesigner& Window, int FirstIdentity = 1) {
        // The fixture's web app is saved and loaded into the window's document. FixIdentities runs
        // first with FirstIdentity, and the second window passes 500 so its document starts from
        // another number than w's.
        std::unique_ptr<TAmpWebApp> app = MakeWebApp();
        FixIdentities(*app, FirstIdentity);
        LoadBytes(*Window.Document(), SaveBytes(*app));
    }
    TAmpWebApp* Doc() const { return w->Document(); }
    TAmpWebAppPage* Page(int Index) const { return qobject_cast<TAmpWebAppPage*>(Doc()->GetPage(Index)); }
    // Page 1 is "TV". Its first item, "Power", has an icon and 4 repeats in the tests below.
    TAmpWebAppPage* TV() const { return Page(1); }
    QListWidgetItem* Entry(const TZDMObject* Object) const { return w->ListViewResources->FindItem(Object); }
    QListWidgetItem* CommandEntry(const TZDMObject* Object) const { return w->ctrlCommandList->FindItem(Object); }
    TAmpWebAppPageItem* AddItem(TAmpWebAppPage* Page, const QString& Name, int Link = 0) {
        TAmpWebAppPageItem* item = Page->AppendItem();
        item->SetName(Name);
        item->SetLink(Link);
        return item;
    }
    // A library IR command (owned by the test).
    std::unique_ptr<TIRStream> LibraryIR(const QString& Name) {
        auto stream = std::make_unique<TIRStream>();
        stream->SetHexCode(QStringLiteral("0000 006D 0000 0001 0010 0020"));
        stream->SetName(Name);
        return stream;
    }
    // The drop runs only when CommandListDragOver accepts, the same gate Qt places before a drop.
    // mLibraryView is the default source when none is given.
    void Drop(TZDMObject* Object, QListWidgetItem* Target, QObject* From = nullptr) {
        auto drag = DragOf(From ? From : static_cast<QObject*>(this->mLibraryView), Object);
        if (w->CommandListDragOver(w->ctrlCommandList, drag.get(), Target))
            w->CommandListDragDrop(w->ctrlCommandList, drag.get(), Target);
    }
    // Asks only whether the command list would take the object on Target, or on empty space when
    // Target is null, without dropping it.
    bool Accepts(TZDMObject* Object, QListWidgetItem* Target, QObject* From = nullptr) {
        auto drag = DragOf(From ? From : static_cast<QObject*>(this->mLibraryView), Object);
        return w->CommandListDragOver(w->ctrlCommandList, drag.get(), Target);
    }
    // The window must be active before the first section can take focus. The wait until
    // HasWorkFocus matters because the paste and copy checks run only after this call.
    void FocusCommandList() {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->ctrlCommandList->Section(0)->setFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return w->ctrlCommandList->HasWorkFocus(); }, 2000));
    }

    std::unique_ptr<TfrmAmpWebAppDesigner> w;
    std::unique_ptr<TfrmAmpWebAppDesigner> other;
    QObject mLibraryViewObject;
    // mLibraryView is the drag source used when a test names none; it is neither window's list.
    QObject* mLibraryView = &mLibraryViewObject;
};

// --- loading and selection ------------------------------------------------------------

TEST_F(AmpWebAppWindow, LoadingWithoutPagesShowsNothingAndWithPagesSelectsTheFirst) {
    TAmpWebApp empty;
    // Init gives the app one page. Deleting it produces the zero-page document whose loading must
    // leave no selection and no properties panel.
    empty.Init();
    {
        TUndoSuspension suspension;
        empty.GetPage(0)->Delete();
    }
    ASSERT_EQ(empty.GetPageCount(), 0);
    LoadBytes(*Doc(), SaveBytes(empty));
    EXPECT_EQ(w->PropertiesPanel(), TfrmAmpWebAppDesigner::NoProperties);
    EXPECT_EQ(w->GetSelectedObject(), nullptr);
    EXPECT_FALSE(w->PanelPageProperties->isVisible());
    EXPECT_TRUE(w->ListViewResources->selectedItems().isEmpty());

    OpenWebApp(*w);
    ASSERT_EQ(Doc()->GetPageCount(), 2);
    EXPECT_EQ(w->GetSelectedObject(), Page(0));
    EXPECT_EQ(w->PropertiesPanel(), TfrmAmpWebAppDesigner::PageDesigner);
    EXPECT_TRUE(w->PanelPageProperties->isVisible());
    ASSERT_NE(Entry(Page(0)), nullptr);
    EXPECT_TRUE(Entry(Page(0))->isSelected());
    // Pages under their header, then the macros under theirs.
    const QList<QListWidgetItem*> entries = w->ListViewResources->ObjectItems();
    // Worked layout: header 0 is row 0, the two pages are rows 1 and 2, and header 1 is row 3,
    // followed by the macros.
    ASSERT_EQ(entries.size(), 2 + Doc()->GetMacroCount());
    EXPECT_EQ(entries[0]->text(), Page(0)->GetName());
    EXPECT_EQ(entries[1]->text(), QStringLiteral("TV"));
    EXPECT_EQ(w->ListViewResources->row(w->ListViewResources->GroupHeader(0)), 0);
    EXPECT_EQ(w->ListViewResources->row(w->ListViewResources->GroupHeader(1)), 3);
    EXPECT_FALSE(w->ListViewResources->GroupHeader(1)->isHidden());
    // The home page's 39 linked items.
    EXPECT_EQ(w->ctrlCommandList->Count(), 39);

    // A click on a macro shows the macro editor, then the image panel for an image.
    QListWidgetItem* macro = Entry(Doc()->GetMacro(0));
    // Setting the current item and calling ListViewResourcesClick directly takes the path a click
    // takes.
    w->ListViewResources->setCurrentItem(macro);
    w->ListViewResourcesClick();
    EXPECT_EQ(w->PropertiesPanel(), TfrmAmpWebAppDesigner::MacroProperties);
    EXPECT_EQ(w->GetSelectedMacro(), Doc()->GetMacro(0));
    w->SelectObject(Doc()->GetImage(0));
    EXPECT_EQ(w->PropertiesPanel(), TfrmAmpWebAppDesigner::ImageProperties);
    EXPECT_EQ(w->FrameImageProperties->GetImage(), Doc()->GetImage(0));
    // Images have no entry in the resource list, so selecting one clears the list's selection.
    EXPECT_TRUE(w->ListViewResources->selectedItems().isEmpty()) << "images are not listed";
}

TEST_F(AmpWebAppWindow, TheDocumentsChangesReachTheResourceList) {
    OpenWebApp(*w);
    TV()->SetName(QStringLiteral("Television"));
    EXPECT_EQ(Entry(TV())->text(), QStringLiteral("Television"));
    // A page renamed in the list shows the name the document keeps (trimmed).
    QListWidgetItem* entry = Entry(TV());
    // Editing the entry's text renames the page. The document trims the name, and the entry is
    // rewritten to the trimmed text.
    entry->setText(QStringLiteral("  Lounge TV  "));
    EXPECT_EQ(TV()->GetName(), QStringLiteral("Lounge TV"));
    EXPECT_EQ(entry->text(), QStringLiteral("Lounge TV"));

    // The new page is selected and lands at row 3: the header is row 0 and the two earlier pages
    // are rows 1 and 2.
    w->btnNewPageClick();
    TTouchPanelPageBase* added = Doc()->GetPage(2);
    ASSERT_NE(Entry(added), nullptr);
    EXPECT_EQ(w->GetSelectedObject(), added);
    EXPECT_EQ(w->ListViewResources->row(Entry(added)), 3);

    // Deleting the selected page drops the selection; undo brings the entry back.
    Undo->Maintain();
    added->Delete();
    EXPECT_EQ(Entry(added), nullptr);
    EXPECT_EQ(w->GetSelectedObject(), nullptr);
    EXPECT_EQ(w->PropertiesPanel(), TfrmAmpWebAppDesigner::NoProperties);
    Undo->Revert();
    ASSERT_EQ(Doc()->GetPageCount(), 3);
    EXPECT_NE(Entry(Doc()->GetPage(2)), nullptr);
}

// "New Page" names the page, and cancelling the caption edit keeps the name.
TEST_F(AmpWebAppWindow, ANewPageIsNamedAndKeepsItsNameWhenTheCaptionEditIsCancelled) {
    OpenWebApp(*w);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // The page count after adding is 3, hence "Page 3". Escape then cancels the caption editor
    // without changing the name.
    Undo->Maintain();
    w->btnNewPage->click();
    ASSERT_EQ(Doc()->GetPageCount(), 3);
    TTouchPanelPageBase* added = Doc()->GetPage(2);
    EXPECT_EQ(w->GetSelectedObject(), added);
    EXPECT_EQ(added->GetName(), QStringLiteral("Page 3"));
    ASSERT_TRUE(w->ListViewResources->Editing());
    auto* editor = w->ListViewResources->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Page 3"));
    EXPECT_TRUE(testsupport::SaveScreenshot(w.get(), QStringLiteral("webapp-new-page")));

    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(testsupport::WaitFor([&] { return !w->ListViewResources->Editing(); }, 2000));
    EXPECT_EQ(added->GetName(), QStringLiteral("Page 3"));
    EXPECT_EQ(Entry(added)->text(), QStringLiteral("Page 3"));

    // One undo takes the page with its name back.
    Undo->Revert();
    EXPECT_EQ(Doc()->GetPageCount(), 2);
    Redo->Revert();
    ASSERT_EQ(Doc()->GetPageCount(), 3);
    EXPECT_EQ(Doc()->GetPage(2)->GetName(), QStringLiteral("Page 3"));
}

TEST_F(AmpWebAppWindow, CanAddCommandTakesIRStreamsOnly) {
    // An IR stream without a hex code counts as undefined.
    auto empty = std::make_unique<TIRStream>();
    auto ir = LibraryIR(QStringLiteral("Power"));
    auto rs232 = std::make_unique<TRS232Command>();
    rs232->SetDataString(QStringLiteral("PWR ON"));
    auto ip = std::make_unique<TIPCommand>();
    ip->SetDataString(QStringLiteral("power on"));
    struct Row {
        const char* Name;
        TCommandObject* Command;
        bool Result;
        QString Text, Caption;
    };
    const Row rows[] = {
        {"none", nullptr, false, {}, {}},
        {"empty", empty.get(), false, QStringLiteral("Cannot add undefined commands to the project."),
         QStringLiteral("Undefined Command")},
        {"RS-232", rs232.get(), false, QStringLiteral("Cannot add RS-232 commands to the project."),
         QStringLiteral("RS-232 Command")},
        {"IP", ip.get(), false, QStringLiteral("Cannot add IP commands to the project."), QStringLiteral("IP Command")},
        {"IR", ir.get(), true, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // The boxes are cleared per row, so each row sees only its own message. Both the null row
        // and the IR row must show none.
        mBoxes->Clear();
        EXPECT_EQ(w->CanAddCommand(row.Command), row.Result);
        if (row.Text.isEmpty()) {
            EXPECT_TRUE(mBoxes->Boxes().empty());
        } else {
            ASSERT_EQ(mBoxes->Boxes().size(), 1u);
            EXPECT_EQ(mBoxes->Boxes()[0].text, row.Text);
            EXPECT_EQ(mBoxes->Boxes()[0].caption, row.Caption);
            EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Information);
        }
    }
}

// --- resource list drag and drop ---------------------------------------------------------

TEST_F(AmpWebAppWindow, ResourceListMovesWithinItsGroupAndSwallowsRefusedMoves) {
    OpenWebApp(*w);
    Doc()->AddNewPage()->SetName(QStringLiteral("Third"));
    zdm::TResourceList* list = w->ListViewResources;
    // The home page is dragged within its own list. A macro's entry lies in the other group and is
    // refused.
    TTouchPanelPageBase* home = Doc()->GetPage(0);
    auto drag = DragOf(list, home);
    w->SelectObject(home);
    EXPECT_FALSE(w->ResourceListDragOver(list, drag.get(), Entry(Doc()->GetMacro(0)))) << "another group";
    // Empty space accepts the drag, but the drop there leaves the page at index 0.
    EXPECT_TRUE(w->ResourceListDragOver(list, drag.get(), nullptr));
    w->ResourceListDragDrop(list, drag.get(), nullptr);
    EXPECT_EQ(home->GetIndex(), 0) << "empty space keeps the place";

    // Onto the third page: moving down lands one before it.
    ASSERT_TRUE(w->ResourceListDragOver(list, drag.get(), Entry(Doc()->GetPage(2))));
    // Moving down onto page 2 leaves home at index 1, just before the target. Its entry is then at
    // row 2, because the header holds row 0.
    w->ResourceListDragDrop(list, drag.get(), Entry(Doc()->GetPage(2)));
    EXPECT_EQ(home->GetIndex(), 1);
    EXPECT_EQ(w->ListViewResources->row(Entry(home)), 2) << "the list follows the document";

    // A page the document may not move: the drop does nothing and says nothing.
    if (!GetRegisteredZDMClasses()->contains(TReadOnlyWebAppPage::StaticClass()))
        RegisterZDMObjectClass<TReadOnlyWebAppPage>();
    TReadOnlyWebAppPage source;
    source.SetNameField(QStringLiteral("Locked"));
    // CopyObject returns the document's own copy of the locked page.
    auto* locked = qobject_cast<TTouchPanelPageBase*>(Doc()->CopyObject(&source));
    ASSERT_TRUE(locked && locked->IsReadOnly());
    const int index = locked->GetIndex();
    mBoxes->Clear();
    auto lockedDrag = DragOf(list, locked);
    // DragOver accepts this drag, so a locked page is refused only at the drop: its index stays
    // and no box appears.
    ASSERT_TRUE(w->ResourceListDragOver(list, lockedDrag.get(), Entry(Doc()->GetPage(0))));
    w->ResourceListDragDrop(list, lockedDrag.get(), Entry(Doc()->GetPage(0)));
    EXPECT_EQ(locked->GetIndex(), index);
    EXPECT_TRUE(mBoxes->Boxes().empty());
}

TEST_F(AmpWebAppWindow, SelectedPagesDraggedToAnotherWindowAreCopied) {
    OpenWebApp(*w);
    Doc()->AddNewPage()->SetName(QStringLiteral("Third"));
    other = std::make_unique<TfrmAmpWebAppDesigner>();
    other->Document()->Clear();
    const int before = other->Document()->GetPageCount();
    for (int i = 0; i < 3; ++i) Entry(Doc()->GetPage(i))->setSelected(true);
    // ResourceListStartDrag packs all three selected pages into a TZDMDragList. The other window
    // takes the whole list on empty space.
    std::unique_ptr<QMimeData> data(w->ResourceListStartDrag(w->ListViewResources));
    auto* list = qobject_cast<TZDMDragList*>(data.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ZDMObjects()->Count(), 3);
    // Pages and macros only.
    ASSERT_TRUE(other->ResourceListDragOver(other->ListViewResources, data.get(), nullptr));
    other->ResourceListDragDrop(other->ListViewResources, data.get(), nullptr);
    // The copies are appended after the pages the other document already had, in the order they
    // were dragged.
    ASSERT_EQ(other->Document()->GetPageCount(), before + 3);
    for (int i = 0; i < 3; ++i) {
        TTouchPanelPageBase* copy = other->Document()->GetPage(before + i);
        EXPECT_EQ(copy->GetName(), Doc()->GetPage(i)->GetName());
        EXPECT_NE(other->ListViewResources->FindItem(copy), nullptr);
    }
    // An image dragged from the resource list is refused by the other window's resource list.
    auto image = DragOf(w->ListViewResources, Doc()->GetImage(0));
    EXPECT_FALSE(other->ResourceListDragOver(other->ListViewResources, image.get(), nullptr));
}

// --- page editor controls ------------------------------------------------------------

TEST_F(AmpWebAppWindow, TheIROutputBoxesWriteTheMaskAndTheSourceListHoldsTheSortedSources) {
    OpenWebApp(*w);
    w->SelectObject(TV());
    // All outputs are cleared first so the mask holds only the clicks. Checkbox i sets bit i: IR1
    // gives 0x1, IR8 0x80 and Sum (optIR[8]) 0x100, adding up to 0x181.
    TV()->SetIROutputs(0);
    const auto click = [&](const char* Name) { testsupport::FindControl<QCheckBox>(w.get(), Name)->click(); };
    click("optIR1");
    click("optIR8");
    click("optIRSum");
    EXPECT_EQ(TV()->GetIROutputs(), 0x181);
    // Clicking the three again clears them, so expansion (optIR[9], bit 9) leaves 0x200.
    for (const char* name : {"optIR1", "optIR8", "optIRSum"}) click(name);
    click("optIRExpansion");
    EXPECT_EQ(TV()->GetIROutputs(), 0x200);
    EXPECT_EQ(w->optIR[8]->text(), QStringLiteral("Sum output"));
    EXPECT_EQ(w->optIR[2]->toolTip(), QStringLiteral("IR commands on this page are output on port 3."));
    EXPECT_EQ(w->optIR[9]->toolTip(), QStringLiteral("IR commands on this page are output onto the expansion bus."));

    QComboBox* sources = w->cmbPageSource;
    // 17 entries: S1 to S16 at indices 0 to 15, then Media at 16 with SourceMediaPlayer as its
    // data.
    ASSERT_EQ(sources->count(), 17);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(sources->itemText(i), QStringLiteral("S%1").arg(i + 1));
    EXPECT_EQ(sources->itemText(16), QStringLiteral("Media"));
    EXPECT_EQ(sources->itemData(16).toInt(), int(SourceMediaPlayer));
    EXPECT_EQ(sources->currentText(), QStringLiteral("S3"));
    EXPECT_TRUE(sources->isEnabled());
    Undo->Maintain();
    // setCurrentIndex alone leaves the page at S3. The activated signal for index 8 stores S9.
    sources->setCurrentIndex(8);
    EXPECT_EQ(TV()->GetSource(), S3) << "only the user's choice writes";
    emit sources->activated(8);
    EXPECT_EQ(TV()->GetSource(), S9);
    // Undo shows the page again without writing back.
    Undo->Revert();
    EXPECT_EQ(TV()->GetSource(), S3);
    EXPECT_EQ(sources->currentText(), QStringLiteral("S3"));
}

TEST_F(AmpWebAppWindow, AFixedLayoutPageShowsLinkNamesAndTakesNoImagesOrNewItems) {
    OpenWebApp(*w);
    TAmpWebAppPage* home = Page(0);
    // The fixture's home page has a fixed layout, so its source list and label are disabled.
    ASSERT_TRUE(home->GetFixedLayout());
    EXPECT_FALSE(w->cmbPageSource->isEnabled());
    EXPECT_FALSE(w->lblPageSource->isEnabled());
    TTouchPanelImage* image = Doc()->GetImage(0);
    QListWidgetItem* first = CommandEntry(home->GetItem(0));
    // On a fixed page images are refused both on an entry and on empty space. A macro is refused
    // on empty space but accepted on an entry, where it replaces the command.
    EXPECT_FALSE(Accepts(image, first));
    EXPECT_FALSE(Accepts(image, nullptr));
    EXPECT_FALSE(Accepts(Doc()->GetMacro(0), nullptr)) << "no new items";
    EXPECT_TRUE(Accepts(Doc()->GetMacro(0), first));
    // An item of another page would be appended: refused.
    other = std::make_unique<TfrmAmpWebAppDesigner>();
    OpenWebApp(*other, 500);
    TAmpWebAppPageItem* foreign = qobject_cast<TAmpWebAppPage*>(other->Document()->GetPage(1))->GetItem(0);
    // An item from the other window would be appended rather than replace the command, so the
    // fixed page refuses it, and a forced Drop adds nothing.
    EXPECT_FALSE(Accepts(foreign, first, other->ctrlCommandList));
    const int count = home->GetItemCount();
    Drop(foreign, first, other->ctrlCommandList);
    EXPECT_EQ(home->GetItemCount(), count);

    // Pastes: only onto a selected entry, and no images.
    FocusCommandList();
    // With the command list focused, an image on the clipboard cannot be pasted. A macro can be
    // pasted only once an entry is selected.
    image->CopyToClipboard();
    EXPECT_FALSE(w->CanProcessPasteAction());
    Doc()->GetMacro(0)->CopyToClipboard();
    EXPECT_FALSE(w->CanProcessPasteAction()) << "nothing selected";
    w->ctrlCommandList->SelectItem(first);
    EXPECT_TRUE(w->CanProcessPasteAction());
    EXPECT_TRUE(w->ProcessPasteAction());
    // Pasting the macro replaces the selected entry's command and adds no item.
    EXPECT_EQ(home->GetItem(0)->GetCommand(), Doc()->GetMacro(0));
    EXPECT_EQ(home->GetItemCount(), count);

    // Entries show their link names, not icons.
    webapptest::TDrawRecorder device;
    // A TDrawRecorder collects the texts and the pixmap count that CommandListDrawItem paints into
    // one grid cell.
    QPainter painter(&device);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, zdm::TCommandIconList::GridWidth, zdm::TCommandIconList::GridHeight);
    option.palette = w->palette();
    QListWidgetItem* presetEntry = CommandEntry(home->GetItem(18)); // link 19: "Preset 2"
    w->CommandListDrawItem(w->ctrlCommandList, &painter, option, presetEntry);
    EXPECT_TRUE(device.Texts.contains(QStringLiteral("Preset 2"))) << device.Texts.join(u'|').toStdString();
    EXPECT_EQ(device.Pixmaps, 0);
}

TEST_F(AmpWebAppWindow, ItemsGoToTheGroupOfTheirLink) {
    struct Row {
        int Link, Group;
    };
    // Source selections are tested first: a link in both sets is a source selection.
    for (const Row& row : {Row{0, 0}, Row{1, 1}, Row{16, 1}, Row{17, 1}, Row{18, 2}, Row{31, 2}, Row{32, 0},
                           Row{39, 0}, Row{40, 0}, Row{-1, 0}}) {
        SCOPED_TRACE(row.Link);
        EXPECT_EQ(zdm::CommandGroupOfLink(row.Link), row.Group);
    }
    OpenWebApp(*w);
    const TAmpWebAppPage* home = Page(0);
    // 8 + 17 + 14 make the home page's 39 items. Its item 0 lies in section 1, under the "Source
    // selections" header.
    EXPECT_EQ(w->ctrlCommandList->Section(0)->count(), 8);
    EXPECT_EQ(w->ctrlCommandList->Section(1)->count(), 17);
    EXPECT_EQ(w->ctrlCommandList->Section(2)->count(), 14);
    EXPECT_EQ(zdm::TCommandIconList::SectionOf(CommandEntry(home->GetItem(0))), w->ctrlCommandList->Section(1));
    EXPECT_TRUE(w->ctrlCommandList->Header(1)->isVisibleTo(w.get()));
    EXPECT_EQ(w->ctrlCommandList->Header(1)->text(), QStringLiteral("Source selections"));
    // Folding a group hides its section.
    w->ctrlCommandList->Header(2)->click();
    EXPECT_FALSE(w->ctrlCommandList->Section(2)->isVisibleTo(w.get()));
    // A page without linked items shows no group headers.
    w->SelectObject(TV());
    EXPECT_FALSE(w->ctrlCommandList->Header(1)->isVisibleTo(w.get()));
    EXPECT_FALSE(w->ctrlCommandList->Header(2)->isVisibleTo(w.get()));
}

// --- drops and pastes ----------------------------------------------------------------------

TEST_F(AmpWebAppWindow, ALibraryIRCommandIsAppendedOrReplacesTheCommandItIsDroppedOn) {
    OpenWebApp(*w);
    w->SelectObject(TV());
    TAmpWebAppPageItem* power = TV()->GetItem(0);
    TTouchPanelImage* icon = power->GetIcon();
    auto volume = LibraryIR(QStringLiteral("Volume"));
    // Dropped on empty space, the library stream becomes a new item, with the document's own
    // stream named "Volume". The new item is selected and the Command frame shows its name.
    Drop(volume.get(), nullptr);
    ASSERT_EQ(TV()->GetItemCount(), 2);
    TAmpWebAppPageItem* added = TV()->GetItem(1);
    auto* stream = qobject_cast<TTouchPanelIRStream*>(added->GetCommand());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Owner(), Doc()) << "the document's own IR stream";
    EXPECT_EQ(stream->GetName(), QStringLiteral("Volume"));
    EXPECT_EQ(w->GetSelectedPageItem(), added) << "the new item is selected";
    EXPECT_TRUE(w->FrameCommand->isVisibleTo(w.get()));
    EXPECT_EQ(w->lblCommandName->text(), QStringLiteral("Volume"));

    auto mute = LibraryIR(QStringLiteral("Mute"));
    // Dropped on "Power", the stream replaces only the command. The icon, the name and the 4
    // repeats stay.
    Drop(mute.get(), CommandEntry(power));
    ASSERT_EQ(TV()->GetItemCount(), 2);
    EXPECT_EQ(power->GetCommand()->GetName(), QStringLiteral("Mute"));
    EXPECT_EQ(power->GetIcon(), icon);
    EXPECT_EQ(power->GetName(), QStringLiteral("Power"));
    EXPECT_EQ(power->GetRepeats(), 4);

    // RS-232 commands are refused with their box and placed nowhere.
    auto rs232 = std::make_unique<TRS232Command>();
    rs232->SetDataString(QStringLiteral("PWR ON"));
    mBoxes->Clear();
    // The RS-232 drop shows exactly one box and adds no item.
    Drop(rs232.get(), nullptr);
    EXPECT_EQ(TV()->GetItemCount(), 2);
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes()[0].text, QStringLiteral("Cannot add RS-232 commands to the project."));
    const int streams = Doc()->GetCommandCount();
    // Dropped on an entry, the RS-232 command adds no stream to the document and leaves "Mute" in
    // place.
    Drop(rs232.get(), CommandEntry(power));
    EXPECT_EQ(Doc()->GetCommandCount(), streams);
    EXPECT_EQ(power->GetCommand()->GetName(), QStringLiteral("Mute"));
}

// A command that makes a new entry (dropped on no entry, or pasted with none
// selected) names it, as the Command box names the command; one dropped on
// an entry keeps that entry's name.
TEST_F(AmpWebAppWindow, ANewEntryForACommandIsNamedAfterTheCommand) {
    OpenWebApp(*w);
    TAmpWebAppPage* page = TV();
    w->SelectObject(page);
    FocusCommandList();
    ASSERT_EQ(w->GetSelectedPageItem(), nullptr);
    TTouchPanelMacro* macro = Doc()->GetMacro(0);
    ASSERT_FALSE(macro->GetName().isEmpty());

    // Pasted with no entry selected.
    macro->CopyToClipboard();
    // With no entry selected, the paste appends an item that carries the macro and takes its name
    // for both the item and the entry's caption.
    ASSERT_TRUE(w->ProcessPasteAction());
    ASSERT_EQ(page->GetItemCount(), 2);
    EXPECT_EQ(page->GetItem(1)->GetCommand(), macro);
    EXPECT_EQ(page->GetItem(1)->GetName(), macro->GetName());
    EXPECT_EQ(CommandEntry(page->GetItem(1))->text(), macro->GetName());

    auto volume = LibraryIR(QStringLiteral("Volume down"));
    const struct {
        const char* what;
        TZDMObject* dropped;
        QString name;
    } drops[] = {
        {"a library IR command", volume.get(), QStringLiteral("Volume down")},
        {"a macro", Doc()->GetMacro(1), Doc()->GetMacro(1)->GetName()},
    };
    for (const auto& d : drops) {
        SCOPED_TRACE(d.what);
        const int count = page->GetItemCount();
        // Each drop on empty space appends an item whose name equals its command's name, the
        // caption and the Command box's label.
        Drop(d.dropped, nullptr);
        ASSERT_EQ(page->GetItemCount(), count + 1);
        TAmpWebAppPageItem* added = page->GetItem(count);
        ASSERT_NE(added->GetCommand(), nullptr);
        EXPECT_EQ(added->GetName(), d.name);
        EXPECT_EQ(added->GetName(), added->GetCommand()->GetName());
        EXPECT_EQ(CommandEntry(added)->text(), d.name) << "the entry's caption";
        EXPECT_EQ(w->lblCommandName->text(), d.name) << "as the Command box says";
    }

    // Dropped on an entry: the command changes, the name stays.
    TAmpWebAppPageItem* power = page->GetItem(0);
    // Dropped on an entry, the macro replaces only the command and the entry keeps the name
    // "Power".
    Drop(macro, CommandEntry(power));
    EXPECT_EQ(power->GetCommand(), macro);
    EXPECT_EQ(power->GetName(), QStringLiteral("Power"));
    // Undo takes the new entry with its name in one step.
    const int count = page->GetItemCount();
    // MaintainUndo before and after the drop closes it as its own step, so one Revert removes the
    // item together with its name.
    MaintainUndo();
    Drop(volume.get(), nullptr);
    ASSERT_EQ(page->GetItemCount(), count + 1);
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(page->GetItemCount(), count);
    testsupport::SaveScreenshot(w.get(), QStringLiteral("AmpWebAppCommandEntriesNamed"));
}

// The example a fresh install offers, as generated: every entry's caption
// fits where the editor writes it, measured in the font the list paints
// with - a fixed entry's function inside its box, every entry's name under
// it, whole (not cut at the box's edges, not shortened).
TEST_F(AmpWebAppWindow, TheExampleEntriesCaptionsFitTheirBoxes) {
    // Loads the example from the content directory that TAVEX_CONTENT_DIR names. The test needs at
    // least two pages.
    QFile file(QStringLiteral(TAVEX_CONTENT_DIR "/Examples/Web app.keycfg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    LoadBytes(*Doc(), file.readAll());
    ASSERT_GE(Doc()->GetPageCount(), 2);
    constexpr int icon = zdm::TCommandIconList::IconSize;
    const QRect cell(0, 0, zdm::TCommandIconList::GridWidth, zdm::TCommandIconList::GridHeight);
    // The box around the icon (its frame included) and the caption's room below it.
    const QRectF box(cell.left() + (cell.width() - icon) / 2 - 2, cell.top(), icon + 4, icon + 4);
    const QRectF label(cell.left(), box.bottom(), cell.width(), cell.bottom() + 1 - box.bottom());
    // The text rectangle must lie wholly within the outer rectangle, edges included.
    const auto inside = [](const QRectF& Outer, const QRectF& Text) {
        return Text.left() >= Outer.left() && Text.right() <= Outer.right() && Text.top() >= Outer.top() &&
               Text.bottom() <= Outer.bottom();
    };
    int fixedEntries = 0, otherEntries = 0;
    for (int p = 0; p < Doc()->GetPageCount(); ++p) {
        TAmpWebAppPage* page = Page(p);
        SCOPED_TRACE(page->GetName().toStdString());
        w->SelectObject(page);
        for (int i = 0; i < page->GetItemCount(); ++i) {
            const TAmpWebAppPageItem* item = page->GetItem(i);
            QListWidgetItem* entry = CommandEntry(item);
            ASSERT_NE(entry, nullptr);
            SCOPED_TRACE(item->GetName().toStdString());
            webapptest::TDrawRecorder device;
            QPainter painter(&device);
            // The painter uses the section viewport's font so the recorded extents match what the
            // list paints.
            painter.setFont(zdm::TCommandIconList::SectionOf(entry)->viewport()->font());
            QStyleOptionViewItem option;
            option.rect = cell;
            option.palette = w->palette();
            w->CommandListDrawItem(w->ctrlCommandList, &painter, option, entry);
            painter.end();
            ASSERT_FALSE(device.Texts.isEmpty());
            // The caption comes last.
            EXPECT_EQ(device.Texts.last(), item->GetName()) << "whole";
            EXPECT_TRUE(inside(label, device.Extents.last())) << "under the box";
            if (!page->GetFixedLayout()) {
                ++otherEntries;
                continue;
            }
            ++fixedEntries;
            // Every text before the caption is a line of the fixed entry's function. Joined with
            // spaces, they must give the entry's LinkageNames entry in full, so a name wrapped
            // over several lines still counts.
            const QStringList lines = device.Texts.mid(0, device.Texts.size() - 1);
            EXPECT_EQ(lines.join(u' '), LinkageNames[size_t(item->GetLink())]) << "every word shown";
            for (int l = 0; l < lines.size(); ++l)
                EXPECT_TRUE(inside(box, device.Extents[l])) << lines[l].toStdString() << " inside the box";
        }
    }
    // Fixed-layout entries must number LinkageCount - 1, and at least one entry must come from a
    // page without a fixed layout.
    EXPECT_EQ(fixedEntries, LinkageCount - 1);
    EXPECT_GT(otherEntries, 0);
    // The sections take their heights from the layout the selection posts.
    w->SelectObject(Page(0));
    QCoreApplication::processEvents();
    testsupport::SaveScreenshot(w.get(), QStringLiteral("AmpWebAppExampleHomePage"));
    w->SelectObject(Page(1));
    QCoreApplication::processEvents();
    testsupport::SaveScreenshot(w.get(), QStringLiteral("AmpWebAppExamplePlayerPage"));
}

// Delivers a drag of Object to the list as Qt does, at Pos of the list's
// viewport, to the widget found there: enter, move, then the drop when both
// were accepted. Returns whether the drop was delivered.
bool DragAndDrop(zdm::TCommandIconList* List, QPoint Pos, QObject* From, TZDMObject* Object) {
    // Coordinates go from the list's viewport to its inner widget and then to the child under Pos;
    // when there is no child, the inner widget takes the drag.
    auto drag = DragOf(From, Object);
    QWidget* inner = List->widget();
    const QPoint inInner = inner->mapFrom(List->viewport(), Pos);
    QWidget* target = inner->childAt(inInner);
    if (!target) target = inner;
    // The sections take drags on their viewports.
    if (auto* section = qobject_cast<zdm::TCommandListSection*>(target->parentWidget())) target = section->viewport();
    const QPoint at = target->mapFrom(inner, inInner);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // An ignored enter or move stops the sequence before the drop. Once both are accepted, the
    // function returns true whether or not the drop itself is accepted.
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, actions, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(at), actions, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return true;
}

TEST_F(AmpWebAppWindow, DropsAnywhereOnTheListAddTheirEntryOrSayWhyNot) {
    OpenWebApp(*w);
    // A new page: no entries, so no section shows; the list still takes the drop.
    auto* page = qobject_cast<TAmpWebAppPage*>(Doc()->AddNewPage(nullptr, false));
    ASSERT_NE(page, nullptr);
    w->SelectObject(page);
    zdm::TCommandIconList* list = w->ctrlCommandList;
    const QPoint middle = list->viewport()->rect().center();
    auto play = LibraryIR(QStringLiteral("Play"));
    EXPECT_TRUE(DragAndDrop(list, middle, mLibraryView, play.get()));
    ASSERT_EQ(page->GetItemCount(), 1);
    EXPECT_EQ(page->GetItem(0)->GetCommand()->GetName(), QStringLiteral("Play"));

    // A gallery button with a picture: its picture becomes the icon of a new
    // entry named after it (below the entries), or of the entry it lands on.
    std::unique_ptr<TPNC_2_8> gallery = MakePanel();
    // The gallery panel is a separate document. Its button shows the 112 by 72 image, so the drop
    // must copy the picture into the web app.
    TTouchPanelImage* face = gallery->AddNewImage();
    face->SetGraphic(SolidImage(112, 72, qRgb(40, 90, 160)));
    face->SetName(QStringLiteral("Pause (large)"));
    auto* galleryPage = qobject_cast<TTouchPanelPage*>(gallery->AddNewPage());
    ASSERT_NE(galleryPage, nullptr);
    TTouchPanelButton* pause = galleryPage->AddNewButton();
    pause->SetName(QStringLiteral("Pause (large)"));
    pause->SetImageReference(ort_UnpressedImage, face);
    const QPoint below(middle.x(), list->viewport()->height() - 4);
    // Four pixels above the bottom lies below the entries. The button becomes a new entry named
    // after it, with an icon that the document holds and whose pixels keep the gallery colour.
    EXPECT_TRUE(DragAndDrop(list, below, mLibraryView, pause));
    ASSERT_EQ(page->GetItemCount(), 2);
    TAmpWebAppPageItem* added = page->GetItem(1);
    EXPECT_EQ(added->GetName(), QStringLiteral("Pause (large)"));
    ASSERT_NE(added->GetIcon(), nullptr);
    EXPECT_EQ(added->GetIcon()->GetContainer(), static_cast<ITouchPanelObjectContainer*>(Doc()))
        << "the document's own copy of the picture";
    EXPECT_EQ(added->GetIcon()->GetGraphic().pixel(5, 5), qRgb(40, 90, 160));
    const QRect first = list->Section(0)->visualItemRect(CommandEntry(page->GetItem(0)));
    // The first entry's rectangle is mapped from its section's viewport to the list's viewport.
    // Dropping the button there sets that entry's icon and keeps its "Play" command, with no box
    // shown.
    const QPoint onFirst = list->Section(0)->viewport()->mapTo(list->viewport(), first.center());
    EXPECT_TRUE(DragAndDrop(list, onFirst, mLibraryView, pause));
    EXPECT_EQ(page->GetItemCount(), 2);
    EXPECT_NE(page->GetItem(0)->GetIcon(), nullptr);
    EXPECT_EQ(page->GetItem(0)->GetCommand()->GetName(), QStringLiteral("Play"));
    EXPECT_TRUE(mBoxes->Boxes().empty());
    testsupport::SaveScreenshot(w.get(), QStringLiteral("AmpWebAppDropsOnANewPage"));

    // Drops the page does not take say why and change nothing.
    std::unique_ptr<TTouchPanelPageItemGroup> group = std::make_unique<TTouchPanelPageItemGroup>();
    group->SetName(QStringLiteral("Transport (large)"));
    TTouchPanelButton* bare = galleryPage->AddNewButton();
    bare->SetName(QStringLiteral("Plain"));
    struct TRefusal {
        const char* Name;
        TAmpWebAppPage* Page;
        TZDMObject* Object;
        const char* Reason;
    };
    const TRefusal refusals[] = {
        {"a group", page, group.get(),
         "A web-app page takes pictures, buttons with a picture, IR commands, macros and entries of other web-app "
         "pages. \"Transport (large)\" is a group of buttons: drop its buttons one at a time."},
        {"a button without a picture", page, bare,
         "A web-app page takes pictures, buttons with a picture, IR commands, macros and entries of other web-app "
         "pages. The button \"Plain\" has no picture."},
        {"a button on a fixed layout", Page(0), pause,
         "This page has a fixed layout: its entries show their functions, not pictures."},
    };
    for (const TRefusal& r : refusals) {
        SCOPED_TRACE(r.Name);
        w->SelectObject(r.Page);
        const QByteArray before = SaveBytes(*Doc());
        mBoxes->Clear();
        // DragAndDrop returns true because the list accepted the enter and the move. The refusal
        // comes only at the drop, with one Information box and a document whose saved bytes are
        // unchanged.
        EXPECT_TRUE(DragAndDrop(list, below, mLibraryView, r.Object));
        ASSERT_EQ(mBoxes->Boxes().size(), 1u);
        EXPECT_EQ(mBoxes->Boxes()[0].text.toStdString(), r.Reason);
        EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Information);
        EXPECT_EQ(SaveBytes(*Doc()), before);
    }
}

TEST_F(AmpWebAppWindow, DroppingAnItemOnALaterOneMovesItBeforeIt) {
    OpenWebApp(*w);
    w->SelectObject(TV());
    TAmpWebAppPageItem* first = TV()->GetItem(0);
    AddItem(TV(), QStringLiteral("B"));
    TAmpWebAppPageItem* third = AddItem(TV(), QStringLiteral("C"));
    w->ctrlCommandList->SelectItem(CommandEntry(first));
    // CommandListStartDrag packs the selected entry. Dropping it on "C" at index 2 puts it just
    // before "C": index 1, with the count still 3.
    std::unique_ptr<QMimeData> data(w->CommandListStartDrag(w->ctrlCommandList));
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(w->CommandListDragOver(w->ctrlCommandList, data.get(), CommandEntry(third)));
    w->CommandListDragDrop(w->ctrlCommandList, data.get(), CommandEntry(third));
    EXPECT_EQ(first->GetIndex(), 1);
    EXPECT_EQ(TV()->GetItemCount(), 3) << "a move, not a copy";
    EXPECT_EQ(w->ctrlCommandList->Section(0)->item(1)->text(), QStringLiteral("Power"));
    // Rename edits the selected entry's caption; the item keeps the trimmed name.
    w->ActionRenameUpdate();
    EXPECT_TRUE(w->ActionRename->isVisible());
    EXPECT_EQ(w->ActionRename->shortcut(), QKeySequence(Qt::Key_F2));
    w->ActionRename->trigger();
    EXPECT_TRUE(w->ctrlCommandList->Editing());
    w->ctrlCommandListEdited(CommandEntry(first), QStringLiteral("  Power on "));
    EXPECT_EQ(first->GetName(), QStringLiteral("Power on"));
    EXPECT_EQ(CommandEntry(first)->text(), QStringLiteral("Power on"));
    // Nothing selected: no drag, no rename.
    w->ctrlCommandList->SelectItem(nullptr);
    // With no selection, StartDrag returns null and Rename is hidden.
    EXPECT_EQ(w->CommandListStartDrag(w->ctrlCommandList), nullptr);
    w->ActionRenameUpdate();
    EXPECT_FALSE(w->ActionRename->isVisible());
}

TEST_F(AmpWebAppWindow, AnItemFromAnotherWindowBecomesThisDocumentsCopyAndOutlivesThatWindow) {
    OpenWebApp(*w);
    w->SelectObject(TV());
    other = std::make_unique<TfrmAmpWebAppDesigner>();
    OpenWebApp(*other, 500);
    auto* otherTV = qobject_cast<TAmpWebAppPage*>(other->Document()->GetPage(1));
    TAmpWebAppPageItem* source = otherTV->GetItem(0);
    ASSERT_TRUE(source->GetCommand() && source->GetIcon());
    // The foreign item dropped on TV's first entry is inserted as a new item at index 0 rather
    // than replacing it, making the count 2.
    Drop(source, CommandEntry(TV()->GetItem(0)), other->ctrlCommandList);
    ASSERT_EQ(TV()->GetItemCount(), 2);
    TAmpWebAppPageItem* copy = TV()->GetItem(0);
    EXPECT_EQ(copy->GetName(), QStringLiteral("Power"));
    EXPECT_EQ(copy->GetRepeats(), 4);
    ASSERT_NE(copy->GetCommand(), nullptr);
    ASSERT_NE(copy->GetIcon(), nullptr);
    // The copy's command and icon are new objects held by this document, not the other window's.
    EXPECT_NE(copy->GetCommand(), source->GetCommand());
    EXPECT_EQ(copy->GetCommand()->GetContainer(), static_cast<ITouchPanelObjectContainer*>(Doc()));
    EXPECT_EQ(copy->GetIcon()->GetContainer(), static_cast<ITouchPanelObjectContainer*>(Doc()));
    const QString commandGUID = copy->GetCommand()->GetGUIDString();
    const QString iconGUID = copy->GetIcon()->GetGUIDString();

    other->Document()->SetNeedsSaving(false);
    // The other window is destroyed before the save and reload. Every item still has its command
    // and icon, and the copied item's GUIDs match those recorded before.
    other.reset();
    TAmpWebApp reloaded;
    LoadBytes(reloaded, SaveBytes(*Doc()));
    auto* page = qobject_cast<TAmpWebAppPage*>(reloaded.GetPage(1));
    ASSERT_EQ(page->GetItemCount(), 2);
    for (int i = 0; i < page->GetItemCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(page->GetItem(i)->GetCommand(), nullptr);
        EXPECT_NE(page->GetItem(i)->GetIcon(), nullptr);
    }
    EXPECT_EQ(page->GetItem(0)->GetCommand()->GetGUIDString(), commandGUID);
    EXPECT_EQ(page->GetItem(0)->GetIcon()->GetGUIDString(), iconGUID);
}

TEST_F(AmpWebAppWindow, PastesMakeItemsFromImagesCommandsAndItems) {
    OpenWebApp(*w);
    w->SelectObject(TV());
    FocusCommandList();
    TTouchPanelImage* image = Doc()->GetImage(1);
    image->CopyToClipboard();
    ASSERT_TRUE(w->CanProcessPasteAction());
    // A pasted image makes an item with that very image as its icon and no command.
    ASSERT_TRUE(w->ProcessPasteAction());
    ASSERT_EQ(TV()->GetItemCount(), 2);
    EXPECT_EQ(TV()->GetItem(1)->GetIcon(), image);
    EXPECT_EQ(TV()->GetItem(1)->GetCommand(), nullptr);

    // A copied item is appended and moved to the selected entry's place.
    TAmpWebAppPageItem* power = TV()->GetItem(0);
    power->CopyToClipboard();
    w->ctrlCommandList->SelectItem(CommandEntry(power));
    // The copied item is appended and moved to the selected entry's place, so the copy is at index
    // 0 and "Power" moves to index 1. Both share one command, because the copy came from the same
    // document.
    ASSERT_TRUE(w->ProcessPasteAction());
    ASSERT_EQ(TV()->GetItemCount(), 3);
    EXPECT_EQ(TV()->GetItem(0)->GetName(), QStringLiteral("Power"));
    EXPECT_EQ(TV()->GetItem(0)->GetCommand(), power->GetCommand());
    EXPECT_EQ(power->GetIndex(), 1);

    // Copy in the page editor copies the selected item; the clipboard keeps
    // its own copy of the icon, and a paste links the document's own again.
    w->ctrlCommandList->SelectItem(CommandEntry(TV()->GetItem(2)));
    // Copy puts a TAmpWebAppPageItem on the clipboard with an icon of its own that carries the
    // image's GUID. The paste links the document's image again, so the new item at index 2 uses
    // that image.
    EXPECT_TRUE(w->CanProcessEditAction());
    EXPECT_TRUE(w->ProcessCopyAction());
    auto* copied = qobject_cast<TAmpWebAppPageItem*>(GetClipboardObject());
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->GetIcon(), nullptr);
    EXPECT_EQ(copied->GetIcon()->GetGUID(), image->GetGUID());
    ASSERT_TRUE(w->ProcessPasteAction());
    ASSERT_EQ(TV()->GetItemCount(), 4);
    EXPECT_EQ(TV()->GetItem(2)->GetIcon(), image);
}

TEST_F(AmpWebAppWindow, EditTextMakesTheIconATextImageOfTheDocument) {
    OpenWebApp(*w);
    w->SelectObject(TV());
    TAmpWebAppPageItem* power = TV()->GetItem(0);
    w->ctrlCommandList->SelectItem(CommandEntry(power));
    auto dialog = std::make_unique<zdm::TfrmTextImage>();
    // The text image dialog is assigned to zdm::frmTextImage for the test and set back to null
    // afterwards.
    zdm::frmTextImage = dialog.get();
    int runs = 0;
    // The runner shows the dialog, types "Play", clicks OK and returns the result that OK set,
    // starting from Rejected.
    platform::SetModalRunner([&](QDialog& d) {
        ++runs;
        d.setResult(QDialog::Rejected);
        d.show();
        testsupport::FindControl<QTextEdit>(&d, "txtImageText")->setPlainText(QStringLiteral("Play"));
        testsupport::FindControl<QPushButton>(&d, "btnOK")->click();
        const int result = d.result();
        d.hide();
        return result;
    });
    w->mnuPopupEditTextClick();
    platform::SetModalRunner({});
    zdm::frmTextImage = nullptr;
    EXPECT_EQ(runs, 1);
    // The icon becomes a TTouchPanelTextImage held by the document, and the entry gets an image
    // index for it.
    auto* text = qobject_cast<TTouchPanelTextImage*>(power->GetIcon());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), QStringLiteral("Play"));
    EXPECT_EQ(text->GetContainer(), static_cast<ITouchPanelObjectContainer*>(Doc()));
    EXPECT_GE(w->EntryImageIndex(CommandEntry(power)), 0) << "the entry shows the new icon";
}

// --- repeats, thumbnails, menu ---------------------------------------------------------------

TEST_F(AmpWebAppWindow, RepeatsAreTypedForIRCommandsOnlyAndKept0To15) {
    OpenWebApp(*w);
    w->SelectObject(TV());
    TAmpWebAppPageItem* power = TV()->GetItem(0);
    w->ctrlCommandList->SelectItem(CommandEntry(power));
    EXPECT_TRUE(w->FrameCommand->isVisibleTo(w.get()));
    // Power's fixture command is a macro, so the repeats edit and its label are hidden and the
    // category label is empty.
    EXPECT_FALSE(w->txtCommandRepeats->isVisibleTo(w.get())) << "a macro has no repeats";
    EXPECT_FALSE(w->lblCommandRepeats->isVisibleTo(w.get()));
    EXPECT_EQ(w->lblCommandCategory->text(), QString());

    auto ir = LibraryIR(QStringLiteral("Power"));
    // Replacing the command with an IR stream shows the repeats edit, which keeps the 4 the item
    // already had.
    Drop(ir.get(), CommandEntry(power));
    w->ctrlCommandList->SelectItem(CommandEntry(power));
    ASSERT_TRUE(w->txtCommandRepeats->isVisibleTo(w.get()));
    EXPECT_EQ(w->txtCommandRepeats->text(), QStringLiteral("4"));
    struct Row {
        const char* Typed;
        int Stored;
    };
    // Worked values: "7" stores 7, "abc" stores 0, and "99" stores 15, the top of the range. Each
    // time the edit shows the stored value.
    for (const Row& row : {Row{"7", 7}, Row{"abc", 0}, Row{"99", 15}}) {
        SCOPED_TRACE(row.Typed);
        w->txtCommandRepeats->clear();
        QTest::keyClicks(w->txtCommandRepeats, QString::fromLatin1(row.Typed));
        EXPECT_EQ(power->GetRepeats(), row.Stored);
        EXPECT_EQ(w->txtCommandRepeats->text(), QString::number(row.Stored));
    }
    // The arrows step the same value.
    w->UpDownCommandRepeats->stepDown();
    EXPECT_EQ(power->GetRepeats(), 14);

    // Clear command takes the command away; the frame stays with empty texts.
    w->mnuPopupClearCommandClick();
    EXPECT_EQ(power->GetCommand(), nullptr);
    EXPECT_EQ(w->lblCommandName->text(), QString());
    EXPECT_FALSE(w->txtCommandRepeats->isVisibleTo(w.get()));
    // Without a selected entry, the popup hides Edit text and the Command frame is hidden.
    w->PopupMenuEditPopup();
    EXPECT_TRUE(w->mnuPopupEditText->isVisible());
    w->ctrlCommandList->SelectItem(nullptr);
    w->PopupMenuEditPopup();
    EXPECT_FALSE(w->mnuPopupEditText->isVisible());
    EXPECT_FALSE(w->FrameCommand->isVisibleTo(w.get()));
}

TEST_F(AmpWebAppWindow, ThumbnailsAre64PixelsOnAContrastingGroundAndCached) {
    OpenWebApp(*w);
    TTouchPanelImage* light = Doc()->AddNewImage();
    // A light image gets a 0x404040 ground, while the dark one gets the section palette's Base
    // colour.
    light->SetGraphic(SolidImage(20, 10, qRgb(0xF0, 0xF0, 0xF0)));
    TTouchPanelImage* dark = Doc()->AddNewImage();
    dark->SetGraphic(SolidImage(10, 10, qRgb(0x10, 0x10, 0x20)));
    TAmpWebAppPageItem* a = AddItem(TV(), QStringLiteral("Light"));
    a->SetIcon(light);
    AddItem(TV(), QStringLiteral("Dark"))->SetIcon(dark);
    w->SelectObject(TV());
    const QImage thumb = light->GetThumbnail();
    ASSERT_EQ(thumb.size(), QSize(64, 64));
    EXPECT_EQ(thumb.pixel(0, 0) & 0xFFFFFF, 0x404040u);
    EXPECT_EQ(thumb.pixel(32, 32) & 0xFFFFFF, 0xF0F0F0u);
    // Worked: (64 - 20) / 2 = 22, so columns 0 to 21 are ground and column 21 is still 0x404040.
    EXPECT_EQ(thumb.pixel(21, 32) & 0xFFFFFF, 0x404040u) << "centred: 22 px left free";
    EXPECT_EQ(dark->GetThumbnail().pixel(0, 0) & 0xFFFFFF,
              w->ctrlCommandList->Section(0)->palette().color(QPalette::Base).rgb() & 0xFFFFFF);
    // The icon list holds Power's, Light's and Dark's icons, so Light's entry uses index 1.
    EXPECT_EQ(w->CommandIcons().size(), 3) << "Power, Light, Dark";
    EXPECT_EQ(w->EntryImageIndex(CommandEntry(a)), 1);

    // The thumbnail's cacheKey is unchanged after leaving the page and coming back, and the entry
    // keeps index 1.
    const qint64 key = light->GetThumbnail().cacheKey();
    w->SelectObject(Page(0));
    w->SelectObject(TV());
    EXPECT_EQ(light->GetThumbnail().cacheKey(), key) << "the second fill takes the cached thumbnail";
    EXPECT_EQ(w->EntryImageIndex(CommandEntry(a)), 1);

    // Entries without an icon say so.
    AddItem(TV(), QStringLiteral("Bare"));
    webapptest::TDrawRecorder device;
    QPainter painter(&device);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, zdm::TCommandIconList::GridWidth, zdm::TCommandIconList::GridHeight);
    option.palette = w->palette();
    // Item 3 is "Bare", which has no icon: the drawing shows "(no icon)" and its name.
    w->CommandListDrawItem(w->ctrlCommandList, &painter, option, CommandEntry(TV()->GetItem(3)));
    EXPECT_TRUE(device.Texts.contains(QStringLiteral("(no icon)")));
    EXPECT_TRUE(device.Texts.contains(QStringLiteral("Bare")));
    device.Texts.clear();
    // An entry with an icon paints one pixmap and only its caption as text.
    w->CommandListDrawItem(w->ctrlCommandList, &painter, option, CommandEntry(a));
    EXPECT_EQ(device.Pixmaps, 1);
    EXPECT_EQ(device.Texts, QStringList{QStringLiteral("Light")});
}

TEST_F(AmpWebAppWindow, ScreenshotOfAPageWithItemsInAllThreeGroups) {
    OpenWebApp(*w);
    TAmpWebAppPage* page = TV();
    TTouchPanelImage* light = Doc()->AddNewImage();
    light->SetGraphic(SolidImage(40, 30, qRgb(0xE0, 0xE8, 0xF0)));
    // Links 2 and 17 go to group 1 and link 18 to group 2. Link 32 and the unlinked "Power" go to
    // group 0, so all three sections show.
    AddItem(page, QStringLiteral("Select S2"), 2)->SetIcon(light);
    AddItem(page, QStringLiteral("Media"), 17);
    AddItem(page, QStringLiteral("Preset 1"), 18)->SetIcon(Doc()->GetImage(0));
    AddItem(page, QStringLiteral("Volume up"), 32);
    w->SelectObject(page);
    w->ctrlCommandList->SelectItem(CommandEntry(page->GetItem(0)));
    for (int group = 0; group < 3; ++group) EXPECT_TRUE(w->ctrlCommandList->Section(group)->isVisibleTo(w.get()));
    EXPECT_TRUE(testsupport::SaveScreenshot(w.get(), QStringLiteral("webapp-designer")));
}

#include "AmpWebAppDesignerTests.moc"
