/*
 * Implements the font dialog that wraps a QFontDialog. The constructor builds the subset check
 * boxes, a hidden colour row and OK/Cancel in one vertical layout. EditFont inserts a QFontDialog
 * at the top, loads the font's subset bits (and the colour when asked), runs the dialog modally
 * and writes the face and the subsets back only after OK. Bit i of the subset mask maps to check
 * box i. The colour is kept as 0x00BBGGRR in mFontColour and drawn as a filled icon on the swatch
 * button.
 */
#include "panelkit/widgets/ExtendedCharsFrm.h"

#include "model/widgets/ZDMWidgets.h"
#include "panelkit/TouchPanelResources.h"
#include "platform/ModalDialog.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Example: 0x00FF0000 unpacks to pure blue, and 0x000000FF to pure red.
QColor QColorOf(TColor Colour) {
    return QColor(Colour & 0xFF, (Colour >> 8) & 0xFF, (Colour >> 16) & 0xFF);
}

} // namespace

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
        // Five columns per row, so subset 7 goes to row 1, column 2, and the 15 boxes fill three
        // rows.
        grid->addWidget(check, i / 5, i % 5);
        mSubsets << check;
    }
    mLayout->addWidget(box);
    mColourRow = new QWidget(this);
    mColourRow->setObjectName(QStringLiteral("ColourRow"));
    auto* row = new QHBoxLayout(mColourRow);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Colour"), mColourRow);
    label->setObjectName(QStringLiteral("lblFontColour"));
    btnFontColour = new QToolButton(mColourRow);
    btnFontColour->setObjectName(QStringLiteral("btnFontColour"));
    btnFontColour->setToolTip(QStringLiteral("Click to select text colour."));
    btnFontColour->setIconSize(QSize(40, 16));
    label->setBuddy(btnFontColour);
    row->addWidget(label);
    row->addWidget(btnFontColour);
    row->addStretch(1);
    // Stays hidden until SetFontColour; without that call btnFontColourClick also returns at once.
    mColourRow->hide();
    connect(btnFontColour, &QToolButton::clicked, this, platform::Guard(this, &TfrmExtendedChars::btnFontColourClick));
    mLayout->addWidget(mColourRow);
    mButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    mButtons->setObjectName(QStringLiteral("ButtonBox"));
    connect(mButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(mButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    mLayout->addWidget(mButtons);
}

void TfrmExtendedChars::SetFontDialog(QFontDialog* FontDialog) {
    mFontDialog = FontDialog;
    if (!FontDialog) return;
    // Only the widget form of the dialog can sit in a layout, hence non-native. The outer
    // OK/Cancel decide, hence no buttons of its own.
    FontDialog->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
    // Reparenting with Qt::Widget turns the dialog from a window into a child widget. Reparenting
    // hides it, so it is shown again below.
    FontDialog->setParent(this, Qt::Widget);
    FontDialog->setSizeGripEnabled(false);
    // Index 0 places it above the subset box.
    mLayout->insertWidget(0, FontDialog);
    FontDialog->show();
}

void TfrmExtendedChars::SetCharSubsets(uint16_t Subsets) {
    // Only the low 15 bits are read, and bit 15 is ignored. Example: 0x0005 checks subsets 0 and
    // 2.
    for (int i = 0; i < SubsetCount; ++i) mSubsets[i]->setChecked((Subsets >> i) & 1);
}

uint16_t TfrmExtendedChars::GetCharSubsets() const {
    uint16_t subsets = 0;
    for (int i = 0; i < SubsetCount; ++i)
        if (mSubsets[i]->isChecked()) subsets |= uint16_t(1u << i);
    return subsets;
}

void TfrmExtendedChars::SetFontColour(TColor Colour) {
    mTakesColour = true;
    mFontColour = Colour;
    mColourRow->show();
    ShowFontColour();
}

void TfrmExtendedChars::ShowFontColour() {
    // The pixmap takes the button's 40x16 icon size, so the colour fills the whole icon.
    QPixmap swatch(btnFontColour->iconSize());
    swatch.fill(QColorOf(mFontColour));
    btnFontColour->setIcon(QIcon(swatch));
}

void TfrmExtendedChars::btnFontColourClick() {
    if (!mTakesColour || !ColorDialog) return;
    ColorDialog->setCurrentColor(QColorOf(mFontColour));
    if (platform::RunModal(*ColorDialog) != QDialog::Accepted) return;
    const QColor chosen = ColorDialog->currentColor();
    // Stored as 0x00BBGGRR, the inverse of QColorOf. Cancel above keeps the previous colour.
    mFontColour = TColor(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    ShowFontColour();
}

bool TfrmExtendedChars::EditFont(TTouchPanelFont* Font, QWidget* Parent, TColor* Colour) {
    if (!Font) return false;
    // A stack dialog is destroyed on return, taking with it the font dialog that the other
    // overload parents to it.
    TfrmExtendedChars dialog(Parent);
    return EditFont(Font, dialog, Colour);
}

bool TfrmExtendedChars::EditFont(TTouchPanelFont* Font, TfrmExtendedChars& Dialog, TColor* Colour) {
    if (!Font) return false;
    // Starts from the font's current face. It is parented to Dialog and inserted into its layout.
    auto* fontDialog = new QFontDialog(Font->GetFont(), &Dialog);
    Dialog.SetFontDialog(fontDialog);
    Dialog.SetCharSubsets(Font->GetCharSubsets());
    if (Colour) Dialog.SetFontColour(*Colour);
    // Cancel returns before any write, so neither the font nor *Colour changes.
    if (platform::RunModal(Dialog) != QDialog::Accepted) return false;
    // The font and subset setters both run while this scope on Font is alive.
    TUpdateScope scope(Font);
    Font->SetFont(fontDialog->currentFont());
    Font->SetCharSubsets(Dialog.GetCharSubsets());
    if (Colour) *Colour = Dialog.GetFontColour();
    return true;
}
