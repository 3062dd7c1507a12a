// The touch-panel designers in the designer's main window: the default
// configuration type opens docked, further windows belong to the main
// window (its close query asks them, a type change leaves them), and only
// the docked current designer refuses its close button; the page designer's
// Delete takes the page's items only; undoing a new page shows the page
// shown before; a page taken from the page designer leaves the home page or
// the first on show, and undo shows it again; a button copied before another
// file is opened over its document pastes into that file whole; the Edit
// keys act on the page's selection after the Edit menu was opened and closed.
#include "designer/seams/DesignerWindows.h"
#include "designer/touchpanel/PNCFrm.h"
#include "model/ButtonClasses.h"
#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanelPage.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>

using zdm::TfrmMain;
using zdm::TfrmPNC;
using zdm::TfrmTouchPanel;

class TouchPanelWindowShell : public ::testing::Test {
protected:
    void SetUp() override {
        zdm::RegisterShellGalleries([](TfrmMain*) { return std::make_unique<zdmtest::TNullGalleries>(); });
        zdm::RegisterTouchPanelDesigners();
        main = zdmtest::StartMain();
    }
    void TearDown() override {
        for (TfrmTouchPanel* w : main->findChildren<TfrmTouchPanel*>()) w->TouchPanel()->SetNeedsSaving(false);
        delete main;
        zdm::UnregisterDesignerWindowClass(TPNC_2_8::StaticClass());
        zdm::UnregisterDesignerWindowClass(TVX_620MV_GUI::StaticClass());
        zdm::RegisterShellGalleries({});
    }
    TfrmTouchPanel* Added(TfrmTouchPanel* Except) const {
        for (TfrmTouchPanel* w : main->findChildren<TfrmTouchPanel*>())
            if (w != Except) return w;
        return nullptr;
    }

    zdmtest::ShellScope scope;
    TfrmMain* main = nullptr;
};

TEST_F(TouchPanelWindowShell, TheDefaultTypeOpensDockedAndFurtherWindowsBelongToTheMainWindow) {
    ASSERT_NE(main->CurrentDesigner(), nullptr);
    auto* current = qobject_cast<TfrmPNC*>(main->CurrentDesigner()->GetForm());
    ASSERT_NE(current, nullptr) << "a colour touch-keypad configuration by default";
    EXPECT_TRUE(qobject_cast<TPNC_2_8*>(current->TouchPanel()));
    EXPECT_FALSE(current->ToolBar->isVisibleTo(current));
    bool merged = false;
    for (QAction* a : main->menuBar()->actions()) merged = merged || a->text().remove(u'&') == QStringLiteral("Tools");
    EXPECT_TRUE(merged) << "the docked designer's Tools menu is in the main menu";
    EXPECT_FALSE(current->close()) << "the current designer stays";

    main->ActionNewTPDesignerExecute();
    QPointer<TfrmTouchPanel> added = Added(current);
    ASSERT_TRUE(added);
    EXPECT_TRUE(qobject_cast<TfrmPNC*>(added.data()));
    EXPECT_TRUE(added->ToolBar->isVisibleTo(added));
    EXPECT_NE(main->DockOf(added), nullptr) << "shown through the dock site";
    EXPECT_NE(added->TouchPanel(), current->TouchPanel());
    EXPECT_EQ(added->GetSelectedObject(), added->TouchPanel()->GetHomePage());

    // A type change replaces the current designer only.
    main->SetKeypadDeviceClass(TVX_620MV_GUI::StaticClass());
    EXPECT_TRUE(qobject_cast<zdm::TfrmVX_620MV_GUI*>(main->CurrentDesigner()->GetForm()));
    ASSERT_TRUE(added) << "the further window belongs to the main window";

    // The main window's close query asks it.
    added->TouchPanel()->AddNewMacro();
    ASSERT_TRUE(added->TouchPanel()->NeedsSaving());
    scope.answers.QueueAnswer(platform::MB_CANCEL);
    EXPECT_FALSE(main->close());
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("Save configuration?\r\n\r\nVX-PNC 2.8"))
        << "an unnamed document is named by its kind";

    // Its close button asks to save, closes it and frees it.
    scope.answers.Clear();
    scope.answers.QueueAnswer(platform::MB_NO);
    EXPECT_TRUE(added->close());
    EXPECT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_TRUE(testsupport::WaitFor([&] { return added.isNull(); }, 5000));
    testsupport::SaveScreenshot(main, QStringLiteral("touch_panel_in_main_window"));
}

