#include "model/IRDatabase.h"

#include "model/ObjectThread.h"
#include "platform/MessageBox.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <exception>

namespace {

template <class F> void Bracketed(TZDMObject* obj, F&& f) {
    obj->BeginUpdate();
    try {
        f();
    } catch (...) {
        obj->EndUpdate();
        throw;
    }
    obj->EndUpdate();
}

// Wait cursor for the lifetime of the object, where there is a GUI.
class TWaitCursor {
public:
    TWaitCursor() : mShown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (mShown) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~TWaitCursor() {
        if (mShown) QGuiApplication::restoreOverrideCursor();
    }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool mShown;
};

// Upper case of the letters a..z only.
QString AsciiUpper(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return r;
}

int LongestNameWidth(const QFontMetrics& metrics, const TZDMObjectList* list) {
    int width = 0;
    for (TZDMObject* obj : *list)
        width = std::max(width, metrics.horizontalAdvance(obj->GetName()));
    return width;
}

} // namespace

// --- TModel ------------------------------------------------------------------

TModel::TModel(TZDMObject* owner) : TCommandObjectList(owner) {}

QString TModel::GetFullName() const {
    if (Owner()) return Owner()->GetName() + QStringLiteral(" - ") + GetName();
    return GetName();
}

int TModel::GetLongestCommandNameWidth(const QFontMetrics& metrics) const {
    int width = 0;
    for (int i = 0; i < GetCommandCount(); ++i)
        width = std::max(width, metrics.horizontalAdvance(GetCommand(i)->GetName()));
    return width;
}

void TModel::Save(pugi::xml_node modelElement) const {
    SetXMLAttribute(modelElement, "name", GetName());
    TCommandObjectList::Save(modelElement, false);
}

void TModel::Load(const pugi::xml_node& modelElement) {
    Bracketed(this, [&] {
        TCommandObjectList::Load(modelElement, false);
        SetName(GetXMLAttribute(modelElement, "name"));
    });
}

void TModel::LoadChecked(const TModelElement& model, std::shared_ptr<const void> document) {
    Bracketed(this, [&] {
        LoadOnFirstUse(model.element, std::move(document));
        SetName(model.name);
    });
}

// --- TMake -------------------------------------------------------------------

TMake::TMake(TZDMObject* owner) : TZDMObject(owner), mModels(new TZDMObjectList(true, this)) {}

TMake::~TMake() {
    delete mModels;
}

void TMake::Clear() {
    Bracketed(this, [&] {
        mModels->Clear();
        SetName(QString());
    });
}

TModel* TMake::GetModel(int i) const {
    return mModels->GetAs<TModel>(i);
}

int TMake::GetModelCount() const {
    return mModels->Count();
}

TModel* TMake::AddNewModel() {
    auto* model = new TModel(this);
    mModels->Add(model);
    return model;
}

int TMake::GetLongestModelNameWidth(const QFontMetrics& metrics) const {
    return LongestNameWidth(metrics, mModels);
}

TZDMObjectList* TMake::GetChildList(const TZDMObject* child) const {
    if (qobject_cast<const TModel*>(child)) return mModels;
    return TZDMObject::GetChildList(child);
}

void TMake::AssignTo(QObject* dest) const {
    auto* d = qobject_cast<TMake*>(dest);
    if (!d || d == this) {
        TZDMObject::AssignTo(dest);
        return;
    }
    Bracketed(d, [&] {
        d->Clear();
        TZDMObject::AssignTo(dest);
        for (int i = 0; i < GetModelCount(); ++i)
            d->AddNewModel()->Assign(GetModel(i));
    });
}

void TMake::Save(pugi::xml_node makeElement) const {
    SetXMLAttribute(makeElement, "name", GetName());
    for (int i = 0; i < GetModelCount(); ++i)
        GetModel(i)->Save(AddXMLDOMElement(makeElement, "model"));
}

namespace {

bool IsModelElement(const pugi::xml_node& element) {
    const char* name = element.name();
    return NameIs(name, "model");
}

// The model search: one walk over the elements below a make. Models are
// listed in document order, as loading takes them; a model's commands are
// checked before the models nested in it, as loading reads them. Neither
// step recurses, so the stack does not grow with the nesting of the file.
// Every element is met with its level (the make's level plus its depth below
// the make), so that the search notes one nested deeper than any file may be.
struct TModelSearch {
    std::vector<TModelElement>& models;
    bool check;
    bool tooDeep = false;

