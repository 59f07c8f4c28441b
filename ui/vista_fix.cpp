/*
 * Works around a redraw problem on themed Windows newer than XP, as the platform checks decide it.
 * TVistaForm stops its own redrawing while Alt is held, then repaints its owned controls when Alt
 * is released or the form is deactivated. TVistaAltFix works on every screen form at idle time: it
 * hooks each form's window procedure, notes each WM_UPDATEUISTATE, and on the next idle pass
 * repaints either every windowed control or only the buttons. TWindowFixPlatformOverride can
 * replace the platform answer for a scope, and both classes read that answer when they are
 * constructed.
 */
#include "ui/vista_fix.h"

#include <algorithm>

#include "gui/appevents.h"
#include "gui/comctrls.h"
#include "gui/screen.h"
#include "gui/stdctrls.h"
#include "gui/themes.h"
#include "runtime/properties.h"

namespace ui {

namespace {

// The innermost live override, or null for the real system. Each override keeps the pointer it
// replaced, so overrides nest as a stack.
const TWindowFixPlatform* platformOverride = nullptr;

bool NewerThanXP() {
    // GetVersionEx answers what the program's manifest declares; the
    // kernel's own query answers the truth.
    using RtlGetVersionProc = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto query = ntdll != nullptr ? reinterpret_cast<RtlGetVersionProc>(reinterpret_cast<void*>(
                                        GetProcAddress(ntdll, "RtlGetVersion")))
                                  : nullptr;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // A failed query counts as not newer.
    if (query == nullptr || query(&info) != 0) return false;
    // A major version of 6 or more counts as newer; 5 and below do not.
    return info.dwMajorVersion > 5;
}

}  // namespace

TWindowFixPlatform SystemWindowFixPlatform() {
    // The version is queried once per process and then cached. The theme state is read again on
    // every call.
    static const bool newer = NewerThanXP();
    return {newer, gui::TThemeServices::Instance().Active()};
}

TWindowFixPlatform CurrentWindowFixPlatform() {
    return platformOverride != nullptr ? *platformOverride : SystemWindowFixPlatform();
}

// Overrides must end in reverse order of creation, because each destructor puts back the pointer
// that was saved here.
TWindowFixPlatformOverride::TWindowFixPlatformOverride(TWindowFixPlatform platform)
    : previous_(platformOverride), platform_(platform) {
    platformOverride = &platform_;
}

TWindowFixPlatformOverride::~TWindowFixPlatformOverride() {
    platformOverride = previous_;
}

// ---- TVistaForm ----------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TVistaForm, gui::TForm)
RUNTIME_END_CLASS

TVistaForm::TVistaForm(runtime::TComponent* owner)
    : TForm(owner), isVista_(CurrentWindowFixPlatform().NewerWindows) {}

// The key is saved first because the base handler takes it by reference and may change or clear
// it.
void TVistaForm::KeyDown(uint16_t& key, runtime::TShiftState shift) {
    const uint16_t pressed = key;
    TForm::KeyDown(key, shift);
    // Auto-repeat sends more key-downs: the lock is taken once.
    if (isVista_ && pressed == VK_MENU && !altLocked_ && HandleAllocated()) {
        altLocked_ = true;
        BeginRedrawLock();
    }
}

// Any Alt release ends the lock, even when no lock was taken; ReleaseAltLock returns at once in
// that case.
void TVistaForm::KeyUp(uint16_t& key, runtime::TShiftState shift) {
    const uint16_t released = key;
    TForm::KeyUp(key, shift);
    if (released == VK_MENU) ReleaseAltLock();
}

void TVistaForm::Deactivate() {
    // Alt may come up in another window (a menu, a dialog): the form must
    // not stay frozen.
    ReleaseAltLock();
    TForm::Deactivate();
}

// Ends the redraw lock and then repaints each owned component, so that whatever changed while
// redrawing was stopped becomes visible.
void TVistaForm::ReleaseAltLock() {
    if (!altLocked_) return;
    altLocked_ = false;
    EndRedrawLock();
    // Walks owned components, not child controls. Non-visual components fall out at the cast, and
    // controls owned by another component are not touched.
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* control = dynamic_cast<gui::TControl*>(Components(i));
        if (control == nullptr) continue;
        // A control's own windows (a tree's view and header) are part of
        // what it shows.
        auto* windowed = dynamic_cast<gui::TWinControl*>(control);
        if (windowed != nullptr && windowed->HandleAllocated())
            RedrawWindow(windowed->Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        else
            control->Refresh();
    }
}

// ---- repainting ----------------------------------------------------------------------------

namespace {

// Repaints every windowed descendant, depth first. Non-windowed controls are neither repainted nor
// entered.
void RepaintEveryWindowed(gui::TWinControl& control) {
    for (int i = 0; i < control.ControlCount(); ++i) {
        if (auto* child = dynamic_cast<gui::TWinControl*>(control.Controls(i))) {
            child->Repaint();
            RepaintEveryWindowed(*child);
        }
    }
}

// Repaints only the button controls under `control` and does not enter a button's own children. A
// tab sheet with no page control, or one that is not the active page, is skipped along with
// everything on it.
void RepaintButtons(gui::TControl& control) {
    auto* windowed = dynamic_cast<gui::TWinControl*>(&control);
    if (windowed == nullptr) return;
    // Bitmap buttons paint themselves whole; the class library's are owner-drawn.
    if (control.ClassName() == std::string_view("TBitBtn")) return;
    if (dynamic_cast<gui::TButtonControl*>(&control) != nullptr) {
        control.Repaint();
        return;
    }
    if (auto* sheet = dynamic_cast<gui::TTabSheet*>(&control)) {
        if (sheet->PageControl() == nullptr || sheet->PageControl()->ActivePage() != sheet) return;
    }
    for (int i = 0; i < windowed->ControlCount(); ++i) RepaintButtons(*windowed->Controls(i));
}

}  // namespace

// `all` chooses the broad repaint. TVistaAltFix passes the RepaintAll value that was set when the
// form was first seen.
void RepaintAfterCueChange(gui::TWinControl& control, bool all) {
    if (all)
        RepaintEveryWindowed(control);
    else
        RepaintButtons(control);
}

// ---- TVistaAltFix --------------------------------------------------------------------------

// One watched form: its window procedure is hooked while the entry lives.
// The hook reaches the entry through a shared state, which the entry
// detaches when it goes, so a hook that others have chained after stays a
// harmless forwarder.
class TVistaAltFix::TFormObj {
  public:
    struct State {
        gui::TWndMethod orgProc;
        TFormObj* entry = nullptr;
    };
    struct Hook {
        std::shared_ptr<State> state;
        // Forwards every message to the procedure that was installed before the hook, then marks
        // the entry after a WM_UPDATEUISTATE. The repaint itself waits for the next idle pass.
        void operator()(gui::TMessage& msg) const {
            // Keep the state alive even when the message frees the entry.
            const std::shared_ptr<State> keep = state;
            try {
                keep->orgProc(msg);
            } catch (...) {
                // Exceptions end here and go to the application's handler, instead of unwinding
                // through the window procedure.
                if (gui::Application != nullptr) gui::Application->HandleException(nullptr);
            }
            if (msg.Msg == WM_UPDATEUISTATE && keep->entry != nullptr)
                keep->entry->NeedRepaint = true;
        }
    };

