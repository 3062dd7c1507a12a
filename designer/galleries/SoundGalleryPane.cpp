/*
 * Builds and runs the sound tab. A combo box lists the galleries, and each entry's item data holds
 * a TGallery pointer that the pane owns. A tree list shows the current gallery's sounds. The list
 * and its delegate pass Qt's drag, drop, edit, double-click and context-menu events to pane
 * handlers, each run through platform::Guarded. Each gallery reports changes through the OnUpdate
 * callback set in InsertSoundGallery, which updates one row or refills the list. Selections the
 * program makes go through SelectEntry with signals blocked, so those callers must call
 * FillSoundGalleryList themselves.
 */
#include "designer/galleries/SoundGalleryPane.h"

#include "designer/galleries/GalleryManagement.h"
#include "designer/galleries/ImageGallery.h"
#include "designer/mainwindow/MainForm.h"
#include "designer/mainwindow/ShellFiles.h"
#include "model/Exceptions.h"
#include "model/widgets/MenuBarKeys.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/PanelSound.h"
#include "platform/DebugOutput.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace zdm {

QString SoundDurationText(int Milliseconds, const QLocale& Locale) {
    // A negative duration is treated as 0, so it shows "0 ms".
    qint64 ms = std::max(Milliseconds, 0);
    if (ms < 1000) return Locale.toString(ms) + QStringLiteral(" ms");
    // In whole milliseconds: three significant digits, then tenths of a
    // second, each rounded half away from zero.
    qint64 scale = 1;
    // Finds the power of ten that leaves three digits above it. For 123456: v goes 123456, 12345,
    // 1234, 123, so scale ends at 1000.
    for (qint64 v = ms; v >= 1000; v /= 10) scale *= 10;
    // Adding half the scale before the integer division rounds half up. For 9995 with scale 10
    // this gives 10000, and the carry adds a digit.
    if (scale > 1) ms = (ms + scale / 2) / scale * scale;
    // Rounds to tenths of a second, half up. Group separators then apply only to the whole
    // seconds, as in "1,230.0 s".
    const qint64 tenths = (ms + 50) / 100;
    return Locale.toString(tenths / 10) + Locale.decimalPoint() + Locale.toString(tenths % 10) +
           QStringLiteral(" s");
}

QString SoundSampleRateText(int SamplesPerSecond) {
    // Integer division truncates: 44100 gives "44 kHz", 22050 gives "22 kHz", and anything under
    // 1000 gives "0 kHz".
    return QString::number(SamplesPerSecond / 1000) + QStringLiteral(" kHz");
}

namespace {

// Reverses the quintptr stored by InsertSoundGallery. An entry with no data converts to 0 and so
// gives null.
TGallery* GalleryOf(const QVariant& Data) { return reinterpret_cast<TGallery*>(Data.value<quintptr>()); }

// Null when the item has no node, or when the node's object is not a sound.
TTouchPanelSound* SoundOf(QTreeWidgetItem* Item) {
    TTavexTreeNode* node = TTavexTreeView::Node(Item);
    return node ? qobject_cast<TTouchPanelSound*>(node->GetObject()) : nullptr;
}

// The column order matches the header labels set in the list's constructor.
void SetSoundTexts(QTreeWidgetItem* Item, const TTouchPanelSound* Sound) {
    Item->setText(0, Sound->GetName());
    Item->setText(1, SoundDurationText(Sound->GetDuration()));
    Item->setText(2, SoundSampleRateText(Sound->GetSampleRate()));
}

// Caption for the read-only refusal, shared by sound drops, file drops and the Add action.
const QString AddSoundCaption = QStringLiteral("Add sound");

// Draws the standard sound bold and hands renames (names only) to the pane.
class TSoundGalleryDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the list, so it is destroyed with the list.
    TSoundGalleryDelegate(TSoundGalleryPane* Pane, TSoundGalleryList* List)
        : QStyledItemDelegate(List), mPane(Pane), mList(List) {}

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override {
        // Returning no editor for the duration and sample-rate columns keeps them read-only.
        return Index.column() == 0 ? QStyledItemDelegate::createEditor(Parent, Option, Index) : nullptr;
    }
    // Nothing is written into the model here. The rename goes to the pane, which sets the sound's
    // name and then the row text.
    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
        auto* edit = qobject_cast<QLineEdit*>(Editor);
        QTreeWidgetItem* item = mList->itemFromIndex(Index);
        if (!edit || !item) return;
        const QString text = edit->text();
        platform::Guarded([&] { mPane->ctrlSoundGalleryEdited(item, text); });
    }

