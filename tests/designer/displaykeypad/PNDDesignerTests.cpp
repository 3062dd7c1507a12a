// The display-keypad designer window on the panel package: the resource list
// in step with the document, the password check at load, the applet menus,
// the Edit actions, and drops on the resource list.
#include "designer/macroeditor/MacroEditor.h"
#include "designer/macroeditor/PasswordDlg.h"
#include "designer/mainwindow/DeviceProperties.h"
#include "model/IRDatabase.h"
#include "model/RS232Commands.h"
#include "model/ZDMUndo.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/widgets/AppletPropertiesFrame.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/designer/displaykeypad/PNDTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <algorithm>

using namespace pndtest;
using webapptest::DragOf;
using zdm::TfrmPNDDesigner;

namespace {

// A display keypad with two pages (the first the home page), a macro, a
// display-keypad applet and a device.
std::unique_ptr<TPND> MakeSmallPND() {
    // Init runs before anything is added. The pages, macro, applet and device are then added in a
    // fixed order, so tests can rely on page 0 being "Main" (the home page), page 1 being "Rooms",
    // and each other group holding a single entry at index 0.
    auto pnd = std::make_unique<TPND>();
    pnd->Init();
    // The suspension object lives to the end of the function, so it covers every addition and
    // every SetNameField call below, but not the final SetNeedsSaving call.
    TUndoSuspension suspension;
    // AddNewPage returns the base page type. The cast is needed to reach SetHomePage, and
    // qobject_cast would give null if the document made some other kind of page.
    auto* home = qobject_cast<TPNDPage*>(pnd->AddNewPage());
    home->SetNameField(QStringLiteral("Main"));
    home->SetHomePage(true);
    pnd->AddNewPage()->SetNameField(QStringLiteral("Rooms"));
    pnd->AddNewMacro()->SetNameField(QStringLiteral("Evening"));
    pnd->AddNewApplet(TZetaApplet::StaticClass())->SetNameField(QStringLiteral("Zeta 1"));
    pnd->AddNewDevice()->SetNameField(QStringLiteral("Amp"));
    // The document is cleared of its unsaved mark last, after every change. A document saved from
    // here therefore carries no pending edits.
    pnd->SetNeedsSaving(false);
    return pnd;
}

} // namespace

// Each test in this fixture reaches the small document through a save and load round trip. The
// window's document then holds its own objects, read as from a file, and never the objects
// MakeSmallPND built.
class PNDDesignerSync : public PNDWindowFixture {
protected:
    // OpenSmall builds a fresh small document, serialises it and loads the bytes into the window's
    // document, following the same path as opening a file. Page casts the window document's page
    // at Index and yields null for any page that is not a TPNDPage.
    void OpenSmall() { LoadBytes(*Doc(), SaveBytes(*MakeSmallPND())); }
    TPNDPage* Page(int Index) const { return qobject_cast<TPNDPage*>(Doc()->GetPage(Index)); }
};

// One load must fill all five groups at once. Pages holds two entries, Macros, Applets and Devices
// hold one each, and Extras holds only the settings object.
TEST_F(PNDDesignerSync, OneReportFillsTheFiveGroupsWithTheirIcons) {
    OpenSmall();
    EXPECT_EQ(GroupCaptions(TfrmPNDDesigner::PagesGroup), QStringList({"Main", "Rooms"}));
    // The image indexes are compared as bare numbers. The only point checked beyond the values
    // themselves is that the home page and an ordinary page get different indexes, in page order.
    EXPECT_EQ(GroupImages(TfrmPNDDesigner::PagesGroup), QList<int>({10, 6})) << "home page, other page";
    EXPECT_EQ(GroupImages(TfrmPNDDesigner::MacrosGroup), QList<int>({9}));
    EXPECT_EQ(GroupImages(TfrmPNDDesigner::AppletsGroup), QList<int>({21}));
    EXPECT_EQ(GroupImages(TfrmPNDDesigner::DevicesGroup), QList<int>({12}));
    EXPECT_EQ(GroupImages(TfrmPNDDesigner::ExtrasGroup), QList<int>({7}));

    // Each group under its header, which no one can select.
    QStringList rows;
    // Walks every row in list order and skips hidden rows, so only what the user sees is
    // collected. Each header row must also lack the selectable flag.
    for (int i = 0; i < w->ListViewResources->count(); ++i) {
        QListWidgetItem* row = w->ListViewResources->item(i);
        if (row->isHidden()) continue;
        rows << row->text();
        if (zdm::TResourceList::IsHeader(row)) {
            EXPECT_FALSE(row->flags() & Qt::ItemIsSelectable) << row->text().toStdString();
        }
    }
    // The expected order puts every group header right before its members. The Extras row's
    // caption is read from the settings object itself, so the check does not depend on what that
    // name is.
    EXPECT_EQ(rows, QStringList({"Pages", "Main", "Rooms", "Macros", "Evening", "Applets", "Zeta 1", "Devices", "Amp",
                                 "Extras", Doc()->GetSettings()->GetName()}));
    // The settings entry cannot be renamed in place, while an ordinary page's entry can.
    EXPECT_FALSE(Entry(Doc()->GetSettings())->flags() & Qt::ItemIsEditable) << "the settings keep their name";
    EXPECT_TRUE(Entry(Page(1))->flags() & Qt::ItemIsEditable);
    // Right after a load, the window selects page 0, which here is also the home page, and
    // switches the properties area to the page designer.
    EXPECT_EQ(w->GetSelectedObject(), Page(0)) << "a loaded document shows its home page";
    EXPECT_EQ(w->PropertiesPanel(), TfrmPNDDesigner::PageDesigner);
}

