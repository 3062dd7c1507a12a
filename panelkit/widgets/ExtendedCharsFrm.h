#pragma once
// TfrmExtendedChars: the one font dialog of the panel designers and applets.
// It holds the caller's non-native QFontDialog (its own buttons hidden)
// above the check boxes of the character subsets 0-14 a panel font carries,
// under one OK and Cancel; Wayland places no window beside another, so the
// subsets cannot live in a second window. Run through platform::RunModal;
// after OK the caller reads the font dialog's font and GetCharSubsets().
// GUI thread.
#include <QDialog>
#include <QList>
#include <cstdint>

class QCheckBox;
class QDialogButtonBox;
class QFontDialog;
class QVBoxLayout;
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

    // Edits a panel font: face and subsets are set together when OK is
    // chosen (one undo step); Cancel changes nothing. True after OK.
    static bool EditFont(TTouchPanelFont* Font, QWidget* Parent = nullptr);
    // The same in a dialog the caller made and owns (a window that keeps
    // the running editor at hand).
    static bool EditFont(TTouchPanelFont* Font, TfrmExtendedChars& Dialog);

private:
    QVBoxLayout* mLayout;
    QFontDialog* mFontDialog = nullptr;
    QList<QCheckBox*> mSubsets;
    QDialogButtonBox* mButtons;
};
