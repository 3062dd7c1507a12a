/*
 * Builds the property frames of the two clock applets in code on top of the general applet frames.
 * A shared option block of four check boxes and an editable date-format combo is placed in the
 * base frame's grid. ShowProperties fills the controls under the mUpdating counter, and the
 * handlers write to the applet only while that counter is zero. Only the colour-keypad frame adds
 * a date font list drawn from the panel's fonts, ending in a "<New font>" entry that creates and
 * edits a font at once.
 */
#include "plugins/core/ClockAppProperties.h"

#include "model/Exceptions.h"
#include "panelkit/TouchPanel.h"
#include "platform/MessageBox.h"
#include "plugins/core/ClockApplets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScopedValueRollback>
#include <QToolButton>

namespace {

const char* const DateFormatHint =
    "Date format. yy or yyyy = year (2 or 4 digit), m or mm = month (1-2 digits or 2 digit), d or dd = day (1-2 "
    "digits or 2 digit), w = weekday.";
// These presets fill the editable date-format combo; the user may still type any other format.
const char* const DateFormats[] = {"w dd/mm/yyyy", "w dd/mm/yy", "w d/mm/yy", "w d/m/yy", "d/m/yy"};
const char* const NewFontEntry = "<New font>";

QCheckBox* MakeOption(QWidget* Parent, const char* Name, const char* Caption, const char* Hint) {
    auto* box = new QCheckBox(QString::fromLatin1(Caption), Parent);
    box->setObjectName(QString::fromLatin1(Name));
    box->setToolTip(QString::fromLatin1(Hint));
    return box;
}

QGridLayout* GridOf(QGroupBox* Box) {
    return qobject_cast<QGridLayout*>(Box->layout());
}

template <class T> T* CheckedClock(TTouchPanelApplet* Applet) {
    // Unlike a wrong class, a missing applet is no error here: callers get null and do nothing.
    if (!Applet) return nullptr;
    if (auto* clock = qobject_cast<T*>(Applet)) return clock;
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no %2")
                            .arg(QString::fromLatin1(Applet->metaObject()->className()),
                                 QString::fromLatin1(T::staticMetaObject.className())));
}

// The options and the date format from the applet (no handler runs).
template <class T> void ShowOptions(const TClockOptionControls& Options, const T& Clock) {
    Options.optDisplaySeconds->setChecked(Clock.GetDisplaySeconds());
    Options.opt24HourTime->setChecked(Clock.GetHour24());
    Options.optDisplayDate->setChecked(Clock.GetDisplayDate());
    Options.optScreenSaver->setChecked(Clock.GetScreenSave());
    Options.cmbDateFormat->setEditText(Clock.GetDateFormat());
    // The format combo follows the date check box just set, so a hidden date leaves its format
    // uneditable.
    Options.cmbDateFormat->setEnabled(Options.optDisplayDate->isChecked());
}

// Connects the options' user events to the frame's handlers.
template <class F> void ConnectOptions(F* Frame, const TClockOptionControls& Options) {
    // The boxes' clicked fires only for user action, not for setChecked in ShowOptions. The
    // combo's editTextChanged also fires for setEditText, so its handlers rely on mUpdating.
    QObject::connect(Options.optDisplaySeconds, &QCheckBox::clicked, Frame,
                     platform::Guard(Frame, &F::optDisplaySecondsClick));
    QObject::connect(Options.opt24HourTime, &QCheckBox::clicked, Frame, platform::Guard(Frame, &F::opt24HourTimeClick));
    QObject::connect(Options.optDisplayDate, &QCheckBox::clicked, Frame, platform::Guard(Frame, &F::optDisplayDateClick));
    QObject::connect(Options.optScreenSaver, &QCheckBox::clicked, Frame, platform::Guard(Frame, &F::optScreenSaverClick));
    QObject::connect(Options.cmbDateFormat, &QComboBox::editTextChanged, Frame,
                     platform::Guard(Frame, &F::cmbDateFormatChange));
}

} // namespace

