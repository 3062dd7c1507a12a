// TTouchPanel's images, sounds, macros, pages, settings and macro flags:
// their lists, creation, XML and the document's theme.
#include "panelkit/TouchPanel.h"

#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"

#include <QSet>

namespace {

const char* const TagSettings = "settings";
const char* const TagImage = "image";
const char* const TagGraphicArray = "graphic_array";
const char* const TagSound = "sound";
const char* const TagMacro = "macro";
const char* const TagPage = "page";
const char* const TagMacroFlags = "macro_flags";
const char* const TagThemeName = "theme_name";
const char* const TagThemeFont = "theme_font";

} // namespace

// Finds the list that holds a child by its type. Settings and pages are accepted only when they
// inherit the panel's configured class. A panel without that class, or an object of no listed
// type, gets nullptr.
TZDMObjectList* TTouchPanel::ResourceListOf(const TZDMObject* Child) const {
    auto* self = const_cast<TTouchPanel*>(this);
    if (qobject_cast<const TTouchPanelSettings*>(Child))
        return GetSettingsClass() && Child->metaObject()->inherits(GetSettingsClass()->MetaObject()) ? &self->mSettings
                                                                                                   : nullptr;
    if (qobject_cast<const TTouchPanelImage*>(Child)) return &self->mImages;
    if (qobject_cast<const TTouchPanelGraphicArray*>(Child)) return &self->mGraphicArrays;
    if (qobject_cast<const TTouchPanelSound*>(Child)) return &self->mSounds;
    if (qobject_cast<const TTouchPanelMacro*>(Child)) return &self->mMacros;
    if (qobject_cast<const TTouchPanelPageBase*>(Child))
        return GetPageClass() && Child->metaObject()->inherits(GetPageClass()->MetaObject()) ? &self->mPages : nullptr;
    return nullptr;
}

void TTouchPanel::ForEachResourceList(const std::function<void(TZDMObjectList*)>& Visit) const {
    auto* self = const_cast<TTouchPanel*>(this);
    // Objects that others refer to come first, so a load meets them first.
    Visit(&self->mImages);
    Visit(&self->mGraphicArrays);
    Visit(&self->mSounds);
    Visit(&self->mMacros);
    Visit(&self->mPages);
    // Settings come last, after every list their references may point into.
    Visit(&self->mSettings);
}

// Returns the XML tag used for saving, and these are the same tags LoadResourceElement recognises.
// Settings is checked first, and an object of none of these types gets nullptr.
const char* TTouchPanel::ResourceTagOf(const TTouchPanelStoredObject* Object) const {
    if (qobject_cast<const TTouchPanelSettings*>(Object)) return TagSettings;
    if (qobject_cast<const TTouchPanelImage*>(Object)) return TagImage;
    if (qobject_cast<const TTouchPanelGraphicArray*>(Object)) return TagGraphicArray;
    if (qobject_cast<const TTouchPanelSound*>(Object)) return TagSound;
    if (qobject_cast<const TTouchPanelMacro*>(Object)) return TagMacro;
    if (qobject_cast<const TTouchPanelPageBase*>(Object)) return TagPage;
    return nullptr;
}

// Returns false only for tags it does not know, leaving them to the caller. Macro flags and theme
// entries are read in place; every other known tag becomes a new object, which is added to its
// list only after it has loaded.
bool TTouchPanel::LoadResourceElement(pugi::xml_node Element, TGUIDReferences& References) {
    const char* name = Element.name();
    if (NameIs(name, TagMacroFlags)) {
        mMacroFlags->Load(Element, References);
        return true;
    }
    if (NameIs(name, TagThemeName)) {
        mThemeName = GetElementText(Element);
        return true;
    }
    if (NameIs(name, TagThemeFont)) {
        // The font is kept as text because the font object may not be loaded yet;
        // FinishResourceLoad resolves the GUID after the whole file has been read.
        mPendingThemeFont = GetElementText(Element);
        return true;
    }
    TTouchPanelStoredObject* object = nullptr;
    if (NameIs(name, TagImage)) {
        // An image element whose type attribute is "text" becomes a text image; any other or
        // missing type gives a plain image.
        const bool text = NameIs(Element.attribute(panelformat::AttrType).value(), "text");
        object = text ? new TTouchPanelTextImage(this) : new TTouchPanelImage(this);
    } else if (NameIs(name, TagGraphicArray)) {
        object = new TTouchPanelGraphicArray(this);
    } else if (NameIs(name, TagSound)) {
        object = new TTouchPanelSound(this);
    } else if (NameIs(name, TagMacro)) {
        object = new TTouchPanelMacro(this);
    } else if (NameIs(name, TagPage) && GetPageClass()) {
        object = qobject_cast<TTouchPanelStoredObject*>(GetPageClass()->Create(this));
    } else if (NameIs(name, TagSettings) && GetSettingsClass()) {
        // One settings object: a second one in a file is passed over (the
        // first may already have pending references).
        if (GetSettings()) return true;
        object = qobject_cast<TTouchPanelStoredObject*>(GetSettingsClass()->Create(this));
    } else {
        return false;
    }
    // The object is not in any list yet, so a failed load deletes it here and passes the exception
    // on.
    try {
        object->Load(Element, References);
    } catch (...) {
        delete object;
        throw;
    }
    AddToList(object);
    return true;
}

