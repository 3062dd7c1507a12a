/*
 * Implements the text image dialog and the logic that places its result in a document. The
 * constructor builds a plain-text box, a colour swatch, a font button, two enlargement spin boxes
 * and a 3×3 grid of exclusive alignment buttons. Run fills these from an image and collects the
 * user's values. Apply writes those values into an image inside one update scope. Edit chooses
 * between changing a text image in place and building a new one, possibly inside a new graphic
 * array. mFont and mFontColour are set only through ApplyFont and are read when OK is pressed, so
 * they carry over from one run to the next.
 */
#include "designer/imagetools/TextImageFrm.h"

#include "designer/imagetools/ColourSwatch.h"
#include "designer/seams/ShellInterfaces.h"
#include "model/ZDMUndo.h"
#include "model/widgets/ZDMWidgets.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QButtonGroup>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zdm {

// Set by TextImageDialog or by the registered factory, and cleared by the destructor of the
// instance it points to.
TfrmTextImage* frmTextImage = nullptr;

namespace {

// Object name, tool tip and button text of one cell of the alignment grid.
struct TAlignmentButton {
    const char* Name;
    const char* Hint;
    const char* Glyph;
};

// Index i goes to grid row i / 3, column i % 3 and button id i, in the same order as
// TextAlignments.
const TAlignmentButton AlignmentButtons[9] = {
    {"btnJustifyLeftTop", "Align left / top", "\u2196"},
    {"btnJustifyCenterTop", "Align center / top", "\u2191"},
    {"btnJustifyRightTop", "Align right / top", "\u2197"},
    {"btnJustifyLeftCenter", "Align left / center", "\u2190"},
    {"btnJustifyCenter", "Align center", "\u25CF"},
    {"btnJustifyRightCenter", "Align right / center", "\u2192"},
    {"btnJustifyLeftBottom", "Align left / bottom", "\u2199"},
    {"btnJustifyCenterBottom", "Align center / bottom", "\u2193"},
    {"btnJustifyRightBottom", "Align right / bottom", "\u2198"},
};

// Index of the middle cell, whose TextAlignments entry is tfCenter | tfVerticalCenter.
constexpr int CentreButton = 4;

// The number typed into an enlargement box, 0 while it holds none.
int TypedValue(const QSpinBox* Box) {
    // Reads the box's text rather than its value, so a number typed beyond the range still counts,
    // clamped: "999" in a box with maximum 300 gives 300, and text that is not a number gives 0.
    bool ok = false;
    const int value = Box->cleanText().toInt(&ok);
    return ok ? std::clamp(value, Box->minimum(), Box->maximum()) : 0;
}
// Background of the text box behind bright text colours.
constexpr TColor DarkBackground = 0x404040;

} // namespace

// Right takes precedence over centre, and bottom over vertical centre; missing flags fall back to
// left and top. For example, 0 gives AlignLeft | AlignTop, and tfCenter | tfBottom gives
// AlignHCenter | AlignBottom.
Qt::Alignment ToQtAlignment(uint32_t Options) {
    Qt::Alignment a;
    if (Options & tfRight)
        a |= Qt::AlignRight;
    else if (Options & tfCenter)
        a |= Qt::AlignHCenter;
    else
        a |= Qt::AlignLeft;
    if (Options & tfBottom)
        a |= Qt::AlignBottom;
    else if (Options & tfVerticalCenter)
        a |= Qt::AlignVCenter;
    else
        a |= Qt::AlignTop;
    return a;
}

// Example: no width enlargement, a height enlargement of 5 and one line give h false and v true,
// so only indices 1, 4 and 7 (the centre column) are enabled.
std::array<bool, 9> AlignmentButtonsEnabled(int WidthEnlargement, int HeightEnlargement, int LineCount) {
    const bool h = WidthEnlargement > 0 || LineCount > 1;
    const bool v = HeightEnlargement > 0;
    // The centre stays available: it is the alignment of a text with no room to move.
    return {h && v, v, h && v, h, true, h, h && v, v, h && v};
}

