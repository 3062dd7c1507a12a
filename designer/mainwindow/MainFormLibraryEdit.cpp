// The library editing actions of the Edit menu and the tree's context menu:
// new makes and models, the ready-made command sets, Test through the
// connected panel, and the button classes of a command.
#include "designer/library/CommandSets.h"
#include "designer/mainwindow/LibraryTree.h"
#include "designer/mainwindow/MainForm.h"

#include "model/IRDatabase.h"
#include "model/RS232Commands.h"
#include "panelkit/TouchPanel.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QMenu>
#include <memory>

namespace zdm {

namespace {

// One command-set action per button-class group. The suffix completes the action's object name,
// and the group selects the set that GroupCommandSet builds.
struct TGroupAction {
    const char* suffix;
    const char* caption;
    TButtonClassGroup group;
};
// In the order of the submenus.
const TGroupAction GroupActions[] = {
    {"Cursor", "Cursor Commands", CursorClassGroup},
    {"Numeric", "Numeric Commands", NumericClassGroup},
    {"System", "System Commands", SystemClassGroup},
    {"Transport", "Transport Commands", TransportClassGroup},
};

} // namespace

// Builds the Add, Hex Code and Test entries and inserts them before Class in both the Edit menu
// and the tree popup. It also connects actions made by BuildMenus, finding them by object name, so
// it must run after BuildMenus.
void TfrmMain::BuildLibraryEditMenus() {
    auto action = [this](const char* name, const QString& caption, int image = -1) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (image >= 0) a->setIcon(ControlImage(image));
        return a;
    };
    // Connects the action's triggered signal to the handler through platform::Guard and returns
    // the action, so creation and connection fit in one expression.
    auto guarded = [this](QAction* a, auto handler) {
        connect(a, &QAction::triggered, this, platform::Guard(std::move(handler)));
        return a;
    };

    // Add: makes, models and the command sets of the three command kinds.
    QAction* newMake = guarded(action("ActionAddNewMake", QStringLiteral("New &Make"), ImageMake),
                               [this] { ActionAddNewMakeExecute(); });
    QAction* newModel = guarded(action("ActionAddNewModel", QStringLiteral("New M&odel"), ImageModel),
                                [this] { ActionAddNewModelExecute(); });
    struct TKind {
        const char* name;
        const char* menu;
        int image;
        TZDMObjectClass commandClass;
    };
    // Each command kind gets four group actions, a separator and a General Commands action, all
    // with the kind's icon.
    const TKind kinds[] = {
        {"IR", "New IR-Commands", ImageIRStream, TIRStream::StaticClass()},
        {"RS232", "New RS-232 Commands", ImageRS232Command, TRS232Command::StaticClass()},
        {"IP", "New IP Commands", ImageIPCommand, TIPCommand::StaticClass()},
    };
    QList<QList<QAction*>> kindActions;
    for (const TKind& kind : kinds) {
        QList<QAction*> actions;
        // The names come out as e.g. ActionAddNewIRCommandsCursor for a group action and
        // ActionAddNewIRCommands for the general one.
        const QString base = QStringLiteral("ActionAddNew") + QLatin1String(kind.name) + QStringLiteral("Commands");
        for (const TGroupAction& g : GroupActions) {
            QAction* a = action((base + QLatin1String(g.suffix)).toLatin1().constData(),
                                QString::fromLatin1(g.caption), kind.image);
            // The class and group are copied into each lambda, so each action keeps its own kind
            // and group after the loop moves on.
            const TZDMObjectClass cls = kind.commandClass;
            const int group = int(g.group);
            actions << guarded(a, [this, cls, group] { AddGroupCommandSet(cls, group); });
        }
        // A null entry marks where the submenu gets a separator; the menu loop below reads it.
        actions << nullptr; // separator
        const TZDMObjectClass cls = kind.commandClass;
        actions << guarded(action(base.toLatin1().constData(), QStringLiteral("General Commands"), kind.image),
                           [this, cls] { AddGeneralCommandSet(cls); });
        kindActions << actions;
    }

