/*
 * Manages a system tab control whose pages are child TTabSheet windows, kept in `pages_` in page
 * order. Each sheet holds a back pointer, `pageControl_`, which is set and cleared only through
 * InsertPage and RemovePage. Only pages whose tab is visible get a tab, so tab and page indices
 * differ; TabOfPage and PageOfTab map between them. Any change to a sheet's caption, image or tab
 * visibility, or to the image list, rebuilds every tab through UpdateTabs. The active page is the
 * only visible sheet, and it changes through SetActivePage, SelectNextPage or the window's
 * selection notification.
 */
#include <algorithm>

#include "gui/comctrls.h"
#include "gui/geometry_win.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace gui {

// ---- TTabSheet -----------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TTabSheet, TWinControl)
RUNTIME_PROPERTY(Caption, Text, SetText);
RUNTIME_PROPERTY(ImageIndex, ImageIndex, SetImageIndex).Default(-1);
RUNTIME_PROPERTY(PageControl, PageControl, SetPageControl).Stored(false);
RUNTIME_PROPERTY(PageIndex, PageIndex, SetPageIndex).Stored(false);
RUNTIME_PROPERTY(TabVisible, TabVisible, SetTabVisible).Default(true);
RUNTIME_END_CLASS

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
    SetControlStyle(
        {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    // A sheet stays hidden until its page control makes it the active page.
    SetVisible(false);
}

// Unregisters the sheet so `pages_` keeps no pointer to a destroyed sheet.
TTabSheet::~TTabSheet() {
    if (pageControl_ != nullptr) pageControl_->RemovePage(this);
}

// Parenting to a page control goes through SetPageControl so the sheet is registered; any other
// parent first takes the sheet out of its page control.
void TTabSheet::SetParent(TWinControl* parent) {
    if (auto* pages = dynamic_cast<TPageControl*>(parent)) {
        SetPageControl(pages);
        return;
    }
    if (pageControl_ != nullptr) pageControl_->RemovePage(this);
    TWinControl::SetParent(parent);
}

// Removal comes before reparenting so the old control drops the sheet. InsertPage then appends it
// and sets the back pointer, while nullptr simply unparents it.
void TTabSheet::SetPageControl(TPageControl* value) {
    if (pageControl_ == value) return;
    if (pageControl_ != nullptr) pageControl_->RemovePage(this);
    TWinControl::SetParent(value);
    if (value != nullptr) value->InsertPage(this);
}

void TTabSheet::SetTabVisible(bool value) {
    if (tabVisible_ == value) return;
    tabVisible_ = value;
    if (pageControl_ != nullptr) pageControl_->UpdateTabs();
}

// Counts pages with hidden tabs too. A sheet with no page control gives -1.
int TTabSheet::PageIndex() const {
    if (pageControl_ == nullptr) return -1;
    const auto& pages = pageControl_->pages_;
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

// Clamps against the list after removal. With 3 pages, SetPageIndex(10) on page 0 clamps to 2 and
// moves it to the end, and a negative value moves it to the front.
void TTabSheet::SetPageIndex(int value) {
    if (pageControl_ == nullptr) return;
    auto& pages = pageControl_->pages_;
    pages.erase(std::find(pages.begin(), pages.end(), this));
    value = std::clamp(value, 0, static_cast<int>(pages.size()));
    pages.insert(pages.begin() + value, this);
    pageControl_->UpdateTabs();
}

void TTabSheet::SetImageIndex(int32_t value) {
    if (imageIndex_ == value) return;
    imageIndex_ = value;
    if (pageControl_ != nullptr) pageControl_->UpdateTabs();
}

void TTabSheet::TextChanged() {
    if (pageControl_ != nullptr) pageControl_->UpdateTabs();
}

// ---- TPageControl --------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TPageControl, TWinControl)
RUNTIME_PROPERTY(ActivePage, ActivePage, SetActivePage);
RUNTIME_PROPERTY(Images, Images, SetImages);
RUNTIME_PROPERTY(TabStop, TabStop, SetTabStop).Default(true);
RUNTIME_FIELD(OnChange);
RUNTIME_FIELD(OnChanging);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TPageControl)
GUI_MESSAGE(CN_NOTIFY, CNNotify)
GUI_END_MESSAGE_MAP

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
    // Image list changes rebuild the tabs so their images follow.
    SetControlStyle({csAcceptsControls, csDoubleClicks});
    SetTabStop(true);
    SetBounds(0, 0, 289, 193);
    imagesLink_.OnChange = [this](TObject*) { UpdateTabs(); };
}

