#pragma once
// The key editor of the button-keypad designer: the short- and long-press
// macros of one key as rows of IR streams with their repeat counts, the
// alternating switch of two-stream macros and the long-press time. It keeps
// no state beyond the key shown; every change of the document reaches it
// through the designer's KeypadChanged. GUI thread.
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "panelkit/widgets/MenuImgList.h"

#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSlider;
class QToolButton;

namespace zdm {

class TfrmPNB;

// A row stacked under a previous row, stretched to its owner's width.
class tAlignedPanel : public QFrame {
    Q_OBJECT
public:
    tAlignedPanel(QWidget* Owner, QWidget* PrevPanel);
};

// A repeat count editor: a read-only box with an up-down, 0..15.
class TRepeatBox : public QWidget {
    Q_OBJECT
public:
    TRepeatBox(int Value, QWidget* Parent);
    int Value() const { return mValue; }
    // Sets the value (clamped) and reports a change.
    void SetValue(int Value);
    QLineEdit* Edit() const { return mEdit; }

signals:
    void ValueChanged(int Value);

private:
    QLineEdit* mEdit;
    int mValue;
};

// One IR stream row; the placeholder row of an empty macro has no stream and index -1.
class tIRStreamPanel : public tAlignedPanel {
    Q_OBJECT
public:
    tIRStreamPanel(QWidget* Owner, QWidget* PrevPanel, TIRStream* IRStream, TPressDurationType PressDuration,
                   int CommandIndex);
    TIRStream* IRStream() const { return mIRStream; }
    TPressDurationType PressDuration() const { return mPressDuration; }
    int CommandIndex() const { return mCommandIndex; }
    bool Selected() const { return mSelected; }
    void SetSelected(bool Value);
    // Pixels kept free at the right of the texts (room for the repeat box and the switch).
    void SetRightMargin(int Value) { mRightMargin = Value; }
    TRepeatBox* RepeatBox = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TIRStream* mIRStream;
    TPressDurationType mPressDuration;
    int mCommandIndex;
    bool mSelected = false;
    int mRightMargin = 37;
};

class TfrmKey : public QWidget {
    Q_OBJECT
public:
    TfrmKey(TfrmPNB* Designer, QWidget* Parent);

    tKey* Key() const { return mKey; }
    // Shows Key (rebuilds only when it differs).
    void SetKey(tKey* Key);
    // Rebuilds the rows; skipped while the editor writes into the key.
    void KeyUpdate();
    void DockUpdate(bool Docked) { (void)Docked; }

    // The rows in order (headings excluded).
    QList<tIRStreamPanel*> Rows() const;
    tIRStreamPanel* SelectedRow() const;
    QToolButton* AlternatingButton(TPressDurationType Press) const;
    QSlider* LongPressTrackbar() const { return mLongPressTrackbar; }
    QLabel* LongPressInfo() const { return mLongPressInfo; }

    // Row events, also reached by tests with objects they built.
    bool RowDragOver(tIRStreamPanel* Row, const TZDMObject* Dragged) const;
    void RowDragDrop(tIRStreamPanel* Row, const TZDMObject* Dragged);
    // Selects Row alone and sets the pop-up menu's commands for it.
    void RowPopup(tIRStreamPanel* Row);

    QScrollArea* ScrollBox = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction *mnuCut, *mnuCopy, *mnuPaste, *mnuDelete, *mnuMoveUp, *mnuMoveDown, *mnuAutoSetName, *mnuClearAll;
    QMenu* mnuPopupHexcode = nullptr;
    QAction *mnuPopupHexCodeCopy, *mnuPopupHexCodePaste;

    void mnuCutClick();
    void mnuCopyClick();
    void mnuPasteClick();
    void mnuDeleteClick();
    void mnuMoveUpClick();
    void mnuMoveDownClick();
    void mnuAutoSetNameClick();
    void mnuClearAllClick();
    void mnuPopupHexCodeCopyClick();
    void mnuPopupHexCodePasteClick();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void AddPress(TPressDurationType Press, QWidget*& Prev);
    void RepeatChanged(tIRStreamPanel* Row, int Value);
    void AlternatingClick(TPressDurationType Press, bool Down);
    void LongPressChange(int Position);
    void ShowRepeatRule(tIRStreamPanel* Row);
    void AppendCopy(tIRStreamPanel* Row, const TZDMObject* Source);

    TfrmPNB* mDesigner;
    QPointer<tKey> mKey;
    int mUpdateCounter = 0;
    QWidget* mContent = nullptr;
    QPixmap ImageAlternating;
    TMenuImgList MenuImageList;
    QToolButton* mAlternating[2] = {nullptr, nullptr};
    QSlider* mLongPressTrackbar = nullptr;
    QLabel* mLongPressInfo = nullptr;
    QPoint mRowPressPos;
    tIRStreamPanel* mPressedRow = nullptr;
};

} // namespace zdm
