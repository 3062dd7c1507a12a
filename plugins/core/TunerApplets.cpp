/*
 * Implements the tuner station list and the two tuner applet bases. TStationList keeps ordered
 * "frequency=name" lines, each with an image pointer that turns null once its image is destroyed,
 * and finds keys by scanning from the top. The applets wrap each list change in Updating/Updated
 * with the name of their one text property, and most setters return early when nothing would
 * change, so such calls record no undo entry. Files hold one station element per line and are read
 * back one element at a time; a repeated frequency becomes an appended line of its own, and
 * station images come back later through numbered references that SetReference resolves.
 */
#include "plugins/core/TunerApplets.h"

#include "model/XMLHelpers.h"
#include "plugins/core/ObjectHandles.h"
#include "plugins/core/TunerPNDAppProperties.h"

namespace {

const char* const TagStation = "station";
const char* const AttrFrequency = "frequency";
const char* const AttrName = "name";
const char* const AttrImage = "image";

// Text and GetStationData end every line with CR LF, and SetStationData splits on exactly this
// pair.
const QString LineBreak = QStringLiteral("\r\n");

// Null stays null; any other object that is not an image raises EConvertError before the caller
// changes anything.
TTouchPanelImage* CheckedImage(TTouchPanelObject* Object) {
    if (!Object) return nullptr;
    if (auto* image = qobject_cast<TTouchPanelImage*>(Object)) return image;
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TTouchPanelImage")
                            .arg(QString::fromLatin1(Object->metaObject()->className())));
}

// Whether line Index repeats the key of an earlier line of List.
bool RepeatsEarlierKey(const TStationList& List, int Index) {
    const QString key = List.Key(Index);
    // A line without '=' has the key '', which matches only an earlier line starting with '=';
    // requiring first < Index means a line never repeats itself.
    const int first = List.IndexOfName(key);
    return first >= 0 && first < Index;
}

// The "frequency=name" line of a station element.
QString StationLine(const QString& Frequency, const QString& Name) {
    return Frequency + QLatin1Char('=') + Name;
}

} // namespace

// ---- TStationList ----

void TStationList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

const QString& TStationList::Line(int Index) const {
    CheckIndex(Index);
    return mLines[Index].Text;
}

QString TStationList::Key(int Index) const {
    const QString& line = Line(Index);
    // Only the first '=' splits the line: "a=b=c" has the key "a" and the value "b=c".
    const int separator = line.indexOf(QLatin1Char('='));
    return separator < 0 ? QString() : line.left(separator);
}

QString TStationList::Value(int Index) const {
    const QString& line = Line(Index);
    const int separator = line.indexOf(QLatin1Char('='));
    return separator < 0 ? QString() : line.mid(separator + 1);
}

