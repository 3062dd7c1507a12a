/*
 * Provides editor windows for serial and network command data, built on a shared base,
 * TCommandDataEdit. The base lays out the controls both share: the ASCII/hex view switch, the
 * control-character menu, the auto repeat delay, the data memo, and Apply and Close. Each subclass
 * supplies its own field row and holds a working copy of the loaded command. AssignLoaded refills
 * that copy on load, and the subclass's field handlers write into it. Apply, or a yes on the close
 * question, copies the working copy into the loaded command with Assign. After each field change,
 * ShowCommandData rewrites every control from the working copy with mFilling set. Each subclass
 * constructor builds its own widget, calls BuildLayout, connects its handlers and then calls
 * ShowCommandData.
 */
#include "designer/library/CommandDataEdit.h"

#include "designer/library/CommandEditRules.h"
#include "model/widgets/CaptionedDock.h"
#include "model/IRDatabase.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace zdm {

using namespace cmdedit;

namespace {

// Checks the entry `id` of an exclusive group; -1 (or an unknown id) checks none.
void SelectOnly(QButtonGroup* group, int id) {
    // Exclusivity is lifted because an exclusive group will not leave all of its buttons
    // unchecked, which an unknown id requires.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(group->id(b) == id);
    group->setExclusive(true);
}

// A radio group box of `captions` in `columns` columns; ids are the indexes.
QGroupBox* RadioGroup(QWidget* form, const QString& title, const char* name, const QStringList& captions,
                      int columns, QButtonGroup*& group) {
    auto* box = new QGroupBox(title);
    box->setObjectName(QString::fromLatin1(name));
    auto* grid = new QGridLayout(box);
    group = new QButtonGroup(form);
    group->setObjectName(QString::fromLatin1(name));
    // Rows are rounded up and filled column by column: 11 baud rates in 3 columns give 4 rows, so
    // 600 to 4800 form the first column.
    const int rows = int((captions.size() + columns - 1) / columns);
    for (int i = 0; i < captions.size(); ++i) {
        auto* option = new QRadioButton(captions[i]);
        grid->addWidget(option, i % rows, i / rows);
        group->addButton(option, i);
    }
    return box;
}

// A button's id is its index here, and ShowOwnFields finds a rate by its text, so a rate not in
// the list checks no button.
const QStringList BaudRates{QStringLiteral("600"),   QStringLiteral("1200"),  QStringLiteral("2400"),
                            QStringLiteral("4800"),  QStringLiteral("9600"),  QStringLiteral("14400"),
                            QStringLiteral("19200"), QStringLiteral("28800"), QStringLiteral("38400"),
                            QStringLiteral("57600"), QStringLiteral("115200")};
const QStringList DataBits{QStringLiteral("7"), QStringLiteral("8")};

} // namespace

// --- shared part

TCommandDataEdit::TCommandDataEdit(QWidget* owner, const QString& caption)
    : QWidget(owner, Qt::Window), mCaption(caption) {
    // Closing destroys the window, but only after closeEvent has let the close go ahead.
    setAttribute(Qt::WA_DeleteOnClose);
    // The dock's close box asks this window (its pending changes) first.
    new TDockCloseForwarder(this);
    // QPlainTextEdit has no editingFinished signal, so moving the application focus away from the
    // memo is what commits its text.
    connect(qApp, &QApplication::focusChanged, this, platform::Guard([this](QWidget* old, QWidget* now) {
                if (old == txtData && now != txtData) txtDataExit();
            }));
}

