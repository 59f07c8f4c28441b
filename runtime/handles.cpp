/*
 * Keeps one table of slots, shared by the whole process, that maps script handles to host objects
 * and records for each object who owns it, which memory account it is charged to and how much, and
 * which event handlers it attached to other objects. The free functions at the end forward to the
 * single THandleTable instance, which does its work on the slots under one mutex. An object gets a
 * slot through Register, RecordAttachment or Charge, and its index plus one is kept in the
 * object's handleSlot_. ~TObject calls Release to clear the slot, return the charge and reset the
 * handlers the object set. Deleting objects and running property setters both happen after the
 * mutex is dropped, since destruction comes back into Release, which takes the same mutex.
 */
#include "runtime/handles.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "runtime/component.h"
#include "runtime/exceptions.h"
#include "runtime/messages.h"
#include "runtime/properties.h"
#include "runtime/variant.h"

namespace runtime {

namespace {

// The low 20 bits allow 1048576 slots, and the 11 bits above them hold generations 1 to 2047, so
// every handle fits a positive 31-bit Integer.
constexpr int kSlotBits = 20;
constexpr uint32_t kMaxSlots = uint32_t{1} << kSlotBits;
// (1 << 11) - 1 = 2047: a slot that reaches this generation is not put back on the free list.
constexpr uint32_t kMaxGeneration = (uint32_t{1} << (31 - kSlotBits)) - 1;

// Generation 3 and slot 5 give (3 << 20) | 5 = 3145733. A registered slot's generation is at least
// 1, so the result is never 0, the nil handle.
TObjectHandle Encode(uint32_t index, uint32_t generation) {
    return static_cast<TObjectHandle>((generation << kSlotBits) | index);
}

}  // namespace

// The table of objects that have a handle. Never destroyed, so objects that
// outlive the end of main can still release their handle.
class THandleTable {
  public:
    // Made on first use; a function-local static is initialized once, even when threads reach it
    // together.
    static THandleTable& Instance() {
        static THandleTable* table = new THandleTable;
        return *table;
    }

    TObjectHandle Register(TObject& object, bool scriptOwned) {
        std::lock_guard lock(mutex_);
        return RegisterLocked(object, scriptOwned);
    }

    // A nil handle is answered without taking the lock. Any other handle must name a live slot of
    // the matching generation, or SlotOf raises EInvalidCast.
    TObject* Resolve(int64_t handle) {
        if (handle == kNilHandle) return nullptr;
        std::lock_guard lock(mutex_);
        return SlotOf(handle).object;
    }

    void Free(int64_t handle) {
        TObject* object;
        {
            std::lock_guard lock(mutex_);
            if (handle == kNilHandle) return;
            Slot& slot = SlotOf(handle);
            if (!slot.scriptOwned)
                throw EInvalidOperation("Cannot free " + slot.object->ClassName() +
                                        ": the object is owned by the host");
            object = slot.object;
        }
        // Deleted after the lock is dropped, because ~TObject calls Release, which takes the same
        // non-recursive mutex and would deadlock under it; the slot is cleared there, not here.
        delete object;
    }

    // Ownership passes by turning scriptOwned off. The slot and handle stay, so the script still
    // reaches the object, but Free refuses it from then on.
    std::unique_ptr<TObject> Take(int64_t handle) {
        std::lock_guard lock(mutex_);
        if (handle == kNilHandle) return nullptr;
        Slot& slot = SlotOf(handle);
        if (!slot.scriptOwned)
            throw EInvalidOperation("The host owns " + slot.object->ClassName() + " already");
        auto* component = dynamic_cast<TComponent*>(slot.object);
        if (component != nullptr && component->Owner() != nullptr)
            throw EInvalidOperation("Component " + component->Name() + " is owned by " +
                                    component->Owner()->Name());
        slot.scriptOwned = false;
        return std::unique_ptr<TObject>(slot.object);
    }

    bool IsScriptOwned(const TObject& object) {
        std::lock_guard lock(mutex_);
        uint32_t slot = object.handleSlot_.load(std::memory_order_relaxed);
        return slot != 0 && slots_[slot - 1].scriptOwned;
    }

