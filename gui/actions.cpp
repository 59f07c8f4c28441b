/*
 * Actions are commands that controls bind to through links, so a caption, enabled state, hint or
 * handler set once on the action reaches every bound control. A TBasicAction keeps the links
 * registered with it in clients_. Setters push the new value to each link before storing it, then
 * Change notifies every link. A TContainedAction may sit in a TCustomActionList, which has the
 * first say on executing or updating it; then comes the action's own handler, then the
 * application's window. The list and its actions hold pointers to each other, and the destructors
 * on either side clear them.
 */
#include "gui/actions.h"

#include <algorithm>

#include "gui/application.h"
#include "gui/controls.h"
#include "gui/imagelist.h"
#include "runtime/properties.h"

namespace gui {

// ---- TBasicAction --------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TBasicAction, runtime::TComponent)
RUNTIME_FIELD(OnExecute);
RUNTIME_FIELD(OnUpdate);
RUNTIME_END_CLASS

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

TBasicAction::~TBasicAction() {
    // The links outlive the action only as empty links.
    for (TBasicActionLink* link : std::vector<TBasicActionLink*>(clients_)) link->action_ = nullptr;
    clients_.clear();
}

// Returns whether a handler ran; returning false when OnExecute is unset lets TContainedAction
// fall through to the application.
bool TBasicAction::Execute() {
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

// Links get the new handler before OnExecute is stored. The copy of clients_ keeps the loop valid
// if a link registers or unregisters during the call.
void TBasicAction::SetOnExecute(const TNotifyEvent& value) {
    const std::vector<TBasicActionLink*> clients = clients_;
    for (TBasicActionLink* client : clients)
        if (auto* link = dynamic_cast<TActionLink*>(client)) link->SetOnExecute(value);
    OnExecute = value;
    Change();
}

// Registering twice does nothing, so a link is in clients_ at most once and gets one Change per
// change.
void TBasicAction::RegisterChanges(TBasicActionLink* link) {
    if (std::find(clients_.begin(), clients_.end(), link) == clients_.end())
        clients_.push_back(link);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link) {
    clients_.erase(std::remove(clients_.begin(), clients_.end(), link), clients_.end());
}

void TBasicAction::Change() {
    // Loops over a copy, so links that register or unregister inside Change don't invalidate the
    // iteration.
    for (TBasicActionLink* link : std::vector<TBasicActionLink*>(clients_)) link->Change();
}

// ---- TContainedAction ----------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TContainedAction, TBasicAction)
RUNTIME_PROPERTY(Category, Category, SetCategory);
RUNTIME_END_CLASS

TContainedAction::TContainedAction(TComponent* owner) : TBasicAction(owner) {}

TContainedAction::~TContainedAction() {
    if (actionList_ != nullptr) actionList_->RemoveAction(this);
}

// RemoveAction clears actionList_ and AddAction sets it, so the action leaves the old list before
// joining the new one; a null list only removes it.
void TContainedAction::SetActionList(TCustomActionList* list) {
    if (actionList_ == list) return;
    if (actionList_ != nullptr) actionList_->RemoveAction(this);
    if (list != nullptr) list->AddAction(this);
}

// Position in the list's actions_, or -1 when the action is in no list.
int TContainedAction::Index() const {
    if (actionList_ == nullptr) return -1;
    const auto& actions = actionList_->actions_;
    return static_cast<int>(std::find(actions.begin(), actions.end(), this) - actions.begin());
}

TComponent* TContainedAction::GetParentComponent() const {
    return actionList_;
}

// A parent that is not an action list is ignored.
void TContainedAction::SetParentComponent(TComponent* parent) {
    if (auto* list = dynamic_cast<TCustomActionList*>(parent)) SetActionList(list);
}

namespace {

// What nothing else handled goes to the application's window, whose hooks
// may take it.
bool SendToApplication(UINT msg, TBasicAction* action) {
    // Handled means the window procedure returned nonzero; with no Application, the action counts
    // as unhandled.
    return Application != nullptr &&
           SendMessageW(Application->Handle(), msg, 0, reinterpret_cast<LPARAM>(action)) != 0;
}

}  // namespace

// The list's OnExecute, which claims the action through its handled flag, goes first; then the
// action's own OnExecute; then CM_ACTIONEXECUTE to the application. The first step that handles it
// ends the chain, and Update follows the same order with OnUpdate and CM_ACTIONUPDATE.
bool TContainedAction::Execute() {
    if (actionList_ != nullptr && actionList_->ExecuteAction(this)) return true;
    return TBasicAction::Execute() || SendToApplication(CM_ACTIONEXECUTE, this);
}

bool TContainedAction::Update() {
    if (actionList_ != nullptr && actionList_->UpdateAction(this)) return true;
    return TBasicAction::Update() || SendToApplication(CM_ACTIONUPDATE, this);
}

// ---- TCustomAction -------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TCustomAction, TContainedAction)
RUNTIME_PROPERTY(AutoCheck, AutoCheck, SetAutoCheck).Default(false);
RUNTIME_PROPERTY(Caption, Caption, SetCaption);
RUNTIME_PROPERTY(Checked, Checked, SetChecked).Default(false);
RUNTIME_PROPERTY(Enabled, Enabled, SetEnabled).Default(true);
RUNTIME_PROPERTY(GroupIndex, GroupIndex, SetGroupIndex).Default(0);
RUNTIME_PROPERTY(HelpContext, HelpContext, SetHelpContext).Default(0);
RUNTIME_PROPERTY(Hint, Hint, SetHint);
RUNTIME_PROPERTY(ImageIndex, ImageIndex, SetImageIndex).Default(-1);
RUNTIME_PROPERTY(ShortCut, ShortCut, SetShortCut).Default(TShortCut{0});
RUNTIME_PROPERTY(Visible, Visible, SetVisible).Default(true);
RUNTIME_END_CLASS

TCustomAction::TCustomAction(TComponent* owner) : TContainedAction(owner) {}

// Each setter tells the links first (they compare the client with the old
// value), then stores the value.
template <class T, class V, class Setter>
void TCustomAction::SetLinked(T& field, const V& value, Setter setter) {
    // An equal value sends nothing to the links and no Change.
    if (field == value) return;
    for (TActionLink* link : Links()) (link->*setter)(value);
    field = value;
    Change();
}

void TCustomAction::SetCaption(const std::string& value) {
    SetLinked(caption_, value, &TActionLink::SetCaption);
}
void TCustomAction::SetEnabled(bool value) {
    SetLinked(enabled_, value, &TActionLink::SetEnabled);
}
void TCustomAction::SetHint(const std::string& value) {
    SetLinked(hint_, value, &TActionLink::SetHint);
}
void TCustomAction::SetImageIndex(int32_t value) {
    SetLinked(imageIndex_, value, &TActionLink::SetImageIndex);
}
void TCustomAction::SetShortCut(TShortCut value) {
    SetLinked(shortCut_, value, &TActionLink::SetShortCut);
}
void TCustomAction::SetVisible(bool value) {
    SetLinked(visible_, value, &TActionLink::SetVisible);
}

void TCustomAction::SetHelpContext(int32_t value) {
    SetLinked(helpContext_, value, &TActionLink::SetHelpContext);
}
void TCustomAction::SetAutoCheck(bool value) {
    SetLinked(autoCheck_, value, &TActionLink::SetAutoCheck);
}

// OnHint may rewrite hint and may clear canShow; a hint is shown unless it does.
bool TCustomAction::DoHint(std::string& hint) {
    bool canShow = true;
    OnHint(hint, canShow);
    return canShow;
}

// Only TActionLink clients are returned, because a bare TBasicActionLink has none of the property
// setters.
std::vector<TActionLink*> TCustomAction::Links() const {
    std::vector<TActionLink*> links;
    for (TBasicActionLink* client : Clients())
        if (auto* link = dynamic_cast<TActionLink*>(client)) links.push_back(link);
    return links;
}

void TCustomAction::SetChecked(bool value) {
    if (checked_ == value) return;
    for (TActionLink* link : Links()) link->SetChecked(value);
    checked_ = value;
    // Checking one action of a group unchecks the others.
    if (value && groupIndex_ > 0 && ActionList() != nullptr) {
        // Each peer in the same group gets SetChecked(false); a peer that is already unchecked
        // returns at once, and an unchecking call never walks the group, so the recursion stops
        // one level down.
        for (int i = 0; i < ActionList()->ActionCount(); ++i) {
            auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
            if (other != nullptr && other != this && other->groupIndex_ == groupIndex_)
                other->SetChecked(false);
        }
    }
    Change();
}

// Re-applies a checked state under the new group: clearing checked_ and then calling
// SetChecked(true) unchecks the other members of the new group. For example, an action checked in
// group 1 that moves to group 2 unchecks whatever was checked in group 2.
void TCustomAction::SetGroupIndex(int32_t value) {
    if (groupIndex_ == value) return;
    groupIndex_ = value;
    if (checked_) {
        checked_ = false;
        SetChecked(true);
    }
}

// Update runs first, so an OnUpdate handler can disable the action before enabled_ is tested.
// AutoCheck toggles the checked state, except that a checked action with groupIndex_ > 0 stays
// checked, like a radio item. For example, in group 0 a checked action becomes unchecked; in group
// 3 it stays checked; an unchecked action in group 3 becomes checked and unchecks its peers.
bool TCustomAction::Execute() {
    Update();
    if (!enabled_) return false;
    if (autoCheck_ && !(checked_ && groupIndex_ > 0)) SetChecked(!checked_);
    return TContainedAction::Execute();
}

// ---- TCustomActionList ---------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TCustomActionList, runtime::TComponent)
RUNTIME_PROPERTY(Images, Images, SetImages);
RUNTIME_FIELD(OnExecute);
RUNTIME_FIELD(OnUpdate);
RUNTIME_END_CLASS

TCustomActionList::TCustomActionList(TComponent* owner) : TComponent(owner) {}

// Only clears the back-pointers, so the actions' destructors later skip RemoveAction; the actions
// themselves are not destroyed here.
TCustomActionList::~TCustomActionList() {
    for (TContainedAction* action : std::vector<TContainedAction*>(actions_))
        action->actionList_ = nullptr;
}

void TCustomActionList::AddAction(TContainedAction* action) {
    actions_.push_back(action);
    action->actionList_ = this;
    // The free notification lets Notification drop the action from actions_ when it is destroyed,
    // as a second route besides the action's own destructor.
    action->FreeNotification(this);
}

void TCustomActionList::RemoveAction(TContainedAction* action) {
    actions_.erase(std::remove(actions_.begin(), actions_.end(), action), actions_.end());
    action->actionList_ = nullptr;
}

void TCustomActionList::Notification(TComponent* component, runtime::TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != runtime::opRemove) return;
    // A destroyed image list clears images_, and a destroyed action is erased; any other component
    // matches nothing in actions_.
    if (component == images_) images_ = nullptr;
    actions_.erase(std::remove(actions_.begin(), actions_.end(), component), actions_.end());
}

void TCustomActionList::SetImages(TCustomImageList* value) {
    // Stops listening to the old image list first, so a later destruction of that list cannot
    // clear the new images_.
    if (images_ != nullptr) images_->RemoveFreeNotification(this);
    images_ = value;
    if (value != nullptr) value->FreeNotification(this);
}

// The result is true only when OnExecute sets the flag; TContainedAction::Execute stops there if
// it does.
bool TCustomActionList::ExecuteAction(TBasicAction* action) {
    bool handled = false;
    OnExecute(action, handled);
    return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action) {
    bool handled = false;
    OnUpdate(action, handled);
    return handled;
}

// Executes the first action with this shortcut that is enabled and visible after its Update, and
// reports the key as used even if Execute returned false. Matches that are disabled or hidden are
// passed over for later ones.
bool TCustomActionList::IsShortCut(TShortCut shortCut) {
    for (TContainedAction* action : std::vector<TContainedAction*>(actions_)) {
        auto* custom = dynamic_cast<TCustomAction*>(action);
        if (custom == nullptr || custom->ShortCut() != shortCut) continue;
        custom->Update();
        if (custom->Enabled() && custom->Visible()) {
            custom->Execute();
            return true;
        }
    }
    return false;
}

void TCustomActionList::UpdateActions() {
    // Loops over a copy, so actions added or removed during an Update don't invalidate the
    // iteration.
    for (TContainedAction* action : std::vector<TContainedAction*>(actions_)) action->Update();
}

void TCustomActionList::GetChildren(const runtime::TGetChildProc& proc, TComponent* root) {
    // Actions whose owner is a component other than root are left out.
    for (TContainedAction* action : std::vector<TContainedAction*>(actions_))
        if (action->Owner() == root) proc(*action);
}

RUNTIME_BEGIN_CLASS(TActionList, TCustomActionList)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TAction, TCustomAction)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(THintAction, TCustomAction)
RUNTIME_END_CLASS