void TClockOptionControls::Create(QWidget* Parent, QGridLayout* Grid, int Row) {
    optDisplaySeconds = MakeOption(Parent, "optDisplaySeconds", "Display seconds",
                                   "Display the seconds component in the time.");
    opt24HourTime = MakeOption(Parent, "opt24HourTime", "24 hour time",
                               "Selects 24 hour time or 12 hour time with a.m. and p.m.");
    optDisplayDate = MakeOption(Parent, "optDisplayDate", "Display date", "Displays the date");
    optScreenSaver = MakeOption(Parent, "optScreenSaver", "Screen saver mode",
                                "Periodically moves around the time to reduce display burn.");
    lblDateFormat = new QLabel(QStringLiteral("Date format"), Parent);
    lblDateFormat->setObjectName(QStringLiteral("lblDateFormat"));
    cmbDateFormat = new QComboBox(Parent);
    cmbDateFormat->setObjectName(QStringLiteral("cmbDateFormat"));
    cmbDateFormat->setEditable(true);
    // A typed format stays as the edit text and is not added to the preset list.
    cmbDateFormat->setInsertPolicy(QComboBox::NoInsert);
    cmbDateFormat->setToolTip(QString::fromLatin1(DateFormatHint));
    for (const char* format : DateFormats) cmbDateFormat->addItem(QString::fromLatin1(format));
    lblDateFormat->setBuddy(cmbDateFormat);
    // Check boxes span columns 1–2 on rows Row to Row+3, and the format label and combo take row
    // Row+4. With Row 6, the format lands on row 10.
    Grid->addWidget(optDisplaySeconds, Row, 1, 1, 2);
    Grid->addWidget(opt24HourTime, Row + 1, 1, 1, 2);
    Grid->addWidget(optDisplayDate, Row + 2, 1, 1, 2);
    Grid->addWidget(optScreenSaver, Row + 3, 1, 1, 2);
    Grid->addWidget(lblDateFormat, Row + 4, 0);
    Grid->addWidget(cmbDateFormat, Row + 4, 1, 1, 2);
}

// ---- colour touch keypad ----

TFrameClockAppProperties::TFrameClockAppProperties(QWidget* Parent) : TFrameAppProperties(Parent) {
    setObjectName(QStringLiteral("FrameClockAppProperties"));
    GroupBoxProperties->setTitle(QStringLiteral("Properties (Clock)"));
    lblFont->setText(QStringLiteral("Font (time)"));
    // The device label and list are hidden, because clocks show no device choice.
    Label4->hide();
    cmbDevice->hide();
    QGridLayout* grid = GridOf(GroupBoxProperties);
    lblDateFont = new QLabel(QStringLiteral("Font (date)"), GroupBoxProperties);
    lblDateFont->setObjectName(QStringLiteral("lblDateFont"));
    cmbDateFont = new QComboBox(GroupBoxProperties);
    cmbDateFont->setObjectName(QStringLiteral("cmbDateFont"));
    cmbDateFont->setToolTip(QStringLiteral("Font selection"));
    lblDateFont->setBuddy(cmbDateFont);
    btnDateFont = new QToolButton(GroupBoxProperties);
    btnDateFont->setObjectName(QStringLiteral("btnDateFont"));
    btnDateFont->setText(QStringLiteral("..."));
    btnDateFont->setToolTip(QStringLiteral("Modify font properties."));
    // The date font takes row 5, so the option block starts at row 6.
    grid->addWidget(lblDateFont, 5, 0);
    grid->addWidget(cmbDateFont, 5, 1);
    grid->addWidget(btnDateFont, 5, 2);
    mOptions.Create(GroupBoxProperties, grid, 6);

    connect(cmbDateFont, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TFrameClockAppProperties::cmbDateFontChange));
    connect(btnDateFont, &QToolButton::clicked, this, platform::Guard(this, &TFrameClockAppProperties::btnDateFontClick));
    ConnectOptions(this, mOptions);
}

TClockApplet* TFrameClockAppProperties::GetClockApplet() const {
    return CheckedClock<TClockApplet>(GetApplet());
}

void TFrameClockAppProperties::ShowProperties() {
    // The counter is raised and restored on every exit, including exceptions. Nested calls, such
    // as the two in cmbDateFontChange, keep it above zero until the outermost call ends.
    QScopedValueRollback<int> updating(mUpdating, mUpdating + 1);
    TFrameAppProperties::ShowProperties();
    TClockApplet* applet = GetClockApplet();
    if (!applet) return;
    ShowOptions(mOptions, *applet);
    EnableDateControls(mOptions.optDisplayDate->isChecked());
    // Clearing and refilling the list fires currentIndexChanged, which cmbDateFontChange ignores
    // while mUpdating is set.
    cmbDateFont->clear();
    int selected = -1;
    if (TTouchPanel* panel = GetTouchPanel()) {
        const TTouchPanelFont* dateFont = applet->GetDateFont().Get();
        for (int i = 0; i < panel->GetFontCount(); ++i) {
            cmbDateFont->addItem(panel->GetFont(i)->GetListName());
            if (panel->GetFont(i) == dateFont) selected = i;
        }
    }
    cmbDateFont->addItem(QString::fromLatin1(NewFontEntry));
    // With 3 fonts and the date font second, index 1 is selected and "<New font>" sits at index 3.
    // A date font not on the panel, or none, gives −1, leaving no entry selected.
    cmbDateFont->setCurrentIndex(selected);
}

