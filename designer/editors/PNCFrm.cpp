/*
 * Two touch-panel designer windows, one for each keypad device class; each constructor sets the
 * window's object name before calling Create. Neither window adds button classes or applet
 * classes. RegisterTouchPanelDesigners links each device class to a factory that builds its window
 * under the given owner.
 */
#include "designer/editors/PNCFrm.h"

#include "designer/shell/DesignerWindows.h"

namespace zdm {

TfrmPNC::TfrmPNC(QWidget* Owner) : TfrmTouchPanel(Owner) {
    setObjectName(QStringLiteral("frmPNC"));
    Create();
}

// The menu is left as passed in, so this designer adds no button-class entries.
void TfrmPNC::BuildButtonClassMenu(QMenu*) {}

QList<TZDMObjectClass> TfrmPNC::GetAppletClasses() { return {}; }

TZDMObjectClass TfrmPNC::GetKeypadDeviceClass() const { return TPNC_2_8::StaticClass(); }

TfrmVX_620MV_GUI::TfrmVX_620MV_GUI(QWidget* Owner) : TfrmTouchPanel(Owner) {
    setObjectName(QStringLiteral("frmVX_620MV_GUI"));
    Create();
}

void TfrmVX_620MV_GUI::BuildButtonClassMenu(QMenu*) {}

QList<TZDMObjectClass> TfrmVX_620MV_GUI::GetAppletClasses() { return {}; }

TZDMObjectClass TfrmVX_620MV_GUI::GetKeypadDeviceClass() const { return TVX_620MV_GUI::StaticClass(); }

// Each registration pairs the same device class that the window's GetKeypadDeviceClass returns.
void RegisterTouchPanelDesigners() {
    RegisterDesignerWindowClass(TPNC_2_8::StaticClass(), [](QWidget* owner) { return new TfrmPNC(owner); });
    RegisterDesignerWindowClass(TVX_620MV_GUI::StaticClass(),
                                [](QWidget* owner) { return new TfrmVX_620MV_GUI(owner); });
}

} // namespace zdm
