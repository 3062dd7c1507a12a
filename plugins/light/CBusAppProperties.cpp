/*
 * Builds and drives the property frame of a C-Bus lighting applet: a scene selector, a four-column
 * grid with one row per item of the chosen scene, and a PC-interface check box. Cells are checked
 * when they are left: TCellSelectionModel asks GroupLevelsListEditorSelectCell before every
 * current-cell move, and TSceneGrid repeats the check when focus leaves the grid. A valid cell is
 * written into the applet, a stored row emptied of all text deletes its item, and a bad value
 * refuses the move. TSceneDelegate and TSceneGrid route Enter, Escape, Delete, Tab and the
 * vertical keys to the frame. mUpdating silences checks while the frame fills the grid, and
 * mUpdatingGroupLevelsListEditor keeps ShowProperties from refilling it while a check writes.
 */
#include "plugins/light/CBusAppProperties.h"

#include "model/Utils.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <functional>

namespace {

// Column order is group address, level, ramp time, fade time; CheckSceneCell and
// GroupLevelsListEditorSelectCell use the same order.
constexpr int ColumnCount = 4;

// Scope of filling the controls: the grid's checks are ignored meanwhile.
class TUpdating {
public:
    // A counter rather than a flag, so nested fill scopes keep the frame marked as filling until
    // the outermost one ends, as when AppletAssigned's setCurrentIndex(0) runs cmbSceneChange.
    explicit TUpdating(int& Count) : mCount(Count) { ++mCount; }
    ~TUpdating() { --mCount; }
    TUpdating(const TUpdating&) = delete;
    TUpdating& operator=(const TUpdating&) = delete;

private:
    int& mCount;
};

// Asks before the current cell moves (keys, mouse, code alike); a refused
// move keeps the current cell and its selection.
class TCellSelectionModel : public QItemSelectionModel {
public:
    using QItemSelectionModel::QItemSelectionModel;
    using QItemSelectionModel::select;
    // Called with the current cell and the proposed one; false refuses the move. While unset,
    // every move is allowed.
    std::function<bool(const QModelIndex& From, const QModelIndex& To)> AllowMove;

    void setCurrentIndex(const QModelIndex& Index, QItemSelectionModel::SelectionFlags Command) override {
        // Only a real move between two valid cells is asked about; setting the first current cell
        // or clearing it passes unchecked.
        if (AllowMove && Index.isValid() && currentIndex().isValid() && Index != currentIndex() &&
            !AllowMove(currentIndex(), Index)) {
            // The flag lasts until the next setCurrentIndex call, which clears it.
            mRefused = true;
            return;
        }
        mRefused = false;
        QItemSelectionModel::setCurrentIndex(Index, Command);
    }
    void select(const QItemSelection& Selection, QItemSelectionModel::SelectionFlags Command) override {
        // The selection that comes with a refused move (a mouse click) stays where it was.
        if (mRefused && !Selection.contains(currentIndex())) return;
        QItemSelectionModel::select(Selection, Command);
    }

private:
    bool mRefused = false;
};

// The grid: the frame handles Enter and Delete outside the editor, and the
// current cell is checked when the focus leaves the grid.
class TSceneGrid : public QTableWidget {
public:
    // mFrame becomes null after DetachFrame, and each call into the frame tests it first.
    TSceneGrid(TFrameCBusAppProperties* Frame, QWidget* Parent) : QTableWidget(Parent), mFrame(Frame) {}

    // Set while the editor's delegate closes the editor for a key it handles.
    bool KeyClosing = false;
    TFrameCBusAppProperties* Frame() const { return mFrame; }
    // The frame is going: focus changes while its children are taken down check nothing.
    void DetachFrame() { mFrame = nullptr; }
    // Tab movement: the next or previous cell becomes current (when the move is allowed).
    void MoveTab(bool Next) {
        const QModelIndex next = moveCursor(Next ? MoveNext : MovePrevious, Qt::NoModifier);
        // The target cell goes through the selection model, so the cell being left is checked as
        // for any other move.
        if (next.isValid()) selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
    }

protected:
    void keyPressEvent(QKeyEvent* Event) override {
        // Enter and Delete belong to the frame only when no editor is open and no modifier other
        // than the keypad one is held; anything else goes to the table as usual.
        if (mFrame && state() != EditingState && (Event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) == Qt::NoModifier) {
            switch (Event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                platform::Guarded([&] { mFrame->GroupLevelsListEditorEnter(); });
                return;
            case Qt::Key_Delete:
                platform::Guarded([&] { mFrame->GroupLevelsListEditorDelete(); });
                return;
            default:
                break;
            }
        }
        QTableWidget::keyPressEvent(Event);
    }

