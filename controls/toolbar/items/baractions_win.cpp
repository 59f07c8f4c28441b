/*
 * Connects bar items to the class library's actions and image lists. CreateActionLink makes a
 * TBarCustomItemActionLink only for basic actions. The link answers gui's per-property "is linked"
 * questions by asking the item. It turns each setter gui calls into a full snapshot of the
 * action's values with that one property replaced, and hands the snapshot to the item.
 * TBarImageListAdapter wraps one image list: for each item change link it owns a matching gui
 * change link, and it passes draws through to the list.
 */
#include "controls/toolbar/items/baractions_win.h"

#include "controls/toolbar/items/barpaint_win.h"
#include "runtime/strings.h"

namespace toolbar {

// Any other component, nullptr included, fails the cast and yields no link.
std::unique_ptr<IBarActionLink> TBarCustomItem::CreateActionLink(runtime::TComponent* action) {
    auto* basic = dynamic_cast<gui::TBasicAction*>(action);
    if (basic == nullptr) return nullptr;
    return std::make_unique<TBarCustomItemActionLink>(*this, basic);
}

TBarCustomItemActionLink::TBarCustomItemActionLink(TBarCustomItem& item, gui::TBasicAction* action)
    : gui::TActionLink(&item), item_(item) {
    SetAction(action);
}

// Without a custom action only OnExecute can be filled, and every other field keeps its
// TBarActionValues default; captions and hints are converted from the action's narrow strings to
// UTF-16.
TBarActionValues TBarCustomItemActionLink::Values() const {
    TBarActionValues v;
    if (gui::TCustomAction* a = CustomAction()) {
        v.AutoCheck = a->AutoCheck();
        v.Caption = runtime::AnsiToWide(a->Caption());
        v.Checked = a->Checked();
        v.Enabled = a->Enabled();
        v.HelpContext = a->HelpContext();
        v.Hint = runtime::AnsiToWide(a->Hint());
        v.ImageIndex = a->ImageIndex();
        v.ShortCut = a->ShortCut();
        v.Visible = a->Visible();
    }
    if (Action() != nullptr) v.OnExecute = Action()->OnExecute;
    return v;
}

// The explicit base-class calls skip this class's own Is...Linked overrides, which route to the
// item, so this returns gui's plain answer; a property outside the listed cases falls through to
// false.
bool TBarCustomItemActionLink::BaseLinked(TBarLinkedProperty property) const {
    switch (property) {
        case lpAutoCheck:
            return gui::TActionLink::IsAutoCheckLinked();
        case lpCaption:
            return gui::TActionLink::IsCaptionLinked();
        case lpChecked:
            return gui::TActionLink::IsCheckedLinked();
        case lpEnabled:
            return gui::TActionLink::IsEnabledLinked();
        case lpHelpContext:
            return gui::TActionLink::IsHelpContextLinked();
        case lpHint:
            return gui::TActionLink::IsHintLinked();
        case lpImageIndex:
            return gui::TActionLink::IsImageIndexLinked();
        case lpShortCut:
            return gui::TActionLink::IsShortCutLinked();
        case lpVisible:
            return gui::TActionLink::IsVisibleLinked();
        case lpOnExecute:
            return gui::TActionLink::IsOnExecuteLinked();
    }
    return false;
}

bool TBarCustomItemActionLink::IsOnExecute(const runtime::TNotifyEvent& handler) const {
    return gui::IsActionExecute(handler, Action());
}

bool TBarCustomItemActionLink::ExecuteAction(runtime::TComponent* target) {
    return gui::TActionLink::Execute(target);
}

void TBarCustomItemActionLink::UpdateAction() {
    gui::TActionLink::Update();
}

// With no custom action the hint is shown as it is; otherwise it goes through a narrow string so
// DoHint can edit it, is converted back, and DoHint's answer decides whether it shows.
bool TBarCustomItemActionLink::HintHook(std::u16string& hint) {
    gui::TCustomAction* action = CustomAction();
    if (action == nullptr) return true;
    std::string text = runtime::WideToAnsi(hint);
    const bool show = action->DoHint(text);
    hint = runtime::AnsiToWide(text);
    return show;
}

// Each of these overrides asks the item, which decides per property whether it still follows the
// action.
bool TBarCustomItemActionLink::IsAutoCheckLinked() const {
    return item_.IsActionLinked(lpAutoCheck);
}
bool TBarCustomItemActionLink::IsCaptionLinked() const {
    return item_.IsActionLinked(lpCaption);
}
bool TBarCustomItemActionLink::IsCheckedLinked() const {
    return item_.IsActionLinked(lpChecked);
}
bool TBarCustomItemActionLink::IsEnabledLinked() const {
    return item_.IsActionLinked(lpEnabled);
}
bool TBarCustomItemActionLink::IsHelpContextLinked() const {
    return item_.IsActionLinked(lpHelpContext);
}
bool TBarCustomItemActionLink::IsHintLinked() const {
    return item_.IsActionLinked(lpHint);
}
bool TBarCustomItemActionLink::IsImageIndexLinked() const {
    return item_.IsActionLinked(lpImageIndex);
}
bool TBarCustomItemActionLink::IsShortCutLinked() const {
    return item_.IsActionLinked(lpShortCut);
}
bool TBarCustomItemActionLink::IsVisibleLinked() const {
    return item_.IsActionLinked(lpVisible);
}
bool TBarCustomItemActionLink::IsOnExecuteLinked() const {
    return item_.IsActionLinked(lpOnExecute);
}

// The action is about to take a new value: the item follows when it still
// shows the old one.
template <typename Apply>
void TBarCustomItemActionLink::Changing(TBarLinkedProperty property, Apply apply) {
    // next is the action's values as Values() reads them now, with only the one property replaced;
    // the item gets the property and the whole set so it can compare against what it shows.
    TBarActionValues next = Values();
    apply(next);
    item_.ActionValueChanging(property, next);
}

void TBarCustomItemActionLink::SetAutoCheck(bool value) {
    Changing(lpAutoCheck, [&](TBarActionValues& v) { v.AutoCheck = value; });
}
void TBarCustomItemActionLink::SetCaption(const std::string& value) {
    Changing(lpCaption, [&](TBarActionValues& v) { v.Caption = runtime::AnsiToWide(value); });
}
void TBarCustomItemActionLink::SetChecked(bool value) {
    Changing(lpChecked, [&](TBarActionValues& v) { v.Checked = value; });
}
void TBarCustomItemActionLink::SetEnabled(bool value) {
    Changing(lpEnabled, [&](TBarActionValues& v) { v.Enabled = value; });
}
void TBarCustomItemActionLink::SetHelpContext(int32_t value) {
    Changing(lpHelpContext, [&](TBarActionValues& v) { v.HelpContext = value; });
}
void TBarCustomItemActionLink::SetHint(const std::string& value) {
    Changing(lpHint, [&](TBarActionValues& v) { v.Hint = runtime::AnsiToWide(value); });
}
void TBarCustomItemActionLink::SetImageIndex(int32_t value) {
    Changing(lpImageIndex, [&](TBarActionValues& v) { v.ImageIndex = value; });
}
void TBarCustomItemActionLink::SetShortCut(gui::TShortCut value) {
    Changing(lpShortCut, [&](TBarActionValues& v) { v.ShortCut = value; });
}
void TBarCustomItemActionLink::SetVisible(bool value) {
    Changing(lpVisible, [&](TBarActionValues& v) { v.Visible = value; });
}
void TBarCustomItemActionLink::SetOnExecute(const runtime::TNotifyEvent& value) {
    Changing(lpOnExecute, [&](TBarActionValues& v) { v.OnExecute = value; });
}

// The item is told only while this link's action is still the item's own action.
void TBarCustomItemActionLink::Change() {
    if (Action() == item_.Action()) item_.ActionChanged();
}

// ---- image lists -----------------------------------------------------------------------

std::unique_ptr<IBarImageList> AdaptBarImageList(runtime::TComponent* component) {
    auto* list = dynamic_cast<gui::TCustomImageList*>(component);
    if (list == nullptr) return nullptr;
    return std::make_unique<TBarImageListAdapter>(*list);
}

// The gui link owned by links_ calls the item's link on each list change and stays alive until
// UnRegisterChanges removes it.
void TBarImageListAdapter::RegisterChanges(TBarImageChangeLink* link) {
    auto made = std::make_unique<gui::TChangeLink>();
    made->OnChange = [link](runtime::TObject*) { link->Change(); };
    list_.RegisterChanges(made.get());
    links_[link] = std::move(made);
}

// An unknown link is ignored; otherwise the list drops the gui link before the map destroys it, so
// the list keeps no pointer to a freed link.
void TBarImageListAdapter::UnRegisterChanges(TBarImageChangeLink* link) {
    const auto it = links_.find(link);
    if (it == links_.end()) return;
    list_.UnRegisterChanges(it->second.get());
    links_.erase(it);
}

// Draws on the context's canvas, passing enabled on to the list unchanged.
void TBarImageListAdapter::Draw(TBarPaintContext& context, int x, int y, int index, bool enabled) {
    list_.Draw(context.Canvas, x, y, index, enabled);
}

}  // namespace toolbar
