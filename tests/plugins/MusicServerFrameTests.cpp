// The music-server property frame and the media player's, offscreen: the
// source grid's pending name edit (commit, Escape, Enter and the source
// limit), drops of library commands and panel objects, the popup menu's
// enabling and its clipboard entries, the click-sound box, the colour
// swatches, the zone list; screenshots for review.
#include "tests/plugins/MediaPackageSupport.h"

#include "model/IRStream.h"
#include "model/widgets/ColorLuma.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "platform/ModalDialog.h"
#include "plugins/core/MusicServerAppProperties.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

using namespace applettest;

namespace {

// Fixture for the music-server property frames: each test gets a fresh panel with the media
// package loaded, and the teardown fails the test for every message box that was recorded while it
// ran.
class MusicServerAppletsFrame : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        LoadMediaPackage();
        mPanel = MakePanel();
    }
    void TearDown() override {
        for (const platform::MessageBoxRequest& box : mBoxes->Boxes())
            ADD_FAILURE() << "message box: " << box.text.toStdString();
        // The frame goes first because it was handed mPanel as its document and must not outlive
        // the panel.
        mFrame.reset();
        platform::SetModalRunner({});
        // The swatch test points ColorDialog at a dialog on its own stack, so it is cleared here
        // and a later test never sees a destroyed dialog.
        ColorDialog = nullptr;
        mPanel.reset();
        PanelFixture::TearDown();
    }

    // The frame the applet's class names, showing Applet of mPanel.
    TFrameMusicServerAppProperties* Open(TTouchPanelApplet* Applet) {
        // The frame class comes from the applet's plugin class, not from a fixed type, so the
        // media player applet opens its own frame subclass through this same path.
        const QMetaObject* frameClass = PluginClass(Applet->GetClass())->GetPropertyFrameClass();
        // The class must have an invokable constructor taking a QWidget* parent; passing nullptr
        // makes the frame a top-level window that the test owns through mFrame.
        mFrame.reset(qobject_cast<QWidget*>(frameClass->newInstance(Q_ARG(QWidget*, nullptr))));
        auto* frame = qobject_cast<TFrameMusicServerAppProperties*>(mFrame.get());
        // qobject_cast fails for any frame that is not a TFrameMusicServerAppProperties or derived
        // from it; mFrame still holds the widget and is destroyed in TearDown.
        if (!frame) return nullptr;
        frame->SetDocument(mPanel.get());
        frame->SetApplet(Applet);
        // A fixed size keeps row geometry (RowPoint) and the saved screenshots the same from run
        // to run.
        frame->resize(360, 480);
        // Showing is required, because isVisible() is false for children of an unshown window and
        // the visibility checks below would fail.
        frame->show();
        return frame;
    }
    // The grid is found by object name on every call; it is null if the frame has no such child.
    QTableWidget* Grid() const { return mFrame->findChild<QTableWidget*>(QStringLiteral("SourceActionsEditor")); }
    QAction* Item(const char* Name) const { return mFrame->findChild<QAction*>(QString::fromLatin1(Name)); }
    QStringList Column(int Column) const {
        QStringList texts;
        // A missing item adds an empty string, so the list always has one entry per row and can be
        // compared position by position.
        for (int r = 0; r < Grid()->rowCount(); ++r)
            texts << (Grid()->item(r, Column) ? Grid()->item(r, Column)->text() : QString());
        return texts;
    }
    // Opens the name editor of Row and returns it.
    QLineEdit* EditName(int Row) {
        // Making Row current first puts the grid in the state a user click would, before the
        // editor is opened.
        Grid()->setCurrentCell(Row, 0);
        Grid()->editItem(Grid()->item(Row, 0));
        // Closed editors are hidden until they are deleted.
        for (QLineEdit* editor : Grid()->viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible()) return editor;
        // No visible editor means editItem opened none, for example for a null item.
        return nullptr;
    }
    // visualItemRect is in viewport coordinates, so this point is suitable for events sent to the
    // viewport and for rowAt.
    QPoint RowPoint(int Row) const { return Grid()->visualItemRect(Grid()->item(Row, 0)).center(); }
    void Shot(const char* Name) const {
        // TAVEX_SHOT_DIR is a string literal joined at compile time; the result of save is
        // ignored, so a failed write does not fail a test.
        mFrame->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/") + QString::fromLatin1(Name) + QStringLiteral(".png"));
    }
    template <class T> T* Applet(const QUuid& GUID) {
        auto* applet = NewApplet<T>(*mPanel, GUID);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_NE(applet, nullptr);
        return applet;
    }

    std::unique_ptr<TPNC_2_8> mPanel;
    std::unique_ptr<QWidget> mFrame;
};

