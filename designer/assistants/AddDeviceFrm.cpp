/*
 * A two-page modal assistant that places the controls for a command list on a touch panel page,
 * using a button group from a theme's gallery. AddCommandList stores the command list, page and
 * panel, and fills the theme combo. It then lists the gallery groups that match and runs the
 * dialog. Page 1 picks the theme and the group, and Next opens page 2, where the user picks where
 * the controls go and whether to add an access button with an overlay. Finish binds the chosen
 * group and leaves the results in mPage and mGroup. The page-2 enabling runs as a chain:
 * optAddToPageClick calls ApplyAccessButtonRule, which calls ApplyOverlayRule.
 * PreviousAccessButton is static, so it is shared by every instance and kept between runs.
 */
#include "designer/assistants/AddDeviceFrm.h"

#include "designer/seams/PaintGuard.h"
#include "designer/seams/ShellInterfaces.h"
#include "designer/assistants/ThemeAssistantWidgets.h"
#include "model/CommandObjects.h"
#include "model/WaitCursor.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QScopeGuard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace zdm {

// Index of the last access button picked in cmbButtonSelect, handed to AddGalleryButtons on Next.
// It is set to -1 whenever the panel's theme name is changed in AddCommandList or cmbThemeChange.
int TfrmAddDevice::PreviousAccessButton = 0;

namespace {

// Sends the painting of every group item back to the form. Every item gets one fixed size.
class TGroupItemDelegate : public QStyledItemDelegate {
public:
    explicit TGroupItemDelegate(TfrmAddDevice* Form) : QStyledItemDelegate(Form), mForm(Form) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        mForm->ListMatchingGroupsAdvancedCustomDrawItem(Painter, Option, Index);
    }
    // Keep this equal to the grid size set in AddCommandList (icon plus 32 wide, icon plus 40
    // tall), or items and grid cells will not line up.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(GroupIconSize + 32, GroupIconSize + 40);
    }

private:
    TfrmAddDevice* mForm;
};

// Sets the object name and, only for a non-empty hint, the tooltip. It returns the same widget, so
// creation, naming and assignment fit in one expression.
template <class T> T* Named(T* Widget, const char* Name, const QString& Hint = {}) {
    Widget->setObjectName(QString::fromLatin1(Name));
    if (!Hint.isEmpty()) Widget->setToolTip(Hint);
    return Widget;
}

} // namespace

