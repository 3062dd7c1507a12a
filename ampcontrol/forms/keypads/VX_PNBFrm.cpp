/*
 * Builds the VX-PNB plate: six bank keys painted at run time and fixed keys from a table. The lit
 * bank follows the zone's source through BankSourceAssignments, which starts as S6..S1 for banks
 * 1..6 and is replaced from the bus. A device-information reply for this zone clears it and
 * requests the assignments, and each assignment report fills one bank. Every change goes through
 * SetSource, SelectBank and DrawBankKeys, which repaints only changed keys unless
 * mUpdateAllBankButtons asks for all six.
 */
#include "ampcontrol/forms/keypads/VX_PNBFrm.h"

#include "ampcontrol/forms/keypads/KeypadParts.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace zcs {

namespace {

struct TKeyDef {
    const char* Name;
    int Tag;
    const char* Hint;
    const char* Caption;
    int Row;
    int Column;
};

// The keys other than the bank keys, with their place on the plate.
constexpr TKeyDef SmallKeys[] = {
    {"VolUpKey", 8, "Volume Up", "Vol +", 0, 1},
    {"StandbyKey", 14, "Standby", "Stby", 0, 2},
    {"VolDownKey", 12, "Volume Down", "Vol -", 0, 3},
    {"TrackDownKey", 29, "Previous Track", "|<<", 1, 1},
    {"PauseKey", 30, "Pause", "||", 1, 2},
    {"TrackUpKey", 31, "Next Track", ">>|", 1, 3},
    {"SkipKey", 21, "Skip", "Skip", 2, 1},
    {"StopKey", 22, "Stop", "Stop", 2, 2},
    {"PlayKey", 23, "Play", "Play", 2, 3},
    {"Digit1Key", 20, "Digit 1", "1", 3, 1},
    {"Digit2Key", 19, "Digit 2", "2", 3, 2},
    {"Digit3Key", 18, "Digit 3", "3", 3, 3},
    {"Digit4Key", 17, "Digit 4", "4", 4, 1},
    {"Digit5Key", 16, "Digit 5", "5", 4, 2},
    {"Digit6Key", 28, "Digit 6", "6", 4, 3},
    {"Digit7Key", 27, "Digit 7", "7", 5, 1},
    {"Digit8Key", 26, "Digit 8", "8", 5, 2},
    {"Digit9Key", 25, "Digit 9", "9", 5, 3},
    {"Digit0Key", 24, "Digit 0", "0", 6, 2},
};

// Colours of the bank lamp.
const QColor LedOff(0xE0, 0xE0, 0xF0);
const QColor LedOn(0x60, 0x70, 0xE0);
const QColor LedInset[3] = {QColor(0x70, 0x80, 0xF0), QColor(0x80, 0x90, 0xF8), QColor(0x88, 0x98, 0xFF)};

} // namespace

// Starts on zone 1 with 0 repeats and the Preamp box; keys must exist before ConnectKeys.
TfrmVX_PNB::TfrmVX_PNB(QWidget* owner, TTavexBusComms* busComms)
    : TKeypadWindow(owner, busComms, QStringLiteral("VX-PNB")) {
    BankSourceAssignments = {S6, S5, S4, S3, S2, S1}; // banks 1..6
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(6, 6, 6, 6);
    box->addLayout(BuildCommonControls(true, 1, 0));
    BuildKeys();
    box->addWidget(KeypadBox);
    ConnectKeys();
    // Set before TakeSourceOfZone so the first bank selection paints all six keys, labels
    // included, not only the old and new bank.
    mUpdateAllBankButtons = true;
    TakeSourceOfZone();
}

