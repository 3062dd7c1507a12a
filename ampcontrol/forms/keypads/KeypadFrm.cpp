/*
 * Builds the PSL keypad window: a row of four bank lamps over a grid of twenty speed buttons, each
 * tagged with its key number so the base window's wiring sends it on the bus. The selected bank
 * (1..4, or 0 for none) is the window's only source state. GetSource maps it to a bus source,
 * while SetSource and releases of keys 1..4 set it. Each real change of bank reloads the key hints
 * from the stored function names.
 */
#include "ampcontrol/forms/keypads/KeypadFrm.h"

#include "ampcontrol/forms/keypads/KeypadParts.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace zcs {

namespace {

// Speed buttons by key number 1..20, four to a row.
constexpr struct {
    // Name becomes the button's object name; Caption is drawn as its glyph.
    const char* Name;
    const char* Caption;
} Buttons[20] = {
    {"btnAux", "Aux"},       {"btnTuner", "Tuner"}, {"btnCDSel", "CD Sel"}, {"btnCD", "CD"},
    {"btnVolUp", "Vol +"},   {"btnUp", "Up"},       {"btnRandom", "Rnd"},   {"btnPlay", "Play"},
    {"btnPower", "Power"},   {"btnNext", "Next"},   {"btnPrev", "Prev"},    {"btnDiscSkip", "Disc"},
    {"btnMute", "Mute"},     {"btnFF", "FF"},       {"btnRew", "Rew"},      {"btnPause", "Pause"},
    {"btnVolDown", "Vol -"}, {"btnDown", "Down"},   {"btnBand", "Band"},    {"btnStop", "Stop"},
};

// Object names of the lamp labels above keys 1..4, in bank order.
constexpr const char* BankImages[4] = {"ImgAuxBank", "ImgTunerBank", "ImgCDSelBank", "ImgCDBank"};

// A glyph: the caption in white on the transparent colour.
QPixmap Glyph(const QString& caption) {
    // 40 by 14 pixels, the icon size each button is given in BuildKeys.
    return keypadart::TransparentGlyph(QSize(40, 14), [&](QPainter& p) {
        QFont f = p.font();
        f.setPixelSize(10);
        f.setBold(true);
        f.setStyleStrategy(QFont::NoAntialias); // no blended edges around the transparent colour
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 40, 14), Qt::AlignCenter, caption);
    });
}

} // namespace

TfrmKeypad::TfrmKeypad(QWidget* owner, TTavexBusComms* busComms)
    : TKeypadWindow(owner, busComms, QStringLiteral("Keypad")) {
    mLEDon = keypadart::LedBitmap(QStringLiteral("LEDON"));
    mLEDoff = keypadart::LedBitmap(QStringLiteral("LEDOFF"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(6, 6, 6, 6);
    // No preamp box; the window starts on zone 0 with four repeats.
    box->addLayout(BuildCommonControls(false, 0, 4));
    // Must run before ConnectKeys and TakeSourceOfZone: ConnectKeys finds the keys among the
    // children, and TakeSourceOfZone lights lamps through mBankImages.
    BuildKeys();
    box->addWidget(KeypadPanel);
    ConnectKeys();
    TakeSourceOfZone();
    LoadFunctionNames();
}

void TfrmKeypad::BuildKeys() {
    KeypadPanel = new QFrame(this);
    KeypadPanel->setObjectName(QStringLiteral("KeypadPanel"));
    KeypadPanel->setFrameShape(QFrame::StyledPanel);
    KeypadPanel->setAutoFillBackground(true);
    QPalette pal = KeypadPanel->palette();
    pal.setColor(QPalette::Window, keypadart::DarkPlateColour);
    pal.setColor(QPalette::Button, QColor(0x4A, 0x4E, 0x58));
    KeypadPanel->setPalette(pal);
    auto* grid = new QGridLayout(KeypadPanel);
    grid->setContentsMargins(10, 8, 10, 10);
    grid->setSpacing(5);
    for (int b = 0; b < 4; ++b) {
        auto* img = new QLabel(KeypadPanel);
        img->setObjectName(QString::fromLatin1(BankImages[b]));
        img->setPixmap(mLEDoff);
        mBankImages[b] = img;
        grid->addWidget(img, 0, b, Qt::AlignCenter);
    }
    for (int key = 1; key <= 20; ++key) {
        auto* btn = new QToolButton(KeypadPanel);
        btn->setObjectName(QString::fromLatin1(Buttons[key - 1].Name));
        // ConnectKeys binds the button's press and release to this Tag value.
        btn->setProperty("Tag", key);
        btn->setIcon(Glyph(QString::fromLatin1(Buttons[key - 1].Caption)));
        btn->setIconSize(QSize(40, 14));
        btn->setFixedSize(50, 24);
        btn->setAutoRaise(false);
        mKeys[key - 1] = btn;
        // Keys fill rows 1..5 below the lamp row, four across: key 6 lands in row 2, column 1.
        grid->addWidget(btn, 1 + (key - 1) / 4, (key - 1) % 4);
    }
}

TSource TfrmKeypad::GetSource() const {
    // Banks 3 and 4 (CD select and CD) both report S5; bank 0 or any other value gives
    // SourceUnknown.
    switch (mSelectedBank) {
    case 1:
        return S4;
    case 2:
        return S7;
    case 3:
    case 4:
        return S5;
    default:
        return SourceUnknown;
    }
}

void TfrmKeypad::SetSource(TSource source) {
    // Sources other than S4, S7 and S5 leave the lit bank as it is.
    if (source == S4)
        SelectBank(1);
    else if (source == S7)
        SelectBank(2);
    else if (source == S5)
        SelectBank(mSelectedBank == 3 ? 3 : 4); // CD select and CD share the source
}

void TfrmKeypad::SelectBank(int bank) {
    const bool changed = bank != mSelectedBank;
    mSelectedBank = bank;
    // One lamp lights for banks 1..4; bank 0 turns all four off.
    for (int b = 1; b <= 4; ++b)
        mBankImages[b - 1]->setPixmap(b == bank ? mLEDon : mLEDoff);
    // The hints follow the bank: a report of the bank already shown reads nothing again.
    if (changed) LoadFunctionNames();
}

void TfrmKeypad::KeyReleased(int key, uint32_t) {
    // Only the bank keys change the lit bank, on release; the held time is not used here.
    if (key >= 1 && key <= 4) SelectBank(key);
}

void TfrmKeypad::LoadFunctionNames() {
    const int zone = GetZone();
    // With no zone box there is no zone to read hints for.
    if (zone < 0) return;
    for (int key = 1; key <= 20; ++key) {
        // Keys 1..4 and the first column (keys 5, 9, 13, 17) always read bank 1's names; other
        // keys read the selected bank's, e.g. key 6 with bank 3 reads Bank3.
        const bool firstBank = key <= 4 || (key - 1) % 4 == 0;
        mKeys[key - 1]->setToolTip(FunctionName(zone, key, firstBank ? 1 : mSelectedBank));
    }
}

} // namespace zcs
