/*
 * Builds the PSLm keypad from two key tables on two dark plates and places six bank lamps over the
 * source keys. Releasing a source key picks a bank from its tag and hold time. SelectBank colours
 * the lamps and, only when the bank changes, reloads every key's hint. GetSource and SetSource
 * translate between banks 1..6 and BankSources.
 */
#include "ampcontrol/forms/keypads/PSLFrm.h"

#include "ampcontrol/forms/keypads/KeypadParts.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zcs {

namespace {

// One key: object name, tag (its index in mKeys), caption drawn on its picture, and grid cell.
// Across the two tables each tag 0..31 appears once, so every slot of mKeys is filled.
struct TKeyDef {
    const char* Name;
    int Tag;
    const char* Caption;
    int Row;
    int Column;
};

// Main panel: the six source keys (each under its bank lamp), then the
// transport and volume keys.
constexpr TKeyDef MainKeys[] = {
    {"imgCD", 7, "CD", 1, 0},         {"imgTuner", 6, "Tuner", 1, 1}, {"imgDMS", 5, "DMS", 1, 2},
    {"imgMCD", 4, "MCD", 3, 0},       {"imgAux", 3, "Aux", 3, 1},     {"imgDVD", 2, "DVD", 3, 2},
    {"imgPower", 10, "Power", 4, 0},  {"imgUp", 12, "Up", 4, 1},      {"imgMute", 13, "Mute", 4, 2},
    {"imgVolDown", 0, "Vol -", 5, 0}, {"imgDown", 11, "Down", 5, 1},  {"imgVolUp", 1, "Vol +", 5, 2},
    {"imgRew", 14, "<<", 6, 0},       {"imgPlay", 8, "Play", 6, 1},   {"imgFF", 9, ">>", 6, 2},
    {"imgStop", 15, "Stop", 7, 1},
};

// Second panel: digits and disc keys.
constexpr TKeyDef SecondKeys[] = {
    {"img1", 16, "1", 0, 0},         {"img2", 24, "2", 0, 1},
    {"img3", 28, "3", 0, 2},         {"img4", 17, "4", 1, 0},
    {"img5", 25, "5", 1, 1},         {"img6", 29, "6", 1, 2},
    {"img7", 18, "7", 2, 0},         {"img8", 26, "8", 2, 1},
    {"img9", 30, "9", 2, 2},         {"imgDigitSelect", 19, "-/--", 3, 0},
    {"img0", 27, "0", 3, 1},         {"imgAV", 31, "AV", 3, 2},
    {"imgDisc", 20, "Disc", 4, 0},   {"imgSelect", 21, "Select", 4, 1},
    {"imgGroup", 22, "Group", 4, 2}, {"imgRandom", 23, "Random", 5, 1},
};

// Bank lamps 1..6 and where they sit (above the source key of the bank).
constexpr struct {
    const char* Name;
    int Row;
    int Column;
} Shapes[] = {
    {"ShapeCDBank", 0, 0},  {"ShapeTunerBank", 0, 1}, {"ShapeDMSBank", 0, 2},
    {"ShapeMCDBank", 2, 0}, {"ShapeAuxBank", 2, 1},   {"ShapeDVDBank", 2, 2},
};

// Source of bank 1..6.
constexpr TSource BankSources[6] = {S5, S7, S6, S1, S4, S2};

// Lime lights banks 1..6; red lights their second layers 7..12.
const QColor Lime(0x00, 0xFF, 0x00);
const QColor Red(0xFF, 0x00, 0x00);

// Auto-fill is needed for the palette's Window colour to be painted behind the keys.
QFrame* Plate(QWidget* parent, const QString& name) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::StyledPanel);
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, keypadart::DarkPlateColour);
    f->setPalette(pal);
    return f;
}

} // namespace

// Starts on zone 1 with 4 repeats and the Preamp box. Keys must exist before ConnectKeys.
// TakeSourceOfZone may leave the bank at 0, and SelectBank(0) on a bank already 0 reloads no
// hints, so LoadFunctionNames runs last.
TfrmPSL::TfrmPSL(QWidget* owner, TTavexBusComms* busComms)
    : TKeypadWindow(owner, busComms, QStringLiteral("PSLm")) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(6, 6, 6, 6);
    box->addLayout(BuildCommonControls(true, 1, 4));
    BuildKeys();
    auto* panels = new QHBoxLayout;
    panels->addWidget(ButtonPanelPSLm, 0, Qt::AlignTop);
    panels->addWidget(ButtonPanelPSLs, 0, Qt::AlignTop);
    box->addLayout(panels);
    ConnectKeys();
    TakeSourceOfZone();
    LoadFunctionNames();
}