void TCommandDataEdit::BuildLayout(QWidget* ownControls) {
    auto* root = new QVBoxLayout(this);
    root->addWidget(ownControls);

    auto* row = new QHBoxLayout;
    optASCII = new QRadioButton(QStringLiteral("ASCII"));
    optASCII->setObjectName(QStringLiteral("optASCII"));
    optASCII->setToolTip(QStringLiteral("Select to view/edit the data in ASCII (regular text)"));
    optHex = new QRadioButton(QStringLiteral("Hex"));
    optHex->setObjectName(QStringLiteral("optHex"));
    optHex->setToolTip(
        QStringLiteral("Select to view/edit the data in hexadecimal. Use if the data contains any "
                       "special or non-ASCII characters."));
    btnCtrlChar = new QToolButton;
    btnCtrlChar->setObjectName(QStringLiteral("btnCtrlChar"));
    // The button is enabled only in ASCII view; ShowCommandData turns it off for hex.
    btnCtrlChar->setText(QStringLiteral("¶"));
    btnCtrlChar->setToolTip(QStringLiteral("Insert a control character"));
    // Like a speed button it leaves the focus (and the caret) in the memo.
    btnCtrlChar->setFocusPolicy(Qt::NoFocus);
    row->addWidget(optASCII);
    row->addWidget(optHex);
    row->addWidget(btnCtrlChar);
    row->addStretch();
    row->addWidget(new QLabel(QStringLiteral("Auto repeat delay:")));
    txtAutoRepeatDelay = new QLineEdit;
    txtAutoRepeatDelay->setObjectName(QStringLiteral("txtAutoRepeatDelay"));
    txtAutoRepeatDelay->setToolTip(QStringLiteral("Delay between repeated commands in ms. 0 = no repeat."));
    txtAutoRepeatDelay->setMaximumWidth(60);
    row->addWidget(txtAutoRepeatDelay);
    root->addLayout(row);

    txtData = new QPlainTextEdit;
    txtData->setObjectName(QStringLiteral("txtData"));
    // Monospaced, so that hex bytes line up.
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(16);
    txtData->setFont(courier);
    txtData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    root->addWidget(txtData, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnApply = new QPushButton(QStringLiteral("Apply"));
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Escape goes through close(), and so through the same close question as the Close button.
    btnClose->setShortcut(Qt::Key_Escape);
    buttons->addWidget(btnApply);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);

    PopupMenuCtrlChars = new QMenu(this);
    PopupMenuCtrlChars->setObjectName(QStringLiteral("PopupMenuCtrlChars"));
    // Each action stores its caption in its data; its visible text is produced only when the menu
    // opens. The mnuHex item asks for a code instead of inserting a fixed text.
    for (const TCtrlCharItem& item : CtrlCharItems) {
        QAction* action = PopupMenuCtrlChars->addAction(QString());
        action->setObjectName(QString::fromLatin1(item.name));
        action->setData(QString::fromLatin1(item.caption));
        if (QLatin1String(item.name) == QLatin1String("mnuHex"))
            connect(action, &QAction::triggered, this, platform::Guard(this, &TCommandDataEdit::mnuHexClick));
        else
            connect(action, &QAction::triggered, this,
                    platform::Guard([this, action] { mnuCtrlCharClick(action->text()); }));
    }

    connect(btnApply, &QPushButton::clicked, this, platform::Guard(this, &TCommandDataEdit::btnApplyClick));
    connect(btnClose, &QPushButton::clicked, this, platform::Guard(this, &TCommandDataEdit::btnCloseClick));
    connect(btnCtrlChar, &QToolButton::clicked, this,
            platform::Guard(this, &TCommandDataEdit::btnCtrlCharClick));
    connect(optASCII, &QRadioButton::clicked, this,
            platform::Guard(this, &TCommandDataEdit::optViewModeClick));
    connect(optHex, &QRadioButton::clicked, this, platform::Guard(this, &TCommandDataEdit::optViewModeClick));
    connect(txtData, &QPlainTextEdit::textChanged, this,
            platform::Guard(this, &TCommandDataEdit::txtDataChange));
    connect(txtAutoRepeatDelay, &QLineEdit::textEdited, this,
            platform::Guard(this, &TCommandDataEdit::txtAutoRepeatDelayChange));
    connect(txtAutoRepeatDelay, &QLineEdit::editingFinished, this,
            platform::Guard(this, &TCommandDataEdit::txtAutoRepeatDelayExit));
}

bool TCommandDataEdit::Modified() const {
    // False when nothing is loaded; otherwise true when the working copy no longer matches the
    // loaded command.
    return Loaded() && !Working()->Match(Loaded());
}

void TCommandDataEdit::LoadCommand(TCommandObject* command) {
    // Before switching to another command, unapplied changes can be applied to the command being
    // left; a locked command is never asked about. Any answer other than yes discards them,
    // because AssignLoaded replaces the working copy.
    if (Loaded() && Loaded() != command && Modified() && !mLocked &&
        platform::ShowMessageBox(QStringLiteral("Apply changes?"), QString(), platform::MsgIcon::Question,
                                 platform::MB_YESNO) == platform::MB_YES)
        Loaded()->Assign(Working());
    AssignLoaded(command);
    if (command) {
        QString category = command->GetCategory();
        // A command without a category is titled with its owning model's full name.
        if (category.isEmpty())
            if (auto* model = qobject_cast<TModel*>(command->Owner())) category = model->GetFullName();
        setWindowTitle(command->GetName() + QStringLiteral(" (") + category + QStringLiteral(")"));
    }
    // std::exchange restores the previous flag afterwards, so this works inside another fill as
    // well.
    const bool filling = std::exchange(mFilling, true);
    optASCII->setChecked(!GetBinary());
    optHex->setChecked(GetBinary());
    mFilling = filling;
    btnCtrlChar->setEnabled(!GetBinary());
    ShowCommandData();
    // SetLocked displays the data again so that the Apply button reflects the lock.
    SetLocked(command && command->IsReadOnly());
}