    // Hooks the form at once. When the form is being destroyed, `Form` must be cleared before the
    // entry goes.
    TFormObj(gui::TCustomForm& form, bool repaintAll)
        : Form(&form), RepaintAll(repaintAll), state_(std::make_shared<State>()) {
        state_->orgProc = form.WindowProc();
        state_->entry = this;
        form.SetWindowProc(Hook{state_});
    }
    ~TFormObj() {
        // Detaching first turns any hook that is still installed into a plain forwarder.
        state_->entry = nullptr;
        if (Form == nullptr) return;
        // Unhook when ours is still the outermost procedure.
        const Hook* current = Form->WindowProc().target<Hook>();
        // If another procedure was installed after ours, it may still call our hook. The hook
        // therefore stays in place and only forwards.
        if (current != nullptr && current->state == state_) Form->SetWindowProc(state_->orgProc);
    }
    TFormObj(const TFormObj&) = delete;
    TFormObj& operator=(const TFormObj&) = delete;

    // The flag is cleared before repainting, so a WM_UPDATEUISTATE that arrives during the repaint
    // sets it again for the next pass.
    void CheckRepaint() {
        if (!NeedRepaint || Form == nullptr) return;
        NeedRepaint = false;
        RepaintAfterCueChange(*Form, RepaintAll);
    }