protected:
    // Runs for every cell each time it is painted. The pane adjusts the font after the base class
    // has filled the option from the model.
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override {
        QStyledItemDelegate::initStyleOption(Option, Index);
        mPane->ctrlSoundGalleryCustomDrawItem(*Option, Index);
    }

private:
    TSoundGalleryPane* mPane;
    TSoundGalleryList* mList;
};

} // namespace

// ---------------------------------------------------------------------------
// The list

TSoundGalleryList::TSoundGalleryList(TSoundGalleryPane* Pane, QWidget* Parent) : TTavexTreeView(Parent), mPane(Pane) {
    setObjectName(QStringLiteral("ctrlSoundGallery"));
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Duration"), QStringLiteral("Sample rate")});
    // Initial column widths in pixels, for name, duration and sample rate.
    header()->resizeSection(0, 145);
    header()->resizeSection(1, 70);
    header()->resizeSection(2, 75);
    // The header cannot be clicked, so the name sort set below cannot be changed by the user.
    header()->setSectionsClickable(false);
    header()->setSortIndicatorShown(false);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // In-place editing starts only from the platform's edit key. Double clicks play the sound
    // instead.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    // With sorting on, added and renamed rows take their place by name.
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setItemDelegate(new TSoundGalleryDelegate(Pane, this));
}

// The requested actions are ignored. The pane builds the drag data and returns null when no sound
// is selected, which cancels the drag.
void TSoundGalleryList::startDrag(Qt::DropActions) {
    TZDMDragObject* data = nullptr;
    platform::Guarded([&] { data = mPane->ctrlSoundGalleryStartDrag(); });
    if (!data) return;
    auto* drag = new QDrag(this);
    // QDrag takes ownership of the mime data.
    drag->setMimeData(data);
    // Offers copy and move, with copy as the default.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

// Internal object drags are judged by the pane. Any other data is accepted if it carries local
// files, whatever their extension, because the ".wav" filter runs on drop.
bool TSoundGalleryList::Accepts(const QMimeData* Data) const {
    if (qobject_cast<const TZDMDragObject*>(Data)) {
        bool accept = false;
        platform::Guarded([&] { accept = mPane->ctrlSoundGalleryDragOver(Data); });
        return accept;
    }
    return !DroppedLocalFiles(Data).isEmpty();
}

void TSoundGalleryList::dragEnterEvent(QDragEnterEvent* Event) {
    // Checked again on every move so the cursor follows what the pane would accept.
    Accepts(Event->mimeData()) ? Event->acceptProposedAction() : Event->ignore();
}

void TSoundGalleryList::dragMoveEvent(QDragMoveEvent* Event) {
    Accepts(Event->mimeData()) ? Event->acceptProposedAction() : Event->ignore();
}

void TSoundGalleryList::dropEvent(QDropEvent* Event) {
    const QMimeData* data = Event->mimeData();
    platform::Guarded([&] {
        if (qobject_cast<const TZDMDragObject*>(data)) {
            // The check is repeated at drop time so a drop that is no longer allowed does nothing.
            if (mPane->ctrlSoundGalleryDragOver(data)) mPane->ctrlSoundGalleryDragDrop(data);
        } else {
            mPane->SoundGalleryDropFiles(DroppedLocalFiles(data));
        }
    });
    // The drop is accepted whatever the handlers did or raised.
    Event->acceptProposedAction();
}

void TSoundGalleryList::mouseDoubleClickEvent(QMouseEvent* Event) {
    // The base handler is not called, so the view's own double-click handling never runs. A double
    // click on empty space does nothing.
    if (itemAt(Event->position().toPoint())) platform::Guarded([&] { mPane->ctrlSoundGalleryDblClick(); });
    Event->accept();
}

void TSoundGalleryList::contextMenuEvent(QContextMenuEvent* Event) {
    platform::Guarded([&] { mPane->ShowPopupMenu(Event->globalPos()); });
}

// The test repeats the view's own trigger check, so the pane is asked only when an editor would
// really open. It is not asked while an edit is already running. Refusing returns false and no
// editor opens.
bool TSoundGalleryList::edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event) {
    if (Trigger != NoEditTriggers && (editTriggers() & Trigger || Trigger == AllEditTriggers) &&
        state() != EditingState) {
        bool allowed = false;
        platform::Guarded([&] { allowed = mPane->ctrlSoundGalleryEditing(itemFromIndex(Index)); });
        if (!allowed) return false;
    }
    return TTavexTreeView::edit(Index, Trigger, Event);
}

