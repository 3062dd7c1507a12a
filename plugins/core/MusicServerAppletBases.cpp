/*
 * Implements the two music-server applet bases, which keep their state in four places: the panel's
 * binary block (GetData and SetData), the XML file (Save, Load and LoadElement), an undo text
 * (GetSourceData) and the reference slots. Referenced objects are never read directly. Both the
 * block and the file register a slot index, RefClickSound or RefFirstSourceAction + i, and
 * SetReference later fills it. Sources live in mSources, but only the first GetMaxSources of them
 * are read, written or counted. Load clears the sources before the base load dispatches each child
 * to LoadElement, and the source elements must arrive in index order.
 */
#include "plugins/core/MusicServerAppletBases.h"

#include "model/Utils.h"
#include "plugins/core/MusicServerAppProperties.h"
#include "plugins/core/ObjectHandles.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

// XML element names used by Save and LoadElement; each source element carries the index, name and
// action attributes below.
const char* const TagHeaderTextColour = "header_text_colour";
const char* const TagSelectedTextColour = "selected_text_colour";
const char* const TagSelectedTextBackgroundColour = "selected_text_background_colour";
const char* const TagClickSound = "click_sound";
const char* const TagSource = "source";
const char* const AttrIndex = "index";
const char* const AttrName = "name";
const char* const AttrAction = "action";

// Joins and splits the source text and the undo data, so a lone LF does not separate lines.
const QString LineBreak = QStringLiteral("\r\n");

} // namespace

namespace applets {

// ColorToRGB resolves system colours first; the red channel is the low byte, so 0x800000 gives
// QColor(0, 0, 128).
QColor PanelColour(TColor Colour) {
    const TColor rgb = ColorToRGB(Colour);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

} // namespace applets

TMusicServerAppletClass::~TMusicServerAppletClass() = default;

// ---- TMusicServerApplet ----

TMusicServerApplet::TMusicServerApplet(TZDMObject* Owner) : TPNCApplet(Owner) {}

const QMetaObject* TMusicServerApplet::ClassPropertyFrame() {
    return &TFrameMusicServerAppProperties::staticMetaObject;
}

bool TMusicServerApplet::DoClickSound() const {
    // Answers true when the applet's class is not a music-server class.
    if (auto* c = dynamic_cast<const TMusicServerAppletClass*>(GetClass())) return c->DoClickSound();
    return true;
}

// The field order here must match SetData: header, selected and selected-background colours, then
// the click sound's object.
TBinData TMusicServerApplet::GetData() const {
    TBinData data = TPNCApplet::GetData();
    data.put_RGB(mHeaderTextColour);
    data.put_RGB(mSelectedTextColour);
    data.put_RGB(mSelectedTextBackgroundColour);
    data.put_object(mClickSound.Get());
    return data;
}

void TMusicServerApplet::SetData(TBinData& Data) {
    TPNCApplet::SetData(Data);
    SetHeaderTextColour(Data.get_RGB());
    SetSelectedTextColour(Data.get_RGB());
    SetSelectedTextBackgroundColour(Data.get_RGB());
    // The sound's object ID is handed to Data.AddReference under RefClickSound; SetReference with
    // that index sets the sound later.
    Data.AddReference(this, RefClickSound, false, false);
}

// With a text height of 16, 15 lines give 16 * 15 + 6 = 246; with no font the result is 0.
int TMusicServerApplet::TextLinesHeight(int Lines) const {
    const TTouchPanelFont* font = GetFont().Get();
    return font ? font->GetTextHeight() * Lines + 6 : 0;
}

int TMusicServerApplet::GetMaxHeight() const {
    return GetFont() ? TextLinesHeight(15) : TPNCApplet::GetMaxHeight();
}

void TMusicServerApplet::DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                                          bool DisplayDesignerElements) const {
    TPNCApplet::DrawGenericImage(AppletContainer, Canvas, Rect, DisplayDesignerElements);
    // The demo text sits inside a 3-pixel margin of the applet rectangle.
    const QRect textArea = Rect.adjusted(3, 3, -3, -3);
    QPoint pen = textArea.topLeft();
    QStringList lines;
    FillDemoList(lines);
    // The return comes before Canvas.save(), so no save is left without its restore.
    if (lines.isEmpty()) return;

    Canvas.save();
    const QFontMetrics metrics(Canvas.font());
    // A line is written with its top left at the pen (plus Indent), over
    // Background when given; the pen moves down by the line's height.
    auto drawLine = [&](const QString& Line, int Indent, const QColor& Colour, const QColor* Background) {
        const QRect cell(pen.x() + Indent, pen.y(), metrics.horizontalAdvance(Line), metrics.height());
        if (Background) Canvas.fillRect(cell, *Background);
        Canvas.setPen(Colour);
        Canvas.drawText(QPoint(cell.left(), cell.top() + metrics.ascent()), Line);
        pen.ry() += metrics.height();
    };

    // Rounded toward zero, as the panel centres it.
    const int indent = (textArea.width() - metrics.horizontalAdvance(lines[0])) / 2;
    drawLine(lines[0], indent, applets::PanelColour(mHeaderTextColour), nullptr);

    if (lines.size() > 1) {
        const QColor selectedBackground = applets::PanelColour(mSelectedTextBackgroundColour);
        const int barHeight = metrics.height(); // the height of "W": one text line
        // The selection bar spans the whole rectangle less one pixel at each side, wider than the
        // text cell that drawLine then fills again.
        Canvas.fillRect(QRect(QPoint(Rect.left() + 1, pen.y()), QPoint(Rect.right() - 1, pen.y() + barHeight - 1)),
                        selectedBackground);
        drawLine(lines[1], 0, applets::PanelColour(mSelectedTextColour), &selectedBackground);
    }

    const QColor background = applets::PanelColour(GetBackgroundColour());
    const QColor text = applets::PanelColour(GetTextColour());
    // The remaining lines use the applet's own text colour and get a background only when the
    // applet is not transparent.
    for (int i = 2; i < lines.size(); ++i)
        drawLine(lines[i], 0, text, GetBackgroundTransparent() ? nullptr : &background);
    Canvas.restore();
}