TfrmAddDevice::TfrmAddDevice(QWidget* Owner) : QDialog(Owner) {
    setObjectName(QStringLiteral("frmAddDevice"));
    setWindowTitle(QStringLiteral("Add device"));
    setFixedSize(510, 354);
    auto* layout = new QVBoxLayout(this);
    Notebook = Named(new QStackedWidget(this), "Notebook");
    layout->addWidget(Notebook);

    // Page 1: theme and group.
    auto* page1 = new QWidget;
    auto* grid1 = new QGridLayout(page1);
    grid1->addWidget(new QLabel(QStringLiteral("Theme")), 0, 0);
    cmbTheme = Named(new TThemeCombo, "cmbTheme", QStringLiteral("Theme selection"));
    grid1->addWidget(cmbTheme, 0, 1, 1, 3);
    grid1->addWidget(new QLabel(QStringLiteral("Matching groups")), 1, 0, 1, 4);
    ListMatchingGroups = Named(new QListWidget, "ListMatchingGroups");
    ListMatchingGroups->setViewMode(QListView::IconMode);
    ListMatchingGroups->setMovement(QListView::Static);
    ListMatchingGroups->setResizeMode(QListView::Adjust);
    ListMatchingGroups->setIconSize(QSize(GroupIconSize, GroupIconSize));
    ListMatchingGroups->setSelectionMode(QAbstractItemView::SingleSelection);
    ListMatchingGroups->setItemDelegate(new TGroupItemDelegate(this));
    grid1->addWidget(ListMatchingGroups, 2, 0, 1, 4);
    lblNoMatchingGroups = Named(new QLabel, "lblNoMatchingGroups");
    lblNoMatchingGroups->setWordWrap(true);
    lblNoMatchingGroups->setTextFormat(Qt::PlainText);
    // Stays hidden until UpdateMatchingGroups finds no matching group and puts the reason in it.
    lblNoMatchingGroups->hide();
    grid1->addWidget(lblNoMatchingGroups, 3, 0, 1, 4);
    optRemoveUnusedButtons = Named(new QCheckBox(QStringLiteral("Remove unused buttons")), "optRemoveUnusedButtons",
                                   QStringLiteral("Remove any buttons in the selected group which are not assigned "
                                                  "buttons from the selected device."));
    optRemoveUnusedButtons->setChecked(true);
    grid1->addWidget(optRemoveUnusedButtons, 4, 0, 1, 4);
    // Page 1's button row: its forward button is Next, and its back button is kept as
    // btnBackDummy. Page 2's row further down supplies the Back and Finish buttons that get
    // handlers.
    const TAssistantButtonRow buttons1 = MakeAssistantButtonRow(true);
    btnBackDummy = buttons1.Back;
    btnNext = buttons1.Forward;
    btnCancel1 = buttons1.Cancel;
    grid1->addLayout(buttons1.Row, 5, 0, 1, 4);
    grid1->setColumnStretch(1, 1);
    Notebook->addWidget(page1);

    // Page 2: where the controls go.
    auto* page2 = new QWidget;
    auto* grid2 = new QGridLayout(page2);
    optCurrentPage = Named(new QRadioButton(QStringLiteral("Add to current page")), "optCurrentPage",
                           QStringLiteral("Add the controls for controlling the device to the currently selected page."));
    // These are only starting states. optAddToPageClick recomputes which page-2 controls are
    // enabled each time Next is pressed.
    optCurrentPage->setChecked(true);
    optNewPage = Named(new QRadioButton(QStringLiteral("Add to a new page")), "optNewPage",
                       QStringLiteral("Add the controls for controlling the device to a new page."));
    optAddButtonToCurrPage =
        Named(new QCheckBox(QStringLiteral("Add button to current page")), "optAddButtonToCurrPage",
              QStringLiteral("Adds a button to the current page for accessing the new page."));
    optAddButtonToCurrPage->setChecked(true);
    optAddButtonToCurrPage->setEnabled(false);
    cmbButtonSelect = Named(new TButtonSelectCombo, "cmbButtonSelect",
                            QStringLiteral("The button to add to the home page for accessing the new page."));
    cmbButtonSelect->setEnabled(false);
    // The combo measures and draws its own entries through these callbacks, so each entry can
    // preview a gallery button with the overlay text.
    cmbButtonSelect->SetHandlers([this](int Index) { return cmbButtonSelectMeasureItem(Index); },
                                 [this](QPainter& Canvas, const QRect& Rect, int Index, bool Selected) {
                                     cmbButtonSelectDrawItem(Canvas, Rect, Index, Selected);
                                 });
    optReplaceBackground =
        Named(new QCheckBox(QStringLiteral("Replace background")), "optReplaceBackground",
              QStringLiteral("Replace the existing background with the background from the selected theme."));
    optSetButtonOverlay = Named(new QCheckBox(QStringLiteral("Set button overlay")), "optSetButtonOverlay",
                                QStringLiteral("Creates a button overlay using the given text and font."));
    optSetButtonOverlay->setChecked(true);
    optSetButtonOverlay->setEnabled(false);
    txtOverlayText = Named(new QLineEdit, "txtOverlayText");
    txtOverlayText->setEnabled(false);
    btnSetFont = MakeAssistantButton("btnSetFont", QStringLiteral("Set Font"));
    btnSetFont->setEnabled(false);
    grid2->addWidget(optCurrentPage, 0, 0, 1, 2);
    grid2->addWidget(optReplaceBackground, 1, 1);
    grid2->addWidget(optNewPage, 2, 0, 1, 2);
    grid2->addWidget(optAddButtonToCurrPage, 3, 1);
    grid2->addWidget(cmbButtonSelect, 4, 1);
    grid2->addWidget(optSetButtonOverlay, 5, 1);
    auto* overlayRow = new QHBoxLayout;
    overlayRow->addWidget(txtOverlayText, 1);
    overlayRow->addWidget(btnSetFont);
    grid2->addLayout(overlayRow, 6, 1);
    grid2->setColumnMinimumWidth(0, 20);
    grid2->setColumnStretch(1, 1);
    grid2->setRowStretch(7, 1);
    const TAssistantButtonRow buttons2 = MakeAssistantButtonRow(false);
    btnBack = buttons2.Back;
    btnFinish = buttons2.Forward;
    btnCancel2 = buttons2.Cancel;
    grid2->addLayout(buttons2.Row, 8, 0, 1, 2);
    Notebook->addWidget(page2);

    using platform::Guard;
    // cmbTheme's index change re-runs the theme logic. AddCommandList blocks its signals while
    // setting the first index, so this handler runs only on user changes.
    connect(cmbTheme, &QComboBox::currentIndexChanged, this, Guard(this, &TfrmAddDevice::cmbThemeChange));
    connect(ListMatchingGroups, &QListWidget::itemSelectionChanged, this,
            Guard(this, &TfrmAddDevice::ListMatchingGroupsSelectItem));
    connect(ListMatchingGroups, &QListWidget::itemDoubleClicked, this,
            Guard([this] { ListMatchingGroupsDblClick(); }));
    connect(optRemoveUnusedButtons, &QCheckBox::clicked, this,
            Guard([this] { optRemoveUnusedButtonsClick(); }));
    connect(btnNext, &QPushButton::clicked, this, Guard([this] { btnNextClick(); }));
    connect(btnBack, &QPushButton::clicked, this, Guard([this] { btnBackClick(); }));
    // Both Cancel buttons go straight to reject, so nothing on the panel is changed.
    connect(btnCancel1, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCancel2, &QPushButton::clicked, this, &QDialog::reject);
    connect(optCurrentPage, &QRadioButton::clicked, this, Guard([this] { optAddToPageClick(); }));
    connect(optNewPage, &QRadioButton::clicked, this, Guard([this] { optAddToPageClick(); }));
    connect(optAddButtonToCurrPage, &QCheckBox::clicked, this, Guard([this] { optAddButtonToCurrPageClick(); }));
    connect(optSetButtonOverlay, &QCheckBox::clicked, this, Guard([this] { optSetButtonOverlayClick(); }));
    connect(cmbButtonSelect, &QComboBox::activated, this, Guard([this] { cmbButtonSelectSelect(); }));
    connect(txtOverlayText, &QLineEdit::textChanged, this, Guard([this] { txtOverlayTextChange(); }));
    connect(btnSetFont, &QPushButton::clicked, this, Guard([this] { btnSetFontClick(); }));
    // btnFinishClick runs before accept, so the panel is changed before RunModal returns. The
    // dialog still closes as accepted when btnFinishClick returns early because a theme, group,
    // page or panel is missing.
    connect(btnFinish, &QPushButton::clicked, this, Guard([this] {
                btnFinishClick();
                accept();
            }));
}

