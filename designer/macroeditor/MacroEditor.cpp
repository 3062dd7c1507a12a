/*
 * Edits one touch panel macro. A tree holds the macro's items, and its contents, selection and
 * drag rules live in TMacroTreeModel; panels below the tree show and edit the selected item.
 * Control changes write straight into the selected item and then refresh through Rebuild or
 * ShowSelection. ShowSelection copies item state back into the controls while mUpdating is raised,
 * so their change signals return without writing. Init must be called before zones and flags work,
 * and Done frees the property frame and clears the model.
 */
#include "designer/macroeditor/MacroEditor.h"

#include "model/KeypadDevice.h"
#include "model/widgets/MenuBarKeys.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/TouchPanel.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The list position is the delay code: the selected index goes to SetDelay, and GetDelay is used
// as the index. Reordering these entries changes what stored delays mean.
const char* const DelayTexts[] = {"0 ms",   "10 ms",  "20 ms", "50 ms", "100 ms",
                                  "200 ms", "500 ms", "1 s",   "2 s"};
// Stored with item data -1, which ChooseFlagEntry reads as "allocate a new flag".
const QString NewFlagText = QStringLiteral("<new flag>");
// The command group's height with no category line and no property frame.
constexpr int CommandGroupHeight = 70;
// Added when a category is shown, so 70 becomes 88.
constexpr int CategoryLineHeight = 18;
// Holds each flag entry's flag index, or -1 for the new-flag entry.
constexpr int FlagIndexRole = Qt::UserRole;

// The instruction actions of the "Flags and control flow" submenu.
struct TInstructionAction {
    const char* Name;
    const char* Caption;
    int Code;
};
// Each entry becomes one QAction in the submenu. Init calls ActionFor for the two zone tests and
// uses the result directly, so those entries must stay in the table.
const TInstructionAction InstructionActions[] = {
    {"ActionMacroSetFlag", "Set flag", miSetFlag},
    {"ActionMacroClearFlag", "Clear flag", miClearFlag},
    {"ActionMacroToggleFlag", "Toggle flag", miToggleFlag},
    {"ActionMacroExit", "Exit macro", miExitMacro},
    {"ActionMacroTestFlagClear", "Test if flag is clear", miTestFlagClear},
    {"ActionMacroTestFlagSet", "Test if flag is set", miTestFlagSet},
    {"ActionMacroIfNotZone", "Test if not zone", miTestNotZone},
    {"ActionMacroIfZone", "Test if zone", miTestZone},
};

// The header strip painted as a themed section header.
class THeaderBox : public QWidget {
public:
    // The caption function is evaluated at every paint, so calling update() shows the current
    // macro name.
    THeaderBox(QWidget* Parent, std::function<QString()> Caption)
        : QWidget(Parent), mCaption(std::move(Caption)) {
        setFixedHeight(20);
    }

protected:
    void paintEvent(QPaintEvent*) override { ThemedHeaderPaint(this, mCaption()); }

private:
    std::function<QString()> mCaption;
};

// Keys the flag box swallows (Enter).
class TEnterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true consumes Return and Enter key presses in the line edit, so they never reach
    // the combo box. All other events pass through.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
        }
        return QObject::eventFilter(Watched, Event);
    }
};

// The flag box fills its entries when it opens.
class TFlagComboBox : public QComboBox {
public:
    TFlagComboBox(QWidget* Parent, std::function<void()> OnOpen)
        : QComboBox(Parent), mOnOpen(std::move(OnOpen)) {}
    // Refills the list right before it opens, so new or renamed flags appear in it.
    void showPopup() override {
        if (mOnOpen) mOnOpen();
        QComboBox::showPopup();
    }

private:
    std::function<void()> mOnOpen;
};

} // namespace

