/*
 * Constructs and registers the two touch-panel designers. Each constructor sets the window's
 * object name, calls Create, and then sets the visibility of the volume frame's "Class" row:
 * hidden for TfrmPNC, shown for TfrmVX_620MV_GUI. Each window lists every applet class of its own
 * applet base and names its keypad configuration class. RegisterTouchPanelDesigners maps each
 * configuration class to a factory that builds the matching window for a given owner.
 */
#include "designer/touchpanel/PNCFrm.h"

#include "designer/seams/DesignerWindows.h"
#include "plugins/core/AppletClasses.h"
#include "plugins/core/DigiAmpApplets.h"

#include <QComboBox>
#include <QLabel>

namespace zdm {

namespace {

// Shows or hides the volume frame's "Class" row (its label and list).
void SetLevelClassRowVisible(TfrmTouchPanel* Window, bool Visible) {
    Window->lblVolumeCtrlLevelClass->setVisible(Visible);
    Window->cmbVolumeCtrlLevelClass->setVisible(Visible);
}

} // namespace

TfrmPNC::TfrmPNC(QWidget* Owner) : TfrmTouchPanel(Owner) {
    setObjectName(QStringLiteral("frmPNC"));
    Create();
    // The volume boxes of this panel have no level class.
    SetLevelClassRowVisible(this, false);
}

// All applet classes under TPNCApplet are listed here; the PNC button-class menu then drops those
// that are not shown in designers, while the GUI window's menu keeps them all.
QList<TZDMObjectClass> TfrmPNC::GetAppletClasses() {
    return ::GetAppletClasses(TPNCApplet::StaticClass(), TAppletListing::All);
}

TZDMObjectClass TfrmPNC::GetKeypadDeviceClass() const { return TPNC_2_8::StaticClass(); }

TfrmVX_620MV_GUI::TfrmVX_620MV_GUI(QWidget* Owner) : TfrmTouchPanel(Owner) {
    setObjectName(QStringLiteral("frmVX_620MV_GUI"));
    Create();
    SetLevelClassRowVisible(this, true);
}

QList<TZDMObjectClass> TfrmVX_620MV_GUI::GetAppletClasses() {
    return ::GetAppletClasses(TVX620MVApplet::StaticClass(), TAppletListing::All);
}

TZDMObjectClass TfrmVX_620MV_GUI::GetKeypadDeviceClass() const { return TVX_620MV_GUI::StaticClass(); }

void RegisterTouchPanelDesigners() {
    RegisterDesignerWindowClass(TPNC_2_8::StaticClass(), [](QWidget* owner) { return new TfrmPNC(owner); });
    RegisterDesignerWindowClass(TVX_620MV_GUI::StaticClass(),
                                [](QWidget* owner) { return new TfrmVX_620MV_GUI(owner); });
}

} // namespace zdm
