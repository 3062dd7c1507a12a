// The font lists of the button and volume box frames: one entry per font
// of the configuration and a last "<New font>" that makes a new one.
#include "designer/touchpanel/TouchPanelFrm.h"

#include <QComboBox>

namespace zdm {

namespace {
const QString NewFontCaption = QStringLiteral("<New font>");
}

void TfrmTouchPanel::FillFontList(QComboBox* List, const TTouchPanelFont* Current) {
    List->clear();
    int selected = -1;
    for (int i = 0; i < mTouchPanel->GetFontCount(); ++i) {
        TTouchPanelFont* font = mTouchPanel->GetFont(i);
        List->addItem(font->GetName(), QVariant::fromValue(static_cast<QObject*>(font)));
        if (font == Current) selected = i;
    }
    List->addItem(NewFontCaption);
    List->setCurrentIndex(selected);
}

TTouchPanelFont* TfrmTouchPanel::FontListChoice(QComboBox* List, bool& IsNew) {
    IsNew = false;
    const int index = List->currentIndex();
    if (index < 0) return nullptr;
    if (index == List->count() - 1) {
        IsNew = true;
        return mTouchPanel->AddNewFont(nullptr, false);
    }
    // The entry's font only while it is still one of the configuration's:
    // the pointer is compared, never followed, before that is known.
    const QObject* stored = List->itemData(index).value<QObject*>();
    for (int i = 0; i < mTouchPanel->GetFontCount(); ++i)
        if (mTouchPanel->GetFont(i) == stored) return mTouchPanel->GetFont(i);
    return nullptr;
}

} // namespace zdm
