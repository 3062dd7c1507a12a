/*
 * A dialog that edits RS-232-over-Ethernet routing for each of kRS232Ports serial ports. All edits
 * go to mEditRoutingRecords, which Activate refreshes from mRoutingRecords on every
 * non-spontaneous show. LoadPortSettings fills the controls from the record of the port chosen in
 * cmbRS232Port, and SavePortSettings writes the controls back to it. Changing the port saves the
 * old port first and stays on it if the save is refused. OK saves and copies the whole set into
 * mRoutingRecords, while Cancel leaves that set unchanged.
 */
#include "routermanager/Ethernet232RoutingFrm.h"

#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "routermanager/ui_Ethernet232RoutingFrm.h"

#include <QButtonGroup>
#include <QMenu>
#include <QShowEvent>
#include <algorithm>

using namespace q9;

namespace {
// The control-character menu as stored: escape, '#', description.
struct CtrlCharItem {
    const char* name;
    const char* caption;
};
// Each caption is "escape#description". Activate turns the '#' into a tab for the menu, and
// mnuCtrlCharClick cuts at the tab or '#' to keep only the escape, so "\r#Carriage Return (0Dh)"
// inserts the text \r.
constexpr CtrlCharItem kCtrlChars[] = {
    {"mnuNull", "\\0#Null (00h)"},      {"mnuBel", "\\a#Alert (07h)"},
    {"mnuBS", "\\b#Backspace (08h)"},   {"mnuTab", "\\t#Tab (09h)"},
    {"mnuLF", "\\n#Linefeed (0Ah)"},    {"mnuVT", "\\v#Vertical tab (0Bh)"},
    {"mnuFF", "\\f#Formfeed (0Ch)"},    {"mnuCR", "\\r#Carriage Return (0Dh)"},
    {"mnuBackslash", "\\\\#Backslash"}, {"mnuHex", "\\xhh#Hexadecimal code"},
};

// Decimal text as a number, 0 when it is none.
long long NumberOrZero(const QString& text) {
    // Surrounding spaces are ignored, so " 80 " gives 80. An empty or non-numeric text gives 0, so
    // a blank TCP port counts as 0.
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

void SelectButton(QButtonGroup* group, int id) {
    // An id with no button leaves the group's selection as it was.
    if (QAbstractButton* b = group->button(id)) b->setChecked(true);
}
} // namespace

TfrmEthernet232Routing::TfrmEthernet232Routing(TRoutingRecords& records, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmEthernet232Routing>()), mRoutingRecords(records),
      mEditRoutingRecords(records) {
    ui->setupUi(this);

    // Parity ids 0..4 are the stored Parity values, data-bit ids 7 and 8 are the bit counts, and
    // stop-bit ids 0..2 are StopBits minus 1.
    mParityGroup = new QButtonGroup(this);
    mParityGroup->addButton(ui->optParityNone, 0);
    mParityGroup->addButton(ui->optParityOdd, 1);
    mParityGroup->addButton(ui->optParityEven, 2);
    mParityGroup->addButton(ui->optParityMark, 3);
    mParityGroup->addButton(ui->optParitySpace, 4);
    mDataBitsGroup = new QButtonGroup(this);
    mDataBitsGroup->addButton(ui->optDataBits7, 7);
    mDataBitsGroup->addButton(ui->optDataBits8, 8);
    mStopBitsGroup = new QButtonGroup(this);
    mStopBitsGroup->addButton(ui->optStopBits1, 0);
    mStopBitsGroup->addButton(ui->optStopBits15, 1);
    mStopBitsGroup->addButton(ui->optStopBits2, 2);
    // Defaults, so every group has a checked button before any record is loaded.
    ui->optParityNone->setChecked(true);
    ui->optDataBits8->setChecked(true);
    ui->optStopBits1->setChecked(true);

    mPopupMenuCtrlChars = new QMenu(this);
    mPopupMenuCtrlChars->setObjectName(QStringLiteral("PopupMenuCtrlChars"));
    for (const auto& item : kCtrlChars) {
        QAction* a = mPopupMenuCtrlChars->addAction(QString::fromLatin1(item.caption));
        a->setObjectName(QString::fromLatin1(item.name));
        // The hex item asks for a code instead of inserting the caption's escape.
        if (qstrcmp(item.name, "mnuHex") == 0)
            connect(a, &QAction::triggered, this, platform::Guard([this] { mnuHexClick(); }));
        else
            connect(a, &QAction::triggered, this, platform::Guard([this, a] { mnuCtrlCharClick(a); }));
    }

    // Tooltips stay visible for 15 seconds.
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) w->setToolTipDuration(15000);

