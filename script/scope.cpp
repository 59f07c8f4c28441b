/*
 * Keeps a script scope's table of named items and the state of the run that executes it. Entries
 * are stored in insertion order, and an open-addressed hash index maps each name to its latest
 * entry; names that differ only in ASCII case hash alike. Lookups walk the chain of parent scopes,
 * and a by-name order is built only when asked for. The run state counts steps, run time net of
 * pauses and memory against limits, raising script exceptions when a limit is crossed. A
 * thread-local pointer, set and restored by TscRunScope, names the current run.
 */
#include "script/scope.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "runtime/handles.h"
#include "runtime/strings.h"
#include "script/items.h"
#include "script/stack_guard.h"
#include "script/statements.h"

namespace script {

namespace {

// Clearing bit 5 of every byte maps each ASCII letter's cases to one value
// (and some other characters together, which only makes collisions): names
// equal but for case hash alike, eight characters at a time.
constexpr uint64_t kCaseBits = 0xDFDFDFDFDFDFDFDFull;

uint64_t Mixed(uint64_t hash, uint64_t word) {
    // Masks out the case bits, multiplies by a fixed constant, then shifts the high bits down so
    // they reach the low bits that the slot mask keeps.
    hash = (hash ^ (word & kCaseBits)) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

// Names equal but for ASCII case hash alike.
uint32_t NameHash(std::string_view name) {
    // Seeding with the length keeps "a" apart from "a" followed by a zero byte, since both pad
    // their tail with zeros.
    uint64_t hash = name.size();
    const char* p = name.data();
    size_t left = name.size();
    for (; left >= 8; p += 8, left -= 8) {
        uint64_t word;
        // memcpy allows unaligned reads; the result depends on byte order, but hashes are only
        // compared within one process.
        std::memcpy(&word, p, sizeof word);
        hash = Mixed(hash, word);
    }
    if (left > 0) {
        uint64_t word = 0;
        // Leftover bytes fill the word from the low end; for example, 3 bytes occupy bits 0–23.
        for (size_t i = 0; i < left; ++i)
            word |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
        hash = Mixed(hash, word);
    }
    // Folds 64 bits into the 32 bits stored per slot.
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// The smallest name index, in slots.
constexpr size_t kMinNameSlots = 8;

}  // namespace

namespace {

// While this is null, RunClockNow falls back to steady_clock milliseconds.
std::atomic<TscRunClock> runClock{nullptr};

}  // namespace

uint64_t RunClockNow() {
    if (const TscRunClock clock = runClock.load(std::memory_order_relaxed)) return clock();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void SetRunClock(TscRunClock clock) {
    runClock = clock;
}

uint64_t TscRunState::RunTime() const {
    const uint64_t now = RunClockNow();
    // An open pause counts up to now. Example: runStart 100, now 500, pausedTime 50, pauseStart
    // 450 gives paused 100, total 400, run time 300.
    const uint64_t paused = pausedTime + (pauseDepth > 0 ? now - pauseStart : 0);
    const uint64_t total = now - runStart;
    // Gives 0 rather than wrapping when paused time is not below total.
    return total > paused ? total - paused : 0;
}

void TscRunState::BudgetReached() {
    // A zero step or time limit means no limit; a stop is reported before either limit.
    if (stopped.load()) throw EScriptStopped();
    if (stepLimit != 0 && steps > stepLimit) throw EScriptStepLimit();
    if (timeLimit != 0 && RunTime() > timeLimit) throw EScriptTimeLimit();
    uint64_t spent = stepBudget.load();
    // The compare-exchange replaces the budget only if no other write came since the load, so a
    // concurrent write is not overwritten.
    stepBudget.compare_exchange_strong(spent, NextBudget());
    // A Stop that came meanwhile keeps the budget at none.
    if (stopped.load()) stepBudget.store(0);
}

TscRunClockPause::TscRunClockPause() noexcept : run_(CurrentRun()) {
    // Pauses nest: only the outermost records its start, and the destructor adds the paused span
    // only when the last one closes.
    if (run_ != nullptr && run_->pauseDepth++ == 0) run_->pauseStart = RunClockNow();
}

TscRunClockPause::~TscRunClockPause() {
    if (run_ != nullptr && --run_->pauseDepth == 0)
        run_->pausedTime += RunClockNow() - run_->pauseStart;
}

void TscRunState::StepBudgetSpent() const {
    if (stopped.load()) throw EScriptStopped();
    throw EScriptStepLimit();
}

// ---- run state -------------------------------------------------------------------------

namespace {

thread_local TscRunState* tCurrentRun = nullptr;

}  // namespace

TscRunState::~TscRunState() {
    // memory_ exists only if Memory() was called; the callback is cleared before Release because
    // it holds this object's address.
    if (memory_ == nullptr) return;
    memory_->SetProgressCheck(nullptr, nullptr);
    memory_->Release();
}

void TscRunState::ChargeWork(uint64_t bytes) {
    pendingWork += bytes;
    // If pendingWork reaches 2.5 times kWorkBytesPerStep, two steps are counted and the half stays
    // pending for the next charge.
    if (pendingWork >= kWorkBytesPerStep) {
        const uint64_t count = pendingWork / kWorkBytesPerStep;
        pendingWork %= kWorkBytesPerStep;
        CountSteps(count);
    }
    // Checked even when no step was counted, so small charges still notice a stop.
    if (stopped.load(std::memory_order_relaxed)) StepBudgetSpent();
}

void TscRunState::EnterOuterRun() {
    // The outer scope is made last, after the stack limit and step count are reset.
    stackLimit = StackLimit();
    RestartSteps();
    outerScope_.emplace(*this);
}

runtime::VariantMemoryAccount& TscRunState::Memory() {
    if (memory_ == nullptr) {
        memory_ = runtime::VariantMemoryAccount::Create(memoryLimit_);
        // A long copy or fill of a stopped run ends between its pieces.
        memory_->SetProgressCheck(
            [](void* context) {
                const auto& run = *static_cast<const TscRunState*>(context);
                // Only raises while depth is positive; outside that, a stopped run does not cut
                // copies short.
                if (run.depth > 0 && run.stopped.load(std::memory_order_relaxed))
                    run.StepBudgetSpent();
            },
            this);
    }
    return *memory_;
}

void TscRunState::FreeMadeObjects() {
    if (memory_ != nullptr) runtime::FreeScriptObjectsCharged(*memory_);
}

void TscRunState::SetMemoryLimit(size_t bytes) {
    memoryLimit_ = bytes;
    if (memory_ != nullptr) memory_->SetLimit(bytes);
}

TscRunState* CurrentRun() noexcept {
    return tCurrentRun;
}

// Saving the previous run lets scopes nest on one thread; the memory account is created here if it
// was not already.
TscRunScope::TscRunScope(TscRunState& run) : previous_(tCurrentRun), memory_(&run.Memory()) {
    tCurrentRun = &run;
}

TscRunScope::~TscRunScope() {
    tCurrentRun = previous_;
}

TscScope::TscScope()
    : mainList_(std::make_unique<TscStatement>(*this, std::string(), std::string())),
      ownRun_(std::make_unique<TscRunState>()),
      run_(ownRun_.get()) {}

TscScope::TscScope(TscRunState& shared)
    : mainList_(std::make_unique<TscStatement>(*this, std::string(), std::string())),
      run_(&shared) {}

TscScope::~TscScope() {
    // Statements refer to the items; they go first. Then the entries, last
    // to first; what is not owned is only forgotten.
    mainList_.reset();
    while (!entries_.empty()) {
        Entry& entry = entries_.back();
        // Referenced items were wrapped without ownership, so the pointer is released instead of
        // deleted.
        if (!entry.owned) (void)entry.object.release();
        entries_.pop_back();
    }
}

// ---- the table -----------------------------------------------------------------------

// The slot of the name's latest entry, or the free slot where it goes.
void TscScope::Index(size_t at) {
    // Keeps the index at most half full. With 8 slots, a fourth name gives (3+1)*2 = 8, which is
    // allowed; a fifth gives 10 > 8, so the index grows to 16.
    if ((indexedNames_ + 1) * 2 > latest_.size()) GrowIndex();
    const std::string& name = entries_[at].name;
    const uint32_t hash = NameHash(name);
    const size_t mask = latest_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        NameSlot& probe = latest_[slot];
        if (probe.entry == kNoEntry) {
            probe = {hash, static_cast<uint32_t>(at)};
            ++indexedNames_;
            return;
        }
        // A repeated name moves its slot to the newer entry; the older entry stays in entries_ but
        // is shadowed.
        if (probe.hash == hash && runtime::SameText(entries_[probe.entry].name, name)) {
            probe.entry = static_cast<uint32_t>(at);
            return;
        }
    }
}

// Twice the slots, each name moved by the hash it keeps.
void TscScope::GrowIndex() {
    // Sizes stay powers of two (8, then doubling), which the masks rely on.
    std::vector<NameSlot> slots(std::max(kMinNameSlots, latest_.size() * 2));
    const size_t mask = slots.size() - 1;
    for (const NameSlot& moved : latest_) {
        if (moved.entry == kNoEntry) continue;
        size_t slot = moved.hash & mask;
        while (slots[slot].entry != kNoEntry) slot = (slot + 1) & mask;
        slots[slot] = moved;
    }
    latest_ = std::move(slots);
}

bool TscScope::FreeItem(const runtime::TObject& object) {
    const size_t before = entries_.size();
    RemoveEntries([&object](const Entry& entry) { return entry.object.get() != &object; });
    // True only if some entry held this object.
    return entries_.size() != before;
}

void TscScope::Reindex() {
    // Rebuilding in entry order leaves each name's slot on its last entry, as incremental indexing
    // does.
    latest_.clear();
    indexedNames_ = 0;
    for (size_t i = 0; i < entries_.size(); ++i) Index(i);
    ++tableVersion_;
}

runtime::TObject& TscScope::AddItem(std::string name, std::unique_ptr<runtime::TObject> object) {
    // Objects that are not TscCustomVariable are stored with a null item.
    auto* item = dynamic_cast<TscCustomVariable*>(object.get());
    runtime::TObject& added = *object;
    AddEntry(std::move(name), std::move(object), item);
    return added;
}

void TscScope::AddEntry(std::string name, std::unique_ptr<runtime::TObject> object,
                        TscCustomVariable* item) {
    if (item != nullptr) item->ModuleTag = LoadingTag;
    // Serials only increase, so they order same-named entries by age.
    entries_.push_back(Entry{std::move(name), std::move(object), item, true, nextSerial_++});
    Index(entries_.size() - 1);
    ++tableVersion_;
}

void TscScope::AddItemReference(std::string name, TscCustomVariable& item) {
    entries_.push_back(Entry{std::move(name), std::unique_ptr<runtime::TObject>(&item), &item,
                             false, nextSerial_++});
    Index(entries_.size() - 1);
    ++tableVersion_;
}

// The order by name is asked for rarely (listing a table); it is made when
// asked and kept while the table stays as it is.
void TscScope::SortedView() const {
    // The size check catches resizes that did not bump the version.
    if (sortedVersion_ == tableVersion_ && sorted_.size() == entries_.size()) return;
    sorted_.resize(entries_.size());
    for (size_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
    std::sort(sorted_.begin(), sorted_.end(), [this](size_t a, size_t b) {
        const int order = runtime::CompareText(entries_[a].name, entries_[b].name);
        if (order != 0) return order < 0;
        // Among equal names, the newest entry comes first.
        return entries_[a].serial > entries_[b].serial;
    });
    sortedVersion_ = tableVersion_;
}

runtime::TObject* TscScope::GetItem(int index) const {
    SortedView();
    return entries_[sorted_[static_cast<size_t>(index)]].object.get();
}

const std::string& TscScope::GetItemName(int index) const {
    SortedView();
    return entries_[sorted_[static_cast<size_t>(index)]].name;
}

TscCustomVariable* TscScope::FindLocal(std::string_view name) const {
    // Skips hashing for an empty table; FindHashed repeats the check because an empty latest_
    // would make the mask wrap.
    return indexedNames_ == 0 ? nullptr : FindHashed(name, NameHash(name));
}

TscCustomVariable* TscScope::FindHashed(std::string_view name, uint32_t hash) const {
    if (indexedNames_ == 0) return nullptr;
    const size_t mask = latest_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const NameSlot& probe = latest_[slot];
        // Slots are never cleared one at a time (Reindex rebuilds the index), so an empty slot
        // ends the probe.
        if (probe.entry == kNoEntry) return nullptr;
        if (probe.hash == hash) {
            const Entry& entry = entries_[probe.entry];
            // A match that holds no variable yields null, so Find goes on to the parent instead of
            // stopping there.
            if (runtime::SameText(entry.name, name)) return entry.item;
        }
    }
}

TscCustomVariable* TscScope::Find(std::string_view name) const {
    // Scopes form short chains; the cap only stops a script made its own
    // ancestor. The name is hashed once for all of them.
    const uint32_t hash = NameHash(name);
    int depth = 0;
    // Each step counts toward the cap of 256 scopes.
    for (const TscScope* scope = this; scope != nullptr && depth < 256;
         scope = scope->ParentScope(), ++depth)
        if (TscCustomVariable* item = scope->FindHashed(name, hash)) return item;
    return nullptr;
}

TscClassVariable* TscScope::FindClassVariable(std::string_view name) const {
    TscCustomVariable* item = Find(name);
    // The ItemClass tag is what justifies the static_cast.
    return item != nullptr && item->ItemClass() == TscItemClass::ClassVariable
               ? static_cast<TscClassVariable*>(item)
               : nullptr;
}

void TscScope::SetVariableValue(std::string_view name, const runtime::Variant& value) {
    if (TscCustomVariable* item = Find(name)) {
        item->SetValue(value);
        return;
    }
    // A name found nowhere in the chain becomes a new Variant variable in this scope, not in an
    // ancestor.
    auto variable = std::make_unique<TscVariable>(std::string(name), "Variant", fskVariant);
    variable->Value = value;
    AddItem(std::string(name), std::move(variable));
}

}  // namespace script