class OutsideFaults : public TouchPanelWindowShell {};

// Opening a colour-keypad file through the main window, once and again after
// an edit and an undo, leaves nothing to undo or redo and the Undo action
// disabled; the document counts as unchanged.
TEST_F(OutsideFaults, OpeningAColourKeypadFileLeavesNothingToUndo) {
    main->SetKeypadDeviceClass(TPNC_2_8::StaticClass());
    auto* window = qobject_cast<TfrmTouchPanel*>(main->CurrentDesigner()->GetForm());
    ASSERT_NE(window, nullptr);
    TTouchPanel* doc = window->TouchPanel();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Lounge.keycfg"));
    doc->GetHomePage()->SetName(QStringLiteral("Lounge"));
    doc->AddNewPage()->SetName(QStringLiteral("Kitchen"));
    doc->SetName(file);
    ASSERT_TRUE(doc->FileSave());
    QAction* undo = testsupport::FindControl<QAction>(main, "ActionUndo");
    QAction* redo = testsupport::FindControl<QAction>(main, "ActionRedo");
    for (const char* step : {"opened", "reopened after an edit and an undo"}) {
        SCOPED_TRACE(step);
        doc->GetPage(1)->SetName(QStringLiteral("Edited"));
        MaintainUndo();
        doc->GetPage(1)->SetName(QStringLiteral("Edited again"));
        MaintainUndo();
        Undo->Revert();
        MaintainUndo();
        ASSERT_TRUE(doc->NeedsSaving());
        scope.answers.QueueAnswer(platform::MB_NO);
        main->TfrmMain::OpenFile(file); // the main window's own opening, not the recording one
        doc = window->TouchPanel();
        ASSERT_EQ(doc->GetName(), file);
        testsupport::WaitFor([] { return false; }, 400); // the window's refresh timer
        MaintainUndo();
        main->ActionListUpdate();
        const QStringList left = zdmtest::UndoEntriesLeft();
        EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
        EXPECT_FALSE(undo->isEnabled());
        EXPECT_FALSE(redo->isEnabled());
        EXPECT_FALSE(doc->NeedsSaving());
        EXPECT_EQ(doc->GetPage(1)->GetName(), QStringLiteral("Kitchen"));
    }
}

// The page designer's Delete takes the page's items, never the page: with
// nothing selected on the page it is disabled, also while the resources list
// (where the page is selected, so that the main window's Delete would take
// the page) has the focus; with a button selected it deletes that button and
// asks nothing.
TEST_F(TouchPanelWindowShell, ThePageDesignersDeleteTakesTheSelectedItemsOnly) {
    auto* w = qobject_cast<TfrmTouchPanel*>(main->CurrentDesigner()->GetForm());
    ASSERT_NE(w, nullptr);
    TTouchPanel* doc = w->TouchPanel();
    auto* page = qobject_cast<TTouchPanelPage*>(doc->GetHomePage());
    ASSERT_NE(page, nullptr);
    TTouchPanelButton* button = page->AddNewButton();
    button->SetBounds(QRect(40, 40, 60, 40));
    const int pages = doc->GetPageCount();
    w->SelectObject(page);
    main->activateWindow();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
    QAction* del = w->ActionDeleteItems;
    ASSERT_NE(del, nullptr);
    EXPECT_TRUE(w->ToolBarPageDesigner->actions().contains(del));
    EXPECT_FALSE(w->ToolBarPageDesigner->actions().contains(testsupport::FindControl<QAction>(main, "ActionEditDelete")))
        << "the main window's Delete follows the focus";
    QWidget* toolButton = w->ToolBarPageDesigner->widgetForAction(del);
    ASSERT_NE(toolButton, nullptr);
    const auto update = [&] {
        main->ActionListUpdate();
        w->ActionListUpdate();
    };

    struct TFocus {
        const char* Name;
        QWidget* Widget;
    };
    const TFocus focuses[] = {{"the resources list", w->ListViewResources}, {"the page", w->PageBox}};
    for (const TFocus& f : focuses) {
        SCOPED_TRACE(f.Name);
        f.Widget->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(testsupport::WaitFor([&] { return f.Widget->hasFocus(); }));
        update();
        EXPECT_FALSE(del->isEnabled());
        EXPECT_FALSE(toolButton->isEnabled());
        if (f.Widget == w->ListViewResources)
            EXPECT_TRUE(testsupport::FindControl<QAction>(main, "ActionEditDelete")->isEnabled())
                << "the main window's Delete takes the page selected in the list";
    }

    // A click on the button selects it; Delete is there for it, whatever has the focus.
    QWidget* control = w->GetDesignerControl(button);
    ASSERT_NE(control, nullptr);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(5, 5), control->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(control, &e);
    }
    ASSERT_EQ(w->GetFocusedItem(), button);
    w->ListViewResources->setFocus(Qt::MouseFocusReason);
    update();
    EXPECT_TRUE(del->isEnabled());
    testsupport::SaveScreenshot(main, QStringLiteral("touch_panel_page_delete_enabled"));
    QTest::mouseClick(toolButton, Qt::LeftButton);
    EXPECT_EQ(page->GetItemCount(), 0);
    EXPECT_EQ(doc->GetPageCount(), pages);
    EXPECT_TRUE(scope.answers.Boxes().empty());
    update();
    EXPECT_FALSE(del->isEnabled());
}

