// The tuner and player property frames, offscreen: the station editor
// (rows deleted with their images, the duplicate warning, Enter), the icon
// box (drops and painting of the current row's image) and the player type
// list, with screenshots for review. The frames are made as the designer
// makes them, from the applet class the run-time package registered.
#include "tests/plugins/DorodavTestSupport.h"

#include "model/widgets/ZDMDrag.h"
#include "plugins/avr/DorodavApplets.h"
#include "plugins/core/ValueListEditor.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace applettest;
using namespace dorodavtest;

namespace {

// Holds at most one frame at a time in mFrame, and each ShowFrame replaces it. Editor, CellEditor
// and Shot all dereference mFrame, so they need a ShowFrame that succeeded.
class FrameFixture : public DorodavFixture {
protected:
    // The frame is released before the base TearDown runs, so the base cleanup never finds a frame
    // still showing.
    void TearDown() override {
        mFrame.reset();
        DorodavFixture::TearDown();
    }
    // The property frame of the applet's class, showing the applet.
    TFrameAppProperties* ShowFrame(TTouchPanel& Panel, TTouchPanelApplet* Applet) {
        // The frame class is taken from the applet, the same way the designer gets it. A null
        // class fails the test and returns null, so the caller's ASSERT_NE stops the case.
        const QMetaObject* frameClass = Applet->GetPropertyFrameClass();
        EXPECT_NE(frameClass, nullptr);
        if (!frameClass) return nullptr;
        // newInstance calls the frame's invokable constructor that takes a QWidget* parent. A null
        // parent makes the frame top-level, and mFrame owns it from then on. If newInstance yields
        // nothing, the cast below yields null too.
        mFrame.reset(qobject_cast<QWidget*>(frameClass->newInstance(Q_ARG(QWidget*, nullptr))));
        // A widget that is not a TFrameAppProperties is still owned by mFrame, so it is still
        // freed in TearDown.
        auto* frame = qobject_cast<TFrameAppProperties*>(mFrame.get());
        EXPECT_NE(frame, nullptr);
        if (!frame) return nullptr;
        // A fixed size keeps the screenshots and the IconCentre sampling the same from run to run.
        frame->resize(340, 460);
        frame->show();
        // The frame is given the document first and the applet second, which is the order the
        // frame is filled in throughout these tests.
        frame->SetDocument(&Panel);
        frame->SetApplet(Applet);
        return frame;
    }
    // The station editor is looked up by object name on every call, so this returns null in frames
    // that have none, such as the player frames.
    TValueListEditor* Editor() const { return mFrame->findChild<TValueListEditor*>(QStringLiteral("StationListEditor")); }
    // The open cell editor of the station editor.
    QLineEdit* CellEditor() const { return qobject_cast<QLineEdit*>(Editor()->indexWidget(Editor()->currentIndex())); }
    // Writes <Name>.png into TAVEX_SHOT_DIR. The result of save is not checked, so a shot that
    // cannot be written does not fail the test.
    void Shot(const char* Name) const {
        mFrame->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/") + QString::fromLatin1(Name) + QStringLiteral(".png"));
    }

