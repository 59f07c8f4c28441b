#include "controls/unicode/uniapp_win.h"

#include <memory>
#include <typeinfo>

#include "controls/unicode/uniactions_win.h"
#include "controls/unicode/unicontrols_win.h"
#include "controls/unicode/widecaption.h"
#include "gui/actions.h"
#include "gui/application.h"
#include "gui/clipboard.h"
#include "gui/geometry_win.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace controls::unicode {

namespace {

std::unique_ptr<TUniApplication>& Instance() {
    static std::unique_ptr<TUniApplication> instance;
    return instance;
}

bool replacedHintWindow = false;

// The long part of the wide hint of the control under the mouse.
std::u16string LongHintUnderMouse() {
    POINT p{};
    if (!GetCursorPos(&p)) return {};
    const gui::TControl* control = gui::FindControlAtPoint(gui::ToTPoint(p));
    return WideGetLongHint(WideGetHintOfControlOrParent(control));
}

}  // namespace

RUNTIME_BEGIN_CLASS(TUniApplication, runtime::TComponent)
RUNTIME_END_CLASS

TUniApplication::TUniApplication() : runtime::TComponent(nullptr) {
    hookId_ =
        gui::Application->HookMainWindow([this](gui::TMessage& msg) { return HookMessage(msg); });
}

TUniApplication::~TUniApplication() {
    if (gui::Application != nullptr) gui::Application->UnhookMainWindow(hookId_);
}

std::u16string TUniApplication::Hint() {
    const std::string& current = gui::Application->Hint();
    const std::u16string underMouse = LongHintUnderMouse();
    if (!underMouse.empty() && runtime::WideToAnsi(underMouse) == current) hint_ = underMouse;
    return SyncedWide(hint_, current);
}

void TUniApplication::SetHint(std::u16string_view value) {
    SyncedAssign(value, hint_, gui::Application->Hint(),
                 [](const std::string& s) { gui::Application->SetHint(s); });
}

bool TUniApplication::HookMessage(gui::TMessage& msg) {
    if (msg.Msg != gui::CM_ACTIONEXECUTE) return false;
    auto* action = reinterpret_cast<gui::TBasicAction*>(msg.LParam);
    if (action == nullptr || typeid(*action) != typeid(gui::THintAction)) return false;
    const std::u16string wide = Hint();
    if (static_cast<gui::THintAction*>(action)->Hint() != runtime::WideToAnsi(wide)) return false;
    msg.Result = 1;
    TUniHintAction carrier(this);
    carrier.SetWideHint(wide);
    carrier.Execute();
    return true;
}

TUniApplication* UniApplication() {
    return Instance().get();
}

void init() {
    if (Instance() || gui::Application == nullptr) return;
    Instance() = std::make_unique<TUniApplication>();
    if (!gui::Application->HintWindowClass) {
        gui::Application->HintWindowClass = [](runtime::TComponent* owner) {
            return std::unique_ptr<gui::THintWindow>(std::make_unique<TUniHintWindow>(owner));
        };
        replacedHintWindow = true;
    }
}

void done() {
    if (replacedHintWindow && gui::Application != nullptr)
        gui::Application->HintWindowClass = nullptr;
    replacedHintWindow = false;
    Instance().reset();
}

void TUniClipboard::SetAsWideText(std::u16string_view text) {
    gui::Clipboard().SetAsWideText(std::u16string(text));
}

gui::TSize WideCanvasTextExtent(gui::TCanvas& canvas, std::u16string_view text) {
    return canvas.TextExtent(text);
}

int WideCanvasTextWidth(gui::TCanvas& canvas, std::u16string_view text) {
    return WideCanvasTextExtent(canvas, text).Width;
}

int WideCanvasTextHeight(gui::TCanvas& canvas, std::u16string_view text) {
    return WideCanvasTextExtent(canvas, text).Height;
}

}  // namespace controls::unicode