bool IsActionExecute(const TNotifyEvent& handler, const TBasicAction* action) {
    // Handlers match when they have the same bound object and the same name; an unnamed handler
    // never matches.
    return action != nullptr && handler.Data() == action->OnExecute.Data() &&
           !handler.Name().empty() && handler.Name() == action->OnExecute.Name();
}

// ---- links ---------------------------------------------------------------------------------

TBasicActionLink::~TBasicActionLink() {
    // action_ is already null when the action's destructor ran first, so the link never
    // unregisters from a destroyed action.
    if (action_ != nullptr) action_->UnRegisterChanges(this);
}

// Moves the registration from the old action to the new one; setting the same action does nothing.
void TBasicActionLink::SetAction(TBasicAction* value) {
    if (action_ == value) return;
    if (action_ != nullptr) action_->UnRegisterChanges(this);
    action_ = value;
    if (value != nullptr) value->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent*) {
    return action_ != nullptr && action_->Execute();
}

bool TBasicActionLink::Update() {
    return action_ != nullptr && action_->Update();
}

void TBasicActionLink::Change() {}

TCustomAction* TActionLink::CustomAction() const {
    return dynamic_cast<TCustomAction*>(Action());
}

// Every property counts as linked whenever the action is a TCustomAction; OnExecute needs only
// some action.
bool TActionLink::IsAutoCheckLinked() const {
    return CustomAction() != nullptr;
}
bool TActionLink::IsCaptionLinked() const {
    return CustomAction() != nullptr;
}
bool TActionLink::IsHelpContextLinked() const {
    return CustomAction() != nullptr;
}
bool TActionLink::IsOnExecuteLinked() const {
    return Action() != nullptr;
}
bool TActionLink::IsCheckedLinked() const {
    return CustomAction() != nullptr;
}
bool TActionLink::IsEnabledLinked() const {
    return CustomAction() != nullptr;
}
bool TActionLink::IsHintLinked() const {
    return CustomAction() != nullptr;
}
bool TActionLink::IsImageIndexLinked() const {
    return CustomAction() != nullptr;
}
bool TActionLink::IsShortCutLinked() const {
    return CustomAction() != nullptr;
}
bool TActionLink::IsVisibleLinked() const {
    return CustomAction() != nullptr;
}

// ---- the control link ----------------------------------------------------------------------

TControlActionLink::TControlActionLink(TControl& control)
    : TActionLink(&control), control_(control) {}

bool TControlActionLink::IsCaptionLinked() const {
    // Linked only while the control's text still equals the action's caption, so a control given
    // other text keeps it. SetLinked calls the link before storing the value, so this compares
    // against the old caption.
    return TActionLink::IsCaptionLinked() && control_.Text() == CustomAction()->Caption();
}
bool TControlActionLink::IsHintLinked() const {
    return TActionLink::IsHintLinked() && control_.Hint() == CustomAction()->Hint();
}
void TControlActionLink::SetCaption(const std::string& value) {
    if (IsCaptionLinked()) control_.SetText(value);
}
// Enabled and visible always follow the action; only caption and hint check the control's current
// value.
void TControlActionLink::SetEnabled(bool value) {
    if (IsEnabledLinked()) control_.SetEnabled(value);
}
void TControlActionLink::SetHint(const std::string& value) {
    if (IsHintLinked()) control_.SetHint(value);
}
void TControlActionLink::SetVisible(bool value) {
    if (IsVisibleLinked()) control_.SetVisible(value);
}

}  // namespace gui
