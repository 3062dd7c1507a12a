/*
 * Holds the slideshow applet's data: a display interval, a random-mode flag and an ordered list of
 * panel images that may repeat. Images join through AddImage, either from the designer (drops,
 * pastes, AssignTo) or from references resolved after loading. SetData and LoadElement register
 * references, and SetReference later places each resolved image at its recorded position. GetData
 * and SetData define the binary block and must read and write the same fields in the same order.
 */
#include "plugins/core/SlideshowApplet.h"

#include "model/Utils.h"
#include "plugins/core/SlideshowAppProperties.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <climits>

namespace {

const char* const TagDisplayInterval = "display_interval";
const char* const TagRandomMode = "random_mode";
const char* const TagImage = "image";
const char* const AttrIndex = "index";

QColor ToQColor(TColor Colour) {
    const TColor rgb = ColorToRGB(Colour);
    // ColorToRGB gives red in the low byte, green in bits 8 to 15 and blue in bits 16 to 23; for
    // example 0x0000FF becomes pure red.
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

} // namespace

TSlideshowApplet::TSlideshowApplet(TZDMObject* Owner) : TPNCApplet(Owner), mImages(false, this) {
    mImages.SetUpdateOwner(true);
    // A slideshow starts black with white text, whatever the base's defaults.
    TInsertionContent quiet;
    SetBackgroundColour(0x000000);
    SetTextColour(0xFFFFFF);
}

QString TSlideshowApplet::ClassSettingsInfo() {
    return QStringLiteral("Please note that on the PNC-2.8 OLED, the panel will be shut down after five minutes "
                          "despite the use of this applet as a screen saver.");
}

// The designer builds the applet's property frame from this meta object, which is why that frame's
// constructor is Q_INVOKABLE.
const QMetaObject* TSlideshowApplet::ClassPropertyFrame() {
    return &TFrameSlideshowAppProperties::staticMetaObject;
}

void TSlideshowApplet::SetDisplayInterval(int Value) {
    // Every setter path clamps, so -5 is stored as 0 and an over-large value as the maximum.
    SetRecorded(mDisplayInterval, std::clamp(Value, 0, MaxDisplayInterval), "DisplayInterval");
}

TTouchPanelImage* TSlideshowApplet::AddImage(TTouchPanelImage* Image, int Index) {
    if (!Image) return nullptr;
    TTouchPanelObject* local = GetLocalCopy(Image);
    // Whatever GetLocalCopy returns must be an image, or the call throws.
    auto* image = qobject_cast<TTouchPanelImage*>(local);
    if (!image)
        throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TTouchPanelImage")
                                .arg(local ? QString::fromLatin1(local->metaObject()->className())
                                           : QStringLiteral("nil")));
    // An index inside the list inserts before that entry; a negative index or anything at or past
    // the end, such as INT_MAX, appends.
    if (Index >= 0 && Index < mImages.Count())
        mImages.Insert(Index, image);
    else
        mImages.Add(image);
    return image;
}

void TSlideshowApplet::DeleteImage(int Index) {
    mImages.Delete(Index);
}

bool TSlideshowApplet::AcceptDrop(TZDMObject* DraggedObject) const {
    // Only panel images can be dropped onto or pasted into a slideshow.
    return qobject_cast<TTouchPanelImage*>(DraggedObject) != nullptr;
}

TZDMObject* TSlideshowApplet::PerformDrop(TZDMObject* DraggedObject) {
    // A non-image casts to null, and AddImage then returns null without adding anything.
    return AddImage(qobject_cast<TTouchPanelImage*>(DraggedObject), INT_MAX);
}

TBinData TSlideshowApplet::GetData() const {
    TBinData data = TPNCApplet::GetData();
    // Block layout after the base fields: interval word, random-mode byte, image-count word, a
    // zero word, then one object per image.
    data.put_word(uint16_t(mDisplayInterval));
    data.put_byte(mRandomMode ? 1 : 0);
    data.put_word(uint16_t(GetImageCount()));
    data.put_word(0);
    for (int i = 0; i < GetImageCount(); ++i) data.put_object(GetImage(i));
    return data;
}

void TSlideshowApplet::SetData(TBinData& Data) {
    TPNCApplet::SetData(Data);
    // Going through the setter clamps the interval.
    SetDisplayInterval(Data.get_word());
    SetRandomMode(Data.get_byte() != 0);
    const int count = Data.get_word();
    // The zero word written by GetData is read and discarded so that later fields stay aligned.
    Data.get_word();
    // Images are not read here; each position becomes reference slot RefFirstImage + i and is
    // filled later through SetReference.
    for (int i = 0; i < count; ++i) Data.AddReference(this, RefFirstImage + i, false, false);
}