TfrmAddDevice::~TfrmAddDevice() = default;

TTheme* TfrmAddDevice::GetSelectedTheme() const { return cmbTheme->SelectedTheme(); }

// Null when no theme is selected.
TGallery* TfrmAddDevice::GetThemeGallery() const {
    TTheme* theme = GetSelectedTheme();
    return theme ? theme->GetGallery() : nullptr;
}

// Returns true only when the dialog was accepted. It returns false when the user cancels or when
// no theme is available, and in that case the dialog is never shown. Each call resets the per-run
// state and starts on page 1.
bool TfrmAddDevice::AddCommandList(TCommandObjectList* CommandList, TTouchPanelPage* Page, TTouchPanel* TouchPanel) {
    bool result = false;
    Notebook->setCurrentIndex(0);
    // Matches TGroupItemDelegate::sizeHint, so each item fills exactly one grid cell.
    ListMatchingGroups->setGridSize(QSize(GroupIconSize + 32, GroupIconSize + 40));
    mCommandList = CommandList;
    mPage = Page;
    mTouchPanel = TouchPanel;
    mGroup = nullptr;
    // Runs on every exit, including the no-theme path. The list and the button combo are cleared
    // with their signals blocked, so the selection and combo handlers do not fire during teardown.
    const auto clear = qScopeGuard([this] {
        // mPage and mGroup stay for the caller.
        const QSignalBlocker listBlocker(ListMatchingGroups);
        const QSignalBlocker buttonBlocker(cmbButtonSelect);
        cmbTheme->ClearThemes();
        ListMatchingGroups->clear();
        cmbButtonSelect->clear();
        mMatches = {};
    });
    const QString listName = CommandList ? CommandList->GetName() : QString();
    setWindowTitle(QStringLiteral("Add Device Assistant - ") + listName);
    {
        // Blocked so txtOverlayTextChange does not repaint the combo while the overlay text is set
        // to the list name.
        const QSignalBlocker blocker(txtOverlayText);
        txtOverlayText->setText(listName);
    }

    {
        TWaitCursor wait;
        cmbTheme->ClearThemes();
        int selected = -1;
        // Selects the theme whose name equals the panel's current theme name. If several themes
        // share that name, the last one wins.
        for (std::unique_ptr<TTheme>& theme : CollectThemes(TouchPanel)) {
            const bool current = TouchPanel && theme->GetName() == TouchPanel->GetThemeName();
            const int index = cmbTheme->AddTheme(std::move(theme));
            if (current) selected = index;
        }
        // With no theme matching, the first theme is used and its name is written to the panel.
        // The access button index is reset, just as cmbThemeChange does when the theme changes.
        if (selected < 0 && cmbTheme->count() > 0) {
            selected = 0;
            if (TouchPanel) TouchPanel->SetThemeName(cmbTheme->ThemeAt(0)->GetName());
            PreviousAccessButton = -1;
        }
        // Blocked so cmbThemeChange does not run here; UpdateMatchingGroups is called once below
        // instead. With no themes, the index stays -1.
        const QSignalBlocker blocker(cmbTheme);
        cmbTheme->setCurrentIndex(selected);
    }

    // A null theme means the combo is empty, so the user gets a warning and the call returns
    // false.
    if (GetSelectedTheme()) {
        UpdateMatchingGroups();
        CentreOnMainWindow(this);
        result = platform::RunModal(*this) == QDialog::Accepted;
    } else {
        platform::ShowMessageBox(QStringLiteral("No suitable themes are available"), QStringLiteral("Themes"),
                                 platform::MsgIcon::Warning);
    }
    return result;
}

