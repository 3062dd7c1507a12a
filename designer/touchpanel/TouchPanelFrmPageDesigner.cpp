// The touch-panel designer window's page surface: one designer control per
// page item inside the page box, stacked as the page's items are (static
// images lowest, new controls on top), kept in step with the document; item
// painting with selection handles and overlap frames; the focus frame; the
// property frame of the focused object (page, button, volume box, the
// applet's own frame) and the extender window; the page's limit warnings.
#include "designer/touchpanel/TouchPanelFrm.h"

#include "designer/touchpanel/ButtonImagesFrm.h"
#include "designer/touchpanel/TouchPanelActionBox.h"
#include "designer/seams/PaintGuard.h"
#include "panelkit/TouchPanelPage.h"
#include "panelkit/widgets/AppletPropertiesFrame.h"
#include "panelkit/widgets/PageItemExtenderProperties.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zdm {

// --- finders -----------------------------------------------------------------------------------

int TfrmTouchPanel::FindDesignerCtrl(const TTouchPanelPageItem* Item) const {
    // Searches the list front to back and returns the entry's position, or -1 when the item has no
    // control. Callers use the position because ShowPageDesigner moves image entries to the front.
    for (size_t i = 0; i < mDesignerCtrls.size(); ++i)
        if (mDesignerCtrls[i]->PageItem == Item) return int(i);
    return -1;
}

// Returns null for an item that has no designer control yet, or whose control was removed.
QWidget* TfrmTouchPanel::GetDesignerControl(const TTouchPanelPageItem* Item) const {
    const int i = FindDesignerCtrl(Item);
    return i < 0 ? nullptr : mDesignerCtrls[size_t(i)]->DesignerControl;
}

// Matches only controls registered in mDesignerCtrls. The page box and ShapeFocus are never
// registered, so they map to null, and FocusDesignerControl treats them as "no item".
TTouchPanelPageItem* TfrmTouchPanel::GetPageItemOfControl(const QWidget* Control) const {
    if (!Control) return nullptr;
    for (const auto& entry : mDesignerCtrls)
        if (entry->DesignerControl == Control) return entry->PageItem;
    return nullptr;
}

// mFocusedCtrl is a guarded pointer, so a deleted control reads as null here and gives no item.
TTouchPanelPageItem* TfrmTouchPanel::GetFocusedItem() const { return GetPageItemOfControl(mFocusedCtrl.data()); }

// Outside the page designer this returns null even when a button control has the focus.
TTouchPanelButton* TfrmTouchPanel::GetFocusedButton() const {
    // The button frame and the button's action boxes act only in the page designer.
    return mPropertiesPanel == PageDesigner ? qobject_cast<TTouchPanelButton*>(GetFocusedItem()) : nullptr;
}

TTouchPanelVolumeCtrl* TfrmTouchPanel::GetFocusedVolumeCtrl() const {
    return qobject_cast<TTouchPanelVolumeCtrl*>(GetFocusedItem());
}

// Builds a filtered copy and leaves mSelectedItems unchanged. Entries whose item was deleted, or
// that no longer stand on the selected page (directly or in a group), are dropped, and each item
// appears once. The order of selection is kept.
QList<TTouchPanelPageItem*> TfrmTouchPanel::SelectedItems() const {
    QList<TTouchPanelPageItem*> result;
    TTouchPanelPage* page = GetSelectedPage();
    for (const QPointer<TTouchPanelPageItem>& item : mSelectedItems)
        if (item && page && page->FindListOf(item) && !result.contains(item.data())) result << item.data();
    return result;
}

// The const_cast is needed only because the list holds non-const pointers. The whole filtered list
// is rebuilt on each call, including every paint of an item.
bool TfrmTouchPanel::IsItemSelected(const TTouchPanelPageItem* Item) const {
    return Item && SelectedItems().contains(const_cast<TTouchPanelPageItem*>(Item));
}

