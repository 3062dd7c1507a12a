/*
 * Picks the page a panel designer shows after its page leaves the document, and keeps a page a
 * delete took until it returns. Each page handed back is looked up among Panel's pages by address,
 * so a page that has left the panel is never returned.
 */
#include "designer/panelwidgets/PageAfterRevert.h"

#include "model/ZDMUndo.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/TouchPanelPage.h"

namespace zdm {

namespace {

// Page as one of Panel's pages; none when it is not one of them.
TTouchPanelPageBase* PageOf(const TTouchPanel* Panel, const TTouchPanelPageBase* Page) {
    // A linear scan by address; the match is returned through Panel's own non-const pointer, which
    // is why Page may stay const.
    for (int i = 0; i < Panel->GetPageCount(); ++i)
        if (Panel->GetPage(i) == Page) return Panel->GetPage(i);
    return nullptr;
}

} // namespace

bool RevertRunning() { return Undo->Undoing() || Redo->Undoing(); }

TTouchPanelPageBase* PageToShowAfterRevert(const TTouchPanel* Panel, const TTouchPanelPageBase* Before,
                                           const TTouchPanelPageBase* Gone) {
    if (!Panel) return nullptr;
    // A candidate counts only when it is not null, not Gone, not flagged as removed, and still one
    // of Panel's pages.
    const auto shown = [&](const TTouchPanelPageBase* Page) -> TTouchPanelPageBase* {
        return Page && Page != Gone && !Page->Removed() ? PageOf(Panel, Page) : nullptr;
    };
    // The order of preference is Before, then the home page, then the first page in index order
    // that counts.
    if (TTouchPanelPageBase* page = shown(Before)) return page;
    if (TTouchPanelPageBase* page = shown(Panel->GetHomePage())) return page;
    for (int i = 0; i < Panel->GetPageCount(); ++i)
        if (TTouchPanelPageBase* page = shown(Panel->GetPage(i))) return page;
    return nullptr;
}

TTouchPanelPageBase* PageToShowAfterDelete(const TTouchPanel* Panel, const TTouchPanelPageBase* Gone) {
    // Passing no Before makes the search start at the home page.
    return PageToShowAfterRevert(Panel, nullptr, Gone);
}

void TPageTakenFromDesigner::Taken(TTouchPanelPageBase* Page) {
    // While the undo list is reverting, the page is not kept; otherwise it replaces any page kept
    // before.
    if (!Undo->Undoing()) mPage = Page;
}

TTouchPanelPageBase* TPageTakenFromDesigner::Back(const TTouchPanel* Panel) {
    // The guarded pointer reads null once the page is freed; a page that is found is cleared, so
    // each kept page is handed back at most once.
    TTouchPanelPageBase* page = mPage && Panel ? PageOf(Panel, mPage) : nullptr;
    if (page) mPage.clear();
    return page;
}

} // namespace zdm