// A colour-keypad file that its document refuses, opened while a document of
// another type is open: the colour-keypad designer made for it goes again and
// the open designer keeps its document. Once the file loads, that designer
// takes the open one's place, docked, with the file's home page shown.
TEST_F(OutsideFaults, ARefusedColourKeypadFileLeavesTheOpenDesigner) {
    main->SetKeypadDeviceClass(TPND::StaticClass());
    QWidget* form = main->CurrentDesigner()->GetForm();
    TKeypadDevice* doc = main->GetCurrentKeypad();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Lounge.keycfg"));
    QByteArray text;
    {
        TPNC_2_8 panel;
        {
            TUndoSuspension suspension;
            panel.Init();
            auto* home = qobject_cast<TTouchPanelPage*>(panel.GetHomePage());
            ASSERT_NE(home, nullptr);
            home->SetName(QStringLiteral("Lounge"));
            home->AddNewButton()->SetButtonClass(TButtonClass(SystemClassGroup, 3));
        }
        panel.SetNameField(file);
        ASSERT_TRUE(panel.FileSave());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        text = f.readAll();
    }
    ASSERT_TRUE(text.contains("group=\"4\""));
    const auto write = [&](const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    write(QByteArray(text).replace("group=\"4\"", "group=\"abc\""));

    platform::Guarded([&] { main->ActionFileOpenAccept(file); });
    QCoreApplication::processEvents();
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_TRUE(scope.answers.Boxes()[0].text.contains(QStringLiteral("\"group\"")))
        << scope.answers.Boxes()[0].text.toStdString();
    EXPECT_EQ(main->GetKeypadDeviceClass(), TPND::StaticClass());
    EXPECT_EQ(main->CurrentDesigner()->GetForm(), form);
    EXPECT_EQ(main->GetCurrentKeypad(), doc);
    EXPECT_TRUE(doc->GetName().isEmpty());
    EXPECT_TRUE(testsupport::WaitFor([&] { return main->findChildren<TfrmTouchPanel*>().isEmpty(); }));

    write(text);
    scope.answers.Clear();
    platform::Guarded([&] { main->ActionFileOpenAccept(file); });
    EXPECT_TRUE(scope.answers.Boxes().empty());
    auto* window = qobject_cast<TfrmPNC*>(main->CurrentDesigner()->GetForm());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->TouchPanel()->GetName(), file);
    EXPECT_FALSE(window->TouchPanel()->NeedsSaving());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->ToolBar->isVisibleTo(window)) << "docked";
    EXPECT_EQ(window->GetSelectedObject(), window->TouchPanel()->GetHomePage());
    EXPECT_EQ(window->TouchPanel()->GetHomePage()->GetName(), QStringLiteral("Lounge"));
}

