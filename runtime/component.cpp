/*
 * Keeps a tree of components in which each owner holds its children through unique_ptrs in
 * components_, and each child keeps only a raw owner_ back-pointer. A child joins its owner in the
 * constructor or through InsertComponent, and leaves through RemoveComponent, DestroyComponents or
 * its own destructor. Each join or leave is passed down the owner's subtree as an opInsert or
 * opRemove Notification. FreeNotification links two components in both directions through
 * freeNotifies_, so that whichever is freed first tells the other. Names are checked by the
 * owner's ValidateRename before they are taken.
 */
#include "runtime/component.h"

#include <algorithm>

#include "runtime/exceptions.h"
#include "runtime/list.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace runtime {

namespace {

// ASCII only, so bytes of other code pages are never identifier characters.
bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

// Removes every occurrence of item, not just the first.
void Erase(std::vector<TComponent*>& list, TComponent* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

RUNTIME_BEGIN_CLASS(TComponent, TPersistent)
RUNTIME_PROPERTY(Name, Name, SetName).Stored(false);
RUNTIME_PROPERTY(Tag, Tag, SetTag).Default(0);
RUNTIME_END_CLASS

bool IsValidIdent(std::string_view name) {
    // "_a1" passes; "1a" and "" fail.
    if (name.empty() || !IsIdentStart(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(), IsIdentChar);
}

// From the push_back on, the owner's unique_ptr owns this object; a null owner leaves it unowned.
TComponent::TComponent(TComponent* owner) {
    if (owner == nullptr) return;
    // Room first, so that taking ownership of this half-made object cannot fail.
    owner->components_.reserve(owner->components_.size() + 1);
    owner->components_.push_back(std::unique_ptr<TComponent>(this));
    owner_ = owner;
    try {
        // If a notification throws, DetachFromOwner releases the owner's pointer instead of
        // deleting it, so the object whose construction is unwinding is not deleted a second time.
        owner->Notification(this, opInsert);
    } catch (...) {
        DetachFromOwner();
        throw;
    }
}

TComponent::~TComponent() {
    // Marks the whole subtree first, so descendants already carry csDestroying while the
    // notifications below run.
    Destroying();
    // Nothing may leave a destructor; a failing notification is dropped.
    try {
        while (!freeNotifies_.empty()) {
            // The partner is popped and its back-link erased before it is told, so neither side
            // keeps a link to a freed component.
            TComponent* other = freeNotifies_.back();
            freeNotifies_.pop_back();
            Erase(other->freeNotifies_, this);
            other->Notification(this, opRemove);
        }
        // Children are freed while this object still exists, before it leaves its own owner.
        DestroyComponents();
        if (owner_ != nullptr) {
            // owner_ is saved because DetachFromOwner clears it, and the owner is told only after
            // this object is gone from its list.
            TComponent* owner = owner_;
            DetachFromOwner();
            owner->Notification(this, opRemove);
        }
    } catch (...) {
        // On failure, the remaining children are cut loose and freed by clear(); with owner_ null,
        // their destructors do not try to detach.
        for (auto& component : components_) component->owner_ = nullptr;
        components_.clear();
        if (owner_ != nullptr) DetachFromOwner();
    }
}

void TComponent::SetName(std::string_view name) {
    // The comparison is exact, so a change of case only still goes through validation and
    // NameChanged.
    if (name_ == name) return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError("'" + std::string(name) + "' is not a valid component name");
    // An owned component is checked against its siblings by its owner; an unowned one calls its
    // own ValidateRename with nullptr, which the base ignores.
    if (owner_ != nullptr)
        owner_->ValidateRename(this, name_, name);
    else
        ValidateRename(nullptr, name_, name);
    name_ = name;
    NameChanged();
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount()) TList::Error(SListIndexError, index);
    return components_[static_cast<size_t>(index)].get();
}

int TComponent::ComponentIndex() const {
    // Linear search of the owner's list, so the result shifts when earlier siblings leave.
    if (owner_ == nullptr) return -1;
    const auto& list = owner_->components_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty()) return nullptr;
    // Returns the first match in insertion order.
    for (const auto& component : components_)
        if (SameText(component->name_, name)) return component.get();
    return nullptr;
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
    if (component == nullptr) return;
    if (component->owner_ != nullptr) {
        // The caller's pointer was never the owner: leave the component where it is.
        TComponent* owned = component.release();
        throw EComponentError("Component " + owned->name_ + " already has an owner");
    }
    // An empty current name makes any sibling with the same name a clash; on that throw the local
    // unique_ptr still holds the component and frees it.
    ValidateRename(component.get(), "", component->name_);
    TComponent* raw = component.get();
    components_.push_back(std::move(component));
    raw->owner_ = this;
    Notification(raw, opInsert);
}

std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent& component) {
    if (component.owner_ != this)
        throw EComponentError("Component " + component.name_ + " is not owned by " + name_);
    // owner_ == this implies the component is in the list, so the iterator found here is valid.
    auto it = std::find_if(components_.begin(), components_.end(),
                           [&](const auto& c) { return c.get() == &component; });
    std::unique_ptr<TComponent> removed = std::move(*it);
    components_.erase(it);
    // owner_ is cleared before notifying, so handlers already see the component as unowned.
    component.owner_ = nullptr;
    Notification(&component, opRemove);
    return removed;
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        // Popped before notifying, so the departing component is not among those told about
        // itself.
        std::unique_ptr<TComponent> component = std::move(components_.back());
        components_.pop_back();
        // With owner_ null, its destructor does not call DetachFromOwner on this list.
        component->owner_ = nullptr;
        // The remaining components hear of it while it still exists.
        Notification(component.get(), opRemove);
        component.reset();
    }
}