void TMusicServerApplet::AssignTo(QObject* Dest) const {
    // Self-assignment returns early; otherwise the four setters run inside one TUpdateScope on the
    // destination.
    if (Dest == this) return;
    TPNCApplet::AssignTo(Dest);
    auto* d = qobject_cast<TMusicServerApplet*>(Dest);
    if (!d) return;
    TUpdateScope update(d);
    d->SetHeaderTextColour(mHeaderTextColour);
    d->SetSelectedTextColour(mSelectedTextColour);
    d->SetSelectedTextBackgroundColour(mSelectedTextBackgroundColour);
    // SetClickSound stores the destination's local reference, not the source's object as it
    // stands.
    d->SetClickSound(mClickSound);
}

void TMusicServerApplet::Save(pugi::xml_node Element) const {
    TPNCApplet::Save(Element);
    applets::SaveInt(Element, TagHeaderTextColour, mHeaderTextColour);
    applets::SaveInt(Element, TagSelectedTextColour, mSelectedTextColour);
    applets::SaveInt(Element, TagSelectedTextBackgroundColour, mSelectedTextBackgroundColour);
    applets::SaveReference(Element, TagClickSound, mClickSound);
}

void TMusicServerApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TPNCApplet::LoadElement(Child, References);
    const char* tag = Child.name();
    // Unknown tags fall through; the base LoadElement has already seen every child.
    if (NameIs(tag, TagHeaderTextColour))
        SetHeaderTextColour(applets::LoadInt(Child, DefaultHeaderTextColour));
    else if (NameIs(tag, TagSelectedTextColour))
        SetSelectedTextColour(applets::LoadInt(Child, DefaultSelectedTextColour));
    else if (NameIs(tag, TagSelectedTextBackgroundColour))
        SetSelectedTextBackgroundColour(applets::LoadInt(Child, DefaultSelectedTextBackgroundColour));
    else if (NameIs(tag, TagClickSound))
        applets::LoadReference(Child, References, RefClickSound);
}

void TMusicServerApplet::SetReference(TTouchPanelObject* Object, int Index) {
    TPNCApplet::SetReference(Object, Index);
    // An object of another class leaves the click sound unchanged.
    if (Index == RefClickSound)
        if (auto* sound = qobject_cast<TTouchPanelSound*>(Object)) SetClickSound(sound);
}

void TMusicServerApplet::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TPNCApplet::ReplaceReferencedObject(Original, New);
    // The check on Original keeps a null Original from matching an applet that has no sound. A New
    // that is not a sound clears the sound.
    if (Original && mClickSound.Get() == Original) SetClickSound(qobject_cast<TTouchPanelSound*>(New));
}

void TMusicServerApplet::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                              TTreeList* TreeList, int& Count) const {
    TPNCApplet::CountChildReferences(aObject, Visited, TreeList, Count);
    CountLink(mClickSound.Get(), aObject, Visited, TreeList, Count);
}

void TMusicServerApplet::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TPNCApplet::LoadReferencedChildObjects(List);
    LoadLink(mClickSound.Get(), List);
}

// ---- TMultiSourceMusicServerApplet ----

TMultiSourceMusicServerApplet::TMultiSourceMusicServerApplet(TZDMObject* Owner) : TMusicServerApplet(Owner) {}

int TMultiSourceMusicServerApplet::SourceCount() const {
    // Entries beyond GetMaxSources stay in mSources but are left out of the getters, the block,
    // the file and the text forms.
    return std::min(int(mSources.size()), GetMaxSources());
}

