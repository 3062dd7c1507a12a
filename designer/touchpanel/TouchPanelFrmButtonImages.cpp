// The touch-panel designer window's side of the "Button Image Components"
// window (ButtonImagesFrm.h): made hidden with the window, shown for the
// focused button while "Show Images" is down.
#include "designer/touchpanel/ButtonImagesFrm.h"
#include "designer/touchpanel/TouchPanelFrm.h"

#include <QToolButton>

namespace zdm {

void TfrmTouchPanel::BuildButtonImagesWindow() {
    auto* window = new TfrmButtonImages(this);
    window->hide();
    mfrmButtonImages = window;
    connect(btnShowButtonImages, &QToolButton::clicked, this,
            platform::Guard(this, &TfrmTouchPanel::btnShowButtonImagesClick));
}

TfrmButtonImages* TfrmTouchPanel::ButtonImagesWindow() const {
    return qobject_cast<TfrmButtonImages*>(mfrmButtonImages.data());
}

void TfrmTouchPanel::btnShowButtonImagesClick() {
    TfrmButtonImages* window = ButtonImagesWindow();
    if (!window) return;
    if (!btnShowButtonImages->isChecked())
        window->hide();
    else if (TTouchPanelButton* button = GetFocusedButton())
        window->ShowButtonImages(button);
}

} // namespace zdm
