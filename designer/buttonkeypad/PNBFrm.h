#pragma once
// The designer window of a button-keypad configuration: a picture of the
// keypad with one picture per key, the key editor docked below it, the key
// pop-up menu and the label editor of the bank keys. Clicking a key selects
// it (and, for a bank key, its bank); IR streams and keys come onto keys by
// drag and drop, the clipboard or pasted hex codes, each addition checked
// against the keypad's memory first. GUI thread.
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "designer/seams/ShellInterfaces.h"
#include "devlink/TavexBusForm.h"
#include "model/KeypadDevice.h"

#include <QLabel>
#include <QPoint>
#include <QWidget>
#include <array>
#include <memory>

class QAction;
class QFrame;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;
class TCaptionedDockWidget;

namespace zdm {

class TfrmKey;
class TfrmPNB;

// A key picture; Tag is the key index.
class TPNBKeyImage : public QLabel {
    Q_OBJECT
public:
    TPNBKeyImage(TfrmPNB* Form, const QString& Name, int Tag, QWidget* Parent);
    int Tag() const { return mTag; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TfrmPNB* mForm;
    int mTag;
};

class TfrmPNB : public QWidget, public TTavexBusForm, public IKeypadDesigner, public ICloseQuery {
    Q_OBJECT
    Q_INTERFACES(IKeypadDesigner ICloseQuery)

public:
    explicit TfrmPNB(QWidget* Owner = nullptr);
    ~TfrmPNB() override;

    // --- IKeypadDesigner
    TKeypadDevice* GetKeypad() override { return mKeypad.get(); }
    TZDMObject* GetSelectedObject() override { return nullptr; }
    void SelectObject(TZDMObject*) override {}
    void NewDesignerWindow() override {}
    QWidget* GetForm() override { return this; }
    void AddObjectToDesigner(TZDMObject*) override {}
    bool CanAddCommand(TCommandObject* Command) override;
    // --- ICloseQuery
    void FormCloseQuery(QObject* Sender, bool& CanClose) override;

    tPNB* Keypad() const { return mKeypad.get(); }
    bool CheckKeypadMemory(int NumNewIRStreams);
    void SelectKey(tKey* Key);
    // The document's update event: frames, memory usage, bank keys, key editor.
    void KeypadChanged(TZDMObject* Sender);

    TPNBKeyImage* KeyImage(tKeyIndex_PNB Key) const;
    // The frame behind a key picture; null when the key has none.
    QFrame* KeyFrame(tKeyIndex_PNB Key) const;
    TfrmKey* frmKey() const { return mFrmKey; }
    TCaptionedDockWidget* KeyDock() const { return mKeyDock; }

    // Key picture events (the pictures call them; tests reach them directly).
    void KeyMouseDown(TPNBKeyImage* Image, QPoint Pos);
    void KeyMouseMove(TPNBKeyImage* Image, QPoint Pos);
    void KeyMouseUp(TPNBKeyImage* Image);
    void KeyClick(TPNBKeyImage* Image);
    bool KeyDragOver(TPNBKeyImage* Image, const TZDMObject* Dragged) const;
    void KeyDragDrop(TPNBKeyImage* Image, const TZDMObject* Dragged);
    // Sets the pop-up menu's commands for the key under it (the pop-up component).
    void KeypadPopupMenuPopup(TPNBKeyImage* Image);

    // Pop-up commands; the sender must be an item of the key pop-up menu or the menu.
    void mnuKeyLabelClick(QObject* Sender);
    void mnuKeyCutClick(QObject* Sender);
    void mnuKeyCopyClick(QObject* Sender);
    void mnuKeyPasteClick(QObject* Sender);
    void mnuKeyClearClick(QObject* Sender);
    void mnuKeyPopupNewHexCodePasteClick(QObject* Sender);
    // The label edit: Enter or leaving it stores, Escape only hides it.
    void txtKeyLabelStore();
    void txtKeyLabelCancel();

    QFrame* KeypadBox = nullptr;
    QLabel* BankKeyImage = nullptr;
    QLabel* LogoImage = nullptr;
    QLineEdit* txtKeyLabel = nullptr;
    QMainWindow* KeyFrmDockSite = nullptr;
    QMenu* KeypadPopupMenu = nullptr;
    QAction *mnuKeyLabel, *mnuKeyCut, *mnuKeyCopy, *mnuKeyPaste, *mnuKeyClear;
    QMenu* mnuKeyPopupHexcode = nullptr;
    QAction* mnuKeyPopupNewHexCodePaste = nullptr;
    QMenuBar* MainMenu = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    tKey* KeyOf(const TPNBKeyImage* Image) const;
    // The key picture under the pop-up menu; raises "Unsupported sender"
    // for a sender outside the menu.
    TPNBKeyImage* PopupKey(QObject* Sender) const;
    void UpdateKeyFrames();
    void PaintBankKey(tBankIndex_PNB Bank);
    void StartKeyDrag(TPNBKeyImage* Image);

    std::unique_ptr<tPNB> mKeypad;
    QPoint mClickPos{-1, -1};
    bool mDraggingKey = false;
    TfrmKey* mFrmKey = nullptr;
    TCaptionedDockWidget* mKeyDock = nullptr;
    std::array<TPNBKeyImage*, PNBKeyIndexCount> mKeyImages{};
    std::array<QFrame*, PNBKeyIndexCount> mKeyFrames{};
    TPNBKeyImage* mPopupKey = nullptr;
    int mLabelKey = -1;
    bool mMerged = false;
};

// Registers the designer window of the button keypad and its settings
// dialog among the shared forms; the designer calls it once at start-up.
void RegisterButtonKeypadDesigner();

} // namespace zdm
