// The touch-panel designer window's button frame and the property handlers
// of the page frame and the button frame: filling the button frame from the
// focused button (class, zone, overlay, long press, "Global", font, colours,
// action hints, the extender window), and the handlers that write what the
// user changes back to the page, the focused button or the selected items.
// The zone and "Global" handlers serve the volume box frame's controls too.
// Handlers listen to user signals only (activated, clicked, textEdited, an
// up-down's step), so that filling the frames never writes back.
#include "designer/touchpanel/ButtonClassMenu.h"
#include "designer/touchpanel/ButtonImagesFrm.h"
#include "designer/imagetools/ColourSwatch.h"
#include "designer/touchpanel/PNCFrm.h"
#include "designer/touchpanel/TouchPanelActionBox.h"
#include "designer/touchpanel/TouchPanelFrm.h"
#include "designer/touchpanel/TouchPanelSettingsRules.h"
#include "model/widgets/MenuBarKeys.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

namespace zdm {

namespace {

// Runs Handler when Watched gets the keyboard focus.
class TFocusInFilter : public QObject {
public:
    TFocusInFilter(QWidget* Watched, std::function<void()> Handler)
        : QObject(Watched), mHandler(std::move(Handler)) {
        Watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::FocusIn) platform::Guarded(mHandler);
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> mHandler;
};

// Shows Value in a number edit and its up-down. While the user works in the
// edit, text that is no number
// yet ("-") or the same number stays as typed, with its selection.
void ShowNumber(QLineEdit* Edit, QSpinBox* UpDown, int Value) {
    {
        const QSignalBlocker blocker(UpDown);
        UpDown->setValue(Value);
    }
    bool ok = false;
    const int typed = QLocale().toInt(Edit->text().trimmed(), &ok);
    if (HasWorkFocus(Edit) && (!ok || typed == Value)) return;
    Edit->setText(QLocale().toString(Value));
}

} // namespace

// --- connecting ---------------------------------------------------------------------------

void TfrmTouchPanel::ConnectPropertyHandlers() {
    // The page frame.
    connect(cmbPageZone, &QComboBox::activated, this, platform::Guard(this, &TfrmTouchPanel::cmbPageZoneChange));
    for (QRadioButton* option : {optPageAmpZone, optPagePreampZone})
        connect(option, &QRadioButton::clicked, this, platform::Guard(this, &TfrmTouchPanel::optPageZoneTypeClick));
    connect(optHomePage, &QCheckBox::clicked, this, platform::Guard(this, &TfrmTouchPanel::optHomePageClick));

    // Zones and "Global" of the button and the volume box frames.
    for (QCheckBox* global : {optButtonGlobal, optVolumeCtrlGlobal})
        connect(global, &QCheckBox::clicked, this, platform::Guard([this, global] { optPageItemGlobalClick(global); }));
    for (QComboBox* zone : {cmbButtonZone, cmbVolCtrlZone})
        connect(zone, &QComboBox::activated, this, platform::Guard([this, zone] { cmbPageItemZoneChange(zone); }));
    for (QRadioButton* type : {optButtonAmpZone, optButtonPreampZone, optVolCtrlAmpZone, optVolCtrlPreampZone})
        connect(type, &QRadioButton::clicked, this, platform::Guard([this, type] { optPageItemZoneTypeClick(type); }));

    // The button frame.
    connect(btnSelectButtonClass, &QToolButton::clicked, this,
            platform::Guard([this] { ShowButtonClassMenu(btnSelectButtonClass); }));
    // Entering the class edit opens the menu from the select button.
    new TFocusInFilter(txtButtonClass, [this] {
        btnSelectButtonClass->setFocus(Qt::OtherFocusReason);
        ShowButtonClassMenu(btnSelectButtonClass);
    });
    connect(optButtonAutoOverlayOffset, &QCheckBox::clicked, this,
            platform::Guard(this, &TfrmTouchPanel::optButtonAutoOverlayOffsetClick));
    const struct {
        QLineEdit* Edit;
        QSpinBox* UpDown;
        void (TfrmTouchPanel::*Change)();
    } overlays[] = {{txtButtonOverlayX, UpDownButtonOverlayX, &TfrmTouchPanel::txtButtonOverlayXChange},
                    {txtButtonOverlayY, UpDownButtonOverlayY, &TfrmTouchPanel::txtButtonOverlayYChange}};
    for (const auto& overlay : overlays) {
        QLineEdit* edit = overlay.Edit;
        QSpinBox* upDown = overlay.UpDown;
        const auto change = overlay.Change;
        connect(edit, &QLineEdit::textEdited, this, platform::Guard([this, upDown, change](const QString& Text) {
                    if (IsUpdating()) return;
                    // The arrows step on from the typed number.
                    const QSignalBlocker blocker(upDown);
                    upDown->setValue(TypedInteger(Text, 0));
                    (this->*change)();
                }));
        connect(upDown, &QSpinBox::valueChanged, this, platform::Guard([this, edit, change](int Position) {
                    if (IsUpdating()) return;
                    edit->setText(QLocale().toString(Position));
                    (this->*change)();
                }));
        // Leaving the edit shows what the button stores.
        connect(edit, &QLineEdit::editingFinished, this, platform::Guard([this, edit, upDown] {
                    TTouchPanelButton* button = GetFocusedButton();
                    if (IsUpdating() || !button) return;
                    const int stored = edit == txtButtonOverlayX ? button->GetOverlayLeft() : button->GetOverlayTop();
                    bool ok = false;
                    const int typed = QLocale().toInt(edit->text().trimmed(), &ok);
                    if (!ok || typed != stored) {
                        const QSignalBlocker blocker(upDown);
                        upDown->setValue(stored);
                        edit->setText(QLocale().toString(stored));
                    }
                }));
    }
    connect(LongPressTrackbar, &QSlider::valueChanged, this,
            platform::Guard(this, &TfrmTouchPanel::LongPressTrackbarChange));
    connect(cmbButtonFont, &QComboBox::activated, this, platform::Guard(this, &TfrmTouchPanel::cmbButtonFontChange));
    connect(btnButtonFont, &QToolButton::clicked, this, platform::Guard(this, &TfrmTouchPanel::btnButtonFontClick));
    connect(static_cast<TColourSwatch*>(ShapeButtonTextColour), &TColourSwatch::clicked, this,
            platform::Guard(this, &TfrmTouchPanel::ShapeButtonTextColourMouseDown));
    connect(static_cast<TColourSwatch*>(ShapeButtonActiveTextColour), &TColourSwatch::clicked, this,
            platform::Guard(this, &TfrmTouchPanel::ShapeButtonActiveTextColourMouseDown));
}

// --- the button frame ----------------------------------------------------------------------

void TfrmTouchPanel::ShowButtonProperties(TTouchPanelButton* Button) {
    TUpdating updating(this);
    ShowPropertyFrame(ButtonFrame);
    if (!Button) {
        ShowPageItemExtenderProperties(nullptr);
        return;
    }
    // The class: its group and caption; the whole text as hint when it is
    // wider than the edit.
    const TButtonClass buttonClass = Button->GetButtonClass();
    const QString classText = buttonClass.IsNone()
                                  ? QStringLiteral("(None)")
                                  : buttonClass.GetGroupName() + QStringLiteral(" / ") +
                                        GetButtonClassCaption(buttonClass, mTouchPanel.get());
    txtButtonClass->setText(classText);
    const int frame = txtButtonClass->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, txtButtonClass);
    const QMargins margins = txtButtonClass->textMargins();
    const int clientWidth = txtButtonClass->width() - 2 * frame - 4 - margins.left() - margins.right();
    if (txtButtonClass->fontMetrics().horizontalAdvance(classText) <= clientWidth) {
        txtButtonClass->setToolTip(btnSelectButtonClass->toolTip());
        txtButtonClass->setCursorPosition(0);
    } else {
        txtButtonClass->setToolTip(classText);
        txtButtonClass->setCursorPosition(int(classText.size()));
    }
    // Zone: "(page)" for −1; a zone type only for zones 0 … 31.
    cmbButtonZone->setCurrentIndex(Button->GetZone() + 1);
    const bool typed = Button->GetZone() >= 0 && Button->GetZone() <= 31;
    optButtonAmpZone->setEnabled(typed);
    optButtonPreampZone->setEnabled(typed);
    if (Button->GetZoneType() == AmpZone) optButtonAmpZone->setChecked(true);
    if (Button->GetZoneType() == PreampZone) optButtonPreampZone->setChecked(true);
    // Overlay, long press, "Global", "Auto".
    ShowNumber(txtButtonOverlayX, UpDownButtonOverlayX, Button->GetOverlayLeft());
    ShowNumber(txtButtonOverlayY, UpDownButtonOverlayY, Button->GetOverlayTop());
    LongPressTrackbar->setValue(Button->GetLongPressTime());
    lblLongPressInfo->setText(LongPressCaption(LongPressTrackbar->value()));
    optButtonGlobal->setChecked(Button->GetGlobal());
    optButtonAutoOverlayOffset->setChecked(Button->GetOverlayOffsetAuto());
    // Font and colours.
    FillFontList(cmbButtonFont, qobject_cast<TTouchPanelFont*>(Button->GetObjectReference(ort_OverlayFont)));
    static_cast<TColourSwatch*>(ShapeButtonTextColour)->SetColour(Button->GetTextColour());
    static_cast<TColourSwatch*>(ShapeButtonActiveTextColour)->SetColour(Button->GetTextColourActive());
    // The long-press duration matters only with a long-press action.
    const bool longPress = Button->GetObjectReference(ort_LongPress) != nullptr;
    lblLongPress->setVisible(longPress);
    LongPressTrackbar->setVisible(longPress);
    lblLongPressInfo->setVisible(longPress);
    // The action boxes.
    SetActionHint(PaintBoxShortPress, Button->GetObjectReference(ort_ShortPress));
    SetActionHint(PaintBoxLongPress, Button->GetObjectReference(ort_LongPress));
    SetActionHint(PaintBoxRelease, Button->GetObjectReference(ort_Release));
    for (TActionBox* box : {PaintBoxShortPress, PaintBoxLongPress, PaintBoxRelease, PaintBoxButtonSound})
        box->update();
    ShowPageItemExtenderProperties(Button);
    // The button images window follows the focused button while it is shown.
    if (btnShowButtonImages->isChecked() && ButtonImagesWindow()) ButtonImagesWindow()->ShowButtonImages(Button);
}