// The tree: drags start from the selected node; drops go through the model's rules.
class TMacroTreeView : public TTavexTreeView {
public:
    explicit TMacroTreeView(TFrameMacroEditor* Editor) : TTavexTreeView(Editor), mEditor(Editor) {}

protected:
    // Ignores the actions Qt offers. It drags the selected node's item and does nothing when no
    // node is selected or the node has no item.
    void startDrag(Qt::DropActions) override {
        TMacroItemNode* node = mEditor->mModel->SelectedNode();
        if (!node || !node->GetItem()) return;
        auto* data = new TZDMDragObject(this);
        data->SetZDMObject(node->GetItem());
        data->SetDraggedItem(node);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    }
    void dragEnterEvent(QDragEnterEvent* Event) override { Accept(Event); }
    void dragMoveEvent(QDragMoveEvent* Event) override { Accept(Event); }
    // Without Ctrl the drop is a move; with Ctrl held it is a copy. The model's rule is checked
    // again here using the modifiers held at drop time.
    void dropEvent(QDropEvent* Event) override {
        platform::Guarded([&] {
            // The target is null when the drop lands below the last row; CanDrop and Drop receive
            // it as is.
            auto* target = static_cast<TMacroItemNode*>(Node(itemAt(Event->position().toPoint())));
            const bool move = !(Event->modifiers() & Qt::ControlModifier);
            if (!mEditor->mModel->CanDrop(Event->mimeData(), target, move)) {
                Event->ignore();
                return;
            }
            Event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
            Event->accept();
            mEditor->mModel->Drop(Event->mimeData(), target, move);
            mEditor->ShowSelection();
        });
    }

private:
    // Applies the same test as dropEvent, so the cursor matches what a drop would do.
    void Accept(QDragMoveEvent* Event) {
        auto* target = static_cast<TMacroItemNode*>(Node(itemAt(Event->position().toPoint())));
        const bool move = !(Event->modifiers() & Qt::ControlModifier);
        if (mEditor->mModel->CanDrop(Event->mimeData(), target, move)) {
            Event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
            Event->accept();
        } else {
            Event->ignore(); // the not-allowed cursor
        }
    }

    TFrameMacroEditor* mEditor;
};

// The overlay picture takes the same drags, judged at the selected node.
class TMacroOverlayBox : public QLabel {
public:
    explicit TMacroOverlayBox(TFrameMacroEditor* Editor, QWidget* Parent) : QLabel(Parent), mEditor(Editor) {
        setAcceptDrops(true);
        setMinimumSize(48, 48);
        setFrameShape(QFrame::Box);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override { Accept(Event); }
    void dragMoveEvent(QDragMoveEvent* Event) override { Accept(Event); }
    // The target is always the selected node and the drop is always a copy, wherever the pointer
    // is in the picture.
    void dropEvent(QDropEvent* Event) override {
        platform::Guarded([&] {
            TMacroItemNode* target = mEditor->mModel->SelectedNode();
            if (!mEditor->mModel->CanDrop(Event->mimeData(), target, false)) return;
            Event->acceptProposedAction();
            mEditor->mModel->Drop(Event->mimeData(), target, false);
            mEditor->ShowSelection();
        });
    }

private:
    void Accept(QDragMoveEvent* Event) {
        if (mEditor->mModel->CanDrop(Event->mimeData(), mEditor->mModel->SelectedNode(), false))
            Event->acceptProposedAction();
        else
            Event->ignore();
    }

    TFrameMacroEditor* mEditor;
};

TFrameMacroEditor::TFrameMacroEditor(QWidget* Parent) : QFrame(Parent) {
    BuildControls();
}

// Raising mUpdating without lowering it makes the guarded slots return early while the children
// are torn down.
TFrameMacroEditor::~TFrameMacroEditor() {
    // The children go after this body: their signals no longer reach the frame.
    disconnect(ctrlMacroList, nullptr, this, nullptr);
    ++mUpdating;
    FreePropertyEditor();
}

void TFrameMacroEditor::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // Accepts a null model or a null macro and shows an empty name in that case.
    paintHeader = new THeaderBox(this, [this] {
        TTouchPanelMacro* macro = mModel ? mModel->GetMacro() : nullptr;
        return QStringLiteral("Macro Properties - ") + (macro ? macro->GetName() : QString());
    });
    layout->addWidget(paintHeader);

    ToolBar = new QToolBar(this);
    ActionMacroItemMoveUp = new QAction(QStringLiteral("Move Up"), this);
    ActionMacroItemMoveUp->setObjectName(QStringLiteral("ActionMacroItemMoveUp"));
    ActionMacroItemMoveUp->setToolTip(QStringLiteral("Move macro item up"));
    ActionMacroItemMoveDown = new QAction(QStringLiteral("Move Down"), this);
    ActionMacroItemMoveDown->setObjectName(QStringLiteral("ActionMacroItemMoveDown"));
    ActionMacroItemMoveDown->setToolTip(QStringLiteral("Move macro item down"));
    ActionDelete = new QAction(QStringLiteral("&Delete"), this);
    ActionDelete->setToolTip(QStringLiteral("Delete"));
    ActionDelete->setStatusTip(QStringLiteral("Erases the selection"));
    ActionCut = new QAction(QStringLiteral("Cu&t"), this);
    ActionCopy = new QAction(QStringLiteral("&Copy"), this);
    ActionPaste = new QAction(QStringLiteral("&Paste"), this);
    ToolBar->addAction(ActionMacroItemMoveUp);
    ToolBar->addAction(ActionMacroItemMoveDown);
    ToolBar->addAction(ActionDelete);
    chkAlternating = new QCheckBox(QStringLiteral("Alternating"), ToolBar);
    chkAlternating->setToolTip(QStringLiteral("Alternating macro"));
    ToolBar->addWidget(chkAlternating);
    layout->addWidget(ToolBar);

