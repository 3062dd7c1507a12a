/*
 * Edits the slideshow applet's settings: a random-mode check box, an interval field and an icon
 * list of the applet's images, all placed on the base properties frame. ShowProperties fills the
 * controls from the applet while their signals are blocked, so loading values never writes them
 * back. User edits, drops, pastes and deletes go straight to the applet, and each change to the
 * image list ends with another ShowProperties call that rebuilds the list. Thumbnails are built
 * once per image and stored on the item under ThumbnailRole, where the delegate reads them.
 */
#include "plugins/core/SlideshowAppProperties.h"

#include "model/Utils.h"
#include "model/WaitCursor.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/widgets/AdjustBackgroundFrm.h"
#include "platform/MessageBox.h"
#include "platform/Resample.h"
#include "plugins/core/SlideshowApplet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <memory>

namespace {

// Each thumbnail is a square of this many pixels; the delegate, the grid size and MakeThumbnail
// all derive their geometry from it.
constexpr int Thumb = TFrameSlideshowAppProperties::ThumbnailSize;
// The item's thumbnail (a QImage) beside its model object.
constexpr int ThumbnailRole = Qt::UserRole + 2;

// Digits of a number 0..65535 (the block's word); a keystroke that would
// leave that range is refused.
class TWordValidator : public QIntValidator {
public:
    // The upper bound is the applet's own maximum, so typing cannot get past the clamp in
    // SetDisplayInterval.
    explicit TWordValidator(QObject* Parent) : QIntValidator(0, TSlideshowApplet::MaxDisplayInterval, Parent) {}
    State validate(QString& Input, int& Pos) const override {
        const State state = QIntValidator::validate(Input, Pos);
        if (state != Intermediate) return state;
        int value = 0;
        // The base returns Intermediate both for unfinished text (empty, a lone sign) and for a
        // complete number outside the range; only the second parses, so it is turned into Invalid
        // and the keystroke is dropped, while unfinished text stays editable.
        return TryStrToInt(Input, value) ? Invalid : Intermediate;
    }
};

// Thumbnail in a frame above the caption; the selection in the highlight colours.
class TThumbnailDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex&) const override {
        // Width is the thumbnail plus 10 px each side; height is the thumbnail, 4 px of frame, a 4
        // px gap, one text line and 4 px below it. With Thumb 64 that gives 84 by 76 plus the font
        // height, 4 px smaller each way than the grid size set in the constructor.
        return QSize(Thumb + 20, Thumb + 4 + 4 + Option.fontMetrics.height() + 4);
    }

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        const QPalette& palette = Option.palette;
        const bool selected = Option.state & QStyle::State_Selected;
        const QColor brush = selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base);
        const QColor text = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::WindowText);
        // Selected items get a frame in the highlight colour, so the frame blends into the filled
        // cell; others get a light grey frame on the base colour.
        const QColor pen = selected ? palette.color(QPalette::Highlight) : QColor(0xC0, 0xC0, 0xC0);
        // The painter is shared with the other items, so its pen and brush are restored at the
        // end.
        Painter->save();
        Painter->fillRect(Option.rect, brush);
        const QRect& r = Option.rect;
        // Left edge that centres the thumbnail horizontally in the cell.
        const int x = r.left() + (r.width() - Thumb) / 2;
        Painter->setPen(pen);
        Painter->setBrush(brush);
        // The frame runs 2 px outside the thumbnail on every side; the image sits 2 px below the
        // cell's top.
        Painter->drawRect(QRect(QPoint(x - 2, r.top()), QPoint(x + Thumb + 2, r.top() + Thumb + 4)));
        const QImage thumbnail = Index.data(ThumbnailRole).value<QImage>();
        // An item without a stored image shows only the empty frame.
        if (!thumbnail.isNull()) Painter->drawImage(QPoint(x, r.top() + 2), thumbnail);
        // The caption area starts 2 px below the frame's bottom edge and takes the rest of the
        // cell down to its bottom row.
        const QRect label(r.left(), r.top() + Thumb + 6, r.width(), r.bottom() - (r.top() + Thumb + 6) + 1);
        const QString caption = Index.data(Qt::DisplayRole).toString();
        Painter->setPen(text);
        Painter->drawText(label, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                          Option.fontMetrics.elidedText(caption, Qt::ElideRight, label.width()));
        Painter->restore();
    }
};

