// The "Button Image Components" window of the touch-panel designer, on a real
// page offscreen: thumbnails, the menu and its actions, drag over and drop,
// the file dialog, a button that goes while shown, closing, and a screenshot.
#include "designer/touchpanel/ButtonImagesFrm.h"
#include "tests/designer/touchpanel/PageDesignerFixture.h"

#include "platform/FileDialog.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

using zdm::TfrmButtonImages;

namespace {

// Tests for the touch-panel designer's button image window. Each test adds buttons to the
// fixture's page, gives them images or graphic arrays, and opens the window for the focused
// button. It then drives the window's list, popup menu, drag-over and drop handlers directly. The
// checks cover the button's image references, the thumbnails, file dialog requests, message boxes
// and text-image script runs. ShowButton sets the shared window pointer, and Select, Drop and
// Captions dereference it, so ShowButton must run first. Each change to the document is followed
// by MaintainUndo before anything is checked.
class ButtonImages : public PageDesignerFixture {
protected:
    // A focused button at Bounds with its images window shown.
    TTouchPanelButton* ShowButton(const QRect& Bounds) {
        // The click lands on the control's top-left corner; the expectation checks that this alone
        // made the new button the focused one.
        TTouchPanelButton* button = AddButton(Bounds);
        MouseClick(Ctrl(button), QPoint(0, 0));
        EXPECT_EQ(w->GetFocusedButton(), button);
        // Clicking the toggle while it is checked would hide the window, as the show/hide test
        // proves, so it is clicked only when unchecked; otherwise the properties are shown again
        // so the open window follows the new button.
        if (!w->btnShowButtonImages->isChecked()) w->btnShowButtonImages->click();
        else w->ShowButtonProperties(button);
        // Kept in the fixture for the helpers below; the expectation fails early if no window came
        // up.
        window = w->ButtonImagesWindow();
        EXPECT_NE(window, nullptr);
        return button;
    }
    // Adds a solid-colour image of Width by Height to the document, named "img" unless Name is
    // given.
    TTouchPanelImage* Image(int Width, int Height, QRgb Colour, const QString& Name = QStringLiteral("img")) {
        TTouchPanelImage* image = Doc()->AddNewImage(nullptr, false);
        image->SetGraphic(SolidImage(Width, Height, Colour));
        image->SetName(Name);
        MaintainUndo();
        return image;
    }
    void Select(int Row) {
        // A negative Row clears the selection, the "nothing selected" case of the menu test.
        if (Row < 0)
            window->ListViewButtonImages->clearSelection();
        else
            window->ListViewButtonImages->setCurrentRow(Row);
    }
    // The drag object wraps one designer object and is freed when the returned pointer goes out of
    // scope.
    std::unique_ptr<TZDMDragObject> DragOf(TZDMObject* Object) {
        auto drag = std::make_unique<TZDMDragObject>(w);
        drag->SetZDMObject(Object);
        return drag;
    }
    // Drops Object on item Row and lets the queued effect run.
    void Drop(TZDMObject* Object, int Row) {
        auto drag = DragOf(Object);
        window->ListViewButtonImagesDragDrop(drag.get(), window->ListViewButtonImages->item(Row));
        // The drop's effect is queued, so the reference is checked only after the queue empties;
        // giving up after 5000 ms fails the test instead of hanging it.
        ASSERT_TRUE(testsupport::WaitFor([&] { return w->QueuedDrop()->Pending() == 0; }, 5000));
        MaintainUndo();
    }
    // Item texts in list order, one per image slot.
    QStringList Captions() const {
        QStringList captions;
        for (int i = 0; i < window->ListViewButtonImages->count(); ++i)
            captions << window->ListViewButtonImages->item(i)->text();
        return captions;
    }