    ctrlMacroList = new TMacroTreeView(this);
    ctrlMacroList->setObjectName(QStringLiteral("ctrlMacroList"));
    // Items are edited through the panels below the tree, never in place. Collapsed items are
    // re-expanded further down.
    ctrlMacroList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ctrlMacroList->setRootIsDecorated(false);
    ctrlMacroList->setItemsExpandable(false);
    ctrlMacroList->setIndentation(25);
    ctrlMacroList->setDragEnabled(true);
    ctrlMacroList->setAcceptDrops(true);
    ctrlMacroList->setDropIndicatorShown(true);
    ctrlMacroList->setDragDropMode(QAbstractItemView::DragDrop);
    ctrlMacroList->setSelectionMode(QAbstractItemView::SingleSelection);
    ctrlMacroList->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ctrlMacroList, 1);
    // Every handler below and the final ShowSelection use mModel, so the model must be created
    // before they are connected or run.
    mModel = std::make_unique<TMacroTreeModel>(*ctrlMacroList);

    lblHelp =
        new QLabel(QStringLiteral("Add commands to the macro by dragging resources into the above list. "
                                  "Permitted resources include commands, pages and other macros."),
                   this);
    lblHelp->setWordWrap(true);
    layout->addWidget(lblHelp);

    grpCommand = new QGroupBox(QStringLiteral("Command"), this);
    lblCommandName = new QLabel(grpCommand);
    // The group has no layout. Its children use fixed positions, and ShowCommand sets the group
    // height and places the property frame.
    lblCommandName->setGeometry(8, 18, 300, 16);
    lblCommandCategory = new QLabel(grpCommand);
    lblCommandCategory->setGeometry(8, 34, 300, 16);
    auto* lblDelay = new QLabel(QStringLiteral("Delay"), grpCommand);
    cmbDelay = new QComboBox(grpCommand);
    for (const char* text : DelayTexts)
        cmbDelay->addItem(QString::fromLatin1(text));
    cmbDelay->setToolTip(QStringLiteral("Delay after command"));
    lblRepeat = new QLabel(QStringLiteral("Repeat"), grpCommand);
    edtRepeat = new QSpinBox(grpCommand);
    // The spin box cannot produce a value outside 0..MaxRepeats.
    edtRepeat->setRange(0, TTouchPanelMacroCommand::MaxRepeats);
    edtRepeat->setToolTip(QStringLiteral("Number of IR command repeats"));
    lblRepeat->setToolTip(edtRepeat->toolTip());
    lblDelay->setGeometry(8, 42, 40, 20);
    cmbDelay->setGeometry(50, 40, 80, 22);
    lblRepeat->setGeometry(140, 42, 45, 20);
    edtRepeat->setGeometry(188, 40, 50, 22);
    layout->addWidget(grpCommand);

    grpOverlay = new QGroupBox(QStringLiteral("Button Overlay"), this);
    auto* overlayLayout = new QHBoxLayout(grpOverlay);
    imgOverlay = new TMacroOverlayBox(this, grpOverlay);
    btnRemoveOverlay = new QPushButton(QStringLiteral("Remove"), grpOverlay);
    overlayLayout->addWidget(imgOverlay);
    overlayLayout->addWidget(btnRemoveOverlay);
    overlayLayout->addStretch();
    layout->addWidget(grpOverlay);

    grpControlFlow = new QGroupBox(QStringLiteral("Control flow instruction"), this);
    auto* flowLayout = new QGridLayout(grpControlFlow);
    lblFlag = new QLabel(QStringLiteral("Flag"), grpControlFlow);
    cmbFlag = new TFlagComboBox(grpControlFlow, [this] { FillFlagList(); });
    cmbFlag->setEditable(true);
    // Typed text is never added as an entry; FlagTextEdited applies it as the new name of the
    // item's flag.
    cmbFlag->setInsertPolicy(QComboBox::NoInsert);
    cmbFlag->setToolTip(QStringLiteral("The flag altered or tested by the instruction. Flags are used for "
                                       "tracking the state of equipment."));
    // The filter is owned by cmbFlag, so it is deleted with the box.
    cmbFlag->lineEdit()->installEventFilter(new TEnterFilter(cmbFlag));
    lblZone = new QLabel(QStringLiteral("Zone"), grpControlFlow);
    cmbZone = new QComboBox(grpControlFlow);
    cmbZone->setToolTip(QStringLiteral("The zone"));
    flowLayout->addWidget(lblFlag, 0, 0);
    flowLayout->addWidget(cmbFlag, 0, 1);
    flowLayout->addWidget(lblZone, 1, 0);
    flowLayout->addWidget(cmbZone, 1, 1);
    layout->addWidget(grpControlFlow);

    grpComments = new QGroupBox(QStringLiteral("Comments"), this);
    auto* commentLayout = new QVBoxLayout(grpComments);
    memComment = new QPlainTextEdit(grpComments);
    memComment->setFixedHeight(60);
    commentLayout->addWidget(memComment);
    layout->addWidget(grpComments);

    // The pop-up menu and the instruction actions.
    mPopup = new QMenu(this);
    mPopup->addAction(ActionCut);
    mPopup->addAction(ActionCopy);
    mPopup->addAction(ActionPaste);
    mPopup->addSeparator();
    mPopup->addAction(ActionMacroItemMoveUp);
    mPopup->addAction(ActionMacroItemMoveDown);
    mPopup->addAction(ActionDelete);
    mPopup->addSeparator();
    mnuControlFlow = mPopup->addMenu(QStringLiteral("Flags and control flow"));
    for (const TInstructionAction& a : InstructionActions) {
        auto* action = new QAction(QString::fromLatin1(a.Caption), this);
        action->setObjectName(QString::fromLatin1(a.Name));
        mnuControlFlow->addAction(action);
        // These pairs are what ActionFor and UpdateActions look up by instruction code.
        mInstructionActions.append({a.Code, action});
        // The code is copied into the lambda so each action inserts its own instruction.
        const int code = a.Code;
        connect(action, &QAction::triggered, this,
                [this, code] { platform::Guarded([&] { InsertInstruction(code); }); });
    }
    // Stays hidden unless PreparePopup finds an add-menu handler, which then fills the submenu.
    mnuAdd = mPopup->addAction(QStringLiteral("Add"));
    mnuAdd->setMenu(new QMenu(mPopup));
    mnuAdd->setVisible(false);

    // Turns a callable into a slot that runs it through platform::Guarded.
    auto guard = [](auto f) { return [f] { platform::Guarded(f); }; };
    connect(ActionMacroItemMoveUp, &QAction::triggered, this, guard([this] {
                mModel->MoveSelected(-1);
                ShowSelection();
            }));
    connect(ActionMacroItemMoveDown, &QAction::triggered, this, guard([this] {
                mModel->MoveSelected(1);
                ShowSelection();
            }));
    connect(ActionDelete, &QAction::triggered, this, guard([this] {
                mModel->DeleteSelected();
                ShowSelection();
            }));
    connect(ActionCut, &QAction::triggered, this, guard([this] { ProcessCutAction(); }));
    connect(ActionCopy, &QAction::triggered, this, guard([this] { ProcessCopyAction(); }));
    connect(ActionPaste, &QAction::triggered, this, guard([this] { ProcessPasteAction(); }));
    // Selection signals raised while this frame or the model is updating are ignored, so
    // ShowSelection does not run in the middle of a rebuild.
    connect(ctrlMacroList, &QTreeWidget::itemSelectionChanged, this, guard([this] {
                if (!mUpdating && !mModel->UpdatingCount()) ShowSelection();
            }));
    // Undoes every collapse, so the tree always stays fully expanded.
    connect(ctrlMacroList, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem* Item) { Item->setExpanded(true); });
    connect(ctrlMacroList, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        platform::Guarded([&] {
            PreparePopup(Pos);
            mPopup->popup(ctrlMacroList->viewport()->mapToGlobal(Pos));
        });
    });
    // ShowSelection also runs UpdateActions, which hides the control-flow submenu for alternating
    // macros.
    connect(chkAlternating, &QCheckBox::toggled, this, [this](bool On) {
        if (mUpdating || !mModel->GetMacro()) return;
        platform::Guarded([&] {
            mModel->GetMacro()->SetAlternating(On);
            ShowSelection();
        });
    });
    // Each keystroke is written to the macro. ShowSelection only resets the text when it differs,
    // which keeps the cursor in place.
    connect(memComment, &QPlainTextEdit::textChanged, this, [this] {
        if (mUpdating || !mModel->GetMacro()) return;
        platform::Guarded([&] { mModel->GetMacro()->SetComment(memComment->toPlainText()); });
    });
    // Index is -1 while the list is empty; otherwise the list position is the stored delay code.
    connect(cmbDelay, &QComboBox::currentIndexChanged, this, [this](int Index) {
        if (mUpdating || Index < 0) return;
        if (auto* item = qobject_cast<TTouchPanelMacroCommand*>(mModel->SelectedItem()))
            platform::Guarded([&] { item->SetDelay(Index); });
    });
    connect(edtRepeat, &QSpinBox::valueChanged, this, [this](int Value) {
        if (mUpdating) return;
        if (auto* item = qobject_cast<TTouchPanelMacroCommand*>(mModel->SelectedItem()))
            platform::Guarded([&] { item->SetRepeats(Value); });
    });
    // Rebuild refreshes both the tree row and the overlay picture after the overlay is removed.
    connect(btnRemoveOverlay, &QPushButton::clicked, this, [this] {
        if (mUpdating) return;
        if (auto* item = qobject_cast<TTouchPanelMacroCommand*>(mModel->SelectedItem()))
            platform::Guarded([&] {
                item->SetOverlay(nullptr);
                Rebuild();
            });
    });
    // Init fills the list from 0 in order, so the index is the zone number. The write is skipped
    // for instructions that take no zone.
    connect(cmbZone, &QComboBox::currentIndexChanged, this, [this](int Index) {
        if (mUpdating || Index < 0) return;
        auto* item = qobject_cast<TTouchPanelMacroControlFlowItem*>(mModel->SelectedItem());
        if (item && InstructionTakesZone(item->GetInstruction()))
            platform::Guarded([&] {
                item->SetZone(Index);
                Rebuild();
            });
    });
    // activated fires only for user choices, never for setCurrentIndex, so filling the list does
    // not write a flag.
    connect(cmbFlag, &QComboBox::activated, this,
            [this](int Index) { platform::Guarded([&] { ChooseFlagEntry(Index); }); });
    // textEdited fires only for typing, never for setEditText in ShowSelection.
    connect(cmbFlag->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& Text) { platform::Guarded([&] { FlagTextEdited(Text); }); });

    ShowSelection();
}

