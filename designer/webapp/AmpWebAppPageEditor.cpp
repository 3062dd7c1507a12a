// The web-app designer's page editor: the page's source and IR outputs, its
// items as a list of large icons in three groups, the selected item's
// command and repeats, and placing icons, commands, macros and items on the
// page by drag and drop or paste.
#include "designer/webapp/AmpWebAppDesigner.h"

#include "designer/imagetools/TextImageFrm.h"
#include "model/CommandObjects.h"
#include "model/Exceptions.h"
#include "model/IRStream.h"
#include "model/WaitCursor.h"
#include "model/ZDMUndo.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

namespace zdm {

namespace {

// Item data role holding the entry's index into mCommandIcons; SyncCommandEntry sets it on every
// fill, with -1 for an item without an icon.
constexpr int ImageIndexRole = Qt::UserRole + 4;
// Set on an entry whose item was cut (drawn in the selected style).
constexpr int CutRole = Qt::UserRole + 6;

// A box painted by a function.
class TPaintBox : public QWidget {
public:
    // Lets the page header and the command icon box each be painted by a lambda, with no widget
    // subclass for each.
    TPaintBox(const char* Name, std::function<void(QWidget*)> Paint, QWidget* Parent)
        : QWidget(Parent), mPaint(std::move(Paint)) {
        setObjectName(QString::fromLatin1(Name));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        platform::Guarded([this] { mPaint(this); });
    }

private:
    std::function<void(QWidget*)> mPaint;
};

// Objects the command list takes on every page.
bool IsListed(const TZDMObject* Object) {
    // Macros, commands, IR streams and other pages' items are taken on fixed and free layouts
    // alike; pictures are not listed here because only free layouts take them.
    return qobject_cast<const TTouchPanelMacro*>(Object) || qobject_cast<const TCommandObject*>(Object) ||
           qobject_cast<const TTouchPanelIRStream*>(Object) || qobject_cast<const TAmpWebAppPageItem*>(Object);
}

// The picture a dropped gallery button brings: its first one (none for
// other objects and for a button without pictures).
TTouchPanelImage* ButtonPicture(const TZDMObject* Object) {
    // Any object that is not a gallery button gives null, as does a button whose first image is no
    // TTouchPanelImage.
    const auto* button = qobject_cast<const TTouchPanelButton*>(Object);
    return button ? qobject_cast<TTouchPanelImage*>(button->GetFirstImage()) : nullptr;
}

// A new entry for Command, named after it as the Command box names it:
// without a name the entry would show no caption under its icon.
TAmpWebAppPageItem* AppendCommandItem(TAmpWebAppPage* Page, TTouchPanelStoredObject* Command) {
    // Command may be null when LocalCommandObject refused the object; the new item then keeps its
    // default name and gets no command.
    TAmpWebAppPageItem* item = Page->AppendItem();
    if (Command) item->SetName(Command->GetName());
    item->SetCommand(Command);
    return item;
}

} // namespace

QString IROutputCaption(int Bit) {
    // Bits 0-7 are captioned "1" to "8"; bit 8 is the sum output, and every higher bit falls to
    // the expansion bus caption.
    if (Bit < 8) return QString::number(Bit + 1);
    return Bit == 8 ? QStringLiteral("Sum output") : QStringLiteral("Expansion bus output");
}

QString IROutputHint(int Bit) {
    // Same split as the caption: port hints for bits 0-7, the sum output for bit 8, the expansion
    // bus otherwise.
    if (Bit < 8) return QStringLiteral("IR commands on this page are output on port %1.").arg(Bit + 1);
    return Bit == 8 ? QStringLiteral("IR commands on this page are output on sum output port.")
                    : QStringLiteral("IR commands on this page are output onto the expansion bus.");
}

int TfrmAmpWebAppDesigner::EntryImageIndex(const QListWidgetItem* Item) {
    // A null entry gives -1, the same value as an entry whose item has no icon, so callers need
    // only test for a negative index.
    return Item ? Item->data(ImageIndexRole).toInt() : -1;
}

void TfrmAmpWebAppDesigner::BuildPageEditor(QWidget* Parent) {
    auto* box = new QVBoxLayout(Parent);
    box->setContentsMargins(0, 0, 0, 0);
    PaintBoxPageHeader = new TPaintBox(
        "PaintBoxPageHeader", [](QWidget* w) { ThemedHeaderPaint(w, w->toolTip()); }, Parent);
    PaintBoxPageHeader->setToolTip(QStringLiteral("Page Designer"));
    // The height is the font's line height plus 4 pixels above and below the text.
    PaintBoxPageHeader->setFixedHeight(PaintBoxPageHeader->fontMetrics().height() + 8);
    box->addWidget(PaintBoxPageHeader);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(6, 4, 6, 0);
    lblPageSource = new QLabel(QStringLiteral("Source"), Parent);
    lblPageSource->setObjectName(QStringLiteral("lblPageSource"));
    cmbPageSource = new QComboBox(Parent);
    cmbPageSource->setObjectName(QStringLiteral("cmbPageSource"));
    cmbPageSource->setMaxVisibleItems(16);
    cmbPageSource->setToolTip(QStringLiteral("The source which must be selected for displaying the page."));
    lblPageSource->setBuddy(cmbPageSource);
    // activated fires only on user choice, not on setCurrentIndex, so ShowPageProperties can set
    // the box without writing the source back.
    connect(cmbPageSource, &QComboBox::activated, this, platform::Guard(this, &TfrmAmpWebAppDesigner::cmbPageSourceChange));
    top->addWidget(lblPageSource);
    top->addWidget(cmbPageSource);
    top->addStretch(1);
    box->addLayout(top);

    grpIROutputs = new QGroupBox(QStringLiteral("IR outputs"), Parent);
    grpIROutputs->setObjectName(QStringLiteral("grpIROutputs"));
    grpIROutputs->setMinimumWidth(264);
    auto* grid = new QGridLayout(grpIROutputs);
    // The loop builds one check box per bit; optIR[bit] stays aligned with the bit number, which
    // optIROutputClick and ShowPageProperties rely on.
    for (int bit = 0; bit < IROutputCount; ++bit) {
        auto* check = new QCheckBox(IROutputCaption(bit), grpIROutputs);
        check->setObjectName(bit < 8 ? QStringLiteral("optIR%1").arg(bit + 1)
                                     : bit == 8 ? QStringLiteral("optIRSum") : QStringLiteral("optIRExpansion"));
        check->setToolTip(IROutputHint(bit));
        // Ports 1-8 fill row 0, columns 0-7; on row 1 the sum output spans columns 0-2 and the
        // expansion bus columns 3-7.
        if (bit < 8)
            grid->addWidget(check, 0, bit);
        else
            grid->addWidget(check, 1, bit == 8 ? 0 : 3, 1, bit == 8 ? 3 : 5);
        // clicked is emitted only by the user, not by setChecked, so refreshing the boxes does not
        // trigger a write.
        connect(check, &QCheckBox::clicked, this, platform::Guard(this, &TfrmAmpWebAppDesigner::optIROutputClick));
        optIR[size_t(bit)] = check;
    }
    box->addWidget(grpIROutputs);

    ctrlCommandList = new TCommandIconList(this, {QStringLiteral("Source selections"), QStringLiteral("Presets")}, Parent);
    ctrlCommandList->setObjectName(QStringLiteral("ctrlCommandList"));
    ctrlCommandList->setToolTip(QStringLiteral("Drag icons and IR commands into this list to create buttons in the page."));
    // Each group section gets its own context menu connection, mapped from that section's viewport
    // to global coordinates.
    for (int group = 0; group < ctrlCommandList->SectionCount(); ++group) {
        TCommandListSection* section = ctrlCommandList->Section(group);
        section->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(section, &QWidget::customContextMenuRequested, this,
                [this, section](const QPoint& Pos) { PopupMenuEdit->popup(section->viewport()->mapToGlobal(Pos)); });
    }
    connect(ctrlCommandList, &TCommandIconList::SelectionChanged, this,
            platform::Guard(this, &TfrmAmpWebAppDesigner::ctrlCommandListSelectItem));
    // Clicking an entry that is already selected emits no selection change, so this refreshes the
    // Command box for that case as well.
    connect(ctrlCommandList, &TCommandIconList::ItemClicked, this,
            platform::Guard([this](QListWidgetItem*) { ShowCommandProperties(); }));
    connect(ctrlCommandList, &TCommandIconList::ItemEdited, this,
            platform::Guard(this, &TfrmAmpWebAppDesigner::ctrlCommandListEdited));
    box->addWidget(ctrlCommandList, 1);

    FrameCommand = new QGroupBox(QStringLiteral("Command"), Parent);
    FrameCommand->setObjectName(QStringLiteral("FrameCommand"));
    auto* command = new QGridLayout(FrameCommand);
    PaintBoxCommandIcon = new TPaintBox(
        "PaintBoxCommandIcon", [this](QWidget* w) { PaintCommandIcon(w); }, FrameCommand);
    PaintBoxCommandIcon->setFixedSize(18, 18);
    command->addWidget(PaintBoxCommandIcon, 0, 0, 2, 1, Qt::AlignTop);
    lblCommandCategory = new QLabel(FrameCommand);
    lblCommandCategory->setObjectName(QStringLiteral("lblCommandCategory"));
    lblCommandCategory->setTextFormat(Qt::PlainText);
    lblCommandName = new QLabel(FrameCommand);
    lblCommandName->setObjectName(QStringLiteral("lblCommandName"));
    lblCommandName->setTextFormat(Qt::PlainText);
    for (QLabel* label : {lblCommandCategory, lblCommandName})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    command->addWidget(lblCommandCategory, 0, 1, 1, 3);
    command->addWidget(lblCommandName, 1, 1, 1, 3);
    lblCommandRepeats = new QLabel(QStringLiteral("Repeat"), FrameCommand);
    lblCommandRepeats->setObjectName(QStringLiteral("lblCommandRepeats"));
    txtCommandRepeats = new QLineEdit(FrameCommand);
    txtCommandRepeats->setObjectName(QStringLiteral("txtCommandRepeats"));
    txtCommandRepeats->setFixedWidth(40);
    UpDownCommandRepeats = new QSpinBox(FrameCommand);
    UpDownCommandRepeats->setObjectName(QStringLiteral("UpDownCommandRepeats"));
    // The spin box is bounded by the item's own maximum, so its arrows cannot go past what
    // SetRepeats keeps.
    UpDownCommandRepeats->setRange(0, TAmpWebAppPageItem::MaxRepeats);
    UpDownCommandRepeats->setToolTip(QStringLiteral("Number of IR command repeats, 0 = continuous (until button release)"));
    txtCommandRepeats->setToolTip(UpDownCommandRepeats->toolTip());
    // Only the arrows show: the edit beside it holds the number.
    UpDownCommandRepeats->setFixedWidth(UpDownCommandRepeats->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 6);
    command->addWidget(lblCommandRepeats, 2, 1);
    command->addWidget(txtCommandRepeats, 2, 2);
    command->addWidget(UpDownCommandRepeats, 2, 3, Qt::AlignLeft);
    command->setColumnStretch(3, 1);
    // textEdited fires only on typing, not on setText, so ShowCommandProperties writing the number
    // back does not loop.
    connect(txtCommandRepeats, &QLineEdit::textEdited, this,
            platform::Guard(this, &TfrmAmpWebAppDesigner::txtCommandRepeatsChange));
    // The text is written before txtCommandRepeatsChange runs because that handler reads the line
    // edit, not the spin box.
    connect(UpDownCommandRepeats, &QSpinBox::valueChanged, this, platform::Guard([this](int Value) {
                if (IsUpdating()) return;
                txtCommandRepeats->setText(QString::number(Value));
                txtCommandRepeatsChange();
            }));
    box->addWidget(FrameCommand);
    // Hidden until an item is selected; ShowCommandProperties shows it.
    FrameCommand->hide();
}

// --- page editor handlers ------------------------------------------------------------

void TfrmAmpWebAppDesigner::cmbPageSourceChange() {
    // Skipped while the panels are being filled; the combo index is -1 when no entry matches.
    if (IsUpdating()) return;
    if (TAmpWebAppPage* page = GetSelectedPage(); page && cmbPageSource->currentIndex() >= 0)
        page->SetSource(TSource(cmbPageSource->currentData().toInt()));
}

void TfrmAmpWebAppDesigner::optIROutputClick() {
    if (IsUpdating()) return;
    // Each checked box sets its bit; e.g. ports 1 and 3 plus the sum output give 1 + 4 + 256 =
    // 261.
    int mask = 0;
    for (int bit = 0; bit < IROutputCount; ++bit)
        if (optIR[size_t(bit)]->isChecked()) mask |= 1 << bit;
    if (TAmpWebAppPage* page = GetSelectedPage()) page->SetIROutputs(mask);
}

void TfrmAmpWebAppDesigner::txtCommandRepeatsChange() {
    // GetSelectedPageItem is null unless the page editor is shown and a page item is selected, so
    // the repeat count is then left alone.
    if (IsUpdating()) return;
    TAmpWebAppPageItem* item = GetSelectedPageItem();
    if (!item) return;
    bool ok = false;
    const int value = txtCommandRepeats->text().trimmed().toInt(&ok);
    // Not a number: 0, repeat until released; the item keeps 0-15.
    item->SetRepeats(ok ? value : 0);
    // Shows the value the item kept, which may differ from what was typed.
    ShowCommandProperties();
}

void TfrmAmpWebAppDesigner::ctrlCommandListSelectItem() {
    if (IsUpdating()) return;
    ShowCommandProperties();
}

void TfrmAmpWebAppDesigner::ctrlCommandListEdited(QListWidgetItem* Item, const QString& S) {
    // Only the selected item is renamed, so an edit that ends after the selection has moved does
    // nothing.
    auto* item = qobject_cast<TAmpWebAppPageItem*>(GetZDMObjectFromListItem(Item));
    if (!item || item != GetSelectedPageItem()) return;
    item->SetName(S);
    // The entry's text is reset to the name the item actually stored, inside the update scope so
    // handlers that check IsUpdating ignore the change.
    TUpdating updating(this);
    if (ctrlCommandList->FindItem(item) == Item) Item->setText(item->GetName());
}

void TfrmAmpWebAppDesigner::PopupMenuEditPopup() {
    // Edit Text needs a selected item; the rename state comes from ActionRenameUpdate.
    mnuPopupEditText->setVisible(GetSelectedPageItem() != nullptr);
    ActionRenameUpdate();
}

void TfrmAmpWebAppDesigner::mnuPopupClearCommandClick() {
    // Clearing keeps the item and its icon and removes only its command.
    if (TAmpWebAppPageItem* item = GetSelectedPageItem()) item->SetCommand(nullptr);
}

void TfrmAmpWebAppDesigner::mnuPopupEditTextClick() {
    TAmpWebAppPageItem* item = GetSelectedPageItem();
    // The text-image form may not exist; then nothing is edited.
    if (!item || !frmTextImage) return;
    TTouchPanelGraphic* result = frmTextImage->Edit(item->GetIcon(), mAmpWebApp.get(), QString(), false);
    // Only an image result replaces the icon; a null or other graphic, such as after a cancel,
    // leaves the icon unchanged.
    if (auto* image = qobject_cast<TTouchPanelImage*>(result)) item->SetIcon(image);
}

TAmpWebAppPageItem* TfrmAmpWebAppDesigner::GetSelectedPageItem() const {
    // Outside the page editor there is no item, even if the command list still holds a selection.
    if (mPropertiesPanel != PageDesigner) return nullptr;
    return qobject_cast<TAmpWebAppPageItem*>(GetZDMObjectFromListItem(ctrlCommandList->SelectedItem()));
}

// --- filling ---------------------------------------------------------------------------

void TfrmAmpWebAppDesigner::ShowPageProperties() {
    TAmpWebAppPage* page = GetSelectedPage();
    if (!page) return;
    TUpdating updating(this);
    // findData gives -1 for a source that is not in the combo, which leaves the box empty.
    cmbPageSource->setCurrentIndex(cmbPageSource->findData(int(page->GetSource())));
    const int mask = page->GetIROutputs();
    // Each box mirrors one bit of the mask, e.g. mask 261 checks ports 1 and 3 and the sum output.
    for (int bit = 0; bit < IROutputCount; ++bit) optIR[size_t(bit)]->setChecked(mask & (1 << bit));
    const bool fixed = page->GetFixedLayout();
    // A fixed-layout page keeps its source, so the source controls are disabled.
    lblPageSource->setEnabled(!fixed);
    cmbPageSource->setEnabled(!fixed);

    // Every current entry starts out as stale; SyncCommandEntry takes off each entry that still
    // has an item, and whatever remains is deleted below.
    QList<QListWidgetItem*> stale = ctrlCommandList->Items();
    TWaitCursor cursor;
    // Painting is off while entries are added, moved and deleted, and comes back after the layout
    // update.
    ctrlCommandList->setUpdatesEnabled(false);
    // The icon list is rebuilt on every fill, so the index each entry stores is valid only until
    // the next fill.
    mCommandIcons.clear();
    bool resort = false;
    for (int i = 0; i < page->GetItemCount(); ++i) SyncCommandEntry(page->GetItem(i), stale, resort);
    const bool deleted = !stale.isEmpty();
    for (QListWidgetItem* entry : stale) ctrlCommandList->DeleteItem(entry);
    // Sorting happens when an entry changed group or the list reports itself unsorted.
    if (resort || !ctrlCommandList->IsSorted()) ctrlCommandList->Sort();
    ctrlCommandList->UpdateLayout();
    ctrlCommandList->setUpdatesEnabled(true);

    const int count = ctrlCommandList->Count();
    // Selects the newest item only when the list grew, nothing was deleted and the list was not
    // empty before; e.g. 5 entries becoming 6 selects the page's last item, while the first fill
    // from 0 selects nothing.
    if (count > mPrevNumObjects && !deleted && mPrevNumObjects != 0 && page->GetItemCount() > 0) {
        // The item just added becomes the selection.
        QListWidgetItem* added = ctrlCommandList->FindItem(page->GetItem(page->GetItemCount() - 1));
        ctrlCommandList->SelectItem(added);
        ctrlCommandList->ScrollToItem(added);
    }
    // Remembered so the next fill can tell whether an item was added.
    mPrevNumObjects = count;
    ShowCommandProperties();
}

void TfrmAmpWebAppDesigner::SyncCommandEntry(TAmpWebAppPageItem* Item, QList<QListWidgetItem*>& Stale, bool& Resort) {
    // Source selections come before presets; links above 39 are in neither.
    const int group = CommandGroupOfLink(Item->GetLink());
    // An existing entry is reused so its selection and position survive the refresh.
    QListWidgetItem* entry = ctrlCommandList->FindItem(Item);
    if (entry) {
        // Taken off the stale list before any move, because MoveToGroup may hand back a different
        // entry.
        Stale.removeOne(entry);
        if (TCommandIconList::GroupOf(entry) != group) {
            entry = ctrlCommandList->MoveToGroup(entry, group);
            Resort = true;
        }
        if (entry->text() != Item->GetName()) entry->setText(Item->GetName());
    } else {
        entry = ctrlCommandList->AddItem(Item, Item->GetName(), group);
    }
    // The icon index is set again on each fill, because mCommandIcons was cleared and rebuilt.
    entry->setData(ImageIndexRole, Item->GetIcon() ? AddIconThumbnail(Item->GetIcon()) : -1);
}

int TfrmAmpWebAppDesigner::AddIconThumbnail(TTouchPanelImage* Image) {
    // A null image has no thumbnail; -1 means the entry draws "(no icon)".
    if (!Image) return -1;
    const QSize size(TCommandIconList::IconSize, TCommandIconList::IconSize);
    QImage thumbnail = Image->GetThumbnail();
    // A cached thumbnail of the list's icon size is reused; any other size is composed again and
    // stored back on the image.
    if (thumbnail.size() != size) {
        // Light pictures show on dark grey, dark ones on the list's colour.
        const QColor back = Image->GetBrightness() <= 128 ? ctrlCommandList->Section(0)->palette().color(QPalette::Base)
                                                          : QColor(0x40, 0x40, 0x40);
        QImage bitmap(size, QImage::Format_RGB888);
        bitmap.fill(back);
        {
            QPainter p(&bitmap);
            // The image is centred in the box; e.g. with a 48-pixel box, a 32-pixel-wide image
            // starts at x = 8, and a wider image starts at a negative offset, so its edges are
            // clipped.
            Image->Draw(p, (size.width() - Image->GetWidth()) / 2, (size.height() - Image->GetHeight()) / 2, false);
        }
        if (Image->GetTransparencyMode() == TTouchPanelImage::tmTransparentColour) {
            // Pixels of the image's transparent colour let the list show through.
            QImage masked = bitmap.convertToFormat(QImage::Format_ARGB32);
            const TColor c = Image->GetTransparentColour(); // 0x00BBGGRR
            // TColor holds red in the low byte; e.g. 0x00336699 gives red 0x99, green 0x66, blue
            // 0x33.
            const QRgb key = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
            for (int y = 0; y < masked.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
                // Pixels are compared with full alpha forced on, since the key built by qRgb is
                // opaque; a match becomes fully transparent.
                for (int x = 0; x < masked.width(); ++x)
                    if ((line[x] | 0xFF000000u) == key) line[x] = 0;
            }
            thumbnail = masked;
        } else {
            thumbnail = bitmap;
        }
        // Storing the result lets later fills take the cached branch above.
        Image->SetThumbnail(thumbnail);
    }
    mCommandIcons.append(QPixmap::fromImage(thumbnail));
    // The returned index is the position of the pixmap just appended, which CommandListDrawItem
    // reads back through ImageIndexRole.
    return int(mCommandIcons.size()) - 1;
}

void TfrmAmpWebAppDesigner::ShowCommandProperties() {
    // The update scope keeps the spin box's valueChanged lambda from writing the value back while
    // the box is being filled.
    TUpdating updating(this);
    TAmpWebAppPageItem* item = GetSelectedPageItem();
    FrameCommand->setVisible(item != nullptr);
    if (item) {
        TTouchPanelStoredObject* command = item->GetCommand();
        // Only IR streams have a category and repeats; for macros and other commands the repeat
        // controls are hidden.
        auto* stream = qobject_cast<TTouchPanelIRStream*>(command);
        lblCommandName->setText(command ? command->GetName() : QString());
        lblCommandCategory->setText(stream ? stream->GetCategory() : QString());
        for (QWidget* w : std::initializer_list<QWidget*>{lblCommandRepeats, txtCommandRepeats, UpDownCommandRepeats})
            w->setVisible(stream != nullptr);
        if (stream) {
            const QString repeats = QString::number(item->GetRepeats());
            // The text is left alone when it already reads the same, so typing through
            // txtCommandRepeatsChange keeps its cursor.
            if (txtCommandRepeats->text() != repeats) txtCommandRepeats->setText(repeats);
            UpDownCommandRepeats->setValue(item->GetRepeats());
        }
    }
    // The icon box repaints on every call, including when no item is selected, which clears it.
    PaintBoxCommandIcon->update();
}

void TfrmAmpWebAppDesigner::PaintCommandIcon(QWidget* Box) {
    TAmpWebAppPageItem* item = GetSelectedPageItem();
    if (!item || !item->GetCommand()) return;
    // GetObjectImageIndex gives -1 for objects without an icon; a null pixmap then leaves the 18 x
    // 18 box blank.
    const QPixmap icon = mObjectImages.GetImage(GetObjectImageIndex(item->GetCommand()));
    if (icon.isNull()) return;
    QPainter p(Box);
    p.drawPixmap(0, 0, icon);
}

// --- placing objects ---------------------------------------------------------------------

bool TfrmAmpWebAppDesigner::CommandListTakes(const TZDMObject* Object) const {
    const TAmpWebAppPage* page = GetSelectedPage();
    if (!page || !Object) return false;
    // Pictures become item icons, which only free-layout pages take.
    return IsListed(Object) || (!page->GetFixedLayout() && qobject_cast<const TTouchPanelImage*>(Object));
}

TTouchPanelStoredObject* TfrmAmpWebAppDesigner::LocalCommandObject(TZDMObject* Object) {
    // Library commands are checked with CanAddCommand; only IR streams are turned into a new
    // document IR stream, and every other command gives null.
    if (auto* command = qobject_cast<TCommandObject*>(Object)) {
        // Library commands: IR streams only, as the document's own copy.
        if (!CanAddCommand(command)) return nullptr;
        auto* stream = qobject_cast<TIRStream*>(command);
        return stream ? mAmpWebApp->AddNewIRStream(stream) : nullptr;
    }
    auto* stored = qobject_cast<TTouchPanelStoredObject*>(Object);
    if (!stored) return nullptr;
    // Objects of another document are replaced by this document's copies
    // (the page is in this document, so its local copies are).
    TAmpWebAppPage* page = GetSelectedPage();
    // Without a shown page there is nothing to copy into, so the result is null.
    return page ? qobject_cast<TTouchPanelStoredObject*>(page->GetLocalCopy(stored)) : nullptr;
}

TTouchPanelImage* TfrmAmpWebAppDesigner::LocalImage(TTouchPanelImage* Image) {
    TAmpWebAppPage* page = GetSelectedPage();
    // Null when no page is shown or no image was given.
    return page && Image ? qobject_cast<TTouchPanelImage*>(page->GetLocalCopy(Image)) : nullptr;
}

bool TfrmAmpWebAppDesigner::PageEditorCanPaste() const {
    // Pasting goes to the command list only while it holds the work focus in the page editor.
    if (mPropertiesPanel != PageDesigner || !ctrlCommandList->HasWorkFocus()) return false;
    const TAmpWebAppPage* page = GetSelectedPage();
    if (!page) return false;
    const TZDMObject* clip = GetClipboardObject();
    // A fixed layout takes only listed objects, and only onto the selected item, because it
    // creates no new items.
    if (page->GetFixedLayout()) return GetSelectedPageItem() && IsListed(clip);
    return CommandListTakes(clip);
}

void TfrmAmpWebAppDesigner::PageEditorPaste() {
    TAmpWebAppPage* page = GetSelectedPage();
    TZDMObject* clip = GetClipboardObject();
    if (!page || !clip) return;
    const bool fixed = page->GetFixedLayout();
    TAmpWebAppPageItem* target = GetSelectedPageItem();
    // The scope spans every document change of this paste.
    TUpdateScope scope(mAmpWebApp.get());
    if (qobject_cast<TCommandObject*>(clip)) {
        // A library command becomes the document's IR stream first; a refused one stops the paste.
        clip = LocalCommandObject(clip);
        if (!clip) return;
    }
    // A picture becomes the selected item's icon, or the icon of a new item appended at the end.
    if (auto* image = qobject_cast<TTouchPanelImage*>(clip)) {
        if (fixed) return;
        (target ? target : page->AppendItem())->SetIcon(LocalImage(image));
    } else if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(clip)) {
        if (!target && fixed) return;
        // A command goes into the selected item, or into a new item named after the command.
        if (target)
            target->SetCommand(LocalCommandObject(stored));
        else
            AppendCommandItem(page, LocalCommandObject(stored));
    } else if (auto* source = qobject_cast<TAmpWebAppPageItem*>(clip)) {
        // A copied item is appended and then moved to the selected item's index; fixed layouts
        // take no new items.
        if (fixed) return;
        TAmpWebAppPageItem* item = page->AppendItem();
        item->Assign(source);
        if (target) item->Move(target->GetIndex());
    }
}

