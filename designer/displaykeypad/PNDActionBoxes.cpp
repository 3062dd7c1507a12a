// The display-keypad settings panel's action boxes: the dim action (tag -1)
// and the 32 programmed actions (tags 0-31), their painting, drag and drop,
// and the action menu.
#include "designer/macroeditor/ActionCommandForm.h"
#include "designer/imagetools/ColourSwatch.h"
#include "designer/displaykeypad/PNDDesigner.h"
#include "designer/displaykeypad/PNDSettingsPanel.h"
#include "model/CommandObjects.h"
#include "model/Exceptions.h"
#include "model/widgets/ActionBoxPaint.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/TouchPanel.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "plugins/core/AppletClasses.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace zdm {

// --- the box widget ---------------------------------------------------------------------

TPNDActionBox::TPNDActionBox(TPNDSettingsPanel* Panel, int Tag, const QString& Caption, TColor Colour,
                             QWidget* Parent)
    : QFrame(Parent), mPanel(Panel), mTag(Tag), mCaption(Caption), mColour(Colour) {
    // The box takes drops. AcceptDrag asks the panel about each drag, so only action objects
    // coming from somewhere other than this box are accepted.
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setMinimumSize(120, 36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAcceptDrops(true);
}

// An empty box paints its caption only. A filled one also gets the action's name, the category for
// a command wrapper, and a glyph when GetImageIndex finds one. A failure is caught so painting
// never throws out of the event loop.
void TPNDActionBox::paintEvent(QPaintEvent* Event) {
    QFrame::paintEvent(Event);
    try {
        QPainter painter(this);
        TfrmPNDDesigner* designer = mPanel->Designer();
        TZDMObject* action = designer->GetAction(mTag);
        TActionBoxFace face;
        face.Caption = mCaption;
        face.HasObject = action != nullptr;
        if (action) {
            const int icon = TfrmPNDDesigner::GetImageIndex(action);
            if (icon >= 0) face.Icon = designer->ImageListObjects().GetImage(icon);
            // The icon column takes the width of glyph 0 even when this action has no glyph, so
            // names in every filled box start at the same x.
            face.IconColumnWidth = designer->ImageListObjects().GetImage(0).width();
            face.Name = action->GetName();
            if (auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(action)) face.Category = wrapper->GetCategory();
        }
        PaintActionBox(painter, contentsRect(), ToQColor(mColour), font(), face);
    } catch (const std::exception& e) {
        // A paint handler reports and goes on; the next paint tries again.
        platform::OutputDebugString(ExceptionClassName(e) + QStringLiteral(" in TfrmPNDDesigner.PaintBoxActionPaint: ") +
                                    ExceptionMessage(e));
    }
}

void TPNDActionBox::mousePressEvent(QMouseEvent* Event) {
    // Only a left press arms a drag. QPoint(-1, -1) marks "no press to drag from", which the move
    // handler checks.
    mPressPos = Event->button() == Qt::LeftButton ? Event->position().toPoint() : QPoint(-1, -1);
    QFrame::mousePressEvent(Event);
}

void TPNDActionBox::mouseMoveEvent(QMouseEvent* Event) {
    QFrame::mouseMoveEvent(Event);
    if (!(Event->buttons() & Qt::LeftButton) || mPressPos == QPoint(-1, -1)) return;
    // The pointer must travel the platform drag distance first. With a distance of 10, a press at
    // (10,10) and a move to (14,13) gives 4 + 3 = 7, so no drag starts.
    if ((Event->position().toPoint() - mPressPos).manhattanLength() < QApplication::startDragDistance()) return;
    // The press is disarmed before the drag begins, so one press starts at most one drag, even
    // when the panel returns no data.
    mPressPos = QPoint(-1, -1);
    QMimeData* data = nullptr;
    platform::Guarded([&] { data = mPanel->PaintBoxActionStartDrag(this); });
    // An empty box, or a failure in the panel, yields no data and no drag.
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // QDrag takes the mime data. Copy is both offered and the default, so the source box keeps its
    // action.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void TPNDActionBox::dragEnterEvent(QDragEnterEvent* Event) {
    AcceptDrag(Event);
}

void TPNDActionBox::dragMoveEvent(QDragMoveEvent* Event) {
    AcceptDrag(Event);
}

void TPNDActionBox::dropEvent(QDropEvent* Event) {
    const QMimeData* source = Event->mimeData();
    // PaintBoxActionDragDrop checks the data again itself before it assigns anything.
    platform::Guarded([&] { mPanel->PaintBoxActionDragDrop(this, source); });
    Event->acceptProposedAction();
}

void TPNDActionBox::contextMenuEvent(QContextMenuEvent* Event) {
    const QPoint at = Event->globalPos();
    // The menu is set up for this box's tag before popup(), which returns at once. The menu
    // handlers later read the tag stored here.
    platform::Guarded([&] {
        mPanel->PopupMenuActionPopup(this);
        mPanel->PopupMenuAction->popup(at);
    });
}

void TPNDActionBox::AcceptDrag(QDropEvent* Event) {
    bool accept = false;
    // If the check throws, accept stays false and the drag is refused.
    platform::Guarded([&] { accept = mPanel->PaintBoxActionDragOver(this, Event->mimeData()); });
    if (accept)
        Event->acceptProposedAction();
    else
        Event->ignore();
}

// --- the panel's side ---------------------------------------------------------------------

void TPNDSettingsPanel::BuildActionMenu() {
    // One menu serves every box. PopupMenuActionPopup stores the clicked box's tag, and each
    // handler acts on that tag through MenuTag.
    PopupMenuAction = new QMenu(this);
    PopupMenuAction->setObjectName(QStringLiteral("PopupMenuAction"));
    const auto entry = [&](const char* Name, const QString& Caption, void (TPNDSettingsPanel::*Handler)()) {
        QAction* a = PopupMenuAction->addAction(Caption);
        a->setObjectName(QString::fromLatin1(Name));
        connect(a, &QAction::triggered, this, platform::Guard([this, Handler](bool) { (this->*Handler)(); }));
        return a;
    };
    mnuActionCut = entry("mnuActionCut", QStringLiteral("Cu&t"), &TPNDSettingsPanel::mnuActionCutClick);
    mnuActionCopy = entry("mnuActionCopy", QStringLiteral("&Copy"), &TPNDSettingsPanel::mnuActionCopyClick);
    mnuActionPaste = entry("mnuActionPaste", QStringLiteral("&Paste"), &TPNDSettingsPanel::mnuActionPasteClick);
    // Paste starts disabled. Each popup sets it again from the clipboard.
    mnuActionPaste->setEnabled(false);
    PopupMenuAction->addSeparator();
    mnuActionClear = entry("mnuActionClear", QStringLiteral("Clear"), &TPNDSettingsPanel::mnuActionClearClick);
    PopupMenuAction->addSeparator();
    mnuActionShowCommand =
        entry("mnuActionShowCommand", QStringLiteral("Show Command"), &TPNDSettingsPanel::mnuActionShowCommandClick);
}

TPNDActionBox* TPNDSettingsPanel::ActionBox(int Tag) const {
    // Tag -1 is the dim box. Tags 0 to size-1 are the programmed boxes. Any other tag gives null.
    if (Tag == -1) return PaintBoxDimAction;
    return Tag >= 0 && Tag < mProgrammedActionPaintBoxes.size() ? mProgrammedActionPaintBoxes[Tag] : nullptr;
}

bool TPNDSettingsPanel::IsActionObject(const TZDMObject* Object) {
    // These are the kinds accepted as an action, both by drop and by paste. A null object matches
    // none of them, so it is refused.
    return qobject_cast<const TPNDPage*>(Object) || qobject_cast<const TTouchPanelMacro*>(Object) ||
           qobject_cast<const TCommandObject*>(Object) || qobject_cast<const TTouchPanelCommandWrapper*>(Object) ||
           qobject_cast<const TPNDCommand*>(Object) || qobject_cast<const TPNDApplet*>(Object);
}

TZDMObject* TPNDSettingsPanel::TakeActionObject(TZDMObject* Object) {
    // Objects that are not command objects pass through unchanged, and SetAction makes the local
    // copy. A command object is first added to the document, provided the designer's command rules
    // allow it.
    auto* command = qobject_cast<TCommandObject*>(Object);
    if (!command) return Object;
    // A command the rules refuse gives null, and callers then leave the action as it was.
    if (!mDesigner->CanAddCommand(command)) return nullptr;
    return mDesigner->Document()->AddCommandObject(command, false);
}

bool TPNDSettingsPanel::PaintBoxActionDragOver(TPNDActionBox* Box, const QMimeData* Source) const {
    const auto* drag = qobject_cast<const TZDMDragObject*>(Source);
    // Dragging a box onto itself is refused. So is anything that is not a TZDMDragObject holding
    // an action kind.
    return drag && drag->Control() != Box && IsActionObject(drag->ZDMObject());
}

void TPNDSettingsPanel::PaintBoxActionDragDrop(TPNDActionBox* Box, const QMimeData* Source) {
    if (!PaintBoxActionDragOver(Box, Source)) return;
    TZDMObject* object = TakeActionObject(qobject_cast<const TZDMDragObject*>(Source)->ZDMObject());
    if (object) mDesigner->SetAction(Box->Tag(), object);
}

QMimeData* TPNDSettingsPanel::PaintBoxActionStartDrag(TPNDActionBox* Box) {
    TZDMObject* action = mDesigner->GetAction(Box->Tag());
    if (!action) return nullptr;
    // The box is recorded as the drag's control, so PaintBoxActionDragOver can refuse a drop back
    // onto the same box.
    auto* drag = new TZDMDragObject(Box);
    drag->SetZDMObject(action);
    return drag;
}

void TPNDSettingsPanel::PopupMenuActionPopup(TPNDActionBox* Box) {
    mMenuTag = Box->Tag();
    PopupMenuAction->setProperty("Tag", mMenuTag);
    const bool hasAction = mDesigner->GetAction(mMenuTag) != nullptr;
    mnuActionCut->setEnabled(hasAction);
    mnuActionCopy->setEnabled(hasAction);
    mnuActionClear->setEnabled(hasAction);
    // Paste depends only on what the clipboard holds. It is enabled even on a box that already has
    // an action, which paste then replaces.
    mnuActionPaste->setEnabled(IsActionObject(GetClipboardObject()));
    // Show Command is only for programmed actions (tag 0 and up). The dim action has no action
    // number in the dialog.
    mnuActionShowCommand->setVisible(mMenuTag >= 0);
}

int TPNDSettingsPanel::MenuTag() const {
    return mMenuTag;
}

void TPNDSettingsPanel::mnuActionCutClick() {
    // Cut is copy followed by clear. On an empty box the copy does nothing and the clear stores
    // null.
    mnuActionCopyClick();
    mnuActionClearClick();
}

void TPNDSettingsPanel::mnuActionCopyClick() {
    if (TZDMObject* action = mDesigner->GetAction(MenuTag())) action->CopyToClipboard();
}

void TPNDSettingsPanel::mnuActionPasteClick() {
    TZDMObject* clip = GetClipboardObject();
    if (!IsActionObject(clip)) return;
    // A library command takes the same way as a dropped one.
    if (TZDMObject* object = TakeActionObject(clip)) mDesigner->SetAction(MenuTag(), object);
}

void TPNDSettingsPanel::mnuActionClearClick() {
    mDesigner->SetAction(MenuTag(), nullptr);
}

void TPNDSettingsPanel::mnuActionShowCommandClick() {
    if (MenuTag() < 0) return;
    TfrmActionCommand dialog(mDesigner);
    // Tag n selects item n of the dialog's action list. For example, box 3 opens the dialog on
    // action item 3.
    dialog.cmbActionNumber->setCurrentIndex(MenuTag());
    // The dialog's zone is preset only when the settings name a default zone.
    if (TPNDSettings* settings = Settings(); settings && settings->GetDefaultZone() != TPNDSettings::NoZone)
        dialog.cmbZone->setCurrentIndex(settings->GetDefaultZone());
    platform::RunModal(dialog);
}

// --- the window's action access ----------------------------------------------------------

TZDMObject* TfrmPNDDesigner::GetAction(int Index) const {
    // With no settings object every index gives null. Indexes outside -1 to
    // ProgrammedActionCount-1 also give null, so 32, for example, gives null when the count is 32.
    TPNDSettings* settings = mPND->GetPNDSettings();
    if (!settings) return nullptr;
    if (Index == -1) return settings->GetOnDimAction();
    if (Index >= 0 && Index < TKeypadSettings::ProgrammedActionCount) return settings->GetProgrammedAction(Index);
    return nullptr;
}

void TfrmPNDDesigner::SetAction(int Index, TZDMObject* Object) {
    // Null is allowed and clears the action. A non-null object that is not a stored object is
    // ignored.
    auto* stored = qobject_cast<TTouchPanelStoredObject*>(Object);
    if (Object && !stored) return;
    TPNDSettings* settings = mPND->GetPNDSettings();
    if (!settings) return;
    // An object of another window or of the clipboard becomes this document's own.
    stored = settings->GetLocalCopyAs(stored);
    // An index outside -1 and 0 to ProgrammedActionCount-1 stores nothing, although the local copy
    // was already taken.
    if (Index == -1)
        settings->SetOnDimAction(stored);
    else if (Index >= 0 && Index < TKeypadSettings::ProgrammedActionCount)
        settings->SetProgrammedAction(Index, stored);
}

} // namespace zdm
