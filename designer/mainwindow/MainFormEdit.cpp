// The main window's Edit commands: the routing to the focused designer
// window or frame (IEditActionForm), else to the library tree or a list;
// the delete questions; the shortcuts parked while text is edited; the exit
// handlers of edit fields run before every action; Format background and
// Tools > Simulate. Focus here is the work focus (MenuBarKeys.h), the
// widget that holds the keyboard. A text field the user works in takes Cut,
// Copy, Paste, Delete and Select all for its text, before any designer or
// list: each is called on the field itself.
#include "designer/mainwindow/ActionStates.h"
#include "designer/mainwindow/KeypadTypes.h"
#include "designer/mainwindow/LibraryTree.h"
#include "designer/mainwindow/MainForm.h"
#include "model/DesignerInterfaces.h"
#include "model/IRDatabase.h"
#include "model/IRHexCode.h"
#include "model/RS232Commands.h"
#include "model/ZDMUndo.h"
#include "model/widgets/MenuBarKeys.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/widgets/AdjustBackgroundFrm.h"
#include "panelkit/widgets/SimulatorFrm.h"
#include "platform/MessageBox.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace zdm {

namespace {

// The property an action's shortcut is parked in while it is switched off.
constexpr const char* ParkedShortcutProperty = "ParkedShortcut";

// The exit handler an edit field registered (a child object of the field).
class TExitHandler : public QObject {
public:
    // Parenting the handler to Field makes it one of Field's direct children, which is where
    // SetExitHandler and ExitHandlerOf look for it, and ties its lifetime to the field's.
    TExitHandler(QWidget* Field, std::function<void()> Handler) : QObject(Field), mHandler(std::move(Handler)) {
        setObjectName(QStringLiteral("ExitHandler"));
    }
    // ActionListExecute calls this on the handler it finds for the focused text field; the stored
    // handler runs through platform::Guarded rather than directly.
    void Call() const { platform::Guarded(mHandler); }

private:
    // The callable passed to SetExitHandler; it is moved in, so a lambda with captures is held
    // without an extra copy.
    std::function<void()> mHandler;
};

// Checks the direct children of Field for a handler, and goes one level up only while the parent
// is a spin box. For a QLineEdit inside a QSpinBox, the line edit is searched, then the spin box,
// whose own parent is no spin box, so the walk stops there. For a plain line edit, only the field
// itself is searched.
TExitHandler* ExitHandlerOf(QWidget* Field) {
    for (QWidget* w = Field; w; w = w->parentWidget()) {
        for (QObject* child : w->children())
            if (auto* handler = dynamic_cast<TExitHandler*>(child)) return handler;
        // The line edit inside a spin box carries its box's handler.
        if (!qobject_cast<QAbstractSpinBox*>(w->parentWidget())) break;
    }
    // Null when neither the field nor an enclosing spin box had a handler set; ActionListExecute
    // then does nothing.
    return nullptr;
}

// The text field the user works in runs Command on itself; false when the
// user works elsewhere.
bool RunInEditedText(TTextFieldCommand Command) {
    // A null or non-text focus returns false, so the caller falls through to the designer form or
    // the list.
    QWidget* field = WorkFocusWidget();
    if (!IsTextField(field)) return false;
    RunTextFieldCommand(field, Command);
    return true;
}

// The shortcut of Action, parked or not.
QKeySequence ShortcutOf(const QAction* Action) {
    // An active shortcut wins. Otherwise the parked one is read. For an action that was never
    // parked the property is invalid, and value<QKeySequence>() yields an empty sequence, which
    // OwnsKeyAround treats as "no key".
    if (!Action->shortcut().isEmpty()) return Action->shortcut();
    return Action->property(ParkedShortcutProperty).value<QKeySequence>();
}

// A widget from Focus up to (not including) Top holds a live action of its
// own on Key, one that Qt gives the key to while Focus has the keyboard.
bool OwnsKeyAround(const QWidget* Focus, const QKeySequence& Key, const QWidget* Top) {
    // An empty key would compare equal to every action without a shortcut, so it is ruled out
    // first.
    if (Key.isEmpty()) return false;
    // Walks from Focus toward Top, excluding Top itself. Only enabled, visible actions whose
    // shortcut equals Key count.
    for (const QWidget* w = Focus; w && w != Top; w = w->parentWidget()) {
        for (const QAction* action : w->actions()) {
            if (action->shortcut() != Key || !action->isEnabled() || !action->isVisible()) continue;
            const Qt::ShortcutContext context = action->shortcutContext();
            // A WidgetWithChildrenShortcut reaches Focus from any ancestor, but a WidgetShortcut
            // only from Focus itself. WindowShortcut and ApplicationShortcut actions are not
            // counted here.
            if (context == Qt::WidgetWithChildrenShortcut || (context == Qt::WidgetShortcut && w == Focus)) return true;
        }
        // The walk ends at the first top-level widget after checking it, so actions of widgets in
        // other windows never count.
        if (w->isWindow()) break;
    }
    return false;
}

// Null when TTavexTreeView::Node yields no node for the item; otherwise it is the object the node
// stands for, which may itself be null.
TZDMObject* TreeNodeObject(QTreeWidgetItem* Node) {
    auto* node = TTavexTreeView::Node(Node);
    return node ? node->GetObject() : nullptr;
}

// Wraps the name without escaping, e.g. Power On becomes "Power On"; a name that contains quotes
// keeps them as they are.
QString Quoted(const QString& Name) {
    return QLatin1Char('"') + Name + QLatin1Char('"');
}

// Watches every input that runs an action and calls the focused field's exit handler first.
class TActionListWatcher : public QObject {
public:
    // The main window is the parent, so the watcher lives exactly as long as the window whose
    // ActionListExecute it calls.
    explicit TActionListWatcher(TfrmMain* Main) : QObject(Main), mMain(Main) {}

protected:
    // Three inputs run an action: a Shortcut event delivered to a QAction; a mouse release on a
    // menu with a highlighted item, or on a tool button that has a default action; and Return or
    // Enter in a menu with a highlighted item. For any of these, the exit handler runs before Qt
    // passes the event on.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        bool before = false;
        switch (Event->type()) {
        // Qt sends shortcut events to the QAction that owns the shortcut, so this check catches
        // keyboard-triggered actions of every menu and toolbar.
        case QEvent::Shortcut: before = qobject_cast<QAction*>(Watched) != nullptr; break;
        case QEvent::MouseButtonRelease:
            if (auto* menu = qobject_cast<QMenu*>(Watched))
                before = menu->activeAction() != nullptr;
            else if (auto* button = qobject_cast<QToolButton*>(Watched))
                before = button->defaultAction() != nullptr;
            break;
        case QEvent::KeyPress:
            if (auto* menu = qobject_cast<QMenu*>(Watched)) {
                const int key = static_cast<QKeyEvent*>(Event)->key();
                // Other keys in a menu, such as arrows, only move the highlight and trigger
                // nothing, so they are ignored.
                before = menu->activeAction() && (key == Qt::Key_Return || key == Qt::Key_Enter);
            }
            break;
        default: break;
        }
        // Calling here, before the event reaches its target, lets the edited field commit its text
        // before the action reads the document.
        if (before) mMain->ActionListExecute();
        // The filter never consumes the event; the action still runs as usual.
        return false;
    }

private:
    // Non-owning; the pointee is the watcher's parent.
    TfrmMain* mMain;
};

} // namespace