int TStationList::IndexOfName(const QString& Key) const {
    for (int i = 0; i < Count(); ++i) {
        const QString& line = mLines[i].Text;
        const int separator = line.indexOf(QLatin1Char('='));
        // Lines without '=' are never found by key, and the compare ignores case, so "fm1" finds
        // the line "FM1=x".
        if (separator >= 0 && QStringView(line).left(separator).compare(Key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString TStationList::GetValue(const QString& Key) const {
    const int index = IndexOfName(Key);
    return index < 0 ? QString() : Value(index);
}

void TStationList::SetValue(const QString& Key, const QString& Value) {
    int index = IndexOfName(Key);
    // An empty Value removes only the first matching line; a later line with the same key then
    // becomes the first match.
    if (Value.isEmpty()) {
        if (index >= 0) mLines.removeAt(index);
        return;
    }
    // A missing key gets an empty line with no image at the end, filled in below.
    if (index < 0) {
        mLines.append(TLine{});
        index = Count() - 1;
    }
    // The whole text is rewritten with Key as passed, so its case replaces the stored one ("fm1"
    // with "b" turns "FM1=a" into "fm1=b"); the line's image is untouched.
    mLines[index].Text = StationLine(Key, Value);
}

void TStationList::Append(const QString& Line, TTouchPanelImage* Image) {
    mLines.append(TLine{Line, Image});
}

void TStationList::Delete(int Index) {
    CheckIndex(Index);
    mLines.removeAt(Index);
}

QString TStationList::Text() const {
    QString text;
    for (const TLine& line : mLines) text += line.Text + LineBreak;
    return text;
}

void TStationList::SetText(const QString& Text) {
    mLines.clear();
    int start = 0;
    const int size = int(Text.size());
    // Each CR, LF or CR LF ends a line, so empty lines in the middle are kept: "a\n\nb\r\n" gives
    // "a", "" and "b", and no fourth line for the final break.
    while (start < size) {
        int end = start;
        while (end < size && Text[end] != QLatin1Char('\r') && Text[end] != QLatin1Char('\n')) ++end;
        mLines.append(TLine{Text.mid(start, end - start), nullptr});
        if (end < size && Text[end] == QLatin1Char('\r')) ++end;
        if (end < size && Text[end] == QLatin1Char('\n')) ++end;
        start = end;
    }
}

TTouchPanelImage* TStationList::Image(int Index) const {
    CheckIndex(Index);
    return mLines[Index].Image.data();
}

void TStationList::SetImage(int Index, TTouchPanelImage* Image) {
    CheckIndex(Index);
    mLines[Index].Image = Image;
}

// ---- TTunerApplet ----

TTunerApplet::TTunerApplet(TZDMObject* Owner) : TPNCApplet(Owner) {}

void TTunerApplet::SetStationName(const QString& Frequency, const QString& Name) {
    // An unchanged name returns before Updating and records nothing; an empty Name for a missing
    // frequency is such a case, because GetStationName returns ''.
    if (Name == GetStationName(Frequency)) return;
    Updating("StationData");
    mStations.SetValue(Frequency, Name);
    Updated();
}

TTouchPanelImage* TTunerApplet::GetStationImage(const QString& Frequency) const {
    const int index = mStations.IndexOfName(Frequency);
    return index < 0 ? nullptr : mStations.Image(index);
}

void TTunerApplet::SetStationImage(int Index, TTouchPanelImage* Image) {
    if (mStations.Image(Index) == Image) return;
    // The image is compared twice, first as passed and then as the panel's local copy, so an image
    // already held in either form records nothing; a bad Index has already raised EListError
    // above.
    TTouchPanelImage* local = applets::LocalReference(this, Image).Get();
    if (mStations.Image(Index) == local) return;
    Updating("StationData");
    mStations.SetImage(Index, local);
    Updated();
}

void TTunerApplet::SetStationImage(const QString& Frequency, TTouchPanelImage* Image) {
    if (GetStationImage(Frequency) == Image) return;
    int index = mStations.IndexOfName(Frequency);
    if (index < 0) {
        // As the list behaves: an empty name adds no line, so the image has no station to go to.
        SetStationName(Frequency, QString());
        index = mStations.IndexOfName(Frequency);
    }
    if (index >= 0) SetStationImage(index, Image);
}

void TTunerApplet::SetStationsText(const QString& Text) {
    // Any change of text drops every image, even for lines whose text stays the same.
    if (Text == mStations.Text()) return;
    Updating("StationData");
    mStations.SetText(Text);
    Updated();
}

QString TTunerApplet::GetStationData() const {
    QString data;
    // Every line gets a TAB and a handle even without an image, so no piece of the snapshot is
    // empty except the one after the final CR LF.
    for (int i = 0; i < mStations.Count(); ++i)
        data += mStations.Line(i) + QLatin1Char('\t') + ObjectHandleText(mStations.Image(i)) + LineBreak;
    return data;
}

void TTunerApplet::SetStationData(const QString& Value) {
    // The snapshot includes the images, so a change of image alone is still applied.
    if (Value == GetStationData()) return;
    Updating("StationData");
    TUpdateScope update(this);
    mStations.Clear();
    for (const QString& entry : Value.split(LineBreak)) {
        // Stops at the first empty piece: the one after the final CR LF, or an empty line in text
        // not made by GetStationData, which drops every line after it.
        if (entry.isEmpty()) break;
        // The handle is the text behind the last TAB: a TAB inside the line stays in the line.
        const int tab = int(entry.lastIndexOf(QLatin1Char('\t')));
        if (tab < 0) {
            mStations.Append(entry);
            continue;
        }
        // A handle that resolves to nothing, or to an object that is not an image, leaves the line
        // without an image.
        auto* image = qobject_cast<TTouchPanelImage*>(ObjectFromHandleText(QStringView(entry).mid(tab + 1)));
        mStations.Append(entry.left(tab), image);
    }
}

void TTunerApplet::AssignTo(QObject* Dest) const {
    if (Dest == this) return;
    TPNCApplet::AssignTo(Dest);
    auto* d = qobject_cast<TTunerApplet*>(Dest);
    if (!d) return;
    TUpdateScope update(d);
    // Dest is not cleared first: its lines with frequencies the source lacks stay, and the first
    // line of each listed frequency is overwritten.
    for (int i = 0; i < mStations.Count(); ++i) {
        const QString key = mStations.Key(i);
        if (RepeatsEarlierKey(mStations, i)) {
            // A second line of one frequency stays a line of its own.
            d->AppendStation(mStations.Line(i), mStations.Image(i));
            continue;
        }
        // The name goes first so that SetStationImage(Frequency, ...) finds a line; a source line
        // with an empty name instead deletes Dest's line, and its image is then not stored.
        d->SetStationName(key, mStations.Value(i));
        d->SetStationImage(key, mStations.Image(i));
    }
}

void TTunerApplet::AppendStation(const QString& Line, TTouchPanelImage* Image) {
    Updating("StationData");
    // No equality check here: every call appends a line and records an undo entry.
    mStations.Append(Line, applets::LocalReference(this, Image).Get());
    Updated();
}

void TTunerApplet::Save(pugi::xml_node Element) const {
    TPNCApplet::Save(Element);
    for (int i = 0; i < mStations.Count(); ++i) {
        pugi::xml_node station = AddXMLDOMElement(Element, TagStation);
        SetXMLAttribute(station, AttrFrequency, mStations.Key(i));
        SetXMLAttribute(station, AttrName, mStations.Value(i));
        if (TTouchPanelImage* image = mStations.Image(i)) SetXMLAttribute(station, AttrImage, image->GetGUIDString());
    }
}

void TTunerApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TPNCApplet::LoadElement(Child, References);
    if (!NameIs(Child.name(), TagStation) || !HasXMLAttribute(Child, AttrFrequency)) return;
    const QString frequency = GetXMLAttribute(Child, AttrFrequency);
    int index = mStations.IndexOfName(frequency);
    if (HasXMLAttribute(Child, AttrName)) {
        const QString name = GetXMLAttribute(Child, AttrName);
        if (index >= 0) {
            // A frequency met before: its own line, so that every saved line comes back.
            AppendStation(StationLine(frequency, name), nullptr);
            index = GetStationCount() - 1;
        } else {
            SetStationName(frequency, name);
            index = mStations.IndexOfName(frequency);
        }
    }
    // Without a "name" attribute, the image goes to the frequency's existing line; the GUID is
    // resolved later through SetReference.
    if (HasXMLAttribute(Child, AttrImage))
        AddReference(References, GetXMLAttribute(Child, AttrImage), RefStationImage + index);
}

void TTunerApplet::SetReference(TTouchPanelObject* Object, int Index) {
    TPNCApplet::SetReference(Object, Index);
    auto* image = qobject_cast<TTouchPanelImage*>(Object);
    // Only indexes from RefStationImage to RefStationImage + count − 1 are taken: with three
    // stations, RefStationImage + 2 sets station 2 and RefStationImage + 3 is ignored here.
    if (image && Index >= RefStationImage && Index - RefStationImage < GetStationCount())
        SetStationImage(Index - RefStationImage, image);
}

void TTunerApplet::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TPNCApplet::ReplaceReferencedObject(Original, New);
    // Stations without an image hold null, so a null Original would otherwise match the first of
    // them.
    if (!Original) return;
    for (int i = 0; i < mStations.Count(); ++i) {
        if (mStations.Image(i) == Original) {
            // A null New clears the image.
            SetStationImage(i, CheckedImage(New));
            return;
        }
    }
}

void TTunerApplet::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                        TTreeList* TreeList, int& Count) const {
    TPNCApplet::CountChildReferences(aObject, Visited, TreeList, Count);
    for (int i = 0; i < mStations.Count(); ++i) CountLink(mStations.Image(i), aObject, Visited, TreeList, Count);
}

void TTunerApplet::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TPNCApplet::LoadReferencedChildObjects(List);
    for (int i = 0; i < mStations.Count(); ++i) LoadLink(mStations.Image(i), List);
}