// --- page frame handlers ---------------------------------------------------------------------

void TfrmTouchPanel::cmbPageZoneChange() {
    if (TTouchPanelPage* page = GetSelectedPage()) page->SetZone(cmbPageZone->currentIndex() - 1);
}

void TfrmTouchPanel::optPageZoneTypeClick() {
    if (TTouchPanelPage* page = GetSelectedPage())
        page->SetZoneType(optPageAmpZone->isChecked() ? AmpZone : PreampZone);
}

void TfrmTouchPanel::optHomePageClick() {
    if (TTouchPanelPage* page = GetSelectedPage()) page->SetHomePage(optHomePage->isChecked());
}

// --- zones and "Global" of the page items ------------------------------------------------------

namespace {

// The items a zone control of a frame edits: every zoned item of a
// selection of two or more, else the focused item when it is exactly of
// the frame's class.
QList<TTouchPanelZonedPageItem*> ZoneTargets(const QList<TTouchPanelPageItem*>& Selection,
                                             TTouchPanelPageItem* Focused, TZDMObjectClass FrameClass) {
    QList<TTouchPanelZonedPageItem*> targets;
    if (Selection.size() >= 2) {
        for (TTouchPanelPageItem* item : Selection)
            if (auto* zoned = qobject_cast<TTouchPanelZonedPageItem*>(item)) targets << zoned;
    } else if (auto* zoned = qobject_cast<TTouchPanelZonedPageItem*>(Focused);
               zoned && FrameClass && zoned->GetClass() == FrameClass) {
        targets << zoned;
    }
    return targets;
}

} // namespace