    // Owns the frame under test.
    std::unique_ptr<QWidget> mFrame;
};

class TunerAppletsFrame : public FrameFixture {
protected:
    // A Dorodav tuner with three stations; the first and the third with an image.
    TTunerApplet* ThreeStations(TTouchPanel& Panel) {
        // Each new tuner starts with the three stations set up below.
        auto* tuner = NewApplet<TTunerApplet>(Panel, "TDorodavTunerApplet");
        // Image 50 is filled with ARGB 0xFFE02020, which is opaque with channels E0, 20, 20.
        // IconCentre compares against exactly that as QColor(0xE0, 0x20, 0x20).
        mRed = NewImage(Panel, 50, 0xFFE02020);
        mBlue = NewImage(Panel, 51, 0xFF2020E0);
        // The setup runs while undo is suspended. The suspension ends at return, before any frame
        // is shown, and the first test expects zero undo steps after showing.
        TUndoSuspension quiet;
        // The text holds one "frequency=name" line per station, each ended by CR LF, which gives
        // rows 0 to 2.
        tuner->SetStationsText(QStringLiteral("87.5=Red\r\n95.0=None\r\n99.1=Blue\r\n"));
        // Images are attached by row index: row 0 gets red, row 2 gets blue and row 1 gets none,
        // so ImageIDs reads "50 - 51".
        tuner->SetStationImage(0, mRed);
        tuner->SetStationImage(2, mBlue);
        return tuner;
    }
    // Drops Object on the icon box as a drag from the designer's lists would.
    bool Drop(TZDMObject* Object) {
        // The icon box is found by object name. A null box fails the test here, but the events
        // below would still be sent.
        QWidget* box = mFrame->findChild<QWidget*>(QStringLiteral("PaintBoxStationIcon"));
        EXPECT_NE(box, nullptr);
        // The same drag object is the mime data of both the enter event and the drop event.
        TZDMDragObject data(nullptr);
        data.SetZDMObject(Object);
        const QPoint at(5, 5);
        // The enter event decides the outcome. If the box refuses it, no drop is sent and Drop
        // returns false, which is how the tests check for a refusal.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &enter);
        if (!enter.isAccepted()) return false;
        // The drop arrives at the same point as the enter event. Once the enter event was
        // accepted, the result of the drop itself is not looked at.
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &drop);
        return true;
    }
    // Grabs the box as it is painted and reads its middle pixel. That pixel is compared with the
    // colour given to NewImage.
    QColor IconCentre() const {
        QWidget* box = mFrame->findChild<QWidget*>(QStringLiteral("PaintBoxStationIcon"));
        const QImage picture = box->grab().toImage();
        return picture.pixelColor(picture.width() / 2, picture.height() / 2);
    }
    // Gives one token per station: the image's object ID, or "-" when the station has no image.
    // Right after ThreeStations this is "50 - 51".
    QString ImageIDs(const TTunerApplet* Tuner) const {
        QStringList ids;
        for (int i = 0; i < Tuner->GetStationCount(); ++i)
            ids << (Tuner->GetStationImage(i) ? QString::number(Tuner->GetStationImage(i)->GetObjectID()) : QStringLiteral("-"));
        return ids.join(QLatin1Char(' '));
    }

    // Kept so that tests can drop these images again.
    TTouchPanelImage* mRed = nullptr;
    TTouchPanelImage* mBlue = nullptr;
};

// Needs nothing beyond FrameFixture. The player tests make their own panels.
class DorodavPlayerAppletsFrame : public FrameFixture {};

} // namespace

TEST_F(TunerAppletsFrame, FrameShowsTheStationsAndTheirControls) {
    TPNC_2_8 panel;
    TTunerApplet* tuner = ThreeStations(panel);
    TFrameAppProperties* frame = ShowFrame(panel, tuner);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->findChild<QGroupBox*>(QStringLiteral("GroupBoxProperties"))->title(),
              QStringLiteral("Properties (Dorodav Tuner)"));
    EXPECT_EQ(frame->findChild<QLabel*>(QStringLiteral("Label5"))->text(), QStringLiteral("Stations"));
    EXPECT_EQ(frame->findChild<QLabel*>(QStringLiteral("Label10"))->text(), QStringLiteral("Icon"));
    EXPECT_EQ(frame->findChild<QWidget*>(QStringLiteral("PanelStationIcon"))->toolTip(),
              QStringLiteral("Icon of the station selected in the stations list"));
    TValueListEditor* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->horizontalHeaderItem(0)->text(), QStringLiteral("Frequency"));
    EXPECT_EQ(editor->horizontalHeaderItem(1)->text(), QStringLiteral("Name"));
    EXPECT_EQ(editor->toolTip(),
              QStringLiteral("List of frequency to station names. Use down arrow key to add more lines."));
    EXPECT_EQ(editor->Text(), tuner->GetStationsText());
    // Showing recorded nothing.
    MaintainUndo();
    // Counts only what opening the frame recorded, since the setup ran while undo was suspended.
    EXPECT_EQ(Undo->Count(), 0);
    // The icon box shows the current row's image, and follows the row.
    editor->MoveTo(0, 0);
    // MoveTo(0, 0) selects the frequency cell of row 0 and opens its line edit.
    EXPECT_NE(CellEditor(), nullptr) << "the cell editor is open";
    EXPECT_EQ(IconCentre(), QColor(0xE0, 0x20, 0x20));
    // Row 2, column 1 is the name cell. The icon follows the row, not the column.
    editor->MoveTo(2, 1);
    EXPECT_EQ(IconCentre(), QColor(0x20, 0x20, 0xE0));
    Shot("dorodav-tuner-frame");
}