// New Page, Escape (its caption stays), Ctrl+Z: the page designer shows the
// page it showed before the new one (the home page or another), drawn, not
// an empty designer; Ctrl+Y brings the new page back into the list and
// leaves the page on show.
TEST_F(TouchPanelWindowShell, UndoingANewPageShowsThePageShownBefore) {
    auto* w = qobject_cast<TfrmTouchPanel*>(main->CurrentDesigner()->GetForm());
    ASSERT_NE(w, nullptr);
    TTouchPanel* doc = w->TouchPanel();
    TTouchPanelPageBase* home = doc->GetHomePage();
    ASSERT_NE(home, nullptr);
    TTouchPanelPageBase* kitchen = doc->AddNewPage();
    kitchen->SetName(QStringLiteral("Kitchen"));
    main->activateWindow();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));

    struct Row {
        const char* Name;
        TTouchPanelPageBase* Shown;
    };
    for (const Row& r : {Row{"from the home page", home}, Row{"from another page", kitchen}}) {
        SCOPED_TRACE(r.Name);
        w->SelectObject(r.Shown);
        MaintainUndo();
        const int pages = doc->GetPageCount();
        zdmtest::NewPageAndEscape(main, w->btnNewPage, [&] { return w->ListViewResources->Editing(); });
        ASSERT_EQ(doc->GetPageCount(), pages + 1);
        ASSERT_EQ(w->GetSelectedObject(), doc->GetPage(pages));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(doc->GetPageCount(), pages) << "Ctrl+Z took the new page back";
        EXPECT_EQ(w->GetSelectedObject(), r.Shown);
        EXPECT_EQ(w->PropertiesPanel(), TfrmTouchPanel::PageDesigner);
        EXPECT_TRUE(w->PanelPageProperties->isVisible());
        EXPECT_TRUE(w->PageBox->isVisible());
        EXPECT_EQ(w->PageBox->size(), QSize(doc->GetLogicalDisplayWidth(), doc->GetLogicalDisplayHeight()));
        const QList<QListWidgetItem*> selected = w->ListViewResources->selectedItems();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(GetZDMObjectFromListItem(selected.first()), r.Shown);
        QCoreApplication::processEvents();
        EXPECT_GT(testsupport::CountColours(w->PanelRight->grab().toImage()), 2) << "the page designer is drawn";

        MaintainUndo();
        main->ActionListUpdate();
        zdmtest::PressShortcut(main, "ActionRedo");
        EXPECT_EQ(doc->GetPageCount(), pages + 1);
        EXPECT_NE(w->ListViewResources->FindItem(doc->GetPage(pages)), nullptr);
        EXPECT_EQ(w->GetSelectedObject(), r.Shown) << "the page on show stays";
    }
    QCoreApplication::processEvents(); // the list lays out its entries anew
    testsupport::SaveScreenshot(main, QStringLiteral("touch_panel_undone_new_page_shows_page"));
}