// Deletes any handler Field already carries before adding the new one, so ExitHandlerOf finds a
// single, current handler. Field owns the new handler through parenting.
void SetExitHandler(QWidget* Field, std::function<void()> Handler) {
    for (QObject* child : Field->children())
        if (auto* old = dynamic_cast<TExitHandler*>(child)) delete old;
    new TExitHandler(Field, std::move(Handler));
}

// Each row pairs an action's object name with its handler and a default shortcut.
void TfrmMain::ConnectEditActions() {
    struct TRow {
        const char* Name;
        void (TfrmMain::*Handler)();
        QKeySequence Shortcut;
    };
    const TRow rows[] = {
        {"ActionEditCut", &TfrmMain::ActionEditCutExecute, QKeySequence::Cut},
        {"ActionEditCopy", &TfrmMain::ActionEditCopyExecute, QKeySequence::Copy},
        {"ActionEditPaste", &TfrmMain::ActionEditPasteExecute, QKeySequence::Paste},
        {"ActionEditDelete", &TfrmMain::ActionEditDeleteExecute, QKeySequence(Qt::Key_Delete)},
        {"ActionEditRename", &TfrmMain::ActionEditRenameExecute, QKeySequence(Qt::Key_F2)},
        {"ActionEditSelectAll", &TfrmMain::ActionEditSelectAllExecute, QKeySequence::SelectAll},
        {"ActionUndo", &TfrmMain::ActionUndoExecute, QKeySequence::Undo},
        {"ActionRedo", &TfrmMain::ActionRedoExecute, QKeySequence::Redo},
    };
    for (const TRow& row : rows) {
        QAction* action = FindAction(row.Name);
        // A row whose action is not in the form is skipped without error.
        if (!action) continue;
        // The default shortcut is applied only when the action has none, so a shortcut set
        // elsewhere is kept.
        if (action->shortcut().isEmpty()) action->setShortcut(row.Shortcut);
        connect(action, &QAction::triggered, this, platform::Guard(this, row.Handler));
    }
    // Both actions are created when absent, so the two connects below always find a sender.
    if (!FindAction("ActionShowProperties")) {
        auto* properties = new QAction(QStringLiteral("&Properties"), this);
        properties->setObjectName(QStringLiteral("ActionShowProperties"));
        mnuEdit->addAction(properties);
    }
    if (!FindAction("ActionFormatBackground")) {
        auto* format = new QAction(QStringLiteral("Format background"), this);
        format->setObjectName(QStringLiteral("ActionFormatBackground"));
        mnuEdit->addAction(format);
    }
    connect(FindAction("ActionShowProperties"), &QAction::triggered, this,
            platform::Guard(this, &TfrmMain::ActionShowPropertiesExecute));
    connect(FindAction("ActionFormatBackground"), &QAction::triggered, this,
            platform::Guard(this, &TfrmMain::ActionFormatBackgroundExecute));
    connect(ActionSimulate, &QAction::triggered, this, platform::Guard(this, &TfrmMain::ActionSimulateExecute));
    // An application-wide filter sees events of every object, including the QAction objects that
    // receive Shortcut events and the menus and tool buttons of every window.
    qApp->installEventFilter(new TActionListWatcher(this));
    InstallMenuBarKeys();
}