// Spies on itemChanged to show that a rename updates a single row in place rather than rebuilding
// the list, and that changes made while the window fills its controls are caught up later.
TEST_F(PNDDesignerSync, ARenameTouchesOnlyItsEntryAndAReportDuringAFillWaitsForTheNext) {
    OpenSmall();
    QSignalSpy changed(w->ListViewResources, &QListWidget::itemChanged);
    Page(1)->SetName(QStringLiteral("Kitchen"));
    // Exactly one itemChanged emission is expected, and it must belong to the renamed page's row.
    // A rebuild of the list would emit for other rows, or replace the items.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QListWidgetItem*>(), Entry(Page(1)));
    EXPECT_EQ(Entry(Page(1))->text(), QStringLiteral("Kitchen"));

    {
        // A change while the window fills its controls is not looked at...
        TfrmPNDDesigner::TUpdating filling(w.get());
        // While the TUpdating guard is alive, both the rename and the added macro reach the model,
        // but the list ignores the reports. After the guard's scope ends, the group still reads
        // only "Evening".
        Doc()->GetMacro(0)->SetName(QStringLiteral("Night"));
        Doc()->AddNewMacro()->SetName(QStringLiteral("Morning"));
    }
    EXPECT_EQ(GroupCaptions(TfrmPNDDesigner::MacrosGroup), QStringList({"Evening"}));
    // ...and the next report catches up, the change flags being still set.
    Page(0)->SetName(QStringLiteral("Home"));
    EXPECT_EQ(GroupCaptions(TfrmPNDDesigner::MacrosGroup), QStringList({"Night", "Morning"}));
    EXPECT_EQ(GroupCaptions(TfrmPNDDesigner::PagesGroup), QStringList({"Home", "Kitchen"}));
}

// Deleting the selected page must drop the selection and the panel, and a Move must reorder the
// list to match the new indexes.
TEST_F(PNDDesignerSync, DeletingTheSelectedPageSelectsNothingAndAMovedResourceResorts) {
    OpenSmall();
    w->SelectObject(Page(1));
    ASSERT_EQ(w->PropertiesPanel(), TfrmPNDDesigner::PageDesigner);
    // Page 1 is the selected object here. After the delete, the window selects nothing, shows no
    // properties panel, and leaves no row highlighted.
    Page(1)->Delete();
    EXPECT_EQ(w->GetSelectedObject(), nullptr);
    EXPECT_EQ(w->PropertiesPanel(), TfrmPNDDesigner::NoProperties);
    EXPECT_TRUE(w->ListViewResources->selectedItems().isEmpty());
    EXPECT_EQ(GroupCaptions(TfrmPNDDesigner::PagesGroup), QStringList({"Main"}));

    // Only "Main" is left, so new page "B" goes to index 1. Move(0) then puts it first, and the
    // list reads B, Main, which shows that the list follows indexes rather than names.
    Doc()->AddNewPage()->SetName(QStringLiteral("B"));
    Doc()->GetPage(1)->Move(0);
    EXPECT_EQ(GroupCaptions(TfrmPNDDesigner::PagesGroup), QStringList({"B", "Main"})) << "list order follows indexes";

    // A device's tool window closes with its device.
    TTouchPanelDevice* device = Doc()->GetDevice(0);
    // Opens the device's tool window directly. A double-click on the device's row must then reuse
    // that window, so the count stays at one.
    w->ShowDeviceToolWindow(device);
    ASSERT_EQ(zdm::TfrmDevicesToolWindow::WindowsOf(w.get()).size(), 1);
    w->ListViewResources->setCurrentItem(Entry(device));
    w->ListViewResourcesDblClick();
    EXPECT_EQ(zdm::TfrmDevicesToolWindow::WindowsOf(w.get()).size(), 1) << "no second window for the device";
    device->Delete();
    // The tool window closes some time after its device is deleted rather than at once, so the
    // test polls for up to five seconds.
    EXPECT_TRUE(testsupport::WaitFor([&] { return zdm::TfrmDevicesToolWindow::WindowsOf(w.get()).isEmpty(); }, 5000));
}

