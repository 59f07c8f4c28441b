/*
 * Builds the detailed form's pages inside the tab control and draws the two lists they may hold.
 * Each TDialogPage makes a child dialog from an in-memory template and fills it during
 * WM_INITDIALOG: rich text for General and CPU, a plain edit for Other, and an owner-data list for
 * the call stack and the modules. Fit then places the page over the tab's inside. TListViewWindow
 * wraps such a list: it tracks the row count and keeps selection and focus on their rows as rows
 * come and go, answering text and search requests from TListViewItems and drawing each row itself.
 * Column widths are read from the profile when a list is built and written back when its page is
 * destroyed, and activating a call stack row sends a source request to a mailslot.
 */
#include "crashreport/dialog/dialog_pages_win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

#include "crashreport/dialog/dialog_template_win.h"
#include "crashreport/dialog/pictures_win.h"
#include "crashreport/dialog/richtext_win.h"
#include "crashreport/dialog/source_request.h"
#include "crashreport/report/report_tables_win.h"
#include "crashreport/report/report_text.h"
#include "crashreport/report/richtext.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

// The titles of the pages, by page.
constexpr int pageTitles[] = {5, 7, 9, 11, 13};
// Fails the build if a page is added to TPageIndex without a title here, since fill indexes this
// table by page.
static_assert(std::size(pageTitles) == static_cast<size_t>(DialogPageCount));

// Rows are as high as their pictures and a pixel around them.
constexpr UINT rowHeight = 18;
// The image list is created at this size, and DrawRow centres each picture vertically using it.
constexpr int pictureSize = 16;

// DrawRow picks one of these for a header's caption: the first for the header that is the first
// item of the whole list, the grey one for headers whose Param is 0, and the blue one for the
// rest.
constexpr COLORREF headerFirst = RGB(128, 0, 0);
constexpr COLORREF headerRunning = RGB(0, 0, 128);
constexpr COLORREF headerCalling = RGB(96, 96, 96);

