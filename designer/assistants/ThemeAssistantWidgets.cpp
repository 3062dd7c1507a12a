/*
 * Holds the widgets shared by the theme assistants. A theme combo owns the themes it lists, with
 * each theme's row kept equal to its place in the owned list. A button combo stores gallery
 * buttons as item data and leaves measuring and drawing of each entry to handlers the dialog sets.
 * Free helpers paint the gradient background, run the theme font dialog, build the bottom button
 * row, centre a dialog over the main window and register the three assistants.
 */
#include "designer/assistants/ThemeAssistantWidgets.h"

#include "designer/assistants/AddDeviceFrm.h"
#include "designer/assistants/AddIRStreamFrm.h"
#include "designer/mainwindow/MainForm.h"
#include "designer/assistants/NewTPConfigFrm.h"
#include "designer/seams/PaintGuard.h"
#include "designer/assistants/ThemeAssistantRules.h"
#include "panelkit/TouchPanel.h"
#include "platform/ModalDialog.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace zdm {

// ---- theme list

TThemeCombo::TThemeCombo(QWidget* Parent) : QComboBox(Parent) { setMaxVisibleItems(20); }

TThemeCombo::~TThemeCombo() = default;

// The items are cleared with signals blocked, so no slot sees the index change; the owned themes
// are freed after the items are gone.
void TThemeCombo::ClearThemes() {
    {
        const QSignalBlocker blocker(this);
        clear();
    }
    mThemes.clear();
}

// The name is read before the move. Theme and item are appended together, so the returned row is
// also the theme's place in mThemes.
int TThemeCombo::AddTheme(std::unique_ptr<TTheme> Theme) {
    const QString name = Theme->GetName();
    mThemes.push_back(std::move(Theme));
    const QSignalBlocker blocker(this);
    addItem(name);
    return count() - 1;
}

// Any row outside the list, including -1 from an empty combo, gives null.
TTheme* TThemeCombo::ThemeAt(int Index) const {
    return Index >= 0 && size_t(Index) < mThemes.size() ? mThemes[size_t(Index)].get() : nullptr;
}

// ---- button list

namespace {

// Forwards each popup row's height and painting to the combo, passing the row number and whether
// the row is selected.
class TButtonEntryDelegate : public QStyledItemDelegate {
public:
    explicit TButtonEntryDelegate(TButtonSelectCombo* Combo) : QStyledItemDelegate(Combo), mCombo(Combo) {}
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        return QSize(Option.rect.width(), mCombo->MeasureItem(Index.row()));
    }
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        mCombo->DrawItem(*Painter, Option.rect, Index.row(), Option.state & QStyle::State_Selected);
    }

private:
    TButtonSelectCombo* mCombo;
};

} // namespace

TButtonSelectCombo::TButtonSelectCombo(QWidget* Parent) : QComboBox(Parent) {
    setItemDelegate(new TButtonEntryDelegate(this));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

// Both handlers take a row. Without them an entry is 16 high and nothing is drawn.
void TButtonSelectCombo::SetHandlers(TMeasureItem Measure, TDrawItem Draw) {
    mMeasure = std::move(Measure);
    mDraw = std::move(Draw);
}

void TButtonSelectCombo::AddButton(TTouchPanelButton* Button) {
    const QSignalBlocker blocker(this);
    // The button is kept as a QObject pointer in the item data; a null button gets an empty
    // caption.
    addItem(Button ? Button->GetName() : QString(), QVariant::fromValue(static_cast<QObject*>(Button)));
}

TTouchPanelButton* TButtonSelectCombo::ButtonAt(int Index) const {
    if (Index < 0 || Index >= count()) return nullptr;
    // The qobject_cast gives null when the stored object is not a TTouchPanelButton.
    return qobject_cast<TTouchPanelButton*>(itemData(Index).value<QObject*>());
}

// updateGeometry makes layouts ask sizeHint again, which adds 8 to this height.
void TButtonSelectCombo::SetItemHeight(int Height) {
    mItemHeight = Height;
    updateGeometry();
    update();
}

// Previous is reselected when the gallery has that row, else row 0. The item height is the tallest
// button, at least 16 and at most 150; for buttons 40 and 200 high it becomes 150, so the hint is
// at least 158.
void TButtonSelectCombo::AddGalleryButtons(TGallery* Gallery, int Previous) {
    int height = 16;
    int selected = -1;
    if (Gallery) {
        const int count = Gallery->ButtonCount();
        for (int i = 0; i < count; ++i) {
            TTouchPanelButton* button = Gallery->Buttons(i);
            AddButton(button);
            if (i == Previous) selected = i;
            height = std::max(height, button->GetHeight());
        }
    }
    // An empty combo keeps -1.
    if (selected < 0 && count() > 0) selected = 0;
    {
        const QSignalBlocker blocker(this);
        setCurrentIndex(selected);
    }
    SetItemHeight(std::min(height, 150));
}

int TButtonSelectCombo::MeasureItem(int Index) const { return mMeasure ? mMeasure(Index) : 16; }

void TButtonSelectCombo::DrawItem(QPainter& Painter, const QRect& Rect, int Index, bool Selected) const {
    if (mDraw && Index >= 0 && Index < count()) mDraw(Painter, Rect, Index, Selected);
}

// The 8 extra pixels leave room for the frame around the drawn entry.
QSize TButtonSelectCombo::sizeHint() const {
    const QSize hint = QComboBox::sizeHint();
    return QSize(hint.width(), std::max(hint.height(), mItemHeight + 8));
}

QSize TButtonSelectCombo::minimumSizeHint() const {
    const QSize hint = QComboBox::minimumSizeHint();
    return QSize(hint.width(), std::max(hint.height(), mItemHeight + 8));
}

// The frame is drawn with text and icon removed, then the current entry is painted by the draw
// handler in the edit field. With index -1 nothing is drawn, because DrawItem checks the range.
void TButtonSelectCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawItem(painter, field, currentIndex(), false);
}