    // Hex Code: the clipboard, auto-paste and the branch export.
    QAction* hexCopy = guarded(action("ActionHexCodeCopy", QStringLiteral("&Copy"), ImageCopy),
                               [this] { ActionHexCodeCopyExecute(); });
    QAction* hexPaste = guarded(action("ActionHexCodePaste", QStringLiteral("&Paste"), ImagePaste),
                                [this] { ActionHexCodePasteExecute(); });
    QAction* hexPasteNew = guarded(action("ActionHexCodePasteNew", QStringLiteral("Paste &new"), 10),
                                   [this] { ActionHexCodePasteNewExecute(); });
    QAction* hexAutopaste = guarded(action("ActionHexCodeAutopaste", QStringLiteral("&Auto paste...")),
                                    [this] { ActionHexCodeAutopasteExecute(); });
    QAction* hexExport = action("ActionHexCodeExport", QStringLiteral("E&xport..."));
    hexExport->setStatusTip(QStringLiteral("Exports the branch to a CSV file"));
    hexExport->setToolTip(hexExport->statusTip());
    // Both export actions call the same handler and pass the action that fired, which lets the
    // handler tell this branch export from the whole-database export in the File menu.
    guarded(hexExport, [this, hexExport] { ActionHexCodeExportExecute(hexExport); });

    // F9 sends the selected IR stream. F10 belongs to the command editor's
    // Edit; two actions sharing a key would both be dead.
    QAction* test = guarded(action("ActionTestIRStream", QStringLiteral("&Test")),
                            [this] { ActionTestIRStreamExecute(); });
    test->setShortcut(QKeySequence(Qt::Key_F9));

    // File: the whole export and the hidden import.
    if (auto* fileExport = findChild<QAction*>(QStringLiteral("ActionFileHexCodeExport"))) {
        fileExport->setStatusTip(QStringLiteral("Exports the database to a CSV file"));
        fileExport->setToolTip(fileExport->statusTip());
        guarded(fileExport, [this, fileExport] { ActionHexCodeExportExecute(fileExport); });
    }
    // The import action is hidden but still connected, so it works once made visible.
    if (auto* import = findChild<QAction*>(QStringLiteral("ActionImportDB"))) {
        import->setVisible(false);
        guarded(import, [this] { ActionImportDBExecute(); });
    }

    // Class: the automatic class and the five remove items of both menus.
    if (auto* classAuto = findChild<QAction*>(QStringLiteral("ActionAddClassAuto")))
        guarded(classAuto, [this] { ActionAddClassAutoExecute(); });
    // Finds the remove slots by the names BuildMenus gave them. Each connection captures the
    // slot's data index (0..4) at this moment.
    for (const char* prefix : {"mnuEditClass", "mnuPopupClass"})
        for (int i = 1; i <= 5; ++i)
            if (auto* remove = findChild<QAction*>(QLatin1String(prefix) + QString::number(i))) {
                const int tag = remove->data().toInt();
                guarded(remove, [this, tag] { mnuEditClassClick(tag); });
            }

    // The same structure in the Edit menu and the tree's menu, before "Class".
    for (auto [menu, prefix] : {std::pair{mnuEdit, "mnuEdit"}, std::pair{PopupMenuDBTree, "mnuPopup"}}) {
        const QString p = QString::fromLatin1(prefix);
        QMenu* classMenu = menu->findChild<QMenu*>(p + QStringLiteral("ClassMenu"));
        // If no Class submenu is found, before is null, and Qt's insertMenu and insertAction then
        // append at the end of the menu.
        QAction* before = classMenu ? classMenu->menuAction() : nullptr;
        // Each host menu gets its own Add and Hex Code submenus, but the actions inside are
        // shared. Enabling or disabling one affects both menus.
        auto* add = new QMenu(QStringLiteral("&Add"), menu);
        add->setObjectName(p + QStringLiteral("Add"));
        add->addAction(newMake);
        add->addAction(newModel);
        for (int k = 0; k < int(std::size(kinds)); ++k) {
            QMenu* sub = add->addMenu(ControlImage(kinds[k].image), QString::fromLatin1(kinds[k].menu));
            sub->setObjectName(p + QStringLiteral("AddNew") + QLatin1String(kinds[k].name));
            for (QAction* a : kindActions[k]) {
                if (a)
                    sub->addAction(a);
                else
                    sub->addSeparator();
            }
        }
        // The command editors may have made the submenu for their Edit item.
        QMenu* hex = menu->findChild<QMenu*>(p + QStringLiteral("HexCode"));
        // An existing Hex Code submenu is taken out and reinserted before Class, keeping the items
        // the command editors put in it ahead of the shared ones.
        if (hex) {
            menu->removeAction(hex->menuAction());
        } else {
            hex = new QMenu(QStringLiteral("&Hex Code"), menu);
            hex->setObjectName(p + QStringLiteral("HexCode"));
        }
        hex->addAction(hexCopy);
        hex->addAction(hexPaste);
        hex->addAction(hexPasteNew);
        hex->addAction(hexAutopaste);
        hex->addSeparator();
        hex->addAction(hexExport);
        // Final order in each menu: Add, Hex Code, Test, then Class.
        menu->insertMenu(before, add);
        menu->insertMenu(before, hex);
        menu->insertAction(before, test);
    }
}

