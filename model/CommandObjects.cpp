/*
 * Implements the command base, the ordered command list and the key macro, all stored as XML
 * through a table that maps each command kind to its element name. A list keeps its commands in a
 * TZDMObjectList and can defer creating them: LoadOnFirstUse stores the element, and every
 * accessor calls Realize first. Static checks walk elements the same way loading does but create
 * nothing, so they raise the same errors. Each change is bracketed by Updating/Updated or
 * BeginUpdate/EndUpdate, and the catch blocks close the bracket before rethrowing. The macro adds
 * an alternating flag that only counts when it holds exactly two commands.
 */
#include "model/CommandObjects.h"

#include "model/IRStream.h"
#include "model/RS232Commands.h"
#include "model/ZDMUndo.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// The kinds of command a list can hold, with the element that stores each.
// Save picks the first kind the command's class inherits from, so subclasses
// of a kind are stored as that kind.
struct CommandKind {
    // XML element name of the kind; KindOfElement matches it exactly, and Save writes it.
    const char* element;
    // A function that returns the kind's class reference; it is called each time a command is
    // tested against the row.
    TZDMObjectClass (*cls)();
    // Checks one child element of the command's element as loading reads it.
    void (*checkChild)(const TCommandChild&);
};

// Every kind of command has its row here (element name, class, check).
const CommandKind kCommandKinds[] = {
    {"ir_stream", &TIRStream::StaticClass, &TIRStream::CheckChildElement},
    {"rs232_command", &TRS232Command::StaticClass, &TRS232Command::CheckChildElement},
    {"ip_command", &TIPCommand::StaticClass, &TIPCommand::CheckChildElement},
};

// Tests the rows in table order and returns the first whose class the command inherits from. Save
// skips a command with no row, and GetCommandElementName gives an empty name for it.
const CommandKind* KindOf(const TCommandObject* command) {
    for (const CommandKind& kind : kCommandKinds)
        if (command->GetClass()->InheritsFrom(kind.cls())) return &kind;
    return nullptr;
}

// Every row's element starts with 'i' or 'r', so this test turns other names away before any
// comparison; a kind whose element starts with another letter needs it widened. pugixml gives an
// empty string for a nameless node, so name[0] can always be read.
const CommandKind* KindOfElement(const char* name) {
    // Every element of a file passes here: most are no command, and their
    // first letter tells.
    if (name[0] != 'i' && name[0] != 'r') return nullptr;
    for (const CommandKind& kind : kCommandKinds)
        if (NameIs(name, kind.element)) return &kind;
    return nullptr;
}

// TCommandChild::Of, inline for the check of every child element.
inline TCommandChild ChildOf(const pugi::xml_node& element) {
    // The type and text start as placeholders and are filled in below, in that order, because the
    // text depends on both the first child and its type.
    TCommandChild child{element, element.name(), element.first_child(), pugi::node_null, ""};
    child.firstType = child.first.type();
    child.text = ElementTextUtf8(element, child.first, child.firstType);
    return child;
}

// The checks of Load for a command element of `kind`: the attributes (only
// the GUID can be wrong), then the child elements in order.
void CheckKindElement(const CommandKind& kind, const pugi::xml_node& streamElement,
                      TCommandObjectList::TChildVisitor eachChild, void* context) {
    // Only a guid attribute that is present is checked. IsGUIDText is the quick test, and
    // StringToGUID runs only when it fails, so a malformed GUID raises the same exception that
    // Load's StringToGUID would.
    if (pugi::xml_attribute guid = streamElement.attribute("guid"))
        if (!IsGUIDText(guid.value())) StringToGUID(guid.value()); // raises the error reading gives
    // The null node's type ends the walk (one call per node fewer than a test).
    for (pugi::xml_node node = streamElement.first_child();; node = node.next_sibling()) {
        const pugi::xml_node_type type = node.type();
        if (type == pugi::node_null) break;
        if (type != pugi::node_element) continue;
        const TCommandChild child = ChildOf(node);
        // The kind's check runs before the visitor, so the visitor only sees children that passed
        // it.
        kind.checkChild(child);
        if (eachChild) eachChild(context, child);
    }
}

} // namespace

