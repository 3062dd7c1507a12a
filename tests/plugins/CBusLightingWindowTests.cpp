// The C-Bus lighting editors offscreen: the cell check of the scene grid,
// the grid writing into the applet (one undo step per cell), deleting a row,
// its keys and the scene choice; the button's C-Bus window. Screenshots of
// both for review.
#include "tests/plugins/CBusLightingSupport.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

namespace {

class CBusLightingEditors : public CBusLightingFixture {
protected:
    // A frame made as the designer makes it (through the applet's class) for Applet.
    std::unique_ptr<TFrameCBusAppProperties> MakeFrame(TTouchPanel& Panel, TCBusLightingApplet* Applet) {
        const QMetaObject* meta = Applet->GetPropertyFrameClass();
        EXPECT_NE(meta, nullptr);
        std::unique_ptr<TFrameCBusAppProperties> frame(
            qobject_cast<TFrameCBusAppProperties*>(meta->newInstance(Q_ARG(QWidget*, nullptr))));
        EXPECT_NE(frame, nullptr);
        frame->SetDocument(&Panel);
        frame->SetApplet(Applet);
        frame->resize(420, 460);
        frame->show();
        return frame;
    }
    static QTableWidget* Grid(QWidget* Frame) {
        return Frame->findChild<QTableWidget*>(QStringLiteral("GroupLevelsListEditor"));
    }
    static QString Cell(QTableWidget* Grid, int Row, int Column) {
        QTableWidgetItem* item = Grid->item(Row, Column);
        return item ? item->text() : QString();
    }
    // The cell editor that is open, or none.
    static QLineEdit* Editor(QTableWidget* Grid) {
        for (QLineEdit* e : Grid->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // Opens the current cell's editor, types Text over its content and leaves the editor with Key.
    static void TypeIntoCell(QTableWidget* Grid, const QString& Text, int Key) {
        Grid->editItem(Grid->currentItem());
        QLineEdit* editor = Editor(Grid);
        ASSERT_NE(editor, nullptr) << "no cell editor opened";
        editor->selectAll();
        QTest::keyClicks(editor, Text);
        QTest::keyClick(editor, Qt::Key(Key));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TCBusLightingSceneItem Item(int Group, int Level, int Ramp, int Fade) {
    return {uint8_t(Group), uint8_t(Level), uint8_t(Ramp), uint8_t(Fade)};
}

} // namespace

TEST_F(CBusLightingEditors, CellCheck) {
    const TCBusLightingScene scene = {Item(5, 10, 0, 0), Item(7, 20, 0, 0)};
    const QString ok;
    struct Row {
        int column;
        const char* text;
        int item;
        const char* message; // "" accepted
    } rows[] = {
        {0, "254", 2, ""},
        {0, "255", 2, "Group addresses must be 0..254."},
        {0, "-1", 2, "Group addresses must be 0..254."},
        {0, "x", 0, "Group addresses must be 0..254."},
        {0, "7", 0, "This group address is already used in the scene."},
        {0, "7", 2, "This group address is already used in the scene."},
        {0, "7", 1, ""},  // its own row
        {0, "0", 5, ""},
        {1, "100", 0, ""},
        {1, "101", 0, "Level must be 0..100."},
        {1, "abc", 0, "Level must be 0..100."},
        {2, "255", 0, ""},
        {2, "256", 0, "Ramp time must be 0..255."},
        {3, "0", 0, ""},
        {3, "-1", 0, "Fade time must be 0..255."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("column %1 '%2' item %3").arg(row.column).arg(row.text).arg(row.item).toStdString());
        const std::optional<QString> message = CheckSceneCell(row.column, QString::fromUtf8(row.text), scene, row.item);
        if (*row.message) {
            EXPECT_EQ(message.value_or(ok), QString::fromUtf8(row.message));
        } else {
            EXPECT_FALSE(message.has_value()) << message->toStdString();
        }
    }
}

TEST_F(CBusLightingEditors, GridWritesCellsAsOneUndoStepEach) {
    TPNC_2_8 panel;
    TCBusLightingApplet* applet = AddApplet(panel);
    auto frame = MakeFrame(panel, applet);
    QTableWidget* grid = Grid(frame.get());
    ASSERT_NE(grid, nullptr);
    auto* scene = frame->findChild<QComboBox*>(QStringLiteral("cmbScene"));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->count(), 10);
    EXPECT_EQ(scene->currentText(), QStringLiteral("1"));
    EXPECT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("GA"));
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QStringLiteral("Fade time"));
    // An empty scene shows one empty row (two with the header); showing it changed nothing.
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(applet->GetSceneCount(), 0);
    MaintainUndo();
    Undo->Empty();

