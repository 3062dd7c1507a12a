/*
 * Base of the on-screen keypad windows. It builds the shared zone and repeat-count row and wires
 * every tagged key to press and release handlers, which send keypresses on the bus and record
 * them. The lit bank follows the zone: a zone change copies the source another bus user shows for
 * that zone. Source-select packets for the zone, or for a source-linked zone, update it too.
 */
#include "ampcontrol/forms/keypads/KeypadWindow.h"

#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/PresetSetupFrm.h"
#include "ampcontrol/forms/keypads/KeypadParts.h"
#include "ampcontrol/settings/PresetSettings.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneSettings.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/TickCount.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace zcs {

using platform::Guarded;

TKeypadWindow::TKeypadWindow(QWidget* owner, TTavexBusComms* busComms, const QString& caption)
    : QWidget(owner, Qt::Tool), TTavexBusForm(busComms) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
}

TKeypadWindow::~TKeypadWindow() {
    // The controls outlive this part of the window (the edit still loses its
    // focus while the widget is torn down): their signals must no longer reach it.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    Disconnect();
}

QHBoxLayout* TKeypadWindow::BuildCommonControls(bool withPreamp, int startZone, int startRepeats) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(new QLabel(QStringLiteral("Zone"), this));
    cmbZone = new QComboBox(this);
    cmbZone->setObjectName(QStringLiteral("cmbZone"));
    // Zones 0..31; the box index is the zone number GetZone returns.
    for (int z = 0; z < 32; ++z)
        cmbZone->addItem(QString::number(z));
    cmbZone->setCurrentIndex(startZone);
    row->addWidget(cmbZone);
    row->addSpacing(6);
    row->addWidget(new QLabel(QStringLiteral("Repeats"), this));
    txtRepeats = new QLineEdit(this);
    txtRepeats->setObjectName(QStringLiteral("txtRepeats"));
    txtRepeats->setFixedWidth(28);
    // Repeats run 0..7; SetPosition clamps startRepeats into that range and writes it into the
    // edit.
    RepeatsUpDown = new TUpDown(txtRepeats, 0, 7, this);
    RepeatsUpDown->setObjectName(QStringLiteral("RepeatsUpDown"));
    RepeatsUpDown->SetPosition(startRepeats);
    row->addWidget(txtRepeats);
    row->addWidget(RepeatsUpDown);
    if (withPreamp) {
        optPreampZone = new QCheckBox(QStringLiteral("Preamp"), this);
        optPreampZone->setObjectName(QStringLiteral("optPreampZone"));
        row->addSpacing(6);
        row->addWidget(optPreampZone);
    }
    row->addStretch(1);

    // activated fires only on a user's choice, so SetZone's own setCurrentIndex does not also run
    // cmbZoneChange.
    connect(cmbZone, &QComboBox::activated, this, [this] { Guarded([this] { cmbZoneChange(); }); });
    connect(txtRepeats, &QLineEdit::editingFinished, this, [this] { Guarded([this] { txtRepeatsExit(); }); });
    return row;
}

void TKeypadWindow::ConnectKeys() {
    // Picture keys carry their key number in their signals, and other buttons carry it in a Tag
    // property. Buttons without a Tag stay unwired. A second call would connect each key twice.
    for (TKeypadKey* k : findChildren<TKeypadKey*>()) {
        connect(k, &TKeypadKey::MouseDown, this, [this](int key) { Guarded([&] { btnMouseDown(key); }); });
        connect(k, &TKeypadKey::MouseUp, this, [this](int key) { Guarded([&] { btnMouseUp(key); }); });
    }
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        const QVariant tag = b->property("Tag");
        if (!tag.isValid()) continue;
        const int key = tag.toInt();
        connect(b, &QAbstractButton::pressed, this, [this, key] { Guarded([&] { btnMouseDown(key); }); });
        connect(b, &QAbstractButton::released, this, [this, key] { Guarded([&] { btnMouseUp(key); }); });
    }
}

int TKeypadWindow::GetZone() const {
    // -1 until BuildCommonControls has made the zone box; the senders check for it.
    return cmbZone ? cmbZone->currentIndex() : -1;
}

void TKeypadWindow::SetZone(int zone) {
    // Out-of-range zones are ignored and nothing changes.
    if (!cmbZone || zone < 0 || zone >= cmbZone->count()) return;
    cmbZone->setCurrentIndex(zone);
    TakeSourceOfZone();
    ZoneChanged();
}

void TKeypadWindow::cmbZoneChange() {
    TakeSourceOfZone();
    ZoneChanged();
}

void TKeypadWindow::TakeSourceOfZone() {
    // Lets the derived window act before the bank is reset.
    BeforeTakingSource();
    // A zone nobody else shows starts with no bank lit rather than keeping the
    // bank of the zone shown before.
    SelectBank(0);
    const int zone = GetZone();
    if (!mBusComms || zone < 0) return;
    // The loop runs over a copy of the user list; the first other window showing this zone gives
    // the source.
    const QList<TTavexBusForm*> users = mBusComms->mUsers;
    for (TTavexBusForm* other : users) {
        if (other == this || other->GetZone() != zone) continue;
        SetSource(other->GetSource());
        return;
    }
}

