/*
 * Gives actions UTF-16 captions and hints, and makes their links carry them to controls. A wide
 * action finds or creates its TCustomActionHelper among its owned components. The helper's Set
 * stores the wide value and passes its ANSI form to the action's own setter, raising a setting
 * flag while that setter runs. Links told during that call get the new wide value through
 * NewCaptionForLink and NewHintForLink, while their linked test compares the control against the
 * old value that Read returns. UniActionLinkClassOf picks a control's Unicode link, and
 * UniTakeActionValues lays the wide texts over the library's 8-bit ones.
 */
#include "controls/unicode/uniactions_win.h"

#include <typeinfo>

#include "controls/unicode/unicontrols_win.h"
#include "controls/unicode/widecaption.h"
#include "gui/buttons.h"
#include "gui/comctrls.h"
#include "runtime/exceptions.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace controls::unicode {

// ---- TCustomActionHelper -----------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TCustomActionHelper, runtime::TComponent)
RUNTIME_END_CLASS

TCustomActionHelper::TCustomActionHelper(gui::TCustomAction& action)
    : runtime::TComponent(&action), action_(action) {}

std::u16string TCustomActionHelper::Read(TWideText& text, const std::string& current) {
    // The class library tells the links before it stores the 8-bit value:
    // while they are told, the caption they still show is the old one. The
    // 8-bit value cannot tell the phase: a value that differs only where
    // ANSI has no character has the same ANSI form as the old one.
    if (text.setting) return text.old;
    return SyncedWide(text.value, current);
}

void TCustomActionHelper::Set(TWideText& text, std::u16string_view value,
                              const std::string& current,
                              const std::function<void(const std::string&)>& setter) {
    // The old value is read before the flag goes up. Read afterwards, Read would return the
    // previous old value instead of the text the links show now.
    text.old = Read(text, current);
    text.setting = true;
    try {
        SyncedAssign(value, text.value, current, setter);
    } catch (...) {
        // The flag is lowered on failure too. Otherwise a throwing setter would leave Read
        // returning the old text and the links reading the new value for good.
        text.setting = false;
        throw;
    }
    text.setting = false;
}

void TCustomActionHelper::SetCaption(std::u16string_view value) {
    Set(caption_, value, action_.Caption(),
        [this](const std::string& s) { action_.SetCaption(s); });
}

void TCustomActionHelper::SetHint(std::u16string_view value) {
    Set(hint_, value, action_.Hint(), [this](const std::string& s) { action_.SetHint(s); });
}

TCustomActionHelper* WideActionHelper(const gui::TBasicAction* action) {
    // The const_cast is needed because WideTexts may create the helper. A null action, or one that
    // is not wide, gives nullptr from the dynamic_cast.
    auto* wide = dynamic_cast<IWideAction*>(const_cast<gui::TBasicAction*>(action));
    return wide != nullptr ? &wide->WideTexts() : nullptr;
}

