#pragma once
// The display-keypad designer's settings panel: font and character subsets,
// five colours, default zone and zone type, brightness, dimmed brightness
// and dim time within the settings' limits, bus ID, serial device, IR
// receiver, configuration password, background (colour or an image fitted
// to the display), the user labels of the source commands, and the 33
// action boxes (the dim action, tag -1, and the programmed actions 0-31).
//
// The panel belongs to TfrmPNDDesigner (its PanelSettings) and reads and
// writes the document's TPNDSettings through the window. Every fill runs
// under the window's TUpdating; controls write only from user signals
// (activated, clicked, textEdited, leaving an edit), so a fill never records
// an undo entry. GUI thread.
//
// Sources: PNDSettingsPanel.cpp (controls, fill, settings handlers),
// PNDActionBoxes.cpp (the action boxes: painting, drag and drop, menu).
#include "panelkit/BinData.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QRadioButton;
class QScrollArea;
class QTableWidget;
class QToolButton;
class TfrmExtendedChars;
class TPNDSettings;
class TTouchPanelImage;
class TTouchPanelStoredObject;
class TZDMObject;

namespace zdm {

class TColourSwatch;
class TfrmPNDDesigner;
class TPNDSettingsPanel;

// The up and down buttons beside a number edit: a position within limits;
// a step moves the position, writes it into the edit and reports the step.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* Associate, QWidget* Parent);
    int Min() const { return mMin; }
    int Max() const { return mMax; }
    int Position() const { return mPosition; }
    void SetRange(int Min, int Max);
    // Stores the position (clamped) and shows it in the edit.
    void SetPosition(int Value);
    // A user step up (+1) or down (-1).
    void Step(int Delta);
    QLineEdit* Associate() const { return mAssociate; }
    QToolButton* btnUp = nullptr;
    QToolButton* btnDown = nullptr;

signals:
    // After a user step.
    void Clicked();

private:
    QLineEdit* mAssociate;
    int mMin = 0;
    int mMax = 100;
    int mPosition = 0;
};

// One action box: a vertical gradient of its colour, and the action's icon,
// name and category, or its caption in silver when it has none. Drags its
// action out, takes drops and opens the action menu.
class TPNDActionBox : public QFrame {
    Q_OBJECT
public:
    TPNDActionBox(TPNDSettingsPanel* Panel, int Tag, const QString& Caption, TColor Colour, QWidget* Parent);
    // -1: the dim action; 0-31: a programmed action.
    int Tag() const { return mTag; }
    QString Caption() const { return mCaption; }
    TColor Colour() const { return mColour; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;

private:
    void AcceptDrag(QDropEvent* Event);

    TPNDSettingsPanel* mPanel;
    int mTag;
    QString mCaption;
    TColor mColour;
    QPoint mPressPos{-1, -1};
};

class TPNDSettingsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int ProgrammedActionCount = 32;
    // Colours of the programmed-action boxes (0x00BBGGRR): odd and even numbers.
    static constexpr TColor OddBoxColour = 0xFFF8F8;
    static constexpr TColor EvenBoxColour = 0xF0FFFF;

    TPNDSettingsPanel(TfrmPNDDesigner* Designer, QWidget* Parent);

    TfrmPNDDesigner* Designer() const { return mDesigner; }
    TPNDSettings* Settings() const;

    // Fills every control from the settings (under the window's TUpdating).
    void Fill();

    // --- settings handlers
    void ShapeColourMouseDown(TColourSwatch* Shape);
    void btnFontClick();
    void cmbZoneChange();
    void optZoneTypeClick();
    void optBackgroundTypeClick();
    void optEnableIRReceiverClick();
    void ImgBackgroundContextPopup(const QPoint& GlobalPos);
    bool ImgBackgroundDragOver(const QMimeData* Source) const;
    void ImgBackgroundDragDrop(const QMimeData* Source);
    // Leaving a brightness or dim-time edit (also Enter and an up-down step).
    void txtDimSettingExit(QLineEdit* Edit);
    void UpDownDimmingClick(TUpDown* UpDown);
    void txtPasswordExit();
    void cmbBusIDChange();
    void cmbSerialDeviceChange();
    void ctrlCommandNamesStringsChange();