    // A level typed into row 1 makes the scene's first item; group address and times are 0.
    grid->setCurrentCell(0, 1);
    TypeIntoCell(grid, QStringLiteral("50"), Qt::Key_Tab);
    EXPECT_EQ(grid->currentColumn(), 2);
    EXPECT_EQ(applet->GetScenes(), (TCBusLightingScenes{{Item(0, 50, 0, 0)}}));
    MaintainUndo();
    EXPECT_EQ(Undo->Count(), 1);
    // Moving on through cells that hold the stored values records nothing more.
    frame->Refresh();
    EXPECT_EQ(Cell(grid, 0, 1), QStringLiteral("50"));
    for (int c : {3, 0, 1, 2}) grid->setCurrentCell(0, c);
    EXPECT_EQ(grid->currentColumn(), 2);
    MaintainUndo();
    EXPECT_EQ(Undo->Count(), 1);
    Undo->Revert();
    MaintainUndo();
    EXPECT_EQ(applet->GetSceneItemCount(0), 0);

    // A refused value keeps the cell current and its text; the message comes with its caption and icon.
    frame->Refresh();
    grid->setCurrentCell(0, 0);
    mBoxes->Clear();
    TypeIntoCell(grid, QStringLiteral("255"), Qt::Key_Tab);
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes()[0].text, QStringLiteral("Group addresses must be 0..254."));
    EXPECT_EQ(mBoxes->Boxes()[0].caption, QStringLiteral("Scene invalid"));
    EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Warning);
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), 0);
    EXPECT_EQ(Cell(grid, 0, 0), QStringLiteral("255"));
    EXPECT_EQ(applet->GetSceneItemCount(0), 0);
    // The mouse cannot leave it either.
    const QRect other = grid->visualRect(grid->model()->index(0, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, other.center());
    EXPECT_EQ(grid->currentColumn(), 0);
    EXPECT_EQ(mBoxes->Boxes().size(), 2u);
    EXPECT_EQ(grid->selectedItems().value(0), grid->item(0, 0));
    mBoxes->Clear();
    TypeIntoCell(grid, QStringLiteral("12"), Qt::Key_Return);
    EXPECT_TRUE(mBoxes->Boxes().empty());
    EXPECT_EQ(grid->currentColumn(), 1);
    EXPECT_EQ(applet->GetScenes(), (TCBusLightingScenes{{Item(12, 0, 0, 0)}}));

    // Enter in the last column of the last row with text appends an empty row and moves there.
    grid->setCurrentCell(0, 3);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 0);
    EXPECT_EQ(Cell(grid, 1, 0), QString());
    TypeIntoCell(grid, QStringLiteral("12"), Qt::Key_Return);
    EXPECT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes().back().text, QStringLiteral("This group address is already used in the scene."));
    QTest::keyClick(grid, Qt::Key_Delete);  // empties the cell and opens its editor
    QLineEdit* editor = Editor(grid);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("13"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(applet->GetScenes(), (TCBusLightingScenes{{Item(12, 0, 0, 0), Item(13, 0, 0, 0)}}));
    frame->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/cbus-lighting-frame.png"));

    // The PC-interface box shows and sets the interface kind.
    auto* box = frame->findChild<QCheckBox*>(QStringLiteral("optPCInterface"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("C-Bus2"));
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_TRUE(applet->GetOldPCInterface());
}

TEST_F(CBusLightingEditors, EmptiedRowIsDeletedAndTheGridRebuiltAfterTheEvent) {
    TPNC_2_8 panel;
    TCBusLightingApplet* applet = AddApplet(panel);
    {
        TUndoSuspension quiet;
        applet->SetSceneItem(0, 0, Item(1, 10, 0, 0));
        applet->SetSceneItem(0, 1, Item(2, 20, 1, 2));
        applet->SetSceneItem(0, 2, Item(3, 30, 3, 4));
        applet->SetSceneItem(3, 0, Item(9, 90, 9, 9));
    }
    auto frame = MakeFrame(panel, applet);
    QTableWidget* grid = Grid(frame.get());
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(Cell(grid, 1, 3), QStringLiteral("2"));
    MaintainUndo();
    Undo->Empty();

    // Escape after Delete brings back the text the cell had.
    grid->setCurrentCell(0, 1);
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_NE(Editor(grid), nullptr);
    EXPECT_EQ(Cell(grid, 0, 1), QString());
    QTest::keyClicks(Editor(grid), QStringLiteral("77"));
    QTest::keyClick(Editor(grid), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Editor(grid), nullptr);
    EXPECT_EQ(Cell(grid, 0, 1), QStringLiteral("10"));

    // Delete empties each cell of row 2 (a cell left empty stores nothing while the row has text).
    for (int c = 0; c < 4; ++c) {
        grid->setCurrentCell(1, c);
        QTest::keyClick(grid, Qt::Key_Delete);
        QLineEdit* editor = Editor(grid);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QString());
        QTest::keyClick(editor, c < 3 ? Qt::Key_Tab : Qt::Key_Down);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c < 3) {
            EXPECT_EQ(applet->GetSceneItemCount(0), 3);
        }
    }
    EXPECT_EQ(applet->GetScene(0), (TCBusLightingScene{Item(1, 10, 0, 0), Item(3, 30, 3, 4)}));
    // The rebuild comes after the event: until then the grid still has the emptied row.
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_TRUE(testsupport::WaitFor([&] { return grid->rowCount() == 2; }));
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(Cell(grid, 1, 0), QStringLiteral("3"));
    MaintainUndo();
    EXPECT_EQ(Undo->Count(), 1);
    Undo->Revert();
    MaintainUndo();
    EXPECT_EQ(applet->GetSceneItemCount(0), 3);

    // Another scene: cell (0, 1) of the grid (row 1 under the header) becomes current.
    grid->setCurrentCell(1, 2);
    auto* scene = frame->findChild<QComboBox*>(QStringLiteral("cmbScene"));
    scene->setCurrentIndex(3);
    EXPECT_EQ(frame->GetSceneIndex(), 3);
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), 0);
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(Cell(grid, 0, 1), QStringLiteral("90"));
    // A scene without items shows one empty row.
    scene->setCurrentIndex(9);
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(Cell(grid, 0, 0), QString());
    EXPECT_EQ(applet->GetSceneCount(), 4);
}