// findChild searches recursively by object name. It returns null when nothing matches, and an
// arbitrary one of them when several do.
QAction* TfrmMain::FindAction(const char* Name) const {
    return findChild<QAction*>(QString::fromLatin1(Name));
}

// Returns the nearest ancestor of the work focus, the focus itself included, that implements
// IEditActionForm. It is null when there is no focus or no such ancestor.
QWidget* TfrmMain::GetActiveEditForm() const {
    for (QWidget* w = WorkFocusWidget(); w; w = w->parentWidget())
        if (qobject_cast<IEditActionForm*>(w)) return w;
    return nullptr;
}

IEditActionForm* TfrmMain::GetActiveEditActionForm() const {
    return qobject_cast<IEditActionForm*>(GetActiveEditForm());
}

// A tree gives its current item, even when other items are selected. A list gives its first
// selected item, falling back to its current item. Any other focus gives null.
TZDMObject* TfrmMain::GetActiveSelection() const {
    QWidget* focus = WorkFocusWidget();
    if (auto* tree = qobject_cast<QTreeWidget*>(focus)) return TreeNodeObject(tree->currentItem());
    if (auto* list = qobject_cast<QListWidget*>(focus)) {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        return GetZDMObjectFromListItem(selected.isEmpty() ? list->currentItem() : selected.first());
    }
    return nullptr;
}

// Unlike GetActiveSelection, this uses selected items only, so a tree or list with nothing
// selected yields an empty list. Items with no object are left out.
QList<TZDMObject*> TfrmMain::GetActiveSelectionList() const {
    QList<TZDMObject*> result;
    QWidget* focus = WorkFocusWidget();
    if (auto* tree = qobject_cast<QTreeWidget*>(focus)) {
        for (QTreeWidgetItem* node : tree->selectedItems())
            if (TZDMObject* object = TreeNodeObject(node)) result << object;
    } else if (auto* list = qobject_cast<QListWidget*>(focus)) {
        for (QListWidgetItem* item : list->selectedItems())
            if (TZDMObject* object = GetZDMObjectFromListItem(item)) result << object;
    }
    return result;
}

// Null focus is checked first, so IsTextField is only asked about a real widget.
bool TfrmMain::IsEditingText() const {
    QWidget* focus = WorkFocusWidget();
    if (!focus) return false;
    // A label edited in place has its line edit focused.
    return IsTextField(focus);
}

// Parking moves the shortcut into a dynamic property and clears it, so Qt stops delivering the key
// to the action and the focused widget receives it instead. Restoring happens only when the action
// has no shortcut now, so one set meanwhile is not overwritten. Disabling an action that has no
// shortcut leaves any earlier parked value as it was.
void TfrmMain::EnableActionShortcut(QAction* Action, bool Enable) {
    if (!Action) return;
    if (Enable) {
        const QVariant parked = Action->property(ParkedShortcutProperty);
        if (Action->shortcut().isEmpty() && parked.isValid()) Action->setShortcut(parked.value<QKeySequence>());
    } else if (!Action->shortcut().isEmpty()) {
        Action->setProperty(ParkedShortcutProperty, QVariant::fromValue(Action->shortcut()));
        Action->setShortcut(QKeySequence());
    }
}

