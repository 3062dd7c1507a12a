#include "panelkit/widgets/ExtendedCharsFrm.h"

#include "panelkit/TouchPanelResources.h"
#include "platform/ModalDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

TfrmExtendedChars::TfrmExtendedChars(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("frmExtendedChars"));
    setWindowTitle(QStringLiteral("Font"));
    mLayout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Extended characters"), this);
    box->setObjectName(QStringLiteral("GroupBoxCharSubsets"));
    auto* grid = new QGridLayout(box);
    for (int i = 0; i < SubsetCount; ++i) {
        auto* check = new QCheckBox(QStringLiteral("Subset %1").arg(i), box);
        check->setObjectName(QStringLiteral("optCharSubset%1").arg(i));
        grid->addWidget(check, i / 5, i % 5);
        mSubsets << check;
    }
    mLayout->addWidget(box);
    mButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    mButtons->setObjectName(QStringLiteral("ButtonBox"));
    connect(mButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(mButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    mLayout->addWidget(mButtons);
}

void TfrmExtendedChars::SetFontDialog(QFontDialog* FontDialog) {
    mFontDialog = FontDialog;
    if (!FontDialog) return;
    FontDialog->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
    FontDialog->setParent(this, Qt::Widget);
    FontDialog->setSizeGripEnabled(false);
    mLayout->insertWidget(0, FontDialog);
    FontDialog->show();
}

void TfrmExtendedChars::SetCharSubsets(uint16_t Subsets) {
    for (int i = 0; i < SubsetCount; ++i) mSubsets[i]->setChecked((Subsets >> i) & 1);
}

uint16_t TfrmExtendedChars::GetCharSubsets() const {
    uint16_t subsets = 0;
    for (int i = 0; i < SubsetCount; ++i)
        if (mSubsets[i]->isChecked()) subsets |= uint16_t(1u << i);
    return subsets;
}

bool TfrmExtendedChars::EditFont(TTouchPanelFont* Font, QWidget* Parent) {
    if (!Font) return false;
    TfrmExtendedChars dialog(Parent);
    return EditFont(Font, dialog);
}

bool TfrmExtendedChars::EditFont(TTouchPanelFont* Font, TfrmExtendedChars& Dialog) {
    if (!Font) return false;
    auto* fontDialog = new QFontDialog(Font->GetFont(), &Dialog);
    Dialog.SetFontDialog(fontDialog);
    Dialog.SetCharSubsets(Font->GetCharSubsets());
    if (platform::RunModal(Dialog) != QDialog::Accepted) return false;
    TUpdateScope scope(Font);
    Font->SetFont(fontDialog->currentFont());
    Font->SetCharSubsets(Dialog.GetCharSubsets());
    return true;
}
