#pragma once
// The property frame of the music-server applets: the general applet frame,
// then the list colours (three swatches), the click-sound box (drag a sound
// in or out; Cut, Copy, Paste, Clear and Play on its popup menu) and, for
// applets with several sources, the grid of source names and the action
// each runs (names edited in place, actions dropped or pasted in). Every
// change goes through the applet's setters. GUI thread.
#include "panelkit/widgets/AppletPropertiesFrame.h"

#include <QPointer>

class QAction;
class QMenu;
class QTableWidget;
class QMimeData;
class TMusicServerApplet;
class TMultiSourceMusicServerApplet;
class TTouchPanelStoredObject;
class TZDMDragObject;

class TFrameMusicServerAppProperties : public TFrameAppProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrameMusicServerAppProperties(QWidget* Parent = nullptr);
    ~TFrameMusicServerAppProperties() override;

    // The frame's applet as a music-server applet (EConvertError for another class).
    TMusicServerApplet* GetMusicServerApplet() const;
    void ShowProperties() override;
    // Column 1 of source Index: the action's name, for a command wrapper
    // followed by its command's category in parentheses.
    void SetActionCell(int Index);

    // Grid handlers (rows are source indexes).
    void SourceActionsEditorSelectCell(int Row, int Column);
    void SourceActionsEditorGetEditText(int Row, const QString& Text);
    // Commits a pending name edit (leaving the grid, choosing another row).
    void SourceActionsEditorExit();
    void SourceActionsEditorKeyEnter();
    void SourceActionsEditorKeyEscape();
    // Whether a drag over Row may drop, and the drop.
    bool SourceActionsEditorDragOver(const QMimeData* Data, int Row) const;
    void SourceActionsEditorDragDrop(const QMimeData* Data, int Row);

    // The popup menu opened on Component (the grid or the sound box) at Pos
    // (in Component's coordinates): which entries it shows and enables.
    void PopupMenuActionPopup(QWidget* Component, const QPoint& Pos);
    void mnuActionCutClick();
    void mnuActionCopyClick();
    void mnuActionPasteClick();
    void mnuActionClearClick();
    void mnuActionSoundPlayClick();

    // The sound box: a drag object carrying the click sound (none when
    // there is no click sound: no drag); a drop of a sound sets it.
    TZDMDragObject* PaintBoxClickSoundStartDrag();
    bool PaintBoxClickSoundDragOver(const QMimeData* Data) const;
    void PaintBoxClickSoundDragDrop(const QMimeData* Data);
    void PaintBoxClickSoundPaint(QWidget* Box);

    // Pending name edit of the grid: row (-1 none), typed text, text before.
    int EditRow() const { return mEditRow; }

protected:
    void AppletAssigned() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    QLabel* Label5;
    QFrame* ShapeHeaderTextColour;
    QLabel* Label6;
    QFrame* ShapeSelectedTextColour;
    QFrame* ShapeSelectedTextBackgroundColour;
    QLabel* lblClickSound;
    QFrame* PanelClickSound;
    QWidget* PaintBoxClickSound;
    QLabel* lblSourceSelectActions;
    QTableWidget* SourceActionsEditor;
    QMenu* PopupMenuAction;
    QAction* mnuActionCut;
    QAction* mnuActionCopy;
    QAction* mnuActionPaste;
    QAction* mnuActionClear;
    QAction* mnuActionSoundPlay;

private:
    TMultiSourceMusicServerApplet* GetMultiSourceApplet() const;
    void ShapeListColourClick(QFrame* Swatch);
    // The object the popup acts on, and setting it.
    TTouchPanelStoredObject* PopupObject() const;
    void SetPopupObject(TTouchPanelStoredObject* Object);
    // A dragged or pasted object as the action of a source: library commands
    // become the panel's wrappers; none for anything else.
    TTouchPanelStoredObject* ActionFromObject(QObject* Object) const;

    // The application's focus report (leaving the grid), dropped before the frame goes.
    QMetaObject::Connection mFocusConnection;
    int mEditRow = -1;
    QString mEditStr;
    QString mPrevStr;
    QPointer<QWidget> mPopupComponent;
    int mPopupRow = -1;
};