// The page the page designer shows taken away in the resources list (Delete
// of another page, Ctrl+X of the home page, which Delete refuses): the page
// designer shows the home page, else the first page, never the page shown
// before nor nothing; Ctrl+Z shows the page again, and so does Ctrl+Z after
// Ctrl+Y has taken it once more.
TEST_F(TouchPanelWindowShell, APageTakenFromThePageDesignerLeavesAnotherOnShowAndUndoShowsItAgain) {
    auto* w = qobject_cast<TfrmTouchPanel*>(main->CurrentDesigner()->GetForm());
    ASSERT_NE(w, nullptr);
    TTouchPanel* doc = w->TouchPanel();
    TTouchPanelPageBase* home = doc->GetHomePage();
    ASSERT_NE(home, nullptr);
    TTouchPanelPageBase* kitchen = doc->AddNewPage();
    kitchen->SetName(QStringLiteral("Kitchen"));
    TTouchPanelPageBase* lounge = doc->AddNewPage();
    lounge->SetName(QStringLiteral("Lounge"));
    MaintainUndo();
    main->activateWindow();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
    const auto expectShown = [&](TTouchPanelPageBase* Page) {
        EXPECT_EQ(w->GetSelectedObject(), Page) << qPrintable(w->GetSelectedObject() ? w->GetSelectedObject()->GetName()
                                                                                     : QStringLiteral("(nothing)"));
        EXPECT_EQ(w->PropertiesPanel(), TfrmTouchPanel::PageDesigner);
        EXPECT_TRUE(w->PageBox->isVisible());
        const QList<QListWidgetItem*> selected = w->ListViewResources->selectedItems();
        EXPECT_EQ(selected.size(), 1);
        if (!selected.isEmpty()) EXPECT_EQ(GetZDMObjectFromListItem(selected.first()), Page);
        QCoreApplication::processEvents();
        EXPECT_GT(testsupport::CountColours(w->PanelRight->grab().toImage()), 2) << "the page designer is drawn";
    };
    const auto press = [&](const char* Action) {
        MaintainUndo();
        main->ActionListUpdate();
        zdmtest::PressShortcut(main, Action);
    };

    struct Row {
        const char* Name;
        const char* Action;    // the main window's action, by its key, with the list focused
        TTouchPanelPageBase* Gone;
        TTouchPanelPageBase* Before; // shown before Gone: not the page to show instead
        TTouchPanelPageBase* Then;
        const char* Shot;
    };
    const Row rows[] = {
        {"Delete of a page that is not the home page", "ActionEditDelete", kitchen, lounge, home,
         "touch_panel_deleted_page_shows_home_page"},
        {"Cut of the home page", "ActionEditCut", home, lounge, kitchen, "touch_panel_cut_home_page_shows_first_page"},
    };
    // Delete's question is a window of its own; the main window is active again when it is answered.
    zdmtest::WindowSystemDialogs desktop(main, zdmtest::WindowSystemDialogs::GiveBack::ToMain);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const int pages = doc->GetPageCount();
        w->SelectObject(r.Before);
        w->SelectObject(r.Gone);
        w->ListViewResources->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(testsupport::WaitFor([&] { return w->ListViewResources->hasFocus(); }));
        scope.answers.Clear();
        scope.answers.QueueAnswer(platform::MB_YES); // Delete asks
        const int shown = desktop.Shown();
        press(r.Action);
        ASSERT_EQ(doc->GetPageCount(), pages - 1);
        EXPECT_EQ(desktop.Shown() - shown, int(scope.answers.Boxes().size()));
        {
            SCOPED_TRACE("taken");
            expectShown(r.Then);
        }
        testsupport::SaveScreenshot(main, QString::fromLatin1(r.Shot));

        press("ActionUndo");
        ASSERT_EQ(doc->GetPageCount(), pages) << "Ctrl+Z brought the page back";
        {
            SCOPED_TRACE("undone");
            expectShown(r.Gone);
        }
        press("ActionRedo");
        ASSERT_EQ(doc->GetPageCount(), pages - 1);
        {
            SCOPED_TRACE("redone");
            expectShown(r.Then);
        }
        press("ActionUndo");
        ASSERT_EQ(doc->GetPageCount(), pages);
        {
            SCOPED_TRACE("undone again");
            expectShown(r.Gone);
        }
    }
    QCoreApplication::processEvents();
    testsupport::SaveScreenshot(main, QStringLiteral("touch_panel_undone_delete_shows_page"));
}

