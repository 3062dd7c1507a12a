// The slideshow applet's property frame: its controls and interval edit, the
// thumbnails, file drops from the desktop (a file that holds no picture adds
// nothing), drags of panel images, the Edit commands while the image list has
// the focus, and "Format background...". Screenshots for review.
#include "tests/plugins/AppletTestSupport.h"

#include "model/widgets/ZDMDrag.h"
#include "panelkit/widgets/AdjustBackgroundFrm.h"
#include "platform/ModalDialog.h"
#include "plugins/core/SlideshowAppProperties.h"
#include "plugins/core/SlideshowApplet.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <climits>

using namespace applettest;
using testsupport::FindControl;

namespace {

// Fixture for the property-frame tests. It builds a panel holding one slideshow applet and two
// images, but only "Sunset" (mImages[0]) goes into the applet. "Meadow with a very long name"
// (mImages[1]) stays in the panel alone, so tests can drag, paste or compare it. The frame is then
// bound to the panel and the applet and shown.
class SlideshowAppletFrame : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // The current modal runner is saved here and put back in TearDown, because a test may
        // replace it with its own (see the "Format background..." test).
        mRunner = platform::GetModalRunner();
        mPanel = std::make_unique<TPNC_2_8>();
        {
            // The applet and its images are created while this TUndoSuspension is alive; the scope
            // ends before the frame is built.
            TUndoSuspension quiet;
            mApplet = qobject_cast<TSlideshowApplet*>(mPanel->AddNewApplet(TSlideshowApplet::StaticClass()));
            const QRgb colours[] = {qRgb(200, 40, 40), qRgb(40, 160, 40)};
            const char* const names[] = {"Sunset", "Meadow with a very long name"};
            for (int i = 0; i < 2; ++i) {
                TTouchPanelImage* image = mPanel->AddNewImage();
                image->SetNameField(QString::fromUtf8(names[i]));
                image->SetGraphic(SolidImage(120, 90, colours[i]));
                mImages << image;
            }
            // Only the first image joins the applet, so the list starts with the single caption
            // "Sunset".
            mApplet->AddImage(mImages[0], INT_MAX);
        }
        mFrame = std::make_unique<TFrameSlideshowAppProperties>();
        mFrame->SetDocument(mPanel.get());
        mFrame->SetApplet(mApplet);
        // A fixed size keeps the saved screenshots comparable between runs.
        mFrame->resize(360, 420);
        mFrame->show();
        // The image list is looked up by object name; every helper below works through this
        // pointer.
        mList = FindControl<QListWidget>(mFrame.get(), "ctrlImageListView");
    }
    void TearDown() override {
        // The frame is destroyed first, while the panel and applet it was given still exist, and
        // before the base fixture's own teardown runs.
        mFrame.reset();
        platform::SetModalRunner(mRunner);
        PanelFixture::TearDown();
    }
    // Item texts of the image list in row order, compared with the expected image names.
    QStringList Captions() const {
        QStringList captions;
        for (int i = 0; i < mList->count(); ++i) captions << mList->item(i)->text();
        return captions;
    }
    // Delivers a drop of Data onto the image list as Qt does; true when it was taken.
    bool Drop(const QMimeData* Data) {
        // Both copy and move are offered at a point inside the viewport, which is the widget that
        // receives drag and drop events for a QListWidget.
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(mList->viewport(), &drop);
        return drop.isAccepted();
    }
    // Sends a drag-enter to the same viewport; true when the list would take that payload.
    bool DragEnter(const QMimeData* Data) {
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(mList->viewport(), &enter);
        return enter.isAccepted();
    }
    // The window is activated before setFocus, and the wait polls until the list actually holds
    // the focus, since focus can arrive later than the call.
    void FocusList() {
        mFrame->activateWindow();
        mList->setFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return mList->hasFocus(); }));
    }
    // Texts of the message boxes recorded in mBoxes, in the order they were raised.
    QStringList BoxTexts() const {
        QStringList texts;
        for (const platform::MessageBoxRequest& box : mBoxes->Boxes()) texts << box.text;
        return texts;
    }

    // The runner that was active before the test, restored in TearDown.
    platform::ModalRunner mRunner;
    std::unique_ptr<TPNC_2_8> mPanel;
    TSlideshowApplet* mApplet = nullptr;
    // Both images in creation order: [0] "Sunset" (120 x 90, in the applet) and [1] "Meadow with a
    // very long name" (panel only).
    QList<TTouchPanelImage*> mImages;
    std::unique_ptr<TFrameSlideshowAppProperties> mFrame;
    QListWidget* mList = nullptr;
};