// ---------------------------------------------------------------------------
// The pane

TSoundGalleryPane::TSoundGalleryPane(TfrmMain* Main, std::function<void(QPoint)> ShowPopupMenu)
    : mMain(Main), mShowPopupMenu(std::move(ShowPopupMenu)) {
    QWidget* tab = Main->SoundsPage();
    Page = new QWidget(tab);
    Page->setObjectName(QStringLiteral("SoundGalleryPane"));
    // The tab gets a margin-free vertical layout only if it has none yet, so it can host the page.
    if (!tab->layout()) {
        auto* tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
    }
    tab->layout()->addWidget(Page);

    auto* layout = new QVBoxLayout(Page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 0);
    // Each button goes into the top bar, and its click runs the member handler through
    // platform::Guard.
    const auto button = [&](const char* name, const QString& caption, const QString& hint,
                            void (TSoundGalleryPane::*handler)()) {
        auto* b = new QToolButton(Page);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, platform::Guard(this, handler));
        return b;
    };
    btnNewSoundGallery = button("btnNewSoundGallery", QStringLiteral("New"), QStringLiteral("Create a new sound gallery"),
                                &TSoundGalleryPane::btnNewSoundGalleryClick);
    btnRenameSoundGallery = button("btnRenameSoundGallery", QStringLiteral("Rename"),
                                   QStringLiteral("Rename a sound gallery"), &TSoundGalleryPane::btnRenameSoundGalleryClick);
    btnDeleteSoundGallery = button("btnDeleteSoundGallery", QStringLiteral("Delete"),
                                   QStringLiteral("Delete a sound gallery"), &TSoundGalleryPane::btnDeleteSoundGalleryClick);
    bar->addStretch(1);
    layout->addLayout(bar);

    cmbSoundGallerySelection = new QComboBox(Page);
    cmbSoundGallerySelection->setObjectName(QStringLiteral("cmbSoundGallerySelection"));
    cmbSoundGallerySelection->setEditable(false);
    cmbSoundGallerySelection->setMaxVisibleItems(20);
    cmbSoundGallerySelection->setToolTip(QStringLiteral("Sound Gallery selection"));
    layout->addWidget(cmbSoundGallerySelection);

    ctrlSoundGallery = new TSoundGalleryList(this, Page);
    layout->addWidget(ctrlSoundGallery, 1);
    // Rename and Delete stay disabled until a writable gallery has been filled in.
    SetGalleryButtons(false);

    // The user's choice refills the list; a selection set by the program does not.
    connect(cmbSoundGallerySelection, &QComboBox::activated, this,
            platform::Guard(this, &TSoundGalleryPane::cmbSoundGallerySelectionClick));

    // The actions are parented to the main window, not to Page.
    const auto action = [&](const char* name, const QString& caption, const QString& hint,
                            void (TSoundGalleryPane::*handler)()) {
        auto* a = new QAction(caption, Main);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        // Shortcuts work wherever the main window has the focus.
        Main->addAction(a);
        connect(a, &QAction::triggered, this, platform::Guard(this, handler));
        return a;
    };
    ActionAddNewSound =
        action("ActionAddNewSound", QStringLiteral("Add new sound..."), QString(), &TSoundGalleryPane::ActionAddNewSoundExecute);
    ActionPlaySound = action("ActionPlaySound", QStringLiteral("Play"),
                             QStringLiteral("Plays back the currently selected sound"),
                             &TSoundGalleryPane::ActionPlaySoundExecute);
    // The shortcut plays the main window's active selection, as ActionPlaySoundExecute reads it.
    ActionPlaySound->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    ActionStandardSound =
        action("ActionStandardSound", QStringLiteral("Standard sound"),
               QStringLiteral("Defines the standard sound set in the settings for all new configurations"),
               &TSoundGalleryPane::ActionStandardSoundExecute);
}