// A button copied on a page of one configuration, with File > Open of
// another file over it, pastes on the new file's page whole: its pictures,
// action, sound and overlay font, each the new document's own copy. One
// undo gives the file as it was opened, byte for byte.
TEST_F(TouchPanelWindowShell, AButtonCopiedBeforeAnotherFileIsOpenedOverItsDocumentPastesWithEveryLink) {
    main->SetKeypadDeviceClass(TPNC_2_8::StaticClass());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Kitchen.keycfg"));
    ASSERT_TRUE(zdmtest::SaveColourKeypadFile(file, QStringLiteral("Kitchen")));
    const auto bytes = [](TTouchPanel* Panel) {
        pugi::xml_document document;
        Panel->Save(NewXMLDocument(document, QStringLiteral("keypad_configuration")));
        return XMLDocumentBytes(document).toStdString();
    };
    const auto settle = [](TfrmTouchPanel* Window) {
        Window->TimerUpdate->stop();
        Window->TimerUpdateTimer();
    };

    auto* w = qobject_cast<TfrmTouchPanel*>(main->CurrentDesigner()->GetForm());
    ASSERT_NE(w, nullptr);
    TTouchPanel* doc = w->TouchPanel();
    auto* page = qobject_cast<TTouchPanelPage*>(doc->GetHomePage());
    ASSERT_NE(page, nullptr);
    TTouchPanelImage* up = doc->AddNewImage();
    up->SetName(QStringLiteral("Up"));
    TTouchPanelImage* down = doc->AddNewImage();
    down->SetName(QStringLiteral("Down"));
    TTouchPanelMacro* scene = doc->AddNewMacro();
    scene->SetName(QStringLiteral("Scene"));
    TTouchPanelSound* click = doc->AddNewSound();
    click->SetName(QStringLiteral("Click"));
    TTouchPanelFont* font = doc->AddNewFont();
    font->SetName(QStringLiteral("Caption"));
    TTouchPanelButton* button = page->AddNewButton();
    button->SetBounds(QRect(40, 40, 60, 40));
    const QList<QPair<int, TTouchPanelStoredObject*>> links = {
        {ort_UnpressedImage, up}, {ort_PressedImage, down}, {ort_ShortPress, scene}, {ort_Sound, click},
        {ort_OverlayFont, font}};
    for (const auto& [slot, object] : links) button->SetObjectReference(slot, object);
    MaintainUndo();

    // Copy: the page designer's, with the button focused.
    const auto focusPage = [&](TfrmTouchPanel* Window) {
        main->activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
        Window->PageBox->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(testsupport::WaitFor([&] { return Window->PageBox->hasFocus(); }));
    };
    w->SelectObject(page);
    settle(w);
    focusPage(w);
    w->FocusDesignerControl(w->GetDesignerControl(button));
    ASSERT_EQ(w->GetFocusedItem(), button);
    ASSERT_TRUE(w->ProcessCopyAction());

    // File > Open of the other file over the document; its changes are given up.
    scope.answers.QueueAnswer(platform::MB_NO);
    platform::Guarded([&] { main->ActionFileOpenAccept(file); });
    w = qobject_cast<TfrmTouchPanel*>(main->CurrentDesigner()->GetForm());
    ASSERT_NE(w, nullptr);
    doc = w->TouchPanel();
    ASSERT_EQ(doc->GetName(), file);
    const int images = doc->GetImageCount(), macros = doc->GetMacroCount(), sounds = doc->GetSoundCount();
    page = qobject_cast<TTouchPanelPage*>(doc->GetHomePage());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetItemCount(), 0);
    MaintainUndo();
    const std::string opened = bytes(doc);

    // Paste on its page.
    w->SelectObject(page);
    settle(w);
    focusPage(w);
    ASSERT_TRUE(w->CanProcessPasteAction());
    ASSERT_TRUE(w->ProcessPasteAction());
    ASSERT_EQ(page->GetItemCount(), 1);
    auto* pasted = qobject_cast<TTouchPanelButton*>(page->GetItem(0));
    ASSERT_NE(pasted, nullptr);
    const QStringList names = {QStringLiteral("Up"), QStringLiteral("Down"), QStringLiteral("Scene"),
                               QStringLiteral("Click"), QStringLiteral("Caption")};
    for (int i = 0; i < links.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        TTouchPanelStoredObject* link = pasted->GetObjectReference(links[i].first);
        ASSERT_NE(link, nullptr) << "the link was lost with the document it was copied from";
        EXPECT_EQ(link->GetName(), names[i]);
        EXPECT_EQ(link->GetContainer(), static_cast<ITouchPanelObjectContainer*>(doc));
    }
    EXPECT_EQ(doc->GetImageCount(), images + 2);
    EXPECT_EQ(doc->GetMacroCount(), macros + 1);
    EXPECT_EQ(doc->GetSoundCount(), sounds + 1);
    settle(w);
    testsupport::SaveScreenshot(main, QStringLiteral("touch_panel_paste_after_open_over"));

    MaintainUndo();
    Undo->Revert();
    MaintainUndo();
    EXPECT_EQ(bytes(doc), opened) << "one undo gives the file as it was opened";
}

