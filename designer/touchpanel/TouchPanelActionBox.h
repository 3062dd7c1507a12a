#pragma once
// The action boxes of the touch-panel designer: small coloured strips that
// show the action or sound a button, the selected page or the settings refer
// to (the object's icon, name and category) and edit it through their context
// menu, dragging and drops. One class serves every box; its kind says which
// reference it edits. The box only forwards its events to the designer window
// (TfrmTouchPanel, TouchPanelFrmActionBoxes.cpp), which owns the menus, the
// drop queue and the model access. GUI thread.
#include "panelkit/TouchPanelObject.h"

#include <QColor>
#include <QPoint>
#include <QWidget>

class TZDMObject;

namespace zdm {

class TfrmTouchPanel;

enum TActionBoxKind : uint8_t {
    abShortPress,       // the focused button's short press (reference 5)
    abLongPress,        // the focused button's long press (reference 6)
    abRelease,          // the focused button's release (reference 7)
    abButtonSound,      // the focused button's sound (reference 8)
    abLoadAction,       // the selected page's load action
    abLoadSound,        // the selected page's load sound
    abDimAction,        // the settings' on-dim action
    abUndimAction,      // the settings' on-undim action
    abStandardSound,    // the settings' standard button sound
    abProgrammedAction, // one of the settings' 32 programmed actions
};

// Object name, caption (shown while empty), hint and colour of a kind. The
// programmed-action boxes are named and captioned by their index.
struct TActionBoxStyle {
    QString Name;
    QString Caption;
    QString Hint;
    QColor Colour;
};
TActionBoxStyle ActionBoxStyle(TActionBoxKind Kind, int Index = 0);

// The button reference a button box edits; -1 for the other kinds.
int ActionBoxReference(TActionBoxKind Kind);
bool IsButtonActionBox(TActionBoxKind Kind);
bool IsSoundActionBox(TActionBoxKind Kind);
bool IsSettingsActionBox(TActionBoxKind Kind);
// The boxes whose page or macro a Ctrl-click opens.
bool HasActionBoxLinkMode(TActionBoxKind Kind);

// What a box may hold at all: sound boxes take sounds only; the others take
// what can act (pages, macros, sounds, command wrappers and library
// commands), button boxes also the command lists they turn into macros.
bool ActionBoxTakesObject(TActionBoxKind Kind, const TZDMObject* Object);

class TActionBox : public QWidget {
    Q_OBJECT
public:
    // Index: the programmed action (0..31) of a programmed-action box.
    TActionBox(TfrmTouchPanel* Designer, TActionBoxKind Kind, QWidget* Parent, int Index = 0);

    TActionBoxKind Kind() const { return mKind; }
    int ProgrammedActionIndex() const { return mIndex; }
    QColor Colour() const { return mColour; }
    // The programmed-action boxes alternate their colours.
    void SetColour(const QColor& Value);
    // The text painted while the box is empty.
    QString Caption() const { return mCaption; }
    // The hint before "|" (the part after it names the object).
    QString ShortHint() const { return mShortHint; }
    // Link mode: the hand cursor, blue underlined text, no automatic drag.
    bool LinkMode() const { return cursor().shape() == Qt::PointingHandCursor; }
    // Whether a press and move starts a drag by itself.
    bool AutomaticDrag() const { return mAutomaticDrag; }
    void SetAutomaticDrag(bool Value) { mAutomaticDrag = Value; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    TfrmTouchPanel* mDesigner;
    TActionBoxKind mKind;
    int mIndex;
    QColor mColour;
    QString mCaption;
    QString mShortHint;
    bool mAutomaticDrag = true;
    QPoint mPressPos{-1, -1};
};

} // namespace zdm
