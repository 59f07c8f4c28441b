#pragma once

// The detailed form's pages, one at a time as a child dialog of the tab
// control: General (the report's header), Call Stack and Modules (lists
// whose thread groups fold), CPU (registers and dumps) and Other (the
// custom data). A double click on a call-stack line asks a listening
// development tool to open that source line.

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string_view>
#include <vector>

#include "crashreport/dialog/dialog_common_win.h"
#include "crashreport/dialog/dialog_layout.h"
#include "crashreport/dialog/listview_items.h"
#include "crashreport/dialog/pictures_win.h"
#include "crashreport/dialog/report_view_win.h"
#include "gui/handles.h"

namespace crashreport {

// Identifiers of a page's controls.
inline constexpr int PageTitleId = 102, PageContentId = 103;

// What the pages show, and with what.
struct TPageSetup {
    const TReportView* View = nullptr;
    const TDialogFonts* Fonts = nullptr;
    const TDialogLook* Look = nullptr;
    const TDialogProfile* Profile = nullptr;
    // Commands and notifications in a page count as the user's.
    TDialogGuard* Guard = nullptr;
};

// The page list's window, a virtual list (LVS_OWNERDATA): it holds no rows
// of its own, only how many there are, and the page draws each row and
// answers for its texts from the records. A row inserted or deleted shifts
// the selected and the focused row as in a list of real rows; while
// redrawing is suspended the changes are gathered and the list hears of
// them once, so filling a page or folding a group costs one message
// however many rows it moves.
class TListViewWindow final : public TListViewTarget {
  public:
    TListViewWindow(HWND list, HFONT font, const std::vector<TColumnAlign>& aligns);
    ~TListViewWindow() override;
    TListViewWindow(const TListViewWindow&) = delete;
    TListViewWindow& operator=(const TListViewWindow&) = delete;

    void InsertRow(int at, const TListViewItemRec& record) override;
    void DeleteRow(int at) override;
    void SetRedraw(bool on) override;
    void RedrawRow(int at) override;
    int TextWidth(std::string_view text) override;

    // WM_DRAWITEM of the list.
    void DrawRow(const DRAWITEMSTRUCT& item, const TListViewItems& items) const;
    // LVN_GETDISPINFOW of the list: a row's text or picture.
    static void RowInfo(NMLVDISPINFOW& info, const TListViewItems& items);
    // LVN_ODFINDITEMW of the list: the row whose first column starts with
    // the letters typed, -1 for none.
    static int FindRow(const NMLVFINDITEMW& find, const TListViewItems& items);
    [[nodiscard]] HWND Handle() const { return list_; }

  private:
    void moveRows(int at, int step);
    // The list's selected and focused rows, to follow the rows' moves.
    void capture();
    // The row count and the selected and focused rows, told to the list.
    void apply();

    HWND list_;
    HFONT font_;
    std::vector<TColumnAlign> aligns_;
    gui::TDCHandle measure_;
    gui::TFontHandle bold_;
    gui::TBrushHandle selected_, unselected_, focusSelected_, focusUnselected_, headerBar_,
        rowLine_;
    gui::TBitmapHandle pictures_[4];
    gui::TImageListHandle images_;
    // What the rows draw: the pictures and the signs.
    std::vector<TTransparentPicture> drawn_;
    TTransparentPicture plus_, minus_;
    int count_ = 0;
    bool suspended_ = false;
    // While suspended: the selected and the focused row, -1 for none.
    int selectedRow_ = -1;
    int focusedRow_ = -1;
};

class TDialogPage {
  public:
    // Makes page `index` (TPageIndex) as a child of the tab control; its
    // window is none when the page cannot be made.
    TDialogPage(HWND tab, int index, const TPageSetup& setup);
    // Keeps the list's column widths in the profile.
    ~TDialogPage();
    TDialogPage(const TDialogPage&) = delete;
    TDialogPage& operator=(const TDialogPage&) = delete;

    // Fits the page to the tab control's inside.
    void Fit();
    [[nodiscard]] HWND Window() const { return window_.Get(); }
    [[nodiscard]] int Index() const { return index_; }

  private:
    static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wParam,
                                      LPARAM lParam) noexcept;
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void fill();
    void fillList(const std::vector<TPageRow>& rows, const TColumnSpec* columns, size_t count);
    [[nodiscard]] int widestValue(const TListViewItems& items, size_t column) const;
    void onListNotify(const NMHDR& header);
    void sendSourceRequest(int row);
    [[nodiscard]] const TColumnSpec* columns(size_t& count) const;

    HWND tab_;
    int index_;
    TPageSetup setup_;
    std::unique_ptr<TListViewWindow> list_;
    std::unique_ptr<TListViewItems> items_;
    // Last, so that the page's window goes before its list's objects.
    gui::TWindowHandle window_;
};

// Writes a source request for a call-stack line to the listening tool's
// mailslot; nothing happens when no tool listens.
void SendSourceRequest(std::string_view unit, std::string_view className,
                       std::string_view procedure, std::string_view lineText, uintptr_t address,
                       TVvModulesList& modules);

}  // namespace crashreport