    // Whatever the delegate asks, the grid moves only through the checked
    // current-cell changes (the delegate's keys move it themselves).
    void closeEditor(QWidget* Editor, QAbstractItemDelegate::EndEditHint) override {
        QTableWidget::closeEditor(Editor, QAbstractItemDelegate::NoHint);
        // The editor lost the focus to something outside the grid.
        if (!KeyClosing && !HasFocusInside()) CheckOnExit();
    }

    void focusOutEvent(QFocusEvent* Event) override {
        QTableWidget::focusOutEvent(Event);
        // Losing focus because the window was deactivated or a popup opened starts no check.
        if (Event->reason() == Qt::ActiveWindowFocusReason || Event->reason() == Qt::PopupFocusReason) return;
        // Focus moving into the cell editor also leaves the grid widget; HasFocusInside counts the
        // editor as inside, so no check runs.
        if (state() == EditingState || HasFocusInside()) return;
        CheckOnExit();
    }

private:
    bool HasFocusInside() const {
        // Walks up the parents from the application's focus widget; any descendant of the grid,
        // the cell editor included, counts as inside.
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (w == this) return true;
        return false;
    }
    void CheckOnExit() {
        // mExiting blocks a nested check from starting while one is still running.
        if (!mFrame || mExiting || !currentIndex().isValid()) return;
        QScopedValueRollback<bool> exiting(mExiting, true);
        // From and To are both the current cell, so the cell is checked and written but the cursor
        // does not move; a refusal only shows its warning, as focus has already gone.
        platform::Guarded([&] { mFrame->GroupLevelsListEditorSelectCell(currentIndex(), currentIndex()); });
    }

    TFrameCBusAppProperties* mFrame;
    bool mExiting = false;
};

// The cell editor's keys: Enter, Tab and the vertical arrows commit the text
// first, so that the move is checked with it; Escape closes without it.
class TSceneDelegate : public QStyledItemDelegate {
public:
    explicit TSceneDelegate(TSceneGrid* Grid) : QStyledItemDelegate(Grid), mGrid(Grid) {}

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override {
        auto* editor = qobject_cast<QWidget*>(Object);
        // Only key presses on the editor are handled here; everything else keeps the default
        // behaviour.
        if (!editor || Event->type() != QEvent::KeyPress) return QStyledItemDelegate::eventFilter(Object, Event);
        auto* key = static_cast<QKeyEvent*>(Event);
        const int code = key->key();
        const bool commit = code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Tab ||
                            code == Qt::Key_Backtab || code == Qt::Key_Up || code == Qt::Key_Down ||
                            code == Qt::Key_PageUp || code == Qt::Key_PageDown;
        // Other keys, Left and Right among them, stay with the line edit.
        if (!commit && code != Qt::Key_Escape) return QStyledItemDelegate::eventFilter(Object, Event);
        {
            // KeyClosing tells the grid's closeEditor that a key closed the editor, so it skips
            // the focus-exit check before the key's own move.
            QScopedValueRollback<bool> closing(mGrid->KeyClosing, true);
            // Committing first puts the typed text into the item, so the check of the cell being
            // left reads it; Escape skips this and the item keeps its old text.
            if (commit) emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        TFrameCBusAppProperties* frame = mGrid->Frame();
        // With the frame detached, the editor is still closed but the key does nothing more.
        if (!frame) return true;
        platform::Guarded([&] {
            switch (code) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                frame->GroupLevelsListEditorEnter();
                break;
            case Qt::Key_Escape:
                frame->GroupLevelsListEditorEscape();
                break;
            case Qt::Key_Tab:
                mGrid->MoveTab(!(key->modifiers() & Qt::ShiftModifier));
                break;
            case Qt::Key_Backtab:
                mGrid->MoveTab(false);
                break;
            default: {
                // Up, Down, PageUp and PageDown are sent again to the grid as a fresh event, where
                // the table moves the current cell through the checking selection model.
                QKeyEvent again(QEvent::KeyPress, code, key->modifiers());
                QCoreApplication::sendEvent(mGrid, &again);
                break;
            }
            }
        });
        // Every key handled here is consumed, so the line edit never sees it.
        return true;
    }

private:
    TSceneGrid* mGrid;
};

} // namespace