QMimeData* TfrmAmpWebAppDesigner::CommandListStartDrag(TCommandIconList* List) {
    TAmpWebAppPageItem* item = GetSelectedPageItem();
    if (!item) return nullptr;
    // The list is recorded as the drag's control, so a drop can tell a move within this list from
    // a copy out of another list.
    auto* drag = new TZDMDragObject(List);
    drag->SetZDMObject(item);
    drag->SetAlwaysShowDragImages(true);
    return drag;
}

bool TfrmAmpWebAppDesigner::CommandListDragOver(TCommandIconList* List, const QMimeData* Source,
                                                QListWidgetItem* Target) {
    auto* drag = qobject_cast<const TZDMDragObject*>(Source);
    const TAmpWebAppPage* page = GetSelectedPage();
    if (!drag || !page) return false;
    // A gallery button (the starter gallery's large set is drawn for this
    // page) brings its picture as an icon, as the picture itself would.
    if (!page->GetFixedLayout() && ButtonPicture(drag->ZDMObject())) return true;
    if (!CommandListTakes(drag->ZDMObject())) return false;
    // A free layout accepts anything taken, onto an entry or onto empty space.
    if (!page->GetFixedLayout()) return true;
    // A fixed layout takes no new items: only onto an entry, and no items from elsewhere.
    if (!Target) return false;
    // An item dragged within this list is still accepted, as a reorder.
    return !(qobject_cast<const TAmpWebAppPageItem*>(drag->ZDMObject()) && drag->Control() != List);
}