// A null command, or a command whose class has no row, gives an empty string.
QString GetCommandElementName(const TCommandObject* command) {
    const CommandKind* kind = command ? KindOf(command) : nullptr;
    return kind ? QString::fromLatin1(kind->element) : QString();
}

TCommandChild TCommandChild::Of(const pugi::xml_node& element) {
    return ChildOf(element);
}

// --- TCommandObject ----------------------------------------------------------

TCommandObject::TCommandObject(TZDMObject* owner) : TZDMObject(owner) {}

bool TCommandObject::OwnedByLibraryModel() const {
    auto* list = qobject_cast<const TCommandObjectList*>(Owner());
    return list && list->IsCommandLibraryModel();
}

// An empty own category falls back to the full name of an owning library model: with an empty
// category in a library named "TV" the result is "TV". Any other owner, or no owner, gives the
// command's own text, which may be empty.
QString TCommandObject::GetCategory() const {
    if (mCategory.isEmpty()) {
        auto* list = qobject_cast<const TCommandObjectList*>(Owner());
        if (list && list->IsCommandLibraryModel()) return list->GetFullName();
    }
    return mCategory;
}

// Mirrors GetCategory, but for an empty value it uses HasFullName instead of building the name.
// With an empty own category in library "TV", IsCategory("TV") is true, so SetCategory("TV")
// stores nothing and the category stays inherited.
bool TCommandObject::IsCategory(const QString& value) const {
    if (!mCategory.isEmpty()) return value == mCategory;
    auto* list = qobject_cast<const TCommandObjectList*>(Owner());
    if (list && list->IsCommandLibraryModel())
        return value.isEmpty() ? !list->HasFullName() : value == list->GetFullName();
    return value.isEmpty();
}

void TCommandObject::SetCategory(const QString& value) {
    // Returns when the value already equals the effective category, so setting the inherited
    // library name never copies it into mCategory.
    if (IsCategory(value)) return;
    Updating("Category", false);
    mCategory = value;
    Updated();
}

// Compares only with the stored text. This is the property's setter, so it writes exactly what it
// is given, including an empty string that an owner's name would otherwise stand in for.
void TCommandObject::SetOwnCategory(const QString& value) {
    if (value == mCategory) return;
    Updating("Category", false);
    mCategory = value;
    Updated();
}

// Replaces the whole list and reports, even when the new list equals the old one.
void TCommandObject::SetButtonClasses(const TButtonClasses& list) {
    Updating("ButtonClassData", false);
    mButtonClasses = list;
    Updated();
}

bool TCommandObject::HasButtonClass(const TButtonClass& buttonClass) const {
    // Equivalent also accepts either member of a pair of similar classes, so holding one member of
    // a pair counts as holding the other.
    return std::any_of(mButtonClasses.begin(), mButtonClasses.end(),
                       [&](const TButtonClass& bc) { return bc.Equivalent(buttonClass); });
}

void TCommandObject::AddButtonClass(const TButtonClass& buttonClass) {
    // A class already held in the Equivalent sense is neither added again nor reported.
    if (HasButtonClass(buttonClass)) return;
    Updating("ButtonClassData", false);
    mButtonClasses.append(buttonClass);
    Updated();
}

void TCommandObject::AutoAssignButtonClass() {
    TButtonClass found;
    // When no name pattern matches, `found` is not used and the list is left as it is.
    if (FindButtonClass(GetName(), found)) AddButtonClass(found);
}

QString TCommandObject::GetButtonClassData() const {
    return ButtonClassesToData(mButtonClasses);
}

void TCommandObject::SetButtonClassData(const QString& data) {
    // Comparing the text forms means no change is recorded when the data would restore the same
    // list.
    if (data == GetButtonClassData()) return;
    Updating("ButtonClassData", false);
    mButtonClasses = ButtonClassesFromData(data);
    Updated();
}

