/*
 * Edits the music-server applet settings that TFrameAppProperties does not cover: three colour
 * swatches, a click-sound box, and for multi-source applets a grid of source names with their
 * actions. The widgets go into rows 5 to 10 of the base's properties grid. ShowProperties copies
 * the applet into the widgets while mUpdating is raised, so the cell-change handler stays quiet
 * during the rebuild. Typing in a name cell only records the text and row (mEditRow, mEditStr).
 * The name reaches the applet in SourceActionsEditorExit, which runs when another row is selected
 * or the focus leaves the grid. Actions arrive by drag or through the shared popup menu. The menu
 * handlers act on the widget and row that PopupMenuActionPopup recorded.
 */
#include "plugins/core/MusicServerAppProperties.h"

#include "model/IRStream.h"
#include "model/widgets/ActionBoxPaint.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/TouchPanel.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "plugins/core/MusicServerAppletBases.h"

#include <QApplication>
#include <QDrag>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace {

// The colour of the click-sound box (a panel colour, 0x00BBGGRR).
constexpr TColor ClickSoundBoxColour = 14741759;

// A fixed 40×20 box that shows a colour through its palette's Window role; autofill is what makes
// ShowColour visible. Its clicks reach the frame's eventFilter, which is installed in the
// constructor.
QFrame* MakeSwatch(QWidget* Parent, const char* Name, const char* Hint) {
    auto* swatch = new QFrame(Parent);
    swatch->setObjectName(QString::fromLatin1(Name));
    swatch->setFrameShape(QFrame::Box);
    swatch->setFixedSize(40, 20);
    swatch->setAutoFillBackground(true);
    swatch->setToolTip(QString::fromLatin1(Hint));
    return swatch;
}

// Converts the panel colour with applets::PanelColour before painting; a swatch built without
// MakeSwatch's autofill would not show it.
void ShowColour(QFrame* Swatch, TColor Colour) {
    QPalette palette = Swatch->palette();
    palette.setColor(QPalette::Window, applets::PanelColour(Colour));
    Swatch->setPalette(palette);
}

// Raises the counter for one scope and lowers it on every exit, exceptions included. Because it
// counts, scopes can nest, and the value stays nonzero until the outermost one ends. Copying is
// deleted so a single scope cannot lower the counter twice.
class TScopedCount {
public:
    explicit TScopedCount(int& Count) : mCount(Count) { ++mCount; }
    ~TScopedCount() { --mCount; }
    TScopedCount(const TScopedCount&) = delete;
    TScopedCount& operator=(const TScopedCount&) = delete;

private:
    int& mCount;
};

// What a source may run, and what the click-sound box or a source row may
// take from a drag or the clipboard: a library IR code, or the panel's
// command wrappers, macros and sounds.
bool IsActionObject(const QObject* Object) {
    return qobject_cast<const TIRStream*>(Object) || qobject_cast<const TTouchPanelCommandWrapper*>(Object) ||
           qobject_cast<const TTouchPanelMacro*>(Object) || qobject_cast<const TTouchPanelSound*>(Object);
}

// Returns the drag object only when the mime data is a TZDMDragObject carrying an object that was
// not started by Target or one of its child widgets. For example, dragging the click sound out of
// its own box and back onto it gives nullptr, so the drop is refused.
const TZDMDragObject* DragObjectFrom(const QMimeData* Data, const QWidget* Target) {
    auto* drag = qobject_cast<const TZDMDragObject*>(Data);
    if (!drag || !drag->ZDMObject()) return nullptr;
    // Only from another control.
    const QObject* control = drag->Control();
    // Only a widget can be a child of Target, so the static_cast is guarded by isWidgetType.
    if (control && (control == Target || (control->isWidgetType() &&
                                          Target->isAncestorOf(static_cast<const QWidget*>(control)))))
        return nullptr;
    return drag;
}