// The icon list: drags and drops go to the frame.
class TImageListView : public QListWidget {
public:
    TImageListView(TFrameSlideshowAppProperties* Frame, QWidget* Parent) : QListWidget(Parent), mFrame(Frame) {}

protected:
    // Enter and move share one test, so the cursor feedback while dragging matches what a drop
    // would do.
    void dragEnterEvent(QDragEnterEvent* Event) override { Answer(Event); }
    void dragMoveEvent(QDragMoveEvent* Event) override { Answer(Event); }
    void dropEvent(QDropEvent* Event) override {
        const QMimeData* data = Event->mimeData();
        // Files from the desktop take precedence; only when the drop carries no local file is it
        // tried as a model-object drag.
        const QStringList files = LocalFiles(data);
        if (!files.isEmpty()) {
            Event->acceptProposedAction();
            platform::Guarded([&] { mFrame->FilesDropped(files); });
            return;
        }
        if (!Accepts(data)) {
            Event->ignore();
            return;
        }
        Event->acceptProposedAction();
        platform::Guarded([&] { mFrame->ctrlImageListViewDragDrop(data); });
    }

private:
    // Designer drags are excluded even when they carry URLs, so they always take the model-object
    // path; non-local URLs are skipped.
    static QStringList LocalFiles(const QMimeData* Data) {
        QStringList files;
        if (Data && !qobject_cast<const TZDMDragObject*>(Data) && Data->hasUrls())
            for (const QUrl& url : Data->urls())
                if (url.isLocalFile()) files << url.toLocalFile();
        return files;
    }
    // The result stays false when the guarded call does not complete.
    bool Accepts(const QMimeData* Data) const {
        bool accepted = false;
        platform::Guarded([&] { accepted = mFrame->ctrlImageListViewDragOver(Data); });
        return accepted;
    }
    void Answer(QDragMoveEvent* Event) {
        if (!LocalFiles(Event->mimeData()).isEmpty() || Accepts(Event->mimeData()))
            Event->acceptProposedAction();
        else
            Event->ignore();
    }

    TFrameSlideshowAppProperties* mFrame;
};

// An action of the designer's main window by name (none outside the designer).
QAction* MainAction(const char* Name) {
    // Each top-level widget is searched in turn and the first action with that object name is
    // used.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* action = top->findChild<QAction*>(QString::fromLatin1(Name))) return action;
    return nullptr;
}

void AddMainAction(QMenu* Menu, const char* Name) {
    // When no such action exists the menu entry is left out, so the popup can hold fewer items
    // than listed here.
    if (QAction* action = MainAction(Name)) Menu->addAction(action);
}

} // namespace

