#include "panelkit/PanelKit.h"

void RegisterPanelKitClasses() {
    static const bool done = [] {
        RegisterZDMObjectClass<TTouchPanelFont>();
        RegisterZDMObjectClass<TTouchPanelDevice>();
        RegisterZDMObjectClass<TTouchPanelIRStream>();
        RegisterZDMObjectClass<TTouchPanelRS232Command>();
        RegisterZDMObjectClass<TTouchPanelIPCommand>();
        RegisterZDMObjectClass<TPlaceholderApplet>();
        RegisterZDMObjectClass<TPlaceholderPageItemExtender>();
        RegisterZDMObjectClass<TPNC_2_8>();
        RegisterZDMObjectClass<TVX_620MV_GUI>();
        RegisterZDMObjectClass<TPND>();
        RegisterZDMObjectClass<TAmpWebApp>();
        return true;
    }();
    (void)done;
}