// Returns the warning for a cell's text, or nullopt when it passes. Text that is not an integer
// counts as -1 and fails every range: "abc" in column 1 gives "Level must be 0..100.".
std::optional<QString> CheckSceneCell(int Column, const QString& Text, const TCBusLightingScene& Scene, int Item) {
    // The item limit comes before the column check, so every cell of a row at or past
    // MaxSceneItems fails.
    if (Item >= TCBusLightingApplet::MaxSceneItems)
        return QStringLiteral("A scene holds at most %1 items.").arg(TCBusLightingApplet::MaxSceneItems);
    int value = -1;
    if (!TryStrToInt(Text, value)) value = -1;
    switch (Column) {
    case 0:
        if (value < 0 || value > 254) return QStringLiteral("Group addresses must be 0..254.");
        // Item skips the row's own stored address: with addresses 10 and 20 stored, typing 10
        // passes in row 0 but fails in row 1.
        for (int i = 0; i < Scene.size(); ++i)
            if (i != Item && Scene[i].GroupAddress == value)
                return QStringLiteral("This group address is already used in the scene.");
        return std::nullopt;
    case 1:
        if (value < 0 || value > 100) return QStringLiteral("Level must be 0..100.");
        return std::nullopt;
    case 2:
        if (value < 0 || value > 255) return QStringLiteral("Ramp time must be 0..255.");
        return std::nullopt;
    case 3:
        if (value < 0 || value > 255) return QStringLiteral("Fade time must be 0..255.");
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

TFrameCBusAppProperties::TFrameCBusAppProperties(QWidget* Parent) : TFrameAppProperties(Parent) {
    setObjectName(QStringLiteral("FrameCBusAppProperties"));
    // Null when the base group box has another kind of layout; the controls are then created but
    // not placed.
    auto* grid = qobject_cast<QGridLayout*>(GroupBoxProperties->layout());

    auto* lblScene = new QLabel(QStringLiteral("Scene"), GroupBoxProperties);
    lblScene->setObjectName(QStringLiteral("lblScene"));
    cmbScene = new QComboBox(GroupBoxProperties);
    cmbScene->setObjectName(QStringLiteral("cmbScene"));
    // Ten scenes shown as 1 to 10; the combo index is the zero-based scene number that
    // GetSceneIndex returns.
    for (int i = 1; i <= 10; ++i) cmbScene->addItem(QString::number(i));
    cmbScene->setCurrentIndex(0);
    cmbScene->setToolTip(QStringLiteral("Current scene shown in the list below."));
    lblScene->setBuddy(cmbScene);

    auto* sceneGrid = new TSceneGrid(this, GroupBoxProperties);
    GroupLevelsListEditor = sceneGrid;
    GroupLevelsListEditor->setObjectName(QStringLiteral("GroupLevelsListEditor"));
    GroupLevelsListEditor->setColumnCount(ColumnCount);
    // One row even for an empty scene, so there is always a cell to type into.
    GroupLevelsListEditor->setRowCount(1);
    GroupLevelsListEditor->setHorizontalHeaderLabels(
        {QStringLiteral("GA"), QStringLiteral("Level"), QStringLiteral("Ramp time"), QStringLiteral("Fade time")});
    GroupLevelsListEditor->verticalHeader()->hide();
    GroupLevelsListEditor->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    GroupLevelsListEditor->horizontalHeader()->setDefaultSectionSize(72);
    GroupLevelsListEditor->horizontalHeader()->setStretchLastSection(true);
    GroupLevelsListEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    GroupLevelsListEditor->setSelectionMode(QAbstractItemView::SingleSelection);
    GroupLevelsListEditor->setSelectionBehavior(QAbstractItemView::SelectItems);
    GroupLevelsListEditor->setTabKeyNavigation(true);
    // Editing starts on typing, a double-click, the edit key or a click on the selected cell;
    // moving the current cell alone opens no editor.
    GroupLevelsListEditor->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                           QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    GroupLevelsListEditor->setToolTip(QStringLiteral(
        "List of level presets for the scene. Use down arrow key to add more lines. Ramp and fade times are in seconds."));
    auto* selection = new TCellSelectionModel(GroupLevelsListEditor->model(), GroupLevelsListEditor);
    // Every current-cell move, by key, mouse or code, asks GroupLevelsListEditorSelectCell;
    // allowed starts as true and changes only through that call's result.
    selection->AllowMove = [this](const QModelIndex& From, const QModelIndex& To) {
        bool allowed = true;
        platform::Guarded([&] { allowed = GroupLevelsListEditorSelectCell(From, To); });
        return allowed;
    };
    GroupLevelsListEditor->setSelectionModel(selection);
    GroupLevelsListEditor->setItemDelegate(new TSceneDelegate(sceneGrid));
    // Items are created up front, so CellText, SetCellText and editItem find one in every cell.
    for (int c = 0; c < ColumnCount; ++c) SetCellText(0, c, QString());

    auto* lblPCInterface = new QLabel(QStringLiteral("PC Interface"), GroupBoxProperties);
    lblPCInterface->setObjectName(QStringLiteral("lblPCInterface"));
    optPCInterface = new QCheckBox(QStringLiteral("C-Bus2"), GroupBoxProperties);
    optPCInterface->setObjectName(QStringLiteral("optPCInterface"));
    optPCInterface->setToolTip(
        QStringLiteral("Select for use with the new purple C-Bus2 PC interfaces, deselect for older ones."));

    if (grid) {
        grid->addWidget(lblScene, 5, 0);
        grid->addWidget(cmbScene, 5, 1, 1, 2);
        grid->addWidget(GroupLevelsListEditor, 6, 0, 1, 3);
        grid->addWidget(lblPCInterface, 7, 0);
        grid->addWidget(optPCInterface, 7, 1, 1, 2);
    }

    connect(cmbScene, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TFrameCBusAppProperties::cmbSceneChange));
    connect(optPCInterface, &QCheckBox::clicked, this,
            platform::Guard(this, &TFrameCBusAppProperties::optPCInterfaceClick));
}

TFrameCBusAppProperties::~TFrameCBusAppProperties() {
    // Both callbacks are cut before the children go, so focus and selection changes during
    // teardown do not call into the frame. The cast holds because the constructor installs a
    // TSceneGrid.
    static_cast<TSceneGrid*>(GroupLevelsListEditor)->DetachFrame();
    if (auto* selection = dynamic_cast<TCellSelectionModel*>(GroupLevelsListEditor->selectionModel()))
        selection->AllowMove = nullptr;
}

TCBusLightingApplet* TFrameCBusAppProperties::GetCBusApplet() const {
    TTouchPanelApplet* applet = GetApplet();
    if (!applet) return nullptr;
    if (auto* cbus = qobject_cast<TCBusLightingApplet*>(applet)) return cbus;
    // No applet gives null; an applet of another class throws EConvertError.
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TCBusLightingApplet")
                            .arg(QString::fromLatin1(applet->metaObject()->className())));
}