TTavexTreeView* TFrameMacroEditor::Tree() const {
    return ctrlMacroList;
}

// Linear search; returns null for a code that has no action.
QAction* TFrameMacroEditor::ActionFor(int Code) const {
    for (const auto& [code, action] : mInstructionActions)
        if (code == Code) return action;
    return nullptr;
}

void TFrameMacroEditor::SetOnQueryPasteToMacro(TQueryPasteToMacroEvent Event) {
    mModel->SetOnQueryPaste(std::move(Event));
}

void TFrameMacroEditor::SetOnQueryIconID(TQueryIconIDEvent Event) {
    mModel->SetOnQueryIcon(std::move(Event));
}

// ---- life cycle

void TFrameMacroEditor::Init(IKeypadDesigner* KeypadDesigner) {
    mKeypadDesigner = KeypadDesigner;
    // mKeypad is null when there is no designer or when its keypad is not a TTouchPanel. Flag
    // editing then does nothing.
    mKeypad = KeypadDesigner ? qobject_cast<TTouchPanel*>(KeypadDesigner->GetKeypad()) : nullptr;
    mModel->SetDesigner(KeypadDesigner, mKeypad);
    ActionMacroItemMoveUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    ActionMacroItemMoveDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    const bool zones = mModel->ZoneTestsOffered();
    ActionFor(miTestNotZone)->setVisible(zones);
    ActionFor(miTestZone)->setVisible(zones);
    // Filling the list moves its index to 0. The raised counter stops that from calling SetZone(0)
    // on the selected item.
    ++mUpdating;
    cmbZone->clear();
    if (zones)
        for (int z = 0; z <= TTouchPanelMacroControlFlowItem::MaxZone; ++z)
            cmbZone->addItem(QString::number(z));
    --mUpdating;
    mMacroItemPropertyEditor = nullptr;
    UpdateActions();
}

