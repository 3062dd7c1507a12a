/*
 * The IR stream editor window. It has three tabs: standard fields and grids, the hex code text,
 * and the waveform. It edits a working copy (mIRStream) of a library stream (mIRStreamOrig). The
 * copy is written back on Apply, or when a closing or switching question is answered with yes.
 * Grid cell editors only store typed text as pending row, column and string fields. That text is
 * committed when the cell changes, focus leaves the grid, or the window closes. mFilling marks the
 * window's own writes so that the change handlers ignore them. The waveform tab sizes a paint box
 * from the copy's timing and draws its grid, signal and hover hints through the cmdedit rules.
 */
#include "designer/library/IRStreamEdit.h"

#include "designer/library/CommandEditRules.h"
#include "designer/seams/PaintGuard.h"
#include "model/widgets/CaptionedDock.h"
#include "model/ButtonClasses.h"
#include "model/IRDatabase.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zdm {

using namespace cmdedit;

namespace {

// Background of the IDs grid's row-number column.
const QColor FixedColor(0xF0, 0xF0, 0xF0);
// Background of the length rows 14 and 15, the word-end gaps.
const QColor WordEndColor(0xFF, 0xE8, 0xD0);
// Background of the ID cells that use the length row currently selected.
const QColor HighlightColor(0xE0, 0xFF, 0xC0);
// Dotted vertical grid lines of the waveform.
const QColor GridLineColor(0x20, 0x40, 0x80);
// The signal trace and the grid labels.
const QColor SignalColor(0x40, 0x80, 0xFF);

// The grids' cell editor: what it shows comes from the window, what is typed
// goes to the window as pending text; the window commits it itself.
class TGridEditDelegate : public QStyledItemDelegate {
public:
    using TGetText = std::function<QString(int row, int col)>;
    using TSetText = std::function<void(int row, int col, const QString& text)>;
    // get is called when an editor opens and supplies its first text; set is called on each
    // keystroke the user makes.
    TGridEditDelegate(QObject* parent, TGetText get, TSetText set)
        : QStyledItemDelegate(parent), mGet(std::move(get)), mSet(std::move(set)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        const int row = index.row(), col = index.column();
        // textEdited fires only for user input, not for setText, so the text setEditorData puts in
        // never comes back as a pending edit. The editor is the connection's context, so the
        // connection ends with the editor.
        connect(editor, &QLineEdit::textEdited, editor,
                platform::Guard([this, row, col](const QString& text) { mSet(row, col, text); }));
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QString text;
        // For the lengths grid the getter also starts a fresh pending edit on that row (see
        // GridPeriodLengthsGetEditText).
        platform::Guarded([&] { text = mGet(index.row(), index.column()); });
        static_cast<QLineEdit*>(editor)->setText(text);
    }
    // Left empty so the delegate never writes item text; the commit routines refill cells from the
    // stream instead.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
    TGetText mGet;
    TSetText mSet;
};

// The waveform's paint box: painting and hovering go to the window.
class TWaveformBox : public QWidget {
public:
    // Mouse tracking delivers move events without a pressed button, which the hover hints depend
    // on. The window colour gives the black background behind the trace.
    TWaveformBox(TfrmIRStreamEdit* form, QWidget* parent) : QWidget(parent), mForm(form) {
        setMouseTracking(true);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::black);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter canvas(this);
        mForm->PaintBoxWaveformPaint(canvas, e->rect());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        mForm->PaintBoxWaveformMouseMove(e->position().toPoint());
    }
    void leaveEvent(QEvent*) override { mForm->PaintBoxWaveformMouseLeave(); }

private:
    TfrmIRStreamEdit* mForm;
};

// Creates the item on first use, so callers can set text, flags or background on any cell without
// a null check.
QTableWidgetItem* Cell(QTableWidget* grid, int row, int col) {
    QTableWidgetItem* item = grid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, col, item);
    }
    return item;
}

// A null widget (focus going to no widget) counts as outside.
bool Contains(const QWidget* outer, const QWidget* w) {
    return w && (w == outer || outer->isAncestorOf(w));
}

} // namespace

