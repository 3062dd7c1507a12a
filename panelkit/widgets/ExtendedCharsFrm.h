#pragma once
// TfrmExtendedChars: the one font dialog of the panel designers and applets.
// It holds the caller's non-native QFontDialog (its own buttons hidden)
// above the check boxes of the character subsets 0-14 a panel font carries,
// under one OK and Cancel; Wayland places no window beside another, so the
// subsets cannot live in a second window. A caller that takes the font's
// colour (QFontDialog has none) asks for the colour row, whose swatch opens
// the shared colour dialog. Run through platform::RunModal; after OK the
// caller reads the font dialog's font, GetCharSubsets() and, when it asked
// for it, GetFontColour(). GUI thread.
#include "panelkit/BinData.h"

#include <QDialog>
#include <QList>
#include <cstdint>

class QCheckBox;
class QDialogButtonBox;
class QFontDialog;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TTouchPanelFont;

class TfrmExtendedChars : public QDialog {
    Q_OBJECT
public:
    static constexpr int SubsetCount = 15;

    Q_INVOKABLE explicit TfrmExtendedChars(QWidget* Parent = nullptr);

    // Takes the font dialog in as a child widget (non-native, without its buttons).
    void SetFontDialog(QFontDialog* FontDialog);
    QFontDialog* GetFontDialog() const { return mFontDialog; }
    void SetCharSubsets(uint16_t Subsets);
    uint16_t GetCharSubsets() const;
    // Shows the colour row ("Colour" and its swatch) starting with Colour
    // (0x00BBGGRR); without this call the dialog offers no colour.
    void SetFontColour(TColor Colour);
    bool TakesFontColour() const { return mTakesColour; }
    TColor GetFontColour() const { return mFontColour; }
    // The swatch's click: the shared colour dialog (when there is one),
    // starting with the colour; OK takes its choice.
    void btnFontColourClick();

    // Edits a panel font: face and subsets are set together when OK is
    // chosen (one undo step); Cancel changes nothing. True after OK. With
    // Colour, the dialog offers the colour starting with *Colour and, after
    // OK, leaves the chosen one there for the caller to take.
    static bool EditFont(TTouchPanelFont* Font, QWidget* Parent = nullptr, TColor* Colour = nullptr);
    // The same in a dialog the caller made and owns (a window that keeps
    // the running editor at hand).
    static bool EditFont(TTouchPanelFont* Font, TfrmExtendedChars& Dialog, TColor* Colour = nullptr);

private:
    void ShowFontColour();

    QVBoxLayout* mLayout;
    QFontDialog* mFontDialog = nullptr;
    QList<QCheckBox*> mSubsets;
    QWidget* mColourRow;
    QToolButton* btnFontColour;
    bool mTakesColour = false;
    TColor mFontColour = 0;
    QDialogButtonBox* mButtons;
};