void TfrmVX_PNB::BuildKeys() {
    KeypadBox = new QFrame(this);
    KeypadBox->setObjectName(QStringLiteral("KeypadBox"));
    KeypadBox->setFrameShape(QFrame::StyledPanel);
    KeypadBox->setAutoFillBackground(true);
    QPalette pal = KeypadBox->palette();
    pal.setColor(QPalette::Window, keypadart::PlateColour);
    KeypadBox->setPalette(pal);
    auto* grid = new QGridLayout(KeypadBox);
    grid->setContentsMargins(10, 8, 10, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);

    // Only the TAVEX logo is shown; the other is made hidden and gets no grid cell.
    imgTavexLogo = new QLabel(KeypadBox);
    imgTavexLogo->setObjectName(QStringLiteral("imgTavexLogo"));
    imgTavexLogo->setPixmap(keypadart::Logo(QStringLiteral("TAVEX"), QColor(0x30, 0x40, 0x90), 11));
    imgDorodavLogo = new QLabel(KeypadBox);
    imgDorodavLogo->setObjectName(QStringLiteral("imgDorodavLogo"));
    imgDorodavLogo->setPixmap(keypadart::Logo(QStringLiteral("DORODAV"), QColor(0x60, 0x20, 0x20), 11));
    imgDorodavLogo->hide();
    grid->addWidget(imgTavexLogo, 0, 0, 1, 4, Qt::AlignHCenter);

    // These hidden labels supply the picture and font DrawBankKey uses, so they must exist before
    // the bank keys take their first picture.
    BankKeyImage = new QLabel(KeypadBox);
    BankKeyImage->setObjectName(QStringLiteral("BankKeyImage"));
    BankKeyImage->setPixmap(keypadart::BlankBankKey());
    BankKeyImage->hide();
    txtKeyLabel = new QLabel(KeypadBox);
    txtKeyLabel->setObjectName(QStringLiteral("txtKeyLabel"));
    txtKeyLabel->hide();

    // Bank keys: tag 0 is "Bank 6" at the bottom, tag 5 "Bank 1" at the top.
    for (int tag = 0; tag < BankCount; ++tag) {
        auto* key = new TKeypadKey(QStringLiteral("Bank%1Key").arg(tag), tag, BankKeyImage->pixmap(),
                                   QStringLiteral("Bank %1").arg(BankCount - tag), KeypadBox);
        mBankKeys[tag] = key;
        // Tag 0 lands in row 6 and tag 5 in row 1 of column 0; the fixed keys fill columns 1..3
        // below the logo row.
        grid->addWidget(key, 1 + (BankCount - 1 - tag), 0);
    }
    const QColor face(0xE8, 0xE8, 0xEC);
    for (const TKeyDef& d : SmallKeys) {
        auto* key = new TKeypadKey(QString::fromLatin1(d.Name), d.Tag,
                                   keypadart::KeyPicture(QSize(38, 26), QString::fromLatin1(d.Caption), face,
                                                         QColor(0x20, 0x20, 0x30)),
                                   QString::fromLatin1(d.Hint), KeypadBox);
        grid->addWidget(key, 1 + d.Row, d.Column);
    }
}

TSource TfrmVX_PNB::GetSource() const {
    return mSource;
}

void TfrmVX_PNB::SetSource(TSource source) {
    // mSource is kept even when no bank carries it, so a later assignment report can light its
    // bank.
    mSource = source;
    int bank = 0;
    if (source != SourceUnknown) {
        // The first bank with the source wins; e.g. with the starting assignments S4 is at index
        // 2, so bank 3 is lit. SourceUnknown or no match lights none.
        const auto it = std::find(BankSourceAssignments.begin(), BankSourceAssignments.end(), source);
        if (it != BankSourceAssignments.end())
            bank = static_cast<int>(it - BankSourceAssignments.begin()) + 1;
    }
    SelectBank(bank);
}

void TfrmVX_PNB::SelectBank(int bank) {
    const int old = mSelectedBank;
    mSelectedBank = bank;
    DrawBankKeys(old, bank);
}

void TfrmVX_PNB::SetKeypadSourceLabels(const QStringList& labels) {
    // Labels are indexed by source code; entries past the list are empty. All keys are repainted
    // since any label may have changed.
    for (int s = 0; s < SourceCount; ++s)
        mSourceLabels[s] = s < labels.size() ? labels[s] : QString();
    mUpdateAllBankButtons = true;
    DrawBankKeys(mSelectedBank, mSelectedBank);
}