    TfrmButtonImages* window = nullptr;
};

TEST_F(ButtonImages, ShowsFiveReferencesWithThumbnailsOfTheButtonsSizeAtLeast16) {
    const struct {
        QRect Bounds;
        QSize Thumbnail;
    } cases[] = {{QRect(10, 10, 10, 10), QSize(16, 16)}, {QRect(10, 10, 100, 40), QSize(100, 40)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bounds.width());
        TTouchPanelButton* button = ShowButton(c.Bounds);
        // Only slot 0 is filled, so the image list holds a single thumbnail at index 0.
        button->SetImageReference(0, Image(8, 6, qRgb(10, 20, 30)));
        MaintainUndo();
        // Shown again so the window rebuilds its items from the new reference.
        w->ShowButtonProperties(button);
        ASSERT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Button Image Components"));
        EXPECT_EQ(window->Button(), button);
        EXPECT_EQ(Captions(), (QStringList{"Unpressed image", "Unpressed/active image", "Pressed image",
                                           "Overlay image", "Overlay/active image"}));
        EXPECT_EQ(window->ImageListSize(), c.Thumbnail);
        ASSERT_EQ(window->ImageList().size(), 1u);
        EXPECT_EQ(window->ImageList()[0].size(), c.Thumbnail);
        EXPECT_EQ(window->ItemImageIndex(0), 0);
        // An empty slot: no thumbnail, its caption kept.
        for (int r = 1; r < 5; ++r) EXPECT_EQ(window->ItemImageIndex(r), -1) << r;
        // The grid leaves room for the widest caption and the thumbnail.
        const int text = window->ListViewButtonImages->fontMetrics().horizontalAdvance(QStringLiteral("Unpressed/active image"));
        // For the 100×40 case the grid is max(caption width, 100) + 32 wide and 40 + 40 = 80 high;
        // for the 10×10 case it is 16 + 40 = 56 high.
        EXPECT_EQ(window->ListViewButtonImages->gridSize(),
                  QSize(std::max(text, c.Thumbnail.width()) + 32, c.Thumbnail.height() + 40));
        EXPECT_EQ(window->ListViewButtonImages->palette().color(QPalette::Base), QColor(0xE8, 0xE8, 0xF0));
        // Removed so the next case starts with no leftover button on the page.
        button->Delete();
        MaintainUndo();
    }
}

TEST_F(ButtonImages, ThumbnailsCentreTheGraphicAndShowLightOnesOnDarkGrey) {
    const QColor list(0xE8, 0xE8, 0xF0);
    const struct {
        const char* Name;
        QRgb Colour;
        QColor Ground;
    } cases[] = {{"light", qRgb(255, 255, 255), QColor(0x40, 0x40, 0x40)}, {"dark", qRgb(0, 0, 80), list}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTouchPanelImage* image = Image(20, 10, c.Colour);
        // A 20×10 graphic in a 40×30 thumbnail, drawn at offset (10, 10).
        const QImage t = zdm::ButtonImageThumbnail(image, QSize(40, 30), list);
        EXPECT_EQ(t.depth(), 24);
        EXPECT_EQ(t.pixelColor(0, 0), c.Ground);
        // Drawn at ((40 − 20) div 2, (30 − 10) div 2).
        EXPECT_EQ(t.pixelColor(10, 10), QColor(c.Colour));
        // The last pixel inside the graphic: 10 + 20 − 1 = 29 across and 10 + 10 − 1 = 19 down.
        EXPECT_EQ(t.pixelColor(29, 19), QColor(c.Colour));
        // The pixels one step left of and right of the graphic show the ground.
        EXPECT_EQ(t.pixelColor(9, 10), c.Ground);
        EXPECT_EQ(t.pixelColor(30, 19), c.Ground);
    }
    // A larger graphic is clipped on both sides.
    const QImage big = zdm::ButtonImageThumbnail(Image(60, 10, qRgb(0, 0, 80)), QSize(40, 30), list);
    EXPECT_EQ(big.pixelColor(0, 10), QColor(0, 0, 80));
    EXPECT_EQ(big.pixelColor(0, 9), list);
}

TEST_F(ButtonImages, MenuFollowsTheSelectedItemAndItsReference) {
    TTouchPanelButton* button = ShowButton(QRect(10, 10, 40, 30));
    button->SetImageReference(0, Image(8, 6, qRgb(10, 20, 30)));
    // Slot 3 holds a graphic array instead of an image; it still counts as a reference for Clear
    // and Properties.
    button->SetImageReference(3, Doc()->AddNewGraphicArray(nullptr));
    MaintainUndo();
    w->ShowButtonProperties(button);
    ASSERT_EQ(window->ListViewButtonImages->count(), 5);
    QStringList order;
    for (QAction* a : window->PopupMenu->actions()) order << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // A separator is written as "-" so the whole menu order is compared in one list.
    EXPECT_EQ(order, (QStringList{"Edit text...", "Load new image...", "-", "Clear", "Properties"}));
    EXPECT_EQ(window->PopupMenu->defaultAction(), window->mnuPopupEditText);
    const struct {
        int Row;
        bool Load, Clear, Properties, EditText;
    } cases[] = {
        {-1, false, false, false, false}, {0, true, true, true, false},  {1, true, false, false, false},
        {2, true, false, false, false},   {3, true, true, true, true},    {4, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        Select(c.Row);
        window->PopupMenuPopup();
        EXPECT_EQ(window->mnuPopupLoadNew->isEnabled(), c.Load);
        EXPECT_EQ(window->mnuPopupClear->isEnabled(), c.Clear);
        EXPECT_EQ(window->mnuPopupProperties->isEnabled(), c.Properties);
        EXPECT_EQ(window->mnuPopupEditText->isVisible(), c.EditText);
    }
}

// Images are accepted on every slot and arrays only on the overlays. A button is accepted only
// when its slot 0 is filled, so onlyPressed, with only slot 2, is refused; the page is refused
// everywhere.
TEST_F(ButtonImages, DragOverTakesImagesArraysOnOverlaysAndButtonsWithAnUnpressedImage) {
    TTouchPanelImage* image = Image(8, 6, qRgb(10, 20, 30));
    TTouchPanelGraphicArray* array = Doc()->AddNewGraphicArray(nullptr);
    TTouchPanelButton* withImage = AddButton(QRect(200, 10, 20, 20));
    withImage->SetImageReference(0, image);
    TTouchPanelButton* onlyPressed = AddButton(QRect(200, 60, 20, 20));
    onlyPressed->SetImageReference(2, image);
    MaintainUndo();
    ShowButton(QRect(10, 10, 40, 30));
    const struct {
        const char* Name;
        TZDMObject* Object;
        QList<bool> Rows; // items 0-4
    } cases[] = {
        {"image", image, {true, true, true, true, true}},
        {"array", array, {false, false, false, true, true}},
        {"button with an unpressed image", withImage, {true, true, true, true, true}},
        {"button without one", onlyPressed, {false, false, false, false, false}},
        {"page", page, {false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto drag = DragOf(c.Object);
        // Every row is asked for every object, so a case fails with the object's name and the row
        // number.
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(window->ListViewButtonImagesDragOver(drag.get(), window->ListViewButtonImages->item(r)), c.Rows[r])
                << r;
        // Off the items: refused.
        EXPECT_FALSE(window->ListViewButtonImagesDragOver(drag.get(), nullptr));
    }
    // Plain text data is refused even though it names an image.
    QMimeData text;
    text.setText(QStringLiteral("image"));
    EXPECT_FALSE(window->ListViewButtonImagesDragOver(&text, window->ListViewButtonImages->item(0)));
}

TEST_F(ButtonImages, DropsSetTheSlotAndAButtonGivesItsUnpressedImage) {
    TTouchPanelImage* unpressed = Image(8, 6, qRgb(10, 20, 30), QStringLiteral("unpressed"));
    TTouchPanelImage* pressed = Image(8, 6, qRgb(90, 20, 30), QStringLiteral("pressed"));
    TTouchPanelButton* source = AddButton(QRect(200, 10, 20, 20));
    source->SetImageReference(0, unpressed);
    source->SetImageReference(2, pressed);
    TTouchPanelButton* bare = AddButton(QRect(200, 60, 20, 20));
    MaintainUndo();
    TTouchPanelButton* button = ShowButton(QRect(10, 10, 40, 30));

    // Whatever the slot, a button gives its reference 0.
    Drop(source, 2);
    EXPECT_EQ(button->GetImageReference(2), unpressed);
    EXPECT_EQ(window->ItemImageIndex(2), 0);
    Drop(pressed, 4);
    EXPECT_EQ(button->GetImageReference(4), pressed);
    // Refused drops change nothing: a button without an unpressed image, an array on slot 0.
    Drop(bare, 2);
    EXPECT_EQ(button->GetImageReference(2), unpressed);
    // Slot 0 was never set, so it stays null after the refused array.
    Drop(Doc()->AddNewGraphicArray(nullptr), 0);
    EXPECT_EQ(button->GetImageReference(0), nullptr);

    // An image of another document becomes this document's copy.
    std::unique_ptr<TPNC_2_8> other = MakePanel();
    TTouchPanelImage* foreign = other->AddNewImage(nullptr, false);
    foreign->SetGraphic(SolidImage(8, 6, qRgb(1, 2, 3)));
    foreign->SetName(QStringLiteral("foreign"));
    Drop(foreign, 1);
    auto* local = qobject_cast<TTouchPanelImage*>(button->GetImageReference(1));
    ASSERT_NE(local, nullptr);
    EXPECT_NE(local, foreign);
    // The copy lives in the button's container and keeps the foreign image's width and pixels.
    EXPECT_EQ(local->GetContainer(), button->GetContainer());
    EXPECT_EQ(local->GetWidth(), 8);
    EXPECT_EQ(local->GetGraphic().pixelColor(1, 1), QColor(1, 2, 3));
}

TEST_F(ButtonImages, ClearAndPropertiesActOnTheSelectedSlot) {
    TTouchPanelImage* image = Image(8, 6, qRgb(10, 20, 30));
    TTouchPanelButton* button = ShowButton(QRect(10, 10, 40, 30));
    button->SetImageReference(0, image);
    button->SetImageReference(2, image);
    MaintainUndo();
    w->ShowButtonProperties(button);
    Select(2);
    // Both slots point to the same image; clearing slot 2 must leave slot 0 and its thumbnail
    // alone.
    window->mnuPopupClear->trigger();
    MaintainUndo();
    EXPECT_EQ(button->GetImageReference(2), nullptr);
    EXPECT_EQ(button->GetImageReference(0), image);
    EXPECT_EQ(window->ItemImageIndex(2), -1);
    EXPECT_EQ(window->ItemImageIndex(0), 0);
    Select(0);
    // Properties moves the designer to the image panel with that image selected.
    window->mnuPopupProperties->trigger();
    EXPECT_EQ(w->PropertiesPanel(), zdm::TfrmTouchPanel::ImageProperties);
    EXPECT_EQ(w->GetSelectedObject(), image);
}

TEST_F(ButtonImages, LoadNewImageAsksForAFileAndAFailedLoadLeavesNoImage) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("face.png"));
    ASSERT_TRUE(SolidImage(12, 9, qRgb(200, 10, 10)).save(good));
    const QString bad = dir.filePath(QStringLiteral("broken.png"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1a\n this is no picture");
    }
    TTouchPanelButton* button = ShowButton(QRect(10, 10, 40, 30));
    // The answers are used in order, one per trigger: the good file, then the corrupt one, then a
    // cancel.
    platform::RecordingFileDialogAnswerer files;
    files.QueueAnswer(good);
    files.QueueAnswer(bad);
    files.QueueCancel();
    Select(1);

    const int images = Doc()->GetImageCount();
    window->mnuPopupLoadNew->trigger();
    MaintainUndo();
    // One trigger asks exactly once, with an Open dialog.
    ASSERT_EQ(files.Requests().size(), 1u);
    EXPECT_EQ(files.Requests()[0].kind, platform::FileDialogKind::Open);
    EXPECT_EQ(files.Requests()[0].title, QStringLiteral("Load image"));
    // The filter is a '|'-separated list of description and pattern pairs.
    EXPECT_EQ(files.Requests()[0].filter,
              QStringLiteral("Images (*.png, *.bmp, *.jpeg, *.gif)|*.BMP;*.PNG;*.JPEG;*.JPG;*.GIF|Windows Bitmap|*.BMP|"
                             "PNG Image|*.PNG|JPEG Image|*.JPEG;*.JPG|GIF Image|*.GIF"));
    auto* loaded = qobject_cast<TTouchPanelImage*>(button->GetImageReference(1));
    ASSERT_NE(loaded, nullptr);
    // The new image takes the file name without its directory.
    EXPECT_EQ(loaded->GetName(), QStringLiteral("face.png"));
    EXPECT_EQ(loaded->GetWidth(), 12);
    EXPECT_EQ(Doc()->GetImageCount(), images + 1);
    EXPECT_EQ(window->ItemImageIndex(1), 0);

    // A corrupt file: the error box, no new image, the slot as it was.
    mBoxes->Clear();
    window->mnuPopupLoadNew->trigger();
    MaintainUndo();
    EXPECT_EQ(Doc()->GetImageCount(), images + 1);
    EXPECT_EQ(button->GetImageReference(1), loaded);
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Error);
    // Cancelled: nothing.
    window->mnuPopupLoadNew->trigger();
    // The third request takes the queued cancel; the image count stays one above the starting
    // count.
    EXPECT_EQ(files.Requests().size(), 3u);
    EXPECT_EQ(Doc()->GetImageCount(), images + 1);
}

TEST_F(ButtonImages, EditTextRunsTheTextImageDialogOnlyForTheOverlays) {
    ShowButton(QRect(10, 10, 40, 30));
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        // mScript.Runs counts runs of the text-image dialog, so each row is measured by its
        // difference.
        const int runs = mScript.Runs;
        Select(r);
        window->ListViewButtonImagesDblClick();
        window->mnuPopupEditText->trigger();
        // On overlay rows 3 and 4 both the double click and Edit text run the dialog, giving 2;
        // rows 0 to 2 run it never.
        EXPECT_EQ(mScript.Runs - runs, r >= 3 ? 2 : 0);
    }
}

TEST_F(ButtonImages, EditTextMakesTheOverlayATextImage) {
    TTouchPanelButton* button = ShowButton(QRect(10, 10, 40, 30));
    // The scripted dialog types "Mute" and presses OK.
    mScript.Text = [](zdm::TfrmTextImage& d) {
        testsupport::FindControl<QTextEdit>(&d, "txtImageText")->setPlainText(QStringLiteral("Mute"));
        Click(&d, "btnOK");
    };
    Select(3);
    window->mnuPopupEditText->trigger();
    MaintainUndo();
    auto* text = qobject_cast<TTouchPanelTextImage*>(button->GetImageReference(3));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), QStringLiteral("Mute"));
    EXPECT_EQ(window->ItemImageIndex(3), 0);
    // Only the selected overlay changes; slot 4 stays empty.
    EXPECT_EQ(button->GetImageReference(4), nullptr);
}

