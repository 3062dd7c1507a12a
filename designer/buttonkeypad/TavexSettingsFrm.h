#pragma once
// The modal dialog "Tavex settings" of the button keypad being designed: the
// controlled zone and zone type, LED and backlight brightness, continuous
// backlight, the IR receiver and the source of each bank. OK writes them
// through the document's setters and fills or clears the keys that carry
// generated amplifier commands; Cancel writes nothing. One instance is made
// at start-up among the shared forms. GUI thread.
#include "designer/buttonkeypad/ButtonKeypad.h"

#include <QDialog>
#include <QPointer>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace zdm {

class TfrmTavexSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTavexSettings(QWidget* Owner = nullptr);

    // The document edited: the current designer's when the dialog shows
    // (kept as set when there is no main window).
    tPNB* Keypad() const { return mKeypad; }
    void SetKeypad(tPNB* Keypad) { mKeypad = Keypad; }

    // The showing steps (run when the dialog is shown).
    void FormShow();
    void cmbZoneChange();
    void optZoneTypeClick();
    void btnOKClick();

    QComboBox* cmbZone = nullptr;
    QRadioButton* optAmpZone = nullptr;
    QRadioButton* optPreampZone = nullptr;
    QRadioButton* optAmpPreampZone = nullptr;
    QSlider* ctrlSourceLEDBrightness = nullptr;
    QSlider* ctrlVolumeLEDBrightness = nullptr;
    QSlider* ctrlBacklightBrightness = nullptr;
    QCheckBox* chkBacklightContinuous = nullptr;
    QCheckBox* chkIRreceiver = nullptr;
    // By bank: cmbSource[0] is cmbSource0 ("Bank 6 source").
    std::array<QComboBox*, PNBBankCount> cmbSource{};
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    static void FillSources(QComboBox* List, TSource Selected);
    static TSource SelectedSource(const QComboBox* List);

    QPointer<tPNB> mKeypad;
};

} // namespace zdm
