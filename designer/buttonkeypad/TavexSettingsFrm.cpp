/*
 * Builds the Tavex settings dialog and moves values between it and the keypad of the main window's
 * current designer. FormShow runs on every show: it picks that designer's tPNB, loads zone, zone
 * type, LED and backlight levels and bank sources, then applies the zone rules; without such a
 * keypad the radio buttons and source lists stay disabled. cmbZoneChange and optZoneTypeClick
 * re-evaluate ZoneControls whenever zone or type changes. btnOKClick writes everything back,
 * clears or sets up the VX keys for the chosen type and accepts. Track bars show levels inverted:
 * position 0 is the highest level.
 */
#include "designer/buttonkeypad/TavexSettingsFrm.h"

#include "designer/buttonkeypad/PNBDesignerRules.h"
#include "designer/mainwindow/MainForm.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace zdm {

namespace {

// A vertical track bar with its top position 0 and a label per position.
QSlider* AddTrackBar(QGridLayout* Grid, int Column, const char* Name, const QString& Caption,
                     const QStringList& Positions, const QString& Hint) {
    auto* caption = new QLabel(Caption);
    Grid->addWidget(caption, 0, Column * 2, 1, 2, Qt::AlignHCenter);
    auto* bar = new QSlider(Qt::Vertical);
    bar->setObjectName(QString::fromLatin1(Name));
    // One position per label: three labels give the range 0 to 2.
    bar->setRange(0, int(Positions.size()) - 1);
    bar->setInvertedAppearance(true); // position 0 at the top
    // Inverting the controls too makes the wheel and arrow keys move the handle the way the
    // inverted bar looks.
    bar->setInvertedControls(true);
    bar->setTickPosition(QSlider::TicksLeft);
    bar->setPageStep(1);
    bar->setToolTip(Hint);
    // 22 pixels per position matches each label's fixed height, lining labels up with positions:
    // four positions give 88 pixels.
    bar->setFixedHeight(int(Positions.size()) * 22);
    Grid->addWidget(bar, 1, Column * 2, Qt::AlignRight);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(0);
    for (const QString& p : Positions) {
        auto* l = new QLabel(p);
        l->setFixedHeight(22);
        labels->addWidget(l);
    }
    labels->addStretch();
    Grid->addLayout(labels, 1, Column * 2 + 1, Qt::AlignTop);
    return bar;
}

} // namespace