void TfrmAmpWebAppDesigner::CommandListDragDrop(TCommandIconList* List, const QMimeData* Source,
                                                QListWidgetItem* Target) {
    // Repeating the acceptance test also guarantees a shown page and a drag object for the casts
    // below.
    if (!CommandListDragOver(List, Source, Target)) return;
    TAmpWebAppPage* page = GetSelectedPage();
    TZDMObject* object = qobject_cast<const TZDMDragObject*>(Source)->ZDMObject();
    auto* target = qobject_cast<TAmpWebAppPageItem*>(GetZDMObjectFromListItem(Target));
    const bool fixed = page->GetFixedLayout();
    TUpdateScope scope(mAmpWebApp.get());
    if (qobject_cast<TCommandObject*>(object)) {
        object = LocalCommandObject(object);
        if (!object) return;
    }
    if (TTouchPanelImage* picture = ButtonPicture(object)) {
        // A new entry is named after the button.
        TAmpWebAppPageItem* item = target;
        // With no entry under the drop, a new item is appended and named after the button.
        if (!item) {
            item = page->AppendItem();
            item->SetName(object->GetName());
        }
        item->SetIcon(LocalImage(picture));
        return;
    }
    if (auto* item = qobject_cast<TAmpWebAppPageItem*>(object)) {
        // An item from another list or window is copied, never moved away from its own page.
        if (qobject_cast<const TZDMDragObject*>(Source)->Control() != List) {
            TAmpWebAppPageItem* copy = page->AppendItem();
            copy->Assign(item);
            if (target) copy->Move(target->GetIndex());
        } else if (target && target != item) {
            // A target after the item counts one less; e.g. item 1 onto target 4 calls Move(3),
            // and item 4 onto target 1 calls Move(1).
            int index = target->GetIndex();
            if (index > item->GetIndex()) --index;
            if (index != item->GetIndex()) item->Move(index);
        }
    } else if (auto* image = qobject_cast<TTouchPanelImage*>(object)) {
        // Fixed layouts already refuse pictures in CommandListDragOver; this test repeats that
        // rule here.
        if (!fixed) (target ? target : page->AppendItem())->SetIcon(LocalImage(image));
    } else if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(object)) {
        // On a fixed layout a command only replaces the command of the entry it lands on.
        if (target)
            target->SetCommand(LocalCommandObject(stored));
        else if (!fixed)
            AppendCommandItem(page, LocalCommandObject(stored));
    }
}

