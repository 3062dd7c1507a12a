/*
 * Runs a panel as a clickable preview. SetTouchPanel sizes the window to the logical display,
 * clears the page history and shows the home page. Mouse presses are shifted into display
 * coordinates, hit-tested against the current page's buttons and turned into page changes, each of
 * which repaints. Pages left by a forward move are pushed on a history list for the previous-page
 * button.
 */
#include "panelkit/widgets/SimulatorFrm.h"

#include "panelkit/TouchPanel.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

TfrmSimulator::TfrmSimulator(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("frmSimulator"));
    setWindowTitle(QStringLiteral("Simulator"));
}

void TfrmSimulator::SetTouchPanel(TTouchPanel* Panel) {
    mPanel = Panel;
    mHistory.clear();
    if (!Panel) return;
    // A fixed size equal to the display normally makes DisplayOrigin (0,0).
    setFixedSize(Panel->GetLogicalDisplayWidth(), Panel->GetLogicalDisplayHeight());
    ShowPage(qobject_cast<TTouchPanelPage*>(Panel->GetHomePage()), false);
}

void TfrmSimulator::SimulateTouchPanel(TTouchPanel* Panel) {
    SetTouchPanel(Panel);
    platform::RunModal(*this);
}

void TfrmSimulator::ShowPage(TTouchPanelPage* Page, bool Remember) {
    // A null page or the page already shown is ignored, so pressing a link to the current page
    // pushes nothing.
    if (!Page || Page == mPage) return;
    if (Remember && mPage) mHistory << mPage;
    mPage = Page;
    setWindowTitle(QStringLiteral("Simulator - ") + Page->GetName());
    update();
}

TTouchPanelButton* TfrmSimulator::ButtonAt(const QPoint& Point) const {
    if (!mPage) return nullptr;
    QList<TTouchPanelPageItem*> buttons;
    // Button bounds are in page coordinates; mousePressEvent subtracts DisplayOrigin before
    // calling this.
    mPage->GetAllItemsByClass(&TTouchPanelButton::staticMetaObject, buttons);
    // Later items lie on top.
    for (auto it = buttons.crbegin(); it != buttons.crend(); ++it)
        if ((*it)->GetBounds().contains(Point)) return static_cast<TTouchPanelButton*>(*it);
    return nullptr;
}

void TfrmSimulator::PressButton(TTouchPanelButton* Button) {
    if (!Button || !mPanel) return;
    switch (Button->GetTavexButtonClass()) {
    case TTouchPanelButton::HomePageClass:
        ShowPage(qobject_cast<TTouchPanelPage*>(mPanel->GetHomePage()), true);
        return;
    case TTouchPanelButton::PreviousPageClass:
        // Entries whose page no longer exists are skipped. An empty history does nothing. Going
        // back does not push, so repeated presses walk further back.
        while (!mHistory.isEmpty()) {
            QPointer<TTouchPanelPage> previous = mHistory.takeLast();
            if (previous) {
                ShowPage(previous, false);
                return;
            }
        }
        return;
    default:
        break;
    }
    // Any other button changes the page only when its short-press reference is a page; otherwise
    // the press does nothing.
    if (auto* page = qobject_cast<TTouchPanelPage*>(Button->GetObjectReference(ort_ShortPress)))
        ShowPage(page, true);
}

QPoint TfrmSimulator::DisplayOrigin() const {
    if (!mPanel) return {};
    // Example: a window 820 wide around an 800-wide display puts the origin at x=10. A narrower
    // window is clamped to 0.
    return {std::max(0, (width() - mPanel->GetLogicalDisplayWidth()) / 2),
            std::max(0, (height() - mPanel->GetLogicalDisplayHeight()) / 2)};
}

void TfrmSimulator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The display black, the window around it (beside a display narrower
    // than the title) in the window's colour.
    painter.fillRect(rect(), palette().window());
    const QPoint origin = DisplayOrigin();
    // Without a panel the whole window is painted black.
    const QSize display = mPanel ? QSize(mPanel->GetLogicalDisplayWidth(), mPanel->GetLogicalDisplayHeight()) : size();
    painter.fillRect(QRect(origin, display), Qt::black);
    if (mPage) mPage->Draw(painter, origin.x(), origin.y(), false);
}

void TfrmSimulator::mousePressEvent(QMouseEvent* Event) {
    platform::Guarded([&] {
        if (Event->button() == Qt::LeftButton)
            PressButton(ButtonAt(Event->position().toPoint() - DisplayOrigin()));
    });
}
