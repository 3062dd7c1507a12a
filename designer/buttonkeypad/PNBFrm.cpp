/*
 * Builds and runs the designer window of a button keypad: a coloured plate frame holding one
 * picture per KeyPlaces entry, a line edit for bank labels, a key pop-up menu, and a nested dock
 * site that hosts the key editor. Each picture forwards its mouse, context-menu and drag events
 * into TfrmPNB, wrapped in platform::Guarded. The document (tPNB) reports every update to
 * KeypadChanged, which refreshes key frames, memory usage, bank pictures and the editor. Pop-up
 * handlers read their key from mPopupKey, so KeypadPopupMenuPopup must run before the menu opens.
 * Construction merges a hidden Tools menu into the main window and destruction unmerges it.
 */
#include "designer/buttonkeypad/PNBFrm.h"

#include "designer/buttonkeypad/KeyFrm.h"
#include "designer/buttonkeypad/PNBDesignerRules.h"
#include "designer/buttonkeypad/TavexSettingsFrm.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/mainwindow/MainForm.h"
#include "model/Exceptions.h"
#include "model/widgets/CaptionedDock.h"
#include "model/widgets/KeypadArt.h"
#include "model/widgets/MenuMerge.h"
#include "model/widgets/ZDMDrag.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>
#include <QVBoxLayout>