QString TfrmAmpWebAppDesigner::CommandListRefusal(TCommandIconList* List, const QMimeData* Source,
                                                 QListWidgetItem* Target) {
    auto* drag = qobject_cast<const TZDMDragObject*>(Source);
    const TAmpWebAppPage* page = GetSelectedPage();
    const TZDMObject* object = drag ? drag->ZDMObject() : nullptr;
    // An empty result means there is no refusal to show: the drop is accepted, or there is no
    // object or page to explain it with.
    if (!object || !page || CommandListDragOver(List, Source, Target)) return {};
    const QString name = object->GetName();
    const QString takes = QStringLiteral("A web-app page takes pictures, buttons with a picture, IR commands, macros "
                                         "and entries of other web-app pages.");
    // Fixed-layout reasons come first, because they hold even for objects a free layout would
    // take.
    if (page->GetFixedLayout()) {
        if (qobject_cast<const TTouchPanelImage*>(object) || ButtonPicture(object))
            return QStringLiteral("This page has a fixed layout: its entries show their functions, not pictures.");
        if (qobject_cast<const TAmpWebAppPageItem*>(object))
            return QStringLiteral("This page has a fixed layout and takes no entries of other pages.");
        if (IsListed(object))
            return QStringLiteral("This page has a fixed layout and takes no new entries: drop \"%1\" onto an "
                                  "entry to give it that command.")
                .arg(name);
    }
    // The remaining reasons name why the object is none of the kinds the page takes, from groups
    // through buttons to command lists.
    if (qobject_cast<const TTouchPanelPageItemGroup*>(object))
        return takes + QStringLiteral(" \"%1\" is a group of buttons: drop its buttons one at a time.").arg(name);
    if (qobject_cast<const TTouchPanelButton*>(object))
        return takes + QStringLiteral(" The button \"%1\" has no picture.").arg(name);
    if (qobject_cast<const TCommandObjectList*>(object))
        return takes + QStringLiteral(" Drop the IR commands of \"%1\" one at a time.").arg(name);
    return takes + QStringLiteral(" \"%1\" is none of these.").arg(name);
}