TEST_F(TunerAppletsFrame, DeletingARowKeepsTheImagesOfTheOthers) {
    TPNC_2_8 panel;
    TTunerApplet* tuner = ThreeStations(panel);
    ASSERT_NE(ShowFrame(panel, tuner), nullptr);
    Editor()->MoveTo(1, 1);
    ASSERT_NE(CellEditor(), nullptr);
    // Ctrl+Delete in the cell editor deletes the current row, which is row 1 ("95.0=None"). The
    // images of 87.5 and 99.1 stay with those rows, so the IDs read "50 51" rather than shifting
    // to "50 -".
    QTest::keyClick(CellEditor(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(tuner->GetStationsText(), QStringLiteral("87.5=Red\r\n99.1=Blue\r\n"));
    EXPECT_EQ(ImageIDs(tuner), QStringLiteral("50 51"));
    // Typing a name afterwards still keeps them: images travel with their rows.
    Editor()->MoveTo(1, 1);
    // end(false) moves the cursor to the end without selecting, so the typed text is appended
    // instead of replacing the cell.
    CellEditor()->end(false);
    QTest::keyClicks(CellEditor(), QStringLiteral("!"));
    // "Blue" plus the typed "!" gives "Blue!". The text is written back on each keystroke, before
    // any Return.
    EXPECT_EQ(tuner->GetStationsText(), QStringLiteral("87.5=Red\r\n99.1=Blue!\r\n"));
    EXPECT_EQ(ImageIDs(tuner), QStringLiteral("50 51"));
}

TEST_F(TunerAppletsFrame, DroppedImageBecomesTheCurrentStationsIcon) {
    TPNC_2_8 panel;
    TTunerApplet* tuner = ThreeStations(panel);
    TTouchPanelImage* green = NewImage(panel, 52, 0xFF20C020);
    ASSERT_NE(ShowFrame(panel, tuner), nullptr);
    // Row 1 is the station without an image.
    Editor()->MoveTo(1, 0);
    // Only panel images are taken.
    EXPECT_FALSE(Drop(panel.GetApplet(0)));
    EXPECT_TRUE(Drop(green));
    // Green (ID 52) goes to row 1, the current row, and the other rows keep their images.
    EXPECT_EQ(ImageIDs(tuner), QStringLiteral("50 52 51"));
    EXPECT_EQ(IconCentre(), QColor(0x20, 0xC0, 0x20));
    Shot("dorodav-tuner-frame-dropped");
    // The next edit keeps the dropped image.
    CellEditor()->end(false);
    QTest::keyClicks(CellEditor(), QStringLiteral("1"));
    // The frequency "95.0" with "1" appended becomes "95.01".
    EXPECT_EQ(tuner->GetStationFrequency(1), QStringLiteral("95.01"));
    EXPECT_EQ(ImageIDs(tuner), QStringLiteral("50 52 51"));
    // A row without a frequency takes no image.
    Editor()->AppendRow();
    Editor()->MoveTo(3, 0);
    EXPECT_FALSE(Drop(green));
}

TEST_F(TunerAppletsFrame, RepeatedFrequencyWarnsOnceAndKeepsTheEdit) {
    TPNC_2_8 panel;
    TTunerApplet* tuner = ThreeStations(panel);
    ASSERT_NE(ShowFrame(panel, tuner), nullptr);
    Editor()->MoveTo(1, 0);
    CellEditor()->selectAll();
    // selectAll makes the typed text replace "95.0", so row 1 now repeats row 0's frequency.
    QTest::keyClicks(CellEditor(), QStringLiteral("87.5"));
    // Typing alone does not warn; the check runs only when the cell is committed.
    EXPECT_TRUE(mBoxes->Boxes().empty()) << "no warning while typing";
    // Return commits the cell, and that is when the one warning box appears.
    QTest::keyClick(CellEditor(), Qt::Key_Return);
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes()[0].text, QStringLiteral("87.5 already exists."));
    EXPECT_EQ(mBoxes->Boxes()[0].caption, QStringLiteral("Frequency not unique"));
    EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Warning);
    // The duplicate is kept: the warning does not undo the edit, and the text holds two 87.5
    // lines.
    EXPECT_EQ(tuner->GetStationsText(), QStringLiteral("87.5=Red\r\n87.5=None\r\n99.1=Blue\r\n"));
    // Row 1 does not pick up row 0's image just because it now has the same frequency.
    EXPECT_EQ(ImageIDs(tuner), QStringLiteral("50 - 51"));
    // Enter went on to the next row's frequency.
    EXPECT_EQ(Editor()->currentRow(), 2);
    EXPECT_EQ(Editor()->currentColumn(), 0);
    // The icon box shows the second line's own image, not the first's; a drop goes to it.
    Editor()->MoveTo(1, 1);
    // With two rows at 87.5, the icon box shows row 1's own image, which is none, and not row 0's
    // red.
    EXPECT_NE(IconCentre(), QColor(0xE0, 0x20, 0x20));
    ASSERT_TRUE(Drop(mBlue));
    // Blue dropped on row 1 gives "50 51 51": one image may sit on several rows.
    EXPECT_EQ(ImageIDs(tuner), QStringLiteral("50 51 51"));
    // A name in the same row is no frequency: no warning.
    CellEditor()->end(false);
    // Committing the name column with Return does not check frequencies, so the box count stays at
    // 1.
    QTest::keyClicks(CellEditor(), QStringLiteral("x"));
    QTest::keyClick(CellEditor(), Qt::Key_Return);
    EXPECT_EQ(mBoxes->Boxes().size(), 1u);
}