// An Edit key acts on what the user sees selected, whatever menu was opened
// and closed before it. A button selected on the page, the Edit menu opened
// by Alt+E or by a click on the menu bar and closed by Escape, which gives
// the keyboard back to the page at once: Ctrl+C puts the button in the
// clipboard, Ctrl+X takes it from the page into the clipboard (the older
// clipboard content never stays). Opened by keys, the menu offers Cut, Copy,
// Delete and Rename for the button as it does opened by the mouse.
TEST_F(TouchPanelWindowShell, EditKeysActOnTheSelectedButtonAfterTheEditMenuWasOpenedAndClosed) {
    auto* w = qobject_cast<TfrmTouchPanel*>(main->CurrentDesigner()->GetForm());
    ASSERT_NE(w, nullptr);
    TTouchPanel* doc = w->TouchPanel();
    auto* page = qobject_cast<TTouchPanelPage*>(doc->GetHomePage());
    ASSERT_NE(page, nullptr);
    TTouchPanelMacro* older = doc->AddNewMacro(); // what the clipboard held before
    QMenuBar* bar = main->menuBar();
    auto* edit = bar->findChild<QMenu*>(QStringLiteral("mnuEdit"));
    ASSERT_NE(edit, nullptr);
    const auto entry = [&](const char* Name) { return testsupport::FindControl<QAction>(main, Name); };

    struct TRow {
        const char* Name;
        bool ByKeys; // Alt+E, else a click on the menu bar
        Qt::Key Key;
    };
    const TRow rows[] = {
        {"Alt+E, Escape, Ctrl+C", true, Qt::Key_C},
        {"a click on Edit, Escape, Ctrl+C", false, Qt::Key_C},
        {"Alt+E, Escape, Ctrl+X", true, Qt::Key_X},
        {"a click on Edit, Escape, Ctrl+X", false, Qt::Key_X},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TTouchPanelButton* button = page->AddNewButton();
        button->SetBounds(QRect(40, 40, 60, 40));
        w->SelectObject(page);
        w->TimerUpdate->stop();
        w->TimerUpdateTimer();
        main->activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
        w->PageBox->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(testsupport::WaitFor([&] { return w->PageBox->hasFocus(); }));
        w->FocusDesignerControl(w->GetDesignerControl(button));
        ASSERT_EQ(w->GetFocusedItem(), button);
        older->CopyToClipboard();
        ASSERT_TRUE(qobject_cast<TTouchPanelMacro*>(GetClipboardObject()));
        const int items = page->GetItemCount();
        QWidget* focused = QApplication::focusWidget();

        if (row.ByKeys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
        else
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(edit->menuAction()).center());
        ASSERT_TRUE(testsupport::WaitFor([&] { return edit->isVisible(); }));
        main->ActionListUpdate(); // the idle step, with the menu open
        for (const char* name : {"ActionEditCut", "ActionEditCopy", "ActionEditDelete", "ActionEditRename"})
            EXPECT_TRUE(entry(name)->isEnabled()) << name << " greyed";
        if (row.ByKeys && row.Key == Qt::Key_C) testsupport::SaveScreenshot(edit, QStringLiteral("edit_menu_by_keys"));
        QTest::keyClick(edit, Qt::Key_Escape);
        ASSERT_TRUE(testsupport::WaitFor([&] { return !edit->isVisible(); }));
        ASSERT_EQ(QApplication::focusWidget(), focused) << "one Escape gives the keyboard back";

        QTest::keyClick(QApplication::focusWidget(), row.Key, Qt::ControlModifier);
        TZDMObject* clip = GetClipboardObject();
        EXPECT_TRUE(qobject_cast<TTouchPanelButton*>(clip))
            << "the clipboard holds " << (clip ? clip->metaObject()->className() : "nothing");
        EXPECT_EQ(page->GetItemCount(), row.Key == Qt::Key_X ? items - 1 : items);
    }
}