// The copy starts as an empty stream and the original as null, so Modified() is false and Apply
// stays disabled until SetIRStream.
TfrmIRStreamEdit::TfrmIRStreamEdit(QWidget* owner) : QWidget(owner, Qt::Window), mIRStream(new TIRStream) {
    setObjectName(QStringLiteral("frmIRStreamEdit"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The dock's close box asks this window (its pending changes) first.
    new TDockCloseForwarder(this);
    BuildLayout();
    // A separate tool-tip window, so the hint can float over the paint box and beyond it; hidden
    // until the pointer rests on an element.
    mWaveformHint = new QLabel(this, Qt::ToolTip);
    mWaveformHint->setObjectName(QStringLiteral("WaveformHint"));
    mWaveformHint->setStyleSheet(QStringLiteral("background-color: #A6CAF0; color: black; padding: 2px;"));
    mWaveformHint->setMaximumWidth(200);
    mWaveformHint->setWordWrap(true);
    mWaveformHint->hide();
    // Focus changes anywhere in the application are watched. Pending grid entries and hex text are
    // committed when focus leaves their widget.
    connect(qApp, &QApplication::focusChanged, this, platform::Guard(this, &TfrmIRStreamEdit::FocusChanged));
    // Paste is enabled only while the clipboard holds a hex code, and rechecked on every clipboard
    // change.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this,
                platform::Guard([this] { InformHexCodeAvailable(irtiming::HexCodeInClipboard()); }));
    InformHexCodeAvailable(irtiming::HexCodeInClipboard());
    // Fills the pages from the empty copy. SetLocked then sets the status line and the Apply
    // state.
    UpdateStandardPage();
    UpdateHexCodePage();
    SetLocked(false);
}

TfrmIRStreamEdit::~TfrmIRStreamEdit() = default;

void TfrmIRStreamEdit::BuildLayout() {
    setWindowTitle(QStringLiteral("IR Stream"));
    resize(494, 376);
    setMinimumSize(250, 200);
    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    root->addWidget(PageControl, 1);

    // Standard
    TabStandard = new QWidget;
    TabStandard->setObjectName(QStringLiteral("TabStandard"));
    auto* standard = new QVBoxLayout(TabStandard);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* modulation = new QHBoxLayout;
    modulation->addWidget(new QLabel(QStringLiteral("Modulation period")));
    txtModulationPeriod = new QLineEdit;
    txtModulationPeriod->setObjectName(QStringLiteral("txtModulationPeriod"));
    txtModulationPeriod->setMaximumWidth(70);
    modulation->addWidget(txtModulationPeriod);
    modulation->addWidget(new QLabel(QStringLiteral("µs")));
    lblFreq = new QLabel;
    lblFreq->setObjectName(QStringLiteral("lblFreq"));
    modulation->addWidget(lblFreq);
    modulation->addStretch();
    left->addLayout(modulation);
    lblStatus = new QLabel;
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    left->addWidget(lblStatus);
    lblInfo = new QLabel;
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    left->addWidget(lblInfo);
    left->addStretch();
    top->addLayout(left, 1);
    auto* format = new QGroupBox(QStringLiteral("Format"));
    format->setObjectName(QStringLiteral("GroupIRFormat"));
    auto* formatLayout = new QVBoxLayout(format);
    IRFormat = new QButtonGroup(this);
    IRFormat->setObjectName(QStringLiteral("IRFormat"));
    // "&&" shows a single '&' in a button caption. Each button's index is the TIRStreamFormat
    // value it stands for (IRFormatClick and UpdateStandardPage rely on this order).
    const char* formats[] = {"Repeat first word", "Repeat second word", "Repeat first && second words",
                             "No repeat"};
    for (int i = 0; i < 4; ++i) {
        auto* option = new QRadioButton(QString::fromLatin1(formats[i]));
        formatLayout->addWidget(option);
        IRFormat->addButton(option, i);
    }
    top->addWidget(format);
    standard->addLayout(top);

    auto* grids = new QHBoxLayout;
    auto* lengthsColumn = new QVBoxLayout;
    lengthsColumn->addWidget(new QLabel(QStringLiteral("Period lengths")));
    // Column 0 holds the fixed period ID and column 1 the editable length.
    GridPeriodLengths = new QTableWidget(PeriodLengthCount, 2);
    GridPeriodLengths->setObjectName(QStringLiteral("GridPeriodLengths"));
    GridPeriodLengths->horizontalHeader()->hide();
    GridPeriodLengths->verticalHeader()->hide();
    GridPeriodLengths->setColumnWidth(0, 20);
    GridPeriodLengths->horizontalHeader()->setStretchLastSection(true);
    GridPeriodLengths->setSelectionMode(QAbstractItemView::SingleSelection);
    GridPeriodLengths->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The column is ignored: only column 1 is editable. The getter returns the length without its
    // unit, ready for editing.
    GridPeriodLengths->setItemDelegate(new TGridEditDelegate(
        GridPeriodLengths, [this](int row, int) { return GridPeriodLengthsGetEditText(row); },
        [this](int row, int, const QString& text) { GridPeriodLengthsSetEditText(row, text); }));
    lengthsColumn->addWidget(GridPeriodLengths);
    grids->addLayout(lengthsColumn, 2);
    auto* idsColumn = new QVBoxLayout;
    idsColumn->addWidget(new QLabel(QStringLiteral("Period IDs")));
    // Columns are: row number, on ID, on length, off ID, off length.
    GridIDs = new QTableWidget(PeriodIDPairCount, 5);
    GridIDs->setObjectName(QStringLiteral("GridIDs"));
    GridIDs->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("On"), QString(), QStringLiteral("Off"), QString()});
    GridIDs->verticalHeader()->hide();
    // The length columns hold the widest length text of the window's font.
    const int lengthWidth =
        std::max(56, GridIDs->fontMetrics().horizontalAdvance(QStringLiteral("00000.0 µs")) + 6);
    const int widths[] = {23, 18, lengthWidth, 18, lengthWidth};
    for (int c = 0; c < 5; ++c)
        GridIDs->setColumnWidth(c, widths[c]);
    for (QTableWidget* grid : {GridPeriodLengths, GridIDs}) {
        grid->setWordWrap(false);
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    }
    GridIDs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    GridIDs->setSelectionMode(QAbstractItemView::SingleSelection);
    GridIDs->setEditTriggers(QAbstractItemView::AllEditTriggers);
    GridIDs->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: #F0F0F0; }"));
    // The ID editors start from the cell text as shown.
    GridIDs->setItemDelegate(new TGridEditDelegate(
        GridIDs,
        [this](int row, int col) {
            return GridIDs->item(row, col) ? GridIDs->item(row, col)->text() : QString();
        },
        [this](int row, int col, const QString& text) { GridIDsSetEditText(row, col, text); }));
    for (int r = 0; r < PeriodIDPairCount; ++r) {
        QTableWidgetItem* number = Cell(GridIDs, r, 0);
        number->setText(QString::number(r + 1));
        number->setFlags(Qt::ItemIsEnabled);
        number->setBackground(FixedColor);
        // Only the odd columns (1 and 3, the IDs) are editable; the length columns only show the
        // ID's length.
        for (int c = 1; c < 5; ++c)
            Cell(GridIDs, r, c)
                ->setFlags(c % 2 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                 : Qt::ItemIsEnabled);
    }
    for (int r = 0; r < PeriodLengthCount; ++r) {
        QTableWidgetItem* id = Cell(GridPeriodLengths, r, 0);
        id->setText(QString::number(r));
        id->setTextAlignment(Qt::AlignCenter);
        id->setFlags(Qt::ItemIsEnabled);
        Cell(GridPeriodLengths, r, 1)
            ->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        // IsLongPeriod is true for 14 and 15, the word-end gaps, so those rows are shaded.
        if (IsLongPeriod(r))
            for (int c = 0; c < 2; ++c)
                Cell(GridPeriodLengths, r, c)->setBackground(WordEndColor);
    }
    idsColumn->addWidget(GridIDs);
    grids->addLayout(idsColumn, 3);
    standard->addLayout(grids, 1);
    PageControl->addTab(TabStandard, QStringLiteral("Standard"));

    // Hex Code
    TabHexCode = new QWidget;
    TabHexCode->setObjectName(QStringLiteral("TabHexCode"));
    auto* hex = new QVBoxLayout(TabHexCode);
    txtHexCode = new QPlainTextEdit;
    txtHexCode->setObjectName(QStringLiteral("txtHexCode"));
    // The monospace hint gives a fixed-width fallback where Courier New is missing.
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(16);
    txtHexCode->setFont(courier);
    hex->addWidget(txtHexCode, 1);
    auto* hexButtons = new QHBoxLayout;
    btnHexCodeCopy = new QPushButton(QStringLiteral("Copy"));
    btnHexCodeCopy->setObjectName(QStringLiteral("btnHexCodeCopy"));
    btnHexCodePaste = new QPushButton(QStringLiteral("Paste"));
    btnHexCodePaste->setObjectName(QStringLiteral("btnHexCodePaste"));
    hexButtons->addWidget(btnHexCodeCopy);
    hexButtons->addWidget(btnHexCodePaste);
    hexButtons->addStretch();
    hex->addLayout(hexButtons);
    PageControl->addTab(TabHexCode, QStringLiteral("Hex Code"));

    // Waveform
    TabWaveform = new QWidget;
    TabWaveform->setObjectName(QStringLiteral("TabWaveform"));
    auto* wave = new QVBoxLayout(TabWaveform);
    ScrollBoxWaveform = new QScrollArea;
    ScrollBoxWaveform->setObjectName(QStringLiteral("ScrollBoxWaveform"));
    ScrollBoxWaveform->setStyleSheet(QStringLiteral("QScrollArea { background-color: black; }"));
    ScrollBoxWaveform->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable: SizeWaveform sets the box width itself, and a width beyond the viewport
    // brings up the horizontal scroll bar.
    ScrollBoxWaveform->setWidgetResizable(false);
    PaintBoxWaveform = new TWaveformBox(this, nullptr);
    PaintBoxWaveform->setObjectName(QStringLiteral("PaintBoxWaveform"));
    ScrollBoxWaveform->setWidget(PaintBoxWaveform);
    // Resizing the viewport must re-size the paint box (see eventFilter).
    ScrollBoxWaveform->viewport()->installEventFilter(this);
    wave->addWidget(ScrollBoxWaveform);
    PageControl->addTab(TabWaveform, QStringLiteral("Waveform"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnApply = new QPushButton(QStringLiteral("Apply"));
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Escape acts as Close and so goes through closeEvent and its apply question.
    btnClose->setShortcut(Qt::Key_Escape);
    buttons->addWidget(btnApply);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);

    connect(btnApply, &QPushButton::clicked, this, platform::Guard(this, &TfrmIRStreamEdit::btnApplyClick));
    connect(btnClose, &QPushButton::clicked, this, platform::Guard(this, &TfrmIRStreamEdit::btnCloseClick));
    connect(btnHexCodeCopy, &QPushButton::clicked, this,
            platform::Guard(this, &TfrmIRStreamEdit::btnHexCodeCopyClick));
    connect(btnHexCodePaste, &QPushButton::clicked, this,
            platform::Guard(this, &TfrmIRStreamEdit::btnHexCodePasteClick));
    // editingFinished fires on Enter and on focus loss; both take the entry over.
    connect(txtModulationPeriod, &QLineEdit::editingFinished, this,
            platform::Guard(this, &TfrmIRStreamEdit::txtModulationPeriodExit));
    connect(IRFormat, &QButtonGroup::idClicked, this,
            platform::Guard(this, &TfrmIRStreamEdit::IRFormatClick));
    connect(GridPeriodLengths, &QTableWidget::currentCellChanged, this,
            platform::Guard([this](int row, int) { GridPeriodLengthsSelectCell(row); }));
    connect(GridIDs, &QTableWidget::currentCellChanged, this,
            platform::Guard([this](int row, int col) { GridIDsSelectCell(row, col); }));
    connect(txtHexCode, &QPlainTextEdit::textChanged, this,
            platform::Guard(this, &TfrmIRStreamEdit::txtHexCodeChange));
    connect(PageControl, &QTabWidget::currentChanged, this,
            platform::Guard(this, &TfrmIRStreamEdit::PageControlChange));
}

