// The display-keypad command frames: zone and bus-command controls from the
// command and back from user choices only, the icon box's drawing, drops and
// Edit actions, the page-item frame's labels, and the macro editor's frames.
#include "designer/macroeditor/MacroEditor.h"
#include "designer/displaykeypad/PNDPropertyFrames.h"
#include "model/IRStream.h"
#include "model/ZDMUndo.h"
#include "tests/designer/displaykeypad/PNDTestSupport.h"

#include <QComboBox>
#include <QPainter>
#include <QRadioButton>
#include <QTest>

using namespace zdm;
using webapptest::DragOf;
using webapptest::TDrawRecorder;

// Fixture that builds one display keypad per test with MakePND and keeps its home page. The item
// helpers below reach items by index, so they rely on the layout that MakePND gives the home page.
class PNDPropertyFrames : public PanelFixture {
protected:
    // A failed ASSERT in SetUp stops the test before its body runs, so no test body sees a null
    // home.
    void SetUp() override {
        PanelFixture::SetUp();
        pnd = MakePND();
        home = qobject_cast<TPNDPage*>(pnd->GetHomePage());
        ASSERT_NE(home, nullptr);
    }
    // The clipboard is released before pnd is reset. Tests copy one of this keypad's images there,
    // and the base fixture is torn down last.
    void TearDown() override {
        ReleaseClipboardObject();
        pnd.reset();
        PanelFixture::TearDown();
    }
    // The fixture's home page: item 0 "DVD" (bus command, with icon), item 1 a zone.
    TPNDPageItem* DvdItem() const { return home->GetItem(0); }
    // Item 1 carries a zone command. The tests cast it to TPNDTavexZone and assert that the cast
    // succeeds.
    TPNDPageItem* ZoneItem() const { return home->GetItem(1); }
    // Paints the frame's icon box into a recording device over a 60 by 40 rect. It returns the
    // texts drawn, plus one "<icon>" if any pixmap was drawn, so one list covers both the message
    // and the image case.
    QStringList Drawn(const TFramePNDBaseProperties& Frame) const {
        TDrawRecorder recorder;
        QPainter painter(&recorder);
        Frame.PaintIcon(painter, QRect(0, 0, 60, 40));
        // The painter is ended before the recorder's results are read.
        painter.end();
        QStringList texts = recorder.Texts;
        if (recorder.Pixmaps) texts << QStringLiteral("<icon>");
        return texts;
    }

    // Owned by the fixture and reset in TearDown. home points into it and is not usable after
    // that.
    std::unique_ptr<TPND> pnd;
    TPNDPage* home = nullptr;
};

TEST_F(PNDPropertyFrames, ZoneFrameShowsZoneAndTypeAndWritesOnlyUserChoices) {
    TFramePNDTavexZoneProperties frame;
    frame.Init(pnd.get());
    // 96 entries, indexes 0 to 95, each showing its own number, so the combo index equals the zone
    // number.
    ASSERT_EQ(frame.cmbZone->count(), 96);
    EXPECT_EQ(frame.cmbZone->itemText(95), QStringLiteral("95"));
    auto* zone = qobject_cast<TPNDTavexZone*>(ZoneItem()->GetCommand());
    ASSERT_NE(zone, nullptr);
    // For each case the zone and type are set quietly, and then only ShowProperties runs. The type
    // buttons must be enabled only for zones 0 to 31 (5 and 31 on; 32 and 40 off), and the checked
    // button must follow the type.
    struct TCase {
        int Zone;
        tKeypadZoneType Type;
        bool TypesEnabled;
        bool PreampChecked;
    };
    const TCase cases[] = {
        {40, AmpZone, false, false}, {5, PreampZone, true, true}, {31, AmpZone, true, false}, {32, PreampZone, false, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Zone);
        {
            // The suspension keeps these model writes off the undo stack, so the count taken below
            // measures only what ShowProperties does.
            TUndoSuspension quiet;
            zone->SetZone(c.Zone);
            zone->SetZoneType(c.Type);
        }
        frame.SetCommand(zone);
        const int undoDepth = Undo->Count();
        frame.ShowProperties();
        EXPECT_EQ(Undo->Count(), undoDepth) << "filling writes nothing";
        EXPECT_EQ(frame.cmbZone->currentIndex(), c.Zone);
        EXPECT_EQ(frame.optAmpZone->isEnabled(), c.TypesEnabled);
        EXPECT_EQ(frame.optPreampZone->isEnabled(), c.TypesEnabled);
        EXPECT_EQ(frame.optPreampZone->isChecked(), c.PreampChecked);
        EXPECT_EQ(frame.optAmpZone->isChecked(), !c.PreampChecked);
    }

    // The user's choices go to the zone.
    frame.cmbZone->setCurrentIndex(7);
    // setCurrentIndex alone does not emit activated, since Qt emits it only for user interaction.
    // Emitting it by hand takes the user's path, the one that writes the zone.
    emit frame.cmbZone->activated(7);
    EXPECT_EQ(zone->GetZone(), 7);
    // Refilled so the type buttons reflect zone 7, which lies in the typed range, before they are
    // clicked.
    frame.ShowProperties();
    ASSERT_TRUE(frame.optAmpZone->isEnabled());
    // Both directions are clicked, so a type that happened to be stored already cannot pass for a
    // write.
    frame.optAmpZone->click();
    EXPECT_EQ(zone->GetZoneType(), AmpZone);
    frame.optPreampZone->click();
    EXPECT_EQ(zone->GetZoneType(), PreampZone);
}

