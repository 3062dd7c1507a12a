#pragma once
// The add-device assistant "Add device": turns a device's command list into
// a block of controls on a touch-panel page. Page 1 picks a theme and one of
// its gallery groups that fits the panel and matches the commands; page 2
// says where the controls go (the current page or a new page with an access
// button on the current one) and how. Finish places the group, bound to the
// commands (ThemeAssistantRules.h). One dialog serves the run (made among the
// shared forms, object name "frmAddDevice"); the touch-panel designer calls
// AddCommandList. GUI thread.
#include "designer/assistants/ThemeAssistantRules.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStyleOptionViewItem;

namespace zdm {

class TThemeCombo;
class TButtonSelectCombo;

class TfrmAddDevice : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAddDevice(QWidget* Owner = nullptr);
    ~TfrmAddDevice() override;

    // Runs the assistant; true when the user pressed Finish. Afterwards
    // mPage is the page holding the new controls and mGroup the group placed there.
    Q_INVOKABLE bool AddCommandList(TCommandObjectList* CommandList, TTouchPanelPage* Page, TTouchPanel* TouchPanel);

    // Data of a group list item: the group, and its preview (a QImage).
    static constexpr int GroupRole = Qt::UserRole;
    static constexpr int PreviewRole = Qt::UserRole + 1;

    // The access button last chosen (−1 once the theme changed since); one for the run.
    static int PreviousAccessButton;

    TTheme* GetSelectedTheme() const;
    TGallery* GetThemeGallery() const;
    void UpdateMatchingGroups();
    void FillMatchingGroupsList();

    // --- handlers
    void cmbThemeChange();
    void ListMatchingGroupsSelectItem();
    void ListMatchingGroupsDblClick();
    void ListMatchingGroupsAdvancedCustomDrawItem(QPainter* Canvas, const QStyleOptionViewItem& Option,
                                                  const QModelIndex& Index);
    void optRemoveUnusedButtonsClick();
    void btnNextClick();
    void btnBackClick();
    void optAddToPageClick();
    void optAddButtonToCurrPageClick();
    void optSetButtonOverlayClick();
    void cmbButtonSelectSelect();
    int cmbButtonSelectMeasureItem(int Index);
    void cmbButtonSelectDrawItem(QPainter& Canvas, const QRect& Rect, int Index, bool Selected);
    void txtOverlayTextChange();
    void btnSetFontClick();
    void btnFinishClick();

    // --- fields
    TCommandObjectList* mCommandList = nullptr;
    TTouchPanelPage* mPage = nullptr;
    TTouchPanel* mTouchPanel = nullptr;
    TGroupMatches mMatches;
    TTouchPanelPageItemGroup* mGroup = nullptr;

    // --- controls (object names are the control names)
    QStackedWidget* Notebook;
    TThemeCombo* cmbTheme;
    QListWidget* ListMatchingGroups;
    // Says why the list is empty (hidden while a group matches).
    QLabel* lblNoMatchingGroups;
    QCheckBox* optRemoveUnusedButtons;
    QPushButton* btnBackDummy;
    QPushButton* btnNext;
    QPushButton* btnCancel1;
    QRadioButton* optCurrentPage;
    QRadioButton* optNewPage;
    QCheckBox* optAddButtonToCurrPage;
    TButtonSelectCombo* cmbButtonSelect;
    QCheckBox* optReplaceBackground;
    QCheckBox* optSetButtonOverlay;
    QLineEdit* txtOverlayText;
    QPushButton* btnSetFont;
    QPushButton* btnBack;
    QPushButton* btnFinish;
    QPushButton* btnCancel2;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    // The access-button rule, then the overlay rule.
    void ApplyAccessButtonRule();
    void ApplyOverlayRule();
};

void RegisterAddDeviceAssistant();

} // namespace zdm