// Called by TActionListWatcher before an action runs. Only a focused text field can have its exit
// handler run; other focus does nothing.
void TfrmMain::ActionListExecute() {
    QWidget* focus = WorkFocusWidget();
    if (!focus || !IsTextField(focus)) return;
    if (TExitHandler* handler = ExitHandlerOf(focus)) handler->Call();
}

// Tried in this order: the edited text itself, then the designer form if it reports the cut as
// handled, then the selected tree or list object.
void TfrmMain::ActionEditCutExecute() {
    if (RunInEditedText(TTextFieldCommand::Cut)) return;
    if (IEditActionForm* form = GetActiveEditActionForm(); form && form->ProcessCutAction()) return;
    if (TZDMObject* object = GetActiveSelection()) object->CutToClipboard();
}

void TfrmMain::ActionEditCopyExecute() {
    if (RunInEditedText(TTextFieldCommand::Copy)) return;
    if (IEditActionForm* form = GetActiveEditActionForm(); form && form->ProcessCopyAction()) return;
    if (TZDMObject* object = GetActiveSelection()) object->CopyToClipboard();
}

// Select all has no tree or list fallback: outside a text field, only an edit form can take it.
void TfrmMain::ActionEditSelectAllExecute() {
    if (RunInEditedText(TTextFieldCommand::SelectAll)) return;
    if (IEditActionForm* form = GetActiveEditActionForm()) form->ProcessSelectAllAction();
}

// CanRevert is asked first, so the command does nothing when there is nothing to undo.
void TfrmMain::ActionUndoExecute() {
    if (Undo->CanRevert()) Undo->Revert();
}

void TfrmMain::ActionRedoExecute() {
    if (Redo->CanRevert()) Redo->Revert();
}

// Starts in-place editing of column 0 of the tree's current item, or of the list's current item.
// Any other focus, or no current item, does nothing.
void TfrmMain::ActionEditRenameExecute() {
    QWidget* focus = WorkFocusWidget();
    if (auto* tree = qobject_cast<QTreeWidget*>(focus)) {
        if (QTreeWidgetItem* node = tree->currentItem()) tree->editItem(node, 0);
    } else if (auto* list = qobject_cast<QListWidget*>(focus)) {
        if (QListWidgetItem* item = list->currentItem()) list->editItem(item);
    }
}

// After the text field and the edit form, any focus other than the library tree, not only a
// gallery list, is handed to the galleries.
void TfrmMain::ActionEditPasteExecute() {
    if (RunInEditedText(TTextFieldCommand::Paste)) return;
    if (IEditActionForm* form = GetActiveEditActionForm(); form && form->ProcessPasteAction()) return;
    if (WorkFocusWidget() != ctrlDBTree) {
        // The gallery lists paste through the gallery unit.
        if (IShellGalleries* galleries = Galleries()) galleries->PasteIntoFocusedList();
        return;
    }
    PasteIntoLibraryTree();
}

// Must stay in step with PasteIntoLibraryTree, which repeats these checks. A clipboard command
// wrapper is judged by the command it wraps. A make needs a writable library at the current node;
// a model needs a writable make; a key or command needs a writable model. Anything else cannot be
// pasted.
bool TfrmMain::CanPasteIntoLibraryTree() const {
    QTreeWidgetItem* node = ctrlDBTree->currentItem();
    TIRDB* database = GetNodeDatabase(node);
    TZDMObject* object = GetClipboardObject();
    if (auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(object)) object = wrapper->GetCommand();
    if (!database || !object) return false;
    if (qobject_cast<TMake*>(object)) return !database->IsReadOnly();
    if (qobject_cast<TModel*>(object)) {
        TMake* make = GetNodeMake(node);
        return make && !make->IsReadOnly();
    }
    // The key class is recognised by its class name, not by a cast.
    if (object->inherits("tKey") || qobject_cast<TCommandObject*>(object)) {
        TModel* model = GetNodeModel(node);
        return model && !model->IsReadOnly();
    }
    return false;
}