int TFrameCBusAppProperties::GetSceneIndex() const {
    return cmbScene->currentIndex();
}

QString TFrameCBusAppProperties::CellText(int Row, int Column) const {
    const QTableWidgetItem* item = GroupLevelsListEditor->item(Row, Column);
    return item ? item->text() : QString();
}

void TFrameCBusAppProperties::SetCellText(int Row, int Column, const QString& Text) {
    if (QTableWidgetItem* item = GroupLevelsListEditor->item(Row, Column))
        item->setText(Text);
    else
        GroupLevelsListEditor->setItem(Row, Column, new QTableWidgetItem(Text));
}

void TFrameCBusAppProperties::AppletAssigned() {
    TFrameAppProperties::AppletAssigned();
    // Held for the whole call, so resetting the scene and the current cell checks nothing against
    // the new applet.
    TUpdating updating(mUpdating);
    cmbScene->setCurrentIndex(0);
    GroupLevelsListEditor->setHorizontalHeaderLabels(
        {QStringLiteral("GA"), QStringLiteral("Level"), QStringLiteral("Ramp time"), QStringLiteral("Fade time")});
    GroupLevelsListEditor->setCurrentCell(0, 0);
}

void TFrameCBusAppProperties::ShowProperties() {
    // Filling is marked, so the cell moves below skip the cell check.
    TUpdating updating(mUpdating);
    TFrameAppProperties::ShowProperties();
    TCBusLightingApplet* applet = GetCBusApplet();
    if (!applet) return;
    // Skipped while GroupLevelsListEditorSelectCell writes into the applet, so the grid being
    // moved through is not rebuilt during the move.
    if (!mUpdatingGroupLevelsListEditor) {
        // Showing the scene reads it without extending the applet's list.
        const TCBusLightingScene scene = applet->GetScenes().value(GetSceneIndex());
        // An empty or absent scene shows one blank row.
        const int rows = qMax(int(scene.size()), 1);
        // A current row past the new count is moved to row 0 before setRowCount removes it.
        if (GroupLevelsListEditor->currentRow() >= rows)
            GroupLevelsListEditor->setCurrentCell(0, qMax(GroupLevelsListEditor->currentColumn(), 0));
        GroupLevelsListEditor->setRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            if (r < scene.size()) {
                const TCBusLightingSceneItem& item = scene[r];
                SetCellText(r, 0, QString::number(item.GroupAddress));
                SetCellText(r, 1, QString::number(item.Level));
                SetCellText(r, 2, QString::number(item.RampTime));
                SetCellText(r, 3, QString::number(item.FadeTime));
            } else {
                for (int c = 0; c < ColumnCount; ++c) SetCellText(r, c, QString());
            }
        }
        const QModelIndex current = GroupLevelsListEditor->currentIndex();
        // The current cell's shown text becomes mPrevStr for Escape to restore.
        mPrevStr = current.isValid() ? CellText(current.row(), current.column()) : QString();
    }
    // The box shows the inverse of the applet's old-interface flag: checked means the C-Bus2
    // interface.
    optPCInterface->setChecked(!applet->GetOldPCInterface());
}