    // Both sides get a handle, kept as script-owned if they already were, because the record lives
    // on the holder's slot and names the target by handle. The holder's slot is looked up only
    // after both registrations, since registering the target may grow slots_ and move its
    // elements. Recording the same target and property twice adds nothing.
    void RecordAttachment(TObject& holder, TObject& target, const TPropInfo& prop) {
        std::lock_guard lock(mutex_);
        RegisterLocked(holder, false);
        const TObjectHandle targetHandle = RegisterLocked(target, false);
        auto& attachments =
            slots_[holder.handleSlot_.load(std::memory_order_relaxed) - 1].attachments;
        for (const Attachment& a : attachments)
            if (a.target == targetHandle && a.prop == &prop) return;
        attachments.push_back({targetHandle, &prop});
    }

    // Adds to the object's charge on the current account (see handles.h);
    // `taken`: the memory is held already.
    void Charge(TObject& object, size_t bytes, bool taken) {
        VariantMemoryAccount* current = VariantMemoryAccount::Current();
        // With no current account, or nothing to charge, the table is left untouched and the
        // object is not even registered.
        if (current == nullptr || bytes == 0) return;
        bool within = true;
        {
            std::lock_guard lock(mutex_);
            RegisterLocked(object, false);
            Slot& slot = slots_[object.handleSlot_.load(std::memory_order_relaxed) - 1];
            // An object charged elsewhere moves whole. With 100 bytes on account A and 50 charged
            // under B, B is charged 150, A gets its 100 back and loses the slot's reference, and
            // the slot ends at 150 on B.
            const bool moving = slot.account != current;
            const size_t charge = bytes + (moving ? slot.charged : 0);
            // A held charge is recorded even past the limit, and the throw waits until the lock is
            // released. A plain Charge that throws stops before the slot's account and charge are
            // changed.
            if (taken)
                within = current->ChargeTaken(charge);
            else
                current->Charge(charge);
            if (moving) {
                // The slot holds one reference to its account, taken here before the old account
                // is released by DischargeLocked.
                current->AddRef();
                DischargeLocked(slot);
                slot.account = current;
            }
            slot.charged += charge;
        }
        if (!within) throw EOutOfMemory("Out of memory");
    }

    void Refund(TObject& object, size_t bytes) noexcept {
        std::lock_guard lock(mutex_);
        const uint32_t slot = object.handleSlot_.load(std::memory_order_relaxed);
        // An object with no slot or no account has nothing to refund.
        if (slot == 0 || slots_[slot - 1].account == nullptr) return;
        Slot& s = slots_[slot - 1];
        // Capped at the charge: refunding 50 from an object charged 30 returns 30 and leaves 0.
        const size_t refund = std::min(bytes, s.charged);
        s.account->Refund(refund);
        s.charged -= refund;
    }

    size_t ChargeOf(const TObject& object) {
        std::lock_guard lock(mutex_);
        const uint32_t slot = object.handleSlot_.load(std::memory_order_relaxed);
        return slot != 0 ? slots_[slot - 1].charged : 0;
    }

    void Discharge(TObject& object) noexcept {
        std::lock_guard lock(mutex_);
        const uint32_t slot = object.handleSlot_.load(std::memory_order_relaxed);
        if (slot != 0) DischargeLocked(slots_[slot - 1]);
    }

    // The handles of the objects a script owns that are charged to
    // `account`, but components that have an owner.
    std::vector<TObjectHandle> ScriptObjectsCharged(const VariantMemoryAccount& account) {
        // Only handles are collected here. FreeScriptObjectsCharged frees them after the lock is
        // dropped, since each delete comes back into Release.
        std::vector<TObjectHandle> handles;
        std::lock_guard lock(mutex_);
        for (uint32_t i = 0; i < slots_.size(); ++i) {
            const Slot& slot = slots_[i];
            if (slot.object == nullptr || !slot.scriptOwned || slot.account != &account) continue;
            const auto* component = dynamic_cast<const TComponent*>(slot.object);
            if (component != nullptr && component->Owner() != nullptr) continue;
            handles.push_back(Encode(i, slot.generation));
        }
        return handles;
    }

