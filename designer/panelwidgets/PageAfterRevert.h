#pragma once
// Which page a panel designer shows when an undo or redo took away the page
// its page designer showed (a new page undone): the page shown before, while
// it is still one of the document's pages, else the home page, else the
// first page. The user's own delete is not a revert: it leaves nothing
// selected. GUI thread.

class TTouchPanel;
class TTouchPanelPageBase;

namespace zdm {

// True while the undo or the redo list reverts a change.
bool RevertRunning();

// The page to show again instead of Gone; none when the document has no page left.
TTouchPanelPageBase* PageToShowAfterRevert(const TTouchPanel* Panel, const TTouchPanelPageBase* Before,
                                           const TTouchPanelPageBase* Gone);

} // namespace zdm