TSoundGalleryPane::~TSoundGalleryPane() {
    // Runs while the combo box and list still exist, because FreeGalleries reads both.
    platform::Guarded([this] { FreeGalleries(); });
    delete Page;
    delete ActionAddNewSound;
    delete ActionPlaySound;
    delete ActionStandardSound;
}

// ---- accessors

TGallery* TSoundGalleryPane::GetSoundGallery(int Index) const {
    // An index of -1, as from an empty combo box, gives null.
    if (Index < 0 || Index >= cmbSoundGallerySelection->count()) return nullptr;
    return GalleryOf(cmbSoundGallerySelection->itemData(Index));
}

int TSoundGalleryPane::GetSoundGalleryCount() const { return cmbSoundGallerySelection->count(); }

TGallery* TSoundGalleryPane::GetCurrentSoundGallery() const {
    return GetSoundGallery(cmbSoundGallerySelection->currentIndex());
}

// Listed in combo order, skipping entries without a gallery pointer.
QList<TGallery*> TSoundGalleryPane::Galleries() const {
    QList<TGallery*> galleries;
    for (int i = 0; i < GetSoundGalleryCount(); ++i)
        if (TGallery* gallery = GetSoundGallery(i)) galleries << gallery;
    return galleries;
}

// Adds the image tab's galleries when that callback has been set, so New and Rename can check
// names against both tabs.
QList<TGallery*> TSoundGalleryPane::ListedGalleries() const {
    QList<TGallery*> galleries = Galleries();
    if (mOtherGalleries) galleries << mOtherGalleries();
    return galleries;
}

// Linear scan of the top-level rows, comparing object pointers.
TTavexTreeNode* TSoundGalleryPane::FindSoundListItem(const TZDMObject* Sound) const {
    if (!Sound) return nullptr;
    for (int i = 0; i < ctrlSoundGallery->topLevelItemCount(); ++i) {
        TTavexTreeNode* node = TTavexTreeView::Node(ctrlSoundGallery->topLevelItem(i));
        if (node && node->GetObject() == Sound) return node;
    }
    return nullptr;
}

void TSoundGalleryPane::InsertSoundGallery(int Index, TGallery* Gallery) {
    // The callback captures this pane. Delete and FreeGalleries clear it before the gallery is
    // deleted.
    Gallery->SetOnUpdate([this](TZDMObject* Source) { SoundGalleryUpdated(Source); });
    // The clamp turns an out-of-range index into an append: with 3 entries, index 5 becomes 3. The
    // entry first shows the gallery's ShortName.
    cmbSoundGallerySelection->insertItem(std::clamp(Index, 0, cmbSoundGallerySelection->count()), Gallery->ShortName(),
                                         QVariant::fromValue(reinterpret_cast<quintptr>(Gallery)));
}

TTouchPanelSound* TSoundGalleryPane::GetSound(const QUuid& GUID) const {
    for (TGallery* gallery : Galleries())
        for (int i = 0; i < gallery->SoundCount(); ++i) {
            TTouchPanelSound* sound = gallery->Sounds(i);
            // A null GUID finds the first sound flagged as standard. Otherwise the GUID must
            // match. The first match wins, searching galleries in combo order and then sounds in
            // gallery order.
            if (GUID.isNull() ? sound->GetStandard() : sound->GetGUID() == GUID) return sound;
        }
    return nullptr;
}

TTouchPanelSound* TSoundGalleryPane::SelectedSound() const { return SoundOf(ctrlSoundGallery->currentItem()); }

// New is not touched here, so it is always enabled.
void TSoundGalleryPane::SetGalleryButtons(bool Writable) {
    btnRenameSoundGallery->setEnabled(Writable);
    btnDeleteSoundGallery->setEnabled(Writable);
}