// --- loading and state

bool TfrmIRStreamEdit::Modified() const {
    // Without an original nothing counts as modified. Otherwise the copy is compared with the
    // original through Match.
    return mIRStreamOrig && !mIRStream->Match(mIRStreamOrig);
}

void TfrmIRStreamEdit::SetIRStream(TIRStream* aIRStream) {
    // Switching to a different stream offers to apply the old one's changes first, unless it is
    // locked. Passing the same stream again asks nothing and reloads the copy, discarding the
    // edits. Pending grid entries are dropped here, not committed.
    if (mIRStreamOrig && mIRStreamOrig != aIRStream && Modified() && !mLocked &&
        platform::ShowMessageBox(QStringLiteral("Apply changes?"), QString(), platform::MsgIcon::Question,
                                 platform::MB_YESNO) == platform::MB_YES)
        mIRStreamOrig->Assign(mIRStream.get());
    mPeriodLengthEditRow = mIDEditRow = mIDEditCol = -1;
    mPeriodLengthEditStr.clear();
    mIDEditStr.clear();
    mIRStreamOrig = aIRStream;
    // A null stream leaves a fresh empty copy with no original, so nothing can be applied.
    if (aIRStream)
        mIRStream->Assign(aIRStream);
    else
        mIRStream.reset(new TIRStream);
    if (aIRStream) {
        QString category = aIRStream->GetCategory();
        // An empty category falls back to the owning model's full name. When the owner is not a
        // model, the title reads "name ()".
        if (category.isEmpty())
            if (auto* model = qobject_cast<TModel*>(aIRStream->Owner())) category = model->GetFullName();
        setWindowTitle(aIRStream->GetName() + QStringLiteral(" (") + category + QStringLiteral(")"));
    }
    UpdateStandardPage();
    UpdateHexCodePage();
    SizeWaveform();
    // A read-only original locks the window: Apply stays disabled and no apply question is asked.
    SetLocked(aIRStream && aIRStream->IsReadOnly());
}

