#include "panelkit/widgets/SimulatorFrm.h"

#include "panelkit/TouchPanel.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QMouseEvent>
#include <QPainter>

TfrmSimulator::TfrmSimulator(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("frmSimulator"));
    setWindowTitle(QStringLiteral("Simulator"));
}

void TfrmSimulator::SetTouchPanel(TTouchPanel* Panel) {
    mPanel = Panel;
    mHistory.clear();
    if (!Panel) return;
    setFixedSize(Panel->GetLogicalDisplayWidth(), Panel->GetLogicalDisplayHeight());
    ShowPage(qobject_cast<TTouchPanelPage*>(Panel->GetHomePage()), false);
}

void TfrmSimulator::SimulateTouchPanel(TTouchPanel* Panel) {
    SetTouchPanel(Panel);
    platform::RunModal(*this);
}

void TfrmSimulator::ShowPage(TTouchPanelPage* Page, bool Remember) {
    if (!Page || Page == mPage) return;
    if (Remember && mPage) mHistory << mPage;
    mPage = Page;
    setWindowTitle(QStringLiteral("Simulator - ") + Page->GetName());
    update();
}

TTouchPanelButton* TfrmSimulator::ButtonAt(const QPoint& Point) const {
    if (!mPage) return nullptr;
    QList<TTouchPanelPageItem*> buttons;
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
    if (auto* page = qobject_cast<TTouchPanelPage*>(Button->GetObjectReference(ort_ShortPress)))
        ShowPage(page, true);
}

void TfrmSimulator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (mPage) mPage->Draw(painter, 0, 0, false);
}

void TfrmSimulator::mousePressEvent(QMouseEvent* Event) {
    platform::Guarded([&] {
        if (Event->button() == Qt::LeftButton) PressButton(ButtonAt(Event->position().toPoint()));
    });
}
