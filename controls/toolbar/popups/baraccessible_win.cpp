/*
 * Gives toolbar views and their item viewers Microsoft Active Accessibility objects, answering
 * IAccessible queries from screen readers and similar clients. The accessibility library is loaded
 * on first use, and HandleViewGetObject answers a window's object request by passing the view's
 * object to LresultFromObject. Each view or viewer gets at most one object, made on demand and
 * kept in its AccessibleObject field, which owns the object's first reference until
 * ClientDestroyed clears the pointer and releases it. After that every method answers E_FAIL,
 * while clients may still hold references. All live objects sit in a locked list, so that shutdown
 * can disconnect them from COM clients before COM is uninitialised.
 */
#include "controls/toolbar/popups/baraccessible_win.h"

#include <oleacc.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "controls/toolbar/items/barcommon.h"
#include "controls/toolbar/items/barview.h"
#include "controls/toolbar/popups/barmodal_win.h"
#include "controls/toolbar/popups/barpopupwindow_win.h"
#include "controls/toolbar/popups/barviewwindow_win.h"
#include "gui/geometry_win.h"

namespace toolbar {

namespace {

// {618736E0-3C3D-11CF-810C-00AA00389B71}
constexpr IID kIIDAccessible = {
    0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

using LresultFromObjectProc = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
using AccessibleObjectFromWindowProc = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
using NotifyWinEventProc = void(WINAPI*)(DWORD, HWND, LONG, LONG);

// Entry points of the accessibility library; each stays null when the library or that export could
// not be found.
struct OleAcc {
    LresultFromObjectProc LresultFromObject = nullptr;
    AccessibleObjectFromWindowProc AccessibleObjectFromWindow = nullptr;
};

// Bound is set on the first attempt to load, even a failed one. Library is the file that attempt
// loads.
struct TOleAccBinding {
    OleAcc Entries;
    bool Bound = false;
    std::wstring Library = L"oleacc.dll";
};

// A function-local static, so the binding exists on first use whatever the order in which globals
// start.
TOleAccBinding& Binding() {
    static TOleAccBinding binding;
    return binding;
}

// Bound is set before loading, so a failed load is not tried again on later calls. The module is
// not freed here, which keeps the looked-up function pointers valid.
const OleAcc& Bound() {
    TOleAccBinding& binding = Binding();
    if (binding.Bound) return binding.Entries;
    binding.Bound = true;
    // This error mode keeps the system from showing a message box when the file cannot be opened;
    // the caller's mode is put back right after the call.
    const UINT mode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryW(binding.Library.c_str());
    SetErrorMode(mode);
    if (library == nullptr) return binding.Entries;
    binding.Entries.LresultFromObject = reinterpret_cast<LresultFromObjectProc>(
        reinterpret_cast<void*>(GetProcAddress(library, "LresultFromObject")));
    binding.Entries.AccessibleObjectFromWindow = reinterpret_cast<AccessibleObjectFromWindowProc>(
        reinterpret_cast<void*>(GetProcAddress(library, "AccessibleObjectFromWindow")));
    return binding.Entries;
}

// Whether the library's start initialised COM (and so its end undoes it).
bool comInitialised = false;

// Null when the view's window is not a TBarViewWindow or its control has no handle yet; checking
// HandleAllocated keeps these queries from making the handle.
HWND ViewHandle(const TBarView& view) {
    const auto* window = dynamic_cast<const TBarViewWindow*>(view.Window());
    if (window == nullptr || !window->Control().HandleAllocated()) return nullptr;
    return window->Control().Handle();
}

// The length is given explicitly, so the string needs no terminator and keeps any embedded nulls;
// the new BSTR is the receiver's to free.
BSTR Bstr(const std::u16string& s) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()),
                             static_cast<UINT>(s.size()));
}

void SetI4(VARIANT* v, LONG value) {
    VariantInit(v);
    v->vt = VT_I4;
    v->lVal = value;
}

// No AddRef: the caller passes a reference it already owns, and the VARIANT carries that reference
// to the client.
void SetDispatch(VARIANT* v, IDispatch* dispatch) {
    VariantInit(v);
    v->vt = VT_DISPATCH;
    v->pdispVal = dispatch;
}