// The click-sound box: painted by the frame, dragged from and dropped on.
class TClickSoundBox : public QWidget {
public:
    // Accepts drops itself and keeps at least 24 pixels of height so the action box stays
    // readable.
    TClickSoundBox(TFrameMusicServerAppProperties* Frame, QWidget* Parent) : QWidget(Parent), mFrame(Frame) {
        setObjectName(QStringLiteral("PaintBoxClickSound"));
        setAcceptDrops(true);
        setMinimumHeight(24);
    }

protected:
    // The frame does all the painting. An exception thrown while painting is written to the debug
    // output and does not leave the event handler.
    void paintEvent(QPaintEvent*) override {
        try {
            mFrame->PaintBoxClickSoundPaint(this);
        } catch (const std::exception& e) {
            platform::OutputDebugString(ExceptionClassName(e) + QStringLiteral(": ") + ExceptionMessage(e));
        }
    }
    void mousePressEvent(QMouseEvent* Event) override {
        // The press position is the starting point for the drag-distance test in mouseMoveEvent.
        if (Event->button() == Qt::LeftButton) mPressPos = Event->position().toPoint();
        QWidget::mousePressEvent(Event);
    }
    void mouseMoveEvent(QMouseEvent* Event) override {
        // A drag starts only while the left button is held and the Manhattan distance from the
        // press reaches startDragDistance. For example, a move of (3,4) gives 7; with a start
        // distance of 10 no drag begins.
        if (!(Event->buttons() & Qt::LeftButton) ||
            (Event->position().toPoint() - mPressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        platform::Guarded([&] {
            // The frame returns null when the applet has no click sound, and then no drag starts.
            // Otherwise the QDrag takes the mime data, and exec blocks until the copy ends.
            TZDMDragObject* data = mFrame->PaintBoxClickSoundStartDrag();
            if (!data) return;
            auto* drag = new QDrag(this);
            drag->setMimeData(data);
            drag->exec(Qt::CopyAction);
        });
    }
    void dragEnterEvent(QDragEnterEvent* Event) override {
        // Entry is accepted only for a sound coming from another control;
        // PaintBoxClickSoundDragOver decides.
        if (mFrame->PaintBoxClickSoundDragOver(Event->mimeData())) Event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* Event) override {
        // An explicit ignore on every move keeps the cursor showing "no drop" over the box when
        // the frame refuses the data.
        if (mFrame->PaintBoxClickSoundDragOver(Event->mimeData())) Event->acceptProposedAction();
        else Event->ignore();
    }
    void dropEvent(QDropEvent* Event) override {
        // The drop is always accepted here. Whether the sound is actually set is decided by
        // PaintBoxClickSoundDragDrop, which repeats the drag-over test.
        platform::Guarded([&] { mFrame->PaintBoxClickSoundDragDrop(Event->mimeData()); });
        Event->acceptProposedAction();
    }

private:
    TFrameMusicServerAppProperties* mFrame;
    QPoint mPressPos;
};

// The name cells' editor: reports each keystroke's text; Enter and Escape
// close it and go to the frame's key handlers.
class TSourceNameDelegate : public QStyledItemDelegate {
public:
    TSourceNameDelegate(TFrameMusicServerAppProperties* Frame, QObject* Parent)
        : QStyledItemDelegate(Parent), mFrame(Frame) {}

    // Only line-edit editors are wired. The row is captured when the editor is created. textEdited
    // fires on user typing and not on setText, so the frame sees only real edits.
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            const int row = Index.row();
            QObject::connect(edit, &QLineEdit::textEdited, mFrame,
                             platform::Guard([frame = mFrame, row](const QString& Text) {
                                 frame->SourceActionsEditorGetEditText(row, Text);
                             }));
        }
        return editor;
    }

protected:
    // Filters the editor's keys before the line edit sees them. Returning true consumes Enter and
    // Escape, so the default delegate handling never runs for those keys.
    bool eventFilter(QObject* Object, QEvent* Event) override {
        auto* editor = qobject_cast<QWidget*>(Object);
        if (editor && Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // commitData comes before closeEditor so the typed text reaches the item before
                // the editor is destroyed. After that the frame moves the cursor down, or adds a
                // row.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                Swallowed([this] { mFrame->SourceActionsEditorKeyEnter(); });
                return true;
            }
            if (key == Qt::Key_Escape) {
                // Escape closes the editor without committing, and the frame then puts back the
                // remembered name and drops the pending edit.
                emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                Swallowed([this] { mFrame->SourceActionsEditorKeyEscape(); });
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(Object, Event);
    }

private:
    // The grid's keys swallow what they raise.
    template <class F> static void Swallowed(F&& Handler) {
        try {
            Handler();
        } catch (const std::exception&) {
        }
    }

    TFrameMusicServerAppProperties* mFrame;
};

} // namespace

