#pragma once

// Actions with UTF-16 caption and hint, and the action links that carry
// them to the Unicode controls.
//
// A wide action (TUniAction, TUniHintAction: IWideAction) keeps its wide
// texts in a TCustomActionHelper it owns, under the sync rule against its
// 8-bit Caption and Hint. The class library's action tells its links before
// it stores a new 8-bit value; while a wide value is being set, links that
// ask for the new value get the wide one, and a link's "still linked" test
// sees the old one.
//
// Every Unicode control makes its link with UniActionLinkClassOf and takes
// an action's values with UniTakeActionValues.

#include <memory>
#include <string>
#include <string_view>

#include "gui/actions.h"
#include "gui/controls.h"
#include "gui/stdctrls.h"

namespace controls::unicode {

class TCustomActionHelper;

// What makes an action wide: its wide texts.
class IWideAction {
  public:
    virtual ~IWideAction() = default;
    virtual TCustomActionHelper& WideTexts() = 0;
};

class TCustomActionHelper : public runtime::TComponent {
    RUNTIME_CLASS(TCustomActionHelper)

  public:
    // Owned by the action.
    explicit TCustomActionHelper(gui::TCustomAction& action);

    std::u16string Caption() const { return Read(caption_, action_.Caption()); }
    void SetCaption(std::u16string_view value);
    std::u16string Hint() const { return Read(hint_, action_.Hint()); }
    void SetHint(std::u16string_view value);
    // The value a link writes to its client while a new one is being set.
    const std::u16string& NewCaption() const { return caption_.value; }
    const std::u16string& NewHint() const { return hint_.value; }
    bool SettingCaption() const { return caption_.setting; }
    bool SettingHint() const { return hint_.setting; }

  private:
    struct TWideText {
        mutable std::u16string value;
        bool setting = false;
        std::u16string old;
    };
    static std::u16string Read(TWideText& text, const std::string& current);
    static void Set(TWideText& text, std::u16string_view value, const std::string& current,
                    const std::function<void(const std::string&)>& setter);

    gui::TCustomAction& action_;
    mutable TWideText caption_;
    mutable TWideText hint_;
};

// The helper of a wide action (made on first use), nullptr for any other.
TCustomActionHelper* WideActionHelper(const gui::TBasicAction* action);

// Wide caption and hint of any action: a wide action's own, else its
// 8-bit ones converted (setting: the ANSI form).
std::u16string WideActionCaption(const gui::TCustomAction& action);
void SetWideActionCaption(gui::TCustomAction& action, std::u16string_view value);
std::u16string WideActionHint(const gui::TCustomAction& action);
void SetWideActionHint(gui::TCustomAction& action, std::u16string_view value);

// The caption (hint) a link writes to its client for the 8-bit value the
// action is about to store.
std::u16string NewCaptionForLink(const gui::TCustomAction& action, const std::string& value);
std::u16string NewHintForLink(const gui::TCustomAction& action, const std::string& value);

class TUniAction : public gui::TAction, public IWideAction {
    RUNTIME_CLASS(TUniAction)

  public:
    explicit TUniAction(runtime::TComponent* owner) : gui::TAction(owner) {}

    std::u16string WideCaption() const { return WideActionCaption(*this); }
    void SetWideCaption(const std::u16string& value) { SetWideActionCaption(*this, value); }
    std::u16string WideHint() const { return WideActionHint(*this); }
    void SetWideHint(const std::u16string& value) { SetWideActionHint(*this, value); }

    TCustomActionHelper& WideTexts() override;
    void DefineProperties(runtime::TFiler& filer) override;
    // Besides the 8-bit values: the wide caption and hint of an action, or
    // the wide text and hint of a control.
    void Assign(const runtime::TPersistent* source) override;
};

class TUniHintAction : public gui::THintAction, public IWideAction {
    RUNTIME_CLASS(TUniHintAction)

  public:
    explicit TUniHintAction(runtime::TComponent* owner) : gui::THintAction(owner) {}

    std::u16string WideHint() const { return WideActionHint(*this); }
    void SetWideHint(const std::u16string& value) { SetWideActionHint(*this, value); }

    TCustomActionHelper& WideTexts() override;
    void DefineProperties(runtime::TFiler& filer) override;
    void Assign(const runtime::TPersistent* source) override;
};

// A link that writes a client's wide text and hint (`Base`: the class
// library's link of the client's kind).
template <class Base>
class TUniLink : public Base {
  public:
    using Base::Base;

    bool IsCaptionLinked() const override;
    bool IsHintLinked() const override;
    void SetCaption(const std::string& value) override;
    void SetHint(const std::string& value) override;
};

class TUniControlActionLink : public TUniLink<gui::TControlActionLink> {
  public:
    using TUniLink::TUniLink;
};
class TUniWinControlActionLink : public TUniLink<gui::TWinControlActionLink> {
  public:
    using TUniLink::TUniLink;
};
class TUniButtonActionLink : public TUniLink<gui::TButtonActionLink> {
  public:
    using TUniLink::TUniLink;
};
class TUniListViewActionLink : public TUniLink<gui::TListViewActionLink> {
  public:
    using TUniLink::TUniLink;
};
class TUniSpeedButtonActionLink : public TUniLink<gui::TSpeedButtonActionLink> {
  public:
    using TUniLink::TUniLink;
};

// The Unicode link for the control (list view, speed button, button,
// other windowed control, other control: the first that fits); `inherited`
// is the link the class library made, which must be of the chosen link's
// base class.
std::unique_ptr<gui::TControlActionLink> UniActionLinkClassOf(
    gui::TControl& control, std::unique_ptr<gui::TControlActionLink> inherited);

// A control takes an action's values: `inherited` (the class library's
// handling) and, for a wide action, the wide caption as the control's text
// and the wide hint as its hint; with checkDefaults, a text that is neither
// empty nor the control's Name and a hint that is not empty stay.
void UniTakeActionValues(gui::TControl& control, runtime::TObject* sender, bool checkDefaults,
                         const std::function<void()>& inherited);

}  // namespace controls::unicode
