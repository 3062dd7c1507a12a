/*
 * Registers the package's stored-object, applet, extender, page, page-item, settings and resource
 * classes with the ZDM object-class registry, each through RegisterZDMObjectClass with the class
 * as template argument.
 */
#include "panelkit/PanelKit.h"

void RegisterPanelKitClasses() {
    // The registrations run inside the initializer of a function-local static, which C++ runs only
    // on the first call. Later calls return at once, so each class is registered a single time
    // however often this function is called. The static is also initialized only once when several
    // threads make the first call together.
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
        RegisterZDMObjectClass<TTouchPanelImage>();
        RegisterZDMObjectClass<TTouchPanelTextImage>();
        RegisterZDMObjectClass<TTouchPanelGraphicArray>();
        RegisterZDMObjectClass<TTouchPanelSound>();
        RegisterZDMObjectClass<TTouchPanelMacro>();
        RegisterZDMObjectClass<TTouchPanelMacroCommand>();
        RegisterZDMObjectClass<TTouchPanelMacroControlFlowItem>();
        RegisterZDMObjectClass<TTouchPanelMacroIfThenElseItem>();
        RegisterZDMObjectClass<TTouchPanelMacroFlags>();
        RegisterZDMObjectClass<TPNCSettings>();
        RegisterZDMObjectClass<TPNDSettings>();
        RegisterZDMObjectClass<TPNDPage>();
        RegisterZDMObjectClass<TPNDPageItem>();
        RegisterZDMObjectClass<TPNDTavexCommand>();
        RegisterZDMObjectClass<TPNDTavexZone>();
        RegisterZDMObjectClass<TAmpWebAppPage>();
        RegisterZDMObjectClass<TAmpWebAppPageItem>();
        RegisterZDMObjectClass<TTouchPanelPage>();
        RegisterZDMObjectClass<TTouchPanelButton>();
        RegisterZDMObjectClass<TTouchPanelVolumeCtrl>();
        RegisterZDMObjectClass<TTouchPanelStaticImage>();
        RegisterZDMObjectClass<TTouchPanelAppletContainer>();
        RegisterZDMObjectClass<TTouchPanelPageItemGroup>();
        // The stored value only exists to trigger the lambda; the cast on the next statement
        // silences the unused-variable warning.
        return true;
    }();
    (void)done;
}