// The base's properties group box is expected to hold a QGridLayout. This frame uses rows 5 to 10
// and columns 0 to 2 of that grid.
TFrameMusicServerAppProperties::TFrameMusicServerAppProperties(QWidget* Parent) : TFrameAppProperties(Parent) {
    setObjectName(QStringLiteral("FrameMusicServerAppProperties"));
    auto* grid = qobject_cast<QGridLayout*>(GroupBoxProperties->layout());

    Label5 = new QLabel(QStringLiteral("Header text colour"), GroupBoxProperties);
    Label5->setObjectName(QStringLiteral("Label5"));
    ShapeHeaderTextColour = MakeSwatch(GroupBoxProperties, "ShapeHeaderTextColour",
                                       "Click to select the colour of the header text.");
    Label6 = new QLabel(QStringLiteral("Selected text colour"), GroupBoxProperties);
    Label6->setObjectName(QStringLiteral("Label6"));
    ShapeSelectedTextColour = MakeSwatch(GroupBoxProperties, "ShapeSelectedTextColour",
                                         "Click to select the colour of selected text.");
    ShapeSelectedTextBackgroundColour =
        MakeSwatch(GroupBoxProperties, "ShapeSelectedTextBackgroundColour",
                   "Click to select the background colour of selected text.");
    // The selected-text colour and its background sit side by side in one cell of row 6, with a
    // stretch at the end to keep them left-aligned.
    auto* selected = new QHBoxLayout;
    selected->addWidget(ShapeSelectedTextColour);
    selected->addWidget(ShapeSelectedTextBackgroundColour);
    selected->addStretch(1);

    lblClickSound = new QLabel(QStringLiteral("Click sound"), GroupBoxProperties);
    lblClickSound->setObjectName(QStringLiteral("lblClickSound"));
    // A sunken panel with 1-pixel margins holds the click-sound box. ShowProperties hides or shows
    // the panel together with its label.
    PanelClickSound = new QFrame(GroupBoxProperties);
    PanelClickSound->setObjectName(QStringLiteral("PanelClickSound"));
    PanelClickSound->setFrameShape(QFrame::Panel);
    PanelClickSound->setFrameShadow(QFrame::Sunken);
    auto* soundLayout = new QVBoxLayout(PanelClickSound);
    soundLayout->setContentsMargins(1, 1, 1, 1);
    PaintBoxClickSound = new TClickSoundBox(this, PanelClickSound);
    PaintBoxClickSound->setToolTip(
        QStringLiteral("Sound played when the applet is touched (typically a very short click sound)"));
    PaintBoxClickSound->setContextMenuPolicy(Qt::CustomContextMenu);
    soundLayout->addWidget(PaintBoxClickSound);

    lblSourceSelectActions = new QLabel(QStringLiteral("Source select actions"), GroupBoxProperties);
    lblSourceSelectActions->setObjectName(QStringLiteral("lblSourceSelectActions"));
    // Column 0 holds editable names through TSourceNameDelegate. Column 1 shows action names only,
    // because ShowProperties and SetActionCell give it no editable flag.
    SourceActionsEditor = new QTableWidget(GroupBoxProperties);
    SourceActionsEditor->setObjectName(QStringLiteral("SourceActionsEditor"));
    SourceActionsEditor->setToolTip(QStringLiteral("Actions executed when source selections are made in the applet."));
    SourceActionsEditor->setColumnCount(2);
    SourceActionsEditor->setHorizontalHeaderLabels({QStringLiteral("Source"), QStringLiteral("Action")});
    SourceActionsEditor->verticalHeader()->hide();
    // The row height is the larger of 16 pixels and the font height plus 2. ShowProperties uses it
    // to size the grid to five rows.
    SourceActionsEditor->verticalHeader()->setDefaultSectionSize(std::max(16, fontMetrics().height() + 2));
    SourceActionsEditor->horizontalHeader()->setStretchLastSection(true);
    SourceActionsEditor->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key press starts editing, so typing on a selected name overwrites it directly.
    SourceActionsEditor->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                         QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The delegate is parented to the table and is destroyed with it.
    SourceActionsEditor->setItemDelegateForColumn(0, new TSourceNameDelegate(this, SourceActionsEditor));
    SourceActionsEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    SourceActionsEditor->setAcceptDrops(true);
    // Drag events of an item view arrive at its viewport, so the drop handling lives in this
    // frame's filter on the viewport. Key presses outside an editor are caught by the filter on
    // the table itself.
    SourceActionsEditor->viewport()->setAcceptDrops(true);
    SourceActionsEditor->viewport()->installEventFilter(this);
    SourceActionsEditor->installEventFilter(this);

    // Row 8 stays free for descendants' settings above the sources.
    grid->addWidget(Label5, 5, 0);
    grid->addWidget(ShapeHeaderTextColour, 5, 1);
    grid->addWidget(Label6, 6, 0);
    grid->addLayout(selected, 6, 1, 1, 2);
    grid->addWidget(lblClickSound, 7, 0);
    grid->addWidget(PanelClickSound, 7, 1, 1, 2);
    grid->addWidget(lblSourceSelectActions, 9, 0, 1, 3);
    grid->addWidget(SourceActionsEditor, 10, 0, 1, 3);

    // One menu serves both the grid and the click-sound box. PopupMenuActionPopup sets its items
    // and records the target just before each popup.
    PopupMenuAction = new QMenu(this);
    PopupMenuAction->setObjectName(QStringLiteral("PopupMenuAction"));
    auto addItem = [&](const char* Name, const char* Caption, void (TFrameMusicServerAppProperties::*Handler)()) {
        QAction* action = PopupMenuAction->addAction(QString::fromUtf8(Caption));
        action->setObjectName(QString::fromLatin1(Name));
        // Each item calls its member handler through a pointer, wrapped in platform::Guard.
        connect(action, &QAction::triggered, this, platform::Guard([this, Handler] { (this->*Handler)(); }));
        return action;
    };
    mnuActionCut = addItem("mnuActionCut", "Cu&t", &TFrameMusicServerAppProperties::mnuActionCutClick);
    mnuActionCopy = addItem("mnuActionCopy", "&Copy", &TFrameMusicServerAppProperties::mnuActionCopyClick);
    mnuActionPaste = addItem("mnuActionPaste", "&Paste", &TFrameMusicServerAppProperties::mnuActionPasteClick);
    // Paste stays disabled until a popup finds something pasteable on the clipboard.
    mnuActionPaste->setEnabled(false);
    PopupMenuAction->addSeparator();
    mnuActionClear = addItem("mnuActionClear", "Clear", &TFrameMusicServerAppProperties::mnuActionClearClick);
    mnuActionSoundPlay =
        addItem("mnuActionSoundPlay", "Play", &TFrameMusicServerAppProperties::mnuActionSoundPlayClick);

    for (QFrame* swatch : {ShapeHeaderTextColour, ShapeSelectedTextColour, ShapeSelectedTextBackgroundColour})
        swatch->installEventFilter(this);
    // Changing cells runs SourceActionsEditorSelectCell, which commits a pending name when another
    // row is chosen.
    connect(SourceActionsEditor, &QTableWidget::currentCellChanged, this,
            platform::Guard([this](int Row, int Column, int, int) { SourceActionsEditorSelectCell(Row, Column); }));
    connect(SourceActionsEditor, &QWidget::customContextMenuRequested, this, platform::Guard([this](QPoint Pos) {
                // The position is in viewport coordinates, which is why it is mapped through the
                // viewport both here and in rowAt.
                PopupMenuActionPopup(SourceActionsEditor, Pos);
                PopupMenuAction->popup(SourceActionsEditor->viewport()->mapToGlobal(Pos));
            }));
    connect(PaintBoxClickSound, &QWidget::customContextMenuRequested, this, platform::Guard([this](QPoint Pos) {
                PopupMenuActionPopup(PaintBoxClickSound, Pos);
                PopupMenuAction->popup(PaintBoxClickSound->mapToGlobal(Pos));
            }));
    // Leaving the grid (its cell editor included) commits a pending name.
    mFocusConnection =
        connect(qApp, &QApplication::focusChanged, this, platform::Guard([this](QWidget* Old, QWidget* Now) {
                    auto inside = [this](QWidget* w) {
                        return w && (w == SourceActionsEditor || SourceActionsEditor->isAncestorOf(w));
                    };
                    if (inside(Old) && !inside(Now)) SourceActionsEditorExit();
                }));
}