void TfrmVX_PNB::ProcessCommand(const TCommandPacket& packet) {
    TKeypadWindow::ProcessCommand(packet);
    const int own = GetZone();
    // Without a zone, no report can be matched to this keypad.
    if (own < 0) return;
    // Bank reports and device information concern the keypad of one zone; those
    // of other zones leave this window alone.
    const bool forThisZone = packet.Zone == AllZonesByte || GetDecodedZone(packet.Zone) == own;
    const auto& d = packet.Data;
    if (packet.Cmd == cmdSourceBankAssign && d.size() >= 3 && forThisZone) {
        // Low nibble: 0-based bank; high nibble: source, 15 meaning none. E.g. 0x31 gives bank 2
        // the source with code 3.
        const int bank = d[2] & 0x0F;
        if (bank >= BankCount) return; // a bank this keypad does not have
        const int source = (d[2] >> 4) & 0x0F;
        BankSourceAssignments[bank] = source == 15 ? SourceUnknown : static_cast<TSource>(source);
        mUpdateAllBankButtons = true;
        // Redrawn through SetSource because the change may move the current source to another bank
        // or off every bank.
        SetSource(mSource);
    } else if (packet.Cmd == ReplyCode(cmdDeviceInformation) && d.size() >= 5 && d[0] == 1 &&
               packet.Zone != AllZonesByte && forThisZone) {
        // The serial is big-endian in d[3] and d[4]: 0x12, 0x34 give 4660.
        mSerialNumber = (d[3] & 0xFF) * 256 + (d[4] & 0xFF);
        // The serial bytes go back with the assignment request; old assignments are cleared until
        // the reports refill them.
        if (mBusComms)
            mBusComms->SendCmd(BuildCommandPacket(cmdReqAmpSrcKeyBank, EncodeZone(own, false, false),
                                                  {d[3] & 0xFF, d[4] & 0xFF}));
        BankSourceAssignments.fill(SourceUnknown);
        mUpdateAllBankButtons = true;
        SetSource(mSource);
    }
}

void TfrmVX_PNB::BeforeTakingSource() {
    const int zone = GetZone();
    // The reply, handled in ProcessCommand, starts the assignment request; nothing is sent without
    // a link or zone.
    if (mBusComms && zone >= 0)
        mBusComms->SendCmd(BuildCommandPacket(cmdDeviceInformation, EncodeZone(zone, false, false)));
}

uint8_t TfrmVX_PNB::KeypressZoneByte() const {
    return EncodeZone(GetZone(), optPreampZone->isChecked(), false);
}

void TfrmVX_PNB::CaptureKeypress(int zone, bool preamp, int key, int repeats) {
    // Keypad type 2, set before the press is recorded.
    RecordIntoPreset(zone, preamp, key, repeats, 2, true);
}

void TfrmVX_PNB::KeyReleased(int key, uint32_t) {
    // Hold time is ignored: bank key k selects bank k + 1; other keys leave the bank.
    if (key >= 0 && key < BankCount) SelectBank(key + 1);
}

void TfrmVX_PNB::DrawBankKeys(int oldBank, int newBank) {
    // The full-redraw request is used once and covers the old and new bank.
    if (mUpdateAllBankButtons) {
        mUpdateAllBankButtons = false;
        for (int b = 1; b <= BankCount; ++b)
            DrawBankKey(b);
        return;
    }
    // Bank 0 has no key; the new bank is skipped when it equals the old one, already drawn.
    if (oldBank >= 1 && oldBank <= BankCount) DrawBankKey(oldBank);
    if (newBank >= 1 && newBank <= BankCount && newBank != oldBank) DrawBankKey(newBank);
}

void TfrmVX_PNB::DrawBankKey(int bank) {
    // Each draw starts from the blank picture, so the previous lamp and label are replaced, not
    // painted over.
    QPixmap pm = BankKeyImage->pixmap();
    {
        // Scoped so painting ends before the pixmap is given to the key.
        QPainter p(&pm);
        p.setPen(Qt::NoPen);
        const QRect led(QPoint(4, 4), QPoint(12, 23)); // (4, 4) to (13, 24), right and bottom exclusive
        if (bank == mSelectedBank) {
            p.setBrush(LedOn);
            p.drawRoundedRect(led, 2, 2);
            for (int i = 0; i < 3; ++i) {
                p.setBrush(LedInset[i]);
                // Each inset is one pixel smaller on every side than the one before.
                p.drawRoundedRect(led.adjusted(i + 1, i + 1, -(i + 1), -(i + 1)), 2, 2);
            }
        } else {
            p.setBrush(LedOff);
            p.drawRoundedRect(led, 2, 2);
        }
        const TSource source = BankSourceAssignments[bank - 1];
        // A bank without a source, or a source without a label, gets no text.
        const QString label = source == SourceUnknown ? QString() : mSourceLabels[source];
        if (!label.isEmpty()) {
            p.setFont(txtKeyLabel->font());
            const QFontMetrics fm(p.font());
            // Longer labels start further left but never before x 13, past the lamp: width 30
            // starts at 16; width 60 would give 6, clamped to 13.
            const int left = std::max(26 - fm.horizontalAdvance(label) / 3, 13);
            const QRect textRect(QPoint(left, 5), QPoint(50, 21)); // (left, 5) to (51, 22)
            p.setPen(QColor(0x20, 0x20, 0x30));
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       fm.elidedText(label, Qt::ElideRight, textRect.width()));
        }
    }
    mBankKeys[bank - 1]->setPixmap(pm);
}

} // namespace zcs