    // The object is being destroyed: its handle and its charge die, and so
    // do the event handlers it attached to objects that are still alive.
    void Release(TObject& object) noexcept {
        std::vector<Attachment> attachments;
        {
            std::lock_guard lock(mutex_);
            // ~TObject calls this only when handleSlot_ is non-zero, so the index names this
            // object's slot.
            const uint32_t index = object.handleSlot_.load(std::memory_order_relaxed) - 1;
            Slot& slot = slots_[index];
            DischargeLocked(slot);
            // The attachments are moved out so the handlers can be cleared after unlocking, and
            // the property setters run with the mutex free.
            attachments.swap(slot.attachments);
            slot.object = nullptr;
            slot.scriptOwned = false;
            object.handleSlot_.store(0, std::memory_order_relaxed);
            // A slot at generation 2047 is retired by leaving it off the free list, so no later
            // object can get a handle equal to a stale one.
            if (slot.generation < kMaxGeneration) free_.push_back(index);
        }
        for (const Attachment& a : attachments) {
            try {
                // TryResolve gives nullptr for a target that is already gone instead of raising. A
                // handler is cleared only while it still points at the dying object, so one set
                // since by other code stays.
                TObject* target = TryResolve(a.target);
                if (target != nullptr && GetMethodProp(*target, *a.prop).Data() == &object)
                    SetMethodProp(*target, *a.prop, TMethod());
            } catch (...) {
                // A setter that fails while a holder dies cannot be reported
                // from a destructor; the handler stays as the setter left it.
            }
        }
    }

    // A slot, as much again for the room the slots' array keeps as it
    // grows by doubling, and a place in the list of free slots.
    static constexpr size_t BytesPerObject() { return 2 * sizeof(Slot) + sizeof(uint32_t); }

  private:
    struct Attachment {
        TObjectHandle target;
        const TPropInfo* prop;
    };
    struct Slot {
        TObject* object = nullptr;
        // Starts at 0 and is raised at each registration, so an object's first handle carries
        // generation 1 and a slot never used matches no handle.
        uint32_t generation = 0;
        bool scriptOwned = false;
        std::vector<Attachment> attachments;
        // The account the object's memory is charged to (one reference
        // held), and how much.
        VariantMemoryAccount* account = nullptr;
        size_t charged = 0;
    };

    // Refunds the whole charge and drops the slot's reference. A slot with no account is left
    // alone, so a second call does nothing.
    static void DischargeLocked(Slot& slot) noexcept {
        if (slot.account == nullptr) return;
        slot.account->Refund(slot.charged);
        slot.account->Release();
        slot.account = nullptr;
        slot.charged = 0;
    }

    TObjectHandle RegisterLocked(TObject& object, bool scriptOwned) {
        uint32_t current = object.handleSlot_.load(std::memory_order_relaxed);
        if (current != 0) {
            Slot& slot = slots_[current - 1];
            // Registering again never takes script ownership away: a later host-side registration
            // of a script object leaves it script-owned.
            slot.scriptOwned = slot.scriptOwned || scriptOwned;
            return Encode(current - 1, slot.generation);
        }
        uint32_t index;
        if (!free_.empty()) {
            index = free_.front();
            free_.pop_front();
        } else {
            // Past 1048576 slots no more handles are given out, and the object is left without
            // one.
            if (slots_.size() >= kMaxSlots) throw EOutOfMemory("Too many object handles");
            index = static_cast<uint32_t>(slots_.size());
            // emplace_back may reallocate and move every Slot, so any Slot reference taken before
            // a registration must be looked up again after it.
            slots_.emplace_back();
        }
        Slot& slot = slots_[index];
        ++slot.generation;
        slot.object = &object;
        slot.scriptOwned = scriptOwned;
        // Stored as the index plus one, so 0 in handleSlot_ means the object has no handle.
        object.handleSlot_.store(index + 1, std::memory_order_relaxed);
        return Encode(index, slot.generation);
    }

    // The live slot of a handle, or EInvalidCast.
    Slot& SlotOf(int64_t handle) {
        Slot* slot = FindSlot(handle);
        if (slot == nullptr) detail::RaiseInvalidCast();
        return *slot;
    }

