#pragma once
// Controls and helpers the three theme assistants share: the theme list
// whose entries own their themes, the owner-drawn list of gallery buttons,
// the dialogs' gradient background, the theme-font dialog and the placing
// of a dialog over the main window. GUI thread.
#include "designer/galleries/ImageGallery.h"

#include <QComboBox>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;
class TTouchPanel;
class TTouchPanelButton;

namespace zdm {

// A drop-down list of themes, 20 rows; each entry owns its theme.
class TThemeCombo : public QComboBox {
    Q_OBJECT

public:
    explicit TThemeCombo(QWidget* Parent = nullptr);
    ~TThemeCombo() override;
    // Frees every entry's theme and empties the list.
    void ClearThemes();
    // Appends an entry named after the theme; returns its index.
    int AddTheme(std::unique_ptr<TTheme> Theme);
    TTheme* ThemeAt(int Index) const;
    // The theme of the selected entry; none when none is selected.
    TTheme* SelectedTheme() const { return ThemeAt(currentIndex()); }

private:
    std::vector<std::unique_ptr<TTheme>> mThemes;
};

// An owner-drawn list of gallery buttons with entries of varying height:
// the owner measures and draws each entry; the closed list shows the
// selected entry at the list's item height.
class TButtonSelectCombo : public QComboBox {
    Q_OBJECT

public:
    using TMeasureItem = std::function<int(int Index)>;
    using TDrawItem = std::function<void(QPainter& Painter, const QRect& Rect, int Index, bool Selected)>;

    explicit TButtonSelectCombo(QWidget* Parent = nullptr);
    void SetHandlers(TMeasureItem Measure, TDrawItem Draw);
    void AddButton(TTouchPanelButton* Button);
    TTouchPanelButton* ButtonAt(int Index) const;
    // The button of the selected entry; none when none is selected.
    TTouchPanelButton* SelectedButton() const { return ButtonAt(currentIndex()); }
    // Height of the closed list's entry (16 at first).
    int ItemHeight() const { return mItemHeight; }
    void SetItemHeight(int Height);
    // Appends the gallery's buttons (none without a gallery), selects the
    // entry at Previous or else the first one (without a change signal), and
    // sizes the closed list's entry to the tallest button, at most 150.
    void AddGalleryButtons(TGallery* Gallery, int Previous);
    // What the owner draws and measures (the delegate asks through these).
    int MeasureItem(int Index) const;
    void DrawItem(QPainter& Painter, const QRect& Rect, int Index, bool Selected) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TMeasureItem mMeasure;
    TDrawItem mDraw;
    int mItemHeight = 16;
};

// Fills Form with the assistants' vertical gradient (button highlight at the
// top, button face at the bottom); an error goes to the debug output as
// "<class> in <Where>: <message>".
void PaintAssistantBackground(QWidget* Form, const char* Where);
// The non-native font dialog on the panel's theme font; on OK the chosen
// font becomes the theme font. True after OK.
bool RunThemeFontDialog(QWidget* Parent, TTouchPanel* Panel);
// Moves Dialog to the centre of the main window (of its owner without one).
void CentreOnMainWindow(QDialog* Dialog);

// A push button named Name.
QPushButton* MakeAssistantButton(const char* Name, const QString& Caption);
// The right-aligned button row of an assistant page: on the first page
// "< Back" (btnBackDummy, dimmed), "Next >" (btnNext, dimmed, the default)
// and "Cancel" (btnCancel1); on the last page "< Back" (btnBack), "Finish"
// (btnFinish) and "Cancel" (btnCancel2).
struct TAssistantButtonRow {
    QHBoxLayout* Row = nullptr;
    QPushButton* Back = nullptr;
    QPushButton* Forward = nullptr;
    QPushButton* Cancel = nullptr;
};
TAssistantButtonRow MakeAssistantButtonRow(bool FirstPage);

// Registers the three assistants among the start-up's shared forms, in the
// start-up order: add device, new configuration, add command.
void RegisterThemeAssistants();

} // namespace zdm