TEST_F(PNDPropertyFrames, BusCommandFrameListsTheKeypadsCommandsWithTheDocumentsLabels) {
    TFramePNDTavexCommandProperties frame;
    frame.Init(pnd.get());
    // 41 commands. Entries are checked by their data, the command value, because the index does
    // not equal the value: index 12 carries vxSrcMediaCmd.
    ASSERT_EQ(frame.cmbTavexCommand->count(), 41);
    EXPECT_EQ(frame.cmbTavexCommand->itemData(12).toInt(), int(vxSrcMediaCmd));
    EXPECT_EQ(frame.cmbTavexCommand->itemData(40).toInt(), int(vxAlarmSleep));
    // Until ShowProperties runs, the entries carry the fixed names. The document's own labels are
    // applied only when the frame is shown.
    EXPECT_EQ(frame.cmbTavexCommand->itemText(6), QStringLiteral("Source 3")) << "fixed names until shown";

    auto* dvd = qobject_cast<TPNDTavexCommand*>(DvdItem()->GetCommand());
    ASSERT_NE(dvd, nullptr);
    frame.SetCommand(dvd);
    frame.ShowProperties();
    // Index 6 is Source 3, and the fixture's keypad labels it "DVD". The current entry is found
    // through the DVD item's command.
    EXPECT_EQ(frame.cmbTavexCommand->itemText(6), QStringLiteral("DVD")) << "the user's label for Source 3";
    EXPECT_EQ(frame.cmbTavexCommand->currentData().toInt(), int(vxSrc3Cmd));

    // Command 30 matches none of the 41 entries, so the combo ends up with no selection, index -1.
    TPNDTavexCommand* other = pnd->AddNewPNDTavexCommand();
    other->SetTavexCommand(30);
    frame.SetCommand(other);
    frame.ShowProperties();
    EXPECT_EQ(frame.cmbTavexCommand->currentIndex(), -1) << "a command the keypad cannot carry";

    // The entry is located by its data with findData; emitting activated then writes that data
    // value into the command.
    frame.cmbTavexCommand->setCurrentIndex(frame.cmbTavexCommand->findData(int(vxAlarmOn)));
    emit frame.cmbTavexCommand->activated(frame.cmbTavexCommand->currentIndex());
    EXPECT_EQ(other->GetTavexCommand(), int(vxAlarmOn));
}