void TSoundGalleryPane::SelectEntry(int Index) {
    // Signals are blocked, so no combo handler runs. The caller decides whether to refill.
    const QSignalBlocker block(cmbSoundGallerySelection);
    cmbSoundGallerySelection->setCurrentIndex(Index);
}

// ---- the list

void TSoundGalleryPane::FillSoundGalleryList() {
    // The scope guard restores updates and the cursor on every exit, including the early return
    // and exceptions.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ctrlSoundGallery->setUpdatesEnabled(false);
    const auto finally = qScopeGuard([this] {
        ctrlSoundGallery->setUpdatesEnabled(true);
        QGuiApplication::restoreOverrideCursor();
    });
    // Cleared before the gallery check, so having no gallery leaves an empty list.
    ctrlSoundGallery->clear();
    TGallery* gallery = GetCurrentSoundGallery();
    if (!gallery) {
        SetGalleryButtons(false);
        return;
    }
    for (int i = 0; i < gallery->SoundCount(); ++i) {
        TTouchPanelSound* sound = gallery->Sounds(i);
        auto* node = new TTavexTreeNode;
        node->SetObject(sound);
        SetSoundTexts(node, sound);
        // Rows can be dragged and edited but do not take drops themselves. Drops are handled by
        // the view.
        node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
        ctrlSoundGallery->addTopLevelItem(node);
    }
    SetGalleryButtons(!gallery->IsReadOnly());
}

void TSoundGalleryPane::SoundGalleryUpdated(TZDMObject* Source) {
    // A whole-gallery update refills the list. A sound of the current gallery updates its row, or
    // refills when it has no row yet, as with a new sound.
    if (!Source) return;
    if (Source == GetCurrentSoundGallery()) {
        FillSoundGalleryList();
        return;
    }
    // Sounds of other galleries have no place in the list.
    auto* sound = qobject_cast<TTouchPanelSound*>(Source);
    if (!sound || sound->Owner() != GetCurrentSoundGallery()) return;
    if (TTavexTreeNode* item = FindSoundListItem(sound))
        SetSoundTexts(item, sound);
    else
        FillSoundGalleryList();
}

void TSoundGalleryPane::ShowListItem(const TZDMObject* Object) {
    TTavexTreeNode* item = FindSoundListItem(Object);
    if (!item) return;
    ctrlSoundGallery->scrollToItem(item, QAbstractItemView::EnsureVisible);
    // Only the current index moves. NoUpdate leaves the selection unchanged.
    ctrlSoundGallery->selectionModel()->setCurrentIndex(ctrlSoundGallery->indexFromItem(item),
                                                        QItemSelectionModel::NoUpdate);
}

// ---- handlers

void TSoundGalleryPane::cmbSoundGallerySelectionClick() { FillSoundGalleryList(); }

void TSoundGalleryPane::ctrlSoundGalleryCustomDrawItem(QStyleOptionViewItem& Option, const QModelIndex& Index) const {
    // Exceptions are only logged here, because this runs during painting.
    try {
        // Reset first, so only the standard sound is bold, whatever font the model supplied.
        Option.font.setBold(false);
        TTouchPanelSound* sound = SoundOf(ctrlSoundGallery->itemFromIndex(Index));
        const QUuid standard = mMain->StandardSoundGUID();
        if (sound && !standard.isNull() && sound->GetGUID() == standard) Option.font.setBold(true);
        // The metrics are refreshed so that text elision measures the bold width.
        Option.fontMetrics = QFontMetrics(Option.font);
    } catch (const ETavexError& e) {
        platform::OutputDebugString(QString::fromLatin1(e.ClassName()) +
                                    QStringLiteral(" in TfrmMain.ctrlSoundGalleryCustomDrawItem: ") + e.Message());
    } catch (const std::exception& e) {
        platform::OutputDebugString(QStringLiteral("Exception in TfrmMain.ctrlSoundGalleryCustomDrawItem: ") +
                                    QString::fromUtf8(e.what()));
    }
}