// A double-click moves a device out of the properties panel and into its own tool window. A later
// single click on its row must not bring it back into the panel while that window is open.
TEST_F(PNDDesignerSync, ADeviceWithItsOwnWindowIsNotShownInTheDevicePanel) {
    OpenSmall();
    TTouchPanelDevice* device = Doc()->GetDevice(0);
    w->SelectObject(device);
    ASSERT_EQ(w->PropertiesPanel(), TfrmPNDDesigner::DeviceProperties);
    w->ListViewResources->setCurrentItem(Entry(device));
    w->ListViewResourcesDblClick();
    EXPECT_EQ(w->GetSelectedObject(), nullptr) << "the double-clicked device leaves the panel";
    ASSERT_EQ(zdm::TfrmDevicesToolWindow::WindowsOf(w.get()).size(), 1);
    EXPECT_EQ(zdm::TfrmDevicesToolWindow::WindowsOf(w.get()).first()->GetDevice(), device);

    // The row is made current and selected, just as a real click would leave it, before the click
    // handler runs. The handler still leaves nothing selected and no device panel.
    w->ListViewResources->setCurrentItem(Entry(device));
    Entry(device)->setSelected(true);
    w->ListViewResourcesClick();
    EXPECT_EQ(w->GetSelectedObject(), nullptr);
    EXPECT_NE(w->PropertiesPanel(), TfrmPNDDesigner::DeviceProperties);
}

// --- password --------------------------------------------------------------------------

class PNDDesignerPassword : public PNDWindowFixture {
protected:
    // Puts back the modal runner that was captured when the fixture was built, so later tests do
    // not get this fixture's scripted answers to dialogs.
    void TearDown() override {
        platform::SetModalRunner(mPreviousRunner);
        PNDWindowFixture::TearDown();
    }
    // Answers the password prompt: Accept with Entry, or cancel.
    void AnswerPrompt(bool Accept, const QString& Entry) {
        // Replaces the running of every modal dialog. The runner counts each call and answers any
        // dialog that is not a password prompt with Rejected. For a password prompt it types Entry
        // into the field, then returns Accepted or Rejected.
        platform::SetModalRunner([this, Accept, Entry](QDialog& Dialog) {
            ++mPrompts;
            auto* prompt = qobject_cast<TPasswordDlg*>(&Dialog);
            if (!prompt) return int(QDialog::Rejected);
            prompt->Password->setText(Entry);
            return int(Accept ? QDialog::Accepted : QDialog::Rejected);
        });
    }

    // Initialised when the fixture is constructed, so it holds the runner in place before any
    // AnswerPrompt call replaces it.
    platform::ModalRunner mPreviousRunner = platform::GetModalRunner();
    int mPrompts = 0;
};

TEST_F(PNDDesignerPassword, TheEntryIsCheckedAgainstTheSaltedHash) {
    const QString password = QStringLiteral("Sesame-42");
    auto protectedPND = MakeSmallPND();
    {
        TUndoSuspension suspension;
        // Only the hash made by the static CreatePasswordHash is stored in the settings. The
        // suspension covers just this one change.
        protectedPND->GetPNDSettings()->SetPasswordHash(TTouchPanelSettings::CreatePasswordHash(password));
    }
    const QByteArray protectedBytes = SaveBytes(*protectedPND);
    // Checks the premise of the cases: the plain password's bytes must not appear anywhere in the
    // saved file.
    ASSERT_FALSE(protectedBytes.contains(password.toUtf8())) << "the file holds only the hash";
    const QByteArray openBytes = SaveBytes(*MakeSmallPND());

    // Prompts is how many times the runner must be called. Refused is whether the error box must
    // appear. Kept is whether the loaded file survives with both of its pages.
    struct TCase {
        const char* Name;
        bool Protected;
        bool Accept;
        QString Entry;
        int Prompts;
        bool Refused;
        bool Kept;
    };
    // "wrong" differs from the password only in the case of one letter, so the check is
    // case-sensitive. An accepted empty entry is refused with a box, and a cancelled prompt
    // discards the file with no box at all.
    const TCase cases[] = {
        {"no password", false, true, {}, 0, false, true},
        {"cancelled", true, false, password, 1, false, false},
        {"wrong", true, true, QStringLiteral("sesame-42"), 1, true, false},
        {"empty entry", true, true, {}, 1, true, false},
        {"right", true, true, password, 1, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from a cleared document, a zeroed prompt counter, a new runner and a
        // new answerer, so no prompt or box from one case leaks into the next.
        Doc()->Clear();
        mPrompts = 0;
        AnswerPrompt(c.Accept, c.Entry);
        platform::RecordingAnswerer boxes;
        LoadBytes(*Doc(), c.Protected ? protectedBytes : openBytes);
        EXPECT_EQ(mPrompts, c.Prompts);
        if (c.Refused) {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Password incorrect"));
            EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Password"));
            EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Error);
        } else {
            EXPECT_TRUE(boxes.Boxes().empty());
        }
        // A refused file leaves a new configuration: its home page alone, shown.
        EXPECT_EQ(Doc()->GetPageCount(), c.Kept ? 2 : 1);
        EXPECT_EQ(GroupCaptions(TfrmPNDDesigner::PagesGroup).size(), c.Kept ? 2 : 1);
        EXPECT_EQ(w->GetSelectedObject(), c.Kept ? Doc()->GetPage(0) : Doc()->GetHomePage());
        if (!c.Kept) {
            EXPECT_EQ(Doc()->GetPage(0)->GetName(), QStringLiteral("Home"));
        }
    }
}