using SlideshowAppletThumbnail = PanelFixture;

// Whether every pixel of row Y is within Tolerance of Colour in each channel.
bool RowIs(const QImage& Image, int Y, QColor Colour, int Tolerance) {
    // Each channel is compared on its own, so one channel outside Tolerance makes the row fail.
    // Alpha is not checked.
    for (int x = 0; x < Image.width(); ++x) {
        const QColor c = Image.pixelColor(x, Y);
        if (std::abs(c.red() - Colour.red()) > Tolerance || std::abs(c.green() - Colour.green()) > Tolerance ||
            std::abs(c.blue() - Colour.blue()) > Tolerance)
            return false;
    }
    return true;
}

} // namespace

// A 200 x 100 picture is larger than the 64 x 64 thumbnail, so it is scaled. A 32 x 32 one is
// smaller and is centred unscaled.
TEST_F(SlideshowAppletThumbnail, LargePicturesAreResampledFromASquareSmallOnesCentred) {
    const QColor list(220, 220, 230);
    const QColor red(255, 0, 0);
    TTouchPanelImage wide;
    wide.SetGraphic(SolidImage(200, 100, qRgb(255, 0, 0)));
    const QImage thumbnail = TFrameSlideshowAppProperties::MakeThumbnail(&wide, list);
    ASSERT_EQ(thumbnail.size(), QSize(64, 64));
    thumbnail.save(QStringLiteral(TAVEX_SHOT_DIR "/slideshow-thumbnail-wide.png"));
    // The 200 x 200 square holds the picture in rows 50..149: 16 rows of the
    // list's colour above and below, the picture across the full width, one
    // row blended at each edge (the resampler's ringing stays small).
    const int tolerance = 24;
    // The square maps 200 to 64, so the picture's rows 50..149 land on rows 16..47. Rows 15, 16,
    // 46, 47 and 48 are left unchecked as the blended edges. Rows before 15 and after 48 must be
    // the list colour, and rows 17..45 red.
    for (int y = 0; y < 64; ++y) {
        SCOPED_TRACE(y);
        if (y < 15 || y > 48) {
            EXPECT_TRUE(RowIs(thumbnail, y, list, tolerance));
        } else if (y > 16 && y < 46) {
            EXPECT_TRUE(RowIs(thumbnail, y, red, tolerance));
        }
    }
    // MakeThumbnail also stores its result on the image, so GetThumbnail returns the same pixels.
    EXPECT_EQ(wide.GetThumbnail(), thumbnail) << "stored on the image";

    TTouchPanelImage small;
    small.SetGraphic(SolidImage(32, 32, qRgb(0, 0, 255)));
    // With a 32 pixel picture the offset is (64 - 32) / 2 = 16, so the picture covers 16..47 on
    // both axes.
    const QImage centred = TFrameSlideshowAppProperties::MakeThumbnail(&small, list);
    EXPECT_EQ(centred.pixelColor(15, 15), list);
    EXPECT_EQ(centred.pixelColor(16, 16), QColor(0, 0, 255));
    EXPECT_EQ(centred.pixelColor(47, 47), QColor(0, 0, 255));
    EXPECT_EQ(centred.pixelColor(48, 48), list);
    // This probes the bottom edge apart from the corner: column 47 is inside the picture, row 48
    // is not.
    EXPECT_EQ(centred.pixelColor(47, 48), list);

    // A cached thumbnail of the list's size is reused; one of another size is replaced.
    TTouchPanelImage cached;
    cached.SetGraphic(SolidImage(32, 32, qRgb(0, 0, 255)));
    cached.SetThumbnail(SolidImage(64, 64, qRgb(0, 255, 0)));
    // The cached 64 x 64 green image is returned as it is, although the graphic is blue. This
    // shows the cache is used without re-rendering.
    EXPECT_EQ(TFrameSlideshowAppProperties::MakeThumbnail(&cached, list).pixelColor(5, 5), QColor(0, 255, 0));
    cached.SetThumbnail(SolidImage(48, 48, qRgb(0, 255, 0)));
    // A 48 x 48 cache does not match the list's size, so the thumbnail is built again. Pixel (5,
    // 5) lies in the 16 pixel border and shows the list colour, and the stored thumbnail becomes
    // 64 x 64.
    const QImage rebuilt = TFrameSlideshowAppProperties::MakeThumbnail(&cached, list);
    EXPECT_EQ(rebuilt.size(), QSize(64, 64));
    EXPECT_EQ(rebuilt.pixelColor(5, 5), list);
    EXPECT_EQ(cached.GetThumbnail().size(), QSize(64, 64));
}