// Hands char16_t text to the wide API, which relies on wchar_t being 16 bits as on Windows.
const wchar_t* W(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// Sizes here are dialog units and are replaced by Fit. Every page has a title static and one
// content control with fixed ids, so fill and Fit find both by id. General and CPU get a RichEdit,
// the call stack and modules get an owner-drawn owner-data report list, and any other page gets a
// plain edit. With LVS_SHAREIMAGELISTS the list does not destroy the image list it is given;
// TListViewWindow owns that.
TDialogTemplate pageTemplate(int index) {
    TDialogTemplate t(WS_CHILD | DS_CONTROL | DS_3DLOOK, WS_EX_CONTROLPARENT, 300, 150, u"");
    t.AddItem(PageTitleId, caStatic, u"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 2, 2, 290, 10);
    const DWORD textStyle = WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP |
                            ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL;
    switch (index) {
        case pgGeneral:
        case pgCpu:
            t.AddItem(PageContentId, u"RichEdit", u"", textStyle, 2, 14, 290, 130);
            break;
        case pgCallStack:
        case pgModules:
            t.AddItem(PageContentId, u"SysListView32", u"",
                      WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_OWNERDRAWFIXED |
                          LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_SHAREIMAGELISTS,
                      2, 14, 290, 130);
            break;
        default:
            t.AddItem(PageContentId, caEdit, u"", textStyle, 2, 14, 290, 130);
            break;
    }
    return t;
}

// Measures in the screen's DC with the font selected into it, so no window needs to exist yet.
int textWidth(HFONT font, const std::u16string& text) {
    const gui::TWindowDC screen(nullptr);
    const gui::TSelectObject selected(screen.Get(), font);
    SIZE extent{};
    ::GetTextExtentPoint32W(screen.Get(), W(text), static_cast<int>(text.size()), &extent);
    return extent.cx;
}

// Uses the primary monitor's work area. fillList rejects saved column widths wider than this.
int workAreaWidth() {
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area.right - area.left;
}

// Any alignment other than right or centre draws left-aligned.
UINT alignFlag(TColumnAlign align) {
    switch (align) {
        case caRight:
            return DT_RIGHT;
        case caCenter:
            return DT_CENTER;
        default:
            return DT_LEFT;
    }
}

// One entry per frame, holding its row, its kind and its module's kind; a frame without module
// info is given mkUnknown.
std::vector<TCallStackPageEntry> callStackEntries(const TVvStackList& stack) {
    std::vector<TCallStackPageEntry> entries;
    entries.reserve(stack.size());
    for (const TVvDebugInfo& e : stack) {
        entries.push_back(
            {CallStackRowOf(e), e.Kind,
             e.ModuleInfo != nullptr ? e.ModuleInfo->Kind : static_cast<uint8_t>(mkUnknown)});
    }
    return entries;
}

}  // namespace

// ---- the list window ----------------------------------------------------------------------

TListViewWindow::TListViewWindow(HWND list, HFONT font, const std::vector<TColumnAlign>& aligns)
    : list_(list),
      font_(font),
      aligns_(aligns),
      measure_(::CreateCompatibleDC(nullptr)),
      selected_(::CreateSolidBrush(RGB(204, 218, 241))),
      unselected_(::CreateSolidBrush(RGB(255, 255, 255))),
      focusSelected_(::CreateSolidBrush(RGB(49, 106, 197))),
      focusUnselected_(::CreateSolidBrush(RGB(152, 181, 226))),
      headerBar_(::CreateSolidBrush(RGB(123, 164, 224))),
      rowLine_(::CreateSolidBrush(RGB(194, 203, 206))),
      pictures_{LoadReporterPicture("VV_DLL"), LoadReporterPicture("VV_BPL"),
                LoadReporterPicture("VV_VCL"), LoadReporterPicture("VV_PAS")},
      images_(::ImageList_Create(pictureSize, pictureSize, ILC_COLOR32 | ILC_MASK, 4, 0)),
      plus_(LoadReporterPicture("VV_PLUS").Get()),
      minus_(LoadReporterPicture("VV_MINUS").Get()) {
    ::SelectObject(measure_.Get(), font_);
    // Header rows use a bold copy of the list font: its LOGFONT is read, the weight is raised, and
    // a new font is made. measure_ is a memory DC that holds the list font, so TextWidth can
    // measure without a window DC.
    LOGFONTW bold{};
    ::GetObjectW(font_, sizeof bold, &bold);
    bold.lfWeight = FW_BOLD;
    bold_.Reset(::CreateFontIndirectW(&bold));
    // Each picture enters the image list with magenta as its transparent colour and is also kept
    // in drawn_ in the same order, so a row's ImageIndex means the same picture in both.
    for (const gui::TBitmapHandle& picture : pictures_) {
        ::ImageList_AddMasked(images_.Get(), picture.Get(), RGB(255, 0, 255));
        drawn_.emplace_back(picture.Get());
    }
    ::SendMessageW(list_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_.Get()));
}