void TfrmMain::PasteIntoLibraryTree() {
    QTreeWidgetItem* node = ctrlDBTree->currentItem();
    TIRDB* database = GetNodeDatabase(node);
    TZDMObject* object = GetClipboardObject();
    // Unwrapping can yield a null command, hence the second check after it.
    if (!database || !object) return;
    if (auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(object)) object = wrapper->GetCommand();
    if (!object) return;
    TZDMObject* created = nullptr;
    {
        // The creation and the Assign run inside one TUpdateScope on the database. The block ends
        // the scope before FindTreeNode looks for the new node.
        TUpdateScope scope(database);
        if (qobject_cast<TMake*>(object)) {
            if (!database->IsReadOnly()) created = database->AddNewMake();
        } else if (qobject_cast<TModel*>(object)) {
            if (TMake* make = GetNodeMake(node); make && !make->IsReadOnly()) created = make->AddNewModel();
        } else if (object->inherits("tKey")) {
            // A pasted key becomes a new IR stream command, which Assign then fills from the key.
            if (TModel* model = GetNodeModel(node); model && !model->IsReadOnly())
                created = model->AddNewCommandObject(TIRStream::StaticClass());
        } else if (qobject_cast<TCommandObject*>(object)) {
            if (TModel* model = GetNodeModel(node); model && !model->IsReadOnly())
                created = model->AddNewCommandObject(object->GetClass());
        }
        // Nothing is created when the target is read-only or missing, and then nothing is
        // assigned.
        if (created) created->Assign(object);
    }
    if (!created) return;
    TTavexTreeNode* createdNode = FindTreeNode(created);
    if (!createdNode) return;
    // The parent is expanded so the new node is visible before it becomes current; sortChildren
    // sorts the new node's own children by column 0.
    if (QTreeWidgetItem* owner = createdNode->parent()) owner->setExpanded(true);
    createdNode->sortChildren(0, Qt::AscendingOrder);
    ctrlDBTree->clearSelection();
    ctrlDBTree->setCurrentItem(createdNode);
    ctrlDBTree->scrollToItem(createdNode);
    // An unnamed object opens the in-place editor at once, so the user names it straight away.
    if (!created->HasName()) ctrlDBTree->editItem(createdNode, 0);
}

// Names are quoted and joined with commas, and " and " comes before the last. For example, {A}
// gives: delete "A"?, and {A, B, C} gives: delete "A", "B" and "C"?
QString TfrmMain::DeleteQuestion(const QStringList& Names) {
    QString list;
    for (int i = 0; i < Names.size(); ++i) {
        if (i > 0) list += i == Names.size() - 1 ? QStringLiteral(" and ") : QStringLiteral(", ");
        list += Quoted(Names[i]);
    }
    return QStringLiteral("Are you sure you want to delete ") + list + QLatin1Char('?');
}

namespace {
// The words before the Delete question for an object that others use.
QString UsedItemPrefix(const TTreeList& Users) {
    // "This item is used. " is always present; the usage lines follow only when Users has entries,
    // framed by blank lines.
    QString prefix = QStringLiteral("This item is used. ");
    if (Users.Count() > 0)
        prefix += QStringLiteral("Usage:\r\n\r\n") + Users.GetText() + QStringLiteral("\r\n\r\n");
    return prefix;
}
} // namespace

// A multiple tree selection is deleted with one question for all. Any other selection is asked
// about object by object.
void TfrmMain::ActionEditDeleteExecute() {
    if (RunInEditedText(TTextFieldCommand::Delete)) return;
    if (IEditActionForm* form = GetActiveEditActionForm(); form && form->ProcessDeleteAction()) return;
    if (WorkFocusWidget() == ctrlDBTree && ctrlDBTree->selectedItems().size() > 1) {
        DeleteSelectedTreeNodes();
        return;
    }
    // The objects are held through QPointer, so one destroyed by an earlier deletion, such as a
    // child of a deleted parent, turns null and is skipped.
    for (const QPointer<TZDMObject>& guard : [&] {
             QList<QPointer<TZDMObject>> objects;
             for (TZDMObject* object : GetActiveSelectionList()) objects << object;
             return objects;
         }()) {
        TZDMObject* object = guard.data();
        // Read-only objects are skipped silently, with no question.
        if (!object || object->IsReadOnly()) continue;
        QString prefix;
        auto* stored = qobject_cast<TTouchPanelStoredObject*>(object);
        // Objects stored in a touch panel are checked against that panel. Its home page and
        // settings are refused with a warning, and any other object is checked for references from
        // the panel.
        if (auto* panel = stored ? qobject_cast<TTouchPanel*>(stored->Owner()) : nullptr) {
            if (object == panel->GetHomePage()) {
                platform::ShowMessageBox(QStringLiteral("The home page cannot be deleted"), QStringLiteral("Delete"),
                                         platform::MsgIcon::Warning, platform::MB_OK);
                continue;
            }
            if (object == panel->GetSettings()) {
                platform::ShowMessageBox(QStringLiteral("The settings cannot be deleted"), QStringLiteral("Delete"),
                                         platform::MsgIcon::Warning, platform::MB_OK);
                continue;
            }
            TTreeList users(false);
            // Reference counting fills users, which the prefix then lists.
            if (panel->GetReferenceCount(stored, &users) > 0) prefix = UsedItemPrefix(users);
        } else if (mGalleries) {
            // A gallery's object that the gallery's buttons or objects use.
            TTreeList users(false);
            // Usage is looked up in the galleries only when the object belongs to no touch panel.
            if (mGalleries->GetGalleryUsage(object, users) > 0) prefix = UsedItemPrefix(users);
        }
        // The object is deleted only on Yes; No keeps it and the loop goes on to the next one.
        if (platform::ShowMessageBox(prefix + DeleteQuestion({object->GetName()}), QStringLiteral("Delete"),
                                     platform::MsgIcon::Question, platform::MB_YESNO) == platform::MB_YES)
            object->Delete();
    }
}