TEST_F(ButtonImages, AButtonThatGoesLeavesEveryActionDoingNothing) {
    TTouchPanelImage* image = Image(8, 6, qRgb(10, 20, 30));
    // Tries the menu, a double click and a drop on every row with a fresh answerer; none of them
    // may open a file dialog or run the text script.
    const auto everyAction = [&] {
        platform::RecordingFileDialogAnswerer files;
        for (int r = 0; r < 5; ++r) {
            Select(r);
            window->PopupMenuPopup();
            for (QAction* a : window->PopupMenu->actions()) a->trigger();
            window->ListViewButtonImagesDblClick();
            Drop(image, r);
        }
        EXPECT_TRUE(files.Requests().empty());
        EXPECT_EQ(mScript.Runs, 0);
    };

    // Deleted from its page: the window lets go.
    TTouchPanelButton* button = ShowButton(QRect(10, 10, 40, 30));
    button->SetImageReference(0, image);
    MaintainUndo();
    button->Delete();
    MaintainUndo();
    // Deleting the button clears the window's button and empties its list.
    EXPECT_EQ(window->Button(), nullptr);
    EXPECT_EQ(window->ListViewButtonImages->count(), 0);
    everyAction();

    // Freed with another document, without any notice.
    std::unique_ptr<TPNC_2_8> other = MakePanel();
    auto* otherPage = qobject_cast<TTouchPanelPage*>(other->AddNewPage(nullptr, false));
    ASSERT_NE(otherPage, nullptr);
    // The window is pointed straight at a button of the other document, bypassing the designer.
    window->ShowButtonImages(otherPage->AddNewButton());
    ASSERT_EQ(window->ListViewButtonImages->count(), 5);
    // Freeing that document must drop the window's button even though nothing notified it.
    other.reset();
    EXPECT_EQ(window->Button(), nullptr);
    everyAction();

    // The document cleared.
    ShowButton(QRect(10, 10, 40, 30));
    ASSERT_NE(window->Button(), nullptr);
    // Clearing the whole document also releases the window and empties the list.
    Doc()->Clear();
    EXPECT_EQ(window->Button(), nullptr);
    EXPECT_EQ(window->ListViewButtonImages->count(), 0);
}

