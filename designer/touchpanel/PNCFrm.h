#pragma once
// The two touch-panel designers: TfrmPNC edits colour touch-keypad
// configurations (TPNC_2_8), TfrmVX_620MV_GUI those of the digital
// amplifier's own display (TVX_620MV_GUI). Each makes its own document of
// its class, offers the applet classes derived from its applet base
// (TPNCApplet, TVX620MVApplet) and builds its own button-class menus
// (PNCButtonClasses.cpp); only the GUI window shows the volume boxes' level
// class. GUI thread.
#include "designer/touchpanel/TouchPanelFrm.h"

namespace zdm {

class TfrmPNC : public TfrmTouchPanel {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrmPNC(QWidget* Owner = nullptr);
    void BuildButtonClassMenu(QMenu* Menu) override;
    QList<TZDMObjectClass> GetAppletClasses() override;
    TZDMObjectClass GetKeypadDeviceClass() const override;
};

class TfrmVX_620MV_GUI : public TfrmTouchPanel {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrmVX_620MV_GUI(QWidget* Owner = nullptr);
    void BuildButtonClassMenu(QMenu* Menu) override;
    QList<TZDMObjectClass> GetAppletClasses() override;
    TZDMObjectClass GetKeypadDeviceClass() const override;
};

// Registers both as the designers of their configuration classes; the
// designer calls it once at start-up.
void RegisterTouchPanelDesigners();

} // namespace zdm
