// The touch-panel designer window's settings panel: brightness, dimmed
// brightness and dim time (each an edit that takes any text, with its own
// up-down), the dim and undim action boxes, orientation, serial device, bus
// ID, the standard sound box, the 32 programmed-action boxes, the password
// and the class-wide defaults of new macro items; and the font editing the
// designer's frames share.
#include "designer/touchpanel/TouchPanelFrm.h"
#include "designer/touchpanel/PropertyFrameWidgets.h"
#include "designer/touchpanel/TouchPanelActionBox.h"

#include "designer/touchpanel/TouchPanelSettingsRules.h"
#include "designer/mainwindow/MainForm.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/widgets/ExtendedCharsFrm.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace zdm {

namespace {


// A coloured panel that holds one action box filling it (the box paints
// the panel's caption while it is empty).
class TActionBoxPanel : public QFrame {
public:
    TActionBoxPanel(const QString& Name, const QString& Caption, QRgb Colour, const QString& Hint,
                    QWidget* Parent)
        : QFrame(Parent) {
        setObjectName(Name);
        setProperty("Caption", Caption);
        setToolTip(Hint);
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(Colour));
        setPalette(colours);
        setFixedHeight(2 * fontMetrics().height() + 6);
    }

    // The action box filling the panel; Index: a programmed action's.
    TActionBox* AddActionBox(TfrmTouchPanel* Designer, TActionBoxKind Kind, int Index = 0) {
        auto* box = new TActionBox(Designer, Kind, this, Index);
        box->setMinimumHeight(0);
        // The layout keeps inside the frame by itself.
        auto* fill = new QVBoxLayout(this);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(box);
        return box;
    }
};

// Leaving an edit and Enter in it (the key is swallowed) run one handler.
class TEditExitFilter : public QObject {
public:
    TEditExitFilter(QLineEdit* Edit, std::function<void()> OnExit)
        : QObject(Edit), mOnExit(std::move(OnExit)) {
        Edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::FocusOut) {
            platform::Guarded(mOnExit);
            return false;
        }
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                platform::Guarded(mOnExit);
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> mOnExit;
};

QLabel* Label(const QString& Text, const QString& Hint, QWidget* Parent) {
    auto* label = new QLabel(Text, Parent);
    label->setToolTip(Hint);
    return label;
}

QComboBox* List(const char* Name, const QStringList& Items, const QString& Hint, QWidget* Parent) {
    auto* list = new QComboBox(Parent);
    list->setObjectName(QString::fromLatin1(Name));
    list->addItems(Items);
    list->setToolTip(Hint);
    return list;
}

// An up-down's range and position, the edit beside it showing the position
// (a spin box clamps a value to the range it has, so ranges come first).
void SetUpDownRange(QSpinBox* UpDown, int Minimum, int Maximum) {
    const QSignalBlocker blocker(UpDown);
    UpDown->setRange(Minimum, Maximum);
}

void SetUpDownPosition(QSpinBox* UpDown, QLineEdit* Edit, int Position) {
    const QSignalBlocker blocker(UpDown);
    UpDown->setValue(Position);
    Edit->setText(QLocale().toString(UpDown->value()));
}

} // namespace

