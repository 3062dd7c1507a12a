#pragma once
// "PSLm": the PSLm keypad with its second panel of keys. The six source keys
// select the banks 1..6 (lit lime); held for 600 ms or longer they select the
// bank's second layer 7..12 (lit red). Key hints show the function names the
// keypad's programming stored for the zone and bank. Presses are recorded into
// the current preset's macro.
#include "ampcontrol/forms/keypads/KeypadWindow.h"

#include <array>

class QFrame;

namespace zcs {

class TBankShape;
class TKeypadKey;

class TfrmPSL : public TKeypadWindow {
    Q_OBJECT
public:
    // A source key held this long selects the bank's second layer.
    static constexpr uint32_t LongPressMs = 600;

    TfrmPSL(QWidget* owner, TTavexBusComms* busComms);

    // --- TTavexBusForm
    TSource GetSource() const override;
    void SetSource(TSource source) override;

    TKeypadKey* Key(int key) const { return mKeys[key]; }
    // Lamp of bank 1..6 (CD, Tuner, DMS, MCD, Aux, DVD).
    TBankShape* BankShape(int bank) const { return mShapes[bank - 1]; }

    QFrame* ButtonPanelPSLm = nullptr;
    QFrame* ButtonPanelPSLs = nullptr;

protected:
    uint8_t KeypressZoneByte() const override;
    void CaptureKeypress(int zone, bool preamp, int key, int repeats) override;
    void KeyReleased(int key, uint32_t heldMs) override;
    void SelectBank(int bank) override;
    void ZoneChanged() override { LoadFunctionNames(); }

private:
    void BuildKeys();
    void LoadFunctionNames();

    std::array<TKeypadKey*, 32> mKeys{};
    std::array<TBankShape*, 6> mShapes{};
};

} // namespace zcs