    struct TFound {
        pugi::xml_node node;
        int level;
    };

    void NoteLevel(int level) {
        if (level > platform::MaxXMLNesting) tooDeep = true;
    }

    // Adds the models below `parent` (at `parentLevel`) that no model between
    // holds to `found`.
    void FindOuter(const pugi::xml_node& parent, int parentLevel, std::vector<TFound>& found) {
        pugi::xml_node node = parent.first_child();
        int level = parentLevel + 1;
        while (node) {
            if (node.type() == pugi::node_element) {
                NoteLevel(level);
                if (IsModelElement(node)) {
                    found.push_back({node, level});
                } else if (pugi::xml_node child = node.first_child()) {
                    node = child;
                    ++level;
                    continue;
                }
            }
            while (!node.next_sibling()) {
                node = node.parent();
                --level;
                if (node == parent) return;
            }
            node = node.next_sibling();
        }
    }

    // The models directly below `model` (no model between), its commands
    // checked on the way.
    void NestedModels(const TFound& model, std::vector<TFound>& nested) {
        const int childLevel = model.level + 1;
        // A command's child elements are walked once: checked, then searched.
        struct TContext {
            TModelSearch* search;
            std::vector<TFound>* found;
            int level; // of the command's child elements
        } context{this, &nested, childLevel + 1};
        const auto eachChild = [](void* p, const TCommandChild& child) {
            auto* c = static_cast<TContext*>(p);
            c->search->NoteLevel(c->level);
            if (NameIs(child.name, "model")) {
                c->found->push_back({child.element, c->level});
                return;
            }
            // A value element holds only its text: nothing to search below it.
            pugi::xml_node below = child.first;
            for (pugi::xml_node_type type = child.firstType; type != pugi::node_null;
                 below = below.next_sibling(), type = below.type())
                if (type == pugi::node_element) {
                    c->search->FindOuter(child.element, c->level, *c->found);
                    return;
                }
        };
        for (pugi::xml_node child = model.node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            NoteLevel(childLevel);
            if (IsModelElement(child))
                nested.push_back({child, childLevel});
            else if (!check || !TCommandObjectList::CheckCommandElement(child, eachChild, &context))
                FindOuter(child, childLevel, nested);
        }
    }

    // Takes the models in order: each one, then those nested in it.
    void TakeModels(const std::vector<TFound>& outer) {
        std::vector<TFound> pending(outer.rbegin(), outer.rend());
        std::vector<TFound> nested;
        while (!pending.empty()) {
            const TFound model = pending.back();
            pending.pop_back();
            models.push_back({model.node, QString::fromUtf8(model.node.attribute("name").value())});
            nested.clear();
            NestedModels(model, nested);
            pending.insert(pending.end(), nested.rbegin(), nested.rend());
        }
    }
};

} // namespace

bool TMake::FindModels(const pugi::xml_node& makeElement, std::vector<TModelElement>& models, bool check,
                       int makeLevel) {
    TModelSearch search{models, check};
    std::vector<TModelSearch::TFound> outer;
    search.FindOuter(makeElement, makeLevel, outer);
    search.TakeModels(outer);
    return !search.tooDeep;
}

namespace {

// A library file at least this large has its makes checked on several
// threads; a smaller one on the calling thread alone (starting threads would
// cost it more than they save).
constexpr qint64 ParallelCheckFileSize = 256 * 1024;

// TMake::FindModels with its checks for every make, each make's models in
// its own list. The checks only read the document, so with `parallel` the makes
// are checked on several threads, each taking the next make not yet taken.
// The error raised is the one of the first make in file order that fails, as
// checking them in order raises it; false when a make is nested too deep.
bool FindAndCheckModels(const std::vector<pugi::xml_node>& makes,
                        std::vector<std::vector<TModelElement>>& models, bool parallel) {
    const size_t count = makes.size();
    models.assign(count, {});
    std::vector<uint8_t> nestingOk(count, 1);
    std::exception_ptr error;
    ForEachIndexOnThreads(
        count, parallel, [&](size_t i) { nestingOk[i] = TMake::FindModels(makes[i], models[i], true, 2); },
        error);
    if (error) std::rethrow_exception(error);
    return std::all_of(nestingOk.begin(), nestingOk.end(), [](uint8_t ok) { return ok != 0; });
}

} // namespace