// The frame hides the base frame's font, device and colour controls and shows its own random
// checkbox and interval edit. The interval is limited to 0..65535.
TEST_F(SlideshowAppletFrame, OwnControlsInPlaceOfTheBaseOnesAndAnIntervalThatFitsAWord) {
    EXPECT_EQ(FindControl<QGroupBox>(mFrame.get(), "GroupBoxProperties")->title(),
              QStringLiteral("Properties (Slideshow)"));
    // These base controls exist on the frame but must not be visible.
    for (const char* hidden : {"cmbFont", "cmbDevice", "btnFont", "ShapeBackgroundColour", "optTransparent"}) {
        SCOPED_TRACE(hidden);
        EXPECT_FALSE(FindControl<QWidget>(mFrame.get(), hidden)->isVisible());
    }
    auto* random = FindControl<QCheckBox>(mFrame.get(), "optRandomMode");
    auto* interval = FindControl<QLineEdit>(mFrame.get(), "txtInterval");
    EXPECT_EQ(random->text(), QStringLiteral("Random selection"));
    EXPECT_TRUE(random->isChecked());
    EXPECT_EQ(interval->text(), QStringLiteral("30"));
    EXPECT_EQ(interval->toolTip(), QStringLiteral("Delay in seconds before the next image is displayed."));
    EXPECT_EQ(Captions(), QStringList{QStringLiteral("Sunset")});

    // The click lands 8 pixels from the left edge, where the check indicator sits, and it clears
    // the applet's random mode at once.
    QTest::mouseClick(random, Qt::LeftButton, {}, QPoint(8, random->height() / 2));
    EXPECT_FALSE(mApplet->GetRandomMode());

    interval->selectAll();
    // Typed key by key, "7000" is accepted and the fifth "0" is refused, because 70000 is larger
    // than 65535.
    QTest::keyClicks(interval, QStringLiteral("70000"));
    EXPECT_EQ(interval->text(), QStringLiteral("7000")) << "the fifth digit would leave the word";
    EXPECT_EQ(mApplet->GetDisplayInterval(), 7000);
    interval->selectAll();
    // The minus sign is refused, so only "1" reaches the edit.
    QTest::keyClicks(interval, QStringLiteral("-1"));
    EXPECT_EQ(interval->text(), QStringLiteral("1"));
    EXPECT_EQ(mApplet->GetDisplayInterval(), 1);
    // setText bypasses the keyboard, but 70000 is still not written to the applet, which keeps 1.
    interval->setText(QStringLiteral("70000"));
    EXPECT_EQ(mApplet->GetDisplayInterval(), 1) << "a text from outside the keyboard is held to the same range";
    interval->selectAll();
    // An empty edit gives an interval of 0.
    QTest::keyClick(interval, Qt::Key_Backspace);
    EXPECT_EQ(mApplet->GetDisplayInterval(), 0);
    // 65535 is the largest value that reaches the applet.
    interval->setText(QStringLiteral("65535"));
    EXPECT_EQ(mApplet->GetDisplayInterval(), 65535);
}