void TfrmIRStreamEdit::SetLocked(bool Locked) {
    mLocked = Locked;
    UpdateStatus();
}

void TfrmIRStreamEdit::UpdateStatus() {
    lblStatus->setText(QStringLiteral("Status: ") + mIRStream->Status());
    // Apply is enabled only when the copy differs from the original and the window is not locked.
    btnApply->setEnabled(Modified() && !mLocked);
}

QString TfrmIRStreamEdit::FormatPeriodLength(int ID, bool WithUnit) const {
    return PeriodLengthText(ID, mIRStream->GetPeriodLength(ID), WithUnit);
}

void TfrmIRStreamEdit::FillPeriodLengthRow(int Row) {
    // std::exchange keeps the earlier flag, so a nested fill does not clear mFilling early. While
    // it is set, the edit handlers that check it ignore the write.
    const bool filling = std::exchange(mFilling, true);
    Cell(GridPeriodLengths, Row, 1)->setText(FormatPeriodLength(Row, true));
    mFilling = filling;
}

void TfrmIRStreamEdit::FillIDRow(int Row, int EndPos) {
    const bool filling = std::exchange(mFilling, true);
    const TPeriodIDPair pair = mIRStream->GetPeriodIDPair(Row);
    // Rows past the signal's end show their IDs but no lengths.
    const bool inSignal = Row <= EndPos;
    Cell(GridIDs, Row, 1)->setText(QString::number(pair.OnPeriodID));
    Cell(GridIDs, Row, 2)->setText(inSignal ? FormatPeriodLength(pair.OnPeriodID, true) : QString());
    Cell(GridIDs, Row, 3)->setText(QString::number(pair.OffPeriodID));
    Cell(GridIDs, Row, 4)->setText(inSignal ? FormatPeriodLength(pair.OffPeriodID, true) : QString());
    mFilling = filling;
}

