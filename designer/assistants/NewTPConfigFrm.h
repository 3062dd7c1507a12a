#pragma once
// The new-configuration assistant "New Touch Panel Configuration": for a
// touch-panel configuration just made or cleared, the user picks the
// orientation and a theme (previewed with the gallery's first group); Finish
// gives the configuration the orientation, the theme's name and the
// background on its home page; Cancel changes nothing. The choice is made on
// a scratch configuration of the same class that exists only during the run.
// One dialog serves the run (made among the shared forms, object name
// "frmNewTPConfig"); the touch-panel designer calls SetupConfiguration
// through its assistant hook. GUI thread.
#include "designer/assistants/ThemeAssistantRules.h"

#include <QDialog>
#include <memory>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace zdm {

class TThemeCombo;

class TfrmNewTPConfig : public QDialog {
    Q_OBJECT

public:
    explicit TfrmNewTPConfig(QWidget* Owner = nullptr);
    ~TfrmNewTPConfig() override;

    // Runs the assistant on TouchPanel; true when the user finished.
    Q_INVOKABLE bool SetupConfiguration(TTouchPanel* TouchPanel);

    void FillThemes();
    void ClearThemes();
    TTheme* GetSelectedTheme() const;
    void UpdatePreview();
    // The scratch configuration while SetupConfiguration runs, else none.
    TTouchPanel* ScratchConfiguration() const { return mTouchPanel.get(); }

    // --- handlers
    void GroupOrientationClick();
    void cmbThemeChange();
    void btnNextClick();
    void btnBackClick();

    // --- controls (object names are the control names)
    QStackedWidget* Notebook;
    QButtonGroup* GroupOrientation;
    QRadioButton* optPortrait;
    QRadioButton* optLandscape;
    TThemeCombo* cmbTheme;
    QLabel* ImagePreview;
    // Shown instead of the preview when no theme fits: why, and how to add one.
    QLabel* lblNoThemes;
    QPushButton* btnCancel1;
    QPushButton* btnNext;
    QPushButton* btnBackDummy;
    QPushButton* btnCancel2;
    QPushButton* btnBack;
    QPushButton* btnFinish;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    std::unique_ptr<TTouchPanel> mTouchPanel;
};

void RegisterNewConfigurationAssistant();

} // namespace zdm