// Four URLs are dropped in this order: a text file, a picture, a path that does not exist, and a
// picture with two dots in its name. Only the two pictures become images. Each failure raises one
// message box, in URL order.
TEST_F(SlideshowAppletFrame, DroppedFilesJoinOnlyWhenTheyHoldAPicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString beach = dir.filePath(QStringLiteral("Beach.png"));
    ASSERT_TRUE(SolidImage(300, 120, qRgb(240, 200, 80)).save(beach));
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no picture here\n");
    }
    // Neither this file nor its "gone" folder is ever created, so loading it fails.
    const QString missing = dir.filePath(QStringLiteral("gone/Missing.png"));
    const QString tide = dir.filePath(QStringLiteral("Tide.v2.png"));
    ASSERT_TRUE(SolidImage(20, 20, qRgb(0, 80, 200)).save(tide));

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(notes), QUrl::fromLocalFile(beach), QUrl::fromLocalFile(missing),
                   QUrl::fromLocalFile(tide)});
    // DragEnter accepts the drag as a whole even though some URLs will fail.
    EXPECT_TRUE(DragEnter(&files));
    EXPECT_TRUE(Drop(&files));
    // "Tide.v2.png" becomes "Tide", because everything from the first dot on is dropped.
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Sunset"), QStringLiteral("Beach"), QStringLiteral("Tide")}))
        << "named by the text before the first dot";
    ASSERT_EQ(mApplet->GetImageCount(), 3);
    // Width 300 shows that Beach was added at its file size, not at thumbnail size.
    EXPECT_EQ(mApplet->GetImage(1)->GetWidth(), 300);
    // Only the two pictures joined the panel.
    EXPECT_EQ(mPanel->GetImageCount(), 4);
    // One box for notes.txt and one for the missing file. Each box names the failing path.
    const QStringList boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].contains(notes)) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].contains(missing)) << boxes[1].toStdString();
    // The list grew: its last item is selected.
    EXPECT_EQ(mList->currentRow(), 2);
    // Saved for review after the drop, with three captions in the list.
    testsupport::SaveScreenshot(mFrame.get(), QStringLiteral("slideshow-frame"));
}

// A drag carrying a panel image is accepted and appended. A drag carrying a font, and plain text
// that only names a picture file, are both refused at enter and at drop.
TEST_F(SlideshowAppletFrame, DraggedPanelImagesAreAppendedOthersRefused) {
    TZDMDragObject image(mList);
    image.SetZDMObject(mImages[1]);
    TZDMDragObject font(mList);
    font.SetZDMObject(mPanel->AddNewFont());
    QMimeData text;
    text.setText(QStringLiteral("Beach.png"));
    // The font is a panel object but not an image, so the list refuses it.
    EXPECT_FALSE(DragEnter(&font));
    EXPECT_FALSE(DragEnter(&text));
    EXPECT_FALSE(Drop(&font));
    EXPECT_TRUE(DragEnter(&image));
    EXPECT_TRUE(Drop(&image));
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Sunset"), QStringLiteral("Meadow with a very long name")}));
    // The applet holds the same object that was dragged, not a copy.
    EXPECT_EQ(mApplet->GetImage(1), mImages[1]);
}