void TFrameMacroEditor::Done() {
    FreePropertyEditor();
    mModel->Clear();
}

// Setting the same macro again skips the rebuild.
void TFrameMacroEditor::SetMacro(TTouchPanelMacro* Macro) {
    if (Macro == mModel->GetMacro()) return;
    mModel->SetMacro(Macro);
    UpdateDesigner();
}

void TFrameMacroEditor::UpdateDesigner() {
    Rebuild();
}

void TFrameMacroEditor::Rebuild() {
    mModel->Rebuild();
    ShowSelection();
}

void TFrameMacroEditor::PasteToMacro(TZDMObject* SourceObject) {
    TMacroItemNode* target = mModel->SelectedNode();
    if (!mModel->CanInsert(SourceObject, target)) return;
    mModel->Insert(SourceObject, target, false);
    ShowSelection();
}

// Shows the frame, clears and rebuilds the model while it is visible, then restores the visibility
// it had before.
void TFrameMacroEditor::AfterDock() {
    const bool visible = isVisible();
    show();
    mModel->Clear();
    Rebuild();
    setVisible(visible);
}

void TFrameMacroEditor::AfterUndock() {
    AfterDock();
}

// ---- edit actions

bool TFrameMacroEditor::CanProcessEditAction() {
    return HasWorkFocus(ctrlMacroList) && mModel->SelectedNode();
}