void TMake::Load(const pugi::xml_node& makeElement) {
    Bracketed(this, [&] {
        Clear();
        SetName(GetXMLAttribute(makeElement, "name"));
        std::vector<TModelElement> models;
        FindModels(makeElement, models, false);
        for (const TModelElement& model : models)
            AddNewModel()->Load(model.element);
    });
}

void TMake::LoadChecked(const pugi::xml_node& makeElement, const std::vector<TModelElement>& models,
                        const std::shared_ptr<const void>& document) {
    Bracketed(this, [&] {
        Clear();
        SetName(GetXMLAttribute(makeElement, "name"));
        for (const TModelElement& model : models)
            AddNewModel()->LoadChecked(model, document);
    });
}

// --- Built-in makes ----------------------------------------------------------

TTavexGroup::TTavexGroup(TZDMObject* owner)
    : TCommandObjectList(owner), mChildObjects(new TZDMObjectList(true, this)) {}

TTavexGroup::~TTavexGroup() {
    delete mChildObjects;
}

TZDMObject* TTavexGroup::GetChildObject(int i) const {
    return mChildObjects->Get(i);
}

int TTavexGroup::GetChildObjectCount() const {
    return mChildObjects->Count();
}

void TTavexGroup::AddChild(TTavexGroup* group) {
    mChildObjects->Add(group);
}

TTavexGroup* TTavexGroup::AddGroup(const QString& name) {
    auto* group = new TTavexGroup(this);
    group->SetName(name);
    mChildObjects->Add(group);
    return group;
}

namespace {

QString ZoneGroupName(TOptionalZone zone) {
    return zone == -1 ? QStringLiteral("All zones") : QStringLiteral("Zone ") + QString::number(zone);
}

} // namespace

TTavexCommandGroup::TTavexCommandGroup(TZDMObject* owner) : TTavexGroup(owner) {}

TTavexCommandGroup::TTavexCommandGroup(TZDMObject* owner, TOptionalZone zone, TTavexCommandType commandType)
    : TTavexGroup(owner), mZone(zone), mCommandType(commandType) {
    SetName(ZoneGroupName(zone));
    for (int cmd = 0; cmd < TavexCommandCount; ++cmd) {
        if (!TavexFunctionUseful(TTavexCommand(cmd), zone, commandType)) continue;
        auto* stream = static_cast<TTavexIRStream*>(AddNewCommandObject(TTavexIRStream::StaticClass()));
        stream->SetTavex(zone, TTavexCommand(cmd), commandType);
    }
}

TTavexCommandGroup* TTavexCommandGroup::CreateSwt7(TZDMObject* owner, TOptionalZone zone) {
    auto* group = new TTavexCommandGroup(owner);
    group->mZone = zone;
    group->SetName(ZoneGroupName(zone));
    for (TSwt7Cmd code = Swt7FirstCmd; code <= Swt7LastCmd; ++code) {
        auto* stream =
            static_cast<TTavexIRStream*>(group->AddNewCommandObject(TTavexIRStream::StaticClass()));
        stream->SetTavexSwt7(zone, code);
    }
    return group;
}

TTavexDorodavMake::TTavexDorodavMake(TZDMObject* owner)
    : TMake(owner), mTavexCommandGroups(new TZDMObjectList(true, this)) {}

TTavexDorodavMake::~TTavexDorodavMake() {
    delete mTavexCommandGroups;
}

TTavexGroup* TTavexDorodavMake::GetTavexCommandGroup(int i) const {
    return mTavexCommandGroups->GetAs<TTavexGroup>(i);
}

int TTavexDorodavMake::GetTavexCommandGroupCount() const {
    return mTavexCommandGroups->Count();
}

TTavexGroup* TTavexDorodavMake::AddGroup(const QString& name) {
    auto* group = new TTavexGroup(this);
    group->SetName(name);
    mTavexCommandGroups->Add(group);
    return group;
}