TFrameSlideshowAppProperties::TFrameSlideshowAppProperties(QWidget* Parent) : TFrameAppProperties(Parent) {
    setObjectName(QStringLiteral("FrameSlideshowAppProperties"));
    GroupBoxProperties->setTitle(QStringLiteral("Properties (Slideshow)"));
    // The base frame's font, colour, transparency and device controls have no meaning for this
    // applet.
    for (QWidget* w : std::initializer_list<QWidget*>{lblFont, cmbFont, btnFont, lblBackgroundColour,
                                                      ShapeBackgroundColour, lblTextColour, ShapeTextColour,
                                                      optTransparent, Label4, cmbDevice})
        w->hide();

    optRandomMode = new QCheckBox(QStringLiteral("Random selection"), GroupBoxProperties);
    optRandomMode->setObjectName(QStringLiteral("optRandomMode"));
    optRandomMode->setToolTip(
        QStringLiteral("Randomly selects images when checked, otherwise images are cycled through."));
    lblInterval = new QLabel(QStringLiteral("Interval"), GroupBoxProperties);
    lblInterval->setObjectName(QStringLiteral("lblInterval"));
    txtInterval = new QLineEdit(GroupBoxProperties);
    txtInterval->setObjectName(QStringLiteral("txtInterval"));
    txtInterval->setToolTip(QStringLiteral("Delay in seconds before the next image is displayed."));
    // The panel gets the interval as a word: larger numbers are not taken.
    txtInterval->setValidator(new TWordValidator(txtInterval));
    lblInterval->setBuddy(txtInterval);

    // The custom view sends drops back to this frame's FilesDropped and ctrlImageListViewDragDrop.
    ctrlImageListView = new TImageListView(this, GroupBoxProperties);
    ctrlImageListView->setObjectName(QStringLiteral("ctrlImageListView"));
    // Static icon mode with wrapping lays the thumbnails out in rows that reflow when the view is
    // resized; users cannot move them by dragging.
    ctrlImageListView->setViewMode(QListView::IconMode);
    ctrlImageListView->setMovement(QListView::Static);
    ctrlImageListView->setResizeMode(QListView::Adjust);
    ctrlImageListView->setWrapping(true);
    ctrlImageListView->setUniformItemSizes(true);
    ctrlImageListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ctrlImageListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ctrlImageListView->setDragEnabled(false);
    ctrlImageListView->setAcceptDrops(true);
    // In a scroll area the drag events reach the viewport, so it must accept drops as well as the
    // view.
    ctrlImageListView->viewport()->setAcceptDrops(true);
    ctrlImageListView->setItemDelegate(new TThumbnailDelegate(ctrlImageListView));
    // The grid is 4 px wider and taller than the delegate's size hint, leaving a gap between
    // cells.
    ctrlImageListView->setGridSize(QSize(Thumb + 24, Thumb + 16 + ctrlImageListView->fontMetrics().height()));
    ctrlImageListView->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenuEdit = new QMenu(this);
    PopupMenuEdit->setObjectName(QStringLiteral("PopupMenuEdit"));
    // The cut, copy, paste and delete entries are the main window's own actions, so choosing one
    // runs the same handler as the main menu.
    AddMainAction(PopupMenuEdit, "ActionEditCut");
    AddMainAction(PopupMenuEdit, "ActionEditCopy");
    AddMainAction(PopupMenuEdit, "ActionEditPaste");
    PopupMenuEdit->addSeparator();
    AddMainAction(PopupMenuEdit, "ActionEditDelete");
    PopupMenuEdit->addSeparator();
    mnuFormatBackground = PopupMenuEdit->addAction(QStringLiteral("Format background..."));
    mnuFormatBackground->setObjectName(QStringLiteral("mnuFormatBackground"));

    // The new controls take rows 5 to 7 of the base frame's grid; with any other layout they are
    // created but not placed.
    if (auto* grid = qobject_cast<QGridLayout*>(GroupBoxProperties->layout())) {
        grid->addWidget(optRandomMode, 5, 0, 1, 3);
        grid->addWidget(lblInterval, 6, 0);
        grid->addWidget(txtInterval, 6, 1, 1, 2);
        grid->addWidget(ctrlImageListView, 7, 0, 1, 3);
    }

    connect(optRandomMode, &QCheckBox::clicked, this,
            platform::Guard(this, &TFrameSlideshowAppProperties::optRandomModeClick));
    connect(txtInterval, &QLineEdit::textChanged, this,
            platform::Guard(this, &TFrameSlideshowAppProperties::txtIntervalChange));
    // The position arrives in viewport coordinates, so it is mapped through the viewport to place
    // the popup at the cursor.
    connect(ctrlImageListView, &QWidget::customContextMenuRequested, this, platform::Guard([this](const QPoint& Pos) {
                PopupMenuEdit->popup(ctrlImageListView->viewport()->mapToGlobal(Pos));
            }));
    connect(PopupMenuEdit, &QMenu::aboutToShow, this,
            platform::Guard(this, &TFrameSlideshowAppProperties::PopupMenuEditPopup));
    connect(mnuFormatBackground, &QAction::triggered, this,
            platform::Guard(this, &TFrameSlideshowAppProperties::mnuFormatBackgroundClick));
}

QImage TFrameSlideshowAppProperties::MakeThumbnail(TTouchPanelImage* Image, const QColor& Colour) {
    if (!Image) return {};
    const QImage cached = Image->GetThumbnail();
    // A cached thumbnail of exactly the right size is reused as it is, whatever Colour is passed
    // now.
    if (cached.size() == QSize(Thumb, Thumb)) return cached;
    QImage thumbnail(Thumb, Thumb, QImage::Format_RGB32);
    // The fill colour shows around pictures that do not cover the whole square; when the image
    // renders to nothing, the plain square is what gets cached.
    thumbnail.fill(Colour);
    const QImage picture = Image->Render();
    if (!picture.isNull()) {
        const int width = picture.width();
        const int height = picture.height();
        if (width <= Thumb && height <= Thumb) {
            QPainter painter(&thumbnail);
            // Small pictures are centred unscaled; a 40 by 30 picture is drawn at (12, 17).
            painter.drawImage(QPoint((Thumb - width) / 2, (Thumb - height) / 2), picture);
        } else {
            // Centred on a square first, so that the resampling keeps the proportions.
            const int side = std::max(width, height);
            // A 200 by 100 picture gives a 200 by 200 square with the picture at (0, 50), which is
            // then scaled down to 64 by 64.
            QImage square(side, side, QImage::Format_RGB32);
            square.fill(Colour);
            {
                QPainter painter(&square);
                painter.drawImage(QPoint((side - width) / 2, (side - height) / 2), picture);
            }
            thumbnail = platform::ResampleLanczos3(square, QSize(Thumb, Thumb)).convertToFormat(QImage::Format_RGB32);
        }
    }
    // The result is stored on the image, so the next call takes the early return above.
    Image->SetThumbnail(thumbnail);
    return thumbnail;
}