bool TFrameMacroEditor::CanProcessPasteAction() {
    return HasWorkFocus(ctrlMacroList) && mModel->CanInsert(GetClipboardObject(), mModel->SelectedNode());
}

bool TFrameMacroEditor::ProcessDeleteAction() {
    // A selected node may be a placeholder with no item; such a node cannot be deleted this way.
    if (!CanProcessEditAction() || !mModel->SelectedItem()) return false;
    mModel->DeleteSelected();
    ShowSelection();
    return true;
}

bool TFrameMacroEditor::ProcessCutAction() {
    if (!CanProcessEditAction() || !mModel->SelectedItem()) return false;
    mModel->SelectedItem()->CutToClipboard();
    // A cut removes the item, so the tree is rebuilt. A copy changes nothing and needs no refresh.
    Rebuild();
    return true;
}

bool TFrameMacroEditor::ProcessCopyAction() {
    if (!CanProcessEditAction() || !mModel->SelectedItem()) return false;
    mModel->SelectedItem()->CopyToClipboard();
    return true;
}

bool TFrameMacroEditor::ProcessPasteAction() {
    if (!CanProcessPasteAction()) return false;
    mModel->Insert(GetClipboardObject(), mModel->SelectedNode(), false);
    ShowSelection();
    return true;
}

// ---- instructions, flags

void TFrameMacroEditor::InsertInstruction(int Code) {
    mModel->InsertInstruction(Code);
    ShowSelection();
}

// Rebuilds the flag list: the new-flag entry while a flag is still free, then every named flag
// with its index. Example: flags 0 and 2 named and flag 1 free gives "<new flag>" (-1), name 0
// (0), name 2 (2).
void TFrameMacroEditor::FillFlagList() {
    auto* item = qobject_cast<TTouchPanelMacroControlFlowItem*>(mModel->SelectedItem());
    TTouchPanelMacroFlags* flags = mKeypad ? mKeypad->GetMacroFlags() : nullptr;
    ++mUpdating;
    const QString text = cmbFlag->currentText();
    cmbFlag->clear();
    // "<new flag>" only while a flag is still unused.
    if (flags && flags->FirstUnusedFlag() >= 0) cmbFlag->addItem(NewFlagText, -1);
    if (flags)
        for (int i = 0; i < TTouchPanelMacroFlags::FlagCount; ++i)
            if (!flags->GetFlagName(i).isEmpty()) cmbFlag->addItem(flags->GetFlagName(i), i);
    // If the item's flag has no entry, nothing is selected and the text typed before the refill is
    // put back.
    const int current = item ? cmbFlag->findData(item->GetFlag(), FlagIndexRole) : -1;
    cmbFlag->setCurrentIndex(current);
    if (current < 0) cmbFlag->setEditText(text);
    --mUpdating;
}