TEST_F(CBusLightingEditors, ButtonWindow) {
    std::unique_ptr<TPNC_2_8> panel = MakePanel();
    TCBusLightingApplet* applet = AddApplet(*panel);
    TTouchPanelButton* button = nullptr;
    {
        TUndoSuspension quiet;
        auto* page = qobject_cast<TTouchPanelPage*>(panel->AddNewPage());
        ASSERT_NE(page, nullptr);
        page->AddNewAppletContainer(applet);
        button = page->AddNewButton();
        button->SetButtonClass(TButtonClass(CBusLightingClassGroup, ButtonClass_CBus_Scene1));
    }
    // The button got its extender from the applet on its page.
    auto* extender = qobject_cast<TCBusLightingPageItemExtender*>(button->GetExtender());
    ASSERT_NE(extender, nullptr);

    std::unique_ptr<QWidget> made(qobject_cast<QWidget*>(
        applet->GetPageItemExtenderPropertiesClass()->newInstance(Q_ARG(QWidget*, nullptr))));
    auto* window = qobject_cast<TfrmCBusProperties*>(made.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("C-Bus Properties"));
    EXPECT_EQ(window->GetExtenderClass(), TCBusLightingPageItemExtender::StaticClass());
    window->show();
    window->SetPageItem(button);
    EXPECT_FALSE(window->isVisible()) << "hidden for the scene classes";
    {
        TUndoSuspension quiet;
        button->SetButtonClass(TButtonClass(CBusLightingClassGroup, ButtonClass_CBus_On));
    }
    window->UpdateProperties();
    EXPECT_TRUE(window->isVisible());

    auto* group = window->findChild<QLineEdit*>(QStringLiteral("txtGroupAddress"));
    auto* unit = window->findChild<QLineEdit*>(QStringLiteral("txtUnitAddress"));
    auto* output = window->findChild<QComboBox*>(QStringLiteral("cmbOutput"));
    auto* cbus2 = window->findChild<QCheckBox*>(QStringLiteral("optCBus2"));
    auto* unitLabel = window->findChild<QLabel*>(QStringLiteral("lblUnitAddress"));
    ASSERT_TRUE(group && unit && output && cbus2 && unitLabel);
    EXPECT_EQ(group->text(), QStringLiteral("0"));
    EXPECT_TRUE(cbus2->isChecked());
    EXPECT_FALSE(unit->isEnabled());
    EXPECT_FALSE(output->isEnabled());
    EXPECT_FALSE(unitLabel->isEnabled());
    EXPECT_EQ(output->currentText(), QStringLiteral("1"));

    // The group field takes 0..254: 300 and 255 cannot be entered; emptied it stores 0.
    group->selectAll();
    QTest::keyClicks(group, QStringLiteral("300"));
    EXPECT_EQ(group->text(), QStringLiteral("30"));
    EXPECT_EQ(extender->GetGroupAddress(), 30);
    group->selectAll();
    QTest::keyClicks(group, QStringLiteral("255"));
    EXPECT_EQ(group->text(), QStringLiteral("25"));
    QTest::keyClicks(group, QStringLiteral("x"));
    EXPECT_EQ(extender->GetGroupAddress(), 25);
    group->setText(QStringLiteral("300"));
    EXPECT_EQ(extender->GetGroupAddress(), 25);
    group->selectAll();
    QTest::keyClick(group, Qt::Key_Backspace);
    EXPECT_EQ(extender->GetGroupAddress(), 0);
    group->setText(QStringLiteral("254"));
    EXPECT_EQ(extender->GetGroupAddress(), 254);

    // "C-Bus2" unchecked: an older device, whose unit address (0..255) and output apply.
    cbus2->click();
    EXPECT_TRUE(extender->GetOldDevice());
    EXPECT_TRUE(unit->isEnabled());
    EXPECT_TRUE(output->isEnabled());
    EXPECT_TRUE(unitLabel->isEnabled());
    unit->selectAll();
    QTest::keyClicks(unit, QStringLiteral("300"));
    EXPECT_EQ(extender->GetUnitAddress(), 30);
    unit->selectAll();
    QTest::keyClicks(unit, QStringLiteral("255"));
    EXPECT_EQ(extender->GetUnitAddress(), 255);
    output->setCurrentIndex(5);
    EXPECT_EQ(extender->GetOutput(), 6);
    window->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/cbus-lighting-window.png"));

    // Each edit is one undo step.
    MaintainUndo();
    Undo->Empty();
    output->setCurrentIndex(2);
    MaintainUndo();
    EXPECT_EQ(Undo->Count(), 1);
    Undo->Revert();
    EXPECT_EQ(extender->GetOutput(), 6);

    // A file keeps the extender of the button.
    const QByteArray bytes = SaveBytes(*panel);
    EXPECT_TRUE(bytes.contains("<unit_address>255</unit_address>"));
    std::unique_ptr<TPNC_2_8> loaded = MakePanel();
    LoadBytes(*loaded, bytes);
    EXPECT_EQ(SaveBytes(*loaded), bytes);
}