TEST_F(ButtonImages, WithoutADesignerOwnerTheActionsDoNothing) {
    TTouchPanelImage* image = Image(8, 6, qRgb(10, 20, 30));
    TTouchPanelButton* button = AddButton(QRect(10, 10, 40, 30));
    button->SetImageReference(0, image);
    MaintainUndo();
    QWidget owner;
    // A window whose owner is a plain widget rather than a designer.
    TfrmButtonImages plain(&owner);
    platform::RecordingFileDialogAnswerer files;
    plain.ShowButtonImages(button);
    ASSERT_EQ(plain.ListViewButtonImages->count(), 5);
    plain.ListViewButtonImages->setCurrentRow(0);
    for (QAction* a : plain.PopupMenu->actions()) a->trigger();
    auto drag = DragOf(image);
    plain.ListViewButtonImagesDragDrop(drag.get(), plain.ListViewButtonImages->item(1));
    // Events are processed so that any queued drop would have run before the references are
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(button->GetImageReference(0), image);
    EXPECT_EQ(button->GetImageReference(1), nullptr);
    EXPECT_TRUE(files.Requests().empty());
    EXPECT_EQ(mScript.Runs, 0);
    // Closing it touches no designer.
    plain.close();
}

TEST_F(ButtonImages, ShowImagesButtonShowsAndHidesAndClosingReleasesIt) {
    TTouchPanelButton* button = ShowButton(QRect(10, 10, 40, 30));
    ASSERT_TRUE(w->btnShowButtonImages->isChecked());
    ASSERT_TRUE(window->isVisible());
    // A second click on the checked toggle hides the window; a third shows it again for the same
    // button.
    w->btnShowButtonImages->click();
    EXPECT_FALSE(window->isVisible());
    w->btnShowButtonImages->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Button(), button);
    window->close();
    EXPECT_FALSE(window->isVisible());
    // Closing the window unchecks the toggle.
    EXPECT_FALSE(w->btnShowButtonImages->isChecked());
    // Hidden, not freed.
    EXPECT_EQ(w->ButtonImagesWindow(), window);
    // The button panel shown again while the button is up: the window stays hidden.
    w->ShowButtonProperties(button);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ButtonImages, Screenshot) {
    TTouchPanelButton* button = ShowButton(QRect(10, 10, 60, 40));
    button->SetImageReference(0, Image(50, 30, qRgb(40, 90, 160)));
    button->SetImageReference(2, Image(50, 30, qRgb(240, 240, 200)));
    MaintainUndo();
    w->ShowButtonProperties(button);
    // Row 2 is selected so the screenshot shows a selection, and processEvents lets the window
    // paint first.
    Select(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::SaveScreenshot(window, QStringLiteral("button-images")));
}

} // namespace