namespace {

// Adds to `group` a sub-group `name` with the zone groups first..last.
void AddZoneGroups(TTavexGroup* group, const QString& name, int first, int last, TTavexCommandType type) {
    TTavexGroup* sub = group->AddGroup(name);
    for (int zone = first; zone <= last; ++zone)
        sub->AddChild(new TTavexCommandGroup(sub, zone, type));
}

} // namespace

TTavexMake::TTavexMake(TZDMObject* owner) : TTavexDorodavMake(owner) {
    SetName(QStringLiteral("TAVEX"));
    TTavexGroup* amplifier = AddGroup(QStringLiteral("Amplifier"));
    amplifier->AddChild(new TTavexCommandGroup(amplifier, -1, AmpCommand));
    AddZoneGroups(amplifier, QStringLiteral("Amp zones 0..31"), 0, 31, AmpCommand);
    AddZoneGroups(amplifier, QStringLiteral("Preamp zones"), 0, 31, PreampCommand);
    AddZoneGroups(amplifier, QStringLiteral("Amp zones 32..63"), 32, 63, AmpCommand);
    AddZoneGroups(amplifier, QStringLiteral("Amp zones 64..95"), 64, 95, AmpCommand);
    TTavexGroup* video = AddGroup(QStringLiteral("V8HD Video switch"));
    for (int zone = 0; zone <= 95; ++zone)
        video->AddChild(new TTavexCommandGroup(video, zone, VideoSwitcherCommand));
    TTavexGroup* relays = AddGroup(QStringLiteral("Swt7"));
    for (int zone = 0; zone <= 15; ++zone)
        relays->AddChild(TTavexCommandGroup::CreateSwt7(relays, zone));
}

TDorodavMake::TDorodavMake(TZDMObject* owner) : TTavexDorodavMake(owner) {
    SetName(QStringLiteral("DORODAV"));
    TTavexGroup* amp = AddGroup(QStringLiteral("QZB-3.6"));
    amp->AddChild(new TTavexCommandGroup(amp, -1, DorodavAmpCommand));
    AddZoneGroups(amp, QStringLiteral("Amp zones"), 0, 31, DorodavAmpCommand);
    AddZoneGroups(amp, QStringLiteral("Preamp zones"), 0, 31, DorodavPreampCommand);
}

// --- TIRDB -------------------------------------------------------------------

TIRDB::TIRDB(const QString& fileName, bool isPublic)
    : TZDMObject(nullptr), mMakes(new TZDMObjectList(true, this)), mPublic(isPublic), mReadOnly(isPublic) {
    // The file name is set directly: opening a library is nothing to undo.
    SetNameField(fileName);
    // Load starts with Clear, which puts the built-in makes of a public
    // library in place.
    try {
        Load();
    } catch (...) {
        delete mMakes;
        throw;
    }
    mNeedsSaving = false;
}

TIRDB::~TIRDB() {
    if (mNeedsSaving) {
        try {
            Save();
        } catch (const std::exception& e) {
            CommError(ExceptionMessage(e));
        }
    }
    delete mMakes;
}

void TIRDB::Updated(TZDMObject* source) {
    TZDMObject::Updated(source);
    mNeedsSaving = !IsReadOnly();
}

TZDMObjectList* TIRDB::GetChildList(const TZDMObject* child) const {
    if (qobject_cast<const TMake*>(child)) return mMakes;
    return TZDMObject::GetChildList(child);
}

void TIRDB::AddBuiltInMakes() {
    mMakes->Add(new TTavexMake(this));
    mMakes->Add(new TDorodavMake(this));
}

void TIRDB::Clear() {
    mMakes->Clear();
    if (mPublic) AddBuiltInMakes();
    Updated();
}

TMake* TIRDB::GetMake(int i) const {
    return mMakes->GetAs<TMake>(i);
}

int TIRDB::GetMakeCount() const {
    return mMakes->Count();
}

TMake* TIRDB::AddNewMake() {
    auto* make = new TMake(this);
    mMakes->Add(make);
    return make;
}

TMake* TIRDB::GetMakeByName(const QString& name) const {
    const QString upper = AsciiUpper(name);
    for (int i = 0; i < GetMakeCount(); ++i)
        if (AsciiUpper(GetMake(i)->GetName()) == upper) return GetMake(i);
    return nullptr;
}

