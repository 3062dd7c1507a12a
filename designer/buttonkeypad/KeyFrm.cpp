/*
 * The key editor panel: for the shown key it builds a scrollable column of rows, a heading and one
 * row per IR stream for the short press and then the long press, plus a long-press slider when the
 * key has one. KeyUpdate throws the rows away and rebuilds them from the model; the editor's own
 * handlers write to the model with mUpdateCounter raised, and KeyUpdate returns at once while that
 * counter is above zero, so a write made from a row does not rebuild the row during its own
 * handler. Each stream row gets this form as its event filter, which turns mouse, context-menu and
 * drag events into drag-out, drop-in and popup-menu actions. RowPopup marks the clicked row as
 * selected, and every menu command then acts on that selected row.
 */
#include "designer/buttonkeypad/KeyFrm.h"

#include "designer/buttonkeypad/PNBDesignerRules.h"
#include "designer/buttonkeypad/PNBFrm.h"
#include "designer/mainwindow/MainForm.h"
#include "model/widgets/KeypadArt.h"
#include "model/widgets/ZDMDrag.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QVBoxLayout>

namespace zdm {

namespace {

// Row backgrounds alternate by the stream's command index in its macro, not by its position on
// screen.
const QColor EvenRowColour(248, 248, 255);
const QColor OddRowColour(255, 255, 240);

// The rows' client: rows follow its width (anchored left, top and right).
class TRowsClient : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Keeps every aligned panel as wide as the client. Repeat boxes stay 31 px from the right edge
    // (29 px wide plus a 2 px gap), and alternating buttons stay 52 px from it. These are the same
    // offsets AddPress uses when it places them.
    void resizeEvent(QResizeEvent*) override {
        for (QObject* o : children()) {
            if (auto* row = qobject_cast<tAlignedPanel*>(o)) row->resize(width(), row->height());
            if (auto* row = qobject_cast<tIRStreamPanel*>(o); row && row->RepeatBox)
                row->RepeatBox->move(width() - 31, row->RepeatBox->y());
            if (o->objectName() == QLatin1String("AlternatingPanel")) {
                auto* w = static_cast<QWidget*>(o);
                w->move(width() - 52, w->y());
            }
        }
    }
};

// Null for any mime data that is not a TZDMDragObject, so drags that do not come from the designer
// are refused.
const TZDMObject* DraggedObject(const QMimeData* Data) {
    auto* drag = qobject_cast<const TZDMDragObject*>(Data);
    return drag ? drag->ZDMObject() : nullptr;
}

// Two text lines plus 2 px. For example, a 13 px "Xy" box gives 28 px, and paintEvent then gives
// each line (28 - 2) / 2 = 13 px.
int RowHeight(const QFont& Font) {
    return QFontMetrics(Font).boundingRect(QStringLiteral("Xy")).height() * 2 + 2;
}

} // namespace

// --- rows ----------------------------------------------------------------------

tAlignedPanel::tAlignedPanel(QWidget* Owner, QWidget* PrevPanel) : QFrame(Owner) {
    // Each panel starts directly under the previous one with zero height; callers resize it to its
    // real height, and the next panel is stacked below that.
    const int top = PrevPanel ? PrevPanel->y() + PrevPanel->height() : 0;
    setGeometry(0, top, Owner->width(), 0);
    setAutoFillBackground(true);
}