bool TSoundGalleryPane::ctrlSoundGalleryEditing(QTreeWidgetItem* Item) {
    // Rows without a sound are refused silently. A read-only gallery is refused with a message,
    // and that check runs only for sound rows.
    return SoundOf(Item) && !RefuseReadOnlyGallery(GetCurrentSoundGallery(), QStringLiteral("Rename"));
}

void TSoundGalleryPane::ctrlSoundGalleryEdited(QTreeWidgetItem* Item, const QString& Text) {
    TTouchPanelSound* sound = SoundOf(Item);
    if (!sound) return;
    // The row then shows whatever name the sound stored, read back through GetName, not the edited
    // text.
    sound->SetName(Text);
    // The item may have been replaced by a refill that the rename caused.
    if (TTavexTreeNode* item = FindSoundListItem(sound)) item->setText(0, sound->GetName());
}

void TSoundGalleryPane::ctrlSoundGalleryDblClick() {
    if (TTouchPanelSound* sound = SelectedSound()) sound->Play(false);
}

// The drag object is parented to the list. It carries the selected sound, with no drag image and
// no dragged item.
TZDMDragObject* TSoundGalleryPane::ctrlSoundGalleryStartDrag() {
    TTouchPanelSound* sound = SelectedSound();
    if (!sound) return nullptr;
    auto* drag = new TZDMDragObject(ctrlSoundGallery);
    drag->SetZDMObject(sound);
    drag->SetItemOffset(QPoint(0, 0));
    drag->SetAlwaysShowDragImages(false);
    drag->SetDraggedItem(nullptr);
    return drag;
}

bool TSoundGalleryPane::ctrlSoundGalleryDragOver(const QMimeData* Source) const {
    const auto* drag = qobject_cast<const TZDMDragObject*>(Source);
    auto* sound = drag ? qobject_cast<TTouchPanelSound*>(drag->ZDMObject()) : nullptr;
    TGallery* gallery = GetCurrentSoundGallery();
    // A read-only gallery would show the sound but never save it.
    return sound && gallery && sound->Owner() != gallery && !gallery->IsReadOnly();
}

void TSoundGalleryPane::ctrlSoundGalleryDragDrop(const QMimeData* Source) {
    const auto* drag = qobject_cast<const TZDMDragObject*>(Source);
    auto* sound = drag ? qobject_cast<TTouchPanelSound*>(drag->ZDMObject()) : nullptr;
    TGallery* gallery = GetCurrentSoundGallery();
    // The DragOver checks are repeated here. The read-only case is then refused with a message
    // instead of silently.
    if (!sound || !gallery || sound->Owner() == gallery) return;
    if (RefuseReadOnlyGallery(gallery, AddSoundCaption)) return;
    // The returned object is shown and focused once it has a row.
    ShowListItem(gallery->AddNewSound(sound));
}

void TSoundGalleryPane::SoundGalleryDropFiles(const QStringList& Files) {
    TGallery* gallery = GetCurrentSoundGallery();
    if (!gallery) return;
    if (RefuseReadOnlyGallery(gallery, AddSoundCaption)) return;
    // The gallery is held in one update scope for the whole loop.
    TUpdateScope update(gallery);
    for (const QString& path : Files) {
        // Files without this extension are skipped.
        if (LowerFileExt(path) != QLatin1String(".wav")) continue;
        // A file that cannot be read ends the drop; the sounds before it stay.
        RequireReadableFile(path);
        // The sound is added before loading, so a failed load must remove it again.
        TTouchPanelSound* sound = gallery->AddNewSound(nullptr);
        try {
            sound->LoadFromFile(path);
        } catch (const ETavexError&) {
            // No valid wave (a sample rate of 0 included): skipped.
            sound->Delete();
            continue;
        }
        sound->SetName(NameFromFile(path));
    }
}