QString TIRDB::GetShortName() const {
    QString name = GetName();
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString ext = name.mid(dot);
        name.remove(name.indexOf(ext, 0, Qt::CaseInsensitive), ext.size());
    }
    return name;
}

void TIRDB::AssignTo(QObject* dest) const {
    auto* d = qobject_cast<TIRDB*>(dest);
    if (!d || d == this) {
        TZDMObject::AssignTo(dest);
        return;
    }
    Bracketed(d, [&] {
        d->Clear();
        TZDMObject::AssignTo(dest);
        for (int i = 0; i < GetMakeCount(); ++i)
            d->AddNewMake()->Assign(GetMake(i));
        d->mNeedsSaving = mNeedsSaving;
    });
}

void TIRDB::Save() {
    if (mLoadFailed)
        throw EUserError(QStringLiteral("Cannot save ") + GetName() +
                         QStringLiteral(": the file could not be loaded and is open read-only."));
    TWaitCursor cursor;
    pugi::xml_document document;
    pugi::xml_node root = NewXMLDocument(document, QStringLiteral("ir_database"));
    for (int i = 0; i < GetMakeCount(); ++i)
        GetMake(i)->Save(AddXMLDOMElement(root, "make"));

    if (!QFileInfo(GetName()).absoluteDir().exists()) {
        const QString temp = QDir::tempPath();
        if (temp.isEmpty() || !QDir(temp).exists()) return;
        const QString oldName = GetName();
        // The file the library now has: no edit, so nothing for undo to take back.
        SetNameField(QDir(temp).filePath(QFileInfo(oldName).fileName()));
        platform::ShowMessageBox(
            QStringLiteral("Cannot save ") + oldName + QStringLiteral(".\r\n\r\nSaving to ") + GetName() +
                QStringLiteral(" instead."),
            QStringLiteral("Saving database"), platform::MsgIcon::Warning, platform::MB_OK);
    }
    try {
        SaveXMLDocument(document, GetName());
    } catch (ETavexError& e) {
        e.SetMessage(SavingErrorText(e.Message(), GetName()));
        throw;
    }
}

void TIRDB::MarkLoadFailed() {
    // Never write this library back over the file that did not load.
    mLoadFailed = true;
    mReadOnly = true;
    mNeedsSaving = false;
}

