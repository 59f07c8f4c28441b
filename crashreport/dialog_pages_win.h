#pragma once

// The detailed form's pages, one at a time as a child dialog of the tab
// control: General (the report's header), Call Stack and Modules (lists
// whose thread groups fold), CPU (registers and dumps) and Other (the
// custom data). A double click on a call-stack line asks a listening
// development tool to open that source line.

#include <windows.h>

#include <memory>
#include <string_view>
#include <vector>

#include "crashreport/dialog_common_win.h"
#include "crashreport/dialog_layout.h"
#include "crashreport/listview_items.h"
#include "crashreport/pipeline_win.h"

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

// The page list's window: rows inserted and deleted as groups fold, drawn
// by the page.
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
    [[nodiscard]] HWND Handle() const { return list_; }

  private:
    HWND list_;
    HFONT font_;
    std::vector<TColumnAlign> aligns_;
    gui::TDCHandle measure_;
    gui::TFontHandle bold_;
    gui::TBrushHandle selected_, unselected_, focusSelected_, focusUnselected_, headerBar_,
        rowLine_;
    gui::TBitmapHandle pictures_[4];
    gui::TBitmapHandle plus_, minus_;
    gui::TImageListHandle images_;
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
    [[nodiscard]] HWND Window() const { return window_; }
    [[nodiscard]] int Index() const { return index_; }

  private:
    static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wParam,
                                      LPARAM lParam) noexcept;
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void fill();
    void fillList(const std::vector<TPageRow>& rows, const TColumnSpec* columns, size_t count);
    void onListNotify(const NMHDR& header);
    void sendSourceRequest(int row);
    [[nodiscard]] const TColumnSpec* columns(size_t& count) const;

    HWND tab_;
    int index_;
    TPageSetup setup_;
    HWND window_ = nullptr;
    std::unique_ptr<TListViewWindow> list_;
    std::unique_ptr<TListViewItems> items_;
};

// Writes a source request for a call-stack line to the listening tool's
// mailslot; nothing happens when no tool listens.
void SendSourceRequest(std::string_view unit, std::string_view className,
                       std::string_view procedure, std::string_view lineText, uintptr_t address,
                       TVvModulesList& modules);

}  // namespace crashreport