TEST_F(TunerAppletsFrame, EnterOnTheLastRowAppendsOne) {
    TPNC_2_8 panel;
    TTunerApplet* tuner = ThreeStations(panel);
    ASSERT_NE(ShowFrame(panel, tuner), nullptr);
    // On a middle row Enter only moves down.
    Editor()->MoveTo(0, 1);
    QTest::keyClick(CellEditor(), Qt::Key_Enter);
    EXPECT_EQ(Editor()->RowCount(), 3);
    EXPECT_EQ(Editor()->currentRow(), 1);
    EXPECT_EQ(Editor()->currentColumn(), 0);
    Editor()->MoveTo(2, 1);
    // Return on the last row appends row 3 and moves to its frequency cell.
    QTest::keyClick(CellEditor(), Qt::Key_Return);
    EXPECT_EQ(Editor()->RowCount(), 4);
    EXPECT_EQ(Editor()->currentRow(), 3);
    EXPECT_EQ(Editor()->currentColumn(), 0);
    QTest::keyClicks(CellEditor(), QStringLiteral("104.0"));
    // Tab moves from the frequency cell to the name cell of the same row.
    QTest::keyClick(CellEditor(), Qt::Key_Tab);
    QTest::keyClicks(CellEditor(), QStringLiteral("Jazz"));
    EXPECT_EQ(tuner->GetStationsText(), QStringLiteral("87.5=Red\r\n95.0=None\r\n99.1=Blue\r\n104.0=Jazz\r\n"));
    // The new row has no image, so it shows "-".
    EXPECT_EQ(ImageIDs(tuner), QStringLiteral("50 - 51 -"));
    EXPECT_TRUE(mBoxes->Boxes().empty());
}