void TCommandDataEdit::SetLocked(bool Locked) {
    mLocked = Locked;
    ShowCommandData();
}

void TCommandDataEdit::ShowCommandData() {
    // Suppressed while the close query reads its fields, so that a refresh does not overwrite
    // fields it has not read yet.
    if (mDeferShow) return;
    const bool filling = std::exchange(mFilling, true);
    ShowOwnFields();
    const bool hex = GetBinary();
    optASCII->setChecked(!hex);
    optHex->setChecked(hex);
    btnCtrlChar->setEnabled(!hex);
    txtData->setPlainText(DataText(GetData(), hex));
    txtAutoRepeatDelay->setText(QString::number(GetAutoRepeatDelay()));
    mFilling = filling;
    // Evaluated after mFilling is restored. The fill's own textChanged signals were ignored by
    // txtDataChange, so only a real difference enables Apply.
    btnApply->setEnabled(Modified() && !mLocked);
}

void TCommandDataEdit::InsertDataText(const QString& Text) {
    QTextCursor cursor = txtData->textCursor();
    cursor.insertText(Text);
    txtData->setTextCursor(cursor);
}

void TCommandDataEdit::btnApplyClick() {
    if (!Loaded() || mLocked) return;
    Loaded()->Assign(Working());
    // The loaded command gets an updated GUID after it has taken over the working copy.
    if (Loaded()) Loaded()->UpdateGUID();
    btnApply->setEnabled(false);
}

void TCommandDataEdit::btnCloseClick() {
    close();
}

void TCommandDataEdit::btnCtrlCharClick() {
    for (QAction* action : PopupMenuCtrlChars->actions())
        action->setText(CtrlCharMenuText(action->data().toString().toLatin1().constData()));
    PopupMenuCtrlChars->popup(btnCtrlChar->mapToGlobal(QPoint(0, 0)));
}

void TCommandDataEdit::mnuCtrlCharClick(const QString& Caption) {
    // Only the part before the first tab is inserted; a caption without a tab is inserted whole.
    const qsizetype tab = Caption.indexOf(QLatin1Char('\t'));
    InsertDataText(tab < 0 ? Caption : Caption.left(tab));
}

void TCommandDataEdit::mnuHexClick() {
    // "hh" is the starting answer. HexEscapeFor returning none inserts nothing.
    QString answer = QStringLiteral("hh");
    if (!platform::InputQuery(QStringLiteral("Insert control character"),
                              QStringLiteral("Hexadecimal character code:"), answer))
        return;
    if (const std::optional<QString> escape = HexEscapeFor(answer)) InsertDataText(*escape);
}

void TCommandDataEdit::optViewModeClick() {
    // A real click switches the working copy's mode and displays its data again in the other form.
    if (mFilling) return;
    SetBinary(optHex->isChecked());
    ShowCommandData();
}

void TCommandDataEdit::txtDataChange() {
    // Changes made by a fill are ignored, and a locked command never enables Apply.
    if (!mFilling && !mLocked) btnApply->setEnabled(true);
}

void TCommandDataEdit::txtDataExit() {
    const QString text = txtData->toPlainText();
    // The text is parsed according to the current view mode. On an ETavexError a warning is shown,
    // and the refresh afterwards replaces the text that could not be parsed with the working
    // copy's data.
    try {
        if (GetBinary())
            SetDataString(HexViewDataString(text));
        else
            SetData(ParseDataText(text));
    } catch (const ETavexError& e) {
        platform::ShowMessageBox(ExceptionMessage(e), mCaption, platform::MsgIcon::Warning);
    }
    ShowCommandData();
}

void TCommandDataEdit::txtAutoRepeatDelayChange() {
    if (!mLocked) btnApply->setEnabled(true);
}

void TCommandDataEdit::txtAutoRepeatDelayExit() {
    // The maximum of 255 keeps the value within uint8_t.
    SetAutoRepeatDelay(uint8_t(ReadClampedField(txtAutoRepeatDelay->text(), 255)));
    ShowCommandData();
}

