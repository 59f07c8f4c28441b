// Real input for window tests, and steps run from inside modal loops.

#include <map>

#include "gui/testing.h"

namespace gui::testing {

namespace {

void Send(INPUT input) {
    SendInput(1, &input, sizeof input);
}

DWORD ButtonFlag(TMouseButton button, bool down) {
    switch (button) {
        case runtime::mbRight:
            return down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
        case runtime::mbMiddle:
            return down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
        default:
            return down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    }
}

// The scripts by their timer; a thread timer's procedure gets only the id.
std::map<UINT_PTR, TModalScript*>& Scripts() {
    static std::map<UINT_PTR, TModalScript*> scripts;
    return scripts;
}

}  // namespace

void SendMouseMove(TPoint screen) {
    // Absolute coordinates run over the primary screen in 65536 steps.
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = LONG((int64_t(screen.X) * 65536 + width / 2) / width);
    input.mi.dy = LONG((int64_t(screen.Y) * 65536 + height / 2) / height);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    Send(input);
}

void SendButton(TMouseButton button, bool down) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = ButtonFlag(button, down);
    Send(input);
}

void SendClick(TPoint screen, TMouseButton button) {
    SendMouseMove(screen);
    SendButton(button, true);
    SendButton(button, false);
}

void SendKey(uint16_t key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = WORD(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    Send(input);
}

void SendKeyPress(uint16_t key) {
    SendKey(key, true);
    SendKey(key, false);
}

TModalScript::TModalScript(std::vector<TStep> steps, std::function<void()> cancel, int timeoutMs)
    : steps_(std::move(steps)),
      cancel_(std::move(cancel)),
      deadline_(GetTickCount64() + uint64_t(timeoutMs)) {
    timer_ = SetTimer(nullptr, 0, 10, Tick);
    Scripts()[timer_] = this;
}

TModalScript::~TModalScript() {
    if (timer_ != 0) {
        KillTimer(nullptr, timer_);
        Scripts().erase(timer_);
    }
}

void CALLBACK TModalScript::Tick(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = Scripts().find(id);
    if (it != Scripts().end()) it->second->Run();
}

void TModalScript::Run() {
    // A step that pumps messages lets the timer tick inside it: the script
    // must not run on from within its own step.
    if (running_) return;
    running_ = true;
    while (next_ < steps_.size() && steps_[next_]()) ++next_;
    running_ = false;
    if (next_ >= steps_.size() || GetTickCount64() < deadline_) {
        if (next_ >= steps_.size()) {
            KillTimer(nullptr, timer_);
            Scripts().erase(timer_);
            timer_ = 0;
        }
        return;
    }
    failed_ = true;
    KillTimer(nullptr, timer_);
    Scripts().erase(timer_);
    timer_ = 0;
    if (cancel_) cancel_();
}

}  // namespace gui::testing
