/*
 * Builds the two-page dialog that places one themed button for a dropped command, and keeps a
 * drop's keyboard modifiers available while the designer calls it. AddCommand stores the run's
 * command, page and panel, then fills the theme combo; FillThemes ends in FillButtons, which lists
 * the selected theme's gallery buttons. If Shift was held at the drop and an earlier run finished,
 * the button is added straight away with the current selection; otherwise the dialog runs modally
 * and Finish adds it through the shared AddThemedButton. mPreviousButton outlives a run, while a
 * scope guard empties both combos on every return from AddCommand.
 */
#include "designer/assistants/AddIRStreamFrm.h"

#include "designer/seams/PaintGuard.h"
#include "designer/seams/ShellInterfaces.h"
#include "designer/assistants/ThemeAssistantWidgets.h"
#include "model/CommandObjects.h"
#include "model/WaitCursor.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QGridLayout>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <optional>

namespace zdm {

// ---- drop modifiers

namespace {
// A function-local static, so the held value lives for the whole program and starts empty; empty
// means no drop is being handled.
std::optional<Qt::KeyboardModifiers>& HeldModifiers() {
    static std::optional<Qt::KeyboardModifiers> held;
    return held;
}
} // namespace

// The value held before is saved first, so scopes nest: an inner Shift scope inside an outer scope
// restores the outer value when it ends.
TDropModifiersScope::TDropModifiersScope(Qt::KeyboardModifiers Modifiers)
    : mHadPrevious(HeldModifiers().has_value()), mPrevious(HeldModifiers().value_or(Qt::NoModifier)) {
    HeldModifiers() = Modifiers;
}

// Restores the exact earlier state, including nothing held, rather than writing NoModifier, so
// that DropModifiers again falls back to the live keyboard.
TDropModifiersScope::~TDropModifiersScope() {
    if (mHadPrevious)
        HeldModifiers() = mPrevious;
    else
        HeldModifiers().reset();
}

// A held value wins over the keyboard: a queued drop recorded with Shift reports Shift even after
// the key has been released.
Qt::KeyboardModifiers DropModifiers() {
    return HeldModifiers() ? *HeldModifiers() : QGuiApplication::queryKeyboardModifiers();
}

// ---- the dialog

TfrmAddIRStream::TfrmAddIRStream(QWidget* Owner) : QDialog(Owner) {
    setObjectName(QStringLiteral("frmAddIRStream"));
    setWindowTitle(QStringLiteral("Add Infra-red command"));
    setFixedSize(512, 356);
    auto* layout = new QVBoxLayout(this);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    layout->addWidget(Notebook);

    auto* page1 = new QWidget;
    auto* grid1 = new QGridLayout(page1);
    grid1->addWidget(new QLabel(QStringLiteral("Theme")), 0, 0);
    cmbTheme = new TThemeCombo;
    cmbTheme->setObjectName(QStringLiteral("cmbTheme"));
    cmbTheme->setToolTip(QStringLiteral("Theme selection"));
    grid1->addWidget(cmbTheme, 0, 1);
    grid1->addWidget(new QLabel(QStringLiteral("Button")), 1, 0);
    cmbButtonSelect = new TButtonSelectCombo;
    cmbButtonSelect->setObjectName(QStringLiteral("cmbButtonSelect"));
    cmbButtonSelect->setToolTip(QStringLiteral("The button to add to the home page for accessing the new page."));
    // Stays disabled until FillButtons finds a selected theme.
    cmbButtonSelect->setEnabled(false);
    // The combo asks these two callbacks for each entry's height and painting; both go to the
    // handlers further down.
    cmbButtonSelect->SetHandlers([this](int Index) { return cmbButtonSelectMeasureItem(Index); },
                                 [this](QPainter& Canvas, const QRect& Rect, int Index, bool Selected) {
                                     cmbButtonSelectDrawItem(Canvas, Rect, Index, Selected);
                                 });
    grid1->addWidget(cmbButtonSelect, 1, 1);
    auto* hint = new QLabel(QStringLiteral("Please select the button style and the overlay font for the command."));
    hint->setObjectName(QStringLiteral("lblSelectButton"));
    hint->setWordWrap(true);
    grid1->addWidget(hint, 2, 0, 1, 2);
    btnSetFont = MakeAssistantButton("btnSetFont", QStringLiteral("Set Font"));
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(btnSetFont);
    fontRow->addStretch();
    grid1->addLayout(fontRow, 3, 0, 1, 2);
    grid1->setRowStretch(4, 1);
    grid1->setColumnStretch(1, 1);
    // Page 1's Back button is only kept as btnBackDummy and gets no connection below.
    const TAssistantButtonRow buttons1 = MakeAssistantButtonRow(true);
    btnBackDummy = buttons1.Back;
    btnNext = buttons1.Forward;
    btnCancel1 = buttons1.Cancel;
    grid1->addLayout(buttons1.Row, 5, 0, 1, 2);
    Notebook->addWidget(page1);

    auto* page2 = new QWidget;
    auto* box2 = new QVBoxLayout(page2);
    auto* finishText = new QLabel(
        QStringLiteral("Click Finish to add the button to the current page. You can press the <Shift> key when "
                       "dropping other commands on to the page to create buttons with the same settings."));
    finishText->setObjectName(QStringLiteral("lblFinish"));
    finishText->setTextFormat(Qt::PlainText);
    finishText->setWordWrap(true);
    box2->addWidget(finishText);
    box2->addStretch();
    const TAssistantButtonRow buttons2 = MakeAssistantButtonRow(false);
    btnBack = buttons2.Back;
    btnFinish = buttons2.Forward;
    btnCancel2 = buttons2.Cancel;
    box2->addLayout(buttons2.Row);
    Notebook->addWidget(page2);

    using platform::Guard;
    connect(cmbTheme, &QComboBox::currentIndexChanged, this, Guard([this] { cmbThemeChange(); }));
    connect(btnSetFont, &QPushButton::clicked, this, Guard([this] { btnSetFontClick(); }));
    connect(btnNext, &QPushButton::clicked, this, Guard([this] { btnNextClick(); }));
    connect(btnBack, &QPushButton::clicked, this, Guard([this] { btnBackClick(); }));
    // Finish only accepts; the button itself is made in AddCommand after RunModal returns
    // Accepted.
    connect(btnFinish, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel1, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCancel2, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmAddIRStream::~TfrmAddIRStream() = default;

bool TfrmAddIRStream::AddCommand(TTouchPanelCommandWrapper* TPCommand, TTouchPanelPage* Page, TTouchPanel* TouchPanel,
                                 TTouchPanelButton*& Button) {
    bool result = false;
    // Cleared first, so every return path leaves Button null unless a button was actually made.
    Button = nullptr;
    // Each run starts on page 1, even when the previous one ended on page 2.
    Notebook->setCurrentIndex(0);
    mWrapper = TPCommand;
    mPage = Page;
    mCommandObject = TPCommand ? TPCommand->GetCommand() : nullptr;
    mTouchPanel = TouchPanel;
    // The guard runs on every return, so the themes collected for this run are released before the
    // next one.
    const auto clear = qScopeGuard([this] { ClearThemes(); });
    setWindowTitle(QStringLiteral("Add Command Assistant - ") + (mCommandObject ? mCommandObject->GetName() : QString()));
    FillThemes();
    // Shortcut: with a selected button, an earlier finished run (mPreviousButton >= 0) and Shift
    // held at the drop, the button is added with whatever FillThemes and FillButtons selected, and
    // no dialog is shown.
    if (GetSelectedButton() && mPreviousButton >= 0 && (DropModifiers() & Qt::ShiftModifier)) {
        Button = AddThemedButton();
        result = Button != nullptr;
    } else if (GetSelectedTheme()) {
        CentreOnMainWindow(this);
        if (platform::RunModal(*this) == QDialog::Accepted) {
            // Only a finished run updates mPreviousButton; after Cancel the earlier value stays.
            mPreviousButton = cmbButtonSelect->currentIndex();
            Button = AddThemedButton();
            result = Button != nullptr;
        }
    } else {
        platform::ShowMessageBox(QStringLiteral("No suitable themes are available"), QStringLiteral("Themes"),
                                 platform::MsgIcon::Warning);
    }
    return result;
}

void TfrmAddIRStream::FillThemes() {
    TWaitCursor wait;
    ClearThemes();
    int selected = -1;
    for (std::unique_ptr<TTheme>& theme : CollectThemes(mTouchPanel)) {
        // The panel's current theme name picks the starting entry. Without a match the first theme
        // is taken, and with no themes the index stays −1.
        const bool current = mTouchPanel && theme->GetName() == mTouchPanel->GetThemeName();
        const int index = cmbTheme->AddTheme(std::move(theme));
        if (current) selected = index;
    }
    if (selected < 0 && cmbTheme->count() > 0) selected = 0;
    {
        // Blocked so that setting the index does not run cmbThemeChange; FillButtons is called
        // once, directly, below.
        const QSignalBlocker blocker(cmbTheme);
        cmbTheme->setCurrentIndex(selected);
    }
    FillButtons();
}

void TfrmAddIRStream::ClearThemes() {
    // Blocked so that emptying the button list calls no handler while both combos are being
    // cleared.
    const QSignalBlocker blocker(cmbButtonSelect);
    cmbButtonSelect->clear();
    cmbTheme->ClearThemes();
}

TTheme* TfrmAddIRStream::GetSelectedTheme() const { return cmbTheme->SelectedTheme(); }

TTouchPanelButton* TfrmAddIRStream::GetSelectedButton() const { return cmbButtonSelect->SelectedButton(); }

void TfrmAddIRStream::FillButtons() {
    {
        const QSignalBlocker blocker(cmbButtonSelect);
        cmbButtonSelect->clear();
    }
    TTheme* theme = GetSelectedTheme();
    if (theme) {
        // Choosing a theme writes its name to the panel at once, before Finish, so the next
        // FillThemes preselects it.
        if (mTouchPanel) mTouchPanel->SetThemeName(theme->GetName());
        cmbButtonSelect->setEnabled(true);
        cmbButtonSelect->AddGalleryButtons(theme->GetGallery(), mPreviousButton);
    } else {
        cmbButtonSelect->setEnabled(false);
    }
    // Next needs an enabled list with a current entry; a theme whose gallery adds no buttons
    // leaves the index at −1 and Next disabled.
    btnNext->setEnabled(cmbButtonSelect->isEnabled() && cmbButtonSelect->currentIndex() >= 0);
}

TTouchPanelButton* TfrmAddIRStream::AddThemedButton() {
    return zdm::AddThemedButton(mPage, mTouchPanel, GetSelectedTheme(), GetSelectedButton(), mWrapper);
}

void TfrmAddIRStream::cmbThemeChange() { FillButtons(); }

int TfrmAddIRStream::cmbButtonSelectMeasureItem(int Index) {
    // 16 pixels when no button is at Index or the guarded code does not run through; otherwise the
    // button's height plus 4, e.g. 40 gives 44.
    int height = 16;
    PaintGuarded("TfrmAddIRStream.cmbButtonSelectMeasureItem", [&] {
        if (TTouchPanelButton* button = cmbButtonSelect->ButtonAt(Index)) height = button->GetHeight() + 4;
    });
    return height;
}

void TfrmAddIRStream::cmbButtonSelectDrawItem(QPainter& Canvas, const QRect& Rect, int Index, bool Selected) {
    PaintGuarded("TfrmAddIRStream.cmbButtonSelectDrawItem", [&] {
        TTheme* theme = GetSelectedTheme();
        const QPalette& palette = cmbButtonSelect->palette();
        // Each entry shows the theme background, the button's picture and the command's name as
        // overlay text, on the highlight colour when selected.
        DrawButtonEntry(Canvas, Rect, palette.color(Selected ? QPalette::Highlight : QPalette::Base),
                        cmbButtonSelect->isEnabled(), theme ? theme->GetBackground() : nullptr,
                        cmbButtonSelect->ButtonAt(Index), true, mCommandObject ? mCommandObject->GetName() : QString(),
                        CaptionStyle(mTouchPanel, cmbButtonSelect->ButtonAt(Index)));
    });
}

void TfrmAddIRStream::btnSetFontClick() {
    // The list is repainted only when the font dialog reports a change.
    if (RunThemeFontDialog(this, mTouchPanel)) cmbButtonSelect->update();
}

void TfrmAddIRStream::btnNextClick() { Notebook->setCurrentIndex(1); }

void TfrmAddIRStream::btnBackClick() { Notebook->setCurrentIndex(0); }

void TfrmAddIRStream::paintEvent(QPaintEvent*) { PaintAssistantBackground(this, "TfrmAddIRStream.FormPaint"); }

void RegisterAddCommandAssistant() {
    // Adds this dialog's factory to the shared forms.
    RegisterSharedForm([](QWidget* owner) -> QWidget* { return new TfrmAddIRStream(owner); });
}

} // namespace zdm
