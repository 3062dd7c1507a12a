/*
 * Builds and runs the new-configuration dialog: page 1 offers orientation radios and a theme combo
 * with a preview, and page 2 only confirms. SetupConfiguration creates a scratch panel through the
 * target panel's class, lets the orientation and theme choices act on it with undo suspended, and
 * only after Finish copies the rotation, the theme name and a home-page background onto the real
 * panel. An orientation click sets the scratch rotation and refills the theme list, since
 * CollectThemes asks each gallery about that panel; a theme change redraws the preview and enables
 * Next. A scope guard clears the combo, the preview and the scratch panel on every return.
 */
#include "designer/assistants/NewTPConfigFrm.h"

#include "designer/seams/PaintGuard.h"
#include "designer/seams/ShellInterfaces.h"
#include "designer/assistants/ThemeAssistantWidgets.h"
#include "model/Utils.h"
#include "model/WaitCursor.h"
#include "model/ZDMUndo.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QButtonGroup>
#include <QDir>
#include <QScopeGuard>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zdm {

namespace {

// Plain text with word wrap, in the label's font made bold; the name lets the label be found by
// object name.
QLabel* BoldLabel(const char* Name, const QString& Text) {
    auto* label = new QLabel(Text);
    label->setObjectName(QString::fromLatin1(Name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The preview's size: fixed, so that it is known before the dialog is shown.
const QSize PreviewBox(240, 180);

// Why no theme is offered for Panel and how to add one.
QString NoThemesText(TTouchPanel* Panel) {
    // A null panel gives 0 x 0 in the message.
    const int w = Panel ? Panel->GetLogicalDisplayWidth() : 0, h = Panel ? Panel->GetLogicalDisplayHeight() : 0;
    // %3 becomes the common application-data path written with the platform's native separators.
    return QStringLiteral("No theme fits this panel: a theme is a picture of %1 x %2 pixels in an image gallery that "
                          "also holds button groups, and no gallery has one. Cancel, then add such a picture to a "
                          "gallery in the \"Image Gallery\" tab (or put the Standard gallery back into %3) and "
                          "create the configuration again.")
        .arg(w)
        .arg(h)
        .arg(QDir::toNativeSeparators(GetCommonAppDataPath()));
}

} // namespace

TfrmNewTPConfig::TfrmNewTPConfig(QWidget* Owner) : QDialog(Owner) {
    setObjectName(QStringLiteral("frmNewTPConfig"));
    setWindowTitle(QStringLiteral("New Touch Panel Configuration"));
    auto* layout = new QVBoxLayout(this);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    layout->addWidget(Notebook);

    auto* page1 = new QWidget;
    auto* grid1 = new QGridLayout(page1);
    grid1->addWidget(BoldLabel("lblSelect", QStringLiteral("Please select the panel orientation and theme for the new "
                                                           "configuration.")),
                     0, 0, 1, 2);
    auto* orientation = new QGroupBox(QStringLiteral("Orientation"));
    orientation->setObjectName(QStringLiteral("GroupOrientationBox"));
    orientation->setToolTip(QStringLiteral("Select the orientation of the touch panel."));
    auto* orientationLayout = new QVBoxLayout(orientation);
    optPortrait = new QRadioButton(QStringLiteral("Portrait"));
    optPortrait->setObjectName(QStringLiteral("optPortrait"));
    optLandscape = new QRadioButton(QStringLiteral("Landscape"));
    optLandscape->setObjectName(QStringLiteral("optLandscape"));
    orientationLayout->addWidget(optPortrait);
    orientationLayout->addWidget(optLandscape);
    // Ids 0 and 1 follow the radio order; portrait is checked by default.
    GroupOrientation = new QButtonGroup(this);
    GroupOrientation->setObjectName(QStringLiteral("GroupOrientation"));
    GroupOrientation->addButton(optPortrait, 0);
    GroupOrientation->addButton(optLandscape, 1);
    optPortrait->setChecked(true);
    grid1->addWidget(orientation, 1, 0);
    auto* themeBox = new QVBoxLayout;
    themeBox->addWidget(new QLabel(QStringLiteral("Theme")));
    cmbTheme = new TThemeCombo;
    cmbTheme->setObjectName(QStringLiteral("cmbTheme"));
    cmbTheme->setToolTip(QStringLiteral("Theme selection"));
    QFont larger = cmbTheme->font();
    // The theme combo's font is made a quarter larger, e.g. 8 pt becomes 10 pt.
    larger.setPointSizeF(larger.pointSizeF() * 1.25);
    cmbTheme->setFont(larger);
    themeBox->addWidget(cmbTheme);
    themeBox->addWidget(new QLabel(QStringLiteral("Preview")));
    auto* previewFrame = new QFrame;
    previewFrame->setObjectName(QStringLiteral("ScrollBoxPreview"));
    previewFrame->setFrameShape(QFrame::StyledPanel);
    // Auto-fill with a white Window colour paints a white field behind the preview.
    previewFrame->setAutoFillBackground(true);
    QPalette white = previewFrame->palette();
    white.setColor(QPalette::Window, Qt::white);
    previewFrame->setPalette(white);
    auto* previewLayout = new QHBoxLayout(previewFrame);
    ImagePreview = new QLabel;
    ImagePreview->setObjectName(QStringLiteral("ImagePreview"));
    ImagePreview->setAlignment(Qt::AlignCenter);
    // A fixed size means ImagePreview->size() is already valid when UpdatePreview runs before the
    // dialog is shown; PreviewSize returns an empty size for a box with a zero side.
    ImagePreview->setFixedSize(PreviewBox);
    previewLayout->addWidget(ImagePreview);
    lblNoThemes = new QLabel;
    lblNoThemes->setObjectName(QStringLiteral("lblNoThemes"));
    lblNoThemes->setWordWrap(true);
    // The message takes the preview's width, so swapping one for the other keeps the page's
    // layout.
    lblNoThemes->setFixedWidth(PreviewBox.width());
    lblNoThemes->hide();
    previewLayout->addWidget(lblNoThemes);
    themeBox->addWidget(previewFrame);
    grid1->addLayout(themeBox, 1, 1);
    grid1->setColumnStretch(1, 1);
    grid1->setRowStretch(2, 1);
    const TAssistantButtonRow buttons1 = MakeAssistantButtonRow(true);
    btnBackDummy = buttons1.Back;
    btnNext = buttons1.Forward;
    btnCancel1 = buttons1.Cancel;
    grid1->addLayout(buttons1.Row, 3, 0, 1, 2);
    Notebook->addWidget(page1);

    auto* page2 = new QWidget;
    auto* box2 = new QVBoxLayout(page2);
    box2->addWidget(BoldLabel("lblFinish",
                              QStringLiteral("The basic set up steps have been completed. Please click \"Finish\" to "
                                             "continue using the designer. Devices can be added to the configuration "
                                             "by dragging them from the database tree and dropping them into the "
                                             "designer.")));
    box2->addStretch();
    const TAssistantButtonRow buttons2 = MakeAssistantButtonRow(false);
    btnBack = buttons2.Back;
    btnFinish = buttons2.Forward;
    btnCancel2 = buttons2.Cancel;
    box2->addLayout(buttons2.Row);
    Notebook->addWidget(page2);

    using platform::Guard;
    // idClicked comes only from clicks, so the setChecked calls in the constructor and in
    // SetupConfiguration do not run GroupOrientationClick.
    connect(GroupOrientation, &QButtonGroup::idClicked, this, Guard([this] { GroupOrientationClick(); }));
    connect(cmbTheme, &QComboBox::currentIndexChanged, this, Guard([this] { cmbThemeChange(); }));
    connect(btnNext, &QPushButton::clicked, this, Guard([this] { btnNextClick(); }));
    connect(btnBack, &QPushButton::clicked, this, Guard([this] { btnBackClick(); }));
    // Finish only accepts; the configuration is changed after RunModal returns in
    // SetupConfiguration.
    connect(btnFinish, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel1, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCancel2, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmNewTPConfig::~TfrmNewTPConfig() = default;

bool TfrmNewTPConfig::SetupConfiguration(TTouchPanel* TouchPanel) {
    if (!TouchPanel) return false;
    Notebook->setCurrentIndex(0);
    // Runs on every return, early ones included, so ScratchConfiguration is null whenever no run
    // is in progress.
    const auto done = qScopeGuard([this] {
        ClearThemes();
        mTouchPanel.reset();
        ImagePreview->clear();
    });
    bool result = false;
    {
        // What the choices do to the scratch configuration is no step of the
        // user's: nothing to undo shows behind the assistant.
        TUndoSuspension scratchOnly;
        // The scratch panel comes from the target's class with no parent and is owned by
        // mTouchPanel; a class that does not create a TTouchPanel ends the run with false.
        mTouchPanel.reset(qobject_cast<TTouchPanel*>(TouchPanel->GetClass()->Create(nullptr)));
        if (!mTouchPanel) return false;
        mTouchPanel->Clear();
        // Portrait is checked again for each run, without emitting idClicked.
        optPortrait->setChecked(true);
        FillThemes();
        CentreOnMainWindow(this);
        // The undo suspension covers the whole modal run and ends before the real panel is changed
        // below.
        result = platform::RunModal(*this) == QDialog::Accepted;
    }
    if (!result) return false;
    // Read before the scope guard empties the combo on return.
    TTheme* theme = GetSelectedTheme();
    // The rotation is copied only when both panels' settings are TPNCSettings; otherwise the real
    // panel keeps its own.
    if (auto* settings = qobject_cast<TPNCSettings*>(TouchPanel->GetSettings()))
        if (auto* scratch = qobject_cast<TPNCSettings*>(mTouchPanel->GetSettings()))
            settings->SetRotation(scratch->GetRotation());
    // UpdatePreview wrote the selected theme's name to the scratch panel.
    TouchPanel->SetThemeName(mTouchPanel->GetThemeName());
    // The background is added only when the home page is a TTouchPanelPage and a theme is
    // selected.
    if (auto* home = qobject_cast<TTouchPanelPage*>(TouchPanel->GetHomePage()); home && theme)
        AddBackground(home, theme->GetBackground());
    return true;
}

void TfrmNewTPConfig::FillThemes() {
    TWaitCursor wait;
    ClearThemes();
    for (std::unique_ptr<TTheme>& theme : CollectThemes(mTouchPanel.get())) cmbTheme->AddTheme(std::move(theme));
    // With themes, the first is selected with signals blocked and UpdatePreview runs once
    // directly.
    if (cmbTheme->count() > 0) {
        {
            const QSignalBlocker blocker(cmbTheme);
            cmbTheme->setCurrentIndex(0);
        }
        UpdatePreview();
        lblNoThemes->hide();
        ImagePreview->show();
    } else {
        // No themes: Next is disabled and the explanation replaces the preview; changing the
        // orientation refills the list and may bring themes back.
        btnNext->setEnabled(false);
        ImagePreview->hide();
        lblNoThemes->setText(NoThemesText(mTouchPanel.get()));
        lblNoThemes->show();
    }
}

void TfrmNewTPConfig::ClearThemes() {
    cmbTheme->ClearThemes();
    ImagePreview->clear();
}

TTheme* TfrmNewTPConfig::GetSelectedTheme() const { return cmbTheme->SelectedTheme(); }

void TfrmNewTPConfig::UpdatePreview() {
    TTheme* theme = GetSelectedTheme();
    if (!theme) {
        btnNext->setEnabled(false);
        return;
    }
    // The choice goes to the scratch panel only; SetupConfiguration copies it on Finish.
    if (mTouchPanel) mTouchPanel->SetThemeName(theme->GetName());
    // The 240 x 180 box and an 800 x 480 background give a 240 x 144 picture (scale 0.3, the
    // smaller of 0.3 and 0.375).
    const QImage preview = ConfigurationPreview(theme, ImagePreview->size());
    // A null picture, from a theme without background or an empty size, clears the label; Next is
    // still enabled.
    if (preview.isNull())
        ImagePreview->clear();
    else
        ImagePreview->setPixmap(QPixmap::fromImage(preview));
    btnNext->setEnabled(true);
}

void TfrmNewTPConfig::GroupOrientationClick() {
    if (mTouchPanel)
        if (auto* settings = qobject_cast<TPNCSettings*>(mTouchPanel->GetSettings()))
            settings->SetRotation(optLandscape->isChecked() ? TPNCSettings::Rotation90 : TPNCSettings::Rotation0);
    // Themes are collected again for the rotated scratch panel, which also resets the selection to
    // the first theme.
    FillThemes();
}

void TfrmNewTPConfig::cmbThemeChange() { UpdatePreview(); }

void TfrmNewTPConfig::btnNextClick() { Notebook->setCurrentIndex(1); }

void TfrmNewTPConfig::btnBackClick() { Notebook->setCurrentIndex(0); }

void TfrmNewTPConfig::paintEvent(QPaintEvent*) { PaintAssistantBackground(this, "TfrmNewTPConfig.FormPaint"); }

void RegisterNewConfigurationAssistant() {
    // Adds this dialog's factory to the shared forms.
    RegisterSharedForm([](QWidget* owner) -> QWidget* { return new TfrmNewTPConfig(owner); });
}

} // namespace zdm