// Same fixture under a second name, so the media player's frame test is reported in its own suite.
class MediaPlayerAppletsFrame : public MusicServerAppletsFrame {};

} // namespace

TEST_F(MusicServerAppletsFrame, GridShowsSourcesAndCommitsNameEdits) {
    auto* applet = Applet<TMultiSourceMusicServerApplet>(AutonomicAppletGUID);
    {
        TUndoSuspension quiet;
        // Three lines give the grid three rows; the undo suspension keeps this setup out of the
        // undo history.
        applet->SetSourceText(QStringLiteral("Den=\r\nHall=\r\nYard="));
    }
    TFrameMusicServerAppProperties* frame = Open(applet);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Grid()->horizontalHeaderItem(0)->text(), QStringLiteral("Source"));
    EXPECT_EQ(Grid()->horizontalHeaderItem(1)->text(), QStringLiteral("Action"));
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("Den"), QStringLiteral("Hall"), QStringLiteral("Yard")}));
    EXPECT_TRUE(Grid()->isVisible());

    // A rename commits when another row is chosen.
    QLineEdit* editor = EditName(0);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Study"));
    // While the editor is open the frame tracks the row as pending, and the applet still holds the
    // old name.
    EXPECT_EQ(frame->EditRow(), 0);
    EXPECT_EQ(applet->GetSourceName(0), QStringLiteral("Den")) << "pending until committed";
    // Moving the current cell to another row is what commits the pending name.
    Grid()->setCurrentCell(2, 0);
    EXPECT_EQ(frame->EditRow(), -1);
    EXPECT_EQ(NamesOf(applet), (QStringList{QStringLiteral("Study"), QStringLiteral("Hall"), QStringLiteral("Yard")}));

    // Escape restores the text from before the edit.
    editor = EditName(1);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Garage"));
    // Escape ends the pending edit without committing it, so the cell reverts and changing rows
    // afterwards writes nothing.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(frame->EditRow(), -1);
    EXPECT_EQ(Grid()->item(1, 0)->text(), QStringLiteral("Hall"));
    Grid()->setCurrentCell(0, 0);
    EXPECT_EQ(applet->GetSourceName(1), QStringLiteral("Hall"));

    // Emptying an existing name deletes the source and closes the gap.
    editor = EditName(1);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    // Leaving the grid: the editor hands its text back, then the grid commits.
    mFrame->activateWindow();
    // Focus changes are only delivered to an active window, so the test waits for activation
    // before moving focus away from the editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(mFrame.get()));
    editor->setFocus();
    mFrame->findChild<QComboBox*>(QStringLiteral("cmbFont"))->setFocus();
    EXPECT_EQ(frame->EditRow(), -1);
    // Emptying Hall removes that source, and Yard moves up to index 1 in both the applet and the
    // grid.
    EXPECT_EQ(NamesOf(applet), (QStringList{QStringLiteral("Study"), QStringLiteral("Yard")}));
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("Study"), QStringLiteral("Yard")}));

    // Enter on the last row adds a row; a name typed there adds a source, an emptied one nothing.
    Grid()->setCurrentCell(1, 0);
    // From Study/Yard, Enter on row 1, the last row, appends row 2 and moves to it; nothing is
    // added to the applet until a name is committed.
    QTest::keyClick(Grid(), Qt::Key_Return);
    EXPECT_EQ(Grid()->rowCount(), 3);
    EXPECT_EQ(Grid()->currentRow(), 2);
    editor = EditName(2);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Pool"));
    // Return in the editor moves on from row 2, which commits Pool as the third source and appends
    // a fourth, still empty, row.
    QTest::keyClick(editor, Qt::Key_Return); // commits by moving on: a fourth row
    EXPECT_EQ(NamesOf(applet), (QStringList{QStringLiteral("Study"), QStringLiteral("Yard"), QStringLiteral("Pool")}));
    EXPECT_EQ(Grid()->rowCount(), 4);
    editor = EditName(3);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Backspace);
    // Leaving row 3 with an empty name drops that row again: three rows, three sources.
    Grid()->setCurrentCell(0, 0);
    EXPECT_EQ(applet->SourceCount(), 3) << "an emptied new row adds no source";
    EXPECT_EQ(Grid()->rowCount(), 3);
    Shot("music-server-frame");
}