int TKeypadWindow::Repeats() {
    bool ok = false;
    // A typed count that is not a number or lies outside 0..7 is replaced by the last valid
    // position, e.g. "12" puts the previous count back into the edit.
    const int typed = txtRepeats->text().trimmed().toInt(&ok);
    if (ok && typed >= RepeatsUpDown->Min() && typed <= RepeatsUpDown->Max())
        RepeatsUpDown->SetPosition(typed);
    else
        RepeatsUpDown->SetPosition(RepeatsUpDown->Position()); // puts the valid count back into the edit
    return RepeatsUpDown->Position();
}

void TKeypadWindow::txtRepeatsExit() {
    Repeats();
}

uint8_t TKeypadWindow::KeypressZoneByte() const {
    // The zone number as a byte: zone 5 is sent as 5.
    return static_cast<uint8_t>(GetZone());
}

void TKeypadWindow::btnMouseDown(int key) {
    const int zone = GetZone();
    // A window with no zone, and keys outside 0..31, send nothing.
    if (zone < 0 || key < 0 || key > 31) return;
    int repeats = Repeats();
    // Where LimitsKey31 holds, key 31 is never sent with 7 repeats; 7 becomes 6.
    if (LimitsKey31() && key == 31 && repeats == 7) repeats = 6;
    // The zone byte is kept so the release goes to the zone pressed, even if the zone box changes
    // while the key is held.
    mPressZoneByte = KeypressZoneByte();
    mKeyDown = true;
    if (mBusComms)
        mBusComms->SendKeypress(mPressZoneByte, static_cast<uint8_t>(key), static_cast<uint8_t>(repeats));
    CaptureKeypress(zone, optPreampZone && optPreampZone->isChecked(), key, repeats);
    // The press time gives the held duration passed to KeyReleased.
    KeyPressedAt = platform::GetTickCount();
}

void TKeypadWindow::btnMouseUp(int key) {
    if (GetZone() < 0) return;
    // A release with no recorded press goes to the zone selected now.
    const uint8_t zoneByte = mKeyDown ? mPressZoneByte : KeypressZoneByte();
    mKeyDown = false;
    // The release sends ReleaseKey with zero repeats, not the key pressed.
    if (mBusComms) mBusComms->SendKeypress(zoneByte, ReleaseKey(), 0);
    KeyReleased(key, platform::TicksSince(KeyPressedAt, platform::GetTickCount()));
}

void TKeypadWindow::ProcessCommand(const TCommandPacket& packet) {
    if (packet.Cmd != cmdSourceSelect || packet.Data.size() != 1) return;
    const int own = GetZone();
    if (own < 0) return;
    // A packet for all zones always applies. Otherwise the decoded zone must be this one, or a
    // zone whose source the settings link to it.
    bool forThisZone = packet.Zone == AllZonesByte;
    if (!forThisZone) {
        const int zone = GetDecodedZone(packet.Zone);
        forThisZone = zone == own || (AmpSettings && AmpSettings->GetZoneSettings(own)->IsSourceLinked(zone));
    }
    if (!forThisZone) return;
    // Bit 7 of the byte switches the zone on; the source is in the low bits.
    const int source = packet.Data[0] & 0x1F;
    // e.g. byte 0x84 gives source 4 with the zone on; a source at or above SourceCount leaves the
    // bank unchanged.
    if (source < SourceCount) SetSource(static_cast<TSource>(source));
}

void TKeypadWindow::RecordIntoPreset(int zone, bool preamp, int key, int repeats, int keypadType,
                                     bool typeFirst) {
    // Without settings nothing is recorded.
    if (!AmpSettings) return;
    TfrmPresetSetup* presetWindow = frmPresetSetup;
    // typeFirst sets the preset window's keypad type before the keypress is added; otherwise the
    // type is set after. The window is looked up again after adding, and with none open only the
    // macro keypress is stored.
    if (typeFirst && presetWindow) presetWindow->SetKeypadType(keypadType);
    AmpSettings->GetCurrentPresetSettings()->AddMacroKeypress(zone, preamp, repeats, key, true);
    presetWindow = frmPresetSetup;
    if (!presetWindow) return;
    if (!typeFirst) presetWindow->SetKeypadType(keypadType);
    presetWindow->ShowMacro();
}

QString TKeypadWindow::FunctionName(int zone, int key, int bank) {
    // Each zone, key and bank has its own key, e.g. zone 2, key 6, bank 3 ends in
    // Zone2\Key6\Bank3, read from the value FunctionNames.
    const platform::TRegistryKey reg(
        platform::RegistryScope::CurrentUser,
        QStringLiteral("\\SOFTWARE\\Tavex\\ZCS\\Zone%1\\Key%2\\Bank%3").arg(zone).arg(key).arg(bank));
    return reg.ReadString(QStringLiteral("FunctionNames"));
}

void TKeypadWindow::closeEvent(QCloseEvent* event) {
    // Every close is accepted; WA_DeleteOnClose from the constructor then deletes the window.
    event->accept();
}

} // namespace zcs