void TTouchPanel::SaveResources(pugi::xml_node Root) {
    // Flags are written only when some flag is in use or some name is non-empty; joining all the
    // names gives an empty string only if every name is empty.
    if (mMacroFlags->FirstUnusedFlag() != 0 || !mMacroFlags->GetNames().join(QString()).isEmpty())
        mMacroFlags->Save(AddXMLDOMElement(Root, TagMacroFlags));
    if (!mThemeName.isEmpty()) AddXMLTextElement(Root, TagThemeName, mThemeName);
    if (GetThemeFont()) AddXMLTextElement(Root, TagThemeFont, GetThemeFont()->GetGUIDString());
}

void TTouchPanel::FinishResourceLoad() {
    // Text that is not a GUID is dropped silently. A GUID that finds no object, or finds an object
    // that is not a font, is reported through NoteDroppedReference.
    if (!mPendingThemeFont.isEmpty() && IsGUIDText(mPendingThemeFont)) {
        mThemeFont = TZDMRef<TTouchPanelFont>(qobject_cast<TTouchPanelFont*>(FindByGUID(StringToGUID(mPendingThemeFont))));
        if (!mThemeFont.Get()) NoteDroppedReference(nullptr, QStringLiteral("Theme font"));
    }
    mPendingThemeFont.clear();
}

void TTouchPanel::ClearResourceLists() {
    // This runs inside a TUndoSuspension, as the purge and init methods below also do.
    TUndoSuspension suspension;
    // Objects that refer to others go first.
    mSettings.Clear();
    mPages.Clear();
    mMacros.Clear();
    mGraphicArrays.Clear();
    mSounds.Clear();
    mImages.Clear();
}

// Besides the lists, this resets the macro flag names, the theme name, the theme font and any
// unresolved theme font text.
void TTouchPanel::PurgeResources() {
    TUndoSuspension suspension;
    ClearResourceLists();
    mMacroFlags->SetNames({});
    mThemeName.clear();
    mThemeFont = {};
    mPendingThemeFont.clear();
}

void TTouchPanel::InitResources() {
    TUndoSuspension suspension;
    // A settings object is created only when the panel has a settings class and none exists yet,
    // which matches the one-settings rule of loading.
    if (GetSettingsClass() && !GetSettings())
        AddToList(qobject_cast<TTouchPanelStoredObject*>(GetSettingsClass()->Create(this)));
}

TZDMObjectClass TTouchPanel::GetSettingsClass() const {
    // This panel's settings are TPNCSettings, and ResourceListOf and loading use this class to
    // accept settings objects.
    return TPNCSettings::StaticClass();
}

bool TTouchPanel::IsDisplayTurned() const {
    auto* settings = qobject_cast<const TPNCSettings*>(GetSettings());
    // Rotation 1 or 3 turns the display. Rotation 0 or 2, a missing settings object, or one that
    // is not TPNCSettings gives false.
    return settings && (int(settings->GetRotation()) & 1);
}

TTouchPanelPageBase* TTouchPanel::GetHomePage() const {
    // Returns the first flagged page, or nullptr when no page is flagged.
    for (int i = 0; i < GetPageCount(); ++i)
        if (GetPage(i)->GetHomePage()) return GetPage(i);
    return nullptr;
}

// The bool argument is ignored here and in every AddNew method of this file.
TTouchPanelImage* TTouchPanel::AddNewImage(TTouchPanelImage* Source, bool) {
    return AddNewOf(Source);
}

TTouchPanelTextImage* TTouchPanel::AddNewTextImage(TTouchPanelTextImage* Source, bool) {
    return AddNewOf(Source);
}

TTouchPanelGraphicArray* TTouchPanel::AddNewGraphicArray(TTouchPanelGraphic* Source, bool) {
    // An array source is copied whole. Any other graphic is wrapped in a new array that holds a
    // local copy of it, and a null source gives an empty array.
    if (auto* array = qobject_cast<TTouchPanelGraphicArray*>(Source))
        return qobject_cast<TTouchPanelGraphicArray*>(CopyObject(array));
    TUpdateScope scope(this);
    auto* array = new TTouchPanelGraphicArray(this);
    AddToList(array);
    if (Source) array->AddImage(qobject_cast<TTouchPanelGraphic*>(array->GetLocalCopy(Source)));
    return array;
}

TTouchPanelSound* TTouchPanel::AddNewSound(TTouchPanelSound* Source, bool) {
    return AddNewOf(Source);
}

TTouchPanelMacro* TTouchPanel::AddNewMacro(TTouchPanelMacro* Source, bool) {
    return AddNewOf(Source);
}

TTouchPanelPageBase* TTouchPanel::AddNewPage(TTouchPanelPageBase* Source, bool) {
    if (!GetPageClass()) return nullptr;
    if (Source) return qobject_cast<TTouchPanelPageBase*>(CopyObject(Source));
    // The list and the page designer's caption show the name: a new page
    // never goes without one.
    QSet<QString> taken;
    for (int i = 0; i < GetPageCount(); ++i) taken.insert(GetPage(i)->GetName().toCaseFolded());
    // Example: pages named "Page 1" and "page 3" give a count of 2, so number starts at 3. "page
    // 3" is taken, so the new page is named "Page 4". Case folding makes any capitalisation count
    // as taken.
    int number = GetPageCount() + 1;
    while (taken.contains(QStringLiteral("page %1").arg(number))) ++number;
    auto* page = qobject_cast<TTouchPanelPageBase*>(GetPageClass()->Create(this));
    {
        TInsertionContent content; // the name is part of the page's insertion
        page->SetName(QStringLiteral("Page %1").arg(number));
    }
    AddToList(page);
    return page;
}