TEST_F(MusicServerAppletsFrame, EnterAddsNoRowBeyondTheSourceLimit) {
    auto* applet = Applet<TMultiSourceMusicServerApplet>(VantageDMMAppletGUID);
    TFrameMusicServerAppProperties* frame = Open(applet);
    ASSERT_NE(frame, nullptr);
    // This applet starts with four rows, so Enter on the last row appends none and the current row
    // stays at 3.
    ASSERT_EQ(Grid()->rowCount(), 4);
    Grid()->setCurrentCell(3, 0);
    QTest::keyClick(Grid(), Qt::Key_Return);
    EXPECT_EQ(Grid()->rowCount(), 4);
    EXPECT_EQ(Grid()->currentRow(), 3);
    // Enter on another row moves on.
    Grid()->setCurrentCell(1, 0);
    // Key_Enter (keypad) is handled like Key_Return: from row 1 it moves to row 2.
    QTest::keyClick(Grid(), Qt::Key_Enter);
    EXPECT_EQ(Grid()->currentRow(), 2);
    // Only the name column is chosen.
    Grid()->setCurrentCell(2, 1);
    // Choosing column 1 lands in column 0, so the action column is never current.
    EXPECT_EQ(Grid()->currentColumn(), 0);
    EXPECT_EQ(applet->SourceCount(), 4);
}