// The window's own accessible object, as IDispatch; nullptr when none.
IDispatch* WindowAccObject(HWND window) {
    // OBJID_WINDOW asks the system for its standard accessible object for the window; the pointer
    // returned holds a reference that the caller owns.
    const OleAcc& acc = Bound();
    if (window == nullptr || acc.AccessibleObjectFromWindow == nullptr) return nullptr;
    void* object = nullptr;
    if (FAILED(acc.AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_WINDOW),
                                              IID_IDispatch, &object)))
        return nullptr;
    return static_cast<IDispatch*>(object);
}

// ClientToScreen on (0, 0) gives the client area's screen origin; with the origin at (100, 50),
// (5, 5, 25, 25) becomes (105, 55, 125, 75).
gui::TRect ScreenRect(HWND window, gui::TRect r) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return r.Offset(origin.x, origin.y);
}

// ---- the objects ------------------------------------------------------------------------

class TBarCustomAccObject;

// Live objects, newest first; objects may be released on the client's side
// at any time.
std::mutex accListLock;
// Holds raw pointers and takes no references; each object adds itself in its constructor and
// removes itself in its destructor, both under accListLock.
std::vector<TBarCustomAccObject*> accObjectList;

// Shared COM plumbing of the view and viewer objects; each subclass gives its answers through the
// protected virtual operations.
class TBarCustomAccObject : public IAccessible, public IBarAccessibleObject {
  public:
    TBarCustomAccObject() {
        const std::lock_guard lock(accListLock);
        // Inserting at the front keeps the list newest first.
        accObjectList.insert(accObjectList.begin(), this);
    }
    virtual ~TBarCustomAccObject() {
        const std::lock_guard lock(accListLock);
        std::erase(accObjectList, this);
    }

