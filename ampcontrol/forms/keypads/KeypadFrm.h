#pragma once
// "Keypad": the older PSL keypad, twenty speed buttons. Keys 1..4 select the
// banks Aux, Tuner, CD select and CD, shown by a lamp above each; key hints
// show the stored function names. Releasing a key sends key 0.
#include "ampcontrol/forms/keypads/KeypadWindow.h"

#include <QPixmap>
#include <array>

class QFrame;
class QLabel;
class QToolButton;

namespace zcs {

class TfrmKeypad : public TKeypadWindow {
    Q_OBJECT
public:
    TfrmKeypad(QWidget* owner, TTavexBusComms* busComms);

    // --- TTavexBusForm
    TSource GetSource() const override;
    void SetSource(TSource source) override;

    // Speed button of key 1..20.
    QToolButton* Key(int key) const { return mKeys[key - 1]; }
    // Lamp picture of bank 1..4.
    QLabel* BankImage(int bank) const { return mBankImages[bank - 1]; }

    QFrame* KeypadPanel = nullptr;
    QPixmap mLEDon;
    QPixmap mLEDoff;

protected:
    uint8_t ReleaseKey() const override { return 0; }
    bool LimitsKey31() const override { return false; }
    void KeyReleased(int key, uint32_t heldMs) override;
    void SelectBank(int bank) override;
    void ZoneChanged() override { LoadFunctionNames(); }

private:
    void BuildKeys();
    void LoadFunctionNames();

    std::array<QToolButton*, 20> mKeys{};
    std::array<QLabel*, 4> mBankImages{};
};

} // namespace zcs