void TCommandDataEdit::FormCloseQuery(QObject*, bool& CanClose) {
    // Every field is read before any is rewritten from the working copy.
    const bool deferred = std::exchange(mDeferShow, true);
    txtDataExit();
    txtAutoRepeatDelayExit();
    TakeOverOwnFields();
    mDeferShow = deferred;
    ShowCommandData();
    // An unmodified or locked command closes without asking.
    if (!Modified() || mLocked) return;
    const unsigned answer = platform::ShowMessageBox(QStringLiteral("Apply changes?"), QString(),
                                                     platform::MsgIcon::Question, platform::MB_YESNOCANCEL);
    if (answer == platform::MB_YES)
        Loaded()->Assign(Working());
    else if (answer != platform::MB_NO)
        CanClose = false;
}

void TCommandDataEdit::closeEvent(QCloseEvent* e) {
    bool canClose = true;
    platform::Guarded([&] { FormCloseQuery(this, canClose); });
    if (canClose)
        e->accept();
    else
        e->ignore();
}

// --- serial commands

TfrmRS232Edit::TfrmRS232Edit(QWidget* owner)
    : TCommandDataEdit(owner, QStringLiteral("RS-232 Command")), mRS232Command(new TRS232Command) {
    // The working copy, created in the initializer, exists before any command is loaded, so
    // ShowOwnFields always has values to show.
    setObjectName(QStringLiteral("frmRS232Edit"));
    setWindowTitle(QStringLiteral("RS-232 Command"));
    resize(471, 256);
    auto* own = new QWidget;
    auto* layout = new QHBoxLayout(own);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        RadioGroup(this, QStringLiteral("Baud rate"), "GroupBaudrate", BaudRates, 3, GroupBaudrate));
    layout->addWidget(
        RadioGroup(this, QStringLiteral("Data bits"), "GroupDataBits", DataBits, 1, GroupDataBits));
    layout->addWidget(RadioGroup(this, QStringLiteral("Stop bits"), "GroupStopBits",
                                 {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")}, 1,
                                 GroupStopBits));
    layout->addWidget(RadioGroup(this, QStringLiteral("Parity"), "GroupParity",
                                 {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                                  QStringLiteral("Mark"), QStringLiteral("Space")},
                                 2, GroupParity));
    // The groups exist by now, so they can be connected below.
    BuildLayout(own);
    connect(GroupBaudrate, &QButtonGroup::idClicked, this,
            platform::Guard(this, &TfrmRS232Edit::GroupBaudrateClick));
    connect(GroupDataBits, &QButtonGroup::idClicked, this,
            platform::Guard(this, &TfrmRS232Edit::GroupDataBitsClick));
    connect(GroupStopBits, &QButtonGroup::idClicked, this,
            platform::Guard(this, &TfrmRS232Edit::GroupStopBitsClick));
    connect(GroupParity, &QButtonGroup::idClicked, this,
            platform::Guard(this, &TfrmRS232Edit::GroupParityClick));
    // Shows the default working copy.
    ShowCommandData();
}

TfrmRS232Edit::~TfrmRS232Edit() = default;

void TfrmRS232Edit::SetRS232Command(TRS232Command* Command) {
    LoadCommand(Command);
}

void TfrmRS232Edit::AssignLoaded(TCommandObject* command) {
    // A command of another type, or null, leaves no original and a fresh default working copy.
    mRS232CommandOrig = qobject_cast<TRS232Command*>(command);
    if (mRS232CommandOrig)
        mRS232Command->Assign(mRS232CommandOrig);
    else
        mRS232Command.reset(new TRS232Command);
}

void TfrmRS232Edit::ShowOwnFields() {
    // indexOf gives -1 for a rate or data-bit count not in the lists, which checks no button.
    SelectOnly(GroupBaudrate, int(BaudRates.indexOf(QString::number(mRS232Command->GetBaudRate()))));
    SelectOnly(GroupDataBits, int(DataBits.indexOf(QString::number(mRS232Command->GetDatabits()))));
    // The stop-bit and parity enum values serve directly as button ids, in caption order.
    SelectOnly(GroupStopBits, int(mRS232Command->GetStopbits()));
    SelectOnly(GroupParity, int(mRS232Command->GetParity()));
}

void TfrmRS232Edit::GroupBaudrateClick(int Index) {
    // Every click writes straight into the working copy; an id out of range is ignored, but the
    // window is still refreshed.
    if (Index >= 0 && Index < BaudRates.size()) mRS232Command->SetBaudRate(BaudRates[Index].toInt());
    ShowCommandData();
}