// --- applets --------------------------------------------------------------------------------

TEST_F(PNDWindowFixture, AppletMenusListShownDisplayKeypadAppletsAndANewOneShowsItsInformation) {
    // Collects the captions of a menu's actions in menu order, separators included.
    const auto captions = [](QMenu* Menu) {
        QStringList texts;
        for (QAction* a : Menu->actions()) texts << a->text();
        return texts;
    };
    // The test's two classes among the package's own display-keypad applets,
    // sorted by name without regard to case.
    const QStringList menu = captions(w->NewAppletMenu);
    EXPECT_TRUE(menu.contains("alpha") && menu.contains("Zeta"));
    QStringList sorted = menu;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(menu, sorted);
    // The popup menu's add-applet submenu must offer the same entries in the same order as the
    // main menu.
    EXPECT_EQ(captions(w->mnuPopupAddNewApplet), menu);

    // The document is cleared so that the applet added next is the only one and sits at index 0.
    Doc()->Clear();
    QAction* zeta = w->NewAppletMenu->actions().at(menu.indexOf("Zeta"));
    platform::RecordingAnswerer boxes;
    // Triggering the Zeta entry adds a TZetaApplet. Its information text appears in an Information
    // box, captioned from the class name because the new applet has no name. The applet is
    // selected, and the applet panel shows a visible frame.
    zeta->trigger();
    ASSERT_EQ(Doc()->GetAppletCount(), 1);
    TTouchPanelApplet* applet = Doc()->GetApplet(0);
    EXPECT_TRUE(qobject_cast<TZetaApplet*>(applet));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Connect the zeta box to port 2."));
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Zeta applet information")) << "an unnamed applet: its class's name";
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Information);
    EXPECT_EQ(w->GetSelectedObject(), applet);
    EXPECT_EQ(w->PropertiesPanel(), TfrmPNDDesigner::AppletProperties);
    ASSERT_NE(w->AppletPropertyEditor(), nullptr) << "the base's frame";
    EXPECT_TRUE(w->AppletPropertyEditor()->GetFrame()->isVisible());

    // An applet without information: no box; the same frame class is reused.
    QWidget* frame = w->AppletPropertyEditor()->GetFrame();
    // The first menu entry adds an applet that has no information text, so the box count stays at
    // one. The editor keeps the same frame widget instead of making a new one.
    w->NewAppletMenu->actions().at(0)->trigger();
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(w->AppletPropertyEditor()->GetFrame(), frame);
    // Selecting nothing hides the frame, and the frame pointer stays usable for the check.
    w->SelectObject(nullptr);
    EXPECT_FALSE(frame->isVisible());
}

// --- edit actions ------------------------------------------------------------------------------