void TfrmIRStreamEdit::PaintIDHighlights() {
    const int selected = GridPeriodLengths->currentRow();
    for (int r = 0; r < PeriodIDPairCount; ++r) {
        const TPeriodIDPair pair = mIRStream->GetPeriodIDPair(r);
        for (int c = 1; c < 5; ++c) {
            // The ID is masked to its low seven bits before it is compared with the selected
            // length row.
            const int id = (c <= 2 ? pair.OnPeriodID : pair.OffPeriodID) & 0x7F;
            Cell(GridIDs, r, c)
                ->setBackground(selected >= 0 && id == selected ? QBrush(HighlightColor) : QBrush());
        }
    }
}

void TfrmIRStreamEdit::UpdateStandardPage() {
    const uint16_t period = mIRStream->GetModulationPeriod();
    txtModulationPeriod->setText(ModulationPeriodText(period));
    lblFreq->setText(FrequencyText(period));
    // A format value with no button leaves the radio buttons unchanged.
    if (QAbstractButton* b = IRFormat->button(int(mIRStream->GetFormat()))) b->setChecked(true);
    UpdateStatus();
    for (int r = 0; r < PeriodLengthCount; ++r)
        FillPeriodLengthRow(r);
    // The end position is computed once and passed to every row.
    const int end = mIRStream->GetEndPos(false);
    for (int r = 0; r < PeriodIDPairCount; ++r)
        FillIDRow(r, end);
    PaintIDHighlights();
    // The type is tested on the original because the copy is a plain TIRStream filled by Assign. A
    // Tavex stream shows its command string; any other shows its button classes, with "Class:" for
    // fewer than two.
    if (auto* tavex = qobject_cast<const TTavexIRStream*>(mIRStreamOrig.data())) {
        lblInfo->setText(QStringLiteral("Tavex command: ") + tavex->GetTavexStr());
    } else {
        const TButtonClasses classes = mIRStream->GetButtonClasses();
        QStringList names;
        for (const TButtonClass& c : classes)
            names << c.GetName();
        lblInfo->setText((classes.size() < 2 ? QStringLiteral("Class: ") : QStringLiteral("Classes: ")) +
                         (names.isEmpty() ? QStringLiteral("(none)") : names.join(QStringLiteral(", "))));
    }
}

void TfrmIRStreamEdit::UpdateHexCodePage() {
    // A stream the notation cannot hold (unmodulated) shows no code.
    QString code;
    try {
        code = mIRStream->GetHexCode();
    } catch (const EIRTimingError&) {
    }
    const bool filling = std::exchange(mFilling, true);
    txtHexCode->setPlainText(code);
    mFilling = filling;
    // The text is recorded as the memo now holds it, so txtHexCodeExit takes over only text that
    // was really changed.
    mHexCodeTyped = false;
    mOrigHexCodeStr = txtHexCode->toPlainText();
}

void TfrmIRStreamEdit::InformHexCodeAvailable(bool Available) {
    btnHexCodePaste->setEnabled(Available);
}

void TfrmIRStreamEdit::ShowStandardPage() {
    PageControl->setCurrentWidget(TabStandard);
}
void TfrmIRStreamEdit::ShowHexCodePage() {
    PageControl->setCurrentWidget(TabHexCode);
}
void TfrmIRStreamEdit::ShowWaveformPage() {
    PageControl->setCurrentWidget(TabWaveform);
}

// Each page is refreshed from the copy when it becomes current. Any page other than Waveform and
// Hex Code refreshes the standard page.
void TfrmIRStreamEdit::PageControlChange(int) {
    QWidget* page = PageControl->currentWidget();
    if (page == TabWaveform)
        SizeWaveform();
    else if (page == TabHexCode)
        UpdateHexCodePage();
    else
        UpdateStandardPage();
}

// --- buttons and closing

void TfrmIRStreamEdit::btnApplyClick() {
    // Without an original, or when locked, Apply does nothing. After writing back, the original
    // gets a new GUID and Apply waits for the next change.
    if (!mIRStreamOrig || mLocked) return;
    mIRStreamOrig->Assign(mIRStream.get());
    if (mIRStreamOrig) mIRStreamOrig->UpdateGUID();
    btnApply->setEnabled(false);
}

void TfrmIRStreamEdit::btnCloseClick() {
    close();
}

void TfrmIRStreamEdit::FormCloseQuery(QObject*, bool& CanClose) {
    // An unmodified or locked window closes without asking; a locked window's changes are
    // discarded.
    if (!Modified() || mLocked) return;
    const unsigned answer = platform::ShowMessageBox(QStringLiteral("Apply changes?"), QString(),
                                                     platform::MsgIcon::Question, platform::MB_YESNOCANCEL);
    // Yes writes back and closes. No closes and discards. Any other answer (Cancel) keeps the
    // window open.
    if (answer == platform::MB_YES)
        mIRStreamOrig->Assign(mIRStream.get());
    else if (answer != platform::MB_NO)
        CanClose = false;
}