    // --- action boxes
    TPNDActionBox* ActionBox(int Tag) const;
    bool PaintBoxActionDragOver(TPNDActionBox* Box, const QMimeData* Source) const;
    void PaintBoxActionDragDrop(TPNDActionBox* Box, const QMimeData* Source);
    // The drag a box with an action starts (null for an empty box).
    QMimeData* PaintBoxActionStartDrag(TPNDActionBox* Box);
    // Tags the menu with the box and sets what its entries may do.
    void PopupMenuActionPopup(TPNDActionBox* Box);
    void mnuActionCutClick();
    void mnuActionCopyClick();
    void mnuActionPasteClick();
    void mnuActionClearClick();
    void mnuActionShowCommandClick();
    // Whether an object may become an action (drag over and paste).
    static bool IsActionObject(const TZDMObject* Object);
    // A library command becomes the document's own after the command check;
    // null when it is refused. Other objects pass unchanged.
    TZDMObject* TakeActionObject(TZDMObject* Object);

    // --- controls (object names are the control names)
    QLineEdit* txtFont = nullptr;
    QToolButton* btnFont = nullptr;
    TColourSwatch* ShapeTextColour = nullptr;
    TColourSwatch* ShapeHeaderTextColour = nullptr;
    TColourSwatch* ShapeSelectedTextColour = nullptr;
    TColourSwatch* ShapeSelectedTextBackgroundColour = nullptr;
    QGroupBox* GroupBoxBackground = nullptr;
    QRadioButton* optBackgroundColour = nullptr;
    QRadioButton* optBackgroundImage = nullptr;
    TColourSwatch* ShapeBackColour = nullptr;
    QFrame* PanelBackgroundImage = nullptr;
    QLabel* ImgBackground = nullptr;
    QComboBox* cmbZone = nullptr;
    QRadioButton* optAmpZone = nullptr;
    QRadioButton* optPreampZone = nullptr;
    QLineEdit* txtBrightness = nullptr;
    TUpDown* UpDownBrightness = nullptr;
    QLineEdit* txtDimBrightness = nullptr;
    TUpDown* UpDownDimBrightness = nullptr;
    QLineEdit* txtDimTime = nullptr;
    TUpDown* UpDownDimTime = nullptr;
    QComboBox* cmbBusID = nullptr;
    QComboBox* cmbSerialDevice = nullptr;
    QCheckBox* optEnableIRReceiver = nullptr;
    QLineEdit* txtPassword = nullptr;
    QTableWidget* ctrlCommandNames = nullptr;
    QFrame* PanelDimAction = nullptr;
    TPNDActionBox* PaintBoxDimAction = nullptr;
    QScrollArea* ScrollBoxProgrammedActions = nullptr;
    QMenu* PopupMenuAction = nullptr;
    QAction* mnuActionCut = nullptr;
    QAction* mnuActionCopy = nullptr;
    QAction* mnuActionPaste = nullptr;
    QAction* mnuActionClear = nullptr;
    QAction* mnuActionShowCommand = nullptr;

    // The programmed-action boxes 1-32 (tags 0-31).
    QList<TPNDActionBox*> mProgrammedActionPaintBoxes;
    // The extended-characters editor while the font dialog runs.
    QPointer<TfrmExtendedChars> mExtendedChars;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget* BuildSettingsColumn();
    QWidget* BuildActionsColumn();
    void BuildActionMenu();
    // Boxes 2-32 made like box 1.
    void CreateProgrammedActionBoxes(TPNDActionBox* First);
    void FillCommandNames();
    // The tag the action menu was opened for.
    int MenuTag() const;

    TfrmPNDDesigner* mDesigner;
    // The password edit was typed in since it was last filled.
    bool mPasswordEdited = false;
    int mMenuTag = 0;
};

} // namespace zdm
