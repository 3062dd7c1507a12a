#pragma once
// The text image editor: a modal dialog that creates or edits a text image
// (a panel picture rendered from a text, a font, a colour, enlargements and an
// alignment), and Edit, which decides whether a text image can be changed in
// place or a new one is made, and how the result joins what the caller
// edits (a single picture or a two-state graphic array). One instance serves
// the whole run (frmTextImage, made at start-up) and keeps its font and
// enlargements between calls; GUI thread.
#include "panelkit/TouchPanel.h"

#include <QDialog>
#include <QFont>
#include <array>

class QAbstractButton;
class QButtonGroup;
class QPushButton;
class QSpinBox;
class QTextEdit;

namespace zdm {

// Alignment options of a text image: the text-format flags the panel package
// stores (bit numbers as the panel package's text alignment).
enum TTextFormatFlag : uint32_t {
    tfBottom = 1u << 0,
    tfCenter = 1u << 2,
    tfLeft = 1u << 8,
    tfRight = 1u << 12,
    tfTop = 1u << 15,
    tfVerticalCenter = 1u << 16,
};
static_assert(tfBottom == textalign::Bottom && tfCenter == textalign::Center && tfLeft == textalign::Left &&
              tfRight == textalign::Right && tfTop == textalign::Top &&
              tfVerticalCenter == textalign::VerticalCenter);

// The nine alignment buttons in their order (left-top ... right-bottom) and
// the options each stands for.
inline constexpr std::array<uint32_t, 9> TextAlignments = {
    tfLeft | tfTop,
    tfCenter | tfTop,
    tfRight | tfTop,
    tfLeft | tfVerticalCenter,
    tfCenter | tfVerticalCenter,
    tfRight | tfVerticalCenter,
    tfLeft | tfBottom,
    tfCenter | tfBottom,
    tfRight | tfBottom,
};

// The options as Qt alignment, for display.
Qt::Alignment ToQtAlignment(uint32_t Options);

// Which of the nine buttons are enabled: horizontal alignment applies with a
// width enlargement or more than one line, vertical with a height enlargement.
std::array<bool, 9> AlignmentButtonsEnabled(int WidthEnlargement, int HeightEnlargement, int LineCount);

class TColourSwatch;

class TfrmTextImage : public QDialog {
    Q_OBJECT

public:
    explicit TfrmTextImage(QWidget* Owner = nullptr);
    ~TfrmTextImage() override;

    // The graphic the caller uses from now on (see the unit's comment):
    // OriginalImage is the caller's graphic (picture, text image, array or
    // none), TouchPanel the document owning it, DefaultText the text a new
    // text image starts with. Button overlays call it with arrays allowed,
    // static images and web-app icons without.
    TTouchPanelGraphic* Edit(TTouchPanelGraphic* OriginalImage, TTouchPanel* TouchPanel,
                             const QString& DefaultText, bool AllowGraphicArrays);
    // Runs the dialog on Image. OK with text: the image takes the dialog's
    // values and renders itself (True). OK with an empty text: the image is
    // deleted from its document and Image becomes none (False). Cancel: False.
    bool EditTextImage(TTouchPanelTextImage*& Image, bool ApplyImageFont);

    // The options of the button that is down (0 when none).
    uint32_t GetAlignment() const;
    QFont GetTextFont() const { return mFont; }
    TColor GetFontColour() const { return mFontColour; }

private:
    enum TDialogResult { drConfirmed, drEmptied, drCancelled };
    // What the user entered.
    struct TTextImageValues {
        QString Text;
        QFont Font;
        TColor FontColour = 0;
        int WidthEnlargement = 0;
        int HeightEnlargement = 0;
        uint32_t Alignment = 0;
    };
    // The dialog showing Image's values (Image is only read); on drConfirmed
    // Values holds what the user entered.
    TDialogResult Run(const TTouchPanelTextImage* Image, bool ApplyImageFont, TTextImageValues& Values);
    // Image takes Values and renders itself, then gets a new revision.
    static void Apply(TTouchPanelTextImage* Image, const TTextImageValues& Values);
    void ApplyFont(const QFont& Font, TColor Colour);
    void FitMinimumHeight();
    void SetAlignment(uint32_t Options);
    void UpdateAlignmentButtons();
    void ShowTextAlignment(uint32_t Options);

    void btnFontClick();
    void ShapeTextColourClick();
    void AlignmentButtonClick(int Index);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QFont mFont;
    TColor mFontColour = 0;

    QTextEdit* txtImageText;
    TColourSwatch* ShapeTextColour;
    QPushButton* btnFont;
    QSpinBox* UpDownWidthEnlargement;
    QSpinBox* UpDownHeightEnlargement;
    QButtonGroup* mAlignmentGroup;
    std::array<QAbstractButton*, 9> mAlignmentButtons{};
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// The run's one text image dialog (none before start-up made it).
extern TfrmTextImage* frmTextImage;
// The run's one text image dialog, made with Owner when there is none yet
// (a window used without the start-up's shared forms). Every caller uses
// it, so the last font, colour and enlargements carry over.
TfrmTextImage& TextImageDialog(QWidget* Owner);
// Registers its making among the start-up's shared forms.
void RegisterTextImageDialog();

} // namespace zdm