void TfrmIRStreamEdit::closeEvent(QCloseEvent* e) {
    bool canClose = true;
    platform::Guarded([&] {
        // Pending grid and field entries first, as leaving them would.
        GridPeriodLengthsExit();
        GridIDsExit();
        FormCloseQuery(this, canClose);
    });
    // The hint is its own top-level window and would otherwise stay on screen.
    if (canClose) {
        mWaveformHint->hide();
        e->accept();
    } else {
        e->ignore();
    }
}

bool TfrmIRStreamEdit::eventFilter(QObject* Watched, QEvent* e) {
    // The base result is returned, so the viewport still handles its resize.
    if (Watched == ScrollBoxWaveform->viewport() && e->type() == QEvent::Resize)
        platform::Guarded([this] { SizeWaveform(); });
    return QWidget::eventFilter(Watched, e);
}

void TfrmIRStreamEdit::FocusChanged(QWidget* Old, QWidget* Now) {
    // Only leaving the grid commits. Moving between a grid and its own cell editor does not, since
    // both lie inside the grid.
    if (Contains(GridPeriodLengths, Old) && !Contains(GridPeriodLengths, Now)) GridPeriodLengthsExit();
    if (Contains(GridIDs, Old) && !Contains(GridIDs, Now)) GridIDsExit();
    if (Old == txtHexCode && Now != txtHexCode) txtHexCodeExit();
}

// --- standard page

void TfrmIRStreamEdit::txtModulationPeriodExit() {
    // A refused entry warns with the limit (5461 µs) and keeps the old period. Either way the
    // field is rewritten from the stream, so refused text is replaced by the stored value.
    const std::optional<uint16_t> period = ReadModulationPeriod(txtModulationPeriod->text());
    if (!period) {
        platform::ShowMessageBox(RangeMessage(ModulationPeriodLimit), QStringLiteral("Modulation period"),
                                 platform::MsgIcon::Warning);
    } else {
        mIRStream->SetModulationPeriod(*period);
        lblFreq->setText(FrequencyText(*period));
    }
    txtModulationPeriod->setText(ModulationPeriodText(mIRStream->GetModulationPeriod()));
    UpdateStatus();
}

void TfrmIRStreamEdit::IRFormatClick(int Index) {
    // Button ids 0..NoRepeat map directly to formats; other ids are ignored.
    if (Index < 0 || Index > int(NoRepeat)) return;
    mIRStream->SetFormat(TIRStreamFormat(Index));
    UpdateStatus();
}

// Called when an editor opens. It marks the row as being edited and clears the pending text, so
// opening and leaving without typing stores nothing and only refills the row.
QString TfrmIRStreamEdit::GridPeriodLengthsGetEditText(int Row) {
    if (Row < 0 || Row >= PeriodLengthCount) return QString();
    mPeriodLengthEditRow = Row;
    mPeriodLengthEditStr.clear();
    return FormatPeriodLength(Row, false);
}

void TfrmIRStreamEdit::GridPeriodLengthsSetEditText(int Row, const QString& Value) {
    // The row named by GetEditText is kept; Row is used only when no edit was started.
    if (mFilling) return;
    if (mPeriodLengthEditRow < 0) mPeriodLengthEditRow = Row;
    mPeriodLengthEditStr = Value;
}

void TfrmIRStreamEdit::GridPeriodLengthsSelectCell(int Row) {
    // Moving to another row commits the pending entry of the old one. The highlight then follows
    // the new row.
    if (mPeriodLengthEditRow >= 0 && Row != mPeriodLengthEditRow)
        CommitPeriodLengthEdit(mPeriodLengthEditRow);
    PaintIDHighlights();
}

void TfrmIRStreamEdit::GridPeriodLengthsExit() {
    if (mPeriodLengthEditRow >= 0) CommitPeriodLengthEdit(mPeriodLengthEditRow);
}

// An empty pending string stores nothing but still refills the row, which puts the unit back. A
// refused entry warns with that row's limit: 21845 (µs) for rows 0..13, 5592 (ms) for 14 and 15.
void TfrmIRStreamEdit::CommitPeriodLengthEdit(int Row) {
    if (Row < 0 || Row >= PeriodLengthCount) return;
    if (!mPeriodLengthEditStr.isEmpty()) {
        const std::optional<uint16_t> raw = ReadPeriodLength(Row, mPeriodLengthEditStr);
        if (!raw)
            platform::ShowMessageBox(RangeMessage(PeriodLengthLimit(Row)), QStringLiteral("Period length"),
                                     platform::MsgIcon::Warning);
        else
            mIRStream->SetPeriodLength(Row, *raw);
    }
    mPeriodLengthEditStr.clear();
    mPeriodLengthEditRow = -1;
    FillPeriodLengthRow(Row);
    const int end = mIRStream->GetEndPos(false);
    // ID rows show the lengths they use, so rows up to the end that use this ID are refilled. Rows
    // past the end show no lengths and are skipped.
    for (int r = 0; r <= end && r < PeriodIDPairCount; ++r) {
        const TPeriodIDPair pair = mIRStream->GetPeriodIDPair(r);
        if (pair.OnPeriodID == Row || pair.OffPeriodID == Row) FillIDRow(r, end);
    }
    UpdateStatus();
}