// The database of the current tree node. It is null when there is no tree, the node has no
// database, or the database is read-only. Every edit action below returns early on null.
TIRDB* TfrmMain::GetEditableDatabase() const {
    TIRDB* db = ctrlDBTree ? GetNodeDatabase(ctrlDBTree->currentItem()) : nullptr;
    return db && !db->IsReadOnly() ? db : nullptr;
}

namespace {

// Selects the object's node and, with Rename, starts its in-place rename.
void SelectNode(TfrmMain* Main, const TZDMObject* Object, bool Rename) {
    // An object without a tree node is ignored. Clearing first leaves the node as the only
    // selection, and the rename edits column 0.
    TTavexTreeNode* node = Main->FindTreeNode(Object);
    if (!node) return;
    Main->ctrlDBTree->clearSelection();
    Main->ctrlDBTree->setCurrentItem(node);
    Main->ctrlDBTree->scrollToItem(node);
    if (Rename) Main->ctrlDBTree->editItem(node, 0);
}

void ExpandNode(TfrmMain* Main, const TZDMObject* Object) {
    if (TTavexTreeNode* node = Main->FindTreeNode(Object)) node->setExpanded(true);
}

// Needs a non-null database; the make is named "New make" before it is returned.
TMake* NewMake(TIRDB* Database) {
    TMake* make = Database->AddNewMake();
    make->SetName(QStringLiteral("New make"));
    return make;
}

} // namespace

void TfrmMain::ActionAddNewMakeExecute() {
    TIRDB* db = GetEditableDatabase();
    if (!db) return;
    TMake* make = nullptr;
    {
        // The make is created inside an update scope on the database. Its node is looked up only
        // after the scope has closed.
        TUpdateScope update(db);
        make = NewMake(db);
    }
    SelectNode(this, make, true);
}

void TfrmMain::ActionAddNewModelExecute() {
    TIRDB* db = GetEditableDatabase();
    if (!db) return;
    TMake* make = nullptr;
    TModel* model = nullptr;
    {
        TUpdateScope update(db);
        // Adds the model to the current node's make, or to a new make when the node has none.
        make = GetNodeMake(ctrlDBTree->currentItem());
        if (!make) make = NewMake(db);
        model = make->AddNewModel();
        model->SetName(QStringLiteral("New model"));
    }
    ExpandNode(this, make);
    SelectNode(this, model, true);
}

// Reuses the current node's make and model. A missing make gets a new make. A missing model gets a
// new model in the chosen make, so a node with a make but no model gets a new model under that
// make.
void TfrmMain::EnsureMakeAndModel(TIRDB* Database, TMake*& Make, TModel*& Model) {
    QTreeWidgetItem* node = ctrlDBTree->currentItem();
    Make = GetNodeMake(node);
    if (!Make) Make = NewMake(Database);
    Model = GetNodeModel(node);
    if (!Model) {
        Model = Make->AddNewModel();
        Model->SetName(QStringLiteral("New model"));
    }
}

// An empty set or an unwritable database changes nothing. Each entry becomes one command, gaining
// a button class only when its class is not None. The last command is selected without renaming.
void TfrmMain::AddCommandSet(TZDMObjectClass CommandClass, const QList<TCommandSetEntry>& Entries) {
    TIRDB* db = GetEditableDatabase();
    if (!db || Entries.isEmpty()) return;
    TMake* make = nullptr;
    TModel* model = nullptr;
    TCommandObject* last = nullptr;
    {
        TUpdateScope update(db);
        EnsureMakeAndModel(db, make, model);
        for (const TCommandSetEntry& entry : Entries) {
            last = model->AddNewCommandObject(CommandClass);
            last->SetName(entry.Name);
            if (!entry.Class.IsNone()) last->AddButtonClass(entry.Class);
        }
    }
    ExpandNode(this, make);
    ExpandNode(this, model);
    SelectNode(this, last, false);
}

void TfrmMain::AddGroupCommandSet(TZDMObjectClass CommandClass, int Group) {
    AddCommandSet(CommandClass, GroupCommandSet(TButtonClassGroup(Group)));
}