// Choosing the -1 entry allocates the first unused flag, names it by its 1-based number (flag 3
// becomes "Flag 4"), and appends and selects it before assigning it to the item.
void TFrameMacroEditor::ChooseFlagEntry(int Index) {
    auto* item = qobject_cast<TTouchPanelMacroControlFlowItem*>(mModel->SelectedItem());
    TTouchPanelMacroFlags* flags = mKeypad ? mKeypad->GetMacroFlags() : nullptr;
    if (mUpdating || !item || !flags || Index < 0 || Index >= cmbFlag->count()) return;
    if (!InstructionTakesFlag(item->GetInstruction())) return;
    int flag = cmbFlag->itemData(Index, FlagIndexRole).toInt();
    if (flag < 0) {
        flag = flags->FirstUnusedFlag();
        // Nothing happens when all flags are in use.
        if (flag < 0) return;
        const QString name = QStringLiteral("Flag %1").arg(flag + 1);
        flags->SetFlagName(flag, name);
        ++mUpdating;
        cmbFlag->addItem(name, flag);
        cmbFlag->setCurrentIndex(cmbFlag->count() - 1);
        --mUpdating;
    }
    item->SetFlag(flag);
    Rebuild();
}

// Renames the item's flag as the user types. Only the model is rebuilt, under mUpdating, because
// ShowSelection would reset the edit text and cursor while typing is in progress.
void TFrameMacroEditor::FlagTextEdited(const QString& Text) {
    auto* item = qobject_cast<TTouchPanelMacroControlFlowItem*>(mModel->SelectedItem());
    TTouchPanelMacroFlags* flags = mKeypad ? mKeypad->GetMacroFlags() : nullptr;
    if (mUpdating || !item || !flags || !InstructionTakesFlag(item->GetInstruction())) return;
    flags->SetFlagName(item->GetFlag(), Text);
    ++mUpdating;
    mModel->Rebuild();
    --mUpdating;
}

// ---- selection -> controls

void TFrameMacroEditor::ShowSelection() {
    ++mUpdating;
    TTouchPanelMacro* macro = mModel->GetMacro();
    lblHelp->setVisible(macro && macro->GetItemCount() == 0);
    chkAlternating->setChecked(macro && macro->GetAlternating());
    if (macro && memComment->toPlainText() != macro->GetComment())
        memComment->setPlainText(macro->GetComment());
    chkAlternating->setEnabled(macro != nullptr);
    grpComments->setEnabled(macro != nullptr);

    TMacroItemNode* node = mModel->SelectedNode();
    // Placeholder nodes are shown as if nothing were selected.
    TTouchPanelMacroItem* item = node && !node->IsPlaceholder() ? node->GetItem() : nullptr;
    if (auto* command = qobject_cast<TTouchPanelMacroCommand*>(item)) {
        ShowCommand(command);
    } else if (auto* flow = qobject_cast<TTouchPanelMacroControlFlowItem*>(item)) {
        grpCommand->hide();
        grpOverlay->hide();
        if (mPropertyFrame) mPropertyFrame->hide();
        grpControlFlow->show();
        const int code = flow->GetInstruction();
        lblFlag->setVisible(InstructionTakesFlag(code));
        cmbFlag->setVisible(InstructionTakesFlag(code));
        lblZone->setVisible(InstructionTakesZone(code));
        cmbZone->setVisible(InstructionTakesZone(code));
        if (InstructionTakesFlag(code)) {
            TTouchPanelMacroFlags* flags = mKeypad ? mKeypad->GetMacroFlags() : nullptr;
            cmbFlag->setEditText(flags ? flags->GetFlagName(flow->GetFlag()) : QString());
        }
        if (InstructionTakesZone(code)) cmbZone->setCurrentIndex(flow->GetZone());
    } else {
        grpCommand->hide();
        grpOverlay->hide();
        grpControlFlow->hide();
        if (mPropertyFrame) mPropertyFrame->hide();
    }
    paintHeader->update();
    --mUpdating;
    // Runs after the counter is lowered, so the action states follow the final selection.
    UpdateActions();
}