void TfrmIRStreamEdit::GridIDsSetEditText(int Row, int Col, const QString& Value) {
    // Only the ID columns take entries. The first keystroke fixes the cell, and text typed into
    // another cell before the commit is ignored.
    if (mFilling || (Col != 1 && Col != 3)) return;
    if (mIDEditRow < 0) {
        mIDEditRow = Row;
        mIDEditCol = Col;
    }
    if (Row == mIDEditRow && Col == mIDEditCol) mIDEditStr = Value;
}

void TfrmIRStreamEdit::GridIDsSelectCell(int Row, int Col) {
    if (mIDEditRow >= 0 && (Row != mIDEditRow || Col != mIDEditCol)) CommitIDEdit();
}

void TfrmIRStreamEdit::GridIDsExit() {
    CommitIDEdit();
}

void TfrmIRStreamEdit::CommitIDEdit() {
    // Nothing pending (or a row outside the grid): nothing to do.
    if (mIDEditRow < 0 || mIDEditRow >= PeriodIDPairCount) return;
    const int row = mIDEditRow;
    const bool onColumn = mIDEditCol == 1;
    bool wordEndStored = false;
    if (!mIDEditStr.isEmpty()) {
        const std::optional<int> id = ReadPeriodID(mIDEditStr, onColumn);
        if (!id) {
            // The limits match ReadPeriodID: 0..13 for the on column, 0..15 for the off column.
            platform::ShowMessageBox(RangeMessage(onColumn ? 13 : 15), QStringLiteral("Period ID"),
                                     platform::MsgIcon::Warning);
        } else {
            TPeriodIDPair pair = mIRStream->GetPeriodIDPair(row);
            (onColumn ? pair.OnPeriodID : pair.OffPeriodID) = TPeriodID(*id);
            mIRStream->SetPeriodIDPair(row, pair);
            // An off ID above 13 is a word-end gap and can move the signal's end. For example,
            // setting row 3's off ID to 14 can end the signal there, so later rows must lose their
            // lengths. That is why the whole page is refilled rather than one row.
            wordEndStored = !onColumn && *id > 13;
        }
    }
    mIDEditRow = mIDEditCol = -1;
    mIDEditStr.clear();
    if (wordEndStored)
        UpdateStandardPage();
    else
        FillIDRow(row, mIRStream->GetEndPos(false));
    PaintIDHighlights();
    UpdateStatus();
}

// --- hex code page

void TfrmIRStreamEdit::txtHexCodeChange() {
    // Typing enables Apply at once, before the text is taken over and even when the stream would
    // not change.
    if (mFilling) return;
    mHexCodeTyped = true;
    if (!mLocked) btnApply->setEnabled(true);
}

// Shortened periods are reported once. On a refused code the warning is shown. Either way the page
// is refilled from the stream, so the memo ends up showing the code the stream holds.
void TfrmIRStreamEdit::TakeOverHexCode(const QString& Text) {
    try {
        const TShortenedPeriods shortened = mIRStream->SetHexCode(Text);
        // The page shows the code as the stream now holds it; said once.
        irtiming::TellShortenedPeriods(shortened, QStringLiteral("Hex Code"));
    } catch (const EUserError& e) {
        platform::ShowMessageBox(ExceptionMessage(e), QStringLiteral("Hex Code"), platform::MsgIcon::Warning);
    }
    UpdateHexCodePage();
}

void TfrmIRStreamEdit::txtHexCodeExit() {
    // Only text that differs from what was shown is taken over, so passing focus through the memo
    // changes nothing.
    if (txtHexCode->toPlainText() != mOrigHexCodeStr) TakeOverHexCode(txtHexCode->toPlainText());
    UpdateStatus();
}

void TfrmIRStreamEdit::btnHexCodeCopyClick() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(txtHexCode->toPlainText());
}

void TfrmIRStreamEdit::btnHexCodePasteClick() {
    // Nothing happens unless the clipboard holds a hex code. The memo is filled under mFilling,
    // and the text is taken over at once instead of waiting for focus to leave.
    if (!irtiming::HexCodeInClipboard()) return;
    const QString text = QGuiApplication::clipboard()->text();
    const bool filling = std::exchange(mFilling, true);
    txtHexCode->setPlainText(text);
    mFilling = filling;
    TakeOverHexCode(text);
    UpdateStatus();
    if (!mLocked) btnApply->setEnabled(true);
}

// --- waveform

