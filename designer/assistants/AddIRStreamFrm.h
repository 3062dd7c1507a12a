#pragma once
// The add-command assistant ("Add Command" under Tools > Assistants, its
// window "Add Command Assistant - <command>"): places a themed button
// for one command of a panel (a command wrapper dropped on a page). Page 1
// picks a theme and one of its gallery's buttons, page 2 confirms. A drop
// with Shift held repeats the last finished choice without the dialog.
// One dialog serves the run (made among the shared forms, object name
// "frmAddIRStream"); the touch-panel designer calls AddCommand. GUI thread.
#include "designer/assistants/ThemeAssistantRules.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace zdm {

class TThemeCombo;
class TButtonSelectCombo;

// The keyboard modifiers of the drop being handled. A drop acts queued,
// after its drag has ended, so the designer holds the modifiers recorded
// with the drop while it calls the assistant; without a held value the
// keyboard's present state counts. Tests hold it the same way.
class TDropModifiersScope {
public:
    explicit TDropModifiersScope(Qt::KeyboardModifiers Modifiers);
    ~TDropModifiersScope();
    TDropModifiersScope(const TDropModifiersScope&) = delete;
    TDropModifiersScope& operator=(const TDropModifiersScope&) = delete;

private:
    bool mHadPrevious;
    Qt::KeyboardModifiers mPrevious;
};
Qt::KeyboardModifiers DropModifiers();

class TfrmAddIRStream : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAddIRStream(QWidget* Owner = nullptr);
    ~TfrmAddIRStream() override;

    // Runs the assistant for the command of TPCommand; true when a button
    // was added (Button is the new button, else none).
    bool AddCommand(TTouchPanelCommandWrapper* TPCommand, TTouchPanelPage* Page, TTouchPanel* TouchPanel,
                    TTouchPanelButton*& Button);

    void FillThemes();
    void ClearThemes();
    TTheme* GetSelectedTheme() const;
    TTouchPanelButton* GetSelectedButton() const;
    void FillButtons();
    TTouchPanelButton* AddThemedButton();

    // --- handlers
    void cmbThemeChange();
    int cmbButtonSelectMeasureItem(int Index);
    void cmbButtonSelectDrawItem(QPainter& Canvas, const QRect& Rect, int Index, bool Selected);
    void btnSetFontClick();
    void btnNextClick();
    void btnBackClick();

    // --- fields
    TTouchPanel* mTouchPanel = nullptr;
    TCommandObject* mCommandObject = nullptr;
    // The theme button of the last finished run; −1 until then.
    int mPreviousButton = -1;

    // --- controls (object names are the control names)
    QStackedWidget* Notebook;
    TThemeCombo* cmbTheme;
    TButtonSelectCombo* cmbButtonSelect;
    QPushButton* btnSetFont;
    QPushButton* btnBackDummy;
    QPushButton* btnNext;
    QPushButton* btnCancel1;
    QPushButton* btnBack;
    QPushButton* btnFinish;
    QPushButton* btnCancel2;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TTouchPanelCommandWrapper* mWrapper = nullptr;
    TTouchPanelPage* mPage = nullptr;
};

void RegisterAddCommandAssistant();

} // namespace zdm