// Only IR streams take repeats; for other commands the spin box shows 0 and is disabled.
void TFrameMacroEditor::ShowCommand(TTouchPanelMacroCommand* Item) {
    grpControlFlow->hide();
    grpCommand->show();
    grpOverlay->setVisible(mModel->OverlaysAllowed());
    const bool ir = qobject_cast<TTouchPanelIRStream*>(Item->GetCommand()) != nullptr;
    edtRepeat->setValue(ir ? Item->GetRepeats() : 0);
    edtRepeat->setEnabled(ir);
    lblRepeat->setEnabled(ir);
    cmbDelay->setCurrentIndex(Item->GetDelay());
    lblCommandName->setText(Item->GetName());
    QString category;
    if (auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(Item->GetCommand()))
        category = wrapper->GetCategory();
    // Line breaks are turned into spaces so the category fits the single label line. The \r\n pair
    // is replaced first, so it becomes one space, not two.
    category.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    lblCommandCategory->setText(category);
    lblCommandCategory->setVisible(!category.isEmpty());
    int height = CommandGroupHeight + (category.isEmpty() ? 0 : CategoryLineHeight);
    TTouchPanelGraphic* overlay = Item->GetOverlay();
    imgOverlay->setPixmap(overlay ? QPixmap::fromImage(overlay->Render()) : QPixmap());
    btnRemoveOverlay->setVisible(overlay != nullptr);
    UpdatePropertyEditor(Item);
    if (mMacroItemPropertyEditor && mPropertyFrame) {
        // The frame overlaps the group's lower part: with no category it starts at y = 70 - 37 =
        // 33, and with a category at 88 - 37 = 51.
        mPropertyFrame->setGeometry(0, height - 37, grpCommand->width(), mPropertyFrame->height());
        height += mPropertyFrame->height();
        mPropertyFrame->show();
        mMacroItemPropertyEditor->SetCommand(Item->GetCommand());
        mMacroItemPropertyEditor->ShowProperties();
    } else if (mPropertyFrame) {
        mPropertyFrame->hide();
    }
    grpCommand->setFixedHeight(height);
}

// Asks the host which frame class suits the command. A frame of another class, or an empty answer,
// frees the current frame; a new frame is created only when none is left.
void TFrameMacroEditor::UpdatePropertyEditor(TTouchPanelMacroCommand* Item) {
    if (!mOnQueryMacroItemPropertyEditor) return;
    TMacroItemFrameClass frameClass;
    mOnQueryMacroItemPropertyEditor(Item->GetCommand(), frameClass);
    if (mPropertyFrame && (!frameClass || mPropertyFrame->metaObject() != frameClass.Class))
        FreePropertyEditor();
    if (frameClass && !mPropertyFrame) {
        QFrame* frame = frameClass.Create(grpCommand);
        // If the class creates no frame, there is no property editor and ShowCommand hides nothing
        // new.
        if (!frame) return;
        mPropertyFrame = frame;
        frame->setParent(grpCommand);
        // A frame that does not implement the editor interface is kept but never shown, because
        // ShowCommand needs both pointers.
        if (auto* editor = qobject_cast<IMacroItemPropertyEditor*>(frame)) {
            mMacroItemPropertyEditor = editor;
            editor->Init(mKeypad);
        }
        frame->hide();
    }
}

void TFrameMacroEditor::FreePropertyEditor() {
    // The editor's Done runs before its frame is deleted; deleting a null frame does nothing.
    if (mMacroItemPropertyEditor) mMacroItemPropertyEditor->Done();
    mMacroItemPropertyEditor = nullptr;
    delete mPropertyFrame.data();
    mPropertyFrame = nullptr;
}

void TFrameMacroEditor::UpdateActions() {
    TMacroItemNode* node = mModel->SelectedNode();
    ActionMacroItemMoveUp->setEnabled(mModel->CanMoveUp());
    ActionMacroItemMoveDown->setEnabled(mModel->CanMoveDown());
    ActionDelete->setEnabled(node != nullptr);
    TTouchPanelMacro* macro = mModel->GetMacro();
    // The control-flow submenu is hidden when there is no macro or the macro is alternating.
    mnuControlFlow->menuAction()->setVisible(macro && !macro->GetAlternating());
    for (const auto& [code, action] : mInstructionActions)
        action->setEnabled(macro != nullptr);
}

void TFrameMacroEditor::PreparePopup(const QPoint& TreePos) {
    // A right click on a row selects that row. A click on an empty area keeps the current
    // selection.
    if (auto* node = static_cast<TMacroItemNode*>(TTavexTreeView::Node(ctrlMacroList->itemAt(TreePos))))
        mModel->Select(node);
    ShowSelection();
    if (mOnManageAddMenuItem) {
        mnuAdd->setVisible(true);
        // The host fills the add submenu again for each popup, based on the selected item.
        mOnManageAddMenuItem(mnuAdd->menu(), mModel->SelectedItem());
    } else {
        mnuAdd->setVisible(false);
    }
    ActionCut->setEnabled(mModel->SelectedItem() != nullptr);
    ActionCopy->setEnabled(mModel->SelectedItem() != nullptr);
    // Paste is enabled only when the clipboard object can be inserted at the selected node.
    ActionPaste->setEnabled(mModel->CanInsert(GetClipboardObject(), mModel->SelectedNode()));
}