TFrameMusicServerAppProperties::~TFrameMusicServerAppProperties() {
    // Closing the window moves the focus while the frame is half gone.
    disconnect(mFocusConnection);
}

// Returns null when no applet is assigned. It throws EConvertError when the applet is of another
// class, so callers either get a music-server applet or nothing.
TMusicServerApplet* TFrameMusicServerAppProperties::GetMusicServerApplet() const {
    TTouchPanelApplet* applet = GetApplet();
    if (!applet) return nullptr;
    if (auto* server = qobject_cast<TMusicServerApplet*>(applet)) return server;
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TMusicServerApplet")
                            .arg(QString::fromLatin1(applet->metaObject()->className())));
}

TMultiSourceMusicServerApplet* TFrameMusicServerAppProperties::GetMultiSourceApplet() const {
    // Returns null for a single-source music-server applet. In that case the grid stays hidden and
    // every source handler returns early.
    return qobject_cast<TMultiSourceMusicServerApplet*>(GetMusicServerApplet());
}

// A pending name edit is dropped so text typed for the previous applet is never committed to the
// new one.
void TFrameMusicServerAppProperties::AppletAssigned() {
    TFrameAppProperties::AppletAssigned();
    mEditRow = -1;
    mEditStr.clear();
}

void TFrameMusicServerAppProperties::ShowProperties() {
    // Held for the whole method, so the cell changes made while rebuilding do not run
    // SourceActionsEditorSelectCell or a commit.
    TScopedCount updating(mUpdating);
    TFrameAppProperties::ShowProperties();
    TMusicServerApplet* applet = GetMusicServerApplet();
    if (!applet) return;
    ShowColour(ShapeHeaderTextColour, applet->GetHeaderTextColour());
    ShowColour(ShapeSelectedTextColour, applet->GetSelectedTextColour());
    ShowColour(ShapeSelectedTextBackgroundColour, applet->GetSelectedTextBackgroundColour());
    TMultiSourceMusicServerApplet* multi = GetMultiSourceApplet();
    if (multi) {
        lblSourceSelectActions->show();
        SourceActionsEditor->show();
        // The grid is not rebuilt under a pending name edit.
        if (mEditRow == -1) {
            const int rowHeight = SourceActionsEditor->verticalHeader()->defaultSectionSize();
            // The height fits five rows with a one-pixel grid line each, plus the header and 2
            // pixels of border. For example, a row height of 18 and a header of 22 give 5×19+22+2
            // = 119.
            SourceActionsEditor->setFixedHeight(5 * (rowHeight + 1) +
                                                SourceActionsEditor->horizontalHeader()->sizeHint().height() + 2);
            SourceActionsEditor->setEnabled(true);
            // Clearing the rows first discards the old items before fresh ones are created.
            SourceActionsEditor->setRowCount(0);
            // One empty row at least, where a first source is typed.
            SourceActionsEditor->setRowCount(std::max(multi->SourceCount(), 1));
            for (int row = 0; row < SourceActionsEditor->rowCount(); ++row) {
                auto* name = new QTableWidgetItem;
                name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
                SourceActionsEditor->setItem(row, 0, name);
                auto* action = new QTableWidgetItem;
                action->setFlags(Qt::ItemIsEnabled);
                SourceActionsEditor->setItem(row, 1, action);
            }
            // Rows beyond the applet's sources keep empty name and action cells.
            for (int i = 0; i < multi->SourceCount(); ++i) {
                SourceActionsEditor->item(i, 0)->setText(multi->GetSourceName(i));
                SetActionCell(i);
            }
            SourceActionsEditor->setCurrentCell(0, 0);
            // The text of row 0 is kept so Escape can restore it.
            mPrevStr = SourceActionsEditor->item(0, 0)->text();
        }
    } else {
        lblSourceSelectActions->hide();
        SourceActionsEditor->hide();
        SourceActionsEditor->setEnabled(false);
    }
    const bool sound = applet->DoClickSound();
    // The click-sound label and box are shown only when the applet uses a click sound.
    lblClickSound->setVisible(sound);
    PanelClickSound->setVisible(sound);
    PaintBoxClickSound->update();
}