TfrmTextImage::TfrmTextImage(QWidget* Owner) : QDialog(Owner) {
    setObjectName(QStringLiteral("frmTextImage"));
    setWindowTitle(QStringLiteral("Text image"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    txtImageText = new QTextEdit;
    txtImageText->setObjectName(QStringLiteral("txtImageText"));
    txtImageText->setAcceptRichText(false);
    txtImageText->setLineWrapMode(QTextEdit::NoWrap);
    txtImageText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    ShapeTextColour = new TColourSwatch;
    ShapeTextColour->setObjectName(QStringLiteral("ShapeTextColour"));
    ShapeTextColour->setToolTip(QStringLiteral("Click to select text colour."));
    btnFont = new QPushButton(QStringLiteral("Set font..."));
    btnFont->setObjectName(QStringLiteral("btnFont"));

    // Also names the spin box's inner line edit, so that it can be found by object name like the
    // other controls.
    auto makeUpDown = [](const char* name, const char* editName, int max, const char* hint) {
        auto* box = new QSpinBox;
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0, max);
        box->setToolTip(QString::fromLatin1(hint));
        if (auto* edit = box->findChild<QLineEdit*>()) edit->setObjectName(QString::fromLatin1(editName));
        return box;
    };
    UpDownWidthEnlargement =
        makeUpDown("UpDownWidthEnlargement", "txtWidthEnlargement", TTouchPanelTextImage::MaxWidthEnlargement,
                   "Image width enlargement in pixels");
    UpDownHeightEnlargement =
        makeUpDown("UpDownHeightEnlargement", "txtHeightEnlargement",
                   TTouchPanelTextImage::MaxHeightEnlargement, "Image height enlargement in pixels");

    // Button ids equal TextAlignments indexes; GetAlignment maps checkedId back through that
    // array.
    mAlignmentGroup = new QButtonGroup(this);
    mAlignmentGroup->setExclusive(true);
    auto* alignGrid = new QGridLayout;
    alignGrid->setSpacing(1);
    for (int i = 0; i < 9; ++i) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(AlignmentButtons[i].Name));
        b->setToolTip(QString::fromLatin1(AlignmentButtons[i].Hint));
        b->setText(QString::fromUtf8(AlignmentButtons[i].Glyph));
        b->setCheckable(true);
        // Every button starts disabled; the UpdateAlignmentButtons call at the end of the
        // constructor enables those the current values allow.
        b->setEnabled(false);
        b->setFixedSize(22, 22);
        mAlignmentGroup->addButton(b, i);
        alignGrid->addWidget(b, i / 3, i % 3);
        mAlignmentButtons[i] = b;
    }
    // Starts on the centre so that GetAlignment is not 0 before any image has been shown.
    mAlignmentButtons[CentreButton]->setChecked(true);

    auto* sizeGroup = new QGroupBox(QStringLiteral("Image Size / Text Position"));
    auto* sizeGrid = new QGridLayout(sizeGroup);
    sizeGrid->addWidget(new QLabel(QStringLiteral("Width +")), 0, 0);
    sizeGrid->addWidget(UpDownWidthEnlargement, 0, 1);
    sizeGrid->addWidget(new QLabel(QStringLiteral("Height +")), 1, 0);
    sizeGrid->addWidget(UpDownHeightEnlargement, 1, 1);
    sizeGrid->addLayout(alignGrid, 0, 2, 2, 1);

    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* side = new QVBoxLayout;
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(ShapeTextColour);
    colourRow->addWidget(btnFont, 1);
    side->addLayout(colourRow);
    side->addWidget(sizeGroup);
    side->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    side->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(txtImageText, 1);
    layout->addLayout(side);

    setMinimumSize(310, 180);
    // Colour 0 until an image or the colour dialog supplies one; this also sets the palette and
    // the minimum heights.
    ApplyFont(font(), 0);

    connect(btnFont, &QPushButton::clicked, this, platform::Guard(this, &TfrmTextImage::btnFontClick));
    connect(ShapeTextColour, &TColourSwatch::clicked, this,
            platform::Guard(this, &TfrmTextImage::ShapeTextColourClick));
    connect(mAlignmentGroup, &QButtonGroup::idClicked, this,
            platform::Guard(this, &TfrmTextImage::AlignmentButtonClick));
    connect(txtImageText, &QTextEdit::textChanged, this,
            platform::Guard(this, &TfrmTextImage::UpdateAlignmentButtons));
    connect(UpDownWidthEnlargement, &QSpinBox::valueChanged, this,
            platform::Guard(this, &TfrmTextImage::UpdateAlignmentButtons));
    connect(UpDownHeightEnlargement, &QSpinBox::valueChanged, this,
            platform::Guard(this, &TfrmTextImage::UpdateAlignmentButtons));
    // Reacts to keystrokes in the inner edits as well, so that enablement follows the typed text
    // that TypedValue reads, not only values the spin box has accepted.
    for (QSpinBox* box : {UpDownWidthEnlargement, UpDownHeightEnlargement})
        if (auto* edit = box->findChild<QLineEdit*>())
            connect(edit, &QLineEdit::textEdited, this,
                    platform::Guard(this, &TfrmTextImage::UpdateAlignmentButtons));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Brings the buttons in line with the empty text and zero enlargements.
    UpdateAlignmentButtons();
}