void TCommandObject::UpdateGUID() {
    // A command without a GUID keeps none; only one that already has a GUID is given a new one.
    if (GetGUID() != NoGUID) AssignNewGUID();
}

// Assigning to itself does nothing, and a destination that is not a command only gets the base
// assignment. For a command, every change is made inside one update bracket; the catch ends that
// bracket before rethrowing, so a failed copy does not leave it open.
void TCommandObject::AssignTo(QObject* dest) const {
    if (dest == this) return;
    auto* command = qobject_cast<TCommandObject*>(dest);
    if (!command) {
        TZDMObject::AssignTo(dest);
        return;
    }
    command->BeginUpdate();
    try {
        TZDMObject::AssignTo(dest);
        command->SetCategory(GetCategory());
        command->SetButtonClasses(GetButtonClasses());
        // Written directly, like SetLearnt, without an Updating call.
        command->mLearnt = mLearnt;
        // The GUID is copied too, so source and copy share one identity until UpdateGUID is
        // called.
        command->SetGUID(GetGUID());
    } catch (...) {
        command->EndUpdate();
        throw;
    }
    command->EndUpdate();
}

void TCommandObject::Save(pugi::xml_node streamElement) const {
    if (HasName()) SetXMLAttribute(streamElement, "name", GetName());
    // Inside a library model no category is written, not even a command's own one. Elsewhere the
    // effective category is written when it is not empty.
    if (!OwnedByLibraryModel() && !GetCategory().isEmpty())
        SetXMLAttribute(streamElement, "category", GetCategory());
    if (GetGUID() != NoGUID) {
        // Room for the GUID text plus its terminating zero.
        char guid[GUIDTextLength + 1];
        GUIDToText(GetGUID(), guid);
        SetXMLAttribute(streamElement, "guid", guid);
    }
    if (!mButtonClasses.isEmpty()) {
        pugi::xml_node classes = AddXMLDOMElement(streamElement, QStringLiteral("button_classes"));
        for (const TButtonClass& bc : mButtonClasses)
            bc.Save(classes);
    }
}