namespace {

TCustomActionHelper& HelperOf(gui::TCustomAction& action) {
    // One helper per action: the first call creates it with the action as owner, so it is among
    // the action's components and later searches find it.
    for (int i = 0; i < action.ComponentCount(); ++i)
        if (auto* helper = dynamic_cast<TCustomActionHelper*>(action.Components(i))) return *helper;
    return *new TCustomActionHelper(action);
}

// A wide action assigned from another action or a control takes its wide
// texts (the class library's actions have nothing else to assign); false
// for any other source.
bool AssignWideTexts(gui::TCustomAction& action, const runtime::TPersistent* source,
                     bool withCaption) {
    TCustomActionHelper* helper = WideActionHelper(&action);
    if (const auto* other = dynamic_cast<const gui::TCustomAction*>(source)) {
        // A source action need not be wide: WideActionCaption then converts its 8-bit caption.
        if (withCaption) helper->SetCaption(WideActionCaption(*other));
        helper->SetHint(WideActionHint(*other));
    } else if (const auto* control = dynamic_cast<const gui::TControl*>(source)) {
        if (withCaption) helper->SetCaption(WideGetControlText(*control));
        helper->SetHint(WideGetControlHint(*control));
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::u16string WideActionCaption(const gui::TCustomAction& action) {
    if (TCustomActionHelper* helper = WideActionHelper(&action)) return helper->Caption();
    return runtime::AnsiToWide(action.Caption());
}

void SetWideActionCaption(gui::TCustomAction& action, std::u16string_view value) {
    if (TCustomActionHelper* helper = WideActionHelper(&action))
        helper->SetCaption(value);
    else
        action.SetCaption(runtime::WideToAnsi(value));
}

std::u16string WideActionHint(const gui::TCustomAction& action) {
    if (TCustomActionHelper* helper = WideActionHelper(&action)) return helper->Hint();
    return runtime::AnsiToWide(action.Hint());
}

void SetWideActionHint(gui::TCustomAction& action, std::u16string_view value) {
    if (TCustomActionHelper* helper = WideActionHelper(&action))
        helper->SetHint(value);
    else
        action.SetHint(runtime::WideToAnsi(value));
}

std::u16string NewCaptionForLink(const gui::TCustomAction& action, const std::string& value) {
    TCustomActionHelper* helper = WideActionHelper(&action);
    // Outside a wide set, as when the 8-bit Caption is assigned directly, the link gets the 8-bit
    // value converted.
    if (helper != nullptr && helper->SettingCaption()) return helper->NewCaption();
    return runtime::AnsiToWide(value);
}

std::u16string NewHintForLink(const gui::TCustomAction& action, const std::string& value) {
    TCustomActionHelper* helper = WideActionHelper(&action);
    if (helper != nullptr && helper->SettingHint()) return helper->NewHint();
    return runtime::AnsiToWide(value);
}

// ---- TUniAction, TUniHintAction ----------------------------------------------------------

RUNTIME_BEGIN_CLASS(TUniAction, gui::TAction)
RUNTIME_PROPERTY(Caption, WideCaption, SetWideCaption);
// Caption and Hint keep their usual property names but are read and written through the wide
// accessors.
RUNTIME_PROPERTY(Hint, WideHint, SetWideHint);
RUNTIME_END_CLASS

TCustomActionHelper& TUniAction::WideTexts() {
    return HelperOf(*this);
}

void TUniAction::DefineProperties(runtime::TFiler& filer) {
    gui::TAction::DefineProperties(filer);
    DefineWideProperties(filer, *this);
}

void TUniAction::Assign(const runtime::TPersistent* source) {
    if (!AssignWideTexts(*this, source, true)) gui::TAction::Assign(source);
}

RUNTIME_BEGIN_CLASS(TUniHintAction, gui::THintAction)
RUNTIME_PROPERTY(Hint, WideHint, SetWideHint);
RUNTIME_END_CLASS

TCustomActionHelper& TUniHintAction::WideTexts() {
    return HelperOf(*this);
}

void TUniHintAction::DefineProperties(runtime::TFiler& filer) {
    gui::THintAction::DefineProperties(filer);
    DefineWideProperties(filer, *this);
}

void TUniHintAction::Assign(const runtime::TPersistent* source) {
    if (!AssignWideTexts(*this, source, false)) gui::THintAction::Assign(source);
}

// ---- links -------------------------------------------------------------------------------

template <class Base>
bool TUniLink<Base>::IsCaptionLinked() const {
    // Besides the library's own test, the control must show exactly the action's wide caption.
    // During a wide set, WideActionCaption returns the old value, which is what the control still
    // shows.
    return Base::IsCaptionLinked() &&
           WideActionCaption(*this->CustomAction()) == WideGetControlText(this->control_);
}

template <class Base>
bool TUniLink<Base>::IsHintLinked() const {
    return Base::IsHintLinked() &&
           WideActionHint(*this->CustomAction()) == WideGetControlHint(this->control_);
}

template <class Base>
void TUniLink<Base>::SetCaption(const std::string& value) {
    if (IsCaptionLinked())
        WideSetControlText(this->control_, NewCaptionForLink(*this->CustomAction(), value));
}

template <class Base>
void TUniLink<Base>::SetHint(const std::string& value) {
    if (IsHintLinked())
        WideSetControlHint(this->control_, NewHintForLink(*this->CustomAction(), value));
}

// Explicit instantiations for the five client kinds, since the member definitions exist only in
// this file.
template class TUniLink<gui::TControlActionLink>;
template class TUniLink<gui::TWinControlActionLink>;
template class TUniLink<gui::TButtonActionLink>;
template class TUniLink<gui::TListViewActionLink>;
template class TUniLink<gui::TSpeedButtonActionLink>;

std::unique_ptr<gui::TControlActionLink> UniActionLinkClassOf(
    gui::TControl& control, std::unique_ptr<gui::TControlActionLink> inherited) {
    std::unique_ptr<gui::TControlActionLink> chosen;
    const std::type_info* base = nullptr;
    // Each call tests one client class, and once a link is chosen later calls do nothing. So the
    // order runs from the most specific client down to TControl, which every control fits, so base
    // is always set.
    const auto choose = [&]<class Client, class Link, class Base>() {
        if (chosen != nullptr || dynamic_cast<Client*>(&control) == nullptr) return;
        chosen = std::make_unique<Link>(control);
        base = &typeid(Base);
    };
    choose.operator()<gui::TListView, TUniListViewActionLink, gui::TListViewActionLink>();
    choose.operator()<gui::TSpeedButton, TUniSpeedButtonActionLink, gui::TSpeedButtonActionLink>();
    choose.operator()<gui::TButtonControl, TUniButtonActionLink, gui::TButtonActionLink>();
    choose.operator()<gui::TWinControl, TUniWinControlActionLink, gui::TWinControlActionLink>();
    choose.operator()<gui::TControl, TUniControlActionLink, gui::TControlActionLink>();
    // The library's link must be exactly of the chosen base class, not a subclass, since typeid
    // compares dynamic types. A list view, for example, needs an inherited TListViewActionLink.
    // That link is then dropped, and the Unicode one returned in its place.
    if (inherited == nullptr || typeid(*inherited) != *base)
        throw runtime::Exception("UNI Internal Error: the control's action link is not of " +
                                 std::string(base->name()) + " (UniActnList)");
    return chosen;
}

void UniTakeActionValues(gui::TControl& control, runtime::TObject* sender, bool checkDefaults,
                         const std::function<void()>& inherited) {
    // A sender that is not a custom action casts to null, and WideActionHelper gives nullptr for
    // it, so the library alone handles it.
    auto* action = dynamic_cast<gui::TCustomAction*>(sender);
    TCustomActionHelper* helper = WideActionHelper(action);
    if (helper == nullptr) {
        inherited();
        return;
    }
    // The control's own text and hint are judged before inherited runs, because inherited
    // overwrites them with the action's 8-bit forms. Example: with checkDefaults, a button whose
    // text is still its Name, Button1, takes the wide caption; one showing OK is not given it.
    const std::u16string text = WideGetControlText(control);
    const bool takeText =
        !checkDefaults || text.empty() || text == runtime::AnsiToWide(control.Name());
    const bool takeHint = !checkDefaults || WideGetControlHint(control).empty();
    // The class library writes the 8-bit forms; the wide values then replace them.
    inherited();
    if (takeText) WideSetControlText(control, helper->Caption());
    if (takeHint) WideSetControlHint(control, helper->Hint());
}

}  // namespace controls::unicode