void TfrmIRStreamEdit::SizeWaveform() {
    // The height follows the viewport, whose vertical scroll bar is always off; the width comes
    // from SizeWaveformWidth and may exceed the viewport.
    const int clientWidth = ScrollBoxWaveform->viewport()->width();
    PaintBoxWaveform->resize(SizeWaveformWidth(clientWidth, mIRStream->Timing()),
                             ScrollBoxWaveform->viewport()->height());
    PaintBoxWaveform->update();
}

void TfrmIRStreamEdit::PaintBoxWaveformPaint(QPainter& Canvas, const QRect& Exposed) {
    PaintGuarded("TfrmIRStreamEdit.PaintBoxWaveformPaint", [&] {
        const TIRTiming& t = mIRStream->Timing();
        // An empty stream paints nothing but the black background.
        const int64_t total = GetTotalStreamLength(t);
        if (total <= 0) return;
        const int width = PaintBoxWaveform->width(), height = PaintBoxWaveform->height();
        const TBand band = GetWaveformRect(width, height);
        // Grid: only the lines in the exposed part (a wide box holds very many).
        const int64_t step = WaveformGridStep(width, total);
        // The step is in µs and times are in units of 1/3 µs, so a 500 µs step is 1500 units.
        const int64_t stepUnits = step * 3;
        // Grid lines run from the top down to y0, a third of the space below the band; labels sit
        // just under y0.
        const int y0 = band.Bottom + (height - band.Bottom) / 3;
        QPen gridPen(GridLineColor);
        gridPen.setStyle(Qt::DotLine);
        const QFontMetrics metrics(Canvas.font());
        // At least 1, so the pixel-to-time conversion below never divides by zero.
        const int64_t span = std::max(1, band.Width());
        // The first line that can reach the exposed part, 60 pixels of label overhang included.
        // For example, with band.Left 10, exposed left 1070, total 300000 and span 3000: (1070 -
        // 60 - 10) × 300000 / 3000 = 100000 units, and 100000 / 1500 gives k = 66.
        const int64_t kFirst =
            std::max<int64_t>(0, (int64_t(Exposed.left() - 60 - band.Left) * total / span) / stepUnits);
        for (int64_t k = kFirst;; ++k) {
            const int x = WaveformX(band, k * stepUnits, total);
            // Stops at the band's right edge or 60 pixels past the exposed part.
            if (x > band.Right || x > Exposed.right() + 60) break;
            Canvas.setPen(gridPen);
            Canvas.drawLine(x, y0, x, 0);
            const QString label = WaveformGridLabel(k, step);
            Canvas.setPen(SignalColor);
            Canvas.drawText(x - metrics.horizontalAdvance(label) / 2, y0 + 2 + metrics.ascent(), label);
        }
        // The signal.
        Canvas.setPen(QPen(SignalColor, 1, Qt::SolidLine));
        // The trace starts at the left edge at the low level.
        QPoint at(0, band.Bottom);
        auto lineTo = [&](int x, int y) {
            Canvas.drawLine(at, QPoint(x, y));
            at = QPoint(x, y);
        };
        lineTo(WaveformX(band, 0, total), band.Bottom);
        int64_t time = 0;
        const int end = t.GetEndPos(false);
        // Each pair rises to the top, runs its on duration, falls, and runs its off duration. X is
        // computed from the running time, so pixel rounding does not add up along the stream.
        for (int i = 0; i <= end && i < PeriodIDPairCount; ++i) {
            lineTo(at.x(), band.Top);
            time += GetPeriodDuration(t, i, true);
            lineTo(WaveformX(band, time, total), band.Top);
            lineTo(at.x(), band.Bottom);
            time += GetPeriodDuration(t, i, false);
            lineTo(WaveformX(band, time, total), band.Bottom);
        }
        // After the last pair the low level continues to the box's right edge.
        lineTo(width, band.Bottom);
    });
}

void TfrmIRStreamEdit::PaintBoxWaveformMouseMove(const QPoint& Pos) {
    PaintGuarded("TfrmIRStreamEdit.PaintBoxWaveformMouseMove", [&] {
        const TWaveformHint hint = WaveformHintAt(mIRStream->Timing(), PaintBoxWaveform->width(),
                                                  PaintBoxWaveform->height(), Pos.x(), Pos.y());
        if (hint.Key < 0) {
            PaintBoxWaveformMouseLeave();
            return;
        }
        // On the same element the hint is left as it is and stays where it first appeared.
        if (hint.Key == mWaveformHintPos) return;
        mWaveformHintPos = hint.Key;
        mWaveformHint->setText(hint.Text);
        mWaveformHint->adjustSize();
        // The hint is top-level, so the point 20 pixels below the pointer is mapped to screen
        // coordinates.
        mWaveformHint->move(PaintBoxWaveform->mapToGlobal(Pos + QPoint(0, 20)));
        mWaveformHint->show();
    });
}

void TfrmIRStreamEdit::PaintBoxWaveformMouseLeave() {
    mWaveformHintPos = -1;
    mWaveformHint->hide();
}

// The text of the hint on screen; empty when no hint is shown.
QString TfrmIRStreamEdit::WaveformHintText() const {
    return mWaveformHintPos < 0 ? QString() : mWaveformHint->text();
}

} // namespace zdm