// Every selected node is named in the question, but a node with a selected ancestor is not deleted
// on its own. For example, selecting make M and its model X asks about "M" and "X" but deletes
// only M. A node without an object is named by its column-0 text and is not deleted.
void TfrmMain::DeleteSelectedTreeNodes() {
    // An object whose ancestor is selected as well goes with that ancestor.
    const QList<QTreeWidgetItem*> selected = ctrlDBTree->selectedItems();
    QList<QPointer<TZDMObject>> objects;
    QStringList names;
    for (QTreeWidgetItem* node : selected) {
        bool ancestorSelected = false;
        // Checks all ancestors up to the root, not only the direct parent.
        for (QTreeWidgetItem* up = node->parent(); up && !ancestorSelected; up = up->parent())
            ancestorSelected = up->isSelected();
        TZDMObject* object = TreeNodeObject(node);
        names << (object ? object->GetName() : node->text(0));
        if (!ancestorSelected && object) objects << object;
    }
    if (platform::ShowMessageBox(DeleteQuestion(names), QStringLiteral("Delete"), platform::MsgIcon::Question,
                                 platform::MB_YESNO) != platform::MB_YES)
        return;
    // All open libraries are gathered before any deletion, and each gets a BeginUpdate before and
    // an EndUpdate after the whole batch.
    QList<TIRDB*> databases;
    for (int i = 0; i < GetDatabaseCount(); ++i) databases << GetDatabase(i);
    for (TIRDB* database : databases) database->BeginUpdate();
    for (const QPointer<TZDMObject>& object : objects)
        if (object && !object->IsReadOnly()) object->Delete();
    for (TIRDB* database : databases) database->EndUpdate();
}

// An image is selected in the current designer; a graphic array opens the editor only when one is
// set. Other selections do nothing.
void TfrmMain::ActionShowPropertiesExecute() {
    TZDMObject* object = GetActiveSelection();
    if (qobject_cast<TTouchPanelImage*>(object)) {
        if (IKeypadDesigner* designer = CurrentDesigner()) designer->SelectObject(object);
    } else if (auto* array = qobject_cast<TTouchPanelGraphicArray*>(object)) {
        // The image-array dialog opens through its unit once that is there.
        if (const TGraphicArrayEditor& editor = GraphicArrayEditor()) editor(this, array);
    }
}

// Needs both a selected panel image and a touch panel as the current keypad. The dialog gets the
// panel's screen width, height and flag.
void TfrmMain::ActionFormatBackgroundExecute() {
    auto* image = qobject_cast<TTouchPanelImage*>(GetActiveSelection());
    auto* panel = qobject_cast<TTouchPanel*>(GetCurrentKeypad());
    if (!image || !panel) return;
    TfrmAdjustBackground adjuster(this);
    adjuster.AdjustImage(image, panel->GetScreenWidth(), panel->GetScreenHeight(), panel->GetScreenFlag());
}

// The simulator window is created on first use, parented to the main window, and reused
// afterwards.
void TfrmMain::ActionSimulateExecute() {
    auto* panel = qobject_cast<TTouchPanel*>(GetCurrentKeypad());
    if (!panel) return;
    if (!mSimulator) mSimulator = new TfrmSimulator(this);
    mSimulator->SimulateTouchPanel(panel);
}