// Fills the action cell of one row. The text is the action's name, with " (category)" added for
// command wrappers, so a wrapper named "Power" in category "Display" shows as "Power (Display)".
// The action pointer goes into UserRole so row moves in SourceActionsEditorExit carry it along.
// Rows beyond SourceCount get empty text and a null pointer. A missing cell is created, not
// editable.
void TFrameMusicServerAppProperties::SetActionCell(int Index) {
    TMultiSourceMusicServerApplet* multi = GetMultiSourceApplet();
    if (!multi || Index < 0 || Index >= SourceActionsEditor->rowCount()) return;
    TTouchPanelStoredObject* action = Index < multi->SourceCount() ? multi->GetSourceAction(Index) : nullptr;
    QString text;
    if (action) {
        text = action->GetName();
        if (auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(action))
            text += QStringLiteral(" (") + wrapper->GetCategory() + QLatin1Char(')');
    }
    QTableWidgetItem* cell = SourceActionsEditor->item(Index, 1);
    if (!cell) {
        cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsEnabled);
        SourceActionsEditor->setItem(Index, 1, cell);
    }
    cell->setText(text);
    cell->setData(Qt::UserRole, QVariant::fromValue<QObject*>(action));
}

// ---- the grid ----

void TFrameMusicServerAppProperties::SourceActionsEditorSelectCell(int Row, int Column) {
    // Ignored while the grid is being rebuilt or a commit is moving rows. Row -1 means no current
    // cell.
    if (mUpdating || Row < 0) return;
    // Only the names are selected; the actions come by drag and popup menu.
    if (Column != 0) {
        // Redirecting to column 0 fires currentCellChanged again, and that second call does the
        // work.
        SourceActionsEditor->setCurrentCell(Row, 0);
        return;
    }
    // Choosing another row commits the name typed in the edited row. Staying on the same row keeps
    // the edit pending.
    if (Row != mEditRow) SourceActionsEditorExit();
    if (Row < SourceActionsEditor->rowCount())
        if (QTableWidgetItem* item = SourceActionsEditor->item(Row, 0)) mPrevStr = item->text();
}

// The latest text always replaces the stored one. The row, though, stays the first row typed into
// until a commit or Escape resets it to -1.
void TFrameMusicServerAppProperties::SourceActionsEditorGetEditText(int Row, const QString& Text) {
    mEditStr = Text;
    if (mEditRow == -1) mEditRow = Row;
}