    gui::TCustomForm* Form;
    // Mark for the idle sweep. It starts true so that a new entry survives the pass that created
    // it.
    bool Used = true;
    bool NeedRepaint = false;
    bool RepaintAll;

  private:
    std::shared_ptr<State> state_;
};

RUNTIME_BEGIN_CLASS(TVistaAltFix, runtime::TComponent)
RUNTIME_PROPERTY(RepaintAll, RepaintAll, SetRepaintAll).Default(false);
RUNTIME_END_CLASS

TVistaAltFix::TVistaAltFix(runtime::TComponent* owner) : TComponent(owner) {
    // On older Windows, without themes, or in the designer, no idle handler is made and the
    // component does nothing.
    const TWindowFixPlatform platform = CurrentWindowFixPlatform();
    if (!platform.NewerWindows || !platform.Themed ||
        ComponentState().Contains(runtime::csDesigning))
        return;
    events_ = std::make_unique<gui::TApplicationEvents>(nullptr);
    events_->OnIdle = gui::TIdleEvent(this, &TVistaAltFix::ApplicationIdle);
}

// The idle handler goes first so that no pass runs during teardown. Clearing the entries then
// unhooks each form where our hook is still outermost.
TVistaAltFix::~TVistaAltFix() {
    events_.reset();
    for (auto& entry : forms_)
        if (entry->Form != nullptr) entry->Form->RemoveFreeNotification(this);
    forms_.clear();
}

bool TVistaAltFix::Watches(const gui::TCustomForm* form) const {
    return std::any_of(forms_.begin(), forms_.end(),
                       [form](const auto& entry) { return entry->Form == form; });
}

// Mark and sweep over the screen's forms. First every entry is marked unused. Each form still
// listed is then marked, or gets a new hooked entry and a free notification. Finally unmarked
// entries are dropped and kept entries may repaint.
void TVistaAltFix::ApplicationIdle(runtime::TObject*, bool&) {
    for (auto& entry : forms_) entry->Used = false;
    if (gui::Screen != nullptr) {
        for (int i = 0; i < gui::Screen->FormCount(); ++i) {
            gui::TCustomForm* form = gui::Screen->Forms(i);
            auto found = std::find_if(forms_.begin(), forms_.end(),
                                      [form](const auto& entry) { return entry->Form == form; });
            if (found != forms_.end()) {
                (*found)->Used = true;
            } else {
                forms_.push_back(std::make_unique<TFormObj>(*form, repaintAll_));
                form->FreeNotification(this);
            }
        }
    }
    // Walks backwards so that erasing an entry does not shift the entries not yet visited.
    for (size_t i = forms_.size(); i-- > 0;) {
        if (forms_[i]->Used) {
            forms_[i]->CheckRepaint();
        } else {
            if (forms_[i]->Form != nullptr) forms_[i]->Form->RemoveFreeNotification(this);
            forms_.erase(forms_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void TVistaAltFix::Notification(runtime::TComponent* component, runtime::TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != runtime::opRemove) return;
    // A form going away takes its entry with it; its window procedure goes too.
    for (size_t i = forms_.size(); i-- > 0;) {
        if (forms_[i]->Form == component) {
            // Clearing Form first stops the entry's destructor from touching a form that is being
            // destroyed; the hook is left on that form and only forwards.
            forms_[i]->Form = nullptr;
            forms_.erase(forms_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

}  // namespace ui