void TfrmTouchPanel::optPageItemGlobalClick(QCheckBox* Sender) {
    TTouchPanelPageItem* item = GetFocusedItem();
    const TZDMObjectClass frameClass = GetZoneTargetClass(Sender);
    if (item && frameClass && item->GetClass() == frameClass) item->SetGlobal(Sender->isChecked());
}

void TfrmTouchPanel::cmbPageItemZoneChange(QComboBox* Sender) {
    // Read once: each change refills the frame from the focused item.
    const int zone = Sender->currentIndex() - 1;
    for (TTouchPanelZonedPageItem* item : ZoneTargets(SelectedItems(), GetFocusedItem(), GetZoneTargetClass(Sender)))
        item->SetZone(zone);
}

void TfrmTouchPanel::optPageItemZoneTypeClick(QRadioButton* Sender) {
    if (IsUpdating()) return;
    const int zoneType = Sender->property("Tag").toInt();
    for (TTouchPanelZonedPageItem* item : ZoneTargets(SelectedItems(), GetFocusedItem(), GetZoneTargetClass(Sender)))
        item->SetZoneType(zoneType);
}

// --- button frame handlers -------------------------------------------------------------------

void TfrmTouchPanel::optButtonAutoOverlayOffsetClick() {
    if (TTouchPanelButton* button = GetFocusedButton())
        button->SetOverlayOffsetAuto(optButtonAutoOverlayOffset->isChecked());
}