void TSlideshowApplet::AssignTo(QObject* Dest) const {
    TPNCApplet::AssignTo(Dest);
    auto* d = qobject_cast<TSlideshowApplet*>(Dest);
    // Assigning an applet to itself would clear its own list before copying it, so that case
    // returns early.
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetDisplayInterval(mDisplayInterval);
    d->SetRandomMode(mRandomMode);
    while (d->GetImageCount() > 0) d->DeleteImage(d->GetImageCount() - 1);
    for (int i = 0; i < GetImageCount(); ++i) d->AddImage(GetImage(i), INT_MAX);
}

void TSlideshowApplet::Save(pugi::xml_node Element) const {
    TPNCApplet::Save(Element);
    applets::SaveInt(Element, TagDisplayInterval, mDisplayInterval);
    applets::SaveBool(Element, TagRandomMode, mRandomMode);
    for (int i = 0; i < GetImageCount(); ++i) {
        const TTouchPanelImage* image = GetImage(i);
        // Empty entries are skipped but the others keep their positions, so the saved indices can
        // have gaps.
        if (!image) continue;
        pugi::xml_node child = Element.append_child(TagImage);
        SetXMLAttribute(child, AttrIndex, QString::number(i));
        SetElementText(child, image->GetGUIDString());
    }
}

void TSlideshowApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TPNCApplet::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagDisplayInterval)) {
        // A file may hold any integer; the block has a word for it.
        mDisplayInterval = std::clamp(applets::LoadInt(Child, 30), 0, MaxDisplayInterval);
    } else if (NameIs(tag, TagRandomMode)) {
        mRandomMode = applets::LoadBool(Child);
    } else if (NameIs(tag, TagImage)) {
        const QString text = GetXMLAttribute(Child, AttrIndex);
        int index = 0;
        // Indices outside 0 to MaxImageIndex, or text that is not a number, stop loading with an
        // error.
        if (!TryStrToInt(text, index) || index < 0 || index > MaxImageIndex)
            throw EConvertError(QStringLiteral("The element \"image\" has the index '%1', which is not a valid "
                                               "image position")
                                    .arg(text));
        applets::LoadReference(Child, References, RefFirstImage + index);
    }
}

void TSlideshowApplet::SetReference(TTouchPanelObject* Object, int Index) {
    TPNCApplet::SetReference(Object, Index);
    // Slots below RefFirstImage belong to the base class.
    if (Index < RefFirstImage) return;
    // Each position goes through AddImage's insert-or-append rule. If slot 2 resolves first it is
    // appended; slot 0 then inserts before it, and slot 1 inserts between them, giving 0, 1, 2.
    if (auto* image = qobject_cast<TTouchPanelImage*>(Object)) AddImage(image, Index - RefFirstImage);
}

void TSlideshowApplet::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TPNCApplet::ReplaceReferencedObject(Original, New);
    if (!Original) return;
    auto* replacement = qobject_cast<TTouchPanelImage*>(New);
    // Walking down from the end keeps each deletion from shifting entries that are not yet
    // visited. Every copy of Original is replaced in place; when New is not an image, those
    // entries are just removed.
    for (int i = mImages.Count() - 1; i >= 0; --i) {
        if (mImages.Get(i) != Original) continue;
        TUpdateScope scope(this);
        mImages.Delete(i);
        if (replacement) mImages.Insert(i, replacement);
    }
}

void TSlideshowApplet::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                            TTreeList* TreeList, int& Count) const {
    TPNCApplet::CountChildReferences(aObject, Visited, TreeList, Count);
    // Each entry counts as its own link, including repeated ones.
    for (int i = 0; i < GetImageCount(); ++i) CountLink(GetImage(i), aObject, Visited, TreeList, Count);
}

void TSlideshowApplet::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TPNCApplet::LoadReferencedChildObjects(List);
    for (int i = 0; i < GetImageCount(); ++i) LoadLink(GetImage(i), List);
}

void TSlideshowApplet::ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const {
    TPNCApplet::ForEachChildList(Visit);
    // The visitor takes a non-const list, so constness is cast away here.
    Visit(const_cast<TZDMObjectList*>(&mImages));
}

void TSlideshowApplet::DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                                        bool DisplayDesignerElements) const {
    TPNCApplet::DrawGenericImage(AppletContainer, Canvas, Rect, DisplayDesignerElements);
    if (GetImageCount() > 0) {
        // In the designer the slideshow shows its first image, unscaled, at the applet's top-left
        // corner.
        if (const TTouchPanelImage* first = GetImage(0)) first->Draw(Canvas, Rect.left(), Rect.top(), false);
        return;
    }
    Canvas.fillRect(Rect, ToQColor(GetBackgroundColour()));
    const QFontMetrics metrics(Canvas.font());
    // Texts are placed by their top left corner.
    const int top = Rect.top() + 3;
    Canvas.drawText(QPoint(Rect.left() + 3, top + metrics.ascent()), QStringLiteral("Slideshow"));
    // The second line sits one text line height below the first.
    const int lineHeight = metrics.size(Qt::TextSingleLine, QStringLiteral("X")).height();
    Canvas.drawText(QPoint(Rect.left() + 3, top + lineHeight + metrics.ascent()), QStringLiteral("(add images here)"));
}