// Reads focus, selection, document, clipboard, undo and gallery state into a plain snapshot;
// ComputeActionStates turns it into action states, and nothing is changed here.
TActionSnapshot TfrmMain::TakeActionSnapshot() const {
    TActionSnapshot s;
    QWidget* focus = WorkFocusWidget();
    s.TreeFocused = focus && focus == ctrlDBTree;
    // The image list is a list widget, the sound list a report (tree) view.
    auto inPage = [focus](QWidget* page) {
        return page && focus && qobject_cast<QAbstractItemView*>(focus) && page->isAncestorOf(focus);
    };
    s.ImageListFocused = inPage(mTabImageGallery);
    s.SoundListFocused = inPage(mTabSounds);
    s.EditingText = IsEditingText();
    // Uses ShortcutOf, so the rename key is found even while it is parked during text editing.
    if (QAction* rename = FindAction("ActionEditRename")) s.FocusOwnsRenameKey = OwnsKeyAround(focus, ShortcutOf(rename), this);
    // Text selection and writability are read only while a text field has the focus.
    if (s.EditingText) {
        s.TextSelected = TextFieldHasSelection(focus);
        s.TextWritable = TextFieldTakesTyping(focus);
    }
    // AllSelectedWritable starts true and is cleared by any node that has no object or a read-only
    // one. With nothing selected it stays true.
    if (s.TreeFocused) {
        const QList<QTreeWidgetItem*> selected = ctrlDBTree->selectedItems();
        s.TreeSelectedCount = int(selected.size());
        s.AllSelectedWritable = true;
        for (QTreeWidgetItem* node : selected) {
            TZDMObject* object = TreeNodeObject(node);
            if (!object || object->IsReadOnly()) s.AllSelectedWritable = false;
            if (qobject_cast<TIRDB*>(object)) s.AnySelectedLibrary = true;
        }
    }
    // GetCurrentKeypad is not const, hence the const_cast inside this const method.
    auto* panel = qobject_cast<TTouchPanel*>(const_cast<TfrmMain*>(this)->GetCurrentKeypad());
    s.PanelDocument = panel != nullptr;
    // The kind is taken from the first test that matches. A selection that would match two tests
    // gets the earlier one, and stream, RS232 and IP commands are told apart inside the command
    // branch.
    TZDMObject* selection = GetActiveSelection();
    if (selection) {
        s.Writable = !selection->IsReadOnly();
        if (auto* library = qobject_cast<TIRDB*>(selection)) {
            s.Kind = TSelectionKind::Library;
            s.PublicLibrary = library == GetPublicDatabase();
        } else if (qobject_cast<TMake*>(selection)) {
            s.Kind = TSelectionKind::Make;
        } else if (qobject_cast<TTavexGroup*>(selection)) {
            s.Kind = TSelectionKind::Group;
        } else if (qobject_cast<TModel*>(selection)) {
            s.Kind = TSelectionKind::Model;
        } else if (auto* command = qobject_cast<TCommandObject*>(selection)) {
            if (auto* stream = qobject_cast<TIRStream*>(command)) {
                s.Kind = TSelectionKind::IRStream;
                s.EmptyStream = stream->IsEmpty();
            } else if (qobject_cast<TRS232Command*>(command)) {
                s.Kind = TSelectionKind::RS232Command;
            } else if (qobject_cast<TIPCommand*>(command)) {
                s.Kind = TSelectionKind::IPCommand;
            } else {
                s.Kind = TSelectionKind::OtherCommand;
            }
            for (const TButtonClass& buttonClass : command->GetButtonClasses()) s.CommandClasses << buttonClass.GetShortName();
            TButtonClass found;
            // The automatic class is looked up by the command's name; when none is found, both
            // automatic fields keep their defaults.
            if (FindButtonClass(command->GetName(), found)) {
                s.AutoClassOrdinal = found.GetOrdValue();
                s.AutoClassName = found.GetShortName();
            }
        } else if (auto* image = qobject_cast<TTouchPanelImage*>(selection)) {
            s.Kind = TSelectionKind::PanelImage;
            if (panel) {
                const QImage picture = image->GetGraphic();
                // Compares pixel areas in 64 bits. For example, a 1024×768 image (786432 pixels)
                // is larger than an 800×480 display (384000), while a 2000×10 image (20000) counts
                // as not larger even though it is wider.
                s.ImageLargerThanDisplay = qint64(picture.width()) * picture.height() >
                                           qint64(panel->GetLogicalDisplayWidth()) * panel->GetLogicalDisplayHeight();
            }
        } else if (qobject_cast<TTouchPanelGraphicArray*>(selection)) {
            s.Kind = TSelectionKind::PanelImageArray;
        } else if (qobject_cast<TTouchPanelButton*>(selection)) {
            s.Kind = TSelectionKind::PanelButton;
        } else if (selection->inherits("TTouchPanelSound")) {
            s.Kind = TSelectionKind::PanelSound;
        } else {
            s.Kind = TSelectionKind::Other;
        }
    }
    // The current tree node is used whatever has the focus, so the library fields also describe
    // the tree while another widget works.
    QTreeWidgetItem* node = ctrlDBTree ? ctrlDBTree->currentItem() : nullptr;
    if (TIRDB* library = GetNodeDatabase(node)) {
        s.NodeInLibrary = true;
        s.NodeLibraryWritable = !library->IsReadOnly();
    }
    // CanPasteIntoLibraryTree is only asked while the tree has the focus.
    s.TreeCanPaste = s.TreeFocused && CanPasteIntoLibraryTree();
    const QString type = mKeypadDeviceClass ? mKeypadDeviceClass->GetClassName() : QString();
    s.AdvancedConfigurationType = type == QLatin1String(ColourKeypadClassName) || type == QLatin1String(DisplayKeypadClassName);
    const TCommsDeviceType connected = mBusComms ? mBusComms->GetConnectedUSBDeviceType() : NoCommsDevice;
    // True only for the two device types listed; without bus communications, the value compared is
    // NoCommsDevice.
    s.KeypadForTestConnected = connected == TavexPNC || connected == TavexPND;
    // Kept from the clipboard's changes: idle never reads another program's clipboard.
    s.HexCodeInClipboard = irtiming::HexCodeInClipboard();
    s.UndoCanRevert = Undo->CanRevert();
    s.RedoCanRevert = Redo->CanRevert();
    // The form's abilities are asked only when an edit form holds the focus; otherwise all three
    // fields keep their defaults.
    if (IEditActionForm* form = GetActiveEditActionForm()) {
        s.HasEditForm = true;
        s.FormCanEdit = form->CanProcessEditAction();
        s.FormCanPaste = form->CanProcessPasteAction();
    }
    QWidget* page = PageControlLibraryBrowser ? PageControlLibraryBrowser->currentWidget() : nullptr;
    s.CommandsTab = page && page == mTabCommands;
    s.ImageGalleryTab = page && page == mTabImageGallery;
    s.SoundsTab = page && page == mTabSounds;
    if (IShellGalleries* galleries = Galleries()) {
        const IShellGalleries::TEditState g = galleries->EditState(selection);
        s.ImageGallerySelected = g.ImageGallerySelected;
        s.ImageGalleryWritable = g.ImageGalleryWritable;
        s.SoundGallerySelected = g.SoundGallerySelected;
        s.SoundGalleryWritable = g.SoundGalleryWritable;
        // Project mode needs the image list to have the focus as well as the galleries' own flag.
        s.ProjectMode = s.ImageListFocused && g.ProjectMode;
        s.ImageInWritableGallery = g.ImageInWritableGallery;
        s.GalleryCanPaste = g.CanPaste;
        s.ClipRegionSuitable = g.ClipRegionSuitable;
        s.StandardSound = g.StandardSound;
    }
    return s;
}