void TfrmTouchPanel::txtButtonOverlayXChange() {
    TTouchPanelButton* button = GetFocusedButton();
    if (IsUpdating() || !button) return;
    // The button clamps the offset; the edit shows what it stored.
    button->SetOverlayLeft(TypedInteger(txtButtonOverlayX->text(), 0));
    ShowNumber(txtButtonOverlayX, UpDownButtonOverlayX, button->GetOverlayLeft());
    optButtonAutoOverlayOffset->setChecked(button->GetOverlayOffsetAuto());
}

void TfrmTouchPanel::txtButtonOverlayYChange() {
    TTouchPanelButton* button = GetFocusedButton();
    if (IsUpdating() || !button) return;
    button->SetOverlayTop(TypedInteger(txtButtonOverlayY->text(), 0));
    ShowNumber(txtButtonOverlayY, UpDownButtonOverlayY, button->GetOverlayTop());
    optButtonAutoOverlayOffset->setChecked(button->GetOverlayOffsetAuto());
}

QString TfrmTouchPanel::LongPressCaption(int Position) const {
    const double seconds = qobject_cast<const TfrmVX_620MV_GUI*>(this) ? (Position + 1) * 6 * 0.052
                                                                       : (Position + 2) / 10.0;
    // Written with a point whatever the locale, as the panel shows it ("0.2s").
    return QString::number(seconds, 'f', 1) + QStringLiteral("s");
}

void TfrmTouchPanel::LongPressTrackbarChange() {
    lblLongPressInfo->setText(LongPressCaption(LongPressTrackbar->value()));
    if (IsUpdating()) return;
    if (TTouchPanelButton* button = GetFocusedButton()) button->SetLongPressTime(LongPressTrackbar->value());
}

void TfrmTouchPanel::cmbButtonFontChange() {
    TTouchPanelButton* button = GetFocusedButton();
    if (IsUpdating() || !button) return;
    bool isNew = false;
    TTouchPanelFont* font = FontListChoice(cmbButtonFont, isNew);
    if (!font) return;
    button->SetObjectReference(ort_OverlayFont, font);
    if (isNew) btnButtonFontClick();
}

void TfrmTouchPanel::btnButtonFontClick() {
    if (TTouchPanelButton* button = GetFocusedButton())
        EditFont(qobject_cast<TTouchPanelFont*>(button->GetObjectReference(ort_OverlayFont)));
}

void TfrmTouchPanel::ShapeButtonTextColourMouseDown() {
    TTouchPanelButton* button = GetFocusedButton();
    if (!button || !ColorDialog) return;
    ColorDialog->setCurrentColor(ToQColor(button->GetTextColour()));
    if (platform::RunModal(*ColorDialog) != QDialog::Accepted) return;
    button->SetTextColour(FromQColor(ColorDialog->currentColor()));
}

void TfrmTouchPanel::ShapeButtonActiveTextColourMouseDown() {
    TTouchPanelButton* button = GetFocusedButton();
    if (!button || !ColorDialog) return;
    ColorDialog->setCurrentColor(ToQColor(button->GetTextColourActive()));
    if (platform::RunModal(*ColorDialog) != QDialog::Accepted) return;
    button->SetTextColourActive(FromQColor(ColorDialog->currentColor()));
}

} // namespace zdm