void TPageControl::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.SystemClassName = u"SysTabControl32";
    // WS_CLIPCHILDREN keeps the tab control from painting over the sheets placed inside it.
    params.Style |= WS_CLIPCHILDREN | TCS_TABS | TCS_FOCUSONBUTTONDOWN;
}

void TPageControl::CreateHandleDone() {
    // A newly created window has no tab items, so tabs, selection and page bounds are all brought
    // into line here.
    UpdateTabs();
    ShowActivePage();
    Realign();
}

void TPageControl::Loaded() {
    TWinControl::Loaded();
    // After loading with no active page set, the first page with a visible tab becomes active, or
    // else the first page.
    if (activePage_ == nullptr && !pages_.empty()) {
        auto first = std::find_if(pages_.begin(), pages_.end(),
                                  [](TTabSheet* p) { return p->TabVisible(); });
        SetActivePage(first != pages_.end() ? *first : pages_.front());
    }
}

void TPageControl::InsertPage(TTabSheet* page) {
    pages_.push_back(page);
    page->pageControl_ = this;
    // The new page is appended but not activated.
    page->SetVisible(false);
    UpdateTabs();
    Realign();
}

void TPageControl::RemovePage(TTabSheet* page) {
    pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
    page->pageControl_ = nullptr;
    // When the active page leaves, the first remaining page takes over unless the control itself
    // is being destroyed.
    if (activePage_ == page) {
        activePage_ = nullptr;
        if (!ComponentState().Contains(runtime::csDestroying) && !pages_.empty())
            SetActivePage(pages_.front());
    }
    UpdateTabs();
}

// Counts visible tabs before the page. For pages A (tab visible), B (tab hidden) and C (tab
// visible), C gives 1 and B gives -1.
int TPageControl::TabOfPage(const TTabSheet* page) const {
    int tab = 0;
    for (const TTabSheet* p : pages_) {
        if (p == page) return p->TabVisible() ? tab : -1;
        if (p->TabVisible()) ++tab;
    }
    return -1;
}

// Inverse of TabOfPage: in the same example, tab 1 gives C. A negative or too large tab gives
// nullptr.
TTabSheet* TPageControl::PageOfTab(int tab) const {
    for (TTabSheet* p : pages_) {
        if (!p->TabVisible()) continue;
        if (tab-- == 0) return p;
    }
    return nullptr;
}