// Name and category are always set, to empty text when the attribute is missing. The GUID is set
// only when the attribute is present, so a missing guid keeps the current GUID. A bad GUID raises
// only after name and category have been changed.
void TCommandObject::Load(const pugi::xml_node& streamElement) {
    BeginUpdate();
    try {
        pugi::xml_attribute name = streamElement.attribute("name");
        SetName(name ? QString::fromUtf8(name.value()) : QString());
        pugi::xml_attribute category = streamElement.attribute("category");
        SetCategory(category ? QString::fromUtf8(category.value()) : QString());
        if (pugi::xml_attribute guid = streamElement.attribute("guid")) SetGUID(StringToGUID(guid.value()));
        // Only element children go to the virtual LoadElement, where each kind reads its own names
        // after the base ones.
        for (pugi::xml_node child = streamElement.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element) LoadElement(child);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCommandObject::LoadElement(const pugi::xml_node& element) {
    ReadElement(TCommandChild::Of(element), this);
}

// Only "class" children are read. Create raises on a malformed class even when `command` is null,
// so a check gets the same errors as a load. An empty button_classes element gives an empty list.
void TCommandObject::ReadButtonClasses(const TCommandChild& element, TCommandObject* command) {
    TButtonClasses list;
    for (pugi::xml_node child = element.first; child; child = child.next_sibling())
        if (child.type() == pugi::node_element && std::strcmp(child.name(), "class") == 0)
            list.append(TButtonClass::Create(child));
    if (command) command->SetButtonClasses(list);
}

// --- TCommandObjectList ------------------------------------------------------

TCommandObjectList::TCommandObjectList(TZDMObject* owner) : TCommandObjectList(owner, true) {}

// `ownsCommands` becomes the object list's OwnsObjects, which CheckOwnsCommands and AssignTo test.
TCommandObjectList::TCommandObjectList(TZDMObject* owner, bool ownsCommands)
    : TZDMObject(owner), mCommandObjects(new TZDMObjectList(ownsCommands, this)) {}

TCommandObjectList::~TCommandObjectList() {
    delete mCommandObjects;
}

TCommandObjectList* TCommandObjectList::CreateReferenceList(TZDMObject* owner) {
    return new TCommandObjectList(owner, false);
}

void TCommandObjectList::Clear() {
    // Commands not created yet are dropped with the rest.
    mPending.reset();
    mCommandObjects->Clear();
    Updated();
}

TCommandObject* TCommandObjectList::GetCommand(int i) const {
    // Every read goes through Realize, so deferred commands exist before any index or count is
    // used.
    Realize();
    return static_cast<TCommandObject*>(mCommandObjects->Get(i));
}

int TCommandObjectList::GetCommandCount() const {
    Realize();
    return mCommandObjects->Count();
}

// `i` counts down at each command of the kind, and the match found when it was 0 is returned: with
// kinds A, B, A and i = 1, this gives the A at position 2. A negative `i` never reaches 0 and
// gives nullptr.
TCommandObject* TCommandObjectList::GetCommandOfKind(const QMetaObject& kind, int i) const {
    for (int k = 0; k < GetCommandCount(); ++k) {
        TCommandObject* command = GetCommand(k);
        if (command && command->metaObject()->inherits(&kind) && i-- == 0) return command;
    }
    return nullptr;
}

int TCommandObjectList::GetCommandOfKindCount(const QMetaObject& kind) const {
    int count = 0;
    for (int k = 0; k < GetCommandCount(); ++k) {
        TCommandObject* command = GetCommand(k);
        if (command && command->metaObject()->inherits(&kind)) ++count;
    }
    return count;
}

void TCommandObjectList::CheckOwnsCommands() const {
    // A new command in a list that only refers to commands would belong to no one.
    if (!mCommandObjects->OwnsObjects())
        throw ETavexError(QStringLiteral("A list of references to commands cannot make commands"));
}

TCommandObject* TCommandObjectList::AddNewCommandObject(const TCommandObject* source) {
    // A null source gives nullptr without any error or ownership check. The clone is created with
    // this list as its owner.
    if (!source) return nullptr;
    CheckOwnsCommands();
    return AddCommandObject(static_cast<TCommandObject*>(source->GetClone(this)));
}

TCommandObject* TCommandObjectList::AddNewCommandObject(TZDMObjectClass commandClass) {
    CheckOwnsCommands();
    // Create can make an object of any class; one that is not a command is deleted before
    // EConvertError is raised.
    TZDMObject* object = commandClass->Create(this);
    auto* command = qobject_cast<TCommandObject*>(object);
    if (!command) {
        delete object;
        throw EConvertError(commandClass->GetClassName() + QStringLiteral(" is not a command"));
    }
    return AddCommandObject(command);
}

TCommandObject* TCommandObjectList::AddCommandObject(TCommandObject* command) {
    // Realize runs first so that deferred commands keep their places ahead of the new one. There
    // is no ownership check, so a list of references can take existing commands here.
    Realize();
    mCommandObjects->Add(command);
    Updated();
    return command;
}

TZDMObjectList* TCommandObjectList::GetChildList(const TZDMObject* child) const {
    Realize();
    // Only commands belong to mCommandObjects; other children get nullptr.
    return qobject_cast<const TCommandObject*>(child) ? mCommandObjects : nullptr;
}

void TCommandObjectList::ForEachChildList(const std::function<void(TZDMObjectList*)>& visit) const {
    TZDMObject::ForEachChildList(visit);
    // Realize runs before the visit, so walks over the children also see the deferred commands.
    Realize();
    visit(mCommandObjects);
}

// "index" is the position in the whole list, counting empty commands that are skipped: with
// command 0 empty and commands 1 and 2 set, the elements carry "1" and "2".
void TCommandObjectList::Save(pugi::xml_node commandsElement, bool useIndexAttribute) const {
    for (int i = 0; i < GetCommandCount(); ++i) {
        const TCommandObject* command = GetCommand(i);
        if (!command || command->IsEmpty()) continue;
        const CommandKind* kind = KindOf(command);
        if (!kind) {
            // A kind without an element cannot be stored; the commands after it still are.
            platform::OutputDebugString(
                QStringLiteral("Command \"%1\" of class %2 has no element and is not saved")
                    .arg(command->GetName(), command->metaObject()->className()));
            continue;
        }
        pugi::xml_node element = AddXMLDOMElement(commandsElement, kind->element);
        if (useIndexAttribute) SetXMLAttribute(element, "index", QByteArray::number(i).constData());
        command->Save(element);
    }
}

void TCommandObjectList::LoadCommand(const pugi::xml_node& element) {
    const CommandKind* kind = KindOfElement(element.name());
    // Elements that name no command kind are ignored. In a list of references AddNewCommandObject
    // raises instead.
    if (!kind) return;
    AddNewCommandObject(kind->cls())->Load(element);
}

void TCommandObjectList::CheckCommands(const pugi::xml_node& commandsElement) {
    // Static: element children that are not commands are skipped, and no commands are kept.
    for (pugi::xml_node child = commandsElement.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) CheckCommandElement(child, nullptr, nullptr);
}

bool TCommandObjectList::CheckCommandElement(const pugi::xml_node& element, TChildVisitor eachChild,
                                             void* context) {
    const CommandKind* kind = KindOfElement(element.name());
    // An element that is no command returns false without any check.
    if (!kind) return false;
    CheckKindElement(*kind, element, eachChild, context);
    return true;
}

void TCommandObjectList::LoadOnFirstUse(const pugi::xml_node& commandsElement,
                                        std::shared_ptr<const void> document) {
    BeginUpdate();
    // Clear resets mPending, so the new pending record must be stored after it; the other order
    // would drop it. EndUpdate(false) closes the bracket, and per the declared contract nothing is
    // reported.
    Clear();
    EndUpdate(false);
    mPending.reset(new TPendingCommands{commandsElement, std::move(document)});
}

void TCommandObjectList::CreatePendingCommands() const {
    // Creating the commands is no change of the list: no undo entries and no
    // report, as when they were read with the rest of the file.
    const std::unique_ptr<TPendingCommands> pending = std::move(mPending);
    // Realize is called from const getters, so creating the commands needs a non-const this.
    auto* self = const_cast<TCommandObjectList*>(this);
    TUndoSuspension suspension;
    TUpdateScope scope(self, false);
    for (pugi::xml_node child = pending->element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) self->LoadCommand(child);
}

// Without indexes the commands follow document order. With indexes, elements indexed 5, 2, none
// and 2 load as the two 2s in document order (a multimap keeps equal keys in insertion order),
// then 5, then the one without an index.
void TCommandObjectList::Load(const pugi::xml_node& commandsElement, bool useIndexAttribute) {
    BeginUpdate();
    try {
        Clear();
        if (!useIndexAttribute) {
            for (pugi::xml_node child = commandsElement.first_child(); child; child = child.next_sibling())
                if (child.type() == pugi::node_element) LoadCommand(child);
        } else {
            // Commands go in the order of their "index"; the indexes count the
            // empty commands that were not written, so they may exceed the
            // number of elements. Commands without a usable index follow.
            std::multimap<long long, pugi::xml_node> indexed;
            std::vector<pugi::xml_node> unindexed;
            for (pugi::xml_node child = commandsElement.first_child(); child; child = child.next_sibling()) {
                // Non-command elements are filtered out here, so they take no place in either
                // list.
                if (child.type() != pugi::node_element || !KindOfElement(child.name())) continue;
                bool ok = false;
                // A missing attribute gives empty text, which fails to convert; that command, like
                // one with a negative index, goes to the unindexed list.
                const long long index = QString::fromUtf8(child.attribute("index").value()).toLongLong(&ok);
                if (ok && index >= 0)
                    indexed.emplace(index, child);
                else
                    unindexed.push_back(child);
            }
            for (const auto& [index, child] : indexed)
                LoadCommand(child);
            for (const pugi::xml_node& child : unindexed)
                LoadCommand(child);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Assigning to itself, or to something that is not a command list, only gets the base assignment.
// Otherwise the destination is cleared, then filled: an owning list takes a clone of each command,
// and a list of references takes the same pointers.
void TCommandObjectList::AssignTo(QObject* dest) const {
    auto* list = qobject_cast<TCommandObjectList*>(dest);
    if (!list || dest == this) {
        TZDMObject::AssignTo(dest);
        return;
    }
    // An owning list takes copies; a list of references refers to the
    // same commands.
    const bool copies = list->mCommandObjects->OwnsObjects();
    list->BeginUpdate();
    try {
        list->Clear();
        TZDMObject::AssignTo(dest);
        for (int i = 0; i < GetCommandCount(); ++i)
            if (copies)
                list->AddNewCommandObject(GetCommand(i));
            else
                list->AddCommandObject(GetCommand(i));
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

// --- TIRMacro ----------------------------------------------------------------

TIRMacro::TIRMacro(TZDMObject* owner) : TCommandObjectList(owner) {}

void TIRMacro::Clear() {
    // One scope covers both changes, so clearing reports once.
    TUpdateScope scope(this);
    // The flag is recorded too (before the commands go, so that undo puts
    // the commands back first and then the flag).
    SetAlternatingFlag(false);
    TCommandObjectList::Clear();
}

// With the flag set and three commands this is false; remove one command and it is true again,
// because the flag itself is kept.
bool TIRMacro::GetAlternating() const {
    return mAlternating && GetCommandCount() == 2;
}

void TIRMacro::SetAlternating(bool value) {
    // Only the effective value is stored, so setting true on a macro with three commands stores
    // false. Because the comparison is against GetAlternating, SetAlternating(false) leaves a
    // stored true flag as it is while the count is not two.
    const bool effective = value && GetCommandCount() == 2;
    if (effective == GetAlternating()) return;
    Updating("Alternating", false);
    mAlternating = effective;
    Updated();
}

void TIRMacro::Save(pugi::xml_node streamListElement) const {
    // The commands are written with indexes and followed by an "alternating" element. Loading the
    // list skips that element, because KindOfElement does not recognise its name.
    TCommandObjectList::Save(streamListElement, true);
    SetElementText(AddXMLDOMElement(streamListElement, QStringLiteral("alternating")),
                   GetAlternating() ? QStringLiteral("yes") : QStringLiteral("no"));
}

void TIRMacro::Load(const pugi::xml_node& streamListElement) {
    BeginUpdate();
    try {
        // The commands are loaded first, so SetAlternating sees the final count; any text other
        // than "yes" gives false.
        TCommandObjectList::Load(streamListElement, true);
        const QString text = GetXMLDOMNodeText(streamListElement, QStringLiteral("alternating"), true);
        SetAlternating(text == QLatin1String("yes"));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TIRMacro::AssignTo(QObject* dest) const {
    auto* macro = qobject_cast<TIRMacro*>(dest);
    // A destination that is not a macro, or the macro itself, only gets the list assignment.
    if (!macro || dest == this) {
        TCommandObjectList::AssignTo(dest);
        return;
    }
    // One report for the whole copy. (The source only is read, so it gets no
    // bracket: ending one would report a change of the source.)
    macro->BeginUpdate();
    try {
        TCommandObjectList::AssignTo(dest);
        macro->SetAlternating(GetAlternating());
    } catch (...) {
        macro->EndUpdate();
        throw;
    }
    macro->EndUpdate();
}