TfrmTextImage::~TfrmTextImage() {
    // Clears the global only when it refers to this instance, so destroying any other instance
    // leaves the shared pointer alone.
    if (frmTextImage == this) frmTextImage = nullptr;
}

void TfrmTextImage::ApplyFont(const QFont& Font, TColor Colour) {
    mFont = Font;
    mFontColour = Colour;
    txtImageText->setFont(Font);
    QPalette palette = txtImageText->palette();
    // Text with a brightness above 128 gets the dark grey background, and any other colour gets
    // white, so the text stays readable in its own colour.
    palette.setColor(QPalette::Base, ToQColor(CalcBrightness(Colour) > 128 ? DarkBackground : 0xFFFFFF));
    palette.setColor(QPalette::Text, ToQColor(Colour));
    txtImageText->setPalette(palette);
    ShapeTextColour->SetColour(Colour);
    // The minimum size depends on the font just set.
    FitMinimumHeight();
}

void TfrmTextImage::FitMinimumHeight() {
    // Room for two lines of the font in the text box.
    const QFontMetrics metrics(mFont);
    // Example: a font height of 15, leading 1 and a frame width of 1 give 2 × 16 + 8 = 40 pixels.
    txtImageText->setMinimumHeight(2 * (metrics.height() + metrics.leading()) +
                                   8 * txtImageText->frameWidth());
    // The layout must be activated first so that its minimum size includes the text box's new
    // minimum; the floor of 180 matches setMinimumSize in the constructor.
    layout()->activate();
    setMinimumHeight(std::max(180, layout()->minimumSize().height()));
}

uint32_t TfrmTextImage::GetAlignment() const {
    const int id = mAlignmentGroup->checkedId();
    // No button checked gives 0.
    return id >= 0 ? TextAlignments[size_t(id)] : 0;
}

void TfrmTextImage::SetAlignment(uint32_t Options) {
    // Exclusivity is lifted because an exclusive group cannot uncheck its checked button. Options
    // that match none of the nine entries leave every button unchecked, and GetAlignment then
    // returns 0.
    const auto found = std::find(TextAlignments.begin(), TextAlignments.end(), Options);
    mAlignmentGroup->setExclusive(false);
    for (int i = 0; i < 9; ++i)
        mAlignmentButtons[size_t(i)]->setChecked(TextAlignments.begin() + i == found);
    mAlignmentGroup->setExclusive(true);
    ShowTextAlignment(Options);
}

void TfrmTextImage::ShowTextAlignment(uint32_t Options) {
    // The text box shows the horizontal part.
    QTextOption option = txtImageText->document()->defaultTextOption();
    // The vertical part is masked off, since the text box only shows the horizontal alignment.
    option.setAlignment(ToQtAlignment(Options) & Qt::AlignHorizontal_Mask);
    txtImageText->document()->setDefaultTextOption(option);
}

void TfrmTextImage::UpdateAlignmentButtons() {
    // An empty text counts as one line, "a\nb" as two, and a trailing newline adds one more.
    const int lines = int(txtImageText->toPlainText().split(QLatin1Char('\n')).size());
    const auto enabled = AlignmentButtonsEnabled(TypedValue(UpDownWidthEnlargement),
                                                 TypedValue(UpDownHeightEnlargement), lines);
    for (size_t i = 0; i < 9; ++i)
        mAlignmentButtons[i]->setEnabled(enabled[i]);
}