TEST_F(MusicServerAppletsFrame, DropsMakeActionsAndCellsNameThem) {
    auto* applet = Applet<TMultiSourceMusicServerApplet>(ReQuestAppletGUID);
    TFrameMusicServerAppProperties* frame = Open(applet);
    ASSERT_NE(frame, nullptr);
    // A library command with no owner; a drop must turn it into a panel command rather than store
    // it directly.
    TIRStream library(nullptr);
    library.SetNameField(QStringLiteral("TV power"));
    {
        TUndoSuspension quiet;
        library.SetCategory(QStringLiteral("Television"));
    }
    // Reuse the panel's first macro when there is one, otherwise create one quietly.
    TTouchPanelMacro* macro = mPanel->GetMacroCount() ? mPanel->GetMacro(0) : nullptr;
    if (!macro) {
        TUndoSuspension quiet;
        macro = mPanel->AddNewMacro();
        macro->SetNameField(QStringLiteral("All off"));
    }
    auto drop = [&](TZDMObject* Object, int Row, QObject* From = nullptr) {
        auto* data = new TZDMDragObject(From);
        data->SetZDMObject(Object);
        // The drag-over result is the return value; the events below exercise the grid's real drop
        // path.
        const bool accepted = frame->SourceActionsEditorDragOver(data, Row);
        // Confirms that RowPoint(Row) maps back to Row, so the events below are aimed at the
        // intended row.
        EXPECT_EQ(Grid()->rowAt(RowPoint(Row).y()), Row);
        // A drop goes to the widget that accepted the drag's entry.
        QDragEnterEvent enter(RowPoint(Row), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // The grid only accepts a drop it first saw enter, so the enter event is sent before the
        // drop.
        QApplication::sendEvent(Grid()->viewport(), &enter);
        QDropEvent event(QPointF(RowPoint(Row)), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Grid()->viewport(), &event);
        // QDropEvent does not take ownership of its mime data, so the lambda deletes it after both
        // events.
        delete data;
        return accepted;
    };
    const int commands = mPanel->GetCommandCount();
    EXPECT_TRUE(drop(&library, 1));
    auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(applet->GetSourceAction(1));
    ASSERT_NE(wrapper, nullptr) << "a library command becomes the panel's wrapper";
    EXPECT_EQ(wrapper->Owner(), mPanel.get());
    // The drop creates exactly one command in the panel, and the action cell shows the wrapper's
    // text as "TV power (Television)".
    EXPECT_EQ(mPanel->GetCommandCount(), commands + 1);
    EXPECT_EQ(Grid()->item(1, 1)->text(), QStringLiteral("TV power (Television)"));
    EXPECT_TRUE(drop(macro, 0));
    EXPECT_EQ(applet->GetSourceAction(0), macro);
    EXPECT_EQ(Grid()->item(0, 1)->text(), macro->GetName());
    // Refused: a device, a drag from the grid itself, no row.
    EXPECT_FALSE(drop(mPanel->GetDevice(0), 0));
    // Passing the grid as the drag source makes it a drag from the grid itself, which is refused.
    EXPECT_FALSE(drop(macro, 1, Grid()));
    EXPECT_FALSE(frame->SourceActionsEditorDragOver(nullptr, 0));
    // The refused drop on row 1 left the wrapper from the first drop in place.
    EXPECT_EQ(applet->GetSourceAction(1), wrapper);
    Shot("music-server-frame-actions");
}

TEST_F(MusicServerAppletsFrame, PopupMenuEnablingAndClipboardEntries) {
    auto* applet = Applet<TMultiSourceMusicServerApplet>(ReQuestAppletGUID);
    TTouchPanelSound* sound = nullptr;
    TTouchPanelMacro* macro = nullptr;
    {
        TUndoSuspension quiet;
        sound = mPanel->AddNewSound();
        // The long name checks, in the screenshot, how the sound box deals with text that does not
        // fit.
        sound->SetNameField(QStringLiteral("A very long click sound name that cannot fit"));
        sound->SetWave(MakeWave(8000, 80));
        macro = mPanel->AddNewMacro();
        macro->SetNameField(QStringLiteral("Scene"));
        applet->SetSourceAction(0, macro);
    }
    TFrameMusicServerAppProperties* frame = Open(applet);
    ASSERT_NE(frame, nullptr);
    auto* box = mFrame->findChild<QWidget*>(QStringLiteral("PaintBoxClickSound"));
    ASSERT_NE(box, nullptr);
    auto states = [&] {
        // Each digit is 1 or 0 for Cut, Copy, Paste and Clear in that order; the bool is promoted
        // to int by arg.
        return QString::fromLatin1("%1%2%3%4")
            .arg(Item("mnuActionCut")->isEnabled())
            .arg(Item("mnuActionCopy")->isEnabled())
            .arg(Item("mnuActionPaste")->isEnabled())
            .arg(Item("mnuActionClear")->isEnabled());
    };
    // Starting with an empty clipboard keeps Paste disabled in the first checks.
    ReleaseClipboardObject();
    // Row 0 has the macro as its action, so Cut, Copy and Clear are enabled: "1101".
    frame->PopupMenuActionPopup(Grid()->viewport(), RowPoint(0));
    EXPECT_EQ(states(), QStringLiteral("1101")) << "a source with an action, nothing to paste";
    EXPECT_FALSE(Item("mnuActionSoundPlay")->isVisible());
    // Opening the menu on a row also makes that row current; row 1 has no action, so all four
    // entries are off.
    frame->PopupMenuActionPopup(Grid()->viewport(), RowPoint(1));
    EXPECT_EQ(Grid()->currentRow(), 1);
    EXPECT_EQ(states(), QStringLiteral("0000"));
    // A point near the bottom of the viewport is below the rows, so there is no row to act on.
    frame->PopupMenuActionPopup(Grid()->viewport(), QPoint(5, Grid()->viewport()->height() - 2));
    EXPECT_EQ(states(), QStringLiteral("0000")) << "below the rows";

    // Copy from row 0, paste into row 1.
    frame->PopupMenuActionPopup(Grid()->viewport(), RowPoint(0));
    Item("mnuActionCopy")->trigger();
    EXPECT_EQ(GetClipboardObject(), macro);
    frame->PopupMenuActionPopup(Grid()->viewport(), RowPoint(1));
    // Row 1 has no action but the clipboard holds the macro, so only Paste is enabled.
    EXPECT_EQ(states(), QStringLiteral("0010"));
    Item("mnuActionPaste")->trigger();
    EXPECT_EQ(applet->GetSourceAction(1), macro);
    EXPECT_EQ(Grid()->item(1, 1)->text(), QStringLiteral("Scene"));
    frame->PopupMenuActionPopup(Grid()->viewport(), RowPoint(1));
    Item("mnuActionClear")->trigger();
    EXPECT_EQ(applet->GetSourceAction(1), nullptr);
    EXPECT_EQ(Grid()->item(1, 1)->text(), QString());

    // The sound box: nothing but Paste of a sound.
    frame->PopupMenuActionPopup(box, QPoint(4, 4));
    EXPECT_TRUE(Item("mnuActionSoundPlay")->isVisible());
    // The clipboard still holds the macro, which the sound box does not accept, and with no click
    // sound the Play entry is off.
    EXPECT_EQ(states(), QStringLiteral("0000")) << "a macro is no click sound";
    EXPECT_FALSE(Item("mnuActionSoundPlay")->isEnabled());
    EXPECT_EQ(frame->PaintBoxClickSoundStartDrag(), nullptr) << "no sound: no drag";
    sound->CopyToClipboard();
    frame->PopupMenuActionPopup(box, QPoint(4, 4));
    // Once the sound is on the clipboard, Paste is enabled for the sound box.
    EXPECT_EQ(states(), QStringLiteral("0010"));
    Item("mnuActionPaste")->trigger();
    EXPECT_EQ(applet->GetClickSound().Get(), sound);
    frame->PopupMenuActionPopup(box, QPoint(4, 4));
    EXPECT_EQ(states(), QStringLiteral("1111"));
    EXPECT_TRUE(Item("mnuActionSoundPlay")->isEnabled());
    int played = 0;
    // The hook counts plays instead of producing audio; the previous hook is put back right after.
    TTouchPanelSound::TPlayHook previous = TTouchPanelSound::SetPlayHook([&](const QByteArray&, bool) { ++played; });
    Item("mnuActionSoundPlay")->trigger();
    TTouchPanelSound::SetPlayHook(previous);
    EXPECT_EQ(played, 1);
    Shot("music-server-frame-sound");
    // Dragged out, the sound travels in the model's drag object.
    std::unique_ptr<TZDMDragObject> out(frame->PaintBoxClickSoundStartDrag());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->ZDMObject(), sound);
    // Cut removes the click sound from the applet and leaves the sound on the clipboard.
    Item("mnuActionCut")->trigger();
    EXPECT_FALSE(applet->GetClickSound());
    EXPECT_EQ(GetClipboardObject(), sound);
    // Dropped in from another control.
    EXPECT_FALSE(frame->PaintBoxClickSoundDragOver(out.get())) << "not back onto the box it came from";
    TZDMDragObject in(nullptr);
    in.SetZDMObject(sound);
    frame->PaintBoxClickSoundDragDrop(&in);
    EXPECT_EQ(applet->GetClickSound().Get(), sound);
    in.SetZDMObject(macro);
    EXPECT_FALSE(frame->PaintBoxClickSoundDragOver(&in));
}