void TSoundGalleryPane::btnNewSoundGalleryClick() {
    QString name, path;
    // Returns false when the dialog is cancelled. The new name is checked against the galleries of
    // both tabs.
    if (!AskGalleryName(QStringLiteral("Create new sound gallery"), QStringLiteral("My sounds"),
                        IShellGalleries::SoundGalleries, ListedGalleries(), nullptr, name, path))
        return;
    // The file is written by the first save that finds changes.
    InsertSoundGallery(GetSoundGalleryCount(), new TGallery(path));
    // The new entry is the last one. Its text becomes the name the user typed, replacing
    // ShortName.
    cmbSoundGallerySelection->setItemText(GetSoundGalleryCount() - 1, name);
    // Selecting with signals blocked needs the explicit refill that follows.
    SelectEntry(GetSoundGalleryCount() - 1);
    FillSoundGalleryList();
}

void TSoundGalleryPane::btnRenameSoundGalleryClick() {
    const int index = cmbSoundGallerySelection->currentIndex();
    TGallery* gallery = GetSoundGallery(index);
    if (!gallery) return;
    QString name, path;
    if (!AskGalleryName(QStringLiteral("Rename sound gallery"), cmbSoundGallerySelection->itemText(index),
                        IShellGalleries::SoundGalleries, ListedGalleries(), gallery, name, path))
        return;
    // The entry text changes only after the file move returns, so a move that raises leaves the
    // old name.
    MoveGalleryFile(gallery, path);
    cmbSoundGallerySelection->setItemText(index, name);
}

void TSoundGalleryPane::btnDeleteSoundGalleryClick() {
    const int index = cmbSoundGallerySelection->currentIndex();
    TGallery* gallery = GetSoundGallery(index);
    if (!gallery) return;
    const QString caption = QStringLiteral("Delete sound gallery");
    // No is the default button. Any answer but Yes leaves everything unchanged.
    if (platform::ShowMessageBox(
            DeleteGalleryQuestion(IShellGalleries::SoundGalleries, cmbSoundGallerySelection->itemText(index)), caption,
            platform::MsgIcon::Question, platform::MB_YESNO, platform::MB_NO) != platform::MB_YES)
        return;
    // If the file cannot be trashed, the gallery stays listed.
    if (!TrashGalleryFile(gallery, caption)) return;
    // The callback is removed so the gallery cannot call the pane after it is deleted.
    gallery->SetOnUpdate({});
    // The rows point at the gallery's sounds, so they go before the gallery.
    ctrlSoundGallery->clear();
    {
        const QSignalBlocker block(cmbSoundGallerySelection);
        cmbSoundGallerySelection->removeItem(index);
    }
    delete gallery;
    // Deleting index 2 of 3 galleries selects index 1. Deleting the only gallery selects -1, and
    // the refill then shows an empty list with the buttons disabled.
    SelectEntry(std::min(index, GetSoundGalleryCount() - 1));
    FillSoundGalleryList();
}

void TSoundGalleryPane::ActionAddNewSoundExecute() {
    // The filter uses the platform helper's pipe-separated pairs. An empty result means the dialog
    // was cancelled.
    const QString file =
        platform::GetOpenFileName(QStringLiteral("Select sound file"),
                                  QStringLiteral("Wave files (*.wav)|*.wav|All files (*.*)|*.*"), QString(), QString(),
                                  QStringLiteral("wav"));
    if (!file.isEmpty()) ActionAddNewSoundAccept(file);
}

void TSoundGalleryPane::ActionAddNewSoundAccept(const QString& FileName) {
    TGallery* gallery = GetCurrentSoundGallery();
    if (!gallery) return;
    if (RefuseReadOnlyGallery(gallery, AddSoundCaption)) return;
    // Unlike a file drop, an unreadable or invalid file here aborts with an error that names the
    // file.
    RequireReadableFile(FileName);
    TTouchPanelSound* sound = nullptr;
    {
        TUpdateScope update(gallery);
        sound = gallery->AddNewSound(nullptr);
        try {
            sound->LoadFromFile(FileName);
        } catch (const ETavexError&) {
            // The half-made sound is removed before the error is raised, so the gallery keeps no
            // empty sound.
            sound->Delete();
            throw ETavexError(FileName + QStringLiteral(" is not a valid wave file."));
        }
        sound->SetName(NameFromFile(FileName));
    }
    // Called after the update scope has ended.
    ShowListItem(sound);
}