    // IUnknown and IDispatch (stubs: clients use the IAccessible methods).
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        // All three interface IDs are answered with the same IAccessible pointer, which also
        // serves as the IDispatch and the IUnknown.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIIDAccessible) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        // The destructor runs here and takes the object out of accObjectList.
        if (left == 0) delete this;
        return left;
    }
    // Reports zero type infos, so clients call the IAccessible methods directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count != nullptr) *count = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // The answers both kinds of object give the same way; what they say is
    // each one's own (the virtual operations below).
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT id) override {
        // Output pointers are checked before Guard. Check then turns away any child id other than
        // CHILDID_SELF, since these objects answer only for themselves.
        if (left == nullptr || top == nullptr || width == nullptr || height == nullptr)
            return E_POINTER;
        return Guard([&] {
            return Check(id, [&] {
                // Location is in screen coordinates; right and bottom become width and height.
                const gui::TRect r = Location();
                *left = r.Left;
                *top = r.Top;
                *width = r.Width();
                *height = r.Height();
                return S_OK;
            });
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) override {
        if (child == nullptr) return E_POINTER;
        *child = nullptr;
        return Guard([&]() -> HRESULT {
            if (!Alive()) return E_FAIL;
            if (id.vt != VT_I4) return E_INVALIDARG;
            // CHILDID_SELF hands back the object itself with a new reference; any other number
            // goes to Child.
            if (id.lVal == CHILDID_SELF) {
                AddRef();
                *child = this;
                return S_OK;
            }
            return Child(id.lVal, child);
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return Guard([&]() -> HRESULT {
            if (!Alive()) return E_FAIL;
            *count = ChildCount();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* text) override {
        return Text(id, text, &TBarCustomAccObject::DefaultAction);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* text) override {
        return Text(id, text, &TBarCustomAccObject::KeyboardShortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* text) override {
        return Text(id, text, &TBarCustomAccObject::NameText);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (parent == nullptr) return E_POINTER;
        *parent = nullptr;
        // A destroyed client answers E_FAIL; otherwise each subclass finds its own parent.
        return Guard([&]() -> HRESULT { return Alive() ? Parent(parent) : E_FAIL; });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override {
        return Number(id, role, &TBarCustomAccObject::Role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override {
        return Number(id, state, &TBarCustomAccObject::StateFlags);
    }

    // What no object here answers.
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* text) override {
        return Empty(id, text);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* text) override {
        return Empty(id, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* text) override {
        return Empty(id, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) override {
        if (topic != nullptr) *topic = 0;
        return Empty(id, file);
    }
    // A live object answers S_FALSE with an empty VARIANT, reporting no selection.
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (selection != nullptr) VariantInit(selection);
        return Alive() ? S_FALSE : E_FAIL;
    }
    // Names and values cannot be set; a valid id gets S_FALSE and nothing changes.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT id, BSTR) override { return Empty(id, nullptr); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT id, BSTR) override { return Empty(id, nullptr); }

  protected:
    // Whether the view or viewer still exists.
    virtual bool Alive() const = 0;
    virtual gui::TRect Location() const = 0;
    // Child n (from 1); E_INVALIDARG past the children.
    virtual HRESULT Child(LONG n, IDispatch** child) = 0;
    virtual LONG ChildCount() const = 0;
    virtual HRESULT Parent(IDispatch** parent) = 0;
    virtual LONG Role() const = 0;
    // By default an object reports no state flags.
    virtual LONG StateFlags() const { return 0; }
    // Empty texts answer S_FALSE.
    virtual std::u16string NameText() const = 0;
    virtual std::u16string KeyboardShortcut() const = 0;
    virtual std::u16string DefaultAction() const { return {}; }

    // Any exception inside a method answers E_UNEXPECTED.
    template <typename F>
    static HRESULT Guard(F f) noexcept {
        try {
            return f();
        } catch (...) {
            return E_UNEXPECTED;
        }
    }
    // The client must still exist and the child id must be CHILDID_SELF.
    template <typename F>
    HRESULT Check(const VARIANT& id, F f) {
        if (!Alive()) return E_FAIL;
        if (id.vt != VT_I4 || id.lVal != CHILDID_SELF) return E_INVALIDARG;
        return f();
    }

  private:
    // Used for the texts these objects never give: clears the output and answers S_FALSE for a
    // valid id.
    HRESULT Empty(const VARIANT& id, BSTR* text) {
        if (text != nullptr) *text = nullptr;
        return Guard([&] { return Check(id, [] { return S_FALSE; }); });
    }
    // The member pointer picks which virtual text is asked for. An empty text answers S_FALSE with
    // a null BSTR; any other text becomes a new BSTR that the client frees.
    HRESULT Text(const VARIANT& id, BSTR* out,
                 std::u16string (TBarCustomAccObject::*answer)() const) {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        return Guard([&] {
            return Check(id, [&] {
                const std::u16string text = (this->*answer)();
                if (text.empty()) return S_FALSE;
                *out = Bstr(text);
                return S_OK;
            });
        });
    }
    // VariantInit runs first, so the output is VT_EMPTY whenever a later step fails.
    HRESULT Number(const VARIANT& id, VARIANT* out, LONG (TBarCustomAccObject::*answer)() const) {
        if (out == nullptr) return E_POINTER;
        VariantInit(out);
        return Guard([&] {
            return Check(id, [&] {
                SetI4(out, (this->*answer)());
                return S_OK;
            });
        });
    }

    // Atomic because clients may release references from other threads at any time.
    std::atomic<ULONG> references_{1};  // the holder's
};

// Declared ahead because the view objects and viewer objects hand out each other.
TBarCustomAccObject* ObjectOfViewer(TBarItemViewer& viewer);
TBarCustomAccObject* ObjectOfView(TBarView& view);

// Hands out a new reference as IDispatch.
IDispatch* Dispatch(TBarCustomAccObject* object) {
    // The object's first reference belongs to its holder, so the reference added here is the one
    // the caller receives.
    object->AddRef();
    return static_cast<IAccessible*>(object);
}

// Only viewers that report IsAccessibleVisible count. Child numbers and navigation order both
// follow this list, so a hidden viewer shifts the numbers of those after it.
std::vector<TBarItemViewer*> AccessibleViewers(const TBarView& view) {
    std::vector<TBarItemViewer*> list;
    for (int i = 0; i < view.ViewerCount(); ++i)
        if (view.Viewers(i)->IsAccessibleVisible()) list.push_back(view.Viewers(i));
    return list;
}

// Answers for a whole view, which is a popup menu, a menu bar or a toolbar.
class TBarViewAccObject : public TBarCustomAccObject {
  public:
    explicit TBarViewAccObject(TBarView* view) : view_(view) {}
    // Called as the view goes away: clearing view_ makes Alive false, and the holder's reference
    // is dropped. Clients that still hold references keep the object alive but get E_FAIL.
    void ClientDestroyed() override {
        view_ = nullptr;
        Release();
    }
    // A view posts no actions.
    void AccSelectOrExecute(bool) override {}

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override {
        return Guard([&] { return Check(id, [] { return S_FALSE; }); });
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* result) override {
        if (result == nullptr) return E_POINTER;
        VariantInit(result);
        return Guard([&]() -> HRESULT {
            if (!Alive()) return E_FAIL;
            // x and y are screen coordinates. A point outside the window answers S_FALSE. A
            // visible child window, such as an embedded control, answers with its own system
            // object; otherwise the viewer under the point answers, and failing that the view
            // itself.
            HWND window = ViewHandle(*view_);
            RECT bounds;
            POINT p{x, y};
            if (window == nullptr || !GetWindowRect(window, &bounds) || !PtInRect(&bounds, p))
                return S_FALSE;
            ScreenToClient(window, &p);
            HWND child = ChildWindowFromPointEx(window, p, CWP_SKIPINVISIBLE);
            if (child != nullptr && child != window) {
                IDispatch* object = WindowAccObject(child);
                // A child window without an accessible object answers E_UNEXPECTED.
                if (object == nullptr) return E_UNEXPECTED;
                SetDispatch(result, object);
                return S_OK;
            }
            if (TBarItemViewer* v = view_->ViewerAt(gui::ToTPoint(p))) {
                SetDispatch(result, Dispatch(ObjectOfViewer(*v)));
                return S_OK;
            }
            SetI4(result, CHILDID_SELF);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        if (end == nullptr) return E_POINTER;
        VariantInit(end);
        return Guard([&] {
            return Check(start, [&] {
                const auto list = AccessibleViewers(*view_);
                // From the view only the first and last accessible viewers can be reached; any
                // other direction, or a view with no accessible viewers, answers S_FALSE.
                if (list.empty() ||
                    (direction != NAVDIR_FIRSTCHILD && direction != NAVDIR_LASTCHILD))
                    return S_FALSE;
                TBarItemViewer* v = direction == NAVDIR_FIRSTCHILD ? list.front() : list.back();
                SetDispatch(end, Dispatch(ObjectOfViewer(*v)));
                return S_OK;
            });
        });
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT id) override {
        // A view cannot be selected.
        return Guard([&] { return Check(id, [] { return DISP_E_MEMBERNOTFOUND; }); });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (focus != nullptr) VariantInit(focus);
        // A view never reports focus; only a selected viewer does, during tracking.
        return Alive() ? S_FALSE : E_FAIL;
    }

  protected:
    bool Alive() const override { return view_ != nullptr; }
    gui::TRect Location() const override {
        RECT r{};
        // Without a window handle the rectangle stays empty; otherwise it is the whole window in
        // screen coordinates.
        if (HWND window = ViewHandle(*view_)) GetWindowRect(window, &r);
        return gui::ToTRect(r);
    }
    HRESULT Child(LONG n, IDispatch** child) override {
        const auto list = AccessibleViewers(*view_);
        // n counts from 1 over the accessible viewers; with three viewers, n = 2 picks list[1],
        // and n = 0 or n = 4 answer E_INVALIDARG.
        if (n < 1 || n > static_cast<LONG>(list.size())) return E_INVALIDARG;
        TBarItemViewer* v = list[static_cast<size_t>(n - 1)];
        // A control item whose control has a window answers with that window's system object
        // instead of a viewer object, and with E_UNEXPECTED if none can be had.
        if (auto* item = dynamic_cast<TBarControlItem*>(v->Item())) {
            auto* control = dynamic_cast<gui::TWinControl*>(item->Control());
            if (control != nullptr && control->HandleAllocated()) {
                *child = WindowAccObject(control->Handle());
                return *child != nullptr ? S_OK : E_UNEXPECTED;
            }
        }
        *child = Dispatch(ObjectOfViewer(*v));
        return S_OK;
    }
    LONG ChildCount() const override { return static_cast<LONG>(AccessibleViewers(*view_).size()); }
    HRESULT Parent(IDispatch** parent) override {
        // A popup's parent is the viewer that opened it; any other view answers with its window's
        // own system object.
        if (TBarItemViewer* opener = Opener()) {
            *parent = Dispatch(ObjectOfViewer(*opener));
            return S_OK;
        }
        *parent = WindowAccObject(ViewHandle(*view_));
        return *parent != nullptr ? S_OK : E_UNEXPECTED;
    }
    LONG Role() const override {
        return view_->IsPopup()                        ? ROLE_SYSTEM_MENUPOPUP
               : (view_->ViewStyle() & vsMenuBar) != 0 ? ROLE_SYSTEM_MENUBAR
                                                       : ROLE_SYSTEM_TOOLBAR;
    }
    std::u16string NameText() const override {
        std::u16string name;
        // The opener's caption, without ampersands, names a popup. Other views use the window
        // text, at most 255 characters, since the 256-character buffer also holds the terminator.
        if (const TBarItemViewer* opener = Opener()) name = StripAmpersands(opener->CaptionText());
        if (!name.empty()) return name;
        HWND window = ViewHandle(*view_);
        if (window == nullptr) return name;
        wchar_t buffer[256];
        const int length = GetWindowTextW(window, buffer, 256);
        return std::u16string(reinterpret_cast<const char16_t*>(buffer),
                              static_cast<size_t>(std::max(length, 0)));
    }
    std::u16string KeyboardShortcut() const override {
        // A menu bar reports the Alt key's name as its shortcut; other views report none.
        return (view_->ViewStyle() & vsMenuBar) != 0 ? AltKeyName() : std::u16string();
    }

  private:
    // The viewer whose popup this view is.
    TBarItemViewer* Opener() const {
        TBarView* parent = view_->ParentView();
        // The parent's opener counts only while the parent's open submenu view is this very view.
        return parent != nullptr && parent->OpenViewerView() == view_ ? parent->OpenViewer()
                                                                      : nullptr;
    }

    TBarView* view_;
};

// Answers for one item viewer inside a view.
class TBarItemViewerAccObject : public TBarCustomAccObject {
  public:
    explicit TBarItemViewerAccObject(TBarItemViewer* viewer) : viewer_(viewer) {}
    void ClientDestroyed() override {
        viewer_ = nullptr;
        Release();
    }

    // The posted default action or selection: an item executed from a
    // tracked menu runs only once the menu has closed, as a chosen one does;
    // a bar that does not track starts its tracking to do it.
    void AccSelectOrExecute(bool execute) override {
        // Executing needs a fully available item: visible, enabled, selectable and with an
        // available window. Selecting needs only the window.
        if (!Alive() || !(execute ? IsAccAvailable() : IsAccWindowAvailable())) return;
        TBarView* view = viewer_->View();
        view->Select(viewer_, false);
        view->ScrollSelectedIntoView();
        // While the view already tracks, the selection is done, and executing runs the selected
        // item at once.
        if (view->HasTrackingFlag(tsTracking)) {
            if (execute) view->ExecuteSelected(false);
            return;
        }
        // A submenu view, a view that holds the capture, or any window holding the mouse capture
        // stops here, so new tracking starts only from a top-level bar.
        if (view->ParentView() != nullptr || view->Capture() || GetCapture() != nullptr) return;
        UsePopupWindowsForSubmenus();
        // For execution mtExecuteSelected is added, so the item runs from within the tracking.
        RunMenuTracking(*view, execute ? mtExecuteSelected | mtNoPriority : mtNoPriority);
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override {
        return Guard([&] {
            return Check(id, [&] {
                if (!IsAccAvailable()) return E_FAIL;
                TBarView* view = viewer_->View();
                // With this viewer's submenu open, the default action closes it and leaves menu
                // mode, and a bar that is not a popup also cancels its tracking.
                if (SubmenuOpen()) {
                    view->CloseSubmenuAndLeaveMenuMode();
                    if (view->HasTrackingFlag(tsTracking) && !view->IsPopup())
                        view->CancelTracking();
                    return S_OK;
                }
                view->Select(viewer_, false);
                view->ScrollSelectedIntoView();
                // The action is posted rather than run inside the client's call.
                viewer_->PostAccessibleAction(true);
                return S_OK;
            });
        });
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* result) override {
        if (result == nullptr) return E_POINTER;
        VariantInit(result);
        return Guard([&]() -> HRESULT {
            if (!Alive()) return E_FAIL;
            // Location is in screen coordinates, the same as x and y.
            if (!Location().Contains({x, y})) return S_FALSE;
            SetI4(result, CHILDID_SELF);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        if (end == nullptr) return E_POINTER;
        VariantInit(end);
        return Guard([&] {
            return Check(start, [&] {
                TBarView* view = viewer_->View();
                // The first and last child are both the open submenu view; with no submenu open
                // the answer is S_FALSE.
                if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
                    if (!SubmenuOpen()) return S_FALSE;
                    SetDispatch(end, Dispatch(ObjectOfView(*view->OpenViewerView())));
                    return S_OK;
                }
                const bool back = direction == NAVDIR_UP || direction == NAVDIR_LEFT ||
                                  direction == NAVDIR_PREVIOUS;
                const bool forward = direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT ||
                                     direction == NAVDIR_NEXT;
                if (!back && !forward) return S_FALSE;
                const auto list = AccessibleViewers(*view);
                auto at = std::find(list.begin(), list.end(), viewer_);
                if (at == list.end()) return S_FALSE;
                // Moving back from the first viewer, or forward from the last, answers S_FALSE;
                // there is no wrapping.
                if (back ? at == list.begin() : at + 1 == list.end()) return S_FALSE;
                TBarItemViewer* next = back ? *(at - 1) : *(at + 1);
                SetDispatch(end, Dispatch(ObjectOfViewer(*next)));
                return S_OK;
            });
        });
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT id) override {
        return Guard([&] {
            return Check(id, [&] {
                // Only SELFLAG_TAKEFOCUS on its own is accepted; combinations of flags answer
                // E_INVALIDARG.
                if (flags != SELFLAG_TAKEFOCUS) return E_INVALIDARG;
                // A viewer that is neither shown nor scrolled out cannot take focus.
                if (!IsAccWindowAvailable() || !(viewer_->Shown || viewer_->ScrolledOut))
                    return E_FAIL;
                TBarView* view = viewer_->View();
                view->Select(viewer_, false);
                view->ScrollSelectedIntoView();
                if (!view->HasTrackingFlag(tsTracking) && view->ParentView() == nullptr)
                    viewer_->PostAccessibleAction(false);
                return S_OK;
            });
        });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (focus == nullptr) return E_POINTER;
        VariantInit(focus);
        return Guard([&]() -> HRESULT {
            if (!Alive()) return E_FAIL;
            const TBarView* view = viewer_->View();
            // Focus is reported only while the view tracks and this viewer is the selected one.
            if (!view->HasTrackingFlag(tsTracking) || view->Selected() != viewer_) return S_FALSE;
            SetI4(focus, CHILDID_SELF);
            return S_OK;
        });
    }

  protected:
    bool Alive() const override { return viewer_ != nullptr; }
    gui::TRect Location() const override {
        HWND window = ViewHandle(*viewer_->View());
        // BoundsRect is in the view window's client coordinates and is converted to screen
        // coordinates.
        return window != nullptr ? ScreenRect(window, viewer_->BoundsRect) : gui::TRect{};
    }
    HRESULT Child(LONG n, IDispatch** child) override {
        // The only child is number 1, the open submenu view.
        if (n != 1 || !SubmenuOpen()) return E_INVALIDARG;
        *child = Dispatch(ObjectOfView(*viewer_->View()->OpenViewerView()));
        return S_OK;
    }
    LONG ChildCount() const override { return SubmenuOpen() ? 1 : 0; }
    HRESULT Parent(IDispatch** parent) override {
        *parent = Dispatch(ObjectOfView(*viewer_->View()));
        return S_OK;
    }
    LONG Role() const override { return viewer_->AccessibleRole(); }
    LONG StateFlags() const override {
        const TBarView* view = viewer_->View();
        const TBarCustomItem* item = viewer_->Item();
        // Example: a selected, enabled, selectable, unchecked submenu item that is shown, during
        // tracking, with its window available, gets HOTTRACKED, FOCUSED, HASPOPUP and FOCUSABLE.
        LONG flags = 0;
        if (view->Selected() == viewer_) {
            flags |= STATE_SYSTEM_HOTTRACKED;
            if (view->HasTrackingFlag(tsTracking)) flags |= STATE_SYSTEM_FOCUSED;
            if (view->MouseOverSelected() && view->Capture()) flags |= STATE_SYSTEM_PRESSED;
        }
        if (item->HasItemStyle(styleSubmenu)) flags |= STATE_SYSTEM_HASPOPUP;
        // A shown viewer whose window is unavailable gets neither FOCUSABLE nor INVISIBLE.
        if (viewer_->Shown || viewer_->ScrolledOut)
            flags |= IsAccWindowAvailable() ? STATE_SYSTEM_FOCUSABLE : 0;
        else
            flags |= STATE_SYSTEM_INVISIBLE;
        if (!item->Enabled() || !item->HasItemStyle(styleSelectable))
            flags |= STATE_SYSTEM_UNAVAILABLE;
        if (item->Checked()) flags |= STATE_SYSTEM_CHECKED;
        return flags;
    }
    std::u16string NameText() const override {
        std::u16string name = StripAmpersands(viewer_->CaptionText());
        const std::u16string keys = viewer_->Item()->ShortCutDisplayText();
        // Menu-style viewers add a tab and the shortcut text after the caption; toolbar-style
        // viewers keep the caption alone.
        if (!viewer_->UsesToolbarStyle() && !keys.empty()) name += u"\t" + keys;
        return name;
    }
    std::u16string KeyboardShortcut() const override {
        if (!viewer_->ShowsCaption()) return {};
        const char16_t accelerator = AcceleratorChar(viewer_->CaptionText());
        // A zero from AcceleratorChar means the caption has no accelerator.
        if (accelerator == 0) return {};
        // A value whose high word is zero makes CharLowerW treat it as a single character and
        // return it lowered in the low word, instead of reading a string.
        const auto lowered = reinterpret_cast<uintptr_t>(
            CharLowerW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(accelerator))));
        const std::u16string lower(1, static_cast<char16_t>(lowered));
        // Popup items report the lowered letter alone; bar items prefix the Alt key's name and
        // "+", as in "Alt+f".
        return viewer_->View()->IsPopup() ? lower : AltKeyName() + u"+" + lower;
    }
    std::u16string DefaultAction() const override {
        if (!IsAccAvailable()) return {};
        const TBarView* view = viewer_->View();
        // The checks run in order: an open submenu says Close, a submenu item says Open, items in
        // popups and menu bars say Execute, and the rest say Press.
        return SubmenuOpen()                                        ? u"Close"
               : viewer_->Item()->HasItemStyle(styleSubmenu)        ? u"Open"
               : view->IsPopup() || (view->ViewStyle() & vsMenuBar) ? u"Execute"
                                                                    : u"Press";
    }

  private:
    bool SubmenuOpen() const {
        const TBarView* view = viewer_->View();
        return view->OpenViewer() == viewer_ && view->OpenViewerView() != nullptr;
    }
    bool IsAccWindowAvailable() const {
        const TBarView* view = viewer_->View();
        // The window counts only outside design time, when it exists, is visible and it and every
        // ancestor are enabled, and then only while tracking or when the active window is the view
        // window or contains it.
        if (view->ComponentState().Contains(runtime::csDesigning)) return false;
        HWND window = ViewHandle(*view);
        if (window == nullptr || !IsWindowVisible(window)) return false;
        for (HWND w = window; w != nullptr; w = GetParent(w))
            if (!IsWindowEnabled(w)) return false;
        if (view->HasTrackingFlag(tsTracking)) return true;
        HWND active = GetActiveWindow();
        return active != nullptr && (active == window || IsChild(active, window));
    }
    bool IsAccAvailable() const {
        const TBarCustomItem* item = viewer_->Item();
        return viewer_->IsAccessibleVisible() && item->Enabled() &&
               item->HasItemStyle(styleSelectable) && IsAccWindowAvailable();
    }

    TBarItemViewer* viewer_;
};

// The object is made on first request and stored in the client's AccessibleObject, whose first
// reference ClientDestroyed later releases. The cast assumes the stored object was made here as
// that same type.
template <typename Object, typename Client>
TBarCustomAccObject* ObjectOf(Client& client) {
    if (client.AccessibleObject == nullptr) client.AccessibleObject = new Object(&client);
    return static_cast<Object*>(client.AccessibleObject);
}

TBarCustomAccObject* ObjectOfViewer(TBarItemViewer& viewer) {
    return ObjectOf<TBarItemViewerAccObject>(viewer);
}

TBarCustomAccObject* ObjectOfView(TBarView& view) {
    return ObjectOf<TBarViewAccObject>(view);
}

}  // namespace

bool InitAccessibility() {
    const OleAcc& acc = Bound();
    // True only when both entry points were found; the first call also loads the library.
    return acc.LresultFromObject != nullptr && acc.AccessibleObjectFromWindow != nullptr;
}

void NotifyWinEventSafe(DWORD event, HWND window, LONG object, LONG child) {
    // Looked up once; the event is raised only when the export exists.
    static const auto notify = reinterpret_cast<NotifyWinEventProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "NotifyWinEvent")));
    if (notify != nullptr) notify(event, window, object, child);
}

std::u16string AltKeyName() {
    wchar_t name[64];
    const UINT scan = MapVirtualKeyW(VK_MENU, MAPVK_VK_TO_VSC);
    // GetKeyNameTextW takes the scan code in bits 16 to 23, hence the shift. No name from the
    // keyboard layout falls back to "Alt".
    const int length = GetKeyNameTextW(static_cast<LONG>(scan << 16), name, 64);
    if (length <= 0) return u"Alt";
    return std::u16string(reinterpret_cast<const char16_t*>(name), static_cast<size_t>(length));
}

bool HandleViewGetObject(TBarView& view, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Only OBJID_CLIENT requests are answered. The false result leaves any other request, or a
    // request made without the library, to default handling.
    if (static_cast<LONG>(lParam) != OBJID_CLIENT || !InitAccessibility()) return false;
    TBarCustomAccObject* object = ObjectOfView(view);
    // LresultFromObject takes its own reference for the client; the view keeps its object and the
    // first reference.
    result = Bound().LresultFromObject(kIIDAccessible, wParam,
                                       static_cast<IUnknown*>(static_cast<IAccessible*>(object)));
    return true;
}

void DisconnectAccObjects() {
    std::vector<TBarCustomAccObject*> live;
    {
        const std::lock_guard lock(accListLock);
        // The list is copied under the lock and disconnected outside it. Disconnecting can release
        // objects, and their destructors lock the same non-recursive mutex.
        live = accObjectList;
    }
    for (TBarCustomAccObject* object : live)
        CoDisconnectObject(static_cast<IAccessible*>(object), 0);
}

void SetAccessibilityLibrary(const wchar_t* fileName) {
    TOleAccBinding& binding = Binding();
    // Resetting the binding makes the next Bound call load the given file; entry points found
    // before are forgotten.
    binding = TOleAccBinding{};
    binding.Library = fileName;
}

void StartAccessibilityCom() {
    if (comInitialised) return;
    // CoInitializeEx counts as successful with S_OK or S_FALSE, and only then does
    // EndAccessibilityCom call CoUninitialize to balance it.
    comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

void EndAccessibilityCom() {
    // Clients are cut off from every live object before COM is uninitialised.
    DisconnectAccObjects();
    if (comInitialised) CoUninitialize();
    comInitialised = false;
}

// The number of objects made and not yet destroyed, read under the list's lock.
int AccObjectCount() {
    const std::lock_guard lock(accListLock);
    return static_cast<int>(accObjectList.size());
}

}  // namespace toolbar