// Still deletes Control when it is not registered, but then only the focus and the deletion apply.
// The registry entry is erased before the focus moves, so the dying control no longer maps to an
// item.
void TfrmTouchPanel::RemoveDesignerControl(QWidget* Control) {
    const auto it = std::find_if(mDesignerCtrls.begin(), mDesignerCtrls.end(),
                                 [&](const auto& Entry) { return Entry->DesignerControl == Control; });
    if (it != mDesignerCtrls.end()) {
        // The item leaves the selection with its control.
        TTouchPanelPageItem* item = (*it)->PageItem;
        // The button images window lets go of a button leaving the page.
        if (ButtonImagesWindow() && item && ButtonImagesWindow()->Button() == item) ButtonImagesWindow()->ClearButton();
        // Null pointers left by deleted items are swept out together with this item.
        mSelectedItems.removeIf([&](const QPointer<TTouchPanelPageItem>& p) { return !p || p.data() == item; });
        mDesignerCtrls.erase(it);
    }
    // The comparison is made before the delete, so the property frame switches back to the page
    // frame while the control still exists.
    if (Control == mFocusedCtrl) FocusDesignerControl(nullptr);
    delete Control;
}

// --- the surface --------------------------------------------------------------------------------

void TfrmTouchPanel::ShowPageDesigner() {
    // 1
    SetPropertiesPanel(PageDesigner);
    TUpdating updating(this);
    TTouchPanelPage* page = GetSelectedPage();
    QList<TTouchPanelPageItem*> items;
    if (page)
        for (int i = 0; i < page->GetItemCount(); ++i) items << page->GetItem(i);
    // Returns the cast pointer, which is used as a bool.
    const auto isImage = [](const TTouchPanelPageItem* Item) { return qobject_cast<const TTouchPanelStaticImage*>(Item); };
    // 2: a new item that must lie below existing ones needs a rebuild.
    if (!mSelectedObjectChange)
        for (TTouchPanelPageItem* item : items) {
            // A newly created control stacks above all existing ones. So if a new non-image item
            // has any other item ranking above it, for example new C at rank 2 while B is at rank
            // 3, a full rebuild is forced so the stacking is made again in order. The loop keeps
            // scanning after the flag is set.
            if (isImage(item) || GetDesignerControl(item)) continue;
            const int rank = GetZOrderRank(item);
            for (TTouchPanelPageItem* other : items)
                if (other != item && GetZOrderRank(other) > rank) mSelectedObjectChange = true;
        }
    // 3
    // The page box always has the display's size, also for a page without
    // items or one shown before any rebuild (a new configuration's home page).
    const QSize display(mTouchPanel->GetLogicalDisplayWidth(), mTouchPanel->GetLogicalDisplayHeight());
    // A size that is right but not fixed (only the minimum differs) is fixed here without a
    // rebuild.
    if (PageBox->size() != display || PageBox->minimumSize() != display) {
        // A display of another size (a turned panel): its items are made again at it.
        if (PageBox->size() != display) mSelectedObjectChange = true;
        PageBox->setFixedSize(display);
        ShapeFocus->setGeometry(PageBox->rect());
    }
    // The rebuild hides the page box and deletes every direct child except the focus frame. Only
    // then does it clear the registry, whose entries hold plain pointers to those children. After
    // that the focus is reset, which shows the page frame, and the selection is emptied.
    if (mSelectedObjectChange) {
        PageBox->hide();
        ShapeFocus->setGeometry(PageBox->rect());
        for (QWidget* child : PageBox->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child != ShapeFocus) delete child;
        mDesignerCtrls.clear();
        FocusDesignerControl(nullptr);
        mSelectedItems.clear();
    }
    // 4
    QList<QWidget*> leftover;
    // Starts with every registered control. controlOf strikes off each one still used, so what
    // remains belongs to items that have left the page.
    for (const auto& entry : mDesignerCtrls) leftover << entry->DesignerControl;
    bool created = false;
    // 7
    const auto controlOf = [&](TTouchPanelPageItem* Item) {
        // A control is made for an item only once. It is appended to the registry and shown on top
        // of its siblings. The created flag later raises the focus frame above it.
        QWidget* control = GetDesignerControl(Item);
        if (!control) {
            control = new TPageItemControl(this, PageBox);
            control->setStyle(mPageHintStyle);
            control->show();
            mDesignerCtrls.push_back(std::make_unique<TPageItemDesignerCtrl>(TPageItemDesignerCtrl{Item, control}));
            created = true;
        }
        leftover.removeOne(control);
        return control;
    };
    // 5: static images, the first one lowest.
    for (int i = int(items.size()) - 1; i >= 0; --i) {
        TTouchPanelPageItem* item = items[i];
        if (!isImage(item)) continue;
        QWidget* control = controlOf(item);
        control->setGeometry(item->GetBounds());
        if (PageItemChanged(item)) control->update();
        // Only an entry that is not already at position 0 is moved and lowered.
        const int at = FindDesignerCtrl(item);
        if (at > 0) {
            auto entry = std::move(mDesignerCtrls[size_t(at)]);
            mDesignerCtrls.erase(mDesignerCtrls.begin() + at);
            mDesignerCtrls.insert(mDesignerCtrls.begin(), std::move(entry));
            control->lower();
            PageBox->update();
        }
        item->ClearChangeFlags();
    }
    // 6: every other item in the page's order.
    for (TTouchPanelPageItem* item : items) {
        if (isImage(item)) continue;
        QWidget* control = controlOf(item);
        // Non-image items are placed from their position and size rather than from GetBounds.
        control->setGeometry(QRect(item->GetPosition(), QSize(item->GetWidth(), item->GetHeight())));
        if (PageItemChanged(item)) control->update();
        ClearPageItemChanges(item);
    }
    // 8
    for (QWidget* control : leftover) RemoveDesignerControl(control);
    // 9
    if (created) ShapeFocus->raise();
    // 10
    UpdateFocusShapes(mFocusedCtrl);
    // Shown again here after the rebuild hid it; this is harmless when it was never hidden.
    PageBox->show();
    // 11
    if (PagePropertiesFrame->isVisibleTo(PagePropertiesContent))
        FillPageProperties();
    else if (ButtonFrame->isVisibleTo(PagePropertiesContent))
        ShowButtonProperties(GetFocusedButton());
    else if (VolumeBoxPropertiesFrame->isVisibleTo(PagePropertiesContent))
        ShowVolumeCtrlProperties(GetFocusedVolumeCtrl());
    else if (mAppletPropertyEditor && mAppletPropertyFrame && mAppletPropertyFrame->isVisibleTo(PagePropertiesContent))
        mAppletPropertyEditor->Refresh();
    // 12
    UpdatePageLimits(page);
    // 13
    if (page) {
        // The tooltip is compared first so the header repaints only when the page name changes.
        const QString hint = QStringLiteral("Page Designer - ") + page->GetName();
        if (PaintBoxPageHeader->toolTip() != hint) {
            PaintBoxPageHeader->setToolTip(hint);
            PaintBoxPageHeader->update();
        }
    }
    // 14
    mSelectedObjectChange = false;
}