TEST_F(PNDPropertyFrames, IconBoxDrawsTakesDropsAndOffersEditActionsOnlyWhereTheyApply) {
    // IconOrigin centres the icon: (60 - 20) / 2 = 20 and (40 - 10) / 2 = 15.
    EXPECT_EQ(TFramePNDBaseProperties::IconOrigin(QSize(60, 40), QSize(20, 10)), QPoint(20, 15));
    // An 80 by 50 icon in a 60 by 40 box would centre at (-10, -5). Each coordinate is clamped to
    // 0 instead.
    EXPECT_EQ(TFramePNDBaseProperties::IconOrigin(QSize(60, 40), QSize(80, 50)), QPoint(0, 0)) << "never negative";

    TFramePNDPageItemProperties frame;
    frame.Init(pnd.get());
    // Joins the drawn texts and removes spaces, so split or wrapped text compares as one string.
    const auto drawnText = [&] { return Drawn(frame).join(QString()).remove(' '); };
    EXPECT_EQ(drawnText(), QStringLiteral("Iconnotavailablehere")) << "no page item (a macro item)";
    TTouchPanelImage* image = pnd->GetImage(1);
    // A drag with no source widget that carries the keypad's image 1.
    auto drag = DragOf(nullptr, image);
    // With a command set but no page item, the icon box refuses the image.
    frame.SetCommand(ZoneItem()->GetCommand());
    EXPECT_FALSE(frame.PaintBoxPageItemIconDragOver(drag.get())) << "a macro item takes no image";

    frame.SetPageItem(ZoneItem());
    EXPECT_EQ(drawnText(), QStringLiteral("NoIcon"));
    // The item has no icon yet, so cut, copy and delete have nothing to act on, and delete reports
    // false.
    EXPECT_FALSE(frame.CanProcessEditAction()) << "nothing to cut, copy or delete";
    EXPECT_FALSE(frame.ProcessDeleteAction());
    ASSERT_TRUE(frame.PaintBoxPageItemIconDragOver(drag.get()));
    // The drop sets the dragged image itself as the item's icon. After that the box draws only the
    // pixmap and no text.
    frame.PaintBoxPageItemIconDragDrop(drag.get());
    EXPECT_EQ(ZoneItem()->GetIcon(), image);
    EXPECT_EQ(drawnText(), QStringLiteral("<icon>"));

    // Copy, delete, paste back.
    EXPECT_TRUE(frame.ProcessCopyAction());
    EXPECT_EQ(GetClipboardObject(), image);
    EXPECT_TRUE(frame.ProcessDeleteAction());
    EXPECT_EQ(ZoneItem()->GetIcon(), nullptr);
    ASSERT_TRUE(frame.CanProcessPasteAction());
    EXPECT_TRUE(frame.ProcessPasteAction());
    EXPECT_EQ(ZoneItem()->GetIcon(), image);

    // An item without command takes no paste; an image of another keypad comes in as a copy.
    frame.SetCommand(nullptr);
    EXPECT_FALSE(frame.CanProcessPasteAction());
    EXPECT_FALSE(frame.ProcessPasteAction());
    frame.SetCommand(ZoneItem()->GetCommand());
    // A second keypad supplies a foreign image. Dropping it gives the item a new image that
    // belongs to this keypad, not the foreign one.
    auto other = MakePND();
    auto foreign = DragOf(nullptr, other->GetImage(0));
    frame.PaintBoxPageItemIconDragDrop(foreign.get());
    ASSERT_NE(ZoneItem()->GetIcon(), nullptr);
    EXPECT_NE(ZoneItem()->GetIcon(), other->GetImage(0));
    EXPECT_EQ(ZoneItem()->GetIcon()->GetContainer(), static_cast<ITouchPanelObjectContainer*>(pnd.get()));
}

TEST_F(PNDPropertyFrames, PageItemFrameShowsNameAndCategoryOrTheInformationText) {
    TFramePNDPageItemProperties frame;
    frame.Init(pnd.get());
    // The frame is shown because isVisible is true only when a widget and all its ancestors are
    // visible.
    frame.resize(300, 200);
    frame.show();
    TIRStream library;
    // A library IR stream that belongs to no keypad. AddCommandObject returns a wrapper for it in
    // this keypad.
    library.SetHexCode(QStringLiteral("0000 006D 0000 0001 0010 0020"));
    library.SetName(QStringLiteral("Play"));
    // The line break in the category shows as a single space in the label, as checked below.
    library.SetCategory(QStringLiteral("Disc\r\nPlayer"));
    TTouchPanelCommandWrapper* wrapper = pnd->AddCommandObject(&library, false);
    ASSERT_NE(wrapper, nullptr);

    // With a wrapped library command, the name and category labels and the icon panel show, and
    // the information text is hidden.
    frame.SetCommand(wrapper);
    frame.ShowProperties();
    EXPECT_TRUE(frame.lblCommandName->isVisible());
    EXPECT_EQ(frame.lblCommandName->text(), QStringLiteral("Play"));
    EXPECT_EQ(frame.lblCommandCategory->text(), QStringLiteral("Disc Player"));
    EXPECT_TRUE(frame.PanelPageItemIcon->isVisible());
    EXPECT_FALSE(frame.lblPageItemInfo->isVisible());

    // A macro has no category, so the category label is emptied and does not keep the previous
    // "Disc Player".
    frame.SetCommand(pnd->GetMacro(0));
    frame.ShowProperties();
    EXPECT_TRUE(frame.lblCommandCategory->text().isEmpty());

    // Without a command, the information label takes the place of the name and the icon panel.
    frame.SetCommand(nullptr);
    frame.ShowProperties();
    EXPECT_FALSE(frame.lblCommandName->isVisible());
    EXPECT_FALSE(frame.PanelPageItemIcon->isVisible());
    EXPECT_TRUE(frame.lblPageItemInfo->isVisible());
}