void TMultiSourceMusicServerApplet::CheckIndex(int Index) const {
    if (Index < 0 || Index >= SourceCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

QString TMultiSourceMusicServerApplet::GetSourceName(int Index) const {
    CheckIndex(Index);
    return mSources[Index].Name;
}

void TMultiSourceMusicServerApplet::SetSourceName(int Index, const QString& Name) {
    if (Index < 0) return;
    // With 3 sources, SetSourceName(7, "Kitchen") appends "Kitchen" as source 3.
    if (Index >= SourceCount()) {
        // An empty name would end the list on the panel and in the block.
        if (Name.isEmpty() || GetMaxSources() <= SourceCount()) return;
        Updating("SourceData");
        mSources.append({Name, {}});
        Updated();
    } else if (!Name.isEmpty()) {
        if (mSources[Index].Name == Name) return;
        Updating("SourceData");
        mSources[Index].Name = Name;
        Updated();
    } else {
        Updating("SourceData");
        // Removing a source shifts every later source, with its action, down one index.
        mSources.removeAt(Index);
        Updated();
    }
}

TTouchPanelStoredObject* TMultiSourceMusicServerApplet::GetSourceAction(int Index) const {
    CheckIndex(Index);
    return mSources[Index].Action.Get();
}

void TMultiSourceMusicServerApplet::SetSourceAction(int Index, TTouchPanelStoredObject* Action) {
    if (Index < 0 || Index >= SourceCount()) return;
    // The comparison is made after the conversion to the local reference, so setting the same
    // action again records nothing.
    const TZDMRef<TTouchPanelStoredObject> local = applets::LocalReference(this, Action);
    if (mSources[Index].Action == local) return;
    Updating("SourceData");
    mSources[Index].Action = local;
    Updated();
}

QString TMultiSourceMusicServerApplet::GetSourceText() const {
    QStringList lines;
    for (int i = 0; i < SourceCount(); ++i) {
        const TTouchPanelStoredObject* action = mSources[i].Action.Get();
        lines << mSources[i].Name + QLatin1Char('=') + (action ? action->GetName() : QString());
    }
    // Source "A" with action "Play" and source "B" without an action give "A=Play\r\nB=\r\n"; no
    // sources give an empty string.
    return lines.isEmpty() ? QString() : lines.join(LineBreak) + LineBreak;
}

void TMultiSourceMusicServerApplet::SetSourceText(const QString& Text) {
    // Equal text returns before Updating, so an unchanged value adds no undo entry.
    if (Text == GetSourceText()) return;
    Updating("SourceData");
    TUpdateScope update(this);
    mSources.clear();
    const QStringList lines = Text.split(LineBreak);
    for (int i = 0; i < lines.size() && GetMaxSources() > i; ++i) {
        // The trailing CR LF from GetSourceText leaves a final empty element, which ends the loop
        // here.
        if (lines[i].isEmpty()) break;
        // Takes the text before the first '='; a line with no '=' is a name in full.
        const QString name = lines[i].section(QLatin1Char('='), 0, 0);
        // An empty name adds nothing (it would end the list on the panel).
        if (!name.isEmpty()) mSources.append({name, {}});
    }
}

QString TMultiSourceMusicServerApplet::GetSourceData() const {
    QString data;
    for (int i = 0; i < SourceCount(); ++i)
        data += mSources[i].Name + QLatin1Char('\t') + ObjectHandleText(mSources[i].Action.Get()) + LineBreak;
    return data;
}

void TMultiSourceMusicServerApplet::SetSourceData(const QString& Value) {
    if (Value == GetSourceData()) return;
    Updating("SourceData");
    TUpdateScope update(this);
    mSources.clear();
    const QStringList lines = Value.split(LineBreak);
    for (int i = 0; i < lines.size() && GetMaxSources() > i; ++i) {
        if (lines[i].isEmpty()) break;
        const qsizetype tab = lines[i].indexOf(QLatin1Char('\t'));
        const QString name = tab < 0 ? lines[i] : lines[i].left(tab);
        // Unlike an empty line, a line that starts with a TAB is skipped and the loop goes on.
        if (name.isEmpty()) continue;
        auto* action = qobject_cast<TTouchPanelStoredObject*>(
            ObjectFromHandleText(tab < 0 ? QStringView() : QStringView(lines[i]).mid(tab + 1)));
        mSources.append({name, applets::LocalReference(this, action)});
    }
}

int TMultiSourceMusicServerApplet::GetSize() const {
    int size = TMusicServerApplet::GetSize();
    for (int i = 0; i < SourceCount(); ++i) size += int(TBinData::EncodeText(mSources[i].Name, GetEncoding()).size()) + 3;
    return size;
}

TBinData TMultiSourceMusicServerApplet::GetData() const {
    TBinData data = TMusicServerApplet::GetData();
    for (int i = 0; i < SourceCount(); ++i) {
        data.put_string(mSources[i].Name, GetEncoding());
        data.put_object(mSources[i].Action.Get());
    }
    return data;
}

void TMultiSourceMusicServerApplet::SetData(TBinData& Data) {
    TMusicServerApplet::SetData(Data);
    // Clearing first makes the block replace the whole list, so it does not merge with preset
    // sources.
    SetSourceData(QString());
    for (int i = 0;; ++i) {
        const QString name = Data.get_string(GetEncoding());
        if (name.isEmpty()) break;
        // The list starts empty, so each name is appended. Once the cap is reached, SetSourceName
        // drops the name, and the reference registered for that index is later ignored by
        // SetSourceAction.
        SetSourceName(i, name);
        Data.AddReference(this, RefFirstSourceAction + i, false, false);
    }
}

void TMultiSourceMusicServerApplet::AssignTo(QObject* Dest) const {
    if (Dest == this) return;
    TMusicServerApplet::AssignTo(Dest);
    auto* d = qobject_cast<TMultiSourceMusicServerApplet*>(Dest);
    if (!d) return;
    TUpdateScope update(d);
    // The copy goes through the undo text, so the destination takes both names and actions and
    // stores its own local references.
    d->SetSourceData(GetSourceData());
}

void TMultiSourceMusicServerApplet::Load(pugi::xml_node Element, TGUIDReferences& References) {
    SetSourceData(QString());
    TMusicServerApplet::Load(Element, References);
}

void TMultiSourceMusicServerApplet::Save(pugi::xml_node Element) const {
    TMusicServerApplet::Save(Element);
    for (int i = 0; i < SourceCount(); ++i) {
        pugi::xml_node source = AddXMLDOMElement(Element, TagSource);
        // The index written is the position in the list; LoadElement relies on this order when it
        // appends.
        SetXMLAttribute(source, AttrIndex, QString::number(i));
        SetXMLAttribute(source, AttrName, mSources[i].Name);
        if (const TTouchPanelStoredObject* action = mSources[i].Action.Get())
            SetXMLAttribute(source, AttrAction, action->GetGUIDString());
    }
}

void TMultiSourceMusicServerApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TMusicServerApplet::LoadElement(Child, References);
    // A missing index makes the element a non-source element; a non-numeric index becomes -1 and
    // is dropped below.
    if (!NameIs(Child.name(), TagSource) || !HasXMLAttribute(Child, AttrIndex)) return;
    const int index = StrToIntDef(GetXMLAttribute(Child, AttrIndex), -1);
    if (index < 0) return;
    if (HasXMLAttribute(Child, AttrName)) {
        const QString name = GetXMLAttribute(Child, AttrName);
        // SetSourceName appends whenever index is at or past the count. With indexes 0 and 2 and
        // no 1, the second source becomes source 1, while its action is registered for slot 202.
        if (!name.isEmpty()) SetSourceName(index, name);
    }
    if (HasXMLAttribute(Child, AttrAction))
        AddReference(References, GetXMLAttribute(Child, AttrAction), RefFirstSourceAction + index);
}

void TMultiSourceMusicServerApplet::SetReference(TTouchPanelObject* Object, int Index) {
    TMusicServerApplet::SetReference(Object, Index);
    // Slots from 200 up belong to sources, so slot 205 sets the action of source 5; lower slots
    // are left to the base classes.
    if (Index >= RefFirstSourceAction)
        if (auto* action = qobject_cast<TTouchPanelStoredObject*>(Object))
            SetSourceAction(Index - RefFirstSourceAction, action);
}

void TMultiSourceMusicServerApplet::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TMusicServerApplet::ReplaceReferencedObject(Original, New);
    if (!Original) return;
    for (int i = 0; i < SourceCount(); ++i) {
        if (mSources[i].Action.Get() == Original) {
            // The loop breaks after the first source whose action is Original. Other sources
            // holding the same action keep it.
            SetSourceAction(i, qobject_cast<TTouchPanelStoredObject*>(New));
            break;
        }
    }
}

void TMultiSourceMusicServerApplet::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                                         TTreeList* TreeList, int& Count) const {
    TMusicServerApplet::CountChildReferences(aObject, Visited, TreeList, Count);
    // Counts the actions of every entry in mSources, including any beyond GetMaxSources.
    for (const TSource& source : mSources) CountLink(source.Action.Get(), aObject, Visited, TreeList, Count);
}

void TMultiSourceMusicServerApplet::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TMusicServerApplet::LoadReferencedChildObjects(List);
    for (const TSource& source : mSources) LoadLink(source.Action.Get(), List);
}