// ---- helpers

void PaintAssistantBackground(QWidget* Form, const char* Where) {
    // Where labels the paint for PaintGuarded. The gradient runs top to bottom from the palette's
    // Light colour to its Button colour.
    PaintGuarded(Where, [&] {
        QPainter painter(Form);
        QLinearGradient gradient(0, 0, 0, Form->height());
        gradient.setColorAt(0, Form->palette().color(QPalette::Light));
        gradient.setColorAt(1, Form->palette().color(QPalette::Button));
        painter.fillRect(Form->rect(), gradient);
    });
}

// True only when the user accepts and the font has been made the panel's theme font. Without a
// panel no dialog opens.
bool RunThemeFontDialog(QWidget* Parent, TTouchPanel* Panel) {
    if (!Panel) return false;
    QFontDialog dialog(ThemeQFont(Panel), Parent);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    dialog.setOption(QFontDialog::DontUseNativeDialog, true);
    if (platform::RunModal(dialog) != QDialog::Accepted) return false;
    SetPanelThemeFont(Panel, dialog.currentFont());
    return true;
}

QPushButton* MakeAssistantButton(const char* Name, const QString& Caption) {
    auto* button = new QPushButton(Caption);
    button->setObjectName(QString::fromLatin1(Name));
    return button;
}

// On the first page Back is a disabled placeholder and Next starts disabled as the default button.
// The second page has Back and Finish. The object names differ per page, so both rows can be
// looked up by name.
TAssistantButtonRow MakeAssistantButtonRow(bool FirstPage) {
    TAssistantButtonRow row;
    row.Row = new QHBoxLayout;
    row.Row->addStretch();
    if (FirstPage) {
        row.Back = MakeAssistantButton("btnBackDummy", QStringLiteral("< Back"));
        row.Back->setEnabled(false);
        row.Forward = MakeAssistantButton("btnNext", QStringLiteral("Next >"));
        row.Forward->setEnabled(false);
        row.Forward->setDefault(true);
        row.Cancel = MakeAssistantButton("btnCancel1", QStringLiteral("Cancel"));
    } else {
        row.Back = MakeAssistantButton("btnBack", QStringLiteral("< Back"));
        row.Forward = MakeAssistantButton("btnFinish", QStringLiteral("Finish"));
        row.Cancel = MakeAssistantButton("btnCancel2", QStringLiteral("Cancel"));
    }
    row.Row->addWidget(row.Back);
    row.Row->addWidget(row.Forward);
    row.Row->addWidget(row.Cancel);
    return row;
}

// Uses the dialog's current size, so its size should be set first. With no main window and no
// parent the dialog stays where it is.
void CentreOnMainWindow(QDialog* Dialog) {
    QWidget* over = TfrmMain::frmMain ? static_cast<QWidget*>(TfrmMain::frmMain) : Dialog->parentWidget();
    if (!over) return;
    const QPoint centre = over->mapToGlobal(over->rect().center());
    Dialog->move(centre - QPoint(Dialog->width() / 2, Dialog->height() / 2));
}

void RegisterThemeAssistants() {
    RegisterAddDeviceAssistant();
    RegisterNewConfigurationAssistant();
    RegisterAddCommandAssistant();
}

} // namespace zdm