TEST_F(TunerAppletsFrame, DisplayKeypadTunerFrameWritesEveryChange) {
    TPND pnd;
    // This tuner belongs to a different document type and has its own frame class, checked below.
    auto* tuner = NewApplet<TTunerPNDApplet>(pnd, "TDorodavTunerPNDApplet");
    ASSERT_NE(tuner, nullptr);
    {
        // The suspension ends at the closing brace, before the frame is shown.
        TUndoSuspension quiet;
        tuner->SetStationsText(QStringLiteral("87.5=A\r\n"));
    }
    TFrameAppProperties* frame = ShowFrame(pnd, tuner);
    ASSERT_NE(frame, nullptr);
    EXPECT_STREQ(frame->metaObject()->className(), "TFrameTunerPNDAppProperties");
    // This frame keeps a font combo but hides it.
    EXPECT_FALSE(frame->findChild<QWidget*>(QStringLiteral("cmbFont"))->isVisible());
    EXPECT_EQ(Editor()->Text(), QStringLiteral("87.5=A\r\n"));
    Editor()->MoveTo(0, 1);
    MaintainUndo();
    // Emptying the undo list makes the count below measure only the one keystroke.
    Undo->Empty();
    CellEditor()->end(false);
    QTest::keyClicks(CellEditor(), QStringLiteral("B"));
    EXPECT_EQ(tuner->GetStationsText(), QStringLiteral("87.5=AB\r\n"));
    MaintainUndo();
    EXPECT_EQ(Undo->Count(), 1) << "one undo step per change";
    // Return on the only row appends row 1, "87.5" repeats row 0, and the next Return warns once
    // and appends row 2. Rows with empty cells are written as "=" or "87.5=".
    QTest::keyClick(CellEditor(), Qt::Key_Return);
    QTest::keyClicks(CellEditor(), QStringLiteral("87.5"));
    QTest::keyClick(CellEditor(), Qt::Key_Return);
    EXPECT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(tuner->GetStationsText(), QStringLiteral("87.5=AB\r\n87.5=\r\n=\r\n"));
    // A change of the applet from elsewhere shows on the next refresh.
    tuner->SetStationsText(QStringLiteral("99.1=C\r\n"));
    frame->Refresh();
    EXPECT_EQ(Editor()->Text(), QStringLiteral("99.1=C\r\n"));
    Shot("dorodav-tuner-pnd-frame");
}

TEST_F(DorodavPlayerAppletsFrame, PlayerListIsSortedAndFollowsTheType) {
    // The list is sorted by text, not by number: "DPS-10.5" comes before "DPS-5.4" because '1'
    // sorts before '5'.
    const QStringList sorted = {"CDC-3.4",  "DPC-7.4", "DPC-7.5",  "DPC-7.7",   "DPC-8.5",  "DPS-10.5",
                                "DPS-5.4",  "DPS-6.5", "DPS-6.7",  "DR-S501",   "DSR-4.8",  "DV-CP704",
                                "DV-SP1000", "DV-SP504", "DX-C34", "RDV-1.1"};
    // Both player classes are expected to give the same list, labels and default.
    for (const char* className : {"TDorodavDVDApplet", "TDorodavDVDPNDApplet"}) {
        SCOPED_TRACE(className);
        // Each class gets a document made for it by DocumentFor.
        std::unique_ptr<TTouchPanel> panel = DocumentFor(ClassNamed(className));
        TTouchPanelApplet* player = NewApplet(*panel, className);
        ASSERT_NE(player, nullptr);
        TFrameAppProperties* frame = ShowFrame(*panel, player);
        ASSERT_NE(frame, nullptr);
        auto* box = frame->findChild<QComboBox*>(QStringLiteral("cmbPlayerType"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(frame->findChild<QLabel*>(QStringLiteral("Label30"))->text(), QStringLiteral("Player type"));
        EXPECT_EQ(box->toolTip(), QStringLiteral("Player type selection"));
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        EXPECT_EQ(items, sorted);
        // A new player starts on DPC-7.7.
        EXPECT_EQ(box->currentText(), QStringLiteral("DPC-7.7"));
        Shot(qstrcmp(className, "TDorodavDVDApplet") == 0 ? "dorodav-dvd-frame" : "dorodav-dvd-pnd-frame");
        // Choosing an item sets the type.
        box->setCurrentIndex(items.indexOf(QStringLiteral("DR-S501")));
        EXPECT_EQ(player->property("PlayerType").toInt(), int(DR_S501_dvd));
        // Unknown types, and types above the table, select nothing; the list stays.
        for (const char* text : {"abc", "20"}) {
            SCOPED_TRACE(text);
            TGUIDReferences refs;
            // Loads a <player> child holding the text, as the loader would.
            player->LoadElement(TChild("player", text).Node(), refs);
            frame->Refresh();
            // A value with no entry selects nothing, and no entry is added, so the count stays 16.
            EXPECT_EQ(box->currentIndex(), -1);
            EXPECT_EQ(box->count(), 16);
        }
        // After the last case ("20") the applet holds 20, even though the list has no item for it.
        EXPECT_EQ(player->property("PlayerType").toInt(), 20);
    }
}