void TfrmAddDevice::cmbThemeChange() {
    TTheme* theme = GetSelectedTheme();
    // Only a different theme name updates the panel and resets the remembered access button.
    // Choosing the same theme again keeps both, but the groups are always refreshed.
    if (theme && mTouchPanel && theme->GetName() != mTouchPanel->GetThemeName()) {
        mTouchPanel->SetThemeName(theme->GetName());
        PreviousAccessButton = -1;
    }
    UpdateMatchingGroups();
}

// Recomputes mMatches by testing the selected theme's gallery groups against the command list and
// the panel's logical display size, which is 0 by 0 without a panel. mGroup is cleared and Next
// disabled first, so a group from the old theme cannot be carried to page 2.
void TfrmAddDevice::UpdateMatchingGroups() {
    mGroup = nullptr;
    mMatches = {};
    btnNext->setEnabled(false);
    lblNoMatchingGroups->hide();
    TGallery* gallery = GetThemeGallery();
    // With no gallery, mMatches stays empty, so the fill only empties the list. The explanatory
    // label stays hidden in that case.
    if (!gallery) {
        FillMatchingGroupsList();
        return;
    }
    const int width = mTouchPanel ? mTouchPanel->GetLogicalDisplayWidth() : 0;
    const int height = mTouchPanel ? mTouchPanel->GetLogicalDisplayHeight() : 0;
    const QList<TTouchPanelPageItemGroup*> groups = GalleryGroups(gallery);
    mMatches = MatchGroups(groups, mCommandList, width, height);
    // An empty list says why, so that a disabled "Next >" is not a riddle.
    if (mMatches.Groups.isEmpty()) {
        lblNoMatchingGroups->setText(
            NoMatchingGroupReason(groups, mCommandList, GetSelectedTheme()->GetName(), width, height));
        lblNoMatchingGroups->show();
    }
    FillMatchingGroupsList();
    // A single match is selected on its own. Selection signals are no longer blocked here, so
    // ListMatchingGroupsSelectItem runs, sets mGroup and enables Next.
    if (ListMatchingGroups->count() == 1 && ListMatchingGroups->selectedItems().isEmpty())
        ListMatchingGroups->item(0)->setSelected(true);
}