void TFrameCBusAppProperties::cmbSceneChange(int) {
    {
        TUpdating updating(mUpdating);
        // The cell being left in the old scene is not checked; the new scene starts at its first
        // cell.
        GroupLevelsListEditor->setCurrentCell(0, 0);
    }
    ShowProperties();
}

void TFrameCBusAppProperties::optPCInterfaceClick(bool Checked) {
    if (mUpdating) return;
    // Stored inverted, matching ShowProperties.
    if (TCBusLightingApplet* applet = GetCBusApplet()) applet->SetOldPCInterface(!Checked);
}

bool TFrameCBusAppProperties::GroupLevelsListEditorSelectCell(const QModelIndex& From, const QModelIndex& To) {
    // While the frame fills the grid, without an applet, or with no cell being left, every move is
    // allowed without checking.
    if (mUpdating) return true;
    TCBusLightingApplet* applet = GetCBusApplet();
    if (!applet || !From.isValid()) return true;
    const int scene = GetSceneIndex();
    const int column = From.column();
    const int row = From.row();
    const QString text = CellText(row, column);
    const TCBusLightingScene items = applet->GetScenes().value(scene);
    // Only the cell being left is checked and written; the row's other cells are not read here.
    if (!text.isEmpty()) {
        if (const std::optional<QString> message = CheckSceneCell(column, text, items, row)) {
            platform::ShowMessageBox(*message, QStringLiteral("Scene invalid"), platform::MsgIcon::Warning,
                                     platform::MB_OK);
            // Refused: the current cell stays, still holding the rejected text.
            return false;
        }
        TCBusLightingSceneItem item = applet->GetSceneItem(scene, row);
        // The checks keep each column within 0..255, so the cast loses nothing: "75" in column 1
        // sets Level to 75.
        const uint8_t value = uint8_t(StrToInt(text));
        switch (column) {
        case 0: item.GroupAddress = value; break;
        case 1: item.Level = value; break;
        case 2: item.RampTime = value; break;
        default: item.FadeTime = value; break;
        }
        // Moving through cells that hold the stored values records nothing.
        if (row >= items.size() || !(items[row] == item)) {
            // While this flag is set ShowProperties leaves the grid alone; the applet's update
            // bracket and a save point come before the item is written.
            QScopedValueRollback<bool> writing(mUpdatingGroupLevelsListEditor, true);
            TUpdateScope bracket(applet, true);
            applet->SetSceneUndoSavePoint();
            applet->SetSceneItem(scene, row, item);
        }
    } else {
        // An empty cell writes nothing; only when all four cells of a stored row are empty is that
        // item deleted.
        bool empty = true;
        for (int c = 0; c < ColumnCount; ++c) empty = empty && CellText(row, c).isEmpty();
        if (empty && row < items.size()) {
            {
                QScopedValueRollback<bool> writing(mUpdatingGroupLevelsListEditor, true);
                TUpdateScope bracket(applet, true);
                applet->SetSceneUndoSavePoint();
                applet->DeleteSceneItem(scene, row);
            }
            // The grid is rebuilt later through the event loop, after the selection model has
            // finished the move in progress; the rows below then move up by one.
            QMetaObject::invokeMethod(this, "WMSceneRefreshList", Qt::QueuedConnection);
        }
    }
    // mPrevStr follows the cell being entered, so Escape there restores what it held on arrival.
    mPrevStr = To.isValid() ? CellText(To.row(), To.column()) : QString();
    return true;
}