    Slot* FindSlot(int64_t handle) {
        // The value is checked whole as an int64_t: 0, negatives and anything above INT32_MAX are
        // refused before any bits are cut away.
        if (handle <= 0 || handle > INT32_MAX) return nullptr;
        // For 3145733 this gives slot 5 and generation 3. The slot must exist, be live and be at
        // generation 3.
        const auto index = static_cast<uint32_t>(handle) & (kMaxSlots - 1);
        const auto generation = static_cast<uint32_t>(handle) >> kSlotBits;
        if (index >= slots_.size()) return nullptr;
        Slot& slot = slots_[index];
        if (slot.object == nullptr || slot.generation != generation) return nullptr;
        return &slot;
    }

    // Unlike SlotOf, this answers a dead or invalid handle with nullptr, which Release needs
    // because it must not throw.
    TObject* TryResolve(int64_t handle) {
        std::lock_guard lock(mutex_);
        Slot* slot = FindSlot(handle);
        return slot != nullptr ? slot->object : nullptr;
    }

    std::mutex mutex_;
    std::vector<Slot> slots_;
    // Freed slots are reused oldest first, so a slot's generation advances
    // as slowly as the table allows.
    std::deque<uint32_t> free_;
};

TObjectHandle HandleOf(TObject* object) {
    return object != nullptr ? THandleTable::Instance().Register(*object, false) : kNilHandle;
}

TObjectHandle AdoptScriptObject(std::unique_ptr<TObject> object) {
    if (object == nullptr) return kNilHandle;
    const TObjectHandle handle = THandleTable::Instance().Register(*object, true);
    // Released only after Register succeeds, so when the table is full the unique_ptr still
    // deletes the object.
    object.release();  // owned through the table now, freed by FreeScriptObject
    return handle;
}

TObjectHandle AdoptScriptComponent(TComponent& component) {
    // The component is registered as script-owned but not taken over, so its owner keeps it.
    return THandleTable::Instance().Register(component, true);
}

TObject* ObjectOfHandle(int64_t handle) {
    return THandleTable::Instance().Resolve(handle);
}

void FreeScriptObject(int64_t handle) {
    THandleTable::Instance().Free(handle);
}

std::unique_ptr<TObject> TakeScriptObject(int64_t handle) {
    return THandleTable::Instance().Take(handle);
}

bool IsScriptOwned(const TObject& object) {
    return THandleTable::Instance().IsScriptOwned(object);
}

void ChargeObject(TObject& object, size_t bytes) {
    THandleTable::Instance().Charge(object, bytes, false);
}

void ChargeObjectHeld(TObject& object, size_t bytes) {
    THandleTable::Instance().Charge(object, bytes, true);
}

void RefundObject(TObject& object, size_t bytes) noexcept {
    THandleTable::Instance().Refund(object, bytes);
}

size_t HandleBytesPerObject() {
    return THandleTable::BytesPerObject();
}

size_t ObjectCharge(const TObject& object) {
    return THandleTable::Instance().ChargeOf(object);
}

void DischargeObject(TObject& object) noexcept {
    THandleTable::Instance().Discharge(object);
}

void FreeScriptObjectsCharged(const VariantMemoryAccount& account) {
    // The handles are copied out first, and each one is freed while the table is unlocked.
    for (const TObjectHandle handle : THandleTable::Instance().ScriptObjectsCharged(account)) {
        try {
            FreeScriptObject(handle);
        } catch (const Exception&) {
            // Freed meanwhile with an object freed before it.
        }
    }
}

namespace detail {

void RaiseInvalidCast() {
    throw EInvalidCast(SInvalidCast);
}

void RecordEventAttachment(TObject& holder, TObject& target, const TPropInfo& prop) {
    THandleTable::Instance().RecordAttachment(holder, target, prop);
}

}  // namespace detail

TObject::~TObject() {
    // Only an object that ever got a handle has a slot to release.
    if (handleSlot_.load(std::memory_order_relaxed) != 0) THandleTable::Instance().Release(*this);
}

}  // namespace runtime