// ---- TTunerPNDApplet ----

TTunerPNDApplet::TTunerPNDApplet(TZDMObject* Owner) : TPNDApplet(Owner) {}

const QMetaObject* TTunerPNDApplet::ClassPropertyFrame() {
    // The display-keypad tuner is edited with the frame defined in TunerPNDAppProperties.
    return &TFrameTunerPNDAppProperties::staticMetaObject;
}

void TTunerPNDApplet::SetStationName(const QString& Frequency, const QString& Name) {
    // Same undo rules as TTunerApplet, recorded under the property name StationsText.
    if (Name == GetStationName(Frequency)) return;
    Updating("StationsText");
    mStations.SetValue(Frequency, Name);
    Updated();
}

void TTunerPNDApplet::SetStationsText(const QString& Text) {
    if (Text == mStations.Text()) return;
    Updating("StationsText");
    mStations.SetText(Text);
    Updated();
}

void TTunerPNDApplet::AppendStation(const QString& Line) {
    Updating("StationsText");
    mStations.Append(Line);
    Updated();
}

void TTunerPNDApplet::AssignTo(QObject* Dest) const {
    if (Dest == this) return;
    TPNDApplet::AssignTo(Dest);
    auto* d = qobject_cast<TTunerPNDApplet*>(Dest);
    if (!d) return;
    TUpdateScope update(d);
    for (int i = 0; i < mStations.Count(); ++i) {
        // Repeated frequencies are appended as lines of their own; first lines go through
        // SetStationName, which overwrites Dest's line for that frequency or appends one.
        if (RepeatsEarlierKey(mStations, i))
            d->AppendStation(mStations.Line(i));
        else
            d->SetStationName(mStations.Key(i), mStations.Value(i));
    }
}

void TTunerPNDApplet::Save(pugi::xml_node Element) const {
    TPNDApplet::Save(Element);
    for (int i = 0; i < mStations.Count(); ++i) {
        pugi::xml_node station = AddXMLDOMElement(Element, TagStation);
        SetXMLAttribute(station, AttrFrequency, mStations.Key(i));
        SetXMLAttribute(station, AttrName, mStations.Value(i));
    }
}

void TTunerPNDApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TPNDApplet::LoadElement(Child, References);
    // Unlike TTunerApplet, a station element needs both "frequency" and "name", and it carries no
    // image.
    if (!NameIs(Child.name(), TagStation) || !HasXMLAttribute(Child, AttrFrequency) || !HasXMLAttribute(Child, AttrName))
        return;
    const QString frequency = GetXMLAttribute(Child, AttrFrequency);
    const QString name = GetXMLAttribute(Child, AttrName);
    if (mStations.IndexOfName(frequency) >= 0)
        AppendStation(StationLine(frequency, name));
    else
        SetStationName(frequency, name);
}