void TFrameCBusAppProperties::WMSceneRefreshList() {
    platform::Guarded([&] { ShowProperties(); });
}

void TFrameCBusAppProperties::GroupLevelsListEditorEnter() {
    const int row = GroupLevelsListEditor->currentRow();
    const int column = GroupLevelsListEditor->currentColumn();
    if (row < 0 || column < 0) return;
    // Enter walks left to right along the row; from column 3 it goes to the first column of the
    // next row.
    if (column < ColumnCount - 1) {
        GroupLevelsListEditor->setCurrentCell(row, column + 1);
        return;
    }
    bool any = false;
    for (int c = 0; c < ColumnCount; ++c) any = any || !CellText(row, c).isEmpty();
    // On an all-empty row, Enter in the last column does nothing.
    if (!any) return;
    if (row == GroupLevelsListEditor->rowCount() - 1) {
        // The block counts a scene's items in one byte: no row beyond the last item it can hold.
        if (row + 1 >= TCBusLightingApplet::MaxSceneItems) {
            platform::ShowMessageBox(
                QStringLiteral("A scene holds at most %1 items.").arg(TCBusLightingApplet::MaxSceneItems),
                QStringLiteral("Scene invalid"), platform::MsgIcon::Warning, platform::MB_OK);
            return;
        }
        // The blank row is added with checks off; the move that follows still checks the cell
        // being left.
        TUpdating updating(mUpdating);
        GroupLevelsListEditor->insertRow(row + 1);
        for (int c = 0; c < ColumnCount; ++c) SetCellText(row + 1, c, QString());
    }
    // setCurrentCell goes through the selection model, so a refused check keeps the cursor in
    // place even after a new row was added.
    GroupLevelsListEditor->setCurrentCell(row + 1, 0);
}

void TFrameCBusAppProperties::GroupLevelsListEditorEscape() {
    const QModelIndex current = GroupLevelsListEditor->currentIndex();
    // An empty remembered text is not restored, so Escape then leaves the cell as it is.
    if (current.isValid() && !mPrevStr.isEmpty()) SetCellText(current.row(), current.column(), mPrevStr);
}

void TFrameCBusAppProperties::GroupLevelsListEditorDelete() {
    const QModelIndex current = GroupLevelsListEditor->currentIndex();
    if (!current.isValid()) return;
    // The text being cleared is remembered so that Escape can bring it back.
    mPrevStr = CellText(current.row(), current.column());
    SetCellText(current.row(), current.column(), QString());
    // An editor opens on the emptied cell so typing can start at once.
    GroupLevelsListEditor->editItem(GroupLevelsListEditor->item(current.row(), current.column()));
}