class PNDDesignerEdit : public PNDWindowFixture {
protected:
    // mSource and the window's document are each built from MakePND. The window's copy comes
    // through save and load, so objects taken from mSource belong to a different document. The
    // window must be active for the focus-based routing of edit actions.
    void SetUp() override {
        PNDWindowFixture::SetUp();
        mSource = MakePND();
        LoadBytes(*Doc(), SaveBytes(*MakePND()));
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    // The clipboard object is released before mSource is destroyed, since the tests put mSource's
    // own objects on the clipboard.
    void TearDown() override {
        ReleaseClipboardObject();
        mSource.reset();
        PNDWindowFixture::TearDown();
    }
    std::unique_ptr<TPND> mSource;
};

// Pairs each kind of resource with each of three focus states and checks whether Paste is offered
// and what it does.
TEST_F(PNDDesignerEdit, PasteFollowsTheFocusAndTheClipboardObject) {
    TUndoSuspension quiet;
    TTouchPanelApplet* applet = mSource->AddNewApplet(TAlphaApplet::StaticClass());
    TTouchPanelDevice* device = mSource->AddNewDevice();
    device->SetNameField(QStringLiteral("Tuner"));
    struct TObject {
        const char* Name;
        TTouchPanelStoredObject* Object;
    };
    const TObject objects[] = {
        {"page", mSource->GetPage(1)}, {"macro", mSource->GetMacro(0)}, {"applet", applet},
        {"device", device},           {"image", mSource->GetImage(0)},
    };
    // List means the resource list has focus. Background means the window has focus and the edit
    // popup was opened on the background image. Elsewhere means the window has focus with no such
    // popup.
    enum TFocus { List, Background, Elsewhere };
    for (TFocus focus : {List, Background, Elsewhere})
        for (const TObject& o : objects) {
            SCOPED_TRACE(std::string(o.Name) + (focus == List ? " on the list" : focus == Background ? " on the background" : " elsewhere"));
            // The flag is set on each pass, so a Background pass does not leave it set for the
            // List or Elsewhere passes that follow.
            w->SetEditPopupOnBackground(focus == Background);
            if (focus == List) {
                w->ListViewResources->setFocus();
                ASSERT_TRUE(testsupport::WaitFor([&] { return w->ListViewResources->hasFocus(); }, 2000));
            } else {
                w->setFocus();
                ASSERT_TRUE(testsupport::WaitFor([&] { return !w->ListViewResources->hasFocus(); }, 2000));
            }
            o.Object->CopyToClipboard();
            const bool isImage = qobject_cast<TTouchPanelImage*>(o.Object);
            // Paste is offered with the list focused for any non-image object, and on the
            // background only for an image. Elsewhere it is never offered. For example, a page on
            // the background gives false, and an image with list focus gives false.
            const bool expected = focus == List ? !isImage : focus == Background && isImage;
            EXPECT_EQ(w->CanProcessPasteAction(), expected);
            // Resources are counted before the paste so that a refused paste, or one on the
            // background, can be shown to add nothing to the four groups.
            const int resources = Doc()->GetPageCount() + Doc()->GetMacroCount() + Doc()->GetAppletCount() +
                                  Doc()->GetDeviceCount();
            TZDMObject* selected = w->GetSelectedObject();
            TTouchPanelImage* background = Doc()->GetPNDSettings()->GetBackgroundImage();
            platform::RecordingAnswerer boxes;
            EXPECT_EQ(w->ProcessPasteAction(), expected);
            // A list paste adds a copy of the same class and selects it. In-place renaming then
            // starts for every kind except devices.
            if (focus == List && expected) {
                ASSERT_NE(w->GetSelectedObject(), selected);
                EXPECT_EQ(w->GetSelectedObject()->GetClass(), o.Object->GetClass()) << "the copy is selected";
                EXPECT_EQ(w->ListViewResources->Editing(), !qobject_cast<TTouchPanelDevice*>(o.Object))
                    << "devices are not renamed at once";
            } else {
                EXPECT_EQ(Doc()->GetPageCount() + Doc()->GetMacroCount() + Doc()->GetAppletCount() +
                              Doc()->GetDeviceCount(),
                          resources);
            }
            // A background paste replaces the background image with a copy owned by this document,
            // rather than pointing at mSource's image.
            if (focus == Background && expected) {
                EXPECT_NE(Doc()->GetPNDSettings()->GetBackgroundImage(), background);
                EXPECT_EQ(Doc()->GetPNDSettings()->GetBackgroundImage()->GetContainer(), Doc())
                    << "the document's own copy";
            }
        }
    // The fixture is left with the popup flag cleared, which is the state the next test expects.
    w->SetEditPopupOnBackground(false);
}

TEST_F(PNDDesignerEdit, BackgroundPopupCopiesCutsAndDeletesTheBackgroundImage) {
    w->setFocus();
    TPNDSettings* settings = Doc()->GetPNDSettings();
    TTouchPanelImage* background = settings->GetBackgroundImage();
    ASSERT_NE(background, nullptr);
    // A background image exists, yet edit actions are refused until the popup has been marked as
    // opened on it.
    EXPECT_FALSE(w->CanProcessEditAction()) << "not before the menu opened on the image";
    w->SetEditPopupOnBackground(true);
    EXPECT_TRUE(w->CanProcessEditAction());
    // Copy places the background image object itself on the clipboard. Delete then clears the
    // background, after which there is nothing left to edit or delete.
    EXPECT_TRUE(w->ProcessCopyAction());
    EXPECT_EQ(GetClipboardObject(), background);
    EXPECT_TRUE(w->ProcessDeleteAction());
    EXPECT_EQ(settings->GetBackgroundImage(), nullptr);
    EXPECT_FALSE(w->CanProcessEditAction());
    EXPECT_FALSE(w->ProcessDeleteAction());

    // List focused: the main window deletes resources itself.
    w->SetEditPopupOnBackground(false);
    w->ListViewResources->setFocus();
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->ListViewResources->hasFocus(); }, 2000));
    w->SelectObject(Doc()->GetMacro(0));
    // With the list focused, an edit action counts as possible. Delete and Cut still return false
    // and the macro count does not change, because deleting resources is left to the main window.
    EXPECT_TRUE(w->CanProcessEditAction());
    const int macros = Doc()->GetMacroCount();
    EXPECT_FALSE(w->ProcessDeleteAction());
    EXPECT_FALSE(w->ProcessCutAction());
    EXPECT_EQ(Doc()->GetMacroCount(), macros);
}

