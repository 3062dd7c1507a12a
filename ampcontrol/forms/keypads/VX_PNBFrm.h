#pragma once
// "VX-PNB": the button keypad with six source banks. Each bank key shows the
// label of the source its amplifier assigned to the bank and a lamp that is
// lit for the bank of the zone's current source. The window asks the zone's
// amplifier for its serial number (0x14) and then for the bank assignments
// (0x21), which arrive as 0x13 reports. Presses are recorded into the current
// preset's macro.
#include "ampcontrol/forms/keypads/KeypadWindow.h"

#include <array>

class QLabel;
class QFrame;

namespace zcs {

class TKeypadKey;

class TfrmVX_PNB : public TKeypadWindow {
    Q_OBJECT
public:
    static constexpr int BankCount = 6;

    TfrmVX_PNB(QWidget* owner, TTavexBusComms* busComms);

    // --- TTavexBusForm
    TSource GetSource() const override;
    void SetSource(TSource source) override;
    void ProcessCommand(const TCommandPacket& packet) override;

    // The source labels of the zone (by source code; missing ones are empty).
    void SetKeypadSourceLabels(const QStringList& labels);

    // Source assigned to bank 1..6 (SourceUnknown: none).
    TSource BankSource(int bank) const { return BankSourceAssignments[bank - 1]; }
    // Bank key 0..5 (its bank is key + 1).
    TKeypadKey* BankKey(int key) const { return mBankKeys[key]; }

    QFrame* KeypadBox = nullptr;
    QLabel* BankKeyImage = nullptr; // the blank bank key picture (hidden)
    QLabel* txtKeyLabel = nullptr;  // the font of the bank labels (hidden)
    QLabel* imgTavexLogo = nullptr;
    QLabel* imgDorodavLogo = nullptr;

    std::array<TSource, BankCount> BankSourceAssignments{};
    int mSerialNumber = 0;
    TSource mSource = SourceUnknown;
    bool mUpdateAllBankButtons = false;
    std::array<QString, SourceCount> mSourceLabels;

protected:
    uint8_t KeypressZoneByte() const override;
    void CaptureKeypress(int zone, bool preamp, int key, int repeats) override;
    void KeyReleased(int key, uint32_t heldMs) override;
    void SelectBank(int bank) override;
    void BeforeTakingSource() override;

private:
    void BuildKeys();
    // Redraws the keys of `oldBank` and `newBank` (every key when all are due).
    void DrawBankKeys(int oldBank, int newBank);
    void DrawBankKey(int bank);

    std::array<TKeypadKey*, BankCount> mBankKeys{};
};

} // namespace zcs