TfrmTavexSettings::TfrmTavexSettings(QWidget* Owner) : QDialog(Owner) {
    setObjectName(QStringLiteral("frmTavexSettings"));
    setWindowTitle(QStringLiteral("Tavex settings"));
    auto* box = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    box->addLayout(top);

    auto* zone = new QGroupBox(QStringLiteral("Zone"));
    auto* zoneBox = new QVBoxLayout(zone);
    cmbZone = new QComboBox;
    cmbZone->setObjectName(QStringLiteral("cmbZone"));
    cmbZone->setToolTip(QStringLiteral("The zone to be controlled by the keypad."));
    cmbZone->setMaxVisibleItems(15);
    // Item 0 means no zone and item n+1 is zone n, so btnOKClick turns item back into zone by
    // subtracting one.
    cmbZone->addItem(QStringLiteral("(not used)"));
    for (int z = 0; z <= 95; ++z)
        cmbZone->addItem(QString::number(z));
    zoneBox->addWidget(cmbZone);
    const auto radio = [&](const char* name, const QString& caption) {
        auto* r = new QRadioButton(caption);
        r->setObjectName(QString::fromLatin1(name));
        zoneBox->addWidget(r);
        // Every radio button re-runs the bank 0 rule on click.
        connect(r, &QRadioButton::clicked, this, platform::Guard(this, &TfrmTavexSettings::optZoneTypeClick));
        return r;
    };
    optAmpZone = radio("optAmpZone", QStringLiteral("Amplifier"));
    optPreampZone = radio("optPreampZone", QStringLiteral("Preamplifier"));
    optAmpPreampZone = radio("optAmpPreampZone", QStringLiteral("Amp/Preamp"));
    optAmpZone->setToolTip(QStringLiteral("When selected, the keypad will control an amplifier.\r\n"
                                          "Keys will be programmed with amplifier commands."));
    optPreampZone->setToolTip(QStringLiteral("When selected, the keypad will control a preamplifier.\r\n"
                                             "Keys will be programmed with preamplifier commands."));
    optAmpPreampZone->setToolTip(
        QStringLiteral("When selected, the keypad can switch between controlling\r\n"
                       "an amplifier and a preamplifier by pressing bank key 6.\r\n\r\n"
                       "The Tavex keys are reserved in this mode so the keypad \r\n"
                       "can generate the appropriate commands."));
    zoneBox->addStretch();
    top->addWidget(zone);
    connect(cmbZone, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TfrmTavexSettings::cmbZoneChange));

    auto* leds = new QGroupBox(QStringLiteral("LED Brightness"));
    auto* ledGrid = new QGridLayout(leds);
    ctrlSourceLEDBrightness =
        AddTrackBar(ledGrid, 0, "ctrlSourceLEDBrightness", QStringLiteral("Source"),
                    {QStringLiteral("100%"), QStringLiteral("50%"), QStringLiteral("25%")},
                    QStringLiteral("Sets the brightness of the source LEDs on the keypad"));
    ctrlVolumeLEDBrightness =
        AddTrackBar(ledGrid, 1, "ctrlVolumeLEDBrightness", QStringLiteral("Volume"),
                    {QStringLiteral("100%"), QStringLiteral("50%"), QStringLiteral("Disable")},
                    QStringLiteral("Disables or sets the brightness of the volume LED on the keypad"));
    ctrlBacklightBrightness = AddTrackBar(
        ledGrid, 2, "ctrlBacklightBrightness", QStringLiteral("Backlighting"),
        {QStringLiteral("100%"), QStringLiteral("50%"), QStringLiteral("25%"), QStringLiteral("Disable")},
        QStringLiteral("Disables or sets the brightness of the backlighting on the keypad"));
    chkBacklightContinuous = new QCheckBox(QStringLiteral("Backlighting continuous"));
    chkBacklightContinuous->setObjectName(QStringLiteral("chkBacklightContinuous"));
    chkBacklightContinuous->setToolTip(QStringLiteral("Sets backlighting to continuous mode"));
    chkIRreceiver = new QCheckBox(QStringLiteral("IR receiver enable"));
    chkIRreceiver->setObjectName(QStringLiteral("chkIRreceiver"));
    chkIRreceiver->setToolTip(QStringLiteral("Enables the IR receiver on the keypad"));
    // The check boxes span all six columns, two per track bar (bar and labels).
    ledGrid->addWidget(chkBacklightContinuous, 2, 0, 1, 6);
    ledGrid->addWidget(chkIRreceiver, 3, 0, 1, 6);
    top->addWidget(leds);

    auto* sources = new QGroupBox(QStringLiteral("Keypad Bank - Source Assignments"));
    auto* sourceGrid = new QGridLayout(sources);
    // Banks are laid out from the highest index down, and the shown number is PNBBankCount minus
    // the index: were there six banks, index 5 would be row 0 and "Bank 1".
    for (int bank = PNBBankCount - 1; bank >= 0; --bank) {
        auto* list = new QComboBox;
        list->setObjectName(QStringLiteral("cmbSource%1").arg(bank));
        list->setMaxVisibleItems(9);
        list->setToolTip(QStringLiteral("Bank %1 source").arg(PNBBankCount - bank));
        FillSources(list, SourceUnknown);
        const int row = PNBBankCount - 1 - bank;
        sourceGrid->addWidget(new QLabel(QStringLiteral("Bank %1").arg(PNBBankCount - bank)), row, 0);
        sourceGrid->addWidget(list, row, 1);
        cmbSource[size_t(bank)] = list;
    }
    box->addWidget(sources);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    box->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, platform::Guard(this, &TfrmTavexSettings::btnOKClick));
    // Escape rejects as well (QDialog's own handling).
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmTavexSettings::FillSources(QComboBox* List, TSource Selected) {
    // No signals are emitted while the list is cleared and refilled.
    const QSignalBlocker block(List);
    List->clear();
    // Item 0 stands for no source and carries SourceUnknown; the rest follow SortedSources, each
    // tagged with its source value.
    List->addItem(QStringLiteral("(none)"), int(SourceUnknown));
    for (TSource s : SortedSources)
        List->addItem(SourceNames[size_t(s)], int(s));
    // A source missing from the list makes findData return -1, which falls back to item 0.
    const int index = Selected == SourceUnknown ? 0 : List->findData(int(Selected));
    List->setCurrentIndex(std::max(0, index));
}

TSource TfrmTavexSettings::SelectedSource(const QComboBox* List) {
    // Item 0 and an empty list (index -1) both read as SourceUnknown.
    return List->currentIndex() > 0 ? TSource(List->currentData().toInt()) : SourceUnknown;
}

void TfrmTavexSettings::showEvent(QShowEvent* event) {
    // Values are reloaded on every show, not only the first.
    platform::Guarded([this] { FormShow(); });
    QDialog::showEvent(event);
}