// --- drops ---------------------------------------------------------------------------------------

class PNDDesignerDrop : public PNDWindowFixture {
protected:
    void SetUp() override {
        PNDWindowFixture::SetUp();
        LoadBytes(*Doc(), SaveBytes(*MakeSmallPND()));
    }
    // Builds a drag that carries Object as if it came from From and asks only the drag-over check,
    // so nothing changes.
    bool Accepts(QObject* From, TZDMObject* Object, QListWidgetItem* Target) {
        auto drag = DragOf(From, Object);
        return w->ResourceListDragOver(w->ListViewResources, drag.get(), Target);
    }
    // Drag-over must accept before the drop is delivered, matching the order of a real drag. A
    // null Target stands for the empty area of the list.
    void Drop(QObject* From, TZDMObject* Object, QListWidgetItem* Target) {
        auto drag = DragOf(From, Object);
        ASSERT_TRUE(w->ResourceListDragOver(w->ListViewResources, drag.get(), Target));
        w->ResourceListDragDrop(w->ListViewResources, drag.get(), Target);
    }
};

TEST_F(PNDDesignerDrop, ALibraryModelBecomesASelectedDeviceAndACommandGroupChangesNothing) {
    // The make and model live only on the stack. The drop must build a device from them, named
    // "make - model".
    TMake make;
    make.SetName(QStringLiteral("Acme"));
    TModel* model = make.AddNewModel();
    model->SetName(QStringLiteral("TV 5"));
    Drop(&mLibraryView, model, nullptr);
    // The small document already holds "Amp", so the device made from the model is the second one,
    // at index 1. It is selected, and its row is highlighted.
    ASSERT_EQ(Doc()->GetDeviceCount(), 2);
    TTouchPanelDevice* device = Doc()->GetDevice(1);
    EXPECT_EQ(device->GetName(), QStringLiteral("Acme - TV 5"));
    EXPECT_EQ(w->GetSelectedObject(), device);
    EXPECT_TRUE(Entry(device)->isSelected());

    TTavexCommandGroup group;
    // A command group passes drag-over. The saved bytes before and after the drop are compared to
    // show that the drop changed nothing.
    const QByteArray before = SaveBytes(*Doc());
    Drop(&mLibraryView, &group, nullptr);
    EXPECT_EQ(SaveBytes(*Doc()), before);
}

TEST_F(PNDDesignerDrop, MovesStayInTheirGroupAndLandBeforeTheTargetGoingDown) {
    // Two macros are appended after "Evening", giving Evening, B, C at indexes 0 to 2.
    for (const char* name : {"B", "C"}) Doc()->AddNewMacro()->SetName(QString::fromLatin1(name));
    const auto macros = [&] { return GroupCaptions(TfrmPNDDesigner::MacrosGroup); };
    ASSERT_EQ(macros(), QStringList({"Evening", "B", "C"}));
    TTouchPanelMacro* evening = Doc()->GetMacro(0);
    // Moving down from index 0 onto index 2 lands at 2 - 1 = 1, so Evening, B, C becomes B,
    // Evening, C.
    Drop(w->ListViewResources, evening, Entry(Doc()->GetMacro(2)));
    EXPECT_EQ(macros(), QStringList({"B", "Evening", "C"})) << "downwards: target index - 1";
    // Index 2 now holds C. Moving up onto index 0 lands at the target's own index, so the list
    // becomes C, B, Evening.
    Drop(w->ListViewResources, Doc()->GetMacro(2), Entry(Doc()->GetMacro(0)));
    EXPECT_EQ(macros(), QStringList({"C", "B", "Evening"})) << "upwards: the target's index";

    // A page dragged onto a macro's row is refused because moves stay within their own group. The
    // same page over the empty area is accepted.
    EXPECT_FALSE(Accepts(w->ListViewResources, Doc()->GetPage(0), Entry(evening))) << "a page onto a macro";
    EXPECT_TRUE(Accepts(w->ListViewResources, Doc()->GetPage(0), nullptr));
}