class OutsideFaults : public CBusLightingEditors {};

// A scene holding as many items as the block can count gets no further row:
// Enter on its last item says why, and a cell beyond it is refused.
TEST_F(OutsideFaults, CBusGridAddsNoRowBeyondTheLastItemABlockCanCount) {
    TPNC_2_8 panel;
    TCBusLightingApplet* applet = AddApplet(panel);
    {
        TUndoSuspension quiet;
        for (int i = 0; i < TCBusLightingApplet::MaxSceneItems; ++i) applet->SetSceneItem(0, i, Item(i, 1, 0, 0));
    }
    auto frame = MakeFrame(panel, applet);
    QTableWidget* grid = Grid(frame.get());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 255);
    mBoxes->Clear();
    grid->setCurrentCell(254, 3);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->rowCount(), 255);
    EXPECT_EQ(grid->currentRow(), 254);
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes()[0].text, QStringLiteral("A scene holds at most 255 items."));
    EXPECT_EQ(applet->GetSceneItemCount(0), 255);

    const TCBusLightingScene scene = applet->GetScenes().value(0);
    EXPECT_EQ(CheckSceneCell(1, QStringLiteral("5"), scene, 255), QStringLiteral("A scene holds at most 255 items."));
    EXPECT_FALSE(CheckSceneCell(1, QStringLiteral("5"), scene, 254).has_value());
}