void TSoundGalleryPane::ActionPlaySoundExecute() {
    // Plays the main window's active selection, which need not be the sound list's current row.
    if (auto* sound = qobject_cast<TTouchPanelSound*>(mMain->GetActiveSelection())) sound->Play(false);
}

void TSoundGalleryPane::ActionStandardSoundExecute() {
    auto* sound = qobject_cast<TTouchPanelSound*>(mMain->GetActiveSelection());
    if (!sound) return;
    // The previous standard sound loses its flag first, so only one sound is marked.
    if (TTouchPanelSound* current = mMain->GetStandardSound()) current->SetStandard(false);
    sound->SetStandard(true);
    mMain->StoreStandardSound(sound->GetGUID());
    // Repaints the rows so the bold font moves. Drawing reads the GUID stored on the line above.
    ctrlSoundGallery->viewport()->update();
}

// ---- the main window's gallery services

void TSoundGalleryPane::LoadGalleries(const QString& Folder) {
    // An empty folder path loads nothing.
    if (Folder.isEmpty()) return;
    const QDir dir(Folder);
    // Includes hidden and system files, sorted by name without regard to case, and appends each
    // one.
    const QStringList names = dir.entryList({QStringLiteral("*") + QLatin1String(SoundGalleryExt)},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) InsertSoundGallery(GetSoundGalleryCount(), new TGallery(dir.filePath(name)));
}

void TSoundGalleryPane::SelectGallery(int Index) {
    const int count = GetSoundGalleryCount();
    if (count == 0) return;
    // With 3 galleries, index 7 selects 2 and index -1 selects 0. With none, nothing happens.
    SelectEntry(std::clamp(Index, 0, count - 1));
    FillSoundGalleryList();
}

// Gives 0 when nothing is selected.
int TSoundGalleryPane::SelectedSoundGallery() const { return std::max(0, cmbSoundGallerySelection->currentIndex()); }

void TSoundGalleryPane::OpenGalleryFile(const QString& Path) {
    for (int i = 0; i < GetSoundGalleryCount(); ++i) {
        // A file that is already listed is only selected, never added twice.
        if (TGallery* gallery = GetSoundGallery(i); gallery && SameFile(gallery->GetName(), Path)) {
            SelectEntry(i);
            FillSoundGalleryList();
            return;
        }
    }
    // A new file goes to the top of the list.
    InsertSoundGallery(0, new TGallery(Path));
    SelectEntry(0);
    FillSoundGalleryList();
}

void TSoundGalleryPane::FreeGalleries() {
    // The rows reference the galleries' sounds, so they are cleared before anything is deleted.
    ctrlSoundGallery->clear();
    // Taken before the combo box is cleared, because afterwards Galleries() would be empty.
    const QList<TGallery*> galleries = Galleries();
    {
        const QSignalBlocker block(cmbSoundGallerySelection);
        cmbSoundGallerySelection->clear();
    }
    SetGalleryButtons(false);
    // Each gallery saves and goes, whatever another one's save raised.
    for (TGallery* gallery : galleries) {
        gallery->SetOnUpdate({});
        platform::Guarded([gallery] { gallery->Close(); });
        delete gallery;
    }
}

bool TSoundGalleryPane::ListFocused() const {
    // Also true when the focus is on a child of the list, such as the in-place editor.
    QWidget* focus = WorkFocusWidget();
    return focus && (focus == ctrlSoundGallery || ctrlSoundGallery->isAncestorOf(focus));
}

bool TSoundGalleryPane::CanPaste() const {
    TGallery* gallery = GetCurrentSoundGallery();
    // True only when a writable gallery is selected and the clipboard holds a sound.
    return gallery && !gallery->IsReadOnly() && qobject_cast<TTouchPanelSound*>(GetClipboardObject());
}

void TSoundGalleryPane::PasteIntoList() {
    // Does nothing unless the sound list has the focus, so a paste meant for another control is
    // not taken here.
    if (!ListFocused()) return;
    auto* sound = qobject_cast<TTouchPanelSound*>(GetClipboardObject());
    TGallery* gallery = GetCurrentSoundGallery();
    if (!sound || !gallery) return;
    ShowListItem(gallery->AddNewSound(sound));
}

} // namespace zdm