TEST_F(MusicServerAppletsFrame, SoundBoxPaintsItsGradientAndText) {
    auto* applet = Applet<TMusicServerApplet>(iPortAppletGUID);
    TFrameMusicServerAppProperties* frame = Open(applet);
    ASSERT_NE(frame, nullptr);
    auto* box = mFrame->findChild<QWidget*>(QStringLiteral("PaintBoxClickSound"));
    ASSERT_NE(box, nullptr);
    // Grabbed before any sound is set, so the box shows only its gradient and placeholder text.
    const QImage empty = box->grab().toImage();
    // 14741759 is red FF, green F0, blue E0; the bottom is 20 luma units darker.
    const QColor top(0xFF, 0xF0, 0xE0);
    // A tolerance of two per channel allows for rounding in the gradient rendering.
    auto near = [](QColor A, QColor B) {
        return std::abs(A.red() - B.red()) <= 2 && std::abs(A.green() - B.green()) <= 2 &&
               std::abs(A.blue() - B.blue()) <= 2;
    };
    EXPECT_TRUE(near(empty.pixelColor(1, 0), top)) << empty.pixelColor(1, 0).name().toStdString();
    const QColor bottom = ColorAdjustLuma(top, -20);
    EXPECT_TRUE(near(empty.pixelColor(1, empty.height() - 1), bottom))
        << empty.pixelColor(1, empty.height() - 1).name().toStdString() << " " << bottom.name().toStdString();
    EXPECT_LT(bottom.lightness(), top.lightness());
    // By qGray's weights the top colour is (11*255+16*240+5*224)/32 = 242, so any pixel below 215
    // is taken as drawn text.
    bool silver = false;
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            silver = silver || qGray(empty.pixel(x, y)) < 215;
    EXPECT_TRUE(silver) << "\"Click sound\" in silver";
    {
        TUndoSuspension quiet;
        TTouchPanelSound* sound = mPanel->AddNewSound();
        sound->SetNameField(QStringLiteral("Tock"));
        applet->SetClickSound(sound);
    }
    const QImage named = box->grab().toImage();
    bool dark = false;
    for (int y = 0; y < named.height(); ++y)
        for (int x = 0; x < named.width(); ++x)
            dark = dark || qGray(named.pixel(x, y)) < 80;
    // A pixel darker than 80 shows the sound's name was drawn in place of the placeholder.
    EXPECT_TRUE(dark) << "the sound's name in the window text colour";
    EXPECT_TRUE(Grid()->isHidden()) << "one source: no grid";
}