// Rebuilds every item from mMatches with repaints off, and the guard turns them back on on any
// exit. The rebuild drops the selection, so mGroup and Next are reset to match.
void TfrmAddDevice::FillMatchingGroupsList() {
    TWaitCursor wait;
    ListMatchingGroups->setUpdatesEnabled(false);
    const auto restore = qScopeGuard([this] { ListMatchingGroups->setUpdatesEnabled(true); });
    {
        const QSignalBlocker blocker(ListMatchingGroups);
        ListMatchingGroups->clear();
    }
    mGroup = nullptr;
    btnNext->setEnabled(false);
    TTheme* theme = GetSelectedTheme();
    const QRgb listColour = ListMatchingGroups->palette().color(QPalette::Base).rgb();
    const QList<TTouchPanelButton*> none;
    for (TTouchPanelPageItemGroup* group : mMatches.Groups) {
        auto* item = new QListWidgetItem(group->GetName());
        // The group is stored as a QObject so ListMatchingGroupsSelectItem can cast it back from
        // the item.
        item->setData(GroupRole, QVariant::fromValue(static_cast<QObject*>(group)));
        // When "Remove unused buttons" is checked, the preview leaves out mMatches.EmptyButtons;
        // otherwise an empty list keeps every button. That is why toggling the box refills the
        // list.
        const QList<TTouchPanelButton*>& leftOut = optRemoveUnusedButtons->isChecked() ? mMatches.EmptyButtons : none;
        item->setData(PreviewRole, GroupPreview(theme ? theme->GetBackground() : nullptr, group, leftOut, listColour));
        const QSignalBlocker blocker(ListMatchingGroups);
        ListMatchingGroups->addItem(item);
    }
}

void TfrmAddDevice::ListMatchingGroupsSelectItem() {
    const QList<QListWidgetItem*> selected = ListMatchingGroups->selectedItems();
    // qobject_cast gives null for anything that is not a group, and that leaves Next disabled.
    mGroup = selected.isEmpty() ? nullptr
                                : qobject_cast<TTouchPanelPageItemGroup*>(selected.first()->data(GroupRole).value<QObject*>());
    btnNext->setEnabled(mGroup != nullptr);
}

// A double click acts as Next only when a group is selected, the same condition that enables the
// button.
void TfrmAddDevice::ListMatchingGroupsDblClick() {
    if (btnNext->isEnabled()) btnNextClick();
}