void TfrmTextImage::AlignmentButtonClick(int Index) {
    // Only previews the choice; the checked button itself is read by GetAlignment when OK is
    // pressed.
    if (Index >= 0 && Index < 9) ShowTextAlignment(TextAlignments[size_t(Index)]);
}

void TfrmTextImage::btnFontClick() {
    QFontDialog dialog(txtImageText->font(), this);
    // The colour is kept; only the font changes.
    if (platform::RunModal(dialog) == QDialog::Accepted) ApplyFont(dialog.currentFont(), mFontColour);
}

void TfrmTextImage::ShapeTextColourClick() {
    // Without a colour dialog the click does nothing. If the dialog is cancelled, the colour is
    // kept.
    if (!ColorDialog) return;
    ColorDialog->setCurrentColor(ToQColor(mFontColour));
    if (platform::RunModal(*ColorDialog) == QDialog::Accepted)
        ApplyFont(mFont, FromQColor(ColorDialog->currentColor()));
}

void TfrmTextImage::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    txtImageText->setFocus();
}

TfrmTextImage::TDialogResult TfrmTextImage::Run(const TTouchPanelTextImage* Image, bool ApplyImageFont,
                                                TTextImageValues& Values) {
    txtImageText->setPlainText(Image->GetText());
    // Selects the whole text so that typing replaces it.
    txtImageText->selectAll();
    // When false, the dialog keeps the font and colour of its previous run.
    if (ApplyImageFont)
        ApplyFont(Image->GetFont(), Image->GetFontColour());
    else
        FitMinimumHeight();
    UpDownWidthEnlargement->setValue(Image->GetWidthEnlargement());
    UpDownHeightEnlargement->setValue(Image->GetHeightEnlargement());
    SetAlignment(Image->GetAlignment());
    // Called explicitly because setValue emits no valueChanged signal when the value is already
    // the same.
    UpdateAlignmentButtons();

    // On cancel Values is left untouched.
    if (platform::RunModal(*this) != QDialog::Accepted) return drCancelled;
    Values.Text = txtImageText->toPlainText();
    // Only Text is filled for an emptied result.
    if (Values.Text.isEmpty()) return drEmptied;
    Values.Font = mFont;
    Values.FontColour = mFontColour;
    Values.WidthEnlargement = TypedValue(UpDownWidthEnlargement);
    Values.HeightEnlargement = TypedValue(UpDownHeightEnlargement);
    Values.Alignment = GetAlignment();
    return drConfirmed;
}

void TfrmTextImage::Apply(TTouchPanelTextImage* Image, const TTextImageValues& Values) {
    {
        // Transparency is forced to alpha. GenerateImage runs last, once every value is in place,
        // and the new revision is taken after the scope closes.
        TUpdateScope scope(Image);
        Image->SetTransparencyMode(TTouchPanelImage::tmAlpha);
        Image->SetText(Values.Text);
        Image->SetFont(Values.Font);
        Image->SetFontColour(Values.FontColour);
        Image->SetWidthEnlargement(Values.WidthEnlargement);
        Image->SetHeightEnlargement(Values.HeightEnlargement);
        Image->SetAlignment(Values.Alignment);
        Image->GenerateImage();
    }
    Image->NewRevision();
}

bool TfrmTextImage::EditTextImage(TTouchPanelTextImage*& Image, bool ApplyImageFont) {
    // A null image returns false without showing the dialog.
    if (!Image) return false;
    TTextImageValues values;
    switch (Run(Image, ApplyImageFont, values)) {
    case drConfirmed:
        Apply(Image, values);
        return true;
    case drEmptied: {
        // The caller's pointer is cleared before Delete, so the caller never keeps a reference to
        // the deleted image.
        TTouchPanelTextImage* image = Image;
        Image = nullptr;
        image->Delete();
        return false;
    }
    case drCancelled:
        break;
    }
    return false;
}