    connect(ui->cmbRS232Port, &QComboBox::currentIndexChanged, this,
            platform::Guard([this](int i) { cmbRS232PortChange(i); }));
    connect(ui->btnOK, &QPushButton::clicked, this, platform::Guard([this] { btnOKClick(); }));
    connect(ui->btnCancel, &QPushButton::clicked, this, platform::Guard(this, &QDialog::reject));
    connect(ui->btnPreambleCtrlChar, &QToolButton::clicked, this,
            platform::Guard([this] { btnCtrlCharClick(ui->txtPreamble, ui->btnPreambleCtrlChar); }));
    connect(ui->btnPostambleCtrlChar, &QToolButton::clicked, this,
            platform::Guard([this] { btnCtrlCharClick(ui->txtPostamble, ui->btnPostambleCtrlChar); }));
}

TfrmEthernet232Routing::~TfrmEthernet232Routing() = default;

void TfrmEthernet232Routing::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show, such as one raised by the window system, keeps unsaved edits; only a
    // show from the program resets them.
    if (!e->spontaneous()) Activate();
}

void TfrmEthernet232Routing::Activate() {
    mEditRoutingRecords = mRoutingRecords;
    // mUpdating stops this index change from saving the controls, which still hold the previous
    // session's values, into the fresh copy.
    mUpdating = true;
    ui->cmbRS232Port->setCurrentIndex(0);
    mUpdating = false;
    LoadPortSettings();
    // Escape and description in two columns.
    for (QAction* a : mPopupMenuCtrlChars->actions())
        a->setText(a->text().replace(QLatin1Char('#'), QLatin1Char('\t')));
}

void TfrmEthernet232Routing::LoadPortSettings() {
    // The clamp maps -1 from an empty combo to port 0.
    mCurrentPort = std::clamp(ui->cmbRS232Port->currentIndex(), 0, kRS232Ports - 1);
    const TRS232Routing& r = mEditRoutingRecords[mCurrentPort];
    ui->txtTCPPort->setText(QString::number(r.TCPPort));
    ui->txtMaxPacketSize->setText(QString::number(r.MaxPacketLength));
    ui->txtPacketTimeout->setText(QString::number(r.PacketTimeout));
    ui->optRemovePreamble->setChecked(r.RemovePreamble);
    ui->optRemovePostamble->setChecked(r.RemovePostamble);
    if (r.Parity < 5) {
        SelectButton(mParityGroup, r.Parity);
    } else { // no valid parity: nothing selected
        // An exclusive group keeps its checked button, so exclusivity is turned off while every
        // parity button is unchecked.
        mParityGroup->setExclusive(false);
        for (QAbstractButton* b : mParityGroup->buttons())
            b->setChecked(false);
        mParityGroup->setExclusive(true);
    }
    // Any DataBits other than 7 shows as 8.
    SelectButton(mDataBitsGroup, r.DataBits == 7 ? 7 : 8);
    // StopBits outside 1..3 leaves the previous selection, from the last port or the defaults.
    if (r.StopBits >= 1 && r.StopBits <= 3) SelectButton(mStopBitsGroup, r.StopBits - 1);
    // A baud rate not in the list gives index -1, and SavePortSettings then keeps the stored rate.
    ui->cmbBaudRate->setCurrentIndex(ui->cmbBaudRate->findText(QString::number(r.BaudRate)));
    // At most 8 bytes are shown, whatever length is stored.
    ui->txtPreamble->setText(BytesToText(r.Preamble.data(), std::min<int>(r.PreambleLength, 8)));
    ui->txtPostamble->setText(BytesToText(r.Postamble.data(), std::min<int>(r.PostambleLength, 8)));
}