TEST_F(PNDDesignerDrop, ResourcesOfAnotherDocumentAreCopiedIn) {
    auto other = MakeSmallPND();
    // A macro that belongs to another document is copied in, taking this document's macro count
    // from one to two.
    Drop(&mLibraryView, other->GetMacro(0), nullptr);
    EXPECT_EQ(Doc()->GetMacroCount(), 2);

    // A drag list sourced from a second resource list carries a page and a device together. One
    // drop takes both, bringing pages to 3 and devices to 2.
    zdm::TResourceList otherList(w.get());
    TZDMDragList drag(&otherList, false);
    drag.ZDMObjects()->Add(other->GetPage(1));
    drag.ZDMObjects()->Add(other->GetDevice(0));
    ASSERT_TRUE(w->ResourceListDragOver(w->ListViewResources, &drag, nullptr));
    w->ResourceListDragDrop(w->ListViewResources, &drag, nullptr);
    EXPECT_EQ(Doc()->GetPageCount(), 3);
    EXPECT_EQ(Doc()->GetDeviceCount(), 2);

    // Settings are taken over into the document's one settings object.
    {
        TUndoSuspension quiet;
        // The other document's zone is changed under the suspension, so the change exists only in
        // that document when the drop reads it.
        other->GetPNDSettings()->SetDefaultZone(17);
    }
    // Settings dropped from the library are merged into this document's single settings object.
    // Extras still shows exactly one row.
    Drop(&mLibraryView, other->GetSettings(), nullptr);
    EXPECT_EQ(Doc()->GetPNDSettings()->GetDefaultZone(), 17);
    EXPECT_EQ(GroupCaptions(TfrmPNDDesigner::ExtrasGroup).size(), 1);
    // A save and reload shows that the merged zone is stored in the file, and not just shown in
    // the window.
    TPND reloaded;
    LoadBytes(reloaded, SaveBytes(*Doc()));
    EXPECT_EQ(reloaded.GetPNDSettings()->GetDefaultZone(), 17);

    TZDMDragList withSettings(&otherList, false);
    withSettings.ZDMObjects()->Add(other->GetSettings());
    // Settings inside a drag list are refused at drag-over, unlike a lone settings object dragged
    // from the library view.
    EXPECT_FALSE(w->ResourceListDragOver(w->ListViewResources, &withSettings, nullptr));
}

// CanAddCommand answers by command kind. Null is refused silently, and an IR stream with a code is
// allowed. An IR stream without a code, an RS-232 command or an IP command is refused with an
// Information box named after its kind.
TEST_F(PNDWindowFixture, LibraryCommandsThatNeedADeviceAreRefused) {
    auto ir = std::make_unique<TIRStream>();
    ir->SetHexCode(QStringLiteral("0000 006D 0000 0001 0010 0020"));
    auto empty = std::make_unique<TIRStream>();
    auto serial = std::make_unique<TRS232Command>();
    serial->SetData(QByteArray("PWR"));
    auto ip = std::make_unique<TIPCommand>();
    ip->SetData(QByteArray("PWR"));
    struct TCase {
        const char* Name;
        TCommandObject* Command;
        bool Allowed;
        const char* Caption;
    };
    const TCase cases[] = {
        {"none", nullptr, false, nullptr},
        {"undefined", empty.get(), false, "Undefined Command"},
        {"RS-232", serial.get(), false, "RS-232 Command"},
        {"IP", ip.get(), false, "IP Command"},
        {"IR", ir.get(), true, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The answerer is scoped to each case, so the box count and captions are checked per case.
        platform::RecordingAnswerer boxes;
        EXPECT_EQ(w->CanAddCommand(c.Command), c.Allowed);
        ASSERT_EQ(boxes.Boxes().size(), c.Caption ? 1u : 0u);
        if (c.Caption) {
            EXPECT_EQ(boxes.Boxes()[0].caption, QString::fromLatin1(c.Caption));
            EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Information);
        }
    }
}

// Loads the full sample document, shows its first macro, and saves a picture of the window to the
// shot directory given at build time. Only the success of the save is checked.
TEST_F(PNDWindowFixture, ScreenshotForReview) {
    LoadBytes(*Doc(), SaveBytes(*MakePND()));
    w->SelectObject(Doc()->GetMacro(0));
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/pnd-designer.png")));
}