void TPageControl::UpdateTabs() {
    // Does nothing without a window or during destruction. CreateHandleDone fills the tabs once
    // the window exists.
    if (!HandleAllocated() || ComponentState().Contains(runtime::csDestroying)) return;
    HWND window = WindowHandle();
    SendMessageW(window, TCM_SETIMAGELIST, 0,
                 reinterpret_cast<LPARAM>(images_ != nullptr ? images_->Handle() : nullptr));
    SendMessageW(window, TCM_DELETEALLITEMS, 0, 0);
    int tab = 0;
    for (TTabSheet* page : pages_) {
        if (!page->TabVisible()) continue;
        // The local string keeps the text alive while TCM_INSERTITEMW reads it.
        std::u16string text = page->TextW();
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = reinterpret_cast<wchar_t*>(text.data());
        item.iImage = page->ImageIndex();
        SendMessageW(window, TCM_INSERTITEMW, static_cast<WPARAM>(tab++),
                     reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(window, TCM_SETCURSEL, static_cast<WPARAM>(TabOfPage(activePage_)), 0);
    // The number of tab rows can change the display area, so pages are realigned.
    Realign();
    Invalidate();
}

TRect TabDisplayRect(const TWinControl& tabs) {
    const TRect client = tabs.ClientRect();
    // With no window yet, the client area inset by 4 pixels on each side stands in for the display
    // area. Otherwise TCM_ADJUSTRECT with FALSE turns the client rectangle into the area below the
    // tabs.
    if (!tabs.HandleAllocated()) return client.Inflate(-4, -4);
    RECT r = ToRECT(client);
    SendMessageW(tabs.WindowHandle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return ToTRect(r);
}

TRect TPageControl::DisplayRect() const {
    return TabDisplayRect(*this);
}

void TPageControl::AlignControls(TControl*, TRect& rect) {
    rect = DisplayRect();
    // Every page, hidden or not, gets the same bounds, so switching pages needs no resizing.
    for (TTabSheet* page : pages_)
        page->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
}

void TPageControl::SetActivePage(TTabSheet* page) {
    // Pages of another control are ignored, and nullptr hides every page. Neither OnChanging nor
    // OnChange fires here.
    if (page != nullptr && page->pageControl_ != this) return;
    if (activePage_ == page) return;
    activePage_ = page;
    ShowActivePage();
}

void TPageControl::ShowActivePage() {
    if (activePage_ != nullptr) {
        // The new page is shown before the others are hidden.
        activePage_->SetVisible(true);
        activePage_->BringToFront();
    }
    for (TTabSheet* page : pages_)
        if (page != activePage_) page->SetVisible(false);
    if (HandleAllocated())
        SendMessageW(WindowHandle(), TCM_SETCURSEL, static_cast<WPARAM>(TabOfPage(activePage_)), 0);
}

int TPageControl::ActivePageIndex() const {
    auto it = std::find(pages_.begin(), pages_.end(), activePage_);
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

void TPageControl::SetActivePageIndex(int value) {
    // An out of range index gives nullptr, which hides every page.
    SetActivePage(value >= 0 && value < PageCount() ? pages_[static_cast<size_t>(value)] : nullptr);
}

void TPageControl::SelectNextPage(bool forward) {
    const int count = PageCount();
    if (count == 0) return;
    const int start = ActivePageIndex();
    for (int step = 1; step <= count; ++step) {
        // Wraps in both directions. With 3 pages and page 0 active, a backward step gives ((0 - 1)
        // % 3 + 3) % 3 = 2. Pages whose tab is hidden are skipped, and OnChanging can veto the
        // move.
        const int i = ((start + (forward ? step : -step)) % count + count) % count;
        TTabSheet* page = pages_[static_cast<size_t>(i)];
        if (!page->TabVisible()) continue;
        bool allow = true;
        OnChanging(this, allow);
        if (!allow) return;
        SetActivePage(page);
        OnChange(this);
        return;
    }
}

// Change links and free notifications move from the old image list to the new one, so a freed list
// clears `images_` through Notification.
void TPageControl::SetImages(TCustomImageList* value) {
    if (images_ != nullptr) {
        images_->UnRegisterChanges(&imagesLink_);
        images_->RemoveFreeNotification(this);
    }
    images_ = value;
    if (value != nullptr) {
        value->RegisterChanges(&imagesLink_);
        value->FreeNotification(this);
    }
    UpdateTabs();
}

void TPageControl::Notification(TComponent* component, runtime::TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation != runtime::opRemove) return;
    if (component == images_) images_ = nullptr;
}

// Returning TRUE for TCN_SELCHANGING makes the tab control keep its current selection.
// TCN_SELCHANGE runs `changed` once the window has moved its selection.
void TabNotify(TMessage& msg, TObject* sender, const TTabChangingEvent& onChanging,
               const std::function<void()>& changed) {
    const auto* header = reinterpret_cast<const NMHDR*>(msg.LParam);
    if (header->code == TCN_SELCHANGING) {
        bool allow = true;
        onChanging(sender, allow);
        msg.Result = allow ? FALSE : TRUE;
    } else if (header->code == TCN_SELCHANGE) {
        changed();
    }
}

void TPageControl::CNNotify(TMessage& msg) {
    TabNotify(msg, this, OnChanging, [this] {
        // The window has already moved its selection, so the page is read back from it and
        // assigned directly rather than through SetActivePage.
        activePage_ =
            PageOfTab(static_cast<int>(SendMessageW(WindowHandle(), TCM_GETCURSEL, 0, 0)));
        ShowActivePage();
        OnChange(this);
    });
}

}  // namespace gui