void TFrameClockAppProperties::EnableDateControls(bool Enabled) {
    mOptions.cmbDateFormat->setEnabled(Enabled);
    cmbDateFont->setEnabled(Enabled);
    btnDateFont->setEnabled(Enabled);
    lblDateFont->setEnabled(Enabled);
}

void TFrameClockAppProperties::cmbDateFontChange(int Index) {
    TClockApplet* applet = GetClockApplet();
    TTouchPanel* panel = GetTouchPanel();
    // Index −1, from an emptied or unselected list, changes nothing.
    if (mUpdating || !applet || !panel || Index < 0) return;
    // An index equal to the font count is the trailing "<New font>" entry.
    if (Index < panel->GetFontCount()) {
        applet->SetDateFont(panel->GetFont(Index));
        return;
    }
    // "<New font>": a new font of the panel becomes the date font and is edited at once.
    TTouchPanelFont* font = panel->AddNewFont(nullptr, false);
    applet->SetDateFont(font);
    // The lists are refilled so that the new font is listed and selected while it is configured,
    // then refilled again so that changes from ConfigureFont appear.
    ShowProperties();
    ConfigureFont(font);
    ShowProperties();
}

void TFrameClockAppProperties::btnDateFontClick() {
    TClockApplet* applet = GetClockApplet();
    if (!applet) return;
    // Without a date font there is nothing to configure, and the button does nothing.
    if (TTouchPanelFont* font = applet->GetDateFont().Get()) ConfigureFont(font);
}

void TFrameClockAppProperties::optDisplaySecondsClick(bool Checked) {
    if (TClockApplet* applet = GetClockApplet(); applet && !mUpdating) applet->SetDisplaySeconds(Checked);
}

void TFrameClockAppProperties::opt24HourTimeClick(bool Checked) {
    if (TClockApplet* applet = GetClockApplet(); applet && !mUpdating) applet->SetHour24(Checked);
}

void TFrameClockAppProperties::optDisplayDateClick(bool Checked) {
    if (TClockApplet* applet = GetClockApplet(); applet && !mUpdating) applet->SetDisplayDate(Checked);
    // The date controls follow the box even while updating or without an applet, so they always
    // match its state.
    EnableDateControls(Checked);
}

void TFrameClockAppProperties::optScreenSaverClick(bool Checked) {
    if (TClockApplet* applet = GetClockApplet(); applet && !mUpdating) applet->SetScreenSave(Checked);
}

void TFrameClockAppProperties::cmbDateFormatChange(const QString& Text) {
    if (TClockApplet* applet = GetClockApplet(); applet && !mUpdating) applet->SetDateFormat(Text);
}

// ---- display keypad ----

TFrameClockPNDAppProperties::TFrameClockPNDAppProperties(QWidget* Parent) : TFrameAppPropertiesPND(Parent) {
    setObjectName(QStringLiteral("FrameClockPNDAppProperties"));
    Label4->hide();
    cmbDevice->hide();
    // The display-keypad frame has no date font row, so the option block starts at row 5.
    mOptions.Create(GroupBoxProperties, GridOf(GroupBoxProperties), 5);
    ConnectOptions(this, mOptions);
}

TClockPNDApplet* TFrameClockPNDAppProperties::GetClockApplet() const {
    return CheckedClock<TClockPNDApplet>(GetApplet());
}

void TFrameClockPNDAppProperties::ShowProperties() {
    QScopedValueRollback<int> updating(mUpdating, mUpdating + 1);
    TFrameAppPropertiesPND::ShowProperties();
    if (TClockPNDApplet* applet = GetClockApplet()) ShowOptions(mOptions, *applet);
}

void TFrameClockPNDAppProperties::optDisplaySecondsClick(bool Checked) {
    if (TClockPNDApplet* applet = GetClockApplet(); applet && !mUpdating) applet->SetDisplaySeconds(Checked);
}

void TFrameClockPNDAppProperties::opt24HourTimeClick(bool Checked) {
    if (TClockPNDApplet* applet = GetClockApplet(); applet && !mUpdating) applet->SetHour24(Checked);
}

void TFrameClockPNDAppProperties::optDisplayDateClick(bool Checked) {
    if (TClockPNDApplet* applet = GetClockApplet(); applet && !mUpdating) applet->SetDisplayDate(Checked);
    // This frame has only the format combo to toggle, having no date font controls.
    mOptions.cmbDateFormat->setEnabled(Checked);
}

void TFrameClockPNDAppProperties::optScreenSaverClick(bool Checked) {
    if (TClockPNDApplet* applet = GetClockApplet(); applet && !mUpdating) applet->SetScreenSave(Checked);
}

void TFrameClockPNDAppProperties::cmbDateFormatChange(const QString& Text) {
    if (TClockPNDApplet* applet = GetClockApplet(); applet && !mUpdating) applet->SetDateFormat(Text);
}