void TIRDB::Load() {
    DisableUndo();
    BeginUpdate();
    TWaitCursor cursor;
    // A value in the file that cannot be read: the library is left as Clear
    // made it, read-only, and the error goes to the caller.
    const auto abandon = [this] {
        try {
            Clear();
        } catch (...) {
        }
        MarkLoadFailed();
        EndUpdate();
        EnableUndo(false);
    };
    try {
        Clear();
        const QString fileName = GetName();
        if (QFileInfo::exists(fileName)) {
            // The models keep the document until their commands are created.
            const auto document = std::make_shared<pugi::xml_document>();
            // The model search below meets every element with its level: the
            // nesting is checked there instead of in a walk of its own. Nearly
            // every element holds only a value: the parser keeps it in the
            // element (the readers take it from there), half the nodes fewer
            // to build and walk.
            TXMLParseResult result =
                LoadXMLDocumentUncheckedNesting(*document, fileName, pugi::parse_default | pugi::parse_embed_pcdata);
            pugi::xml_node root = result.Ok ? document->document_element() : pugi::xml_node();
            std::vector<pugi::xml_node> makeElements;
            std::vector<std::vector<TModelElement>> models;
            if (root) {
                // The root element is at level 1, the makes at level 2.
                bool nestingOk = true;
                for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
                    if (child.type() == pugi::node_element) {
                        if (std::strcmp(child.name(), "make") == 0)
                            makeElements.push_back(child);
                        else if (platform::FindXMLNestingFault(child, platform::MaxXMLNesting - 2))
                            nestingOk = false;
                    }
                // Every command is checked before the library takes any, so
                // a bad value fails the load as reading it would; the
                // commands themselves are created when first used. A file
                // nested too deep fails as such, whatever else is wrong in it.
                try {
                    const bool parallel = QFileInfo(fileName).size() >= ParallelCheckFileSize;
                    if (!FindAndCheckModels(makeElements, models, parallel)) nestingOk = false;
                } catch (...) {
                    result = RefuseDeepXMLNesting(*document, fileName);
                    if (result.Ok) throw;
                }
                if (result.Ok && !nestingOk) result = RefuseDeepXMLNesting(*document, fileName);
            }
            if (!result.Ok) {
                MarkLoadFailed();
                // A file that cannot be read at all has no line to point at.
                if (!result.Reason.isEmpty())
                    CommError(QStringLiteral("Error loading ") + fileName + QStringLiteral("\r\n\r\n") +
                              result.Reason +
                              (result.Line > 0 ? QStringLiteral("\r\nLine: ") + QString::number(result.Line) +
                                                     QStringLiteral(", position: ") + QString::number(result.Position)
                                               : QString()));
                else
                    CommError(QStringLiteral("Unknown error loading ") + fileName);
            } else if (root) {
                if (!QFileInfo(fileName).isWritable()) mReadOnly = true;
                // GetMakeByName through an index: the first make of each
                // upper-case name.
                QHash<QString, TMake*> index;
                const auto addFirst = [&](const QString& key, TMake* make) {
                    if (!index.contains(key)) index.insert(key, make);
                };
                const auto buildIndex = [&] {
                    index.clear();
                    for (int i = 0; i < GetMakeCount(); ++i)
                        addFirst(AsciiUpper(GetMake(i)->GetName()), GetMake(i));
                };
                buildIndex();
                for (size_t i = 0; i < makeElements.size(); ++i) {
                    const pugi::xml_node& child = makeElements[i];
                    const QString key = AsciiUpper(GetXMLAttribute(child, "name"));
                    TMake* make = index.value(key);
                    if (!make) make = AddNewMake();
                    make->LoadChecked(child, models[i], document);
                    const QString loadedKey = AsciiUpper(make->GetName());
                    if (index.value(loadedKey) == make) continue;
                    if (loadedKey != key && index.contains(key))
                        buildIndex(); // renamed (trimmed) by loading
                    else
                        addFirst(loadedKey, make);
                }
            }
        }
    } catch (ETavexError& e) {
        e.NameFile(GetName());
        abandon();
        throw;
    } catch (...) {
        abandon();
        throw;
    }
    EndUpdate();
    EnableUndo(false);
}

bool TIRDB::GetNames(TIRStream* irStream) const {
    if (!irStream) return false;
    for (int m = 0; m < GetMakeCount(); ++m) {
        const TMake* make = GetMake(m);
        for (int i = 0; i < make->GetModelCount(); ++i) {
            const TModel* model = make->GetModel(i);
            for (int c = 0; c < model->GetCommandCount(); ++c) {
                auto* command = qobject_cast<TIRStream*>(model->GetCommand(c));
                if (command && irStream->Match(command)) {
                    irStream->SetName(command->GetName());
                    irStream->SetCategory(model->GetFullName());
                    return true;
                }
            }
        }
    }
    // The maker's generated codes, in the order the library offers them. Only
    // a stream with their carrier and format can match one.
    const TIRTiming& timing = irStream->Timing();
    if (timing.ModulationPeriod != 272 || timing.Format != RepeatWord1) return false;
    for (int zone = -1; zone <= 95; ++zone)
        for (int cmd = 0; cmd < TavexCommandCount; ++cmd)
            for (int type = 0; type < TavexCommandTypeCount; ++type) {
                const auto command = TTavexCommand(cmd);
                const auto commandType = TTavexCommandType(type);
                if (!TavexFunctionUseful(command, zone, commandType)) continue;
                if (irtiming::Match(timing, irtiming::TavexCode(zone, command, commandType))) {
                    irStream->SetName(TavexFunctionName(command));
                    irStream->SetCategory(irtiming::TavexCategory(zone, commandType));
                    return true;
                }
            }
    for (int zone = 0; zone <= 15; ++zone)
        for (TSwt7Cmd code = Swt7FirstCmd; code <= Swt7LastCmd; ++code)
            if (irtiming::Match(timing, irtiming::TavexCodeOld(zone, code))) {
                irStream->SetName(irtiming::Swt7CommandName(code));
                irStream->SetCategory(irtiming::Swt7Category(zone));
                return true;
            }
    return false;
}