void TfrmTavexSettings::FormShow() {
    // Lists, zone and radio buttons start disabled or reset, with the zone change signal blocked,
    // before any keypad is looked at.
    for (QComboBox* list : cmbSource)
        list->setEnabled(false);
    if (TfrmMain::frmMain && TfrmMain::frmMain->CurrentDesigner())
        mKeypad = qobject_cast<tPNB*>(TfrmMain::frmMain->CurrentDesigner()->GetKeypad());
    {
        const QSignalBlocker block(cmbZone);
        cmbZone->setCurrentIndex(0);
    }
    optAmpZone->setEnabled(false);
    optPreampZone->setEnabled(false);
    optAmpPreampZone->setEnabled(false);
    if (!mKeypad) return;
    tPNB& doc = *mKeypad;
    {
        const QSignalBlocker block(cmbZone);
        // Zone n selects item n+1, clamped to the list: zone -1 gives item 0, a zone above 95
        // gives the last item.
        cmbZone->setCurrentIndex(std::clamp(doc.GetZone() + 1, 0, cmbZone->count() - 1));
    }
    // The radio button of the stored type first, so that the zone rules see it.
    switch (doc.GetZoneType()) {
    case PreampZone:
        optPreampZone->setChecked(true);
        break;
    case BothZones:
        optAmpPreampZone->setChecked(true);
        break;
    default:
        optAmpZone->setChecked(true);
        break;
    }
    // Both rule handlers are called directly because the zone was set with signals blocked and
    // setChecked emits no clicked signal.
    cmbZoneChange();
    optZoneTypeClick();
    // A stored level L shows at position maximum minus L: source level 2 on a 0..2 bar shows at
    // position 0, the top ("100%").
    ctrlSourceLEDBrightness->setValue(ctrlSourceLEDBrightness->maximum() - doc.GetSourceLEDBrightness());
    ctrlVolumeLEDBrightness->setValue(ctrlVolumeLEDBrightness->maximum() - doc.GetVolumeLEDBrightness());
    ctrlBacklightBrightness->setValue(ctrlBacklightBrightness->maximum() - doc.GetBacklightBrightness());
    chkBacklightContinuous->setChecked(doc.GetBacklightContinuous());
    chkIRreceiver->setChecked(doc.GetIRReceiverEnable());
    // Sources load after cmbZoneChange, since that call refills each list with whatever it held
    // before.
    for (int bank = 0; bank < PNBBankCount; ++bank)
        FillSources(cmbSource[size_t(bank)], doc.GetBankSourceAssignment(bank));
}

void TfrmTavexSettings::cmbZoneChange() {
    // The rules are evaluated twice: the first result may force Amplifier, which changes the
    // Amp/Preamp state the second result depends on.
    const TZoneControls c = ZoneControls(cmbZone->currentIndex(), optAmpPreampZone->isChecked());
    optAmpZone->setEnabled(c.RadiosEnabled);
    optPreampZone->setEnabled(c.RadiosEnabled);
    optAmpPreampZone->setEnabled(c.RadiosEnabled);
    if (c.ForceAmplifier) optAmpZone->setChecked(true);
    const TZoneControls after = ZoneControls(cmbZone->currentIndex(), optAmpPreampZone->isChecked());
    for (int bank = 0; bank < PNBBankCount; ++bank) {
        QComboBox* list = cmbSource[size_t(bank)];
        // Each list is refilled keeping its current choice; bank 0 follows its own enable rule.
        const TSource remembered = SelectedSource(list);
        list->setEnabled(bank == 0 ? after.Bank0SourceEnabled : after.SourcesEnabled);
        FillSources(list, remembered);
    }
}

void TfrmTavexSettings::optZoneTypeClick() {
    // Only bank 0's enabled state depends on the zone type here.
    cmbSource[0]->setEnabled(
        ZoneControls(cmbZone->currentIndex(), optAmpPreampZone->isChecked()).Bank0SourceEnabled);
}

void TfrmTavexSettings::btnOKClick() {
    if (mKeypad) {
        tPNB& doc = *mKeypad;
        const int item = cmbZone->currentIndex();
        // Item 0 gives zone -1, meaning no zone.
        const TOptionalZone zone = item - 1;
        doc.SetZone(zone);
        const tKeypadZoneType type =
            ZoneTypeOnOK(item, optAmpPreampZone->isChecked(), optPreampZone->isChecked());
        doc.SetZoneType(type);
        // Positions turn back into levels: position 0 stores 2 on the three-step bars and 3 on the
        // four-step backlight bar.
        doc.SetSourceLEDBrightness(uint8_t(2 - ctrlSourceLEDBrightness->value()));
        doc.SetVolumeLEDBrightness(uint8_t(2 - ctrlVolumeLEDBrightness->value()));
        doc.SetBacklightBrightness(uint8_t(3 - ctrlBacklightBrightness->value()));
        doc.SetIRReceiverEnable(chkIRreceiver->isChecked());
        doc.SetBacklightContinuous(chkBacklightContinuous->isChecked());
        for (int bank = 0; bank < PNBBankCount; ++bank)
            doc.SetBankSourceAssignment(bank, SelectedSource(cmbSource[size_t(bank)]));
        // In Amp/Preamp mode bank 0 loses its source, overriding its list.
        if (optAmpPreampZone->isChecked()) doc.SetBankSourceAssignment(0, SourceUnknown);
        // Keys are set up only with a zone: Amp/Preamp clears the VX keys and moves the selection
        // off bank 0 to bank 5; the other types program the VX functions with amplifier or
        // preamplifier commands.
        if (zone >= 0) {
            if (type == BothZones) {
                doc.ClearVXKeys();
                if (doc.GetSelectedBank() == 0) doc.SetSelectedBank(5);
            } else {
                doc.SetupVXFunctions(zone, type == PreampZone ? PreampCommand : AmpCommand);
            }
        }
    }
    // The dialog is accepted even without a keypad, in which case nothing is saved.
    accept();
}

} // namespace zdm
