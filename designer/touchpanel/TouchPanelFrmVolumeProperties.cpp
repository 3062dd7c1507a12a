// The touch-panel designer window's volume box frame: filling it from the
// focused volume box (mode, level class, font list, text colour, the zone
// row or the name of the applet that extends the box, "Global" and the
// display area with its limits) and the handlers that write the user's
// choices back; the plain separator lines of the frame and the settings
// panel.
#include "designer/imagetools/ColourSwatch.h"
#include "designer/touchpanel/PNCFrm.h"
#include "designer/touchpanel/PropertyFrameWidgets.h"
#include "designer/touchpanel/TouchPanelFrm.h"
#include "designer/touchpanel/TouchPanelSettingsRules.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanelApplet.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

namespace zdm {

namespace {


// The zones whose amplifier or preamplifier side can be chosen.
constexpr int LastZoneWithType = 31;

} // namespace

void TfrmTouchPanel::ConnectVolumeBoxFrame() {
    connect(cmbVolumeCtrlMode, &QComboBox::activated, this,
            platform::Guard(this, &TfrmTouchPanel::cmbVolumeCtrlModeChange));
    connect(cmbVolumeCtrlLevelClass, &QComboBox::activated, this,
            platform::Guard(this, &TfrmTouchPanel::cmbVolumeCtrlLevelClassChange));
    connect(cmbVolumeCtrlFont, &QComboBox::activated, this,
            platform::Guard(this, &TfrmTouchPanel::cmbVolumeCtrlFontChange));
    connect(btnVolumeCtrlFont, &QToolButton::clicked, this,
            platform::Guard(this, &TfrmTouchPanel::btnVolumeCtrlFontClick));
    if (auto* swatch = qobject_cast<TColourSwatch*>(ShapeVolumeTextColour))
        connect(swatch, &TColourSwatch::clicked, this,
                platform::Guard(this, &TfrmTouchPanel::ShapeVolumeTextColourMouseDown));
    // Typing, and the up-down arrows or the end of an edit (the value
    // follows the text only then).
    for (QSpinBox* edit : {txtDispAreaX1, txtDispAreaY1, txtDispAreaX2, txtDispAreaY2}) {
        if (auto* typed = dynamic_cast<TTypedSpinBox*>(edit))
            connect(typed->Editor(), &QLineEdit::textEdited, this,
                    platform::Guard(this, &TfrmTouchPanel::txtDispAreaChange));
        connect(edit, &QSpinBox::valueChanged, this,
                platform::Guard(this, &TfrmTouchPanel::txtDispAreaChange));
    }
    if (auto* separator = dynamic_cast<TPaintBox*>(PaintBoxCoolSeparator))
        separator->OnPaint = [this, separator](QPainter& Canvas) {
            PaintBoxCoolSeparatorPaint(separator, Canvas);
        };
}

// --- filling ---------------------------------------------------------------------------------

void TfrmTouchPanel::ShowVolumeCtrlProperties(TTouchPanelVolumeCtrl* VolumeCtrl) {
    TUpdating updating(this);
    ShowPropertyFrame(VolumeBoxPropertiesFrame);
    if (!VolumeCtrl) return;
    cmbVolumeCtrlMode->setCurrentIndex(VolumeCtrl->GetMode());
    cmbVolumeCtrlLevelClass->setCurrentIndex(VolumeCtrl->GetLevelClass());
    FillFontList(cmbVolumeCtrlFont, VolumeCtrl->GetFont());
    static_cast<TColourSwatch*>(ShapeVolumeTextColour)->SetColour(VolumeCtrl->GetTextColour());

    // Font and colour apply to the read-out only.
    const bool readOut = VolumeCtrl->GetMode() == TTouchPanelVolumeCtrl::vcmReadOut;
    for (QWidget* control :
         {static_cast<QWidget*>(cmbVolumeCtrlFont), static_cast<QWidget*>(lblVolumeCtrlFont),
          static_cast<QWidget*>(btnVolumeCtrlFont), ShapeVolumeTextColour,
          static_cast<QWidget*>(lblVolumeTextColour)})
        control->setEnabled(readOut);

    // The level class is a choice of the digital amplifier's display only.
    const bool levelClass = qobject_cast<TfrmVX_620MV_GUI*>(this) != nullptr;
    lblVolumeCtrlLevelClass->setVisible(levelClass);
    cmbVolumeCtrlLevelClass->setVisible(levelClass);

    // An applet that extends the box decides its zone: its name stands in
    // the zone row's place.
    const TTouchPanelApplet* applet = VolumeCtrl->GetExtendingApplet();
    lblVolumeCtrlZone->setText(applet ? applet->GetName() : QStringLiteral("Zone"));
    for (QWidget* control : {static_cast<QWidget*>(cmbVolCtrlZone), static_cast<QWidget*>(optVolCtrlAmpZone),
                             static_cast<QWidget*>(optVolCtrlPreampZone)})
        control->setVisible(!applet);
    const int zone = VolumeCtrl->GetZone();
    cmbVolCtrlZone->setCurrentIndex(zone + 1);
    const bool typed = zone >= 0 && zone <= LastZoneWithType;
    optVolCtrlAmpZone->setEnabled(typed);
    optVolCtrlPreampZone->setEnabled(typed);
    (VolumeCtrl->GetZoneType() == PreampZone ? optVolCtrlPreampZone : optVolCtrlAmpZone)->setChecked(true);
    optVolumeCtrlGlobal->setChecked(VolumeCtrl->GetGlobal());

    ShowDisplayArea(VolumeCtrl);
    ShowPageItemExtenderProperties(VolumeCtrl);
    if (QWidget* control = GetDesignerControl(VolumeCtrl)) control->update();
}

void TfrmTouchPanel::ShowDisplayArea(const TTouchPanelVolumeCtrl* VolumeCtrl) {
    TUpdating updating(this);
    const int left = VolumeCtrl->GetDisplayAreaLeft();
    const int top = VolumeCtrl->GetDisplayAreaTop();
    const int right = VolumeCtrl->GetDisplayAreaRight();
    const int bottom = VolumeCtrl->GetDisplayAreaBottom();
    // A spin box clamps its value to the range it has: the limits of the
    // previous box are first opened to the display, then the positions set,
    // then the edges limit each other (X1 ≤ X2, Y1 ≤ Y2). An area stored the
    // other way round widens the limits rather than show other values.
    txtDispAreaX1->setMaximum(std::max(mTouchPanel->GetLogicalDisplayWidth(), left));
    txtDispAreaY1->setMaximum(std::max(mTouchPanel->GetLogicalDisplayHeight(), top));
    txtDispAreaX2->setMinimum(0);
    txtDispAreaY2->setMinimum(0);
    txtDispAreaX1->setValue(left);
    txtDispAreaX2->setValue(right);
    txtDispAreaY1->setValue(top);
    txtDispAreaY2->setValue(bottom);
    txtDispAreaX1->setMaximum(std::max(right, left));
    txtDispAreaX2->setMinimum(std::min(left, right));
    txtDispAreaY1->setMaximum(std::max(bottom, top));
    txtDispAreaY2->setMinimum(std::min(top, bottom));
}

// --- handlers ------------------------------------------------------------------------------------

void TfrmTouchPanel::cmbVolumeCtrlModeChange() {
    if (IsUpdating()) return;
    if (TTouchPanelVolumeCtrl* volume = GetFocusedVolumeCtrl())
        volume->SetMode(cmbVolumeCtrlMode->currentIndex());
}

void TfrmTouchPanel::cmbVolumeCtrlLevelClassChange() {
    if (IsUpdating()) return;
    if (TTouchPanelVolumeCtrl* volume = GetFocusedVolumeCtrl())
        volume->SetLevelClass(cmbVolumeCtrlLevelClass->currentIndex());
}

void TfrmTouchPanel::cmbVolumeCtrlFontChange() {
    if (IsUpdating()) return;
    QPointer<TTouchPanelVolumeCtrl> volume = GetFocusedVolumeCtrl();
    if (!volume) return;
    bool isNew = false;
    TTouchPanelFont* font = FontListChoice(cmbVolumeCtrlFont, isNew);
    if (!font || !volume) return;
    volume->SetFont(font);
    if (isNew) btnVolumeCtrlFontClick();
}

void TfrmTouchPanel::btnVolumeCtrlFontClick() {
    if (IsUpdating()) return;
    if (TTouchPanelVolumeCtrl* volume = GetFocusedVolumeCtrl()) EditFont(volume->GetFont());
}

void TfrmTouchPanel::ShapeVolumeTextColourMouseDown() {
    if (IsUpdating() || !ColorDialog) return;
    QPointer<TTouchPanelVolumeCtrl> volume = GetFocusedVolumeCtrl();
    if (!volume) return;
    ColorDialog->setCurrentColor(ToQColor(volume->GetTextColour()));
    if (platform::RunModal(*ColorDialog) != QDialog::Accepted || !volume) return;
    volume->SetTextColour(FromQColor(ColorDialog->currentColor()));
}

void TfrmTouchPanel::txtDispAreaChange() {
    if (IsUpdating()) return;
    QPointer<TTouchPanelVolumeCtrl> volume = GetFocusedVolumeCtrl();
    if (!volume) return;
    // Not a number gives 0; the box keeps each edge within 0-255.
    volume->SetDisplayAreaLeft(TypedInteger(txtDispAreaX1->text(), 0));
    if (volume) volume->SetDisplayAreaTop(TypedInteger(txtDispAreaY1->text(), 0));
    if (volume) volume->SetDisplayAreaRight(TypedInteger(txtDispAreaX2->text(), 0));
    if (volume) volume->SetDisplayAreaBottom(TypedInteger(txtDispAreaY2->text(), 0));
    // The edits show what was stored, also where nothing changed.
    if (volume) ShowDisplayArea(volume);
}

// --- separators ------------------------------------------------------------------------------------

void TfrmTouchPanel::PaintBoxCoolSeparatorPaint(QWidget* Box, QPainter& Canvas) {
    // No theme part to draw on Linux: a plain line across the middle.
    const int y = Box->height() / 2;
    Canvas.setPen(Box->palette().color(QPalette::Mid));
    Canvas.drawLine(0, y, Box->width() - 1, y);
}

} // namespace zdm