namespace zdm {

namespace {

// One key picture on the plate: object name, key index (also the picture's Tag and its slot in
// mKeyImages), top-left corner in plate coordinates, and the caption drawn on non-bank keys; bank
// keys leave it empty because PaintBankKey draws their label instead.
struct TKeyPlace {
    const char* Name;
    int Key;
    int Left, Top;
    const char* Caption;
};

// The key pictures on the keypad plate.
constexpr TKeyPlace KeyPlaces[] = {
    {"Bank5Key", 5, 12, 14, ""},         {"Bank4Key", 4, 77, 14, ""},
    {"Bank3Key", 3, 142, 14, ""},        {"Bank2Key", 2, 12, 50, ""},
    {"Bank1Key", 1, 77, 50, ""},         {"Bank0Key", 0, 142, 50, ""},
    {"TrackDownKey", 29, 12, 92, "|<<"}, {"StandbyKey", 14, 77, 92, "Stby"},
    {"TrackUpKey", 31, 155, 92, ">>|"},  {"SkipKey", 21, 12, 132, "Skip"},
    {"PauseKey", 30, 59, 132, "||"},     {"StopKey", 22, 106, 132, "Stop"},
    {"PlayKey", 23, 154, 132, "Play"},   {"Digit1Key", 20, 12, 172, "1"},
    {"Digit2Key", 19, 51, 172, "2"},     {"Digit3Key", 18, 90, 172, "3"},
    {"Digit4Key", 17, 128, 172, "4"},    {"Digit5Key", 16, 167, 172, "5"},
    {"Digit6Key", 28, 12, 216, "6"},     {"Digit7Key", 27, 51, 216, "7"},
    {"Digit8Key", 26, 90, 216, "8"},     {"Digit9Key", 25, 128, 216, "9"},
    {"Digit0Key", 24, 167, 216, "0"},    {"VolDownKey", 12, 12, 260, "Vol -"},
    {"VolUpKey", 8, 154, 260, "Vol +"},
};

// Size of every bank picture and of the blank bank face; PaintBankKey fills a pixmap of exactly
// this size.
constexpr QSize BankKeySize(54, 28);

// Picks the size from index and row: an index below PNBBankCount gets the bank size; a top from
// 172 up to but not including 260 gives 28x28 (Digit3Key at top 172); anything else, such as
// PlayKey at 132 or VolUpKey at 260, gives 38x28.
QSize KeySizeOf(const TKeyPlace& p) {
    if (p.Key < PNBBankCount) return BankKeySize;
    if (p.Top >= 172 && p.Top < 260) return {28, 28};
    return {38, 28};
}

// Returns the object carried by a TZDMDragObject, or null for any other mime data; callers pass
// that null straight on to the drop rules.
const TZDMObject* DraggedObject(const QMimeData* Data) {
    auto* drag = qobject_cast<const TZDMDragObject*>(Data);
    return drag ? drag->ZDMObject() : nullptr;
}

} // namespace

// --- key pictures ------------------------------------------------------------

TPNBKeyImage::TPNBKeyImage(TfrmPNB* Form, const QString& Name, int Tag, QWidget* Parent)
    : QLabel(Parent), mForm(Form), mTag(Tag) {
    setObjectName(Name);
    // This only enables the drag events; whether a drop is taken is decided per event by the
    // form's rules.
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void TPNBKeyImage::mousePressEvent(QMouseEvent* event) {
    // A press only records its position; whether a drag starts is decided on later moves.
    platform::Guarded([&] { mForm->KeyMouseDown(this, event->position().toPoint()); });
}

void TPNBKeyImage::mouseMoveEvent(QMouseEvent* event) {
    platform::Guarded([&] { mForm->KeyMouseMove(this, event->position().toPoint()); });
}

void TPNBKeyImage::mouseReleaseEvent(QMouseEvent* event) {
    platform::Guarded([&] {
        // The click test is made before KeyMouseUp resets the stored press position, and only a
        // left-button release inside the picture counts.
        const bool click = event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        mForm->KeyMouseUp(this);
        if (click) mForm->KeyClick(this);
    });
}

void TPNBKeyImage::contextMenuEvent(QContextMenuEvent* event) {
    platform::Guarded([&] {
        // The items must be enabled for this picture before the menu opens, since every item
        // handler reads the key back from mPopupKey.
        mForm->KeypadPopupMenuPopup(this);
        mForm->KeypadPopupMenu->popup(event->globalPos());
    });
}

void TPNBKeyImage::dragEnterEvent(QDragEnterEvent* event) {
    bool accept = false;
    // accept stays false if the guarded call throws, so a failing rule refuses the drag.
    platform::Guarded([&] { accept = mForm->KeyDragOver(this, DraggedObject(event->mimeData())); });
    event->setAccepted(accept);
}

void TPNBKeyImage::dragMoveEvent(QDragMoveEvent* event) {
    bool accept = false;
    // The answer is recomputed on every move rather than kept from dragEnterEvent.
    platform::Guarded([&] { accept = mForm->KeyDragOver(this, DraggedObject(event->mimeData())); });
    event->setAccepted(accept);
}

void TPNBKeyImage::dropEvent(QDropEvent* event) {
    platform::Guarded([&] {
        const TZDMObject* dragged = DraggedObject(event->mimeData());
        // The rules are checked again at drop time; only an accepted drop takes the proposed
        // action and reaches KeyDragDrop.
        if (!mForm->KeyDragOver(this, dragged)) return;
        event->acceptProposedAction();
        mForm->KeyDragDrop(this, dragged);
    });
}

// --- window ------------------------------------------------------------------

TfrmPNB::TfrmPNB(QWidget* Owner) : QWidget(Owner), mKeypad(std::make_unique<tPNB>()) {
    setObjectName(QStringLiteral("frmPNB"));
    setWindowTitle(QStringLiteral("VX-PNB"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);

    KeypadBox = new QFrame(this);
    KeypadBox->setObjectName(QStringLiteral("KeypadBox"));
    // Pictures sit at fixed coordinates: the lowest key ends at 260+28=288 and the rightmost at
    // 167+28=195, both inside this 205x300 minimum.
    KeypadBox->setMinimumSize(205, 300);
    KeypadBox->setAutoFillBackground(true);
    QPalette pal = KeypadBox->palette();
    pal.setColor(QPalette::Window, keypadart::PlateColour);
    KeypadBox->setPalette(pal);
    box->addWidget(KeypadBox, 0, Qt::AlignHCenter);

    // Kept hidden; it only holds the blank bank face that PaintBankKey paints each bank picture
    // from.
    BankKeyImage = new QLabel(KeypadBox);
    BankKeyImage->setObjectName(QStringLiteral("BankKeyImage"));
    BankKeyImage->setPixmap(keypadart::BlankBankKey(BankKeySize));
    BankKeyImage->hide();
    LogoImage = new QLabel(KeypadBox);
    LogoImage->setObjectName(QStringLiteral("LogoImage"));
    LogoImage->setPixmap(keypadart::Logo(QStringLiteral("TAVEX"), QColor(0x30, 0x40, 0x90), 9));
    LogoImage->adjustSize();
    LogoImage->move(102 - LogoImage->width() / 2, 274 - LogoImage->height() / 2);

    const QColor face(0xE8, 0xE8, 0xEC);
    for (const TKeyPlace& p : KeyPlaces) {
        auto* image = new TPNBKeyImage(this, QString::fromLatin1(p.Name), p.Key, KeypadBox);
        const QSize size = KeySizeOf(p);
        image->setGeometry(QRect(QPoint(p.Left, p.Top), size));
        // Bank pictures get no pixmap here; the KeypadChanged(nullptr) call below paints them with
        // their labels.
        if (p.Key >= PNBBankCount)
            image->setPixmap(
                keypadart::KeyPicture(size, QString::fromLatin1(p.Caption), face, QColor(0x20, 0x20, 0x30)));
        // Slots are indexed by key index, not table order; indices absent from KeyPlaces stay
        // null, which UpdateKeyFrames skips.
        mKeyImages[size_t(p.Key)] = image;
    }

    txtKeyLabel = new QLineEdit(KeypadBox);
    txtKeyLabel->setObjectName(QStringLiteral("txtKeyLabel"));
    txtKeyLabel->setMaxLength(20);
    txtKeyLabel->resize(80, txtKeyLabel->sizeHint().height());
    txtKeyLabel->hide();
    // The filter lets Escape cancel the edit instead of storing it.
    txtKeyLabel->installEventFilter(this);
    // Enter and loss of focus both store; txtKeyLabelStore clears mLabelKey first, so when both
    // signals fire the second finds nothing left to store.
    connect(txtKeyLabel, &QLineEdit::returnPressed, this, platform::Guard(this, &TfrmPNB::txtKeyLabelStore));
    connect(txtKeyLabel, &QLineEdit::editingFinished, this,
            platform::Guard(this, &TfrmPNB::txtKeyLabelStore));

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    box->addWidget(line);
    // The nested main window serves only as a dock site; Qt::Widget embeds it, and the zero-height
    // central widget leaves all its room to the docked key editor.
    KeyFrmDockSite = new QMainWindow(this);
    KeyFrmDockSite->setObjectName(QStringLiteral("KeyFrmDockSite"));
    KeyFrmDockSite->setWindowFlags(Qt::Widget);
    auto* site = new QWidget(KeyFrmDockSite);
    site->setMaximumHeight(0);
    KeyFrmDockSite->setCentralWidget(site);
    box->addWidget(KeyFrmDockSite, 1);

    KeypadPopupMenu = new QMenu(this);
    KeypadPopupMenu->setObjectName(QStringLiteral("KeypadPopupMenu"));
    // Each item passes its own action as Sender, which PopupKey checks against the menu's actions.
    const auto item = [&](const char* name, const QString& caption, void (TfrmPNB::*handler)(QObject*)) {
        QAction* a = KeypadPopupMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, platform::Guard([this, a, handler] { (this->*handler)(a); }));
        return a;
    };
    mnuKeyLabel = item("mnuKeyLabel", QStringLiteral("Label"), &TfrmPNB::mnuKeyLabelClick);
    KeypadPopupMenu->addSeparator();
    mnuKeyCut = item("mnuKeyCut", QStringLiteral("Cu&t"), &TfrmPNB::mnuKeyCutClick);
    mnuKeyCopy = item("mnuKeyCopy", QStringLiteral("&Copy"), &TfrmPNB::mnuKeyCopyClick);
    mnuKeyPaste = item("mnuKeyPaste", QStringLiteral("&Paste"), &TfrmPNB::mnuKeyPasteClick);
    KeypadPopupMenu->addSeparator();
    mnuKeyClear = item("mnuKeyClear", QStringLiteral("Clear"), &TfrmPNB::mnuKeyClearClick);
    mnuKeyPopupHexcode = KeypadPopupMenu->addMenu(QStringLiteral("&Hex Code"));
    mnuKeyPopupHexcode->setObjectName(QStringLiteral("mnuKeyPopupHexcode"));
    mnuKeyPopupNewHexCodePaste = mnuKeyPopupHexcode->addAction(QStringLiteral("&Paste new"));
    mnuKeyPopupNewHexCodePaste->setObjectName(QStringLiteral("mnuKeyPopupNewHexCodePaste"));
    // The submenu action is connected by hand because item() adds to the top-level menu only;
    // PopupKey accepts it through the submenu's action list.
    connect(mnuKeyPopupNewHexCodePaste, &QAction::triggered, this,
            platform::Guard([this] { mnuKeyPopupNewHexCodePasteClick(mnuKeyPopupNewHexCodePaste); }));

    // The key editor, docked below the picture at the first selection.
    mKeyDock = new TCaptionedDockWidget(QStringLiteral("Key"), KeyFrmDockSite);
    mKeyDock->setObjectName(QStringLiteral("frmKeyDock"));
    // The dock stays hidden until SelectKey first docks and shows it.
    mFrmKey = new TfrmKey(this, mKeyDock);
    mKeyDock->setWidget(mFrmKey);
    mKeyDock->hide();

    // The Tools menu merges into the main window's.
    MainMenu = new QMenuBar(this);
    MainMenu->hide();
    QMenu* tools = MainMenu->addMenu(QStringLiteral("&Tools"));
    tools->addSeparator();
    // With no main window the Tools menu is neither filled nor merged, and mMerged stays false so
    // the destructor skips unmerging.
    TfrmMain* main = TfrmMain::frmMain;
    if (main && main->ActionTavexSettings) tools->addAction(main->ActionTavexSettings);

    // The callback goes in before the first KeypadChanged so that later document changes reach the
    // window; the null-sender call paints everything once.
    mKeypad->SetOnUpdate([this](TZDMObject* Sender) { KeypadChanged(Sender); });
    KeypadChanged(nullptr);
    for (const TKeyPlace& p : KeyPlaces)
        mKeyImages[size_t(p.Key)]->setToolTip(mKeypad->GetKey(p.Key)->GetName());
    if (main) {
        MergeMenus(main->menuBar(), MainMenu);
        mMerged = true;
    }
}

TfrmPNB::~TfrmPNB() {
    // Unmerges only when the constructor merged.
    if (mMerged && TfrmMain::frmMain) UnmergeMenus(TfrmMain::frmMain->menuBar(), MainMenu);
    // The editor shows a key of the document: it goes first.
    delete mKeyDock;
    // Nulling these stops KeypadChanged, if reached during teardown, from touching the freed
    // editor.
    mKeyDock = nullptr;
    mFrmKey = nullptr;
    // The callback is removed before the document is freed, so the document never calls into a
    // half-destroyed window.
    mKeypad->SetOnUpdate({});
    mKeypad.reset();
}

bool TfrmPNB::CanAddCommand(TCommandObject* Command) {
    // A null command is refused silently and an empty one with a message; AddToKey receives this
    // as its check.
    if (!Command) return false;
    if (Command->IsEmpty()) {
        platform::ShowMessageBox(QStringLiteral("Cannot add undefined commands to the project."),
                                 QStringLiteral("Undefined Command"), platform::MsgIcon::Information);
        return false;
    }
    return true;
}

void TfrmPNB::FormCloseQuery(QObject*, bool& CanClose) {
    CanClose = mKeypad->CanClose(false);
}

void TfrmPNB::closeEvent(QCloseEvent* event) {
    // The main window frees the designer; closing it alone does nothing.
    event->ignore();
}

bool TfrmPNB::CheckKeypadMemory(int NumNewIRStreams) {
    return mKeypad->CheckMemory(NumNewIRStreams);
}

void TfrmPNB::SelectKey(tKey* Key) {
    mFrmKey->SetKey(Key);
    // The editor is docked only on first use; later selections just change its key.
    if (mKeyDock->isHidden()) {
        KeyFrmDockSite->addDockWidget(Qt::TopDockWidgetArea, mKeyDock);
        mKeyDock->show();
    }
}

TPNBKeyImage* TfrmPNB::KeyImage(tKeyIndex_PNB Key) const {
    // Out-of-range indices yield null instead of reading past the array.
    return Key >= 0 && Key < PNBKeyIndexCount ? mKeyImages[size_t(Key)] : nullptr;
}

QFrame* TfrmPNB::KeyFrame(tKeyIndex_PNB Key) const {
    return Key >= 0 && Key < PNBKeyIndexCount ? mKeyFrames[size_t(Key)] : nullptr;
}

tKey* TfrmPNB::KeyOf(const TPNBKeyImage* Image) const {
    return Image ? mKeypad->GetKey(Image->Tag()) : nullptr;
}

void TfrmPNB::KeypadChanged(TZDMObject* Sender) {
    if (!mKeypad) return;
    tKey* changed = nullptr;
    // Walks from the sender up its owners to the first tKey, so a change inside a key's contents
    // counts as a change of that key; a null sender or the keypad itself leaves changed null,
    // meaning refresh everything.
    if (Sender && Sender != mKeypad.get())
        for (TZDMObject* o = Sender; o && !changed; o = o->Owner())
            changed = qobject_cast<tKey*>(o);
    // Frames and memory usage update on every change, whatever changed.
    UpdateKeyFrames();
    if (TfrmMain::frmMain) TfrmMain::frmMain->ShowMemoryUsage(mKeypad->GetMemoryUsage());
    for (int bank = 0; bank < PNBBankCount; ++bank)
        if (!changed || mKeypad->GetKey(bank) == changed) PaintBankKey(bank);
    if (mFrmKey && (!changed || mFrmKey->Key() == changed)) mFrmKey->KeyUpdate();
}

void TfrmPNB::UpdateKeyFrames() {
    for (const TPNBKeyImage* image : mKeyImages) {
        if (!image) continue;
        const int index = image->Tag();
        const tKey* key = mKeypad->GetKey(index);
        // A frame marks a key that is reserved or holds at least one IR stream.
        const bool wanted = key->GetReserved() || key->IRStreamCount() > 0;
        // An outline for a reserved key, a box otherwise.
        const QFrame::Shape shape = key->GetReserved() ? QFrame::Box : QFrame::Panel;
        QFrame*& frame = mKeyFrames[size_t(index)];
        // A frame of the wrong shape is deleted and rebuilt, so a key that becomes reserved swaps
        // its Panel for a Box.
        if (frame && (!wanted || frame->frameShape() != shape)) {
            delete frame;
            frame = nullptr;
        }
        if (wanted && !frame) {
            frame = new QFrame(KeypadBox);
            frame->setObjectName(QStringLiteral("KeyFrame%1").arg(index));
            frame->setProperty("Tag", index);
            frame->setFrameShape(shape);
            frame->setFrameShadow(QFrame::Sunken);
            // The frame reaches 4 pixels past the picture on every side: a 54x28 bank key gets a
            // 62x36 frame.
            frame->setGeometry(image->geometry().adjusted(-4, -4, 4, 4));
            frame->show();
            // Stacking under the picture leaves only the frame's border visible.
            frame->stackUnder(const_cast<TPNBKeyImage*>(image));
        }
    }
}

void TfrmPNB::PaintBankKey(tBankIndex_PNB Bank) {
    TPNBKeyImage* image = mKeyImages[size_t(Bank)];
    // The face is rebuilt on every call from the plate colour and the hidden blank image, drawn as
    // selected when this bank is the document's selected bank.
    QPixmap face(BankKeySize);
    face.fill(keypadart::PlateColour);
    {
        QPainter p(&face);
        p.setFont(font());
        zdm::PaintBankKey(p, BankKeyImage->pixmap(), Bank == mKeypad->GetSelectedBank(),
                          mKeypad->GetKey(Bank)->GetKeyLabel());
    }
    image->setPixmap(face);
}

// --- key picture events --------------------------------------------------------

void TfrmPNB::KeyMouseDown(TPNBKeyImage*, QPoint Pos) {
    mClickPos = Pos;
}

void TfrmPNB::KeyMouseUp(TPNBKeyImage*) {
    mClickPos = QPoint(-1, -1);
}

void TfrmPNB::KeyMouseMove(TPNBKeyImage* Image, QPoint Pos) {
    // Moves without a recorded press, and moves while a drag is already running, are ignored.
    if (mClickPos == QPoint(-1, -1) || mDraggingKey) return;
    const QPoint d = Pos - mClickPos;
    const int threshold = QGuiApplication::styleHints()->startDragDistance();
    // Squared distances avoid a square root: with a threshold of 10, a move of (6,8) gives 100,
    // not above 100, so no drag; (7,8) gives 113 and starts one.
    if (d.x() * d.x() + d.y() * d.y() > threshold * threshold) {
        mDraggingKey = true;
        StartKeyDrag(Image);
    }
}

void TfrmPNB::StartKeyDrag(TPNBKeyImage* Image) {
    tKey* key = KeyOf(Image);
    // Keys without IR streams can't be dragged; clearing the flag lets the later release still
    // count as a click.
    if (!key || key->IRStreamCount() == 0) {
        mDraggingKey = false;
        return;
    }
    auto* data = new TZDMDragObject(Image);
    data->SetZDMObject(key);
    auto* drag = new QDrag(Image);
    drag->setMimeData(data);
    drag->setPixmap(Image->pixmap());
    // exec runs the drag to its end before the flag and press position are reset.
    drag->exec(Qt::CopyAction);
    mDraggingKey = false;
    mClickPos = QPoint(-1, -1);
}

void TfrmPNB::KeyClick(TPNBKeyImage* Image) {
    if (mDraggingKey || !Image) return;
    // BankOfClick decides from key index and zone type whether the click also selects a bank; a
    // negative result leaves the bank unchanged, while the key itself is selected in every case.
    const int bank = BankOfClick(Image->Tag(), mKeypad->GetZoneType());
    if (bank >= 0) mKeypad->SetSelectedBank(bank);
    SelectKey(mKeypad->GetKey(Image->Tag()));
}

bool TfrmPNB::KeyDragOver(TPNBKeyImage* Image, const TZDMObject* Dragged) const {
    return KeyAcceptsDrop(KeyOf(Image), Dragged);
}

void TfrmPNB::KeyDragDrop(TPNBKeyImage* Image, const TZDMObject* Dragged) {
    tKey* target = KeyOf(Image);
    // Checked again so that direct callers follow the same rule as dropEvent.
    if (!KeyAcceptsDrop(target, Dragged)) return;
    // CanAddCommand is the check handed to AddToKey, so an empty command is reported and refused.
    AddToKey(*mKeypad, target, Dragged, [this](TCommandObject* c) { return CanAddCommand(c); });
    SelectKey(target);
}

// --- key pop-up menu -----------------------------------------------------------

TPNBKeyImage* TfrmPNB::PopupKey(QObject* Sender) const {
    const auto* action = qobject_cast<const QAction*>(Sender);
    // Accepts the menu itself or any action of the menu or its hex-code submenu; any other sender
    // throws ETavexError.
    const bool ours = Sender == KeypadPopupMenu ||
                      (action && (KeypadPopupMenu->actions().contains(const_cast<QAction*>(action)) ||
                                  mnuKeyPopupHexcode->actions().contains(const_cast<QAction*>(action))));
    if (!ours) throw ETavexError(QStringLiteral("Unsupported sender"));
    return mPopupKey;
}

void TfrmPNB::KeypadPopupMenuPopup(TPNBKeyImage* Image) {
    mPopupKey = Image;
    // A null picture passes -1 and a null key to the rules.
    const TKeyMenuState s = KeyMenuState(Image ? Image->Tag() : -1, KeyOf(Image), GetClipboardObject(),
                                         irtiming::HexCodeInClipboard());
    mnuKeyCut->setEnabled(s.Cut);
    mnuKeyCopy->setEnabled(s.Copy);
    mnuKeyClear->setEnabled(s.Clear);
    mnuKeyPaste->setEnabled(s.Paste);
    mnuKeyPopupNewHexCodePaste->setEnabled(s.PasteNew);
    mnuKeyLabel->setEnabled(s.Label);
    // The label item carries the key index in its data, -1 when there is no picture.
    mnuKeyLabel->setData(Image ? Image->Tag() : -1);
}

void TfrmPNB::mnuKeyClearClick(QObject* Sender) {
    // Reserved keys are never cleared, cut or copied, whatever the menu state says.
    if (tKey* key = KeyOf(PopupKey(Sender)); key && !key->GetReserved()) key->Clear();
}

void TfrmPNB::mnuKeyCutClick(QObject* Sender) {
    if (tKey* key = KeyOf(PopupKey(Sender)); key && !key->GetReserved()) key->CutToClipboard();
}

void TfrmPNB::mnuKeyCopyClick(QObject* Sender) {
    if (tKey* key = KeyOf(PopupKey(Sender)); key && !key->GetReserved()) key->CopyToClipboard();
}

void TfrmPNB::mnuKeyPasteClick(QObject* Sender) {
    tKey* key = KeyOf(PopupKey(Sender));
    if (!key) return;
    // Paste has no reserved check here; acceptance is left to AddToKey and CanAddCommand.
    AddToKey(*mKeypad, key, GetClipboardObject(), [this](TCommandObject* c) { return CanAddCommand(c); });
    SelectKey(key);
}

void TfrmPNB::mnuKeyPopupNewHexCodePasteClick(QObject* Sender) {
    tKey* key = KeyOf(PopupKey(Sender));
    if (!key || key->GetReserved()) return;
    const QString text = QGuiApplication::clipboard()->text();
    // An empty clipboard adds nothing but the key is still selected; new hex codes go into the
    // short-press macro.
    if (!text.isEmpty()) PasteNewHexCode(*mKeypad, key->GetMacro(Press_Short), text);
    SelectKey(key);
}

void TfrmPNB::mnuKeyLabelClick(QObject* Sender) {
    TPNBKeyImage* image = PopupKey(Sender);
    // Only bank keys carry a label; other keys and a missing picture are ignored.
    if (!image || image->Tag() >= PNBBankCount) return;
    mLabelKey = image->Tag();
    txtKeyLabel->setText(mKeypad->GetKey(mLabelKey)->GetKeyLabel());
    // The edit sits 12 and 5 pixels in from the picture's corner: for Bank4Key at (77,14) it
    // appears at (89,19).
    txtKeyLabel->move(image->x() + 12, image->y() + 5);
    txtKeyLabel->show();
    txtKeyLabel->raise();
    txtKeyLabel->setFocus();
}

void TfrmPNB::txtKeyLabelStore() {
    if (mLabelKey < 0) return;
    const int key = mLabelKey;
    // mLabelKey is cleared before hide(), since hiding the focused edit can emit editingFinished
    // and re-enter this method, which then returns early.
    mLabelKey = -1;
    txtKeyLabel->hide();
    mKeypad->GetKey(key)->SetKeyLabel(txtKeyLabel->text());
}

void TfrmPNB::txtKeyLabelCancel() {
    mLabelKey = -1;
    txtKeyLabel->hide();
}

bool TfrmPNB::eventFilter(QObject* Watched, QEvent* Event) {
    // Escape is consumed so the edit never sees it; every other event goes on as usual.
    if (Watched == txtKeyLabel && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
        platform::Guarded([this] { txtKeyLabelCancel(); });
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void RegisterButtonKeypadDesigner() {
    // Registers the designer for the tPNB class and the Tavex settings dialog as a shared form.
    RegisterDesignerWindowClass(tPNB::StaticClass(), [](QWidget* owner) { return new TfrmPNB(owner); });
    RegisterSharedForm([](QWidget* owner) { return new TfrmTavexSettings(owner); });
}

} // namespace zdm