// --- drawing ------------------------------------------------------------------------------

void TfrmAmpWebAppDesigner::CommandListDrawItem(TCommandIconList*, QPainter* Painter,
                                                const QStyleOptionViewItem& Option, QListWidgetItem* Item) {
    Painter->save();
    // Errors are logged rather than passed on, so one bad entry does not stop the list from
    // painting; restore still runs after the catch.
    try {
        TCommandListSection* section = TCommandIconList::SectionOf(Item);
        const QPalette& pal = Option.palette;
        // An entry under a drag is drawn like a selected one, to show where the drop will land.
        const bool highlighted = (Option.state & QStyle::State_Selected) || (section && section->DropTarget() == Item);
        const QColor brush = highlighted ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
        const QColor text = highlighted ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText);
        const QColor pen = highlighted ? pal.color(QPalette::Highlight) : QColor(0xC0, 0xC0, 0xC0);
        const QRect r = Option.rect;
        const int iconSize = TCommandIconList::IconSize;
        // The icon box is centred in the cell and is 4 pixels wider and taller than the icon,
        // leaving a 2-pixel frame.
        const int left = r.left() + (r.width() - iconSize) / 2;
        const QRect iconRect(left - 2, r.top(), iconSize + 4, iconSize + 4);
        Painter->fillRect(r, pal.color(QPalette::Base));
        Painter->fillRect(iconRect, brush);
        Painter->setPen(pen);
        Painter->drawRect(iconRect.adjusted(0, 0, -1, -1));
        Painter->setPen(text);
        const auto* item = qobject_cast<const TAmpWebAppPageItem*>(GetZDMObjectFromListItem(Item));
        const TAmpWebAppPage* page = GetSelectedPage();
        // Fixed-layout entries show the name of their link instead of a picture; a link outside
        // LinkageNames shows no text.
        if (page && page->GetFixedLayout() && item) {
            const int link = item->GetLink();
            const QString name = link >= 0 && link < LinkageCount ? LinkageNames[size_t(link)] : QString();
            // Names of two words ("Volume down") are wider than the box: they
            // break between the words instead of being cut at both ends.
            Painter->drawText(iconRect.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap, name);
        } else if (const int index = EntryImageIndex(Item); index >= 0 && index < mCommandIcons.size()) {
            QPixmap icon = mCommandIcons[index];
            // Entries marked as cut draw their icon in the selected mode.
            if (Item->data(CutRole).toBool())
                icon = QIcon(icon).pixmap(icon.size(), QIcon::Selected);
            Painter->drawPixmap(left, r.top() + 2, icon);
        } else {
            Painter->drawText(iconRect, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("(no icon)"));
        }
        // The caption is skipped for the entry being renamed, so the editor is not painted over.
        if (!(section && section->Editing() && section->currentItem() == Item)) {
            const QRect label(r.left(), iconRect.bottom() + 3, r.width(), r.bottom() - iconRect.bottom() - 3);
            if (highlighted) Painter->fillRect(label, brush);
            Painter->setPen(text);
            // Long captions are cut at the right end with an ellipsis, 4 pixels inside the label's
            // width.
            const QString caption = Painter->fontMetrics().elidedText(Item->text(), Qt::ElideRight, label.width() - 4);
            Painter->drawText(label, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, caption);
        }
    } catch (const std::exception& e) {
        platform::OutputDebugString(ExceptionClassName(e) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    Painter->restore();
}

} // namespace zdm