// The value is held to 0..15, the range of the keypad's 4-bit repeat field.
TRepeatBox::TRepeatBox(int Value, QWidget* Parent) : QWidget(Parent), mValue(std::clamp(Value, 0, 15)) {
    setObjectName(QStringLiteral("RepeatBox"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    mEdit = new QLineEdit(QString::number(mValue), this);
    mEdit->setReadOnly(true);
    mEdit->setFixedWidth(18);
    mEdit->setAlignment(Qt::AlignCenter);
    mEdit->setToolTip(QStringLiteral("Repeat"));
    row->addWidget(mEdit);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(0);
    // Builds one up button and one down button that step the value by one. NoFocus keeps keyboard
    // focus where it was.
    for (int step : {1, -1}) {
        auto* b = new QToolButton(this);
        b->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        b->setFixedSize(11, 10);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, platform::Guard([this, step] { SetValue(mValue + step); }));
        buttons->addWidget(b);
    }
    row->addLayout(buttons);
    setFixedWidth(29);
}

// Clamps the value and emits only on a real change, so pressing up at 15 or down at 0 sends no
// signal.
void TRepeatBox::SetValue(int Value) {
    Value = std::clamp(Value, 0, 15);
    if (Value == mValue) return;
    mValue = Value;
    mEdit->setText(QString::number(Value));
    emit ValueChanged(Value);
}

// A null IRStream with CommandIndex -1 is the placeholder row of an empty macro.
tIRStreamPanel::tIRStreamPanel(QWidget* Owner, QWidget* PrevPanel, TIRStream* IRStream,
                               TPressDurationType PressDuration, int CommandIndex)
    : tAlignedPanel(Owner, PrevPanel), mIRStream(IRStream), mPressDuration(PressDuration),
      mCommandIndex(CommandIndex) {
    setAcceptDrops(true);
}

void tIRStreamPanel::SetSelected(bool Value) {
    mSelected = Value;
    update();
}

// Placeholder rows paint as a plain frame and show their "(Empty)" label. Stream rows draw the
// name in bold on the first line and the category on the second. Both are elided to the width
// minus the right margin, which leaves room for the repeat box and, when shown, the alternating
// button.
void tIRStreamPanel::paintEvent(QPaintEvent* event) {
    if (!mIRStream) return QFrame::paintEvent(event);
    QPainter p(this);
    p.fillRect(rect(), mCommandIndex % 2 == 0 ? EvenRowColour : OddRowColour);
    p.setPen(Qt::black);
    const int lineHeight = (height() - 2) / 2;
    const QRect text(2, 1, std::max(0, width() - mRightMargin - 2), lineHeight);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(bold).elidedText(mIRStream->GetName(), Qt::ElideRight, text.width()));
    p.setFont(font());
    const QRect second = text.translated(0, lineHeight);
    p.drawText(second, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(mIRStream->GetCategory(), Qt::ElideRight, second.width()));
    // The selected row gets a focus frame around both text lines.
    if (mSelected) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = text.united(second).adjusted(-1, 0, 1, 0);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

// --- editor --------------------------------------------------------------------

TfrmKey::TfrmKey(TfrmPNB* Designer, QWidget* Parent) : QWidget(Parent), mDesigner(Designer) {
    setObjectName(QStringLiteral("frmKey"));
    setWindowTitle(QStringLiteral("Key"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setMinimumWidth(100);
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->setWidgetResizable(true);
    box->addWidget(ScrollBox);
    // A strip of 16 px glyphs; AddPress cuts the alternating button's icon states from columns at
    // x = 0, 16 and 48.
    ImageAlternating = keypadart::AlternatingGlyphs();

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    TfrmMain* main = TfrmMain::frmMain;
    // Creates, names and connects one menu action, with an icon only when the main form exists and
    // an image index is given.
    const auto item = [&](QMenu* menu, const char* name, const QString& caption, void (TfrmKey::*handler)(),
                          int image = -1) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        // The menu images with their disabled forms.
        if (main && image >= 0)
            a->setIcon(MenuImageList.Icon(MenuImageList.Add(main->ControlImage(image).pixmap(16, 16))));
        connect(a, &QAction::triggered, this, platform::Guard(this, handler));
        return a;
    };
    mnuCut = item(PopupMenu, "mnuCut", QStringLiteral("Cu&t"), &TfrmKey::mnuCutClick, TfrmMain::ImageCut);
    mnuCopy =
        item(PopupMenu, "mnuCopy", QStringLiteral("&Copy"), &TfrmKey::mnuCopyClick, TfrmMain::ImageCopy);
    mnuPaste =
        item(PopupMenu, "mnuPaste", QStringLiteral("&Paste"), &TfrmKey::mnuPasteClick, TfrmMain::ImagePaste);
    mnuDelete = item(PopupMenu, "mnuDelete", QStringLiteral("&Delete"), &TfrmKey::mnuDeleteClick);
    PopupMenu->addSeparator();
    mnuMoveUp = item(PopupMenu, "mnuMoveUp", QStringLiteral("Move Up"), &TfrmKey::mnuMoveUpClick);
    mnuMoveDown = item(PopupMenu, "mnuMoveDown", QStringLiteral("Move Down"), &TfrmKey::mnuMoveDownClick);
    mnuAutoSetName =
        item(PopupMenu, "mnuAutoSetName", QStringLiteral("Auto set name"), &TfrmKey::mnuAutoSetNameClick);
    PopupMenu->addSeparator();
    mnuClearAll = item(PopupMenu, "mnuClearAll", QStringLiteral("Clear All"), &TfrmKey::mnuClearAllClick);
    mnuPopupHexcode = PopupMenu->addMenu(QStringLiteral("&Hex Code"));
    mnuPopupHexcode->setObjectName(QStringLiteral("mnuPopupHexcode"));
    mnuPopupHexCodeCopy = item(mnuPopupHexcode, "mnuPopupHexCodeCopy", QStringLiteral("&Copy"),
                               &TfrmKey::mnuPopupHexCodeCopyClick);
    mnuPopupHexCodePaste = item(mnuPopupHexcode, "mnuPopupHexCodePaste", QStringLiteral("&Paste new"),
                                &TfrmKey::mnuPopupHexCodePasteClick);
}

// Setting the same key again does not rebuild the rows.
void TfrmKey::SetKey(tKey* Key) {
    if (Key == mKey) return;
    mKey = Key;
    KeyUpdate();
}

// Lists the stream rows in child order, placeholder rows included, so callers must check
// IRStream() before using a row.
QList<tIRStreamPanel*> TfrmKey::Rows() const {
    QList<tIRStreamPanel*> rows;
    if (mContent)
        for (QObject* o : mContent->children())
            if (auto* row = qobject_cast<tIRStreamPanel*>(o)) rows << row;
    return rows;
}

// RowPopup leaves at most one row selected; returns null when none is.
tIRStreamPanel* TfrmKey::SelectedRow() const {
    for (tIRStreamPanel* row : Rows())
        if (row->Selected()) return row;
    return nullptr;
}

// The low bit of the press type picks the slot, the same indexing AddPress uses when it stores the
// button.
QToolButton* TfrmKey::AlternatingButton(TPressDurationType Press) const {
    return mAlternating[Press & 1];
}

// Re-entry is refused while the form is changing the model or is already rebuilding.
void TfrmKey::KeyUpdate() {
    if (mUpdateCounter > 0) return;
    ++mUpdateCounter;
    const auto done = qScopeGuard([this] { --mUpdateCounter; });
    QWidget* dock = parentWidget();
    const QString caption = KeyCaption(mKey);
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Key") : caption);
    if (dock) dock->setWindowTitle(windowTitle());

    // The scroll position is saved before the rebuild and restored after it.
    const int scroll = ScrollBox->verticalScrollBar()->value();
    ScrollBox->hide();
    // Pointers into the old content are cleared before that content is scheduled for deletion.
    mAlternating[0] = mAlternating[1] = nullptr;
    mLongPressTrackbar = nullptr;
    mLongPressInfo = nullptr;
    mPressedRow = nullptr;
    // The old rows go once the event that changed the key is done with them
    // (a drop on a row rebuilds the rows under it).
    if (QWidget* old = ScrollBox->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    mContent = new TRowsClient;
    mContent->setObjectName(QStringLiteral("ScrollBoxClient"));
    // The new client starts at the viewport width, at least 100 px, because tAlignedPanel takes
    // its width from the owner when it is created.
    mContent->resize(std::max(100, ScrollBox->viewport()->width()), 0);
    QWidget* prev = nullptr;
    // When no key is shown, or the key is reserved, the content stays empty.
    if (mKey && !mKey->GetReserved()) {
        AddPress(Press_Short, prev);
        AddPress(Press_Long, prev);
        if (mKey->HasLongPress()) {
            auto* row = new tAlignedPanel(mContent, prev);
            row->resize(row->width(), 30);
            QFont small = font();
            small.setPointSize(7);
            auto* label = new QLabel(QStringLiteral("Long press duration"), row);
            label->setFont(small);
            label->setWordWrap(true);
            label->setGeometry(0, 0, 47, 30);
            mLongPressTrackbar = new QSlider(Qt::Horizontal, row);
            mLongPressTrackbar->setObjectName(QStringLiteral("LongPressTrackbar"));
            mLongPressTrackbar->setRange(0, 15);
            mLongPressTrackbar->setGeometry(48, 4, 110, 22);
            mLongPressTrackbar->setToolTip(
                QStringLiteral("Press duration before the \"long press\" command is sent"));
            mLongPressTrackbar->setValue(mKey->GetLongPressTime());
            mLongPressInfo = new QLabel(LongPressText(mKey->GetLongPressTime()), row);
            mLongPressInfo->setObjectName(QStringLiteral("LongPressInfo"));
            mLongPressInfo->setGeometry(162, 0, 40, 30);
            // The handler is connected after setValue, so loading the key's current time does not
            // write it back.
            connect(mLongPressTrackbar, &QSlider::valueChanged, this,
                    platform::Guard(this, &TfrmKey::LongPressChange));
            prev = row;
        }
    }
    // The minimum height reaches the bottom of the last panel, so the scroll area can scroll to
    // every row.
    mContent->setMinimumHeight(prev ? prev->y() + prev->height() : 0);
    ScrollBox->setWidget(mContent);
    ScrollBox->verticalScrollBar()->setValue(scroll);
    ScrollBox->show();
}

// Appends the heading and the rows of one press below Prev and leaves Prev on the last panel
// added, so the next press or the slider stacks under it.
void TfrmKey::AddPress(TPressDurationType Press, QWidget*& Prev) {
    auto* heading = new tAlignedPanel(mContent, Prev);
    heading->resize(heading->width(), 12);
    QPalette pal = heading->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Inactive, QPalette::Highlight).lighter(150));
    heading->setPalette(pal);
    auto* text =
        new QLabel(QStringLiteral(" ") + (Press == Press_Short ? QStringLiteral("Primary / Short press")
                                                               : QStringLiteral("Long press")),
                   heading);
    QFont small = font();
    small.setPointSize(7);
    text->setFont(small);
    text->setGeometry(0, 0, 300, 12);
    Prev = heading;

    TIRMacro* macro = mKey->GetMacro(Press);
    const int count = macro->GetCommandCount();
    // An empty macro gets a placeholder row so it can still take drops and open the menu. The
    // label passes mouse events through so they reach the row's event filter.
    if (count == 0) {
        auto* row = new tIRStreamPanel(mContent, Prev, nullptr, Press, -1);
        row->resize(row->width(), 25);
        auto* empty = new QLabel(QStringLiteral("(Empty)"), row);
        empty->setGeometry(4, 0, 200, 25);
        empty->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->installEventFilter(this);
        Prev = row;
        return;
    }
    const int height = RowHeight(font());
    // When the alternating switch is shown, the right margin grows from 37 to 52 px to make room
    // for the button.
    const bool two = ShowsAlternatingSwitch(macro);
    QList<tIRStreamPanel*> rows;
    for (int i = 0; i < count; ++i) {
        auto* stream = qobject_cast<TIRStream*>(macro->GetCommand(i));
        // Commands that are not streams get no row, but i still counts them, so CommandIndex and
        // the row colour follow the command's position in the macro.
        if (!stream) continue;
        auto* row = new tIRStreamPanel(mContent, Prev, stream, Press, i);
        row->resize(row->width(), height);
        row->SetRightMargin(two ? 52 : 37);
        row->RepeatBox = new TRepeatBox(stream->GetRepeats(), row);
        // The 22 px box is centred vertically in the row; for example, a 28 px row puts it at y =
        // 3.
        row->RepeatBox->setGeometry(row->width() - 31, (height - 22) / 2, 29, 22);
        connect(row->RepeatBox, &TRepeatBox::ValueChanged, this,
                platform::Guard([this, row](int v) { RepeatChanged(row, v); }));
        row->installEventFilter(this);
        rows << row;
        Prev = row;
    }
    // The button is created only when the macro has exactly two stream rows.
    if (two && rows.size() == 2) {
        auto* holder = new QWidget(mContent);
        holder->setObjectName(QStringLiteral("AlternatingPanel"));
        auto* button = new QToolButton(holder);
        button->setObjectName(Press == Press_Short ? QStringLiteral("AlternatingShort")
                                                   : QStringLiteral("AlternatingLong"));
        button->setCheckable(true);
        button->setAutoRaise(true);
        QIcon icon;
        // Unchecked, disabled and checked states use the glyphs at x = 0, 16 and 48.
        icon.addPixmap(ImageAlternating.copy(0, 0, 16, 16), QIcon::Normal, QIcon::Off);
        icon.addPixmap(ImageAlternating.copy(16, 0, 16, 16), QIcon::Disabled, QIcon::Off);
        icon.addPixmap(ImageAlternating.copy(48, 0, 16, 16), QIcon::Normal, QIcon::On);
        button->setIcon(icon);
        button->setChecked(macro->GetAlternating());
        button->setToolTip(QStringLiteral("Sequential / Alternating macro"));
        button->setGeometry(0, 0, 20, 20);
        // The 20 px holder is centred on the boundary between the two rows: the second row's top
        // minus 10.
        const int border = rows[1]->y();
        holder->setGeometry(mContent->width() - 52, border - 10, 20, 20);
        connect(button, &QToolButton::toggled, this,
                platform::Guard([this, Press](bool d) { AlternatingClick(Press, d); }));
        mAlternating[Press & 1] = button;
    }
    // Repeat rules are checked only after all rows of the press exist.
    for (tIRStreamPanel* row : rows)
        ShowRepeatRule(row);
}

// The tooltip always comes from the rule. A broken rule makes the value bold and red. Otherwise
// the form's font and palette are put back, so a value that becomes valid loses its marking.
void TfrmKey::ShowRepeatRule(tIRStreamPanel* Row) {
    if (!Row || !Row->RepeatBox) return;
    const TRepeatRule rule = CheckRepeat(mKey, Row->PressDuration(), Row->RepeatBox->Value());
    QLineEdit* edit = Row->RepeatBox->Edit();
    edit->setToolTip(RepeatHint(rule));
    QFont f = font();
    QPalette pal = palette();
    if (rule != TRepeatRule::Ok) {
        f.setBold(true);
        pal.setColor(QPalette::Text, Qt::red);
    }
    edit->setFont(f);
    edit->setPalette(pal);
}

// The counter is raised only around the model write. ShowRepeatRule runs after it drops, so the
// rule is checked against the value just stored.
void TfrmKey::RepeatChanged(tIRStreamPanel* Row, int Value) {
    if (mUpdateCounter > 0 || !Row->IRStream()) return;
    {
        ++mUpdateCounter;
        const auto done = qScopeGuard([this] { --mUpdateCounter; });
        Row->IRStream()->SetRepeats(uint8_t(Value));
    }
    ShowRepeatRule(Row);
}

// Switching between sequential and alternating can change the repeat rule of every stream in that
// press, so each of its rows is checked again.
void TfrmKey::AlternatingClick(TPressDurationType Press, bool Down) {
    if (mUpdateCounter > 0 || !mKey) return;
    {
        ++mUpdateCounter;
        const auto done = qScopeGuard([this] { --mUpdateCounter; });
        mKey->GetMacro(Press)->SetAlternating(Down);
    }
    for (tIRStreamPanel* row : Rows())
        if (row->PressDuration() == Press) ShowRepeatRule(row);
}

// Updates the label and the key from the slider position; positions 0..15 match the slider range
// set in KeyUpdate.
void TfrmKey::LongPressChange(int Position) {
    if (mUpdateCounter > 0 || !mKey) return;
    ++mUpdateCounter;
    const auto done = qScopeGuard([this] { --mUpdateCounter; });
    if (mLongPressInfo) mLongPressInfo->setText(LongPressText(Position));
    mKey->SetLongPressTime(uint8_t(Position));
}

// --- row events ----------------------------------------------------------------

bool TfrmKey::RowDragOver(tIRStreamPanel* Row, const TZDMObject* Dragged) const {
    // A drop is accepted only onto a row of a shown key that is not reserved, and only for an
    // object that RowAcceptsDrop takes.
    return Row && mKey && !mKey->GetReserved() && RowAcceptsDrop(Dragged);
}

// Adds the stream to the end of the row's macro, not at the row's position. A dragged key gives
// the first stream of its short macro, or of its long macro when the short one has none. Nothing
// is added if no stream is found or if CheckKeypadMemory refuses one more stream.
void TfrmKey::AppendCopy(tIRStreamPanel* Row, const TZDMObject* Source) {
    if (!Row || !mKey || !RowAcceptsDrop(Source)) return;
    // A key that holds one stream gives that stream.
    const TIRStream* stream = qobject_cast<const TIRStream*>(Source);
    if (auto* key = qobject_cast<const tKey*>(Source))
        for (TPressDurationType press : {Press_Short, Press_Long})
            if (!stream)
                stream = qobject_cast<const TIRStream*>(
                    key->GetMacro(press)->GetCommandOfKind(TIRStream::staticMetaObject, 0));
    if (!stream || !mDesigner->CheckKeypadMemory(1)) return;
    mKey->GetMacro(Row->PressDuration())->AddNewCommandObject(stream);
}

void TfrmKey::RowDragDrop(tIRStreamPanel* Row, const TZDMObject* Dragged) {
    if (RowDragOver(Row, Dragged)) AppendCopy(Row, Dragged);
}

// Marks only the clicked row as selected (a null Row clears every selection), then enables each
// menu entry from RowMenuState, which takes the selection, the clipboard object and any hex code
// in the clipboard.
void TfrmKey::RowPopup(tIRStreamPanel* Row) {
    for (tIRStreamPanel* r : Rows())
        r->SetSelected(r == Row);
    const TIRMacro* macro = mKey && Row ? mKey->GetMacro(Row->PressDuration()) : nullptr;
    const TRowMenuState s =
        RowMenuState(mKey, macro, Row ? Row->IRStream() : nullptr, Row ? Row->CommandIndex() : -1,
                     GetClipboardObject(), irtiming::HexCodeInClipboard());
    mnuMoveUp->setEnabled(s.MoveUp);
    mnuMoveDown->setEnabled(s.MoveDown);
    mnuCut->setEnabled(s.Cut);
    mnuCopy->setEnabled(s.Copy);
    mnuDelete->setEnabled(s.Delete);
    mnuPopupHexCodeCopy->setEnabled(s.HexCodeCopy);
    mnuAutoSetName->setEnabled(s.AutoSetName);
    mnuPaste->setEnabled(s.Paste);
    mnuPopupHexCodePaste->setEnabled(s.PasteNew);
    mnuClearAll->setEnabled(s.ClearAll);
}

// Events of any other watched object go to the base filter. For rows, a drag starts only after a
// left press on a row that has a stream and a move of at least the platform's drag distance. The
// drag offers only a copy.
bool TfrmKey::eventFilter(QObject* Watched, QEvent* Event) {
    auto* row = qobject_cast<tIRStreamPanel*>(Watched);
    if (!row) return QWidget::eventFilter(Watched, Event);
    bool handled = false;
    platform::Guarded([&] {
        switch (Event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(Event);
            if (e->button() == Qt::LeftButton && row->IRStream()) {
                mPressedRow = row;
                mRowPressPos = e->position().toPoint();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(Event);
            if (mPressedRow == row && (e->buttons() & Qt::LeftButton) &&
                (e->position().toPoint() - mRowPressPos).manhattanLength() >=
                    QGuiApplication::styleHints()->startDragDistance()) {
                // The press is forgotten before exec, so later moves during the same press do not
                // start a second drag.
                mPressedRow = nullptr;
                auto* data = new TZDMDragObject(row);
                data->SetZDMObject(row->IRStream());
                auto* drag = new QDrag(row);
                drag->setMimeData(data);
                drag->exec(Qt::CopyAction);
                handled = true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            mPressedRow = nullptr;
            break;
        case QEvent::ContextMenu:
            RowPopup(row);
            // The menu opens without blocking; its actions use the selection RowPopup has just
            // set.
            PopupMenu->popup(static_cast<QContextMenuEvent*>(Event)->globalPos());
            handled = true;
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(Event);
            // Enter and move events are accepted or refused by the same test that Drop applies.
            e->setAccepted(RowDragOver(row, DraggedObject(e->mimeData())));
            handled = true;
            break;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(Event);
            const TZDMObject* dragged = DraggedObject(e->mimeData());
            if (RowDragOver(row, dragged)) {
                e->acceptProposedAction();
                RowDragDrop(row, dragged);
            }
            // Drops are consumed even when refused, so they go no further than the row.
            handled = true;
            break;
        }
        default:
            break;
        }
    });
    return handled;
}

// --- row commands ----------------------------------------------------------------

void TfrmKey::mnuCutClick() {
    // Each row command acts on the row selected by the last popup and does nothing for a
    // placeholder row.
    if (tIRStreamPanel* row = SelectedRow(); row && row->IRStream()) row->IRStream()->CutToClipboard();
}

void TfrmKey::mnuCopyClick() {
    if (tIRStreamPanel* row = SelectedRow(); row && row->IRStream()) row->IRStream()->CopyToClipboard();
}

void TfrmKey::mnuDeleteClick() {
    if (tIRStreamPanel* row = SelectedRow(); row && row->IRStream()) row->IRStream()->Delete();
}

void TfrmKey::mnuPasteClick() {
    // Paste appends the clipboard object through the same checks as a drop.
    AppendCopy(SelectedRow(), GetClipboardObject());
}

void TfrmKey::mnuMoveUpClick() {
    // The first command of a macro cannot move up.
    if (tIRStreamPanel* row = SelectedRow(); row && row->IRStream() && row->CommandIndex() >= 1)
        row->IRStream()->Move(row->CommandIndex() - 1);
}

void TfrmKey::mnuMoveDownClick() {
    tIRStreamPanel* row = SelectedRow();
    if (!row || !row->IRStream() || !mKey) return;
    // The last command of a macro cannot move down; this is checked against the full command count
    // of the macro.
    if (row->CommandIndex() < mKey->GetMacro(row->PressDuration())->GetCommandCount() - 1)
        row->IRStream()->Move(row->CommandIndex() + 1);
}

void TfrmKey::mnuAutoSetNameClick() {
    // The selected stream takes the key's name.
    if (tIRStreamPanel* row = SelectedRow(); row && row->IRStream() && mKey)
        row->IRStream()->SetName(mKey->GetName());
}

void TfrmKey::mnuClearAllClick() {
    // Clears the whole key; the rows are not rebuilt here.
    if (mKey) mKey->Clear();
}

void TfrmKey::mnuPopupHexCodeCopyClick() {
    if (tIRStreamPanel* row = SelectedRow(); row && row->IRStream())
        QGuiApplication::clipboard()->setText(row->IRStream()->GetHexCode());
}

// Does nothing without a selected row, a key or clipboard text. Otherwise it hands the whole
// keypad and the row's macro to PasteNewHexCode.
void TfrmKey::mnuPopupHexCodePasteClick() {
    tIRStreamPanel* row = SelectedRow();
    const QString text = QGuiApplication::clipboard()->text();
    if (!row || !mKey || text.isEmpty()) return;
    PasteNewHexCode(*mDesigner->Keypad(), mKey->GetMacro(row->PressDuration()), text);
}

} // namespace zdm
