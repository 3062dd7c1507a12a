#pragma once
// What the three on-screen keypads share: they are bus windows on the main
// window's link; pressing a key puts the keypress packet on the bus that the
// real wall keypad would send (command 0x0B, one byte repeats * 32 + key), and
// releasing it the keypad's release packet. The zone list, the repeat count
// with its up-down, the banks shown lit and the source a keypad takes from
// another window of its zone work the same way in all three.
#include "devlink/TavexBusForm.h"

#include <QWidget>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QHBoxLayout;

namespace zcs {

class TUpDown;

class TKeypadWindow : public QWidget, public TTavexBusForm {
    Q_OBJECT
public:
    ~TKeypadWindow() override;

    // --- TTavexBusForm
    int GetZone() const override;
    void SetZone(int zone) override;
    // Source selections for this zone, for all zones, or for a zone this
    // zone's source is linked to.
    void ProcessCommand(const TCommandPacket& packet) override;

    // --- handlers (public for the tests that drive them)
    void btnMouseDown(int key);
    void btnMouseUp(int key);
    void cmbZoneChange();
    void txtRepeatsExit();

    // The repeat count a key press sends: the edit's number when it is one
    // within the up-down's range, else the up-down's position (the edit is
    // corrected to it).
    int Repeats();
    int SelectedBank() const { return mSelectedBank; }

    QComboBox* cmbZone = nullptr;
    QLineEdit* txtRepeats = nullptr;
    TUpDown* RepeatsUpDown = nullptr;
    QCheckBox* optPreampZone = nullptr; // null on the PSL keypad

    uint32_t KeyPressedAt = 0;

protected:
    TKeypadWindow(QWidget* owner, TTavexBusComms* busComms, const QString& caption);

    // Builds the row of zone list, repeat count and (withPreamp) the "Preamp" box.
    QHBoxLayout* BuildCommonControls(bool withPreamp, int startZone, int startRepeats);
    // Connects every TKeypadKey and key button child to the press handlers.
    void ConnectKeys();

    // The zone byte keypresses of this keypad go to.
    virtual uint8_t KeypressZoneByte() const;
    // The byte a key release sends (release key and repeats).
    virtual uint8_t ReleaseKey() const { return 255; }
    // Key 31 with 7 repeats would be 0xFF, the release byte: such keypads send
    // it with 6 repeats.
    virtual bool LimitsKey31() const { return true; }
    // Records the press into the current preset's macro (keypads with capture).
    virtual void CaptureKeypress(int zone, bool preamp, int key, int repeats) {
        (void)zone, (void)preamp, (void)key, (void)repeats;
    }
    // Bank selection of a released key held `heldMs`.
    virtual void KeyReleased(int key, uint32_t heldMs) = 0;
    // Shows `bank` lit (0: none).
    virtual void SelectBank(int bank) = 0;
    // Before the source is taken from another window (the button keypad asks
    // its zone's amplifier first).
    virtual void BeforeTakingSource() {}
    // After a zone change (function names are read again).
    virtual void ZoneChanged() {}

    // Takes the source of another bus window showing this zone; without one,
    // no bank is lit.
    void TakeSourceOfZone();
    // Adds a press to the current preset's macro and refreshes the preset
    // window, whose keypad type is set before or after recording.
    void RecordIntoPreset(int zone, bool preamp, int key, int repeats, int keypadType, bool typeFirst);
    // The function name of a key in a bank, stored per user by the keypad's
    // programming (empty when there is none).
    static QString FunctionName(int zone, int key, int bank);

    void closeEvent(QCloseEvent* event) override;

    int mSelectedBank = 0;

private:
    uint8_t mPressZoneByte = 0;
    bool mKeyDown = false;
};

} // namespace zcs