void TfrmMain::AddGeneralCommandSet(TZDMObjectClass CommandClass) {
    if (!GetEditableDatabase()) return;
    // Starts at 10. Cancel stops. StrToIntDef turns non-numeric text into 0, and any count below 1
    // stops, so "abc" adds nothing while "3" adds three commands.
    QString answer = QStringLiteral("10");
    if (!platform::InputQuery(QStringLiteral("Add new commands"), QStringLiteral("Number of commands to create"),
                              answer))
        return;
    const int count = irtiming::StrToIntDef(answer, 0);
    if (count < 1) return;
    AddCommandSet(CommandClass, GeneralCommandSet(count));
}

// Works only when the connected keypad class inherits TTouchPanel and the selected node is an IR
// stream; otherwise nothing happens.
void TfrmMain::ActionTestIRStreamExecute() {
    // 1
    const TKeypadDeviceClass connected = GetConnectedKeypadClass();
    if (!connected || !connected->InheritsFrom(TTouchPanel::StaticClass())) return;
    auto* stream = qobject_cast<TIRStream*>(GetNodeCommand(ctrlDBTree->currentItem()));
    if (!stream) return;
    // 2: a temporary document of the connected class takes the transfer.
    std::unique_ptr<TZDMObject> document(connected->Create(nullptr));
    auto* panel = qobject_cast<TTouchPanel*>(document.get());
    if (!panel) return;
    struct TRestore {
        TKeypadDevice*& slot;
        TKeypadDevice* previous;
        ~TRestore() { slot = previous; }
    } restore{mConnectedKeypad, mConnectedKeypad};
    // The swap happens before GetTransferKeypad is called, so the transfer sees the temporary
    // panel.
    mConnectedKeypad = panel;
    // 3
    if (auto* transfer = qobject_cast<TTouchPanel*>(GetTransferKeypad()))
        transfer->ExecuteCommand(transfer->AddNewIRStream(stream), 0, false);
    // 4: restore, then the document goes.
}

namespace {

// The selected command when its library is writable.
TCommandObject* EditableCommand(const TfrmMain* Main, TIRDB*& Database) {
    // Always sets Database, even when it returns null: null when the library is not writable or
    // the node holds no command.
    Database = Main->GetEditableDatabase();
    return Database ? TfrmMain::GetNodeCommand(Main->ctrlDBTree->currentItem()) : nullptr;
}

// The classes are written inside an update scope, then the tree's viewport is repainted.
void StoreClasses(TfrmMain* Main, TIRDB* Database, TCommandObject* Command, const TButtonClasses& Classes) {
    {
        TUpdateScope update(Database);
        Command->SetButtonClasses(Classes);
    }
    Main->ctrlDBTree->viewport()->update();
}

} // namespace

void TfrmMain::ActionAddClassAutoExecute() {
    TIRDB* db = nullptr;
    TCommandObject* command = EditableCommand(this, db);
    if (!command) return;
    // The class comes from the action's data; when no data is set, a default TButtonClass is used.
    // The command's whole class list is replaced by this single class.
    auto* classAuto = findChild<QAction*>(QStringLiteral("ActionAddClassAuto"));
    const QVariant tag = classAuto ? classAuto->data() : QVariant();
    const TButtonClass cls = tag.isValid() ? TButtonClass::CreateOrdValue(tag.toUInt()) : TButtonClass();
    StoreClasses(this, db, command, TButtonClasses{cls});
}

void TfrmMain::mnuButtonClassAddClick(uint32_t OrdValue) {
    TIRDB* db = nullptr;
    TCommandObject* command = EditableCommand(this, db);
    if (!command) return;
    const TButtonClass cls = TButtonClass::CreateOrdValue(OrdValue);
    TButtonClasses classes = command->GetButtonClasses();
    // A class with the same Group and ClassID already present makes the call do nothing, so
    // repeated picks never duplicate it.
    for (const TButtonClass& present : classes)
        if (present.Group == cls.Group && present.ClassID == cls.ClassID) return;
    classes.append(cls);
    StoreClasses(this, db, command, classes);
}

void TfrmMain::mnuEditClassClick(int Tag) {
    TIRDB* db = nullptr;
    TCommandObject* command = EditableCommand(this, db);
    if (!command) return;
    TButtonClasses classes = command->GetButtonClasses();
    // The tag indexes the command's class list. A tag outside it, such as 3 with two classes, is
    // ignored.
    if (Tag < 0 || Tag >= classes.size()) return;
    classes.remove(Tag);
    StoreClasses(this, db, command, classes);
}

} // namespace zdm
