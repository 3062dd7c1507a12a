#pragma once
// The macro editor of the panel designers: a frame that shows one macro of
// the panel document as a tree of its items (commands, control-flow
// instructions, if and else blocks) with the properties of the selected item,
// and takes library commands, pages, sounds, macros, items and graphics by
// drag and drop or paste. The tree's rebuild and the insertion rules live in
// TMacroTreeModel (MacroTreeModel.h). GUI thread only.
#include "designer/macroeditor/MacroTreeModel.h"
#include "model/DesignerInterfaces.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolBar;
class TTouchPanelMacroCommand;

// A frame that edits a command's own properties inside the macro editor.
class IMacroItemPropertyEditor {
public:
    virtual ~IMacroItemPropertyEditor() = default;
    virtual TTouchPanelStoredObject* GetCommand() = 0;
    virtual void SetCommand(TTouchPanelStoredObject* Command) = 0;
    virtual QFrame* GetFrame() = 0;
    virtual void Init(TTouchPanel* Keypad) = 0;
    virtual void Done() = 0;
    virtual void ShowProperties() = 0;
};
#define IMacroItemPropertyEditor_iid "{E4481CC5-92FA-4914-9432-6FFE0A26A110}"
Q_DECLARE_INTERFACE(IMacroItemPropertyEditor, IMacroItemPropertyEditor_iid)

// A frame class as the host names it: its meta-object (the class's identity)
// and how to make one.
struct TMacroItemFrameClass {
    const QMetaObject* Class = nullptr;
    std::function<QFrame*(QWidget* Owner)> Create;
    explicit operator bool() const { return Class && Create; }
};

class TMacroTreeView;
class TMacroOverlayBox;

class TFrameMacroEditor : public QFrame, public IDockClient, public IEditActionForm {
    Q_OBJECT
    Q_INTERFACES(IDockClient IEditActionForm)

public:
    using TQueryPasteToMacroEvent = TMacroTreeModel::TQueryPasteEvent;
    using TQueryMacroItemPropertyEditorEvent =
        std::function<void(TTouchPanelStoredObject* MacroItem, TMacroItemFrameClass& PropertyEditorClass)>;
    using TQueryIconIDEvent = TMacroTreeModel::TQueryIconEvent;
    using TManageAddMenuItemEvent = std::function<void(QMenu* AddMenuItem, TTouchPanelMacroItem* MacroItem)>;

    explicit TFrameMacroEditor(QWidget* Parent = nullptr);
    ~TFrameMacroEditor() override;

    void Init(IKeypadDesigner* KeypadDesigner);
    void Done();
    void SetMacro(TTouchPanelMacro* Macro);
    void UpdateDesigner();
    void PasteToMacro(TZDMObject* SourceObject);

    void SetOnQueryPasteToMacro(TQueryPasteToMacroEvent Event);
    void SetOnQueryMacroItemPropertyEditor(TQueryMacroItemPropertyEditorEvent Event) {
        mOnQueryMacroItemPropertyEditor = std::move(Event);
    }
    void SetOnQueryIconID(TQueryIconIDEvent Event);
    void SetOnManageAddMenuItem(TManageAddMenuItemEvent Event) { mOnManageAddMenuItem = std::move(Event); }

    // IDockClient
    void AfterDock() override;
    void AfterUndock() override;
    void BeforeDock(bool& Accept) override { Accept = true; }
    void BeforeUndock(bool& Accept) override { Accept = true; }
    // IEditActionForm
    bool CanProcessEditAction() override;
    bool CanProcessPasteAction() override;
    bool ProcessDeleteAction() override;
    bool ProcessCutAction() override;
    bool ProcessCopyAction() override;
    bool ProcessPasteAction() override;
    bool ProcessSelectAllAction() override { return false; }

    // Parts the tests and the hosts reach.
    TMacroTreeModel& Model() { return *mModel; }
    TTavexTreeView* Tree() const;
    IMacroItemPropertyEditor* PropertyEditor() const { return mMacroItemPropertyEditor; }
    QMenu* PopupMenu() const { return mPopup; }
    QAction* ActionFor(int Code) const;
    QAction* ActionMoveUp() const { return ActionMacroItemMoveUp; }
    QAction* ActionMoveDown() const { return ActionMacroItemMoveDown; }
    // The flag list's entries as they are offered when it opens.
    void FillFlagList();
    // Chooses an entry of the flag list as the user does.
    void ChooseFlagEntry(int Index);
    // Updates the controls' enabled and visible states (the action-list update).
    void UpdateActions();
    // Prepares the pop-up menu for the node at a tree position.
    void PreparePopup(const QPoint& TreePos);

    QLabel* lblHelp = nullptr;
    QCheckBox* chkAlternating = nullptr;
    QGroupBox* grpCommand = nullptr;
    QLabel* lblCommandName = nullptr;
    QLabel* lblCommandCategory = nullptr;
    QComboBox* cmbDelay = nullptr;
    QLabel* lblRepeat = nullptr;
    QSpinBox* edtRepeat = nullptr;
    QGroupBox* grpOverlay = nullptr;
    QLabel* imgOverlay = nullptr;
    QPushButton* btnRemoveOverlay = nullptr;
    QGroupBox* grpControlFlow = nullptr;
    QLabel* lblFlag = nullptr;
    QComboBox* cmbFlag = nullptr;
    QLabel* lblZone = nullptr;
    QComboBox* cmbZone = nullptr;
    QGroupBox* grpComments = nullptr;
    QPlainTextEdit* memComment = nullptr;
    QMenu* mnuControlFlow = nullptr;
    QAction* mnuAdd = nullptr;

private:
    void BuildControls();
    void ShowSelection();
    void ShowCommand(TTouchPanelMacroCommand* Item);
    void UpdatePropertyEditor(TTouchPanelMacroCommand* Item);
    void FreePropertyEditor();
    void Rebuild();
    void InsertInstruction(int Code);
    void FlagTextEdited(const QString& Text);

    std::unique_ptr<TMacroTreeModel> mModel;
    TMacroTreeView* ctrlMacroList = nullptr;
    QWidget* paintHeader = nullptr;
    QToolBar* ToolBar = nullptr;
    QMenu* mPopup = nullptr;
    QAction* ActionMacroItemMoveUp = nullptr;
    QAction* ActionMacroItemMoveDown = nullptr;
    QAction* ActionDelete = nullptr;
    QAction* ActionCut = nullptr;
    QAction* ActionCopy = nullptr;
    QAction* ActionPaste = nullptr;
    QList<QPair<int, QAction*>> mInstructionActions;
    int mUpdating = 0;
    TTouchPanel* mKeypad = nullptr;
    IKeypadDesigner* mKeypadDesigner = nullptr;
    TQueryMacroItemPropertyEditorEvent mOnQueryMacroItemPropertyEditor;
    TManageAddMenuItemEvent mOnManageAddMenuItem;
    IMacroItemPropertyEditor* mMacroItemPropertyEditor = nullptr;
    QPointer<QFrame> mPropertyFrame;

    friend class TMacroTreeView;
    friend class TMacroOverlayBox;
};