// Signals are blocked so that filling the controls does not run their change handlers, which would
// write back into the page.
void TfrmTouchPanel::FillPageProperties() {
    TTouchPanelPage* page = GetSelectedPage();
    if (!page) return;
    TUpdating updating(this);
    const QSignalBlocker b1(cmbPageZone), b2(optPageAmpZone), b3(optPagePreampZone), b4(optHomePage);
    // The combo's first entry stands for zone -1. For example, zone 5 selects index 6.
    cmbPageZone->setCurrentIndex(page->GetZone() + 1);
    // The amp/preamp choice is enabled only for zones 0 to 31.
    const bool ampZone = page->GetZone() >= 0 && page->GetZone() <= 31;
    optPageAmpZone->setEnabled(ampZone);
    optPagePreampZone->setEnabled(ampZone);
    // A radio button is checked only when the zone type matches. Neither one is unchecked here.
    if (page->GetZoneType() == AmpZone) optPageAmpZone->setChecked(true);
    if (page->GetZoneType() == PreampZone) optPagePreampZone->setChecked(true);
    optHomePage->setChecked(page->GetHomePage());
    // The action boxes show the load action and sound.
    PaintBoxLoadAction->update();
    PaintBoxLoadSound->update();
}

// Adds one line for each kind of item whose count exceeds the page's maximum. For example, 41
// buttons with a maximum of 40 gives "The maximum number of buttons per page is 40."
void TfrmTouchPanel::UpdatePageLimits(TTouchPanelPage* Page) {
    QStringList lines;
    if (Page) {
        const struct {
            int Count;
            int Maximum;
            const char* What;
        } limits[] = {
            {Page->GetAllButtonsCount(), Page->GetMaxButtons(), "buttons"},
            {Page->GetAllVolumeCtrlsCount(), Page->GetMaxVolumeCtrls(), "volume controls"},
            {Page->GetAllStaticImagesCount(), Page->GetMaxStaticImages(), "images"},
            {Page->GetAllAppletContainersCount(), Page->GetMaxAppletContainers(), "applets"},
        };
        for (const auto& limit : limits)
            if (limit.Count > limit.Maximum)
                lines << QStringLiteral("The maximum number of %1 per page is %2.")
                             .arg(QString::fromLatin1(limit.What))
                             .arg(limit.Maximum);
    }
    // With no line the tooltip is empty and the hint style waits 500 ms.
    const QString hint = lines.join(QLatin1Char('\n'));
    PageBox->setToolTip(hint);
    // A warning shows as soon as the pointer rests on the page.
    mPageHintStyle->SetWakeUpDelay(hint.isEmpty() ? 500 : 0);
}