// Detaches the shared image list before images_ goes with this object, so the list keeps no handle
// to it.
TListViewWindow::~TListViewWindow() {
    if (::IsWindow(list_)) ::SendMessageW(list_, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
}

namespace {

// A row index after a row was inserted (step 1) or deleted (step -1) at
// `at`: the rows after it move, a deleted row is gone.
int shifted(int row, int at, int step) {
    // Example at 3: after an insertion, row 5 becomes 6, row 3 becomes 4 and row 2 stays; after a
    // deletion, row 3 becomes -1, row 5 becomes 4 and row 2 stays. A missing row (-1) stays -1.
    if (row < 0 || row < at) return row;
    if (step < 0 && row == at) return -1;
    return row + step;
}

}  // namespace

// The list holds no items of its own, only a count; a row's contents reach it later through
// RowInfo, so the record is not needed here.
void TListViewWindow::InsertRow(int at, const TListViewItemRec&) {
    moveRows(at, 1);
}

void TListViewWindow::DeleteRow(int at) {
    moveRows(at, -1);
}

// Outside a group, it reads the list's current selection and focus, shifts them and applies them
// with the new count at once. Inside a group (between SetRedraw(false) and SetRedraw(true)), it
// only shifts the indices taken at the group's start, and one apply at the end updates the list.
void TListViewWindow::moveRows(int at, int step) {
    if (!suspended_) capture();
    count_ += step;
    selectedRow_ = shifted(selectedRow_, at, step);
    focusedRow_ = shifted(focusedRow_, at, step);
    if (!suspended_) apply();
}

// Searching from -1 returns the first row with the flag, or -1 when there is none; the list allows
// one selected row, so that row is the selection.
void TListViewWindow::capture() {
    selectedRow_ = static_cast<int>(
        ::SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    focusedRow_ = static_cast<int>(
        ::SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

void TListViewWindow::apply() {
    // The list sets its scroll bars anew for the count. Told while it
    // cannot be drawn, it paints them with the rows at the next paint
    // instead of at once: each drawing straight to the screen costs a
    // round trip to the display. Only the window's own redraw switch is
    // turned (DefWindowProc's), so the list does not set its bars again.
    const bool shown = ::IsWindowVisible(list_) != FALSE;
    // A hidden list paints nothing, so only a visible one needs its drawing held back.
    if (shown) ::DefWindowProcW(list_, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list_, LVM_SETITEMCOUNT, static_cast<WPARAM>(count_),
                   LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    // RDW_FRAME is needed because the scroll bars lie in the non-client area, which a plain
    // invalidation would not repaint.
    if (shown) {
        ::DefWindowProcW(list_, WM_SETREDRAW, TRUE, 0);
        ::RedrawWindow(list_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
    // The list keeps its selection by index: it follows the rows here.
    LVITEMW state{};
    const auto set = [&](int row, UINT mask, UINT value) {
        state.stateMask = mask;
        state.state = value;
        ::SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&state));
    };
    const auto at = [&](UINT flag) {
        return static_cast<int>(
            ::SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(flag, 0)));
    };
    // After the count changes, the list may still mark the old index. Example: row 4 is selected
    // and a row is inserted at 2. The list still reports 4 while selectedRow_ is 5, so 4 is
    // cleared and 5 is selected.
    const int selected = at(LVNI_SELECTED);
    if (selected != selectedRow_) {
        if (selected >= 0) set(selected, LVIS_SELECTED, 0);
        if (selectedRow_ >= 0) set(selectedRow_, LVIS_SELECTED, LVIS_SELECTED);
    }
    // Focus is moved in the same way, and independently, because the focused row can differ from
    // the selected one.
    const int focused = at(LVNI_FOCUSED);
    if (focused != focusedRow_) {
        if (focused >= 0) set(focused, LVIS_FOCUSED, 0);
        if (focusedRow_ >= 0) set(focusedRow_, LVIS_FOCUSED, LVIS_FOCUSED);
    }
}

// The list itself keeps drawing while a group changes: it hears of the
// change once, at the end, and a list told to stop redrawing would set
// and paint its scroll bars twice more when told to go on.
void TListViewWindow::SetRedraw(bool on) {
    // Only the first SetRedraw(false) captures the indices; a second one would overwrite indices
    // already shifted in the group. Calls do not nest: a single SetRedraw(true) ends the group and
    // applies it once, however many rows moved.
    if (!on) {
        if (!suspended_) capture();
        suspended_ = true;
        return;
    }
    suspended_ = false;
    apply();
}

// Asks the list to repaint one row, from `at` to `at`.
void TListViewWindow::RedrawRow(int at) {
    ::SendMessageW(list_, LVM_REDRAWITEMS, static_cast<WPARAM>(at), at);
}

// Answers LVN_GETDISPINFO for the owner-data list. Rows outside the shown range are left
// unanswered. A column beyond the row's Cols yields an empty string. Text is cut to the buffer
// less its terminator: with cchTextMax 5, "abcdefg" becomes "abcd".
void TListViewWindow::RowInfo(NMLVDISPINFOW& info, const TListViewItems& items) {
    LVITEMW& item = info.item;
    if (item.iItem < 0 || item.iItem >= items.ShownCount()) return;
    const TListViewItemRec& r = items.ShownItem(item.iItem);
    if (item.mask & LVIF_IMAGE) item.iImage = r.ImageIndex;
    if ((item.mask & LVIF_TEXT) && item.pszText != nullptr && item.cchTextMax > 0) {
        const size_t column = static_cast<size_t>(item.iSubItem);
        const std::u16string text =
            column < r.Cols.size() ? runtime::AnsiToWide(r.Cols[column]) : std::u16string();
        const size_t length = std::min(text.size(), static_cast<size_t>(item.cchTextMax) - 1);
        std::copy_n(text.data(), length, reinterpret_cast<char16_t*>(item.pszText));
        item.pszText[length] = L'\0';
    }
}

// Answers type-to-find, but only for string or prefix searches. Both sides are compared
// upper-cased against the first column, and rows without columns are skipped. The search starts at
// iStart, or at 0 when that is out of range. Example with 10 rows and start 7: without LVFI_WRAP
// it tries rows 7 to 9 only, and with it rows 7 to 9 and then 0 to 6.
int TListViewWindow::FindRow(const NMLVFINDITEMW& find, const TListViewItems& items) {
    const LVFINDINFOW& info = find.lvfi;
    const int count = items.ShownCount();
    if ((info.flags & (LVFI_STRING | LVFI_PARTIAL)) == 0 || info.psz == nullptr || count == 0)
        return -1;
    const std::u16string wanted =
        runtime::WideUpperCase(reinterpret_cast<const char16_t*>(info.psz));
    const bool partial = (info.flags & LVFI_PARTIAL) != 0;
    const int start = find.iStart >= 0 && find.iStart < count ? find.iStart : 0;
    const int steps = (info.flags & LVFI_WRAP) != 0 ? count : count - start;
    for (int step = 0; step < steps; ++step) {
        const int row = (start + step) % count;
        const TListViewItemRec& r = items.ShownItem(row);
        if (r.Cols.empty()) continue;
        const std::u16string text = runtime::WideUpperCase(runtime::AnsiToWide(r.Cols[0]));
        if (partial ? text.starts_with(wanted) : text == wanted) return row;
    }
    return -1;
}

// Measures in measure_, which holds the list font, so column fitting matches what DrawRow draws.
int TListViewWindow::TextWidth(std::string_view text) {
    const std::u16string wide = runtime::AnsiToWide(text);
    SIZE extent{};
    ::GetTextExtentPoint32W(measure_.Get(), W(wide), static_cast<int>(wide.size()), &extent);
    return extent.cx;
}

// Rows that are no longer shown are ignored. The background, selection colour included, begins
// right of the row's indent: with step 16 and Indent 2 at left 0, it is filled from x = 34 to the
// right edge.
void TListViewWindow::DrawRow(const DRAWITEMSTRUCT& item, const TListViewItems& items) const {
    if (item.itemID >= static_cast<UINT>(items.ShownCount())) return;
    const TListViewItemRec* r = &items.ShownItem(static_cast<int>(item.itemID));
    const HDC dc = item.hDC;
    const RECT& row = item.rcItem;
    const int step = items.StepWidth();
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const RECT back{row.left + r->Indent * step + 2, row.top, row.right, row.bottom};
    ::FillRect(dc, &back, selected ? selected_.Get() : unselected_.Get());
    // The colour, mode and fonts chosen below are bracketed by this saved state of the list's DC.
    const gui::TSaveDC saved(dc);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    if (r->IsHeader) {
        // Item(0) is the first of all items, not of the shown ones, and it is compared by address;
        // the Count check keeps Item(0) from being called on an empty list. Calling headers are
        // drawn one step further right.
        const bool calling = r->Param == 0;
        const COLORREF colour = items.Count() > 0 && r == &items.Item(0) ? headerFirst
                                : calling                                ? headerCalling
                                                                         : headerRunning;
        const int x = row.left + (calling ? step : 0);
        // A 2-pixel bar runs along the header's bottom, from the indent to the right edge.
        const RECT bar{back.left, row.bottom - 2, row.right, row.bottom};
        ::FillRect(dc, &bar, headerBar_.Get());
        ::SelectObject(dc, bold_.Get());
        ::SetTextColor(dc, colour);
        const std::u16string caption = runtime::AnsiToWide(r->Header);
        // The caption starts 15 pixels right of x, leaving room for the plus or minus picture
        // drawn at x + 1.
        RECT text{x + 15, row.top, row.right, row.bottom};
        ::DrawTextW(dc, W(caption), static_cast<int>(caption.size()), &text,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        (r->Expanded ? minus_ : plus_).Draw(dc, x + 1, row.top + 1);
    } else {
        // An ImageIndex of -1, or one past the pictures, draws no picture.
        if (r->ImageIndex >= 0 && r->ImageIndex < static_cast<int>(drawn_.size())) {
            drawn_[static_cast<size_t>(r->ImageIndex)].Draw(
                dc, back.left, row.top + (row.bottom - row.top - pictureSize) / 2);
        }
        // Only rows that are not Empty get the 1-pixel separator line at their bottom.
        if (!r->Empty) {
            const RECT line{back.left, row.bottom - 1, row.right, row.bottom};
            ::FillRect(dc, &line, rowLine_.Get());
        }
        ::SelectObject(dc, font_);
        int left = row.left;
        // Column widths are read from the list for each row, so columns the user resized are
        // followed. Drawing stops at the shorter of Cols and aligns_. Example with widths 100 and
        // 80 at left 0: the second cell spans x 100 to 180, inset by CellTextInset on both sides.
        for (size_t c = 0; c < r->Cols.size() && c < aligns_.size(); ++c) {
            const auto width = static_cast<int>(
                ::SendMessageW(list_, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
            RECT text{left + (c == 0 ? FirstCellTextLeft : CellTextInset), row.top,
                      left + width - (c == 0 ? FirstCellTextRight : CellTextInset), row.bottom};
            const std::u16string cell = runtime::AnsiToWide(r->Cols[c]);
            ::DrawTextW(
                dc, W(cell), static_cast<int>(cell.size()), &text,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | alignFlag(aligns_[c]));
            left += width;
        }
    }
    // The focus frame is dark only when the row is selected and the list has the keyboard focus,
    // and light otherwise.
    if (item.itemState & ODS_FOCUS) {
        const bool focused = selected && ::GetFocus() == list_;
        ::FrameRect(dc, &back, focused ? focusSelected_.Get() : focusUnselected_.Get());
    }
}

// ---- the pages ----------------------------------------------------------------------------

TDialogPage::TDialogPage(HWND tab, int index, const TPageSetup& setup)
    : tab_(tab), index_(index), setup_(setup) {
    // The page pointer goes to procedure as the init parameter, and WM_INITDIALOG sets window_ and
    // fills the page before this call returns. window_ stays empty if creation failed, so Fit and
    // showing are then skipped.
    const TDialogTemplate t = pageTemplate(index);
    ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), t.Get(), tab, procedure,
                                 reinterpret_cast<LPARAM>(this));
    if (window_) {
        Fit();
        ::ShowWindow(window_.Get(), SW_SHOW);
    }
}

// Writes each column's current width under its spec's Key; widths of 0 or less are skipped. Only
// list pages have columns, and nothing is written without a profile.
TDialogPage::~TDialogPage() {
    size_t count = 0;
    const TColumnSpec* specs = columns(count);
    if (list_ && setup_.Profile != nullptr) {
        for (size_t c = 0; c < count; ++c) {
            const auto width = static_cast<int>(
                ::SendMessageW(list_->Handle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
            if (width > 0) setup_.Profile->Write(specs[c].Key, width);
        }
    }
}

// Pages other than the call stack and the modules have no columns: count 0 and nullptr.
const TColumnSpec* TDialogPage::columns(size_t& count) const {
    if (index_ == pgCallStack) {
        count = CallStackColumnCount;
        return CallStackColumns;
    }
    if (index_ == pgModules) {
        count = ModuleColumnCount;
        return ModuleColumns;
    }
    count = 0;
    return nullptr;
}

// Places the page over the tab's display area, shifted 3 pixels left and 1 up. Example: a 400 by
// 300 area gives a title 392 wide and 14 high at (3, 4), and content 392 by 276 at (3, 20). The
// max calls keep sizes from going negative in a tiny window.
void TDialogPage::Fit() {
    if (!window_) return;
    RECT r;
    ::GetClientRect(tab_, &r);
    ::SendMessageW(tab_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    ::OffsetRect(&r, -3, -1);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    ::MoveWindow(window_.Get(), r.left, r.top, width, height, TRUE);
    ::MoveWindow(::GetDlgItem(window_.Get(), PageTitleId), 3, 4, std::max(0, width - 8), 14, TRUE);
    ::MoveWindow(::GetDlgItem(window_.Get(), PageContentId), 3, 20, std::max(0, width - 8),
                 std::max(0, height - 24), TRUE);
}

// Runs once, from WM_INITDIALOG, after window_ is set. The rtf helper gives the content control
// the text font and a white background, then loads a document built with the system charset, the
// text face and the point size.
void TDialogPage::fill() {
    const TReportView& view = *setup_.View;
    const TVvModuleOptions& o = *view.Options;
    const TDialogFonts& fonts = *setup_.Fonts;
    const HWND title = ::GetDlgItem(window_.Get(), PageTitleId);
    const HWND content = ::GetDlgItem(window_.Get(), PageContentId);
    SetDialogText(window_.Get(), PageTitleId, o.GetText(pageTitles[index_]));
    ::SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.Normal.Get()), FALSE);
    const auto rtf = [&](const std::string& body) {
        ::SendMessageW(content, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.Text.Get()), FALSE);
        SetRichEditBackground(content, 0xFFFFFF);
        LoadRtf(content, RtfDocument(body, SystemCharset(), fonts.TextFace, fonts.Points));
    };
    switch (index_) {
        case pgGeneral:
            rtf(GeneralPageRtf(view.HeaderText != nullptr ? *view.HeaderText : std::string()));
            break;
        case pgCpu: {
            // Measures that many zeros in the text font and passes the width to CpuPageRtf.
            const std::u16string stackColumns(CpuStackWidth + CpuColumnGap, u'0');
            rtf(CpuPageRtf(view.CpuText != nullptr ? *view.CpuText : std::string(),
                           textWidth(fonts.Text.Get(), stackColumns)));
            break;
        }
        // The Other page is a plain edit: the custom data goes in as text, not RTF.
        case pgOther: {
            ::SendMessageW(content, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.Text.Get()), FALSE);
            const std::u16string text =
                runtime::AnsiToWide(view.CustomData != nullptr ? *view.CustomData : "");
            ::SetWindowTextW(content, W(text));
            break;
        }
        case pgCallStack: {
            const std::vector<TCallStackPageEntry> entries =
                view.CallStack != nullptr ? callStackEntries(*view.CallStack)
                                          : std::vector<TCallStackPageEntry>();
            // Looks up the thread by id, one thread at a time; an unknown id, or no thread list at
            // all, yields default facts.
            const auto facts = [&view](uint32_t id) {
                if (view.Threads != nullptr) {
                    for (const TReportThread& t : *view.Threads) {
                        if (t.Id == id) return t.Facts;
                    }
                }
                return TThreadFacts();
            };
            fillList(CallStackPageRows(o, entries, facts, view.MainThreadId), CallStackColumns,
                     CallStackColumnCount);
            break;
        }
        case pgModules:
            // A missing module list gives an empty list with its columns still in place.
            fillList(view.ModuleList != nullptr ? ModulesPageRows(ModuleRowsOf(*view.ModuleList))
                                                : std::vector<TPageRow>(),
                     ModuleColumns, ModuleColumnCount);
            break;
        default:
            break;
    }
}

// Pixels of the widest value of column `c` in the list's font.
int TDialogPage::widestValue(const TListViewItems& items, size_t c) const {
    // Scans every item, not only the shown ones, so rows inside collapsed groups count too. Empty
    // values are skipped, and it returns 0 when no column value is found.
    int widest = 0;
    for (int i = 0; i < items.Count(); ++i) {
        const std::vector<std::string>& cols = items.Item(i).Cols;
        if (c < cols.size() && !cols[c].empty()) {
            widest = std::max(widest, list_->TextWidth(cols[c]));
        }
    }
    return widest;
}

// Columns are inserted before the list wrapper exists. Rows are added inside one redraw group, and
// widths are fitted to values after the rows are in.
void TDialogPage::fillList(const std::vector<TPageRow>& rows, const TColumnSpec* specs,
                           size_t count) {
    const TVvModuleOptions& o = *setup_.View->Options;
    const HWND list = ::GetDlgItem(window_.Get(), PageContentId);
    const HFONT font = setup_.Fonts->List.Get();
    ::SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // A saved width is used only when it is between 1 and this width; any other width falls back
    // to one fitted to the header text.
    const int widest = workAreaWidth();
    std::vector<TColumnAlign> aligns;
    // The header widths of the columns the profile keeps no width for.
    std::vector<std::optional<int>> unkept(count);
    for (size_t c = 0; c < count; ++c) {
        const TColumnSpec& spec = specs[c];
        const std::u16string text = runtime::AnsiToWide(o.GetText(spec.Text));
        std::optional<int> width =
            setup_.Profile != nullptr ? setup_.Profile->Read(spec.Key) : std::nullopt;
        if (!width || *width <= 0 || *width > widest) {
            unkept[c] = textWidth(font, text);
            width = FittedColumnWidth(spec, c == 0, *unkept[c], 0);
        }
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = spec.Align == caRight    ? LVCFMT_RIGHT
                     : spec.Align == caCenter ? LVCFMT_CENTER
                                              : LVCFMT_LEFT;
        column.cx = *width;
        column.pszText = const_cast<wchar_t*>(W(text));
        column.iSubItem = static_cast<int>(c);
        ::SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
        aligns.push_back(spec.Align);
    }
    // Made after the columns exist so the wrapper has their alignments. items_ is bound to this
    // wrapper, so it must not outlive list_.
    list_ = std::make_unique<TListViewWindow>(list, font, aligns);
    items_ = std::make_unique<TListViewItems>(*list_);
    // Starts a group, so row moves during the additions end in a single count update at
    // SetRedraw(true).
    list_->SetRedraw(false);
    for (const TPageRow& row : rows) items_->AddRow(row);
    // Values as the rows show them, an indented row's blanks included.
    for (size_t c = 0; c < count; ++c) {
        // Only columns without a kept width, and whose spec fits values, are widened to their
        // values; kept widths are left as the user set them.
        if (!unkept[c] || !specs[c].FitsValues) continue;
        const int width = FittedColumnWidth(specs[c], c == 0, *unkept[c], widestValue(*items_, c));
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, c, width);
    }
    list_->SetRedraw(true);
}

// The row comes from the notification, or from a hit test at its point when it carries none. A
// click passes its offset from the row's top-left corner to ToggleRow. Activating a row acts only
// on the call stack page, and a request is sent only when Activate returns true.
void TDialogPage::onListNotify(const NMHDR& header) {
    if (!items_ || header.idFrom != PageContentId) return;
    const auto& activation = reinterpret_cast<const NMITEMACTIVATE&>(header);
    int row = activation.iItem;
    if (row < 0) {
        LVHITTESTINFO hit{};
        hit.pt = activation.ptAction;
        row = static_cast<int>(
            ::SendMessageW(list_->Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    }
    if (row < 0) return;
    if (header.code == NM_CLICK) {
        RECT bounds{};
        bounds.left = LVIR_BOUNDS;
        ::SendMessageW(list_->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&bounds));
        items_->ToggleRow(row, activation.ptAction.x - bounds.left,
                          activation.ptAction.y - bounds.top, true);
    } else if (header.code == LVN_ITEMACTIVATE && index_ == pgCallStack) {
        if (items_->Activate(row)) sendSourceRequest(row);
    }
}

// Needs a module list and every call stack column. The address column is read as hexadecimal after
// trimming; strtoull yields 0 for text that is no number. Unit, class and procedure are trimmed,
// and the line text is passed as it stands.
void TDialogPage::sendSourceRequest(int row) {
    const TListViewItemRec& r = items_->ShownItem(row);
    const TReportView& view = *setup_.View;
    if (view.ModuleList == nullptr || r.Cols.size() < CallStackColumnCount) return;
    const std::string address = runtime::Trim(r.Cols[AddressColumn]);
    SendSourceRequest(runtime::Trim(r.Cols[UnitColumn]), runtime::Trim(r.Cols[ClassColumn]),
                      runtime::Trim(r.Cols[ProcedureColumn]), r.Cols[LineColumn],
                      static_cast<uintptr_t>(std::strtoull(address.c_str(), nullptr, 16)),
                      *view.ModuleList);
}

// noexcept together with the catch keeps any exception from crossing into the dialog manager.
INT_PTR CALLBACK TDialogPage::procedure(HWND window, UINT message, WPARAM wParam,
                                        LPARAM lParam) noexcept {
    try {
        if (message == WM_INITDIALOG) {
            ::SetWindowLongPtrW(window, DWLP_USER, lParam);
            auto* page = reinterpret_cast<TDialogPage*>(lParam);
            page->window_.Reset(window);
            page->fill();
            // Returning FALSE tells the dialog manager not to set the keyboard focus itself.
            return FALSE;
        }
        if (message == WM_MEASUREITEM) {
            // Asked while the list is made, before the page knows itself.
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (measure->CtlType == ODT_LISTVIEW)
                measure->itemHeight = std::max(measure->itemHeight, rowHeight);
            return TRUE;
        }
        // Messages that arrive before WM_INITDIALOG find no page and get the default handling.
        auto* page = reinterpret_cast<TDialogPage*>(::GetWindowLongPtrW(window, DWLP_USER));
        return page != nullptr ? page->handle(message, wParam, lParam) : FALSE;
    } catch (...) {
        // As ObjectDialogProcedure (dialog_common_win.h): the dialog
        // manager's default handling.
        return FALSE;
    }
}

// WM_COMMAND and user notifications restart the guard's auto-close countdown, since they come from
// the user.
INT_PTR TDialogPage::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (setup_.Guard != nullptr) setup_.Guard->ResetAutoClose();
            return FALSE;
        case WM_NOTIFY: {
            // The list asking for a row's text is not the user's doing.
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->code == LVN_GETDISPINFOW) {
                if (items_)
                    TListViewWindow::RowInfo(*reinterpret_cast<NMLVDISPINFOW*>(header), *items_);
                return FALSE;
            }
            if (header->code == LVN_ODFINDITEMW) {
                // The letters typed into the list: it moves to the row found.
                const int row = items_ ? TListViewWindow::FindRow(
                                             *reinterpret_cast<NMLVFINDITEMW*>(header), *items_)
                                       : -1;
                ::SetWindowLongPtrW(window_.Get(), DWLP_MSGRESULT, row);
                // A dialog procedure returns a message's result through DWLP_MSGRESULT; TRUE marks
                // the message as handled.
                return TRUE;
            }
            if (setup_.Guard != nullptr) setup_.Guard->ResetAutoClose();
            onListNotify(*header);
            return FALSE;
        }
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // Draw requests for any other control, or any that arrive before the list exists, fall
            // to the default.
            if (!list_ || item.CtlType != ODT_LISTVIEW) return FALSE;
            list_->DrawRow(item, *items_);
            return TRUE;
        }
        case WM_CTLCOLORDLG:
            return reinterpret_cast<INT_PTR>(setup_.Look->Background.Get());
        // Read-only edits ask through WM_CTLCOLORSTATIC too, so the content control is painted
        // black on white while the title gets the look's background.
        case WM_CTLCOLORSTATIC: {
            const auto dc = reinterpret_cast<HDC>(wParam);
            if (::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == PageContentId) {
                ::SetTextColor(dc, RGB(0, 0, 0));
                ::SetBkColor(dc, RGB(255, 255, 255));
                return reinterpret_cast<INT_PTR>(setup_.Look->White.Get());
            }
            ::SetBkColor(dc, setup_.Look->BackgroundColour());
            return reinterpret_cast<INT_PTR>(setup_.Look->Background.Get());
        }
        default:
            return FALSE;
    }
}

// The module found for the address supplies the compile date, or 0.0 when no module holds it. The
// mailslot is opened by name for writing, and opening fails when no tool has created it.
void SendSourceRequest(std::string_view unit, std::string_view className,
                       std::string_view procedure, std::string_view lineText, uintptr_t address,
                       TVvModulesList& modules) {
    const TVvModuleInfo* module = modules.FindModuleInfoByAddress(address);
    const TSourceRequest message =
        BuildSourceRequest(unit, className, procedure,
                           module != nullptr ? module->CompileDate : 0.0, ParseLineText(lineText));
    const runtime::os::TFileHandle slot(::CreateFileA(SourceRequestMailslot, GENERIC_WRITE,
                                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    // No tool listens, or it stopped: nothing to tell.
    if (!slot) return;
    DWORD written = 0;
    ::WriteFile(slot.Get(), message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
}

}  // namespace crashreport
