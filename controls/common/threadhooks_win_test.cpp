// The thread hook service under Wine: hooks shared by their users, each
// installed while any user needs it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/common/errors_testing_win.h"
#include "controls/common/threadhooks_win.h"
#include "gui/handles.h"
#include "gui/testing.h"
#include "runtime/exceptions.h"

namespace controls::common {
namespace {

std::vector<THookCode> heard;
UINT probe = 0;
void Listen(THookCode code, HWND, WPARAM, LPARAM lParam) {
    if (code == hcMessageRetrieved && reinterpret_cast<const MSG*>(lParam)->message != probe)
        return;
    heard.push_back(code);
}

TEST(ThreadHooks, HooksAreSharedByTheirUsers) {
    gui::testing::EnsureGui();
    probe = RegisterWindowMessageW(L"SerplowBarHookProbe");
    int a = 0, b = 0;
    AddThreadHookUser(&a, Listen, HookCodeBit(hcMessageRetrieved));
    AddThreadHookUser(&b, Listen, HookCodeBit(hcMessageRetrieved));
    EXPECT_TRUE(ThreadHookInstalled(WH_GETMESSAGE));
    EXPECT_EQ(ThreadHookUseCount(WH_GETMESSAGE), 2);
    EXPECT_FALSE(ThreadHookInstalled(WH_CBT));

    heard.clear();
    PostThreadMessageW(GetCurrentThreadId(), probe, 0, 0);
    gui::testing::Pump();
    EXPECT_EQ(heard.size(), 1u);  // once, however many users

    // A later user's code is heard too.
    AddThreadHookUser(&b, Listen, HookCodeBit(hcWindowDestroying));
    EXPECT_TRUE(ThreadHookInstalled(WH_CBT));
    heard.clear();
    gui::TWindowHandle(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                       nullptr, nullptr))
        .Reset();
    EXPECT_EQ(heard, std::vector<THookCode>{hcWindowDestroying});

    RemoveThreadHookUser(&a, Listen);
    EXPECT_TRUE(ThreadHookInstalled(WH_GETMESSAGE));
    RemoveThreadHookUser(&b, Listen);
    EXPECT_FALSE(ThreadHookInstalled(WH_GETMESSAGE));
    EXPECT_FALSE(ThreadHookInstalled(WH_CBT));
    heard.clear();
    PostThreadMessageW(GetCurrentThreadId(), probe, 0, 0);
    gui::testing::Pump();
    EXPECT_TRUE(heard.empty());
}

// A user that is done removes itself while it hears an event (the Unicode
// layer's hint does once its idle control is placed): the others still hear
// that event, and the hook goes with the last user.
int selfRemovals = 0;
void RemoveSelf(THookCode, HWND, WPARAM, LPARAM lParam) {
    if (reinterpret_cast<const MSG*>(lParam)->message != probe) return;
    ++selfRemovals;
    RemoveThreadHookUser(&selfRemovals, RemoveSelf);
}

TEST(ThreadHooks, AUserRemovesItselfWhileItHears) {
    gui::testing::EnsureGui();
    probe = RegisterWindowMessageW(L"SerplowBarHookProbe");
    int other = 0;
    AddThreadHookUser(&selfRemovals, RemoveSelf, HookCodeBit(hcMessageRetrieved));
    AddThreadHookUser(&other, Listen, HookCodeBit(hcMessageRetrieved));
    heard.clear();
    PostThreadMessageW(GetCurrentThreadId(), probe, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), probe, 0, 0);
    gui::testing::Pump();
    EXPECT_EQ(selfRemovals, 1);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(ThreadHookUseCount(WH_GETMESSAGE), 1);
    RemoveThreadHookUser(&other, Listen);
    EXPECT_FALSE(ThreadHookInstalled(WH_GETMESSAGE));
}

// A procedure that fails is reported through the application's handler,
// once per event, and the procedures after it still hear the event.
void Fail(THookCode, HWND, WPARAM, LPARAM lParam) {
    if (reinterpret_cast<const MSG*>(lParam)->message == probe)
        throw runtime::Exception("the hook procedure failed");
}

TEST(ThreadHooks, AFailingProcedureIsReportedAndTheOthersStillHear) {
    gui::testing::EnsureGui();
    probe = RegisterWindowMessageW(L"SerplowBarHookProbe");
    int failing = 0, listening = 0;
    AddThreadHookUser(&failing, Fail, HookCodeBit(hcMessageRetrieved));
    AddThreadHookUser(&listening, Listen, HookCodeBit(hcMessageRetrieved));
    heard.clear();
    std::vector<std::string> reported;
    {
        TErrorRecorder errors;
        PostThreadMessageW(GetCurrentThreadId(), probe, 0, 0);
        gui::testing::Pump();
        reported = errors.Messages();
    }
    RemoveThreadHookUser(&failing, Fail);
    RemoveThreadHookUser(&listening, Listen);
    EXPECT_EQ(reported, std::vector<std::string>{"the hook procedure failed"});
    EXPECT_EQ(heard, std::vector<THookCode>{hcMessageRetrieved});
}

}  // namespace
}  // namespace controls::common