// The frame answers Delete and Paste only while the image list has the focus. Cut, Copy and Select
// All are never handled. Delete removes the image from the applet but leaves it in the panel.
TEST_F(SlideshowAppletFrame, DeleteAndPasteOnlyWhileTheListHasTheFocus) {
    auto* interval = FindControl<QLineEdit>(mFrame.get(), "txtInterval");
    IEditActionForm* edit = qobject_cast<IEditActionForm*>(mFrame.get());
    ASSERT_NE(edit, nullptr);
    // "Meadow" is put on the clipboard before any focus checks, so a refused paste can only be
    // caused by the focus.
    mImages[1]->CopyToClipboard();
    mList->setCurrentRow(0);
    mFrame->activateWindow();
    interval->setFocus();
    ASSERT_TRUE(testsupport::WaitFor([&] { return interval->hasFocus(); }));
    // With the interval edit focused, every query and action returns false, and the applet keeps
    // its one image.
    EXPECT_FALSE(edit->CanProcessEditAction());
    EXPECT_FALSE(edit->CanProcessPasteAction());
    EXPECT_FALSE(edit->ProcessDeleteAction());
    EXPECT_FALSE(edit->ProcessPasteAction());
    EXPECT_EQ(mApplet->GetImageCount(), 1);

    FocusList();
    EXPECT_TRUE(edit->CanProcessPasteAction());
    // Pasting appends the clipboard image after "Sunset".
    EXPECT_TRUE(edit->ProcessPasteAction());
    ASSERT_EQ(mApplet->GetImageCount(), 2);
    EXPECT_EQ(mApplet->GetImage(1)->GetName(), QStringLiteral("Meadow with a very long name"));
    EXPECT_EQ(mList->count(), 2);
    // These return false even while the list has the focus.
    EXPECT_FALSE(edit->ProcessCutAction());
    EXPECT_FALSE(edit->ProcessCopyAction());
    EXPECT_FALSE(edit->ProcessSelectAllAction());

    // Delete acts on the current row, here "Sunset".
    mList->setCurrentRow(0);
    EXPECT_TRUE(edit->CanProcessEditAction());
    const int panelImages = mPanel->GetImageCount();
    // The MaintainUndo, change, MaintainUndo, Undo->Revert order is the same one the tuner undo
    // test uses.
    MaintainUndo();
    EXPECT_TRUE(edit->ProcessDeleteAction());
    EXPECT_EQ(Captions(), QStringList{QStringLiteral("Meadow with a very long name")});
    EXPECT_EQ(mPanel->GetImageCount(), panelImages) << "the image stays in the panel";
    MaintainUndo();
    Undo->Revert();
    // After the revert, "Sunset" is back at position 0 as the very same object.
    EXPECT_EQ(mApplet->GetImage(0), mImages[0]);

    // A clipboard that holds no image is not pasted.
    mPanel->AddNewFont()->CopyToClipboard();
    // A font on the clipboard makes Paste unavailable and also refused.
    EXPECT_FALSE(edit->CanProcessPasteAction());
    EXPECT_FALSE(edit->ProcessPasteAction());
}

// "Format background..." is enabled only when a row is selected. It opens a TfrmAdjustBackground
// dialog whose info text gives both the image's size and the panel's screen size.
TEST_F(SlideshowAppletFrame, FormatBackgroundNeedsASelectionAndUsesThePanelsScreen) {
    auto* menu = FindControl<QMenu>(mFrame.get(), "PopupMenuEdit");
    auto* format = FindControl<QAction>(mFrame.get(), "mnuFormatBackground");
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->text(), QStringLiteral("Format background..."));
    mList->clearSelection();
    // aboutToShow is emitted directly, which runs the enable logic without opening the menu.
    emit menu->aboutToShow();
    EXPECT_FALSE(format->isEnabled());
    mList->setCurrentRow(0);
    emit menu->aboutToShow();
    EXPECT_TRUE(format->isEnabled());

    QString info;
    int runs = 0;
    // The replacement runner counts the dialogs, checks their type, copies the "lblInfo" text and
    // returns Rejected, so nothing is changed.
    platform::SetModalRunner([&](QDialog& dialog) {
        ++runs;
        auto* adjuster = qobject_cast<TfrmAdjustBackground*>(&dialog);
        EXPECT_NE(adjuster, nullptr);
        if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblInfo"))) info = label->text();
        return int(QDialog::Rejected);
    });
    format->trigger();
    EXPECT_EQ(runs, 1);
    // "Sunset" was created at 120 x 90 in SetUp.
    EXPECT_TRUE(info.contains(QStringLiteral("120 x 90"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("%1 x %2").arg(mPanel->GetScreenWidth()).arg(mPanel->GetScreenHeight())))
        << info.toStdString();
}