void TFrameMusicServerAppProperties::SourceActionsEditorExit() {
    // There is nothing to commit when no edit is pending. During an update, which includes this
    // method's own row moves, nothing is committed.
    if (mEditRow == -1 || mUpdating) return;
    // Further selections while the rows move are no new commit.
    TScopedCount committing(mUpdating);
    const int row = mEditRow;
    // The applet receives the name first; an empty name means the row's source is gone.
    if (TMultiSourceMusicServerApplet* multi = GetMultiSourceApplet()) multi->SetSourceName(row, mEditStr);
    // The grid then mirrors the removal. For example, with rows A, B, C and row 1 emptied, C's
    // name and action are copied up and the grid becomes A, C. A sole row is only blanked, so one
    // row always remains.
    if (mEditStr.isEmpty() && row < SourceActionsEditor->rowCount()) {
        // The rows below move up: the source is gone (or was never added).
        for (int r = row; r + 1 < SourceActionsEditor->rowCount(); ++r)
            for (int c = 0; c < 2; ++c) {
                QTableWidgetItem* below = SourceActionsEditor->item(r + 1, c);
                QTableWidgetItem* here = SourceActionsEditor->item(r, c);
                if (!below || !here) continue;
                here->setText(below->text());
                here->setData(Qt::UserRole, below->data(Qt::UserRole));
            }
        if (SourceActionsEditor->rowCount() > 1) {
            SourceActionsEditor->setRowCount(SourceActionsEditor->rowCount() - 1);
        } else if (QTableWidgetItem* only = SourceActionsEditor->item(0, 0)) {
            only->setText(QString());
            if (QTableWidgetItem* action = SourceActionsEditor->item(0, 1)) {
                action->setText(QString());
                action->setData(Qt::UserRole, QVariant());
            }
        }
    }
    mEditRow = -1;
    mEditStr.clear();
}

// Enter moves to the next row. On the last row it first adds a blank row, but only while
// MaxSources exceeds the row count. For example, with MaxSources 4 and 3 rows, Enter on row 2 adds
// row 3 and moves there. With 4 rows it does nothing.
void TFrameMusicServerAppProperties::SourceActionsEditorKeyEnter() {
    TMultiSourceMusicServerApplet* multi = GetMultiSourceApplet();
    if (!multi) return;
    const int row = SourceActionsEditor->currentRow();
    const int rows = SourceActionsEditor->rowCount();
    if (row >= rows - 1) {
        // A new row only while the applet has room for one more source.
        if (multi->MaxSources() <= rows) return;
        SourceActionsEditor->setRowCount(rows + 1);
        auto* name = new QTableWidgetItem;
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        SourceActionsEditor->setItem(rows, 0, name);
        auto* action = new QTableWidgetItem;
        action->setFlags(Qt::ItemIsEnabled);
        SourceActionsEditor->setItem(rows, 1, action);
    }
    SourceActionsEditor->setCurrentCell(row + 1, 0);
}

void TFrameMusicServerAppProperties::SourceActionsEditorKeyEscape() {
    // The remembered text is restored only when it is not empty. The pending edit is dropped
    // either way, so nothing is committed.
    if (mEditRow >= 0 && !mPrevStr.isEmpty() && mEditRow < SourceActionsEditor->rowCount())
        if (QTableWidgetItem* item = SourceActionsEditor->item(mEditRow, 0)) item->setText(mPrevStr);
    mEditRow = -1;
    mEditStr.clear();
}

// Requires a row under the cursor (rowAt gives -1 below the last row) and a multi-source applet.
// The data must also be a drag from another control carrying an action object.
bool TFrameMusicServerAppProperties::SourceActionsEditorDragOver(const QMimeData* Data, int Row) const {
    if (Row < 0 || !GetMultiSourceApplet()) return false;
    const TZDMDragObject* drag = DragObjectFrom(Data, SourceActionsEditor);
    return drag && IsActionObject(drag->ZDMObject());
}

void TFrameMusicServerAppProperties::SourceActionsEditorDragDrop(const QMimeData* Data, int Row) {
    TMultiSourceMusicServerApplet* multi = GetMultiSourceApplet();
    // The drag-over test is repeated because the drop is accepted whatever the result.
    if (!multi || !SourceActionsEditorDragOver(Data, Row)) return;
    // A command object may be added to the touch panel here. The stored object is what the source
    // then refers to.
    TTouchPanelStoredObject* action = ActionFromObject(qobject_cast<const TZDMDragObject*>(Data)->ZDMObject());
    if (!action) return;
    multi->SetSourceAction(Row, action);
    SetActionCell(Row);
}

// A TCommandObject is not stored directly: it goes through the panel's AddCommandObject, and
// without a panel the result is null. Other action objects are used as they are. Anything else
// gives null.
TTouchPanelStoredObject* TFrameMusicServerAppProperties::ActionFromObject(QObject* Object) const {
    if (!IsActionObject(Object)) return nullptr;
    if (auto* command = qobject_cast<TCommandObject*>(Object)) {
        TTouchPanel* panel = GetTouchPanel();
        return panel ? panel->AddCommandObject(command, false) : nullptr;
    }
    return qobject_cast<TTouchPanelStoredObject*>(Object);
}