TSlideshowApplet* TFrameSlideshowAppProperties::GetSlideshowApplet() const {
    TTouchPanelApplet* applet = GetApplet();
    // No applet is not an error: callers treat a null result as nothing to do.
    if (!applet) return nullptr;
    if (auto* slideshow = qobject_cast<TSlideshowApplet*>(applet)) return slideshow;
    // A frame bound to an applet of any other class throws instead of returning null.
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TSlideshowApplet")
                            .arg(QString::fromLatin1(applet->metaObject()->className())));
}

void TFrameSlideshowAppProperties::ShowProperties() {
    TFrameAppProperties::ShowProperties();
    TSlideshowApplet* applet = GetSlideshowApplet();
    {
        // Without the blockers, setting the check box and the text would fire the handlers and
        // write the same values back into the applet.
        const QSignalBlocker random(optRandomMode);
        const QSignalBlocker interval(txtInterval);
        if (applet) {
            optRandomMode->setChecked(applet->GetRandomMode());
            txtInterval->setText(QString::number(applet->GetDisplayInterval()));
        }
    }
    const TWaitCursor wait;
    // Blocking the list's signals keeps the clear and the refill from reporting selection changes
    // item by item.
    const QSignalBlocker blocker(ctrlImageListView);
    // Repainting is suspended while every item and thumbnail is rebuilt.
    ctrlImageListView->setUpdatesEnabled(false);
    ctrlImageListView->clear();
    // Thumbnails are padded with the list's own background colour, so letterboxed pictures blend
    // into the cell.
    const QColor colour = ctrlImageListView->palette().color(QPalette::Base);
    for (int i = 0; applet && i < applet->GetImageCount(); ++i) {
        TTouchPanelImage* image = applet->GetImage(i);
        // Empty entries get no item.
        if (!image) continue;
        auto* item = new QListWidgetItem(image->GetName(), ctrlImageListView);
        SetListItemZDMObject(item, image);
        item->setData(ThumbnailRole, MakeThumbnail(image, colour));
    }
    ctrlImageListView->setUpdatesEnabled(true);
    const int count = ctrlImageListView->count();
    // A grown list means images were just added, so the last one is brought into view and made
    // current. The counter starts at zero, so the first fill of a non-empty list also selects its
    // last item.
    if (count > mPrevNumObjects) {
        QListWidgetItem* last = ctrlImageListView->item(count - 1);
        ctrlImageListView->scrollToItem(last);
        ctrlImageListView->setCurrentItem(last);
    }
    mPrevNumObjects = count;
}

void TFrameSlideshowAppProperties::optRandomModeClick(bool Checked) {
    if (TSlideshowApplet* applet = GetSlideshowApplet()) applet->SetRandomMode(Checked);
}

void TFrameSlideshowAppProperties::txtIntervalChange(const QString& Text) {
    TSlideshowApplet* applet = GetSlideshowApplet();
    if (!applet) return;
    // Text that does not parse, such as an emptied field, gives the default 0.
    const int value = StrToIntDef(Text, 0);
    // A text set from outside the keyboard is held to the same range as typing.
    if (value < 0 || value > TSlideshowApplet::MaxDisplayInterval) return;
    // Each accepted keystroke updates the applet right away.
    applet->SetDisplayInterval(value);
}

bool TFrameSlideshowAppProperties::ctrlImageListViewDragOver(const QMimeData* Data) const {
    auto* drag = qobject_cast<const TZDMDragObject*>(Data);
    TSlideshowApplet* applet = GetSlideshowApplet();
    return drag && applet && applet->AcceptDrop(drag->ZDMObject());
}