TTouchPanelGraphic* TfrmTextImage::Edit(TTouchPanelGraphic* OriginalImage, TTouchPanel* TouchPanel,
                                        const QString& DefaultText, bool AllowGraphicArrays) {
    TTouchPanelGraphic* target = OriginalImage;
    // Number of references the document holds to the original; 0 when either the original or the
    // document is missing.
    const int users = OriginalImage && TouchPanel ? TouchPanel->GetReferenceCount(OriginalImage) : 0;
    auto* originalArray = qobject_cast<TTouchPanelGraphicArray*>(OriginalImage);
    // With arrays allowed, an array of two or more images is edited through its second image.
    if (AllowGraphicArrays && originalArray && originalArray->GetImageCount() >= 2)
        target = originalArray->GetImage(1);
    auto* targetText = qobject_cast<TTouchPanelTextImage*>(target);
    const bool isText = targetText != nullptr;
    // What the caller is left with when the text image it edits is emptied.
    auto emptiedResult = [&]() -> TTouchPanelGraphic* {
        if (!originalArray) return nullptr;
        return originalArray->GetImageCount() >= 1 ? originalArray->GetImage(0) : OriginalImage;
    };

    // In-place editing happens only when the target is a text image and the original graphic has
    // exactly one user, so no other user sees the change.
    if (isText && users == 1) {
        TTouchPanelTextImage* edited = targetText;
        if (EditTextImage(edited, true)) return OriginalImage;
        // A null edited pointer means the in-place text image was emptied and deleted.
        return edited ? OriginalImage : emptiedResult();
    }
    // Without a document nothing new can be created, so the original is returned unchanged.
    if (!TouchPanel) return OriginalImage;

    // The new text image joins the document only once the user confirms it,
    // so that a cancel leaves the document as it was. Until then the dialog
    // shows a scratch image outside any document.
    TTouchPanelTextImage scratch;
    if (!DefaultText.isEmpty()) scratch.SetText(DefaultText);
    // The target's own values replace DefaultText when the target is a text image.
    if (isText) scratch.Assign(targetText);
    TTextImageValues values;
    // A brand-new text image keeps the dialog's last font, because ApplyImageFont is false for it.
    switch (Run(&scratch, isText, values)) {
    case drCancelled:
        return OriginalImage;
    case drEmptied:
        return emptiedResult();
    case drConfirmed:
        break;
    }

    // One undo step: the new text image and any array made for it.
    TUpdateScope update(TouchPanel);
    TSavePointSuspension savePoints;
    TTouchPanelTextImage* added = TouchPanel->AddNewTextImage();
    if (isText) {
        // A copy of the shared text image, with its own GUID so that it is a separate image from
        // the original.
        added->Assign(targetText);
        added->AssignNewGUID();
    }
    Apply(added, values);
    if (isText) {
        // A shared text image is replaced by its edited copy; the other users keep the original.
        if (qobject_cast<TTouchPanelTextImage*>(OriginalImage)) return added;
        if (originalArray && AllowGraphicArrays) {
            // Builds a new array from the old array's first image and the edited copy, leaving the
            // shared array unchanged.
            TTouchPanelGraphicArray* array = TouchPanel->AddNewGraphicArray(nullptr);
            array->AddImage(originalArray->GetImage(0));
            array->AddImage(added);
            return array;
        }
        return OriginalImage;
    }
    // With arrays allowed, a picture is paired with the new text image in a new array; in every
    // other case the new text image replaces the original.
    if (qobject_cast<TTouchPanelImage*>(OriginalImage) && AllowGraphicArrays) {
        TTouchPanelGraphicArray* array = TouchPanel->AddNewGraphicArray(OriginalImage);
        array->AddImage(added);
        return array;
    }
    return added;
}

TfrmTextImage& TextImageDialog(QWidget* Owner) {
    // Made on first use when start-up did not register the shared form.
    if (!frmTextImage) frmTextImage = new TfrmTextImage(Owner);
    return *frmTextImage;
}

void RegisterTextImageDialog() {
    // The factory overwrites the global with each instance it makes.
    RegisterSharedForm([](QWidget* owner) -> QWidget* {
        frmTextImage = new TfrmTextImage(owner);
        return frmTextImage;
    });
}

} // namespace zdm