void TfrmTouchPanel::BuildSettingsPanel() {
    auto* body = new QWidget(PanelTouchPanelSettings);
    body->setObjectName(QStringLiteral("SettingsBody"));
    auto* columns = new QHBoxLayout(body);
    auto* left = new QVBoxLayout;
    columns->addLayout(left);

    // An edit that takes any text, with its own up-down buttons beside it.
    const auto numberEdit = [this](QGridLayout* Grid, int Row, const char* Name, const char* UpDownName,
                                   const QString& Caption, const QString& Unit, const QString& Hint,
                                   int Minimum, int Maximum, QLineEdit*& Edit, QSpinBox*& UpDown) {
        QWidget* parent = Grid->parentWidget();
        Edit = new QLineEdit(parent);
        Edit->setObjectName(QString::fromLatin1(Name));
        Edit->setToolTip(Hint);
        Edit->setFixedWidth(Edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
        UpDown = new QSpinBox(parent);
        UpDown->setObjectName(QString::fromLatin1(UpDownName));
        UpDown->setToolTip(Hint);
        UpDown->setRange(Minimum, Maximum);
        UpDown->setFocusPolicy(Qt::NoFocus);
        // Only the arrows show: the edit beside it holds the number.
        UpDown->setFixedWidth(UpDown->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 6);
        Edit->setText(QLocale().toString(UpDown->value()));
        Grid->addWidget(Label(Caption, Hint, parent), Row, 0);
        Grid->addWidget(Edit, Row, 1);
        Grid->addWidget(UpDown, Row, 2);
        if (!Unit.isEmpty()) Grid->addWidget(new QLabel(Unit, parent), Row, 3);
        // What the user types moves the up-down along, so that its arrows
        // step from the typed number.
        connect(Edit, &QLineEdit::textEdited, this,
                platform::Guard([this, UpDown](const QString& Text) {
                    if (IsUpdating()) return;
                    bool ok = false;
                    const int typed = QLocale().toInt(Text.trimmed(), &ok);
                    if (ok && typed >= UpDown->minimum() && typed <= UpDown->maximum()) {
                        const QSignalBlocker blocker(UpDown);
                        UpDown->setValue(typed);
                    }
                }));
    };
    const auto actionBox = [this](const char* PanelName, TActionBoxKind Kind, int Index, QWidget* Parent,
                                  QWidget*& Panel, QWidget*& Box) {
        const TActionBoxStyle style = ActionBoxStyle(Kind, Index);
        auto* panel = new TActionBoxPanel(QString::fromLatin1(PanelName), style.Caption, style.Colour.rgb(),
                                          style.Hint, Parent);
        Panel = panel;
        Box = panel->AddActionBox(this, Kind, Index);
    };

    // Brightness and dimming.
    auto* brightness = new QGroupBox(QStringLiteral("Brightness"), body);
    brightness->setObjectName(QStringLiteral("GroupBoxBrightness"));
    auto* grid = new QGridLayout(brightness);
    numberEdit(grid, 0, "txtBrightness", "UpDownBrightness", QStringLiteral("Brightness"),
               QStringLiteral("%"), QStringLiteral("Normal brightness in percent"), 0, 100, txtBrightness,
               UpDownBrightness);
    numberEdit(grid, 1, "txtDimBrightness", "UpDownDimBrightness", QStringLiteral("Dimmed brightness"),
               QStringLiteral("%"), QStringLiteral("Dimmed brightness in percent"), 0, 100, txtDimBrightness,
               UpDownDimBrightness);
    numberEdit(grid, 2, "txtDimTime", "UpDownDimTime", QStringLiteral("Duration"), QStringLiteral("sec"),
               QStringLiteral("Period in seconds to wait before switching to the \"dimmed brightness\""), 10,
               999, txtDimTime, UpDownDimTime);
    actionBox("PanelDimAction", abDimAction, 0, brightness, PanelDimAction, PaintBoxDimAction);
    actionBox("PanelUndimAction", abUndimAction, 0, brightness, PanelUndimAction, PaintBoxUndimAction);
    grid->addWidget(PanelDimAction, 3, 0, 1, 4);
    grid->addWidget(PanelUndimAction, 4, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    left->addWidget(brightness);

    // Orientation, serial device, bus ID.
    auto* form = new QGridLayout;
    const QString rotationHint =
        QStringLiteral("Touch panel orientation. Angles represent a clockwise rotation of the touch panel.");
    cmbRotation =
        List("cmbRotation",
             {QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"), QStringLiteral("270°")},
             rotationHint, body);
    const QString serialHint = QStringLiteral("Type of serial device connected to the PNC.");
    cmbSerialDevice = List("cmbSerialDevice",
                           {QStringLiteral("Tavex legacy"), QStringLiteral("VX-Q9 Router"),
                            QStringLiteral("Auto detect"), QStringLiteral("Disable")},
                           serialHint, body);
    const QString busHint =
        QStringLiteral("Each keypad on a single bus run must have a unique ID. Note that Q9 firmware v2.0 or "
                       "higher must be used "
                       "with this feature. Note that the VX-PNC 2.8 OLED always uses ID 1.");
    cmbBusID = List("cmbBusID", {}, busHint, body);
    for (int id = 1; id <= 7; ++id)
        cmbBusID->addItem(QString::number(id));
    form->addWidget(Label(QStringLiteral("Touch panel orientation"), rotationHint, body), 0, 0);
    form->addWidget(cmbRotation, 0, 1);
    form->addWidget(Label(QStringLiteral("Serial device"), serialHint, body), 1, 0);
    form->addWidget(cmbSerialDevice, 1, 1);
    form->addWidget(Label(QStringLiteral("Bus ID"), busHint, body), 2, 0);
    form->addWidget(cmbBusID, 2, 1);
    form->setColumnStretch(2, 1);
    left->addLayout(form);

    actionBox("PanelStandardSound", abStandardSound, 0, body, PanelStandardSound, PaintBoxStandardSound);
    left->addWidget(PanelStandardSound);
    auto* separator = new TPaintBox(body);
    separator->setObjectName(QStringLiteral("PaintBoxCoolSeparator2"));
    separator->setFixedHeight(6);
    separator->OnPaint = [this, separator](QPainter& Canvas) {
        PaintBoxCoolSeparatorPaint(separator, Canvas);
    };
    PaintBoxCoolSeparator2 = separator;
    left->addWidget(PaintBoxCoolSeparator2);

    // The password: shown as "*" for every character.
    const QString passwordHint =
        QStringLiteral("A password for protecting the configuration against unauthorized access.");
    auto* password = new QHBoxLayout;
    txtPassword = new QLineEdit(body);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setToolTip(passwordHint);
    password->addWidget(Label(QStringLiteral("Password"), passwordHint, body));
    password->addWidget(txtPassword, 1);
    left->addLayout(password);

    // Defaults of new macro items, for every panel.
    auto* macro = new QGroupBox(QStringLiteral("Macro defaults"), body);
    macro->setObjectName(QStringLiteral("GroupBoxMacroDefaults"));
    auto* macroGrid = new QGridLayout(macro);
    numberEdit(macroGrid, 0, "txtDefaultMacroItemRepeats", "UpDownDefaultMacroItemRepeats",
               QStringLiteral("Repeat"), {}, QStringLiteral("Default number of IR command repeats"), 0, 15,
               txtDefaultMacroItemRepeats, UpDownDefaultMacroItemRepeats);
    const QString delayHint = QStringLiteral("Default delay after each command");
    cmbDefaultMacroItemDelay =
        List("cmbDefaultMacroItemDelay",
             {QStringLiteral("0 ms"), QStringLiteral("10 ms"), QStringLiteral("20 ms"),
              QStringLiteral("50 ms"), QStringLiteral("100 ms"), QStringLiteral("200 ms"),
              QStringLiteral("500 ms"), QStringLiteral("1 s"), QStringLiteral("2 s")},
             delayHint, macro);
    macroGrid->addWidget(Label(QStringLiteral("Delay"), delayHint, macro), 1, 0);
    macroGrid->addWidget(cmbDefaultMacroItemDelay, 1, 1, 1, 2);
    macroGrid->setColumnStretch(3, 1);
    left->addWidget(macro);
    left->addStretch(1);

    // The programmed actions: box 1, then boxes 2 to 32 made like it, one
    // below the other (box I at I - 1 box heights), odd boxes ghost white,
    // even ones ivory, captioned with their number, tagged with their index.
    auto* right = new QVBoxLayout;
    columns->addLayout(right, 1);
    right->addWidget(new QLabel(QStringLiteral("Programmed actions"), body));
    ScrollBoxProgrammedActions = new QScrollArea(body);
    ScrollBoxProgrammedActions->setObjectName(QStringLiteral("ScrollBoxProgrammedActions"));
    ScrollBoxProgrammedActions->setWidgetResizable(true);
    ScrollBoxProgrammedActions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* boxes = new QWidget;
    boxes->setObjectName(QStringLiteral("ProgrammedActionBoxes"));
    auto* stack = new QVBoxLayout(boxes);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (int i = 1; i <= TKeypadSettings::ProgrammedActionCount; ++i) {
        QWidget* panel = nullptr;
        QWidget* box = nullptr;
        actionBox(QStringLiteral("PanelProgrammedAction%1").arg(i).toLatin1().constData(), abProgrammedAction,
                  i - 1, boxes, panel, box);
        box->setProperty("Tag", i - 1);
        stack->addWidget(panel);
        mProgrammedActionPaintBoxes[size_t(i - 1)] = box;
    }
    stack->addStretch(1);
    ScrollBoxProgrammedActions->setWidget(boxes);
    right->addWidget(ScrollBoxProgrammedActions, 1);

    // Below the header, taking the room the panel's filler had.
    body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* panelBox = static_cast<QVBoxLayout*>(PanelTouchPanelSettings->layout());
    panelBox->insertWidget(1, body, 1);
    panelBox->setStretch(panelBox->count() - 1, 0);
    if (auto* rightBox = qobject_cast<QBoxLayout*>(PanelRight->layout()))
        rightBox->setStretchFactor(PanelTouchPanelSettings, 1);

    // Handlers: user signals only.
    for (QLineEdit* edit : {txtBrightness, txtDimBrightness, txtDimTime})
        new TEditExitFilter(edit, [this, edit] { txtDimSettingExit(edit); });
    for (const auto& pair :
         {std::pair{txtBrightness, UpDownBrightness}, std::pair{txtDimBrightness, UpDownDimBrightness},
          std::pair{txtDimTime, UpDownDimTime}}) {
        QLineEdit* edit = pair.first;
        connect(pair.second, &QSpinBox::valueChanged, this,
                platform::Guard([this, edit](int Position) { UpDownDimmingClick(edit, Position); }));
    }
    connect(cmbRotation, &QComboBox::activated, this,
            platform::Guard(this, &TfrmTouchPanel::cmbRotationChange));
    connect(cmbSerialDevice, &QComboBox::activated, this,
            platform::Guard(this, &TfrmTouchPanel::cmbSerialDeviceChange));
    connect(cmbBusID, &QComboBox::activated, this, platform::Guard(this, &TfrmTouchPanel::cmbBusIDChange));
    connect(txtDefaultMacroItemRepeats, &QLineEdit::textEdited, this,
            platform::Guard(this, &TfrmTouchPanel::txtDefaultMacroItemRepeatsChange));
    connect(UpDownDefaultMacroItemRepeats, &QSpinBox::valueChanged, this,
            platform::Guard([this](int Position) {
                if (IsUpdating()) return;
                txtDefaultMacroItemRepeats->setText(QLocale().toString(Position));
                txtDefaultMacroItemRepeatsChange();
            }));
    connect(cmbDefaultMacroItemDelay, &QComboBox::activated, this,
            platform::Guard(this, &TfrmTouchPanel::cmbDefaultMacroItemDelayClick));
    connect(txtPassword, &QLineEdit::textEdited, this, platform::Guard([this] { mPasswordEdited = true; }));
    new TEditExitFilter(txtPassword, [this] { txtPasswordExit(); });
    // The main window takes a typed value over before any of its actions
    // (a save, an upload) runs.
    for (QLineEdit* edit : {txtBrightness, txtDimBrightness, txtDimTime})
        SetExitHandler(edit, [this, edit] { txtDimSettingExit(edit); });
    SetExitHandler(txtPassword, [this] { txtPasswordExit(); });
}

// --- filling ------------------------------------------------------------

void TfrmTouchPanel::ShowTouchPanelSettings() {
    TUpdating updating(this);
    SetPropertiesPanel(TouchPanelSettings);
    if (auto* settings = qobject_cast<TPNCSettings*>(GetSettings())) {
        // Ranges before positions: a spin box clamps a value to the range it has.
        SetUpDownRange(UpDownBrightness, TKeypadSettings::GetDimLimits(0), TKeypadSettings::GetDimLimits(1));
        SetUpDownRange(UpDownDimBrightness, TKeypadSettings::GetDimLimits(3),
                       TKeypadSettings::GetDimLimits(4));
        SetUpDownRange(UpDownDimTime, TKeypadSettings::GetDimLimits(6), TKeypadSettings::GetDimLimits(7));
        if (UpDownBrightness->value() != settings->GetBrightness())
            SetUpDownPosition(UpDownBrightness, txtBrightness, settings->GetBrightness());
        if (UpDownDimBrightness->value() != settings->GetDimBrightness())
            SetUpDownPosition(UpDownDimBrightness, txtDimBrightness, settings->GetDimBrightness());
        // A dim time of 0 leaves the up-down where it was.
        if (settings->GetDimTime() != 0) SetUpDownPosition(UpDownDimTime, txtDimTime, settings->GetDimTime());
        cmbRotation->setCurrentIndex(int(settings->GetRotation()));
        cmbSerialDevice->setCurrentIndex(settings->GetSerialDevice());
        cmbBusID->setCurrentIndex(settings->GetBusID() - 1);
        SetUpDownPosition(UpDownDefaultMacroItemRepeats, txtDefaultMacroItemRepeats,
                          TTouchPanel::mDefaultMacroItemRepeats);
        cmbDefaultMacroItemDelay->setCurrentIndex(TTouchPanel::mDefaultMacroItemDelay);
        SetActionHint(static_cast<TActionBox*>(PaintBoxDimAction), settings->GetOnDimAction());
        SetActionHint(static_cast<TActionBox*>(PaintBoxUndimAction), settings->GetOnUndimAction());
        SetActionHint(static_cast<TActionBox*>(PaintBoxStandardSound), settings->GetStandardButtonSound());
        // The placeholder stands for a stored hash; an edit the user filled
        // while the hash was also set keeps its text.
        if (settings->GetPasswordHash().isEmpty() != txtPassword->text().isEmpty())
            txtPassword->setText(settings->GetPasswordHash().isEmpty() ? QString() : QStringLiteral("*****"));
    }
    mPasswordEdited = false;
    for (QWidget* box : {PaintBoxStandardSound, PaintBoxDimAction, PaintBoxUndimAction})
        box->update();
    for (QWidget* box : mProgrammedActionPaintBoxes)
        box->update();
}

int TfrmTouchPanel::GetProgrammedActionIndex(const QWidget* Box) const {
    if (!Box || !qobject_cast<const TPNCSettings*>(GetSettings())) return -1;
    if (const auto* actionBox = qobject_cast<const TActionBox*>(Box))
        return actionBox->Kind() == abProgrammedAction ? actionBox->ProgrammedActionIndex() : -1;
    const auto found = std::find(mProgrammedActionPaintBoxes.begin(), mProgrammedActionPaintBoxes.end(), Box);
    return found == mProgrammedActionPaintBoxes.end() ? -1 : int(found - mProgrammedActionPaintBoxes.begin());
}

// --- handlers ------------------------------------------------------------

void TfrmTouchPanel::txtDimSettingExit(QLineEdit* Edit) {
    if (IsUpdating()) return;
    auto* settings = qobject_cast<TPNCSettings*>(GetSettings());
    if (!settings) return;
    // Not a number: the default; out of range: the nearer end. The edit then
    // shows what was stored.
    if (Edit == txtBrightness) {
        settings->SetBrightness(DimSettingValue(Edit->text(), BrightnessSetting));
        TUpdating updating(this);
        SetUpDownPosition(UpDownBrightness, txtBrightness, settings->GetBrightness());
    } else if (Edit == txtDimBrightness) {
        settings->SetDimBrightness(DimSettingValue(Edit->text(), DimBrightnessSetting));
        TUpdating updating(this);
        SetUpDownPosition(UpDownDimBrightness, txtDimBrightness, settings->GetDimBrightness());
    } else if (Edit == txtDimTime) {
        settings->SetDimTime(DimSettingValue(Edit->text(), DimTimeSetting));
        TUpdating updating(this);
        SetUpDownPosition(UpDownDimTime, txtDimTime, settings->GetDimTime());
    }
}

void TfrmTouchPanel::UpDownDimmingClick(QLineEdit* Edit, int Position) {
    if (IsUpdating()) return;
    // The up-down moves the number in its edit, which takes the focus first.
    Edit->setText(QLocale().toString(Position));
    Edit->setFocus(Qt::OtherFocusReason);
    txtDimSettingExit(Edit);
}

void TfrmTouchPanel::cmbRotationChange() {
    if (IsUpdating()) return;
    if (auto* settings = qobject_cast<TPNCSettings*>(GetSettings()))
        settings->SetRotation(cmbRotation->currentIndex());
}

void TfrmTouchPanel::cmbSerialDeviceChange() {
    if (IsUpdating()) return;
    if (auto* settings = qobject_cast<TPNCSettings*>(GetSettings()))
        settings->SetSerialDevice(cmbSerialDevice->currentIndex());
}

void TfrmTouchPanel::cmbBusIDChange() {
    if (IsUpdating()) return;
    if (auto* settings = qobject_cast<TPNCSettings*>(GetSettings()))
        settings->SetBusID(cmbBusID->currentIndex() + 1);
}

void TfrmTouchPanel::txtDefaultMacroItemRepeatsChange() {
    if (IsUpdating()) return;
    TTouchPanel::mDefaultMacroItemRepeats = TypedInteger(txtDefaultMacroItemRepeats->text(), 0);
}

void TfrmTouchPanel::cmbDefaultMacroItemDelayClick() {
    if (IsUpdating()) return;
    TTouchPanel::mDefaultMacroItemDelay = cmbDefaultMacroItemDelay->currentIndex();
}

void TfrmTouchPanel::txtPasswordExit() {
    if (IsUpdating()) return;
    auto* settings = qobject_cast<TPNCSettings*>(GetSettings());
    // Only a text the user typed is a password: the placeholder shown for a
    // stored hash, left as it is, keeps that hash. An emptied edit gives the
    // hash of the empty text, which is no password.
    if (!settings || !mPasswordEdited) return;
    mPasswordEdited = false;
    settings->SetPasswordHash(TTouchPanelSettings::CreatePasswordHash(txtPassword->text()));
}

// --- fonts ------------------------------------------------------------

bool TfrmTouchPanel::EditFont(TTouchPanelFont* Font) {
    if (!Font) return false;
    // Owned by the window while it runs, and released afterwards.
    std::unique_ptr<TfrmExtendedChars> editor(new TfrmExtendedChars(this));
    mExtendedChars = editor.get();
    return TfrmExtendedChars::EditFont(Font, *editor);
}

} // namespace zdm