// Each state is applied by name. "LibraryAdd" goes to every action whose name starts with one of
// four prefixes. A "ClassRemove…" name goes to an edit item and a popup item with the same suffix.
// "ClassMenus" only enables two menus. A menu name goes to that menu's action, and any other name
// goes to the action with that name.
void TfrmMain::ActionListUpdate() {
    const QHash<QString, TActionState> states = ComputeActionStates(TakeActionSnapshot());
    auto apply = [](QAction* action, const TActionState& state) {
        if (!action) return;
        action->setVisible(state.Visible);
        action->setEnabled(state.Enabled);
        // Optional parts are applied only when set, so an unset part leaves the action's earlier
        // value in place.
        if (state.ShortcutActive) EnableActionShortcut(action, *state.ShortcutActive);
        if (state.Caption) action->setText(*state.Caption);
        // Setting a check state makes the action checkable first, since a non-checkable action
        // ignores setChecked.
        if (state.Checked) {
            action->setCheckable(true);
            action->setChecked(*state.Checked);
        }
        if (state.Data) action->setData(*state.Data);
    };
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        const QString& name = it.key();
        if (name == QLatin1String("LibraryAdd")) {
            for (QAction* action : findChildren<QAction*>())
                for (const char* prefix : {"ActionAddNewModel", "ActionAddNewIRCommands", "ActionAddNewRS232Commands",
                                           "ActionAddNewIPCommands"})
                    if (action->objectName().startsWith(QLatin1String(prefix))) apply(action, it.value());
        } else if (name.startsWith(QLatin1String("ClassRemove"))) {
            // For example, "ClassRemove3" gives the suffix "3", so mnuEditClass3 and
            // mnuPopupClass3 take the state; apply skips either one when it is not found.
            const QString index = name.mid(int(qstrlen("ClassRemove")));
            for (const char* prefix : {"mnuEditClass", "mnuPopupClass"})
                apply(findChild<QAction*>(QLatin1String(prefix) + index), it.value());
        } else if (name == QLatin1String("ClassMenus")) {
            for (const char* menuName : {"mnuEditClassMenu", "mnuPopupClassMenu"})
                if (auto* menu = findChild<QMenu*>(QLatin1String(menuName))) menu->setEnabled(it.value().Enabled);
        } else if (auto* menu = findChild<QMenu*>(name)) {
            apply(menu->menuAction(), it.value());
        } else {
            apply(findChild<QAction*>(name), it.value());
        }
    }
}

} // namespace zdm