// --- painting ------------------------------------------------------------------------------------

void TfrmTouchPanel::PageItemPaint(QWidget* Control, QPainter& Canvas) {
    // 4: an error is not shown to the user; the paint ends.
    PaintGuarded("TfrmTouchPanel.PageItemPaint", [&] {
        // A control missing from the registry paints nothing.
        TTouchPanelPageItem* item = GetPageItemOfControl(Control);
        if (!item) return;
        // 1
        item->Draw(Canvas, 0, 0, true);
        // 2: selection handles at the four corners.
        if (IsItemSelected(item)) {
            // The handles are 6×6 squares inset 7 pixels from the right and bottom edges. For
            // example, a control 100 wide puts the right handles at x = 93.
            Canvas.setPen(Qt::white);
            Canvas.setBrush(Qt::blue);
            const int w = Control->width(), h = Control->height();
            for (const QPoint corner : {QPoint(0, 0), QPoint(0, h - 7), QPoint(w - 7, 0), QPoint(w - 7, h - 7)})
                Canvas.drawRect(QRect(corner, QSize(6, 6)));
        }
        // 3: where items of the page overlap one another.
        TTouchPanelPage* page = item->GetPage();
        if (page && !qobject_cast<TTouchPanelStaticImage*>(item)) {
            // This local guard releases the overlaps on every way out of the block, including an
            // exception thrown while drawing.
            struct TRelease {
                TTouchPanelPage* Page;
                ~TRelease() { Page->ReleaseOverlaps(); }
            } release{page};
            // Only the overlaps this control can show: all of them for every
            // item made repainting a large page cubic in its items.
            page->CreateOverlaps(Control->geometry());
            // Overlaps are in page coordinates and are moved into control coordinates. An overlap
            // at (110,50) on a control at (100,40) draws at (10,10), shrunk by one pixel so the
            // outline stays inside.
            Canvas.setBrush(Qt::NoBrush);
            Canvas.setPen(Qt::red);
            for (const QRect& overlap : page->GetOverlaps()) {
                const QRect r = overlap.translated(-Control->x(), -Control->y());
                Canvas.drawRect(r.adjusted(0, 0, -1, -1));
            }
        }
    });
}

// --- focus ---------------------------------------------------------------------------------------

bool TfrmTouchPanel::UpdateFocusShapes(QWidget* Control) {
    // Returns whether the frame moved, appeared or disappeared. The page box's own rectangle is
    // used for itself. Item controls are children of the page box, so their geometry is already in
    // its coordinates.
    bool changed = false;
    if (Control) {
        const QRect target = Control == PageBox ? QRect(0, 0, PageBox->width(), PageBox->height()) : Control->geometry();
        if (ShapeFocus->FrameRect() != target) {
            ShapeFocus->SetFrameRect(target);
            changed = true;
        }
        // The focus frame covers the whole page box and is raised above every item control
        // whenever it is shown again.
        if (!ShapeFocus->isVisibleTo(PageBox)) {
            ShapeFocus->setGeometry(PageBox->rect());
            ShapeFocus->raise();
            ShapeFocus->show();
            changed = true;
        }
    } else if (ShapeFocus->isVisibleTo(PageBox)) {
        ShapeFocus->hide();
        changed = true;
    }
    return changed;
}