void TFrameSlideshowAppProperties::ctrlImageListViewDragDrop(const QMimeData* Data) {
    // The same test as while dragging; passing it also guarantees that the applet and the cast
    // below are non-null.
    if (!ctrlImageListViewDragOver(Data)) return;
    GetSlideshowApplet()->PerformDrop(qobject_cast<const TZDMDragObject*>(Data)->ZDMObject());
    // The list is rebuilt so the new entry appears.
    ShowProperties();
}

void TFrameSlideshowAppProperties::FilesDropped(const QStringList& Files) {
    TSlideshowApplet* applet = GetSlideshowApplet();
    TTouchPanel* panel = GetTouchPanel();
    if (!applet || !panel) return;
    for (const QString& file : Files) {
        // Read first: a file that holds no picture leaves nothing behind in the panel.
        auto loaded = std::make_unique<TTouchPanelImage>();
        try {
            // Only ETavexError is caught here; any other exception ends the loop and leaves the
            // list without the final refresh.
            loaded->LoadFromFile(file);
        } catch (const ETavexError& e) {
            platform::ShowMessageBox(QStringLiteral("The file \"%1\" could not be added as an image.\n%2")
                                         .arg(QDir::toNativeSeparators(file), e.Message()),
                                     QStringLiteral("Slideshow"), platform::MsgIcon::Error, platform::MB_OK);
            continue;
        }
        // The new image is named after the file name without its extension.
        loaded->SetNameField(RemoveExtension(QFileInfo(file).fileName()));
        TTouchPanelImage* image = panel->AddNewImage(loaded.get(), false);
        // INT_MAX is past any position, so AddImage appends the image.
        applet->AddImage(image, INT_MAX);
    }
    // The list is rebuilt once, after all files, instead of after each file.
    ShowProperties();
}

TTouchPanelImage* TFrameSlideshowAppProperties::SelectedImage() const {
    const QList<QListWidgetItem*> selected = ctrlImageListView->selectedItems();
    // The list allows single selection, so the first selected item is the only one; items whose
    // object is not an image give null.
    return selected.isEmpty() ? nullptr : qobject_cast<TTouchPanelImage*>(GetZDMObjectFromListItem(selected.first()));
}

void TFrameSlideshowAppProperties::PopupMenuEditPopup() {
    // Only this frame's own entry is enabled here; the main window's actions keep whatever state
    // they already have.
    mnuFormatBackground->setEnabled(!ctrlImageListView->selectedItems().isEmpty());
}

void TFrameSlideshowAppProperties::mnuFormatBackgroundClick() {
    TTouchPanelImage* image = SelectedImage();
    TTouchPanel* panel = GetTouchPanel();
    if (!image || !panel) return;
    TfrmAdjustBackground adjuster(this);
    // The adjustment uses the panel's screen size and flag.
    adjuster.AdjustImage(image, panel->GetScreenWidth(), panel->GetScreenHeight(), panel->GetScreenFlag());
}

bool TFrameSlideshowAppProperties::CanProcessEditAction() {
    // Both conditions are needed, so the edit actions act on this list only while it is focused
    // and something is selected.
    return ctrlImageListView->hasFocus() && !ctrlImageListView->selectedItems().isEmpty();
}

bool TFrameSlideshowAppProperties::CanProcessPasteAction() {
    TSlideshowApplet* applet = GetSlideshowApplet();
    // Paste is offered only when the clipboard holds an object the applet would accept as a drop.
    return ctrlImageListView->hasFocus() && applet && applet->AcceptDrop(GetClipboardObject());
}

bool TFrameSlideshowAppProperties::ProcessPasteAction() {
    if (!CanProcessPasteAction()) return false;
    // A paste goes through the same path as a drop, so the image is appended.
    GetSlideshowApplet()->PerformDrop(GetClipboardObject());
    ShowProperties();
    return true;
}

bool TFrameSlideshowAppProperties::ProcessDeleteAction() {
    TSlideshowApplet* applet = GetSlideshowApplet();
    if (!applet || !ctrlImageListView->hasFocus()) return false;
    const QList<QListWidgetItem*> selected = ctrlImageListView->selectedItems();
    if (selected.isEmpty() || !qobject_cast<TTouchPanelImage*>(GetZDMObjectFromListItem(selected.first())))
        return false;
    // The entry at the item's position: an image may be in the list more than once.
    const int row = ctrlImageListView->row(selected.first());
    // A row outside the applet's current list is refused instead of being passed to DeleteImage.
    if (row < 0 || row >= applet->GetImageCount()) return false;
    applet->DeleteImage(row);
    // Only the applet's entry goes; the image itself stays in the panel.
    ShowProperties();
    return true;
}