// Draws a frame around the preview, centred horizontally, with the elided caption under it. For a
// cell of width GroupIconSize+32, left = r.left()+16. The frame reaches 2 px beyond the icon on
// each side and 4 px below its top edge plus its size.
void TfrmAddDevice::ListMatchingGroupsAdvancedCustomDrawItem(QPainter* Canvas, const QStyleOptionViewItem& Option,
                                                             const QModelIndex& Index) {
    PaintGuarded("TfrmAddDevice.ListMatchingGroupsAdvancedCustomDrawItem", [&] {
        Canvas->save();
        const auto restore = qScopeGuard([Canvas] { Canvas->restore(); });
        const bool selected = Option.state & QStyle::State_Selected;
        const QPalette& palette = Option.palette;
        QColor brush, text, pen;
        if (selected) {
            brush = pen = palette.color(QPalette::Highlight);
            text = palette.color(QPalette::HighlightedText);
        } else {
            brush = palette.color(QPalette::Base);
            text = palette.color(QPalette::WindowText);
            // Unselected items get a light grey frame on the base colour. Selected items take the
            // highlight for both the frame and the fill.
            pen = QColor(192, 192, 192);
        }
        const QRect r = Option.rect;
        const int left = r.left() + (r.width() - GroupIconSize) / 2;
        const int top = r.top();
        Canvas->setPen(pen);
        Canvas->setBrush(brush);
        Canvas->drawRect(QRect(QPoint(left - 2, top), QPoint(left + GroupIconSize + 2, top + GroupIconSize + 4)));
        const QImage icon = Index.data(PreviewRole).value<QImage>();
        if (!icon.isNull()) Canvas->drawImage(left, top + 2, icon);
        // The label starts 6 px below the icon area. In a cell of height GroupIconSize+40,
        // r.bottom() is top+GroupIconSize+39, so the label is 33 px tall.
        const QRect label(r.left() + 2, top + GroupIconSize + 6, r.width() - 4, r.bottom() - (top + GroupIconSize + 6));
        const QString caption =
            Option.fontMetrics.elidedText(Index.data(Qt::DisplayRole).toString(), Qt::ElideRight, label.width());
        // A selected caption stands on the highlight, as text drawn with an opaque background.
        if (selected)
            Canvas->fillRect(
                Option.fontMetrics.boundingRect(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, caption)
                    .adjusted(-2, 0, 2, 0),
                brush);
        Canvas->setPen(text);
        Canvas->drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, caption);
    });
}

void TfrmAddDevice::optRemoveUnusedButtonsClick() { FillMatchingGroupsList(); }

// Refills the combo from the current theme's gallery each time, so a theme change on page 1 is
// picked up. It then recomputes page 2's enabling.
void TfrmAddDevice::btnNextClick() {
    Notebook->setCurrentIndex(1);
    cmbButtonSelect->clear();
    cmbButtonSelect->AddGalleryButtons(GetThemeGallery(), PreviousAccessButton);
    optAddToPageClick();
}

void TfrmAddDevice::btnBackClick() { Notebook->setCurrentIndex(0); }

// Whether "Replace background" and "Add button to current page" are enabled depends on three facts
// about the page and theme, combined by AddDeviceEnabling. The dependent controls are then
// updated.
void TfrmAddDevice::optAddToPageClick() {
    TTheme* theme = GetSelectedTheme();
    TAddDevicePageState state;
    state.AddToCurrentPage = optCurrentPage->isChecked();
    state.PageHasBackground = mPage && mPage->GetBackground();
    state.BackgroundIsTheme = theme && BackgroundShows(mPage, theme->GetBackground());
    const TAddDeviceEnabling e = AddDeviceEnabling(state);
    optReplaceBackground->setEnabled(e.ReplaceBackground);
    optAddButtonToCurrPage->setEnabled(e.AddButton);
    ApplyAccessButtonRule();
}

void TfrmAddDevice::ApplyAccessButtonRule() {
    // The button choice and the overlay option apply only when a new page is made and an access
    // button is wanted.
    const bool enabled = optNewPage->isChecked() && optAddButtonToCurrPage->isChecked();
    cmbButtonSelect->setEnabled(enabled);
    optSetButtonOverlay->setEnabled(enabled);
    ApplyOverlayRule();
}

void TfrmAddDevice::ApplyOverlayRule() {
    // The overlay text and the font button follow the overlay box only while it is both enabled
    // and checked. Disabling an earlier step therefore disables these too.
    txtOverlayText->setEnabled(optSetButtonOverlay->isEnabled() && optSetButtonOverlay->isChecked());
    btnSetFont->setEnabled(txtOverlayText->isEnabled());
}

void TfrmAddDevice::optAddButtonToCurrPageClick() { ApplyAccessButtonRule(); }

void TfrmAddDevice::optSetButtonOverlayClick() {
    ApplyOverlayRule();
    // Combo entries preview the overlay, so they are repainted when the overlay setting changes.
    cmbButtonSelect->update();
}

// The index is remembered in the static field and handed back to the combo on the next Next, even
// in a later run of the assistant.
void TfrmAddDevice::cmbButtonSelectSelect() { PreviousAccessButton = cmbButtonSelect->currentIndex(); }