bool TFrameMusicServerAppProperties::eventFilter(QObject* Watched, QEvent* Event) {
    // A left-button release on a swatch opens the colour dialog and is consumed.
    if (Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton &&
        (Watched == ShapeHeaderTextColour || Watched == ShapeSelectedTextColour ||
         Watched == ShapeSelectedTextBackgroundColour)) {
        platform::Guarded([&] { ShapeListColourClick(static_cast<QFrame*>(Watched)); });
        return true;
    }
    // Enter on the table while no editor is open also moves down or adds a row. Exceptions from
    // that handler are dropped.
    if (Watched == SourceActionsEditor && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            try {
                SourceActionsEditorKeyEnter();
            } catch (const std::exception&) {
                // The grid's keys swallow what they raise.
            }
            return true;
        }
    }
    if (Watched == SourceActionsEditor->viewport()) {
        switch (Event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(Event);
            // The row under the cursor becomes current while dragging, which shows where the
            // action will land. Rejected drags are ignored so the cursor shows no drop.
            const int row = SourceActionsEditor->rowAt(drag->position().toPoint().y());
            if (SourceActionsEditorDragOver(drag->mimeData(), row)) {
                SourceActionsEditor->setCurrentCell(row, 0);
                drag->acceptProposedAction();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(Event);
            const int row = SourceActionsEditor->rowAt(drop->position().toPoint().y());
            platform::Guarded([&] { SourceActionsEditorDragDrop(drop->mimeData(), row); });
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return TFrameAppProperties::eventFilter(Watched, Event);
}

// The swatch decides which of the three colours is read and written. The dialog starts at the
// current colour. On accept, the QColor is packed as 0x00BBGGRR; for example red 0x12, green 0x34,
// blue 0x56 give 0x563412.
void TFrameMusicServerAppProperties::ShapeListColourClick(QFrame* Swatch) {
    TMusicServerApplet* applet = GetMusicServerApplet();
    if (!applet || !ColorDialog) return;
    const TColor current = Swatch == ShapeHeaderTextColour     ? applet->GetHeaderTextColour()
                           : Swatch == ShapeSelectedTextColour ? applet->GetSelectedTextColour()
                                                               : applet->GetSelectedTextBackgroundColour();
    ColorDialog->setCurrentColor(applets::PanelColour(current));
    if (platform::RunModal(*ColorDialog) != QDialog::Accepted) return;
    const QColor chosen = ColorDialog->currentColor();
    const TColor colour = TColor(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    if (Swatch == ShapeHeaderTextColour)
        applet->SetHeaderTextColour(colour);
    else if (Swatch == ShapeSelectedTextColour)
        applet->SetSelectedTextColour(colour);
    else
        applet->SetSelectedTextBackgroundColour(colour);
    // The whole property view is redrawn, which refreshes all swatches.
    ShowProperties();
}

// ---- popup menu ----

void TFrameMusicServerAppProperties::PopupMenuActionPopup(QWidget* Component, const QPoint& Pos) {
    // The component and row recorded here are what the menu handlers act on later. The row is -1
    // for the click-sound box.
    mPopupComponent = Component;
    mPopupRow = -1;
    const bool pasteable = IsActionObject(GetClipboardObject());
    // On the grid, Play is hidden. Cut, Copy and Clear need an action in the clicked row. Paste
    // needs a row and an action object on the clipboard. The clicked row also becomes current.
    if (Component == SourceActionsEditor || Component == SourceActionsEditor->viewport()) {
        mnuActionSoundPlay->setVisible(false);
        TMultiSourceMusicServerApplet* multi = GetMultiSourceApplet();
        const int row = SourceActionsEditor->rowAt(Pos.y());
        bool hasAction = false;
        bool onRow = false;
        if (multi && row >= 0) {
            SourceActionsEditor->setCurrentCell(row, 0);
            mPopupRow = row;
            onRow = true;
            hasAction = row < multi->SourceCount() && multi->GetSourceAction(row);
        }
        mnuActionCut->setEnabled(hasAction);
        mnuActionCopy->setEnabled(hasAction);
        mnuActionClear->setEnabled(hasAction);
        mnuActionPaste->setEnabled(onRow && pasteable);
    } else {
        // On the click-sound box, every item except Paste needs an existing click sound. Paste
        // accepts only a sound.
        TMusicServerApplet* applet = GetMusicServerApplet();
        const bool hasSound = applet && applet->GetClickSound();
        mnuActionSoundPlay->setVisible(true);
        mnuActionCut->setEnabled(hasSound);
        mnuActionCopy->setEnabled(hasSound);
        mnuActionClear->setEnabled(hasSound);
        mnuActionSoundPlay->setEnabled(hasSound);
        mnuActionPaste->setEnabled(applet && qobject_cast<TTouchPanelSound*>(GetClipboardObject()));
    }
}

// For the box it returns the click sound. For the grid it returns the action of the recorded row,
// or null outside the applet's sources.
TTouchPanelStoredObject* TFrameMusicServerAppProperties::PopupObject() const {
    if (mPopupComponent == PaintBoxClickSound) {
        TMusicServerApplet* applet = GetMusicServerApplet();
        return applet ? applet->GetClickSound().Get() : nullptr;
    }
    TMultiSourceMusicServerApplet* multi = GetMultiSourceApplet();
    if (!multi || mPopupRow < 0 || mPopupRow >= multi->SourceCount()) return nullptr;
    return multi->GetSourceAction(mPopupRow);
}

// Null clears the target. On the box, a non-sound object also becomes null through the cast.
void TFrameMusicServerAppProperties::SetPopupObject(TTouchPanelStoredObject* Object) {
    if (mPopupComponent == PaintBoxClickSound) {
        if (TMusicServerApplet* applet = GetMusicServerApplet()) {
            applet->SetClickSound(qobject_cast<TTouchPanelSound*>(Object));
            PaintBoxClickSound->update();
        }
        return;
    }
    TMultiSourceMusicServerApplet* multi = GetMultiSourceApplet();
    if (!multi || mPopupRow < 0) return;
    multi->SetSourceAction(mPopupRow, Object);
    SetActionCell(mPopupRow);
}

// Cut is a copy to the clipboard followed by a clear; it does nothing when the target is empty.
void TFrameMusicServerAppProperties::mnuActionCutClick() {
    TTouchPanelStoredObject* object = PopupObject();
    if (!object) return;
    object->CopyToClipboard();
    SetPopupObject(nullptr);
}

void TFrameMusicServerAppProperties::mnuActionCopyClick() {
    if (TTouchPanelStoredObject* object = PopupObject()) object->CopyToClipboard();
}

void TFrameMusicServerAppProperties::mnuActionPasteClick() {
    TZDMObject* clip = GetClipboardObject();
    if (mPopupComponent == PaintBoxClickSound) {
        // Only a sound is a click sound.
        if (auto* sound = qobject_cast<TTouchPanelSound*>(clip)) SetPopupObject(sound);
        return;
    }
    // Rows take the clipboard through ActionFromObject, so a command object is added to the panel
    // first.
    if (TTouchPanelStoredObject* action = ActionFromObject(clip)) SetPopupObject(action);
}

void TFrameMusicServerAppProperties::mnuActionClearClick() {
    SetPopupObject(nullptr);
}

void TFrameMusicServerAppProperties::mnuActionSoundPlayClick() {
    TMusicServerApplet* applet = GetMusicServerApplet();
    if (TTouchPanelSound* sound = applet ? applet->GetClickSound().Get() : nullptr) sound->Play(false);
}

// ---- the click-sound box ----

TZDMDragObject* TFrameMusicServerAppProperties::PaintBoxClickSoundStartDrag() {
    TMusicServerApplet* applet = GetMusicServerApplet();
    TTouchPanelSound* sound = applet ? applet->GetClickSound().Get() : nullptr;
    if (!sound) return nullptr;
    auto* drag = new TZDMDragObject(PaintBoxClickSound);
    drag->SetZDMObject(sound);
    return drag;
}

bool TFrameMusicServerAppProperties::PaintBoxClickSoundDragOver(const QMimeData* Data) const {
    const TZDMDragObject* drag = DragObjectFrom(Data, PaintBoxClickSound);
    // Needs an assigned applet and a sound coming from another control.
    return drag && GetApplet() && qobject_cast<TTouchPanelSound*>(drag->ZDMObject());
}

void TFrameMusicServerAppProperties::PaintBoxClickSoundDragDrop(const QMimeData* Data) {
    TMusicServerApplet* applet = GetMusicServerApplet();
    if (!applet || !PaintBoxClickSoundDragOver(Data)) return;
    // The drag-over test has just succeeded, so both casts succeed. The box is repainted to show
    // the new name.
    applet->SetClickSound(qobject_cast<TTouchPanelSound*>(qobject_cast<const TZDMDragObject*>(Data)->ZDMObject()));
    PaintBoxClickSound->update();
}

// The box face shows the "Click sound" caption, the sound's name when one is set, and the
// palette's text colour, all on the fixed box colour.
void TFrameMusicServerAppProperties::PaintBoxClickSoundPaint(QWidget* Box) {
    QPainter painter(Box);
    TMusicServerApplet* applet = GetMusicServerApplet();
    const TTouchPanelSound* sound = applet ? applet->GetClickSound().Get() : nullptr;
    TActionBoxFace face;
    face.HasObject = sound != nullptr;
    if (sound) face.Name = sound->GetName();
    face.Caption = QStringLiteral("Click sound");
    face.Text = Box->palette().color(QPalette::WindowText);
    PaintActionBox(painter, Box->rect(), applets::PanelColour(ClickSoundBoxColour), Box->font(), face);
}