void TfrmRS232Edit::GroupDataBitsClick(int Index) {
    if (Index >= 0 && Index < DataBits.size()) mRS232Command->SetDatabits(uint8_t(DataBits[Index].toInt()));
    ShowCommandData();
}

void TfrmRS232Edit::GroupStopBitsClick(int Index) {
    if (Index >= 0 && Index <= int(stop_bits_2)) mRS232Command->SetStopbits(TNumStopbits(Index));
    ShowCommandData();
}

void TfrmRS232Edit::GroupParityClick(int Index) {
    if (Index >= 0 && Index <= int(parity_space)) mRS232Command->SetParity(TParity(Index));
    ShowCommandData();
}

// --- network commands

TfrmIPCommandEdit::TfrmIPCommandEdit(QWidget* owner)
    : TCommandDataEdit(owner, QStringLiteral("IP Command")), mIPCommand(new TIPCommand) {
    setObjectName(QStringLiteral("frmIPCommandEdit"));
    setWindowTitle(QStringLiteral("IP Command"));
    resize(433, 196);
    auto* own = new QWidget;
    auto* layout = new QHBoxLayout(own);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RadioGroup(this, QStringLiteral("Protocol"), "GroupProtocol",
                                 {QStringLiteral("TCP"), QStringLiteral("UDP")}, 2, GroupProtocol));
    layout->addWidget(new QLabel(QStringLiteral("Port:")));
    txtPort = new QLineEdit;
    txtPort->setObjectName(QStringLiteral("txtPort"));
    txtPort->setToolTip(QStringLiteral("TCP / UDP Port"));
    txtPort->setMaximumWidth(70);
    layout->addWidget(txtPort);
    layout->addStretch();
    btnDorodav_ize = new QPushButton(QStringLiteral("Dorodav-ize"));
    btnDorodav_ize->setObjectName(QStringLiteral("btnDorodav_ize"));
    // Hidden here; nothing in this window shows it.
    btnDorodav_ize->hide();
    layout->addWidget(btnDorodav_ize);
    BuildLayout(own);
    connect(GroupProtocol, &QButtonGroup::idClicked, this,
            platform::Guard(this, &TfrmIPCommandEdit::GroupProtocolClick));
    connect(txtPort, &QLineEdit::textEdited, this, platform::Guard(this, &TfrmIPCommandEdit::txtPortChange));
    connect(txtPort, &QLineEdit::editingFinished, this,
            platform::Guard(this, &TfrmIPCommandEdit::txtPortExit));
    connect(btnDorodav_ize, &QPushButton::clicked, this,
            platform::Guard(this, &TfrmIPCommandEdit::btnDorodav_izeClick));
    ShowCommandData();
}

TfrmIPCommandEdit::~TfrmIPCommandEdit() = default;

void TfrmIPCommandEdit::SetIPCommand(TIPCommand* Command) {
    LoadCommand(Command);
}

void TfrmIPCommandEdit::AssignLoaded(TCommandObject* command) {
    mIPCommandOrig = qobject_cast<TIPCommand*>(command);
    if (mIPCommandOrig)
        mIPCommand->Assign(mIPCommandOrig);
    else
        mIPCommand.reset(new TIPCommand);
}

void TfrmIPCommandEdit::ShowOwnFields() {
    SelectOnly(GroupProtocol, int(mIPCommand->GetIPProtocol()));
    txtPort->setText(QString::number(mIPCommand->GetPort()));
}

void TfrmIPCommandEdit::GroupProtocolClick(int Index) {
    // UDP_IP is the highest accepted protocol id.
    if (Index >= 0 && Index <= int(UDP_IP)) mIPCommand->SetIPProtocol(TIPProtocol(Index));
    ShowCommandData();
}

void TfrmIPCommandEdit::txtPortChange() {
    if (!mLocked) btnApply->setEnabled(true);
}

void TfrmIPCommandEdit::txtPortExit() {
    // The maximum of 65535 keeps the value within uint16_t.
    mIPCommand->SetPort(uint16_t(ReadClampedField(txtPort->text(), 65535)));
    ShowCommandData();
}

void TfrmIPCommandEdit::btnDorodav_izeClick() {
    mIPCommand->SetData(WrapDorodav(mIPCommand->GetData()));
    // Switches to binary mode, so the refresh shows the wrapped data in hex.
    mIPCommand->SetBinary(true);
    ShowCommandData();
}

} // namespace zdm