int TfrmAddDevice::cmbButtonSelectMeasureItem(int Index) {
    // The height defaults to 16 when no button exists at Index; otherwise it is the button's
    // height plus 4 px.
    int height = 16;
    PaintGuarded("TfrmAddDevice.cmbButtonSelectMeasureItem", [&] {
        if (TTouchPanelButton* button = cmbButtonSelect->ButtonAt(Index)) height = button->GetHeight() + 4;
    });
    return height;
}

void TfrmAddDevice::cmbButtonSelectDrawItem(QPainter& Canvas, const QRect& Rect, int Index, bool Selected) {
    PaintGuarded("TfrmAddDevice.cmbButtonSelectDrawItem", [&] {
        TTheme* theme = GetSelectedTheme();
        const QPalette& palette = cmbButtonSelect->palette();
        // Each entry is painted on the highlight or base colour. The overlay check state, its text
        // and the panel's caption style are passed along, so the entry shows the button as it
        // would be added.
        DrawButtonEntry(Canvas, Rect, palette.color(Selected ? QPalette::Highlight : QPalette::Base),
                        cmbButtonSelect->isEnabled(), theme ? theme->GetBackground() : nullptr,
                        cmbButtonSelect->ButtonAt(Index), optSetButtonOverlay->isChecked(), txtOverlayText->text(),
                        CaptionStyle(mTouchPanel, cmbButtonSelect->ButtonAt(Index)));
    });
}

void TfrmAddDevice::txtOverlayTextChange() { cmbButtonSelect->update(); }

void TfrmAddDevice::btnSetFontClick() {
    // Repaints only when RunThemeFontDialog returns true.
    if (RunThemeFontDialog(this, mTouchPanel)) cmbButtonSelect->update();
}

// Does nothing unless a theme, a group, a page and a panel are all present. On the current page,
// the theme background is added when the page has none, or when replacing is both checked and
// enabled. mGroup then holds the result of BindGroupToCommands, for the caller.
void TfrmAddDevice::btnFinishClick() {
    TTheme* theme = GetSelectedTheme();
    if (!theme || !mGroup || !mPage || !mTouchPanel) return;
    TTouchPanelPageItemGroup* chosen = mGroup;
    const bool remove = optRemoveUnusedButtons->isChecked();
    if (optCurrentPage->isChecked()) {
        if (!mPage->GetBackground() || (optReplaceBackground->isChecked() && optReplaceBackground->isEnabled()))
            AddBackground(mPage, theme->GetBackground());
        mGroup = BindGroupToCommands(chosen, mPage, mTouchPanel, mCommandList, remove);
        return;
    }
    // The original page is kept so it can receive the access button. mPage moves to the new page,
    // so the caller sees the new page after the run.
    TTouchPanelPage* accessPage = mPage;
    auto* page = qobject_cast<TTouchPanelPage*>(mTouchPanel->AddNewPage(nullptr, false));
    // If AddNewPage gives nothing usable as a page, mPage and mGroup stay as they were.
    if (!page) return;
    mPage = page;
    mPage->SetName(mCommandList ? mCommandList->GetName() : QString());
    AddBackground(mPage, theme->GetBackground());
    mGroup = BindGroupToCommands(chosen, mPage, mTouchPanel, mCommandList, remove);
    // The access button is added only when its box is checked and the combo has a selected button.
    if (optAddButtonToCurrPage->isChecked())
        if (TTouchPanelButton* button = cmbButtonSelect->SelectedButton())
            AddAccessButton(accessPage, button, mPage, mTouchPanel, optSetButtonOverlay->isChecked(),
                            txtOverlayText->text());
}

void TfrmAddDevice::paintEvent(QPaintEvent*) { PaintAssistantBackground(this, "TfrmAddDevice.FormPaint"); }

// Registers a factory that creates the assistant with the given owner.
void RegisterAddDeviceAssistant() {
    RegisterSharedForm([](QWidget* owner) -> QWidget* { return new TfrmAddDevice(owner); });
}

} // namespace zdm
