#pragma once
// Which page a panel designer shows when the page its page designer showed
// leaves the document. An undo or redo that takes it (a new page undone, a
// delete redone): the page shown before, while it is still one of the
// document's pages, else the home page, else the first page. The user's own
// delete or cut: the home page, else the first page. A page a delete took
// (the user's, or its redo) is shown again when an undo brings it back.
// GUI thread.

#include <QPointer>

class TTouchPanel;
class TTouchPanelPageBase;

namespace zdm {

// True while the undo or the redo list reverts a change.
bool RevertRunning();

// The page to show again instead of Gone; none when the document has no page left.
TTouchPanelPageBase* PageToShowAfterRevert(const TTouchPanel* Panel, const TTouchPanelPageBase* Before,
                                           const TTouchPanelPageBase* Gone);

// The page to show instead of Gone after the user's delete or cut: the home
// page, else the first page; none when the document has no page left.
TTouchPanelPageBase* PageToShowAfterDelete(const TTouchPanel* Panel, const TTouchPanelPageBase* Gone);

// The page a delete took from the page designer, kept until an undo brings
// it back. A page an undo takes (a new page undone) is not kept: its redo
// leaves the page on show as it is.
class TPageTakenFromDesigner {
public:
    // Page left the document while the page designer showed it.
    void Taken(TTouchPanelPageBase* Page);
    // The kept page once it is one of Panel's pages again (then forgotten); none else.
    TTouchPanelPageBase* Back(const TTouchPanel* Panel);
    void Forget() { mPage.clear(); }

private:
    QPointer<TTouchPanelPageBase> mPage;
};

} // namespace zdm
