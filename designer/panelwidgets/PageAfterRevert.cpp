#include "designer/panelwidgets/PageAfterRevert.h"

#include "model/ZDMUndo.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/TouchPanelPage.h"

namespace zdm {

bool RevertRunning() { return Undo->Undoing() || Redo->Undoing(); }

TTouchPanelPageBase* PageToShowAfterRevert(const TTouchPanel* Panel, const TTouchPanelPageBase* Before,
                                           const TTouchPanelPageBase* Gone) {
    if (!Panel) return nullptr;
    const auto shown = [&](const TTouchPanelPageBase* Page) -> TTouchPanelPageBase* {
        if (!Page || Page == Gone || Page->Removed()) return nullptr;
        for (int i = 0; i < Panel->GetPageCount(); ++i)
            if (Panel->GetPage(i) == Page) return Panel->GetPage(i);
        return nullptr;
    };
    if (TTouchPanelPageBase* page = shown(Before)) return page;
    if (TTouchPanelPageBase* page = shown(Panel->GetHomePage())) return page;
    return Panel->GetPageCount() > 0 ? shown(Panel->GetPage(0)) : nullptr;
}

} // namespace zdm