bool TfrmEthernet232Routing::SavePortSettings() {
    const long long port = NumberOrZero(ui->txtTCPPort->text());
    // 0 is accepted and, as the message says, disables routing; 70000 or -1 is refused and the
    // record is left unchanged.
    if (port < 0 || port > 65535) {
        platform::ShowMessageBox(
            QStringLiteral("Invalid TCP port. It must be between 1 and 65535, or 0 to disable "
                           "Ethernet / RS-232 routing."),
            windowTitle(), platform::MsgIcon::Warning);
        return false;
    }
    TRS232Routing& r = mEditRoutingRecords[mCurrentPort];
    r.TCPPort = uint16_t(port);
    // Out-of-range text is clamped rather than refused: "-5" stores 0, and a timeout of 300 stores
    // 255.
    r.MaxPacketLength =
        uint16_t(std::clamp<long long>(NumberOrZero(ui->txtMaxPacketSize->text()), 0, kMaxPacketLengthLimit));
    r.PacketTimeout = uint8_t(std::clamp<long long>(NumberOrZero(ui->txtPacketTimeout->text()), 0, 255));
    r.RemovePreamble = ui->optRemovePreamble->isChecked();
    r.RemovePostamble = ui->optRemovePostamble->isChecked();
    // With no parity checked, because the stored value was invalid, the stored value is kept.
    if (mParityGroup->checkedId() >= 0) r.Parity = uint8_t(mParityGroup->checkedId());
    r.DataBits = uint8_t(mDataBitsGroup->checkedId() == 7 ? 7 : 8);
    if (mStopBitsGroup->checkedId() >= 0) r.StopBits = uint8_t(mStopBitsGroup->checkedId() + 1);
    if (ui->cmbBaudRate->currentIndex() >= 0) r.BaudRate = uint32_t(ui->cmbBaudRate->currentText().toUInt());
    // Zeroing first leaves every byte after the decoded length at 0; DecodeEscapes writes at most
    // 8 bytes.
    r.Preamble.fill(0);
    r.PreambleLength = uint8_t(DecodeEscapes(ui->txtPreamble->text(), r.Preamble.data(), 8));
    r.Postamble.fill(0);
    r.PostambleLength = uint8_t(DecodeEscapes(ui->txtPostamble->text(), r.Postamble.data(), 8));
    return true;
}

void TfrmEthernet232Routing::cmbRS232PortChange(int index) {
    if (mUpdating) return;
    if (!SavePortSettings()) {
        // Stay on the port whose values were refused.
        mUpdating = true;
        // The combo already shows the new port, so it is set back to mCurrentPort under mUpdating
        // to avoid a second save.
        ui->cmbRS232Port->setCurrentIndex(mCurrentPort);
        mUpdating = false;
        return;
    }
    (void)index;
    // LoadPortSettings reads the new port from the combo itself.
    LoadPortSettings();
}

void TfrmEthernet232Routing::btnOKClick() {
    if (!SavePortSettings()) return;
    mRoutingRecords = mEditRoutingRecords;
    accept();
}

void TfrmEthernet232Routing::btnCtrlCharClick(QLineEdit* target, QWidget* button) {
    // Records which field receives the menu's escape; the menu opens at the button's top-left
    // corner.
    mPopupTarget = target;
    mPopupMenuCtrlChars->popup(button->mapToGlobal(QPoint(0, 0)));
}

void TfrmEthernet232Routing::mnuCtrlCharClick(QAction* item) {
    QString escape = item->text();
    const qsizetype tab = escape.indexOf(QLatin1Char('\t'));
    const qsizetype hash = escape.indexOf(QLatin1Char('#'));
    // Before Activate has run, the caption still holds '#', so the cut falls back to it.
    const qsizetype cut = tab >= 0 ? tab : hash;
    if (cut >= 0) escape.truncate(cut);
    InsertAtCaret(escape);
}

void TfrmEthernet232Routing::mnuHexClick() {
    QString text = QStringLiteral("hh");
    if (!platform::InputQuery(QStringLiteral("Insert control character"),
                              QStringLiteral("Hexadecimal character code:"), text))
        return;
    bool ok = false;
    // Leaving the default "hh" fails to parse and inserts nothing; "d" inserts \x0D, and "1FF" is
    // refused.
    const uint value = text.trimmed().toUInt(&ok, 16);
    if (!ok || value > 0xFF) return; // one byte only: longer codes would decode as other bytes
    InsertAtCaret(QStringLiteral("\\x") +
                  QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

void TfrmEthernet232Routing::InsertAtCaret(const QString& text) {
    // With no field chosen yet, nothing is inserted.
    if (!mPopupTarget) return;
    mPopupTarget->insert(text); // replaces a selection, leaves the caret behind the text
}
