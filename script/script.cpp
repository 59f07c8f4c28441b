/*
 * Implements the script component: its published properties, the lazy syncing of its text and
 * lines, compiling and running, run limits, the declaring of host names, and the engine-wide
 * module list and GlobalScript. Compile parses Text() through TscILParser into items and MainList
 * while the program's run state is current. Execute and CallScriptFunction first choose the
 * run-line sink, then run under a RunGuard on the run state shared with the script's procedure
 * scopes. Modules load with LoadingTag 1, so what they declare survives Clear and only
 * UnloadModules frees it. The Engine's recursive mutex guards the module list and GlobalScript.
 */
#include "script/script.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <optional>

#include "runtime/exceptions.h"
#include "runtime/handles.h"
#include "runtime/properties.h"
#include "runtime/stringlist.h"
#include "runtime/strings.h"
#include "script/builder.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/host_memory.h"
#include "script/il_parser.h"
#include "script/run_guard.h"
#include "script/statements.h"

namespace script {

using runtime::Variant;

// Publishes Lines, SyntaxType and the three events through the runtime's property system; the
// SyntaxType default matches the value the constructor sets.
RUNTIME_BEGIN_CLASS(TscScript, runtime::TComponent)
RUNTIME_PROPERTY(Lines, Lines, SetLines);
RUNTIME_PROPERTY(SyntaxType, SyntaxType, SetSyntaxType).Default(std::string("PascalScript"));
RUNTIME_FIELD(OnGetILUnit);
RUNTIME_FIELD(OnGetUnit);
RUNTIME_FIELD(OnRunLine);
RUNTIME_END_CLASS

namespace {

// Whether the component's class is, or descends from, a class of that name.
bool ClassNamed(const runtime::TComponent& component,
                std::initializer_list<std::string_view> names) {
    // Walks from the component's own class up to the root, comparing each class name without case
    // to every given name, so a descendant of TForm matches "TForm".
    for (const runtime::TClassInfo* info = &component.ClassInfo(); info != nullptr;
         info = info->Parent())
        for (std::string_view name : names)
            if (runtime::SameText(info->Name(), name)) return true;
    return false;
}

// Declares the class of a form's component when scripts do not know it,
// below the nearest of its ancestors they know, so that its published
// properties and its ancestors' members reach scripts.
void DeclareComponentClass(TscScript& script, const runtime::TClassInfo& classInfo) {
    // A name already known here or up the parent chain is left as it is.
    if (script.Find(classInfo.Name()) != nullptr) return;
    // The class goes below the nearest ancestor that is a known class variable; when no ancestor
    // is known, nothing is declared.
    for (const runtime::TClassInfo* parent = classInfo.Parent(); parent != nullptr;
         parent = parent->Parent()) {
        if (script.FindClassVariable(parent->Name()) != nullptr) {
            (void)script.DeclareClass(classInfo, parent->Name());
            return;
        }
    }
}

}  // namespace

TscScript::TscScript(runtime::TComponent* owner)
    : runtime::TComponent(owner),
      lines_(std::make_unique<runtime::TStringList>()),
      syntaxType_("PascalScript") {
    // Any change to the lines makes the text stale, except the one Lines() makes while rebuilding
    // them from text_. Without that guard, reading Lines would make Text() rebuild from the lines,
    // CR LF joined, and lose the text as it was set.
    lines_->OnChange = runtime::TNotifyEvent([this](runtime::TObject*) {
        if (!syncingLines_) textCurrent_ = false;
    });
}

// Clear frees the program's own entries and made objects; UnloadModules then frees the modules and
// their items, when they were loaded.
TscScript::~TscScript() {
    Clear();
    UnloadModules();
}

// A module is recognised by its dynamic type alone, whatever name its entry has.
bool TscScript::IsModule(const runtime::TObject& object) const {
    return dynamic_cast<const TscRTTIModule*>(&object) != nullptr;
}

// Follows ParentScript for at most 256 scripts, so a cycle in the chain cannot loop forever. Only
// the first handler found is called, always with this script as sender.
void TscScript::NotifyRunLine(const std::string& unitName, const std::string& sourcePos) {
    int depth = 0;
    for (TscScript* script = this; script != nullptr && depth < 256;
         script = script->ParentScript, ++depth) {
        if (script->OnRunLine) {
            script->OnRunLine(this, unitName, sourcePos);
            return;
        }
    }
}

// Chosen again at every run, since handlers may change between runs. With no handler the sink
// stays null, so no statement makes a call to report its position.
void TscScript::ChooseRunLineSink() {
    Run().runLine = nullptr;
    int depth = 0;
    for (const TscScript* script = this; script != nullptr && depth < 256;
         script = script->ParentScript, ++depth)
        if (script->OnRunLine) Run().runLine = this;
}

void TscScript::RunLine(const std::string& unitName, const std::string& sourcePos) {
    NotifyRunLine(unitName, sourcePos);
}

void TscScript::Clear() {
    // Keeps modules and ModuleTag 1 items; every other entry is freed, first to last.
    RemoveEntries([this](const Entry& entry) {
        return IsModule(*entry.object) || (entry.item != nullptr && entry.item->ModuleTag == 1);
    });
    MainList().Clear();
    FreeMadeObjects();
    compiled_.reset();
    FlowFlags = 0;
    // Clearing the stop flag here is what lets runs start again after Stop.
    Run().stopped = false;
    ErrorPosition.clear();
    ErrorMessage.clear();
    ErrorUnit.clear();
}

// ---- properties ------------------------------------------------------------------------

runtime::TStrings* TscScript::Lines() const {
    // The lines are rebuilt only when SetText came after their last sync; the Done guard resets
    // syncingLines_ even if SetText throws.
    if (!linesCurrent_) {
        syncingLines_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{syncingLines_};
        lines_->SetText(text_);
        linesCurrent_ = true;
    }
    return lines_.get();
}

void TscScript::SetLines(runtime::TStrings* lines) {
    // Calls Lines() first so the own list is current before it is cleared or overwritten;
    // assigning the list to itself is skipped.
    runtime::TStrings* own = Lines();
    if (lines == nullptr)
        own->Clear();
    else if (lines != own)
        own->Assign(*lines);
}

// The text becomes the current form; the lines are rebuilt from it only when asked for.
void TscScript::SetText(std::string_view text) {
    text_.assign(text);
    textCurrent_ = true;
    linesCurrent_ = false;
}

const std::string& TscScript::Text() const {
    // Rebuilt from the lines when they changed since the text was last current; text_ is mutable
    // so a const reader can refresh it.
    if (!textCurrent_) {
        text_ = lines_->Text();
        textCurrent_ = true;
    }
    return text_;
}

// ---- compile and run -------------------------------------------------------------------------

namespace {

[[noreturn]] void RaiseOutOfMemory() {
    throw runtime::EOutOfMemory("Out of memory");
}

}  // namespace

bool TscScript::Compile() {
    ErrorMessage.clear();
    ErrorUnit.clear();
    // The values the program is compiled with (its constants and declared
    // arrays) are its own: they count against its memory.
    TscRunScope scope(Run());
    // Only bad_alloc becomes an error message; any other exception leaves Compile, such as an
    // unknown SyntaxType from SelectGrammar.
    try {
        TscILParser parser(*this);
        parser.SelectGrammar(syntaxType_);
        std::string joined;
        // BuildProgram runs only when the intermediate form was built.
        if (parser.BuildIntermediate(JoinedLines(Text(), joined))) BuildProgram(parser, *this);
    } catch (const std::bad_alloc&) {
        ErrorMessage = "Out of memory";
    }
    // Success means no error message was set; ErrorPosition is cleared only then, so after a
    // failure it keeps its value.
    const bool ok = ErrorMessage.empty();
    if (ok) ErrorPosition.clear();
    return ok;
}

void TscScript::Execute() {
    ChooseRunLineSink();
    RunGuard guard(Run());
    // Clears the flags on every way out, exceptions included, so a break or exit flag left by this
    // run cannot reach the next.
    struct ResetFlags {
        TscFlowFlags& flags;
        ~ResetFlags() { flags = 0; }
    } reset{FlowFlags};
    // A flag a previous run left (a stray break) must not stop this one.
    FlowFlags = 0;
    try {
        MainList().Execute();
    } catch (const std::bad_alloc&) {
        // Lets the host see a runtime exception, EOutOfMemory, rather than bad_alloc.
        RaiseOutOfMemory();
    }
}

Variant TscScript::CallScriptFunction(std::string_view name, const Variant& params) {
    // Only this script's own table is searched, not the parent chain.
    TscCustomVariable* item = FindLocal(name);
    if (item == nullptr || item->ItemClass() != TscItemClass::Proc) return Variant::Null();
    auto& proc = static_cast<TscProcVariable&>(*item);

    // Counted in 64 bits so extreme bounds cannot overflow: an array with bounds 2..4 gives low 2
    // and count 3. A single value gives 1, and Empty or Null give 0.
    int32_t low = 0;
    int64_t count = 0;
    if (params.IsArray()) {
        if (params.ArrayDimCount() != 1)
            throw runtime::EVariantBadIndexError("Variant array index out of bounds");
        low = params.ArrayLowBound(1);
        count = int64_t{params.ArrayHighBound(1)} - low + 1;
    } else if (!params.IsEmpty() && !params.IsNull()) {
        count = 1;
    }
    // The count is checked before the run guard, so a wrong count starts no run.
    if (count < proc.RequiredParamCount())
        throw EScriptError(std::string(MessageText(Msg::NotEnoughParameters)));
    if (count > proc.ParamCount())
        throw EScriptError(std::string(MessageText(Msg::TooManyParameters)));

    ChooseRunLineSink();
    RunGuard guard(Run());
    // A host callback may call a function that is running: its frame waits.
    std::optional<FrameSave> frame;
    // The procedure is already running, so a host callback is calling it again: FrameSave keeps
    // the values of the running call until this one ends.
    if (proc.IsRunning) frame.emplace(proc, Run());
    try {
        // Parameter i takes element low + i. With bounds 2..4 and five parameters, parameters 0 to
        // 2 take elements 2, 3 and 4, and parameters 3 and 4 take their DefValue.
        for (int i = 0; i < proc.ParamCount(); ++i) {
            TscParamItem& param = *proc.GetParam(i);
            if (i >= count)
                param.SetValue(param.DefValue);
            else if (params.IsArray())
                param.SetValue(params.GetElement({low + i}));
            else
                param.SetValue(params);
        }
        return proc.GetValue();
    } catch (const std::bad_alloc&) {
        RaiseOutOfMemory();
    }
}

// A name found anywhere up the chain is set where it lives; otherwise a Variant variable is
// declared in this script.
void TscScript::SetVariableValue(std::string_view name, const Variant& value) {
    if (TscCustomVariable* item = Find(name))
        item->SetValue(value);
    else
        DeclareVariable(name, "Variant", value);
}

void TscScript::SetStepLimit(uint64_t limit) {
    // Read only when a budget is computed, as at the start of the next outermost run.
    Run().stepLimit = limit;
}

// Zeroes the nesting depth, pause depth and saved frames, so the next run counts as outermost;
// LeaveOuterRun drops this run's run scope and memory account on the thread.
void TscScript::AbandonRun() noexcept {
    TscRunState& run = Run();
    run.depth = 0;
    run.pauseDepth = 0;
    run.savedTop = 0;
    run.LeaveOuterRun();
    FlowFlags = 0;
}

void TscScript::SetTimeLimit(uint64_t ms) {
    Run().timeLimit = ms;
}

void TscScript::SetMemoryLimit(size_t bytes) {
    Run().SetMemoryLimit(bytes);
}

void TscScript::Stop() {
    // The flag is set before the budget is zeroed: RestartSteps reads the flag after storing a
    // budget, so a run starting at the same time still ends with no budget. CountSteps sees steps
    // above 0 and calls BudgetReached at the next step.
    Run().stopped = true;
    Run().stepBudget = 0;
}

void TscScript::ChargeCompiled(size_t bytes) {
    // Made while the compile's run scope makes the program's account current.
    if (!compiled_) compiled_ = std::make_unique<TransientCharge>();
    compiled_->Add(bytes);
}

bool TscScript::GetUnitText(const std::string& unitName, std::string& unitText) {
    // True means only that a handler was asked, not that it filled in a text.
    if (!OnGetUnit) return false;
    OnGetUnit(this, unitName, unitText);
    return true;
}

bool TscScript::GetILUnitText(const std::string& unitName, std::string& unitText) {
    if (!OnGetILUnit) return false;
    OnGetILUnit(this, unitName, unitText);
    return true;
}

// ---- registration ------------------------------------------------------------------------

TscClassVariable* TscScript::DeclareClass(const runtime::TClassInfo& aClass,
                                          std::string_view ancestor) {
    // Answers nullptr when the name is known anywhere up the chain.
    if (Find(aClass.Name()) != nullptr) return nullptr;
    auto created = std::make_unique<TscClassVariable>(&aClass, std::string(ancestor));
    created->Script = this;
    auto& added = Add(aClass.Name(), std::move(created));
    // The new class inherits its ancestor's default property when the ancestor is a known class
    // variable.
    if (const TscClassVariable* parent = FindClassVariable(ancestor))
        added.DefaultProperty = parent->DefaultProperty;
    return &added;
}

void TscScript::DeclareConst(std::string_view name, std::string_view typeName,
                             const Variant& value) {
    if (Find(name) != nullptr) return;
    auto item = std::make_unique<TscVariable>(std::string(name), std::string(typeName),
                                              TypeKindByName(typeName, *this));
    item->Value = value;
    item->ReadOnly = true;
    item->IsConstant = true;
    AddItem(std::string(name), std::move(item));
}

void TscScript::DeclareVariable(std::string_view name, std::string_view typeName,
                                const Variant& value) {
    if (Find(name) != nullptr) return;
    auto item = std::make_unique<TscVariable>(std::string(name), std::string(typeName),
                                              TypeKindByName(typeName, *this));
    item->Value = value;
    AddItem(std::string(name), std::move(item));
}

void TscScript::DeclareObject(std::string_view name, runtime::TObject* object) {
    // A null object is declared as TObject, holding the handle of null.
    DeclareVariable(name, object != nullptr ? object->ClassName() : std::string("TObject"),
                    Variant(runtime::HandleOf(object)));
}

void TscScript::DeclareType(std::string_view typeName, TscTypeKind kind) {
    if (Find(typeName) != nullptr) return;
    AddItem(std::string(typeName),
            std::make_unique<TscTypeVariable>(std::string(typeName), std::string(), kind));
}

// Adds the type name itself as a constant, then each trimmed comma-separated name. "a, b, c" gives
// 0, 1, 2, or 1, 2, 4 as a set. Each value is a 32-bit integer while it fits, else 64-bit. Names
// are not checked against existing ones.
void TscScript::DeclareEnumValues(std::string_view typeName, std::string_view names, bool asSet) {
    auto type =
        std::make_unique<TscVariable>(std::string(typeName), std::string(typeName), fskEnum);
    type->IsConstant = true;
    AddItem(std::string(typeName), std::move(type));
    runtime::TStringList elements;
    elements.SetCommaText(names);
    int64_t value = asSet ? 1 : 0;
    for (int i = 0; i < elements.Count(); ++i) {
        const std::string name = runtime::Trim(elements.Strings(i));
        auto element = std::make_unique<TscVariable>(name, std::string(typeName), fskEnum);
        element->Value = value == static_cast<int32_t>(value) ? Variant(static_cast<int32_t>(value))
                                                              : Variant(value);
        element->ReadOnly = true;
        element->IsConstant = true;
        AddItem(name, std::move(element));
        value = asSet ? value * 2 : value + 1;
    }
}

void TscScript::DeclareEnum(std::string_view typeName, std::string_view names) {
    DeclareEnumValues(typeName, names, false);
}

void TscScript::DeclareEnumSet(std::string_view typeName, std::string_view names) {
    DeclareEnumValues(typeName, names, true);
}

void TscScript::DeclareComponent(runtime::TComponent& component) {
    TscClassVariable* declared = FindClassVariable(component.ClassName());
    // Only a known class, or a descendant of a form or data module, declared below TForm or
    // TDataModule, gets its owned components declared; anything else returns before the component
    // itself is declared.
    if (declared == nullptr) {
        if (ClassNamed(component, {"TCustomForm", "TForm"}))
            declared = DeclareClass(component.ClassInfo(), "TForm");
        else if (ClassNamed(component, {"TDataModule"}))
            declared = DeclareClass(component.ClassInfo(), "TDataModule");
        if (declared == nullptr) return;
    }
    for (int i = 0; i < component.ComponentCount(); ++i) {
        runtime::TComponent& owned = *component.Components(i);
        // Each owned component's class is declared first, so the class variable can describe it.
        DeclareComponentClass(*this, owned.ClassInfo());
        declared->DeclareComponent(owned);
    }
    DeclareObject(component.Name(), &component);
}

void TscScript::DeclareForm(runtime::TComponent& form) {
    DeclareComponent(form);
}

TscMethodHelper& TscScript::DeclareMethodEx(std::string_view syntax, TscMethodCallExEvent callEvent,
                                            std::string_view category,
                                            std::string_view description) {
    // The helper takes its name from the parsed syntax; the description defaults to that name, and
    // Add never checks Find, so the new entry shadows existing ones.
    auto helper = std::make_unique<TscMethodHelper>(syntax, *this);
    helper->OnCallEx = std::move(callEvent);
    helper->Description = description.empty() ? helper->Name : std::string(description);
    helper->Category = category;
    const std::string name = helper->Name;
    return Add(name, std::move(helper));
}

TscMethodHelper& TscScript::DeclareMethod(std::string_view syntax, TscMethodCallEvent callEvent,
                                          std::string_view category, std::string_view description) {
    auto helper = std::make_unique<TscMethodHelper>(syntax, *this);
    helper->OnCall = std::move(callEvent);
    helper->Description = description.empty() ? helper->Name : std::string(description);
    helper->Category = category;
    const std::string name = helper->Name;
    return Add(name, std::move(helper));
}

// ---- modules --------------------------------------------------------------------------------

namespace {

// The module classes and GlobalScript, guarded by the mutex. It is recursive, so a module's
// constructor may call back into the registration functions on the same thread.
struct Engine {
    std::recursive_mutex mutex;
    std::vector<TscModuleClass> modules;
    std::unique_ptr<TscScript> global;
    bool shutDown = false;
};

// The engine-wide state: the module list and GlobalScript. Never destroyed
// by static destruction; shutdown() frees what it holds.
Engine& TheEngine() {
    // Allocated once and never deleted, so it stays usable while other statics are destroyed.
    static Engine* engine = new Engine;
    return *engine;
}

}  // namespace

const std::vector<TscModuleClass>& ModuleClassList() {
    return TheEngine().modules;
}

void RegisterModuleClass(TscModuleClass moduleClass) {
    Engine& engine = TheEngine();
    std::lock_guard lock(engine.mutex);
    // Ignored after shutdown; a class already listed is not added again.
    if (engine.shutDown) return;
    if (std::find(engine.modules.begin(), engine.modules.end(), moduleClass) ==
        engine.modules.end())
        engine.modules.push_back(moduleClass);
}

void UnregisterModuleClass(TscModuleClass moduleClass) {
    Engine& engine = TheEngine();
    std::lock_guard lock(engine.mutex);
    engine.modules.erase(std::remove(engine.modules.begin(), engine.modules.end(), moduleClass),
                         engine.modules.end());
}

void TscScript::LoadModules() {
    if (modulesLoaded_) return;
    // Iterates a copy, so changes to the engine list while modules are constructed do not affect
    // this load.
    const std::vector<TscModuleClass> classes = ModuleClassList();
    // The guard resets LoadingTag to 0 even when a constructor throws; modulesLoaded_ then stays
    // false.
    struct Loading {
        int32_t& tag;
        ~Loading() { tag = 0; }
    } loading{LoadingTag};
    LoadingTag = 1;
    for (TscModuleClass moduleClass : classes) AddItem(std::string(), moduleClass(*this));
    modulesLoaded_ = true;
}

void TscScript::UnloadModules() {
    if (!modulesLoaded_) return;
    // Keeps everything except the modules and ModuleTag 1 items.
    RemoveEntries([this](const Entry& entry) {
        return !(IsModule(*entry.object) || (entry.item != nullptr && entry.item->ModuleTag == 1));
    });
    modulesLoaded_ = false;
}

TscScript* GlobalScript() {
    Engine& engine = TheEngine();
    std::lock_guard lock(engine.mutex);
    // Made and loaded under the lock, so two threads never make two global scripts; after shutdown
    // it is never made again.
    if (engine.global == nullptr && !engine.shutDown) {
        engine.global = std::make_unique<TscScript>(nullptr);
        engine.global->LoadModules();
    }
    return engine.global.get();
}

namespace detail {

// shutDown is set under the lock, so GlobalScript returns nullptr from then on. The script is
// destroyed after the lock is released, and the module list is cleared only after the script's
// modules are freed.
void ShutdownGlobalScript() {
    Engine& engine = TheEngine();
    std::unique_ptr<TscScript> global;
    {
        std::lock_guard lock(engine.mutex);
        engine.shutDown = true;
        global = std::move(engine.global);
    }
    global.reset();
    std::lock_guard lock(engine.mutex);
    engine.modules.clear();
}

}  // namespace detail

}  // namespace script