// The focus is cleared before the property frames are switched, so code reached from them sees no
// focused control until the last step sets it.
void TfrmTouchPanel::FocusDesignerControl(QWidget* Control) {
    // 1
    mFocusedCtrl = nullptr;
    UpdateFocusShapes(Control);
    TTouchPanelPageItem* item = GetPageItemOfControl(Control);
    if (!item) {
        // 2: nothing, or the page box.
        ShowPropertyFrame(PagePropertiesFrame);
    } else if (auto* button = qobject_cast<TTouchPanelButton*>(item)) {
        // 3
        ShowButtonProperties(button);
    } else if (auto* volume = qobject_cast<TTouchPanelVolumeCtrl*>(item)) {
        ShowVolumeCtrlProperties(volume);
    } else if (auto* container = qobject_cast<TTouchPanelAppletContainer*>(item)) {
        // 4: the applet's own frame, reused while its class fits.
        TTouchPanelApplet* applet = container->GetApplet();
        // For an empty applet container the control takes the focus, but the frame shown before
        // stays.
        if (!applet) {
            mFocusedCtrl = Control;
            return;
        }
        const QMetaObject* frameClass = applet->GetPropertyFrameClass();
        // An existing editor is dropped when its frame is gone or belongs to another class than
        // the one the applet asks for.
        if (mAppletPropertyEditor && (!mAppletPropertyFrame || mAppletPropertyFrame->metaObject() != frameClass)) {
            delete mAppletPropertyFrame.data();
            mAppletPropertyEditor = nullptr;
        }
        if (!mAppletPropertyEditor && frameClass) {
            // Needs a constructor invokable through the meta-object that takes a QWidget parent.
            // An object that is not an editor, or an editor without a frame, is deleted.
            QObject* made = frameClass->newInstance(Q_ARG(QWidget*, PagePropertiesContent));
            auto* editor = qobject_cast<IAppletPropertyEditor*>(made);
            if (editor && editor->GetFrame()) {
                mAppletPropertyEditor = editor;
                mAppletPropertyFrame = editor->GetFrame();
                // The frame goes straight after the page frame in the content layout, which is
                // assumed to be a QVBoxLayout.
                auto* content = static_cast<QVBoxLayout*>(PagePropertiesContent->layout());
                content->insertWidget(content->indexOf(PagePropertiesFrame) + 1, mAppletPropertyFrame);
                mAppletPropertyEditor->SetDocument(mTouchPanel.get());
            } else {
                delete made;
            }
        }
        if (mAppletPropertyEditor) {
            mAppletPropertyEditor->SetApplet(applet, container);
            ShowPropertyFrame(mAppletPropertyFrame);
        } else {
            ShowPropertyFrame(PagePropertiesFrame);
        }
    } else {
        // 5: static images and groups.
        ShowPropertyFrame(PagePropertiesFrame);
    }
    // 6
    mFocusedCtrl = Control;
}

// --- property frames -------------------------------------------------------------------------

void TfrmTouchPanel::ShowPropertyFrame(QWidget* Frame) {
    // Exactly one of the frames ends up visible. Leaving the button frame hides the button images
    // window. The extender window stays only for the button and volume box frames.
    PagePropertiesFrame->setVisible(Frame == PagePropertiesFrame);
    ButtonFrame->setVisible(Frame == ButtonFrame);
    VolumeBoxPropertiesFrame->setVisible(Frame == VolumeBoxPropertiesFrame);
    if (mAppletPropertyEditor && mAppletPropertyFrame) mAppletPropertyFrame->setVisible(Frame == mAppletPropertyFrame);
    if (Frame != ButtonFrame && mfrmButtonImages) mfrmButtonImages->hide();
    if (Frame != ButtonFrame && Frame != VolumeBoxPropertiesFrame) ShowPageItemExtenderProperties(nullptr);
}

// The window class comes from the applet extending the item. No item, no extending applet or no
// class hides the window.
void TfrmTouchPanel::ShowPageItemExtenderProperties(TTouchPanelPageItem* Item) {
    const QMetaObject* windowClass = nullptr;
    if (Item)
        if (TTouchPanelApplet* applet = Item->GetExtendingApplet())
            windowClass = applet->GetPageItemExtenderPropertiesClass();
    if (!windowClass) {
        if (mPageItemExtenderProperties) mPageItemExtenderProperties->hide();
        return;
    }
    // A window of an unrelated class is deleted and made again. A window whose class inherits the
    // wanted one is reused.
    if (mPageItemExtenderProperties && !mPageItemExtenderProperties->metaObject()->inherits(windowClass))
        delete mPageItemExtenderProperties.data();
    if (!mPageItemExtenderProperties) {
        // A window that fails to be created leaves nothing shown. A dock widget is shown floating.
        auto* window = qobject_cast<QWidget*>(windowClass->newInstance(Q_ARG(QWidget*, this)));
        if (!window) return;
        if (auto* dock = qobject_cast<QDockWidget*>(window)) dock->setFloating(true);
        mPageItemExtenderProperties = window;
    }
    // Only an extender-properties window is told which item it edits.
    if (auto* window = qobject_cast<TPageItemExtenderProperties*>(mPageItemExtenderProperties.data()))
        window->SetPageItem(Item);
    mPageItemExtenderProperties->show();
}

} // namespace zdm