void TfrmPSL::BuildKeys() {
    ButtonPanelPSLm = Plate(this, QStringLiteral("ButtonPanelPSLm"));
    ButtonPanelPSLs = Plate(this, QStringLiteral("ButtonPanelPSLs"));
    const QColor face(0x58, 0x5C, 0x66);
    const QColor text(0xF0, 0xF0, 0xF0);
    // Each key gets a 46 x 26 picture with its caption; the grid is returned so the lamps can join
    // the main panel's grid.
    auto place = [&](QFrame* panel, const TKeyDef* defs, size_t count) {
        auto* grid = new QGridLayout(panel);
        grid->setContentsMargins(10, 10, 10, 10);
        grid->setSpacing(6);
        for (size_t i = 0; i < count; ++i) {
            const TKeyDef& d = defs[i];
            auto* key = new TKeypadKey(
                QString::fromLatin1(d.Name), d.Tag,
                keypadart::KeyPicture(QSize(46, 26), QString::fromLatin1(d.Caption), face, text), QString(),
                panel);
            mKeys[d.Tag] = key;
            grid->addWidget(key, d.Row, d.Column, Qt::AlignCenter);
        }
        return grid;
    };
    QGridLayout* mainGrid = place(ButtonPanelPSLm, MainKeys, std::size(MainKeys));
    place(ButtonPanelPSLs, SecondKeys, std::size(SecondKeys));
    for (int b = 0; b < 6; ++b) {
        mShapes[b] = new TBankShape(QString::fromLatin1(Shapes[b].Name), ButtonPanelPSLm);
        mainGrid->addWidget(mShapes[b], Shapes[b].Row, Shapes[b].Column, Qt::AlignCenter);
    }
}

TSource TfrmPSL::GetSource() const {
    // Bank 0 and the second layers 7..12 give SourceUnknown.
    return mSelectedBank >= 1 && mSelectedBank <= 6 ? BankSources[mSelectedBank - 1] : SourceUnknown;
}

void TfrmPSL::SetSource(TSource source) {
    // The first matching bank is selected; a source with no bank leaves the current bank and lamps
    // unchanged.
    for (int b = 0; b < 6; ++b)
        if (BankSources[b] == source) return SelectBank(b + 1);
}

void TfrmPSL::SelectBank(int bank) {
    const bool changed = bank != mSelectedBank;
    mSelectedBank = bank;
    const QColor face = palette().color(QPalette::Button);
    // Lamp b is lime for bank b, red for bank b + 6, else the button colour; e.g. bank 9 lights
    // lamp 3 (DMS) red.
    for (int b = 1; b <= 6; ++b)
        mShapes[b - 1]->SetBrush(bank == b ? Lime : bank == b + 6 ? Red : face);
    // The hints follow the bank: a report of the bank already shown reads nothing again.
    if (changed) LoadFunctionNames();
}

uint8_t TfrmPSL::KeypressZoneByte() const {
    // E.g. zone 3 with Preamp checked gives 0x43.
    return static_cast<uint8_t>(GetZone() + (optPreampZone->isChecked() ? 0x40 : 0));
}

void TfrmPSL::CaptureKeypress(int zone, bool preamp, int key, int repeats) {
    // Keypad type 1, set after the press is recorded.
    RecordIntoPreset(zone, preamp, key, repeats, 1, false);
}

void TfrmPSL::KeyReleased(int key, uint32_t heldMs) {
    // Only source keys (tags 2..7) pick a bank: bank = 8 - tag, so CD (7) gives 1 and DVD (2)
    // gives 6; a hold of 600 ms or more adds 6, e.g. Aux (3) held gives 11.
    if (key < 2 || key > 7) return;
    SelectBank(heldMs >= LongPressMs ? 8 - key + 6 : 8 - key);
}

void TfrmPSL::LoadFunctionNames() {
    const int zone = GetZone();
    if (zone < 0) return;
    // Source keys always show bank 1's names; other keys show those of the selected bank, which
    // may be 0 or 7..12.
    for (int key = 0; key < 32; ++key)
        mKeys[key]->setToolTip(FunctionName(zone, key, key >= 2 && key <= 7 ? 1 : mSelectedBank));
}

} // namespace zcs
