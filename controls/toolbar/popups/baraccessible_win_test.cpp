// Screen readers reach the items of a view through IAccessible objects,
// asked for through the view window's WM_GETOBJECT as a client would.

#include <gtest/gtest.h>
#include <oleacc.h>

#include <string>

#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/items/barview.h"
#include "controls/toolbar/popups/baraccessible_win.h"
#include "controls/toolbar/popups/barviewwindow_win.h"
#include "gui/forms.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"

namespace toolbar {
namespace {

// {618736E0-3C3D-11CF-810C-00AA00389B71}
constexpr IID kIIDAccessible = {
    0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// A window that shows a view and hands WM_GETOBJECT to it.
class TAccHost : public gui::TCustomControl {
  public:
    // Each test makes its host with new on a form and does not delete it.
    explicit TAccHost(runtime::TComponent* owner) : gui::TCustomControl(owner) {}
    TBarViewWindow Window{*this};
    // Null until a view exists, and set back to null before that view is deleted, so WndProc never
    // hands a message to a freed view.
    TBarView* View = nullptr;

  protected:
    // Only a WM_GETOBJECT that HandleViewGetObject claims is answered here; any other message, or
    // WM_GETOBJECT with no view set or declined by the handler, goes to the inherited handling,
    // which gives the system's own client object.
    void WndProc(gui::TMessage& msg) override {
        LRESULT result = 0;
        if (msg.Msg == WM_GETOBJECT && View != nullptr &&
            HandleViewGetObject(*View, msg.WParam, msg.LParam, result)) {
            // The handler's LRESULT becomes the message's answer, and returning skips the
            // inherited handling so no second object is made.
            msg.Result = result;
            return;
        }
        gui::TCustomControl::WndProc(msg);
    }
};

// Keeps COM initialized on the test's thread for as long as the scope lives.
struct ComScope {
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
};

// Names the object itself rather than one of its children, as every query below does.
VARIANT Self() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

// Copies the BSTR by its stored length and frees it, so the caller owns the text; a null BSTR
// gives an empty string.
std::u16string Take(BSTR text) {
    std::u16string s;
    if (text != nullptr) {
        s.assign(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
        SysFreeString(text);
    }
    return s;
}

// The call's result is not checked: on failure the BSTR stays null and the name reads as empty.
std::u16string Name(IAccessible* acc) {
    BSTR name = nullptr;
    acc->get_accName(Self(), &name);
    return Take(name);
}

// The state is read from lVal; a failed call is recorded by the expectation while the test goes
// on.
LONG State(IAccessible* acc) {
    VARIANT state;
    VariantInit(&state);
    EXPECT_EQ(acc->get_accState(Self(), &state), S_OK);
    return state.lVal;
}

// Takes over the dispatch reference: it is released whether or not the query succeeds, and the
// caller owns the returned IAccessible, which is null when the dispatch is null or the query
// fails.
IAccessible* AsAccessible(IDispatch* dispatch) {
    IAccessible* acc = nullptr;
    if (dispatch != nullptr) {
        dispatch->QueryInterface(kIIDAccessible, reinterpret_cast<void**>(&acc));
        dispatch->Release();
    }
    return acc;
}

// Child ids count from 1; any answer but S_OK, including S_FALSE for a child without an object of
// its own, gives null.
IAccessible* Child(IAccessible* parent, LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    IDispatch* child = nullptr;
    if (parent->get_accChild(v, &child) != S_OK) return nullptr;
    return AsAccessible(child);
}

TEST(BarAccessibility, ClientsReadViewsAndItems) {
    gui::testing::EnsureGui();
    ComScope com;
    // Binds the accessibility library, without which no view object is made.
    ASSERT_TRUE(InitAccessibility());
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* host = new TAccHost(&form);
    host->SetParent(&form);
    host->SetBounds(0, 0, 260, 160);
    form.Show();
    runtime::TComponent owner(nullptr);
    auto& root = runtime::NewComponent<TBarRootItem>(owner);
    auto add = [&](const char16_t* caption) -> TBarCustomItem& {
        auto& item = runtime::NewComponent<TBarCustomItem>(owner);
        item.SetCaption(caption);
        root.Add(&item);
        return item;
    };
    TBarCustomItem& open = add(u"&Open");
    // The first item's name read below carries this shortcut as "Ctrl+O" after a tab.
    open.SetShortCut(0x4000 | 'O');
    TBarCustomItem& disabled = add(u"&Disabled");
    disabled.SetEnabled(false);
    add(u"&Checked").SetChecked(true);
    // With false where the tool bar fixture passes true, the view is read as ROLE_SYSTEM_MENUPOPUP
    // instead of ROLE_SYSTEM_TOOLBAR.
    auto* view = new TBarView(&owner, nullptr, &root, &host->Window, false, false, false);
    host->View = view;
    view->SetTrackingFlag(tsTracking, true);
    // The viewers, and with them the children a client counts and the bounds it reads, exist once
    // layout has run.
    view->EnsureLayout();

    IAccessible* acc = nullptr;
    // Asks through the host's WM_GETOBJECT as a screen reader would, so the view's object is made
    // by this call.
    ASSERT_EQ(AccessibleObjectFromWindow(host->Handle(), static_cast<DWORD>(OBJID_CLIENT),
                                         kIIDAccessible, reinterpret_cast<void**>(&acc)),
              S_OK);
    ASSERT_NE(acc, nullptr);
    LONG count = 0;
    EXPECT_EQ(acc->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    VARIANT role;
    EXPECT_EQ(acc->get_accRole(Self(), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_MENUPOPUP);

    IAccessible* first = Child(acc, 1);
    ASSERT_NE(first, nullptr);
    // The ampersand is dropped from the caption; in this popup the keyboard shortcut is the
    // accelerator letter alone, while the tool bar test expects the Alt key's name before it.
    EXPECT_EQ(Name(first), u"Open\tCtrl+O");
    BSTR keys = nullptr;
    EXPECT_EQ(first->get_accKeyboardShortcut(Self(), &keys), S_OK);
    EXPECT_EQ(Take(keys), u"o");
    EXPECT_EQ(first->get_accRole(Self(), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_MENUITEM);
    BSTR action = nullptr;
    EXPECT_EQ(first->get_accDefaultAction(Self(), &action), S_OK);
    EXPECT_EQ(Take(action), u"Execute");
    // Navigating on reaches the next item.
    VARIANT next;
    // The next sibling comes back as a dispatch, which AsAccessible then takes over.
    EXPECT_EQ(first->accNavigate(NAVDIR_NEXT, Self(), &next), S_OK);
    ASSERT_EQ(next.vt, VT_DISPATCH);
    IAccessible* second = AsAccessible(next.pdispVal);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Name(second), u"Disabled");
    // The disabled item is unavailable, and its default action fails.
    EXPECT_NE(State(second) & STATE_SYSTEM_UNAVAILABLE, 0);
    EXPECT_EQ(second->accDoDefaultAction(Self()), E_FAIL);
    IAccessible* third = Child(acc, 3);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(State(third) & STATE_SYSTEM_CHECKED, 0);
    // With three items, id 4 is out of range.
    EXPECT_EQ(Child(acc, 4), nullptr);
    // Selecting an item makes it the focused, hot one.
    view->Select(view->Viewers(0), false);
    EXPECT_NE(State(first) & STATE_SYSTEM_FOCUSED, 0);
    EXPECT_EQ(State(second) & STATE_SYSTEM_FOCUSED, 0);
    // Its location is the viewer's bounds on the screen.
    LONG x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(first->accLocation(&x, &y, &w, &h, Self()), S_OK);
    POINT origin{0, 0};
    ClientToScreen(host->Handle(), &origin);
    // The screen x is the host's client origin plus the viewer's left edge, so the viewer's bounds
    // are in the host's client coordinates.
    EXPECT_EQ(x, origin.x + view->Viewers(0)->BoundsRect.Left);
    EXPECT_EQ(w, view->Viewers(0)->BoundsRect.Width());

    // Objects held by a client after their view went answer failure.
    host->View = nullptr;
    delete view;
    // The client's references keep the objects alive after their view is gone, and each call on
    // them then returns E_FAIL.
    EXPECT_EQ(acc->get_accChildCount(&count), E_FAIL);
    EXPECT_EQ(first->get_accName(Self(), &keys), E_FAIL);
    for (IAccessible* a : {first, second, third, acc}) a->Release();
    // Releasing every reference the test held frees every object, so none outlives its last client
    // reference.
    EXPECT_EQ(AccObjectCount(), 0);
}

}  // namespace
}  // namespace toolbar

namespace toolbar {
namespace {

// A tool bar of a button, a hosted combo box and another button, in a
// shown form, read by a client.
class ToolbarAccessibility : public ::testing::Test {
  protected:
    void SetUp() override {
        gui::testing::EnsureGui();
        ASSERT_TRUE(InitAccessibility());
        form.SetBounds(0, 0, 400, 200);
        host = new TAccHost(&form);
        host->SetParent(&form);
        host->SetBounds(0, 0, 380, 60);
        combo = new gui::TComboBox(&form);
        // The combo box is a child of the host, so its window lies inside the tool bar view's
        // window.
        combo->SetParent(host);
        combo->SetBounds(0, 0, 100, 22);
        form.Show();
        root = &runtime::NewComponent<TBarRootItem>(owner);
        newItem = &Add(u"&New");
        auto& control = runtime::NewComponent<TBarControlItem>(owner);
        // This item hosts the combo box; its child is the combo box's own window object, not one
        // of ours.
        control.SetControl(combo);
        root->Add(&control);
        openItem = &Add(u"&Open");
        view = new TBarView(&owner, nullptr, root, &host->Window, true, false, false);
        host->View = view;
        view->EnsureLayout();
        // Lets pending window messages run before the client's first query.
        gui::testing::Pump();
        ASSERT_EQ(AccessibleObjectFromWindow(host->Handle(), static_cast<DWORD>(OBJID_CLIENT),
                                             kIIDAccessible, reinterpret_cast<void**>(&acc)),
                  S_OK);
        ASSERT_NE(acc, nullptr);
    }
    // The client reference goes before the view, and the view pointer is cleared before the
    // delete, as in the first test.
    void TearDown() override {
        if (acc != nullptr) acc->Release();
        host->View = nullptr;
        delete view;
    }
    TBarCustomItem& Add(const char16_t* caption) {
        auto& item = runtime::NewComponent<TBarCustomItem>(owner);
        item.SetCaption(caption);
        root->Add(&item);
        return item;
    }

    // Members are destroyed in reverse order, so COM is uninitialized last, after the owner's
    // items and the form.
    ComScope com;
    gui::TForm form{nullptr};
    TAccHost* host = nullptr;
    gui::TComboBox* combo = nullptr;
    runtime::TComponent owner{nullptr};
    TBarRootItem* root = nullptr;
    TBarCustomItem* newItem = nullptr;
    TBarCustomItem* openItem = nullptr;
    TBarView* view = nullptr;
    IAccessible* acc = nullptr;
};

TEST_F(ToolbarAccessibility, ChildrenIncludeTheHostedControlsOwnObject) {
    LONG count = 0;
    EXPECT_EQ(acc->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    VARIANT role;
    EXPECT_EQ(acc->get_accRole(Self(), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_TOOLBAR);

    IAccessible* second = Child(acc, 2);
    ASSERT_NE(second, nullptr);
    HWND window = nullptr;
    EXPECT_EQ(WindowFromAccessibleObject(second, &window), S_OK);
    EXPECT_EQ(window, combo->Handle()) << "the combo box's own window object";
    // Fetching the combo box's child made no object of ours, so only the view's object exists.
    EXPECT_EQ(AccObjectCount(), 1) << "only the view has an object of ours";
    second->Release();

    IAccessible* third = Child(acc, 3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(Name(third), u"Open");
    EXPECT_EQ(third->get_accRole(Self(), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_PUSHBUTTON);
    BSTR keys = nullptr;
    EXPECT_EQ(third->get_accKeyboardShortcut(Self(), &keys), S_OK);
    // AltKeyName keeps this expectation right wherever the system names the Alt key differently.
    EXPECT_EQ(Take(keys), AltKeyName() + u"+o");
    third->Release();
}

TEST_F(ToolbarAccessibility, TheDefaultActionClicksAfterTheCallReturns) {
    int clicks = 0;
    openItem->OnClick = [&](runtime::TObject*) { ++clicks; };
    // The form is made active first, and PumpUntil waits until it is the active window.
    SetForegroundWindow(form.Handle());
    ASSERT_TRUE(gui::testing::PumpUntil([&] { return GetActiveWindow() == form.Handle(); }));
    IAccessible* open = Child(acc, 3);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->accDoDefaultAction(Self()), S_OK);
    // accDoDefaultAction returns before the click runs; pumping messages afterwards lets OnClick
    // run exactly once.
    EXPECT_EQ(clicks, 0) << "the click is deferred";
    EXPECT_TRUE(gui::testing::PumpUntil([&] { return clicks == 1; }));
    open->Release();
}

TEST_F(ToolbarAccessibility, AFreedViewersObjectAnswersFailure) {
    IAccessible* first = Child(acc, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Name(first), u"New");
    // Deleting the item and laying out again drops its viewer, so the object a client still holds
    // for it answers E_FAIL.
    delete newItem;
    view->EnsureLayout();
    BSTR name = nullptr;
    EXPECT_EQ(first->get_accName(Self(), &name), E_FAIL);
    EXPECT_EQ(first->accDoDefaultAction(Self()), E_FAIL);
    first->Release();
}

TEST(BarAccessibilityMissing, WithoutTheLibraryNoObjectIsMade) {
    gui::testing::EnsureGui();
    ComScope com;
    // A file that does not exist makes binding fail, which takes the path where no object of ours
    // is made.
    SetAccessibilityLibrary(L"oleacc-missing.dll");
    EXPECT_FALSE(InitAccessibility());
    gui::TForm form(nullptr);
    auto* host = new TAccHost(&form);
    host->SetParent(&form);
    form.Show();
    runtime::TComponent owner(nullptr);
    auto& root = runtime::NewComponent<TBarRootItem>(owner);
    auto& item = runtime::NewComponent<TBarCustomItem>(owner);
    item.SetCaption(u"&Open");
    root.Add(&item);
    auto* view = new TBarView(&owner, nullptr, &root, &host->Window, true, false, false);
    host->View = view;
    view->EnsureLayout();
    // Objects still alive from earlier tests are counted here so the later check compares like
    // with like.
    const int before = AccObjectCount();
    IAccessible* acc = nullptr;
    // The system's own client object answers instead.
    if (AccessibleObjectFromWindow(host->Handle(), static_cast<DWORD>(OBJID_CLIENT), kIIDAccessible,
                                   reinterpret_cast<void**>(&acc)) == S_OK &&
        acc != nullptr) {
        VARIANT role;
        EXPECT_EQ(acc->get_accRole(Self(), &role), S_OK);
        EXPECT_EQ(role.lVal, ROLE_SYSTEM_CLIENT);
        acc->Release();
    }
    // The system's object answered the query, and no object of ours was made for the view.
    EXPECT_EQ(AccObjectCount(), before);
    host->View = nullptr;
    delete view;
    // Binds the real library again so later tests find it.
    SetAccessibilityLibrary(L"oleacc.dll");
    EXPECT_TRUE(InitAccessibility());
}

}  // namespace
}  // namespace toolbar