TEST_F(MusicServerAppletsFrame, SwatchesChooseColoursThroughTheSharedDialog) {
    auto* applet = Applet<TMusicServerApplet>(iPortAppletGUID);
    TFrameMusicServerAppProperties* frame = Open(applet);
    ASSERT_NE(frame, nullptr);
    auto* swatch = mFrame->findChild<QFrame*>(QStringLiteral("ShapeSelectedTextBackgroundColour"));
    ASSERT_NE(swatch, nullptr);
    // Without the shared dialog nothing opens.
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(applet->GetSelectedTextBackgroundColour(), 0x800000);
    QColorDialog dialog;
    ColorDialog = &dialog;
    QColor offered;
    // The runner replaces the modal loop: it records the offered colour, picks a new one and
    // accepts, so no dialog blocks the test.
    platform::SetModalRunner([&](QDialog& d) {
        auto& colours = static_cast<QColorDialog&>(d);
        offered = colours.currentColor();
        colours.setCurrentColor(QColor(0x12, 0x34, 0x56));
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(swatch, Qt::LeftButton);
    // The stored 0x800000 is offered as blue 0x80, so the low byte is red and the high byte blue;
    // 0x12,0x34,0x56 is stored as 0x563412.
    EXPECT_EQ(offered, QColor(0, 0, 0x80)) << "the current colour is offered";
    EXPECT_EQ(applet->GetSelectedTextBackgroundColour(), 0x563412);
    EXPECT_EQ(swatch->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    // A rejected dialog must leave the header text colour at its 0.
    platform::SetModalRunner([](QDialog&) { return int(QDialog::Rejected); });
    QTest::mouseClick(mFrame->findChild<QFrame*>(QStringLiteral("ShapeHeaderTextColour")), Qt::LeftButton);
    EXPECT_EQ(applet->GetHeaderTextColour(), 0) << "cancelled: unchanged";
    // Another applet class is refused by the frame's checked conversion.
    EXPECT_THROW(frame->SetApplet(mPanel->GetApplet(0)), EConvertError);
    frame->SetApplet(nullptr);
}

TEST_F(MusicServerAppletsFrame, DLOFrameHidesTheClickSound) {
    auto* applet = Applet<TMusicServerApplet>(DLOAppletGUID);
    ASSERT_NE(Open(applet), nullptr);
    // The DLO applet hides the click-sound label and panel, and its single source hides the grid.
    EXPECT_TRUE(mFrame->findChild<QLabel*>(QStringLiteral("lblClickSound"))->isHidden());
    EXPECT_TRUE(mFrame->findChild<QFrame*>(QStringLiteral("PanelClickSound"))->isHidden());
    EXPECT_TRUE(Grid()->isHidden());
    Shot("music-server-frame-dlo");
}

TEST_F(MediaPlayerAppletsFrame, ZoneListSetsTheZoneAndTheGridStaysHidden) {
    auto* applet = Applet<TMusicServerApplet>(MediaPlayerGUID);
    {
        TUndoSuspension quiet;
        // The zone is set before the frame opens, so the frame's initial index can be checked
        // against it.
        applet->setProperty("Zone", 9);
    }
    ASSERT_NE(Open(applet), nullptr);
    // The media player opens a subclass of the music-server frame, which is why Open's cast
    // succeeded.
    EXPECT_STREQ(mFrame->metaObject()->className(), "TFrameVXPlayCtrlAppProperties");
    auto* zones = mFrame->findChild<QComboBox*>(QStringLiteral("cmbZone"));
    ASSERT_NE(zones, nullptr);
    // The zone list holds 96 entries, 0 to 95, showing sixteen at a time.
    ASSERT_EQ(zones->count(), 96);
    EXPECT_EQ(zones->itemText(0), QStringLiteral("0"));
    EXPECT_EQ(zones->itemText(95), QStringLiteral("95"));
    EXPECT_EQ(zones->maxVisibleItems(), 16);
    EXPECT_EQ(zones->currentIndex(), 9);
    // Loading the current zone into the combo box must not write back to the applet.
    EXPECT_EQ(applet->property("Zone").toInt(), 9) << "showing changed nothing";
    EXPECT_TRUE(Grid()->isHidden());
    EXPECT_TRUE(mFrame->findChild<QLabel*>(QStringLiteral("lblSourceSelectActions"))->isHidden());
    EXPECT_TRUE(mFrame->findChild<QLabel*>(QStringLiteral("lblClickSound"))->isVisible());
    MaintainUndo();
    // Emptying the undo stack first means the count below counts only the zone change.
    Undo->Empty();
    zones->setCurrentIndex(17);
    EXPECT_EQ(applet->property("Zone").toInt(), 17);
    MaintainUndo();
    // Choosing zone 17 sets the property and records exactly one undo entry.
    EXPECT_EQ(Undo->Count(), 1);
    Shot("media-player-frame");
}