// Macro items that hold a bus command or a zone get their own property frames in the macro editor,
// while a sound item gets none. Bus commands and applets can be inserted into a macro.
TEST_F(PNDWindowFixture, MacroItemsOfBusCommandsAndZonesGetTheirFramesAndPNDIcons) {
    Doc()->Clear();
    TTouchPanelMacro* macro = Doc()->AddNewMacro();
    TPNDTavexCommand* command = Doc()->AddNewPNDTavexCommand();
    command->SetTavexCommand(vxSrc3Cmd);
    TPNDTavexZone* zone = Doc()->AddNewPNDZone();
    zone->SetZone(3);
    // The three items are appended in order: bus command, zone, sound. Each is then selected
    // through the editor's tree model.
    TTouchPanelMacroItem* commandItem = macro->AddNewMacroCommand(command, -1, -1);
    TTouchPanelMacroItem* zoneItem = macro->AddNewMacroCommand(zone, -1, -1);
    TTouchPanelMacroItem* soundItem = macro->AddNewMacroCommand(Doc()->AddNewSound(), -1, -1);
    w->SelectObject(macro);
    ASSERT_EQ(w->PropertiesPanel(), TfrmPNDDesigner::MacroProperties);
    TMacroTreeModel& model = w->FrameMacroEditor->Model();

    model.Select(model.NodeOf(commandItem));
    auto* commandFrame = dynamic_cast<zdm::TFramePNDTavexCommandProperties*>(w->FrameMacroEditor->PropertyEditor());
    ASSERT_NE(commandFrame, nullptr);
    // The command frame's combo box stores command values as item data, so the check goes through
    // currentData. The zone frame's combo box index equals the zone number, 3.
    EXPECT_EQ(commandFrame->cmbTavexCommand->currentData().toInt(), int(vxSrc3Cmd));
    model.Select(model.NodeOf(zoneItem));
    auto* zoneFrame = dynamic_cast<zdm::TFramePNDTavexZoneProperties*>(w->FrameMacroEditor->PropertyEditor());
    ASSERT_NE(zoneFrame, nullptr);
    EXPECT_EQ(zoneFrame->cmbZone->currentIndex(), 3);
    model.Select(model.NodeOf(soundItem));
    EXPECT_EQ(w->FrameMacroEditor->PropertyEditor(), nullptr);

    // The designer's static image lookup gives different indexes for a bus-command item and a
    // sound item.
    EXPECT_EQ(TfrmPNDDesigner::GetImageIndex(commandItem), 20);
    EXPECT_EQ(TfrmPNDDesigner::GetImageIndex(soundItem), 8);
    // PND commands and applets may be put into a macro.
    TTouchPanelApplet* applet = Doc()->AddNewApplet(TAlphaApplet::StaticClass());
    // The sound item's node accepts both a bus command and an applet for insertion.
    EXPECT_TRUE(model.CanInsert(command, model.NodeOf(soundItem)));
    EXPECT_TRUE(model.CanInsert(applet, model.NodeOf(soundItem)));
}

// setCurrentItem, which is the path keyboard navigation takes, updates the selection and the panel
// just as a click would: for a macro, the settings object and an applet.
TEST_F(PNDWindowFixture, KeyboardSelectionActsAsAClick) {
    LoadBytes(*Doc(), SaveBytes(*MakeSmallPND()));
    TTouchPanelMacro* macro = Doc()->GetMacro(0);
    w->ListViewResources->setCurrentItem(Entry(macro));
    EXPECT_EQ(w->GetSelectedObject(), macro);
    EXPECT_EQ(w->PropertiesPanel(), TfrmPNDDesigner::MacroProperties);
    w->ListViewResources->setCurrentItem(Entry(Doc()->GetSettings()));
    EXPECT_EQ(w->PropertiesPanel(), TfrmPNDDesigner::Settings);
    w->ListViewResources->setCurrentItem(Entry(Doc()->GetApplet(0)));
    EXPECT_EQ(w->PropertiesPanel(), TfrmPNDDesigner::AppletProperties);
}

TEST_F(PNDWindowFixture, NewResourcesAreSelectedAndRenamedInPlaceAndSortOrdersByName) {
    Doc()->Clear();
    w->activateWindow();
    // The window must be active so that the in-place editor gets focus and keyClicks reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    struct TCase {
        const char* Name;
        QToolButton* Button;
        TfrmPNDDesigner::TResourceGroup Group;
        TfrmPNDDesigner::TPropertiesPanel Panel;
    };
    const TCase cases[] = {
        {"page", w->btnNewPage, TfrmPNDDesigner::PagesGroup, TfrmPNDDesigner::PageDesigner},
        {"macro", w->btnNewMacro, TfrmPNDDesigner::MacrosGroup, TfrmPNDDesigner::MacroProperties},
        {"device", w->btnNewDevice, TfrmPNDDesigner::DevicesGroup, TfrmPNDDesigner::DeviceProperties},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each New button adds a resource, selects it, files it under its group, shows its panel
        // and opens the in-place editor straight away, devices included.
        c.Button->click();
        TZDMObject* added = w->GetSelectedObject();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(GetGroupID(Entry(added)), int(c.Group));
        EXPECT_EQ(w->PropertiesPanel(), c.Panel);
        ASSERT_TRUE(w->ListViewResources->Editing()) << "its caption is edited at once";
        // The typed name goes to the object.
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("Zed ") + QString::fromLatin1(c.Name));
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits a moment later.
        EXPECT_TRUE(testsupport::WaitFor([&] { return !w->ListViewResources->Editing(); }, 2000));
        EXPECT_EQ(added->GetName(), QStringLiteral("Zed ") + QString::fromLatin1(c.Name));
        EXPECT_EQ(Entry(added)->text(), added->GetName());
    }
    // "Alpha" is appended after "Zed macro" because the list follows indexes. Only the sort action
    // reorders the group by name.
    Doc()->AddNewMacro()->SetName(QStringLiteral("Alpha"));
    EXPECT_EQ(GroupCaptions(TfrmPNDDesigner::MacrosGroup), QStringList({"Zed macro", "Alpha"}));
    w->mnuPopupSortResources->trigger();
    EXPECT_EQ(GroupCaptions(TfrmPNDDesigner::MacrosGroup), QStringList({"Alpha", "Zed macro"}));
}