void TComponent::FreeNotification(TComponent* component) {
    // Self links are ignored, and each list holds a partner at most once.
    if (component == nullptr || component == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
    if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
        component->freeNotifies_.end())
        component->freeNotifies_.push_back(this);
    // The flag is set on this component only, not on the partner.
    SetState(csFreeNotification, true);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (component == nullptr) return;
    Erase(freeNotifies_, component);
    // Both directions are erased; one side may already be gone.
    Erase(component->freeNotifies_, this);
}

void TComponent::GetChildren(const TGetChildProc& proc, TComponent* root) {
    // Only the stream root lists these children; components with a parent are left for that parent
    // to list.
    if (root != this) return;
    for (const auto& component : components_)
        if (!component->HasParent()) proc(*component);
}

TComponent* TComponent::GetChildOwner() {
    return nullptr;
}

TComponent* TComponent::GetChildParent() {
    return this;
}

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::Loaded() {
    SetState(csLoading, false);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    // A component being removed or freed is dropped from the free-notification lists, so no
    // pointer to it is kept.
    if (operation == opRemove && component != nullptr) RemoveFreeNotification(component);
    // A component may leave while others are told: re-check the bound each time.
    for (int i = ComponentCount() - 1; i >= 0; --i)
        if (i < ComponentCount())
            components_[static_cast<size_t>(i)]->Notification(component, operation);
}

void TComponent::ValidateRename(TComponent* component, std::string_view curName,
                                std::string_view newName) {
    // Only renames of components owned here are checked, and a change of case alone is allowed; an
    // empty new name never clashes, because FindComponent returns nullptr for it.
    if (component != nullptr && !SameText(curName, newName) && component->owner_ == this &&
        FindComponent(newName) != nullptr)
        throw EComponentError("A component named " + std::string(newName) + " already exists");
}

void TComponent::Destroying() {
    // The guard makes repeated calls cheap and stops a second descent into the subtree.
    if (state_.Contains(csDestroying)) return;
    state_.Include(csDestroying);
    for (const auto& component : components_) component->Destroying();
}

// Precondition: owner_ is not null. The owner's unique_ptr is released so that the vector erase
// does not delete this object.
void TComponent::DetachFromOwner() {
    auto& list = owner_->components_;
    auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == this; });
    if (it != list.end()) {
        (void)it->release();
        list.erase(it);
    }
    owner_ = nullptr;
}

void TComponent::SetDesigning(bool value) {
    SetState(csDesigning, value);
    // Recursive, so the whole owned subtree follows this component into or out of design mode.
    for (const auto& component : components_) component->SetDesigning(value);
}

void TComponent::SetState(TComponentStateFlag flag, bool on) {
    if (on)
        state_.Include(flag);
    else
        state_.Exclude(flag);
}

}  // namespace runtime
