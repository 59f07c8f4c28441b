/*
 * Shows a crash report as a modal dialog built from an in-memory template. If the dialog never
 * paints, the message goes to a message box instead, and the dialog is shown again for as long as
 * the program's action handler refuses a terminate request. TExceptionDialog receives its messages
 * through ObjectDialogProcedure: OnInit fills in texts, check boxes and tabs, and setForm switches
 * between a compact form sized to the message and a resizable detailed form placed from profile
 * values. Every WM_SIZE lays the controls out again, and WM_DESTROY writes the check boxes back
 * into the view's choices and saves the detailed geometry. A 1 ms timer started at the end of
 * OnInit closes an unpainted dialog with 0, and two atomics publish the open window and its paint
 * state to other threads.
 */
#include "crashreport/dialog/dialog_win.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "crashreport/dialog/dialog_common_win.h"
#include "crashreport/dialog/dialog_layout.h"
#include "crashreport/dialog/dialog_pages_win.h"
#include "crashreport/dialog/dialog_template_win.h"
#include "crashreport/dialog/pictures_win.h"
#include "crashreport/sending/box_flags.h"
#include "gui/desktop.h"
#include "gui/geometry_win.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

// Set in OnInit and cleared in onDestroy; it is atomic because ShownReportDialog reads it from
// other threads.
std::atomic<HWND> shownDialog{nullptr};
// Cleared in OnInit and set on each WM_PAINT, but never cleared on destroy, so it keeps the last
// dialog's state after it closes.
std::atomic<bool> shownPainted{false};

// The paint check's answer; every command closes with its button's id.
constexpr INT_PTR notShown = 0;

// The push buttons and check boxes, which lose their flat style without
// the own look.
constexpr int buttonIds[] = {idTerminate, idOk, idDetails, idSend, idScreenshot, idCopy};

// Relies on wchar_t being 16-bit UTF-16 on Windows; the pointer lives only as long as text, which
// is why callers keep the string in a named local.
const wchar_t* W(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// Every text is empty and every position is provisional: OnInit fills the texts, and onSize and
// placeCompact move the controls.
TDialogTemplate reportTemplate() {
    // Shown as it is made: a dialog the modal loop shows only once its
    // queue is empty would meet the 1 ms paint check's timer first in a
    // program that starts slowly, and close unseen.
    TDialogTemplate t(WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_3DLOOK,
                      WS_EX_TOOLWINDOW, 473, 248, u"");
    // setForm clears BS_FLAT again when the own look is off.
    const DWORD button = WS_VISIBLE | WS_TABSTOP | BS_FLAT;
    t.AddItem(idTerminate, caButton, u"", button | BS_PUSHBUTTON, 7, 222, 50, 14);
    t.AddItem(idOk, caButton, u"", button | BS_DEFPUSHBUTTON, 211, 222, 50, 14);
    t.AddItem(idDetails, caButton, u"", button | BS_PUSHBUTTON, 416, 222, 50, 14);
    t.AddItem(idMessage, caStatic, u"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 32, 5, 434, 26);
    t.AddItem(idTabs, u"SysTabControl32", u"", WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN, 3, 34,
              467, 180);
    t.AddItem(idLine, caStatic, u"", SS_ETCHEDHORZ, 3, 217, 467, 1);
    const DWORD box = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_FLAT;
    // The screenshot box sits 12 dialog units to the right of the send box and below it, because
    // it depends on sending.
    t.AddItem(idSend, caButton, u"", box, 3, 240, 230, 10);
    t.AddItem(idScreenshot, caButton, u"", box, 15, 250, 218, 10);
    t.AddItem(idCopy, caButton, u"", box, 240, 240, 230, 10);
    return t;
}

// CR, LF and CRLF each count as one break, and the result always has at least one element, e.g.
// "a\r\n\r\nb" gives "a", "", "b", while an empty text gives one empty line.
std::vector<std::u16string> splitLines(const std::u16string& text) {
    std::vector<std::u16string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// With a rectangle, the nearest monitor is used, so a place saved on a monitor that is now gone
// lands on one that exists; without one, the primary monitor is used, since point 0,0 lies on it.
// If the monitor lookup fails, the system work area is used instead.
gui::TRect workAreaNear(const std::optional<RECT>& place) {
    const HMONITOR monitor = place ? ::MonitorFromRect(&*place, MONITOR_DEFAULTTONEAREST)
                                   : ::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor == nullptr || !::GetMonitorInfoW(monitor, &info)) {
        RECT area{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        return gui::ToTRect(area);
    }
    return gui::ToTRect(info.rcWork);
}

class TExceptionDialog {
  public:
    // Members are built in declaration order, and look_ reads o_, which comes before it;
    // view.Options must not be null, which ShowExceptionDialog checks.
    explicit TExceptionDialog(const TReportView& view)
        : view_(view),
          o_(*view.Options),
          fonts_(CreateDialogFonts()),
          look_(o_),
          profile_(view.DataFolder),
          picture_(LoadReporterPicture("VV_Error")),
          caption_(WideText(o_.GetText(2))) {}

    // True when the dialog was shown: painted, or answered before its
    // first paint. Keys typed ahead and clicks already queued come before
    // a paint, and a dialog the user has answered is not one that could
    // not be shown: its answer holds, and no message box follows it.
    bool Run() {
        // The template must outlive the modal call, which reads it while creating the window and
        // returns only after EndDialog.
        const TDialogTemplate t = reportTemplate();
        const INT_PTR answer = ::DialogBoxIndirectParamW(
            ::GetModuleHandleW(nullptr), t.Get(), nullptr, ObjectDialogProcedure<TExceptionDialog>,
            reinterpret_cast<LPARAM>(this));
        // EndDialog passes idOk or idTerminate, both positive, while the paint check passes 0 and
        // a creation failure gives -1, so a positive answer means a button closed the dialog.
        return painted_ || answer > 0;
    }

  private:
    friend INT_PTR CALLBACK ObjectDialogProcedure<TExceptionDialog>(HWND, UINT, WPARAM,
                                                                    LPARAM) noexcept;

    HWND item(int id) const { return ::GetDlgItem(window_, id); }
    bool checked(int id) const {
        return ::SendMessageW(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    void OnInit(HWND window) {
        // Must be set first, because item() and every later call use window_.
        window_ = window;
        shownDialog = window;
        shownPainted = false;
        // Without the own look, the tool-window style from the template is removed so the window
        // gets a standard caption.
        if (!look_.OwnLook) {
            ::SetWindowLongPtrW(window_, GWL_EXSTYLE,
                                ::GetWindowLongPtrW(window_, GWL_EXSTYLE) &
                                    ~static_cast<LONG_PTR>(WS_EX_TOOLWINDOW));
        }
        if (look_.TopMost)
            ::SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

        const uint8_t dialogFlags = o_.DialogFlags();
        // Sending needs a mail or upload mode and a report that is not a duplicate, and the
        // screenshot also needs sending.
        sendAllowed_ = (o_.MailMode() != 0 || o_.UploadMode() != 0) && !view_.Duplicate;
        screenshotAllowed_ = (o_.SendFlags() & sfScreenshot) != 0 && sendAllowed_;
        copyOption_ = (dialogFlags & dfCopyOption) != 0;
        supportLink_ = !runtime::Trim(o_.SupportPageURL()).empty();
        // Computed before setForm, because both the compact and the detailed placement add this
        // band below the form.
        bottomHeight_ = BottomHeight(sendAllowed_, screenshotAllowed_, copyOption_, supportLink_);
        ::SetForegroundWindow(window_);
        detailed_ = (dialogFlags & dfDetailed) != 0;

        SetDialogText(window_, idOk, o_.GetText(14));
        SetDialogText(window_, idTerminate, o_.GetText(o_.TerminateAction() != 0 ? 16 : 15));
        ::SetWindowTextW(window_, W(caption_));
        SetDialogText(window_, idSend, o_.GetText(18));
        SetDialogText(window_, idScreenshot, o_.GetText(19));
        SetDialogText(window_, idCopy, o_.GetText(20));
        for (const int id :
             {idMessage, idTerminate, idOk, idDetails, idSend, idScreenshot, idCopy, idTabs}) {
            ::SendMessageW(item(id), WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Normal.Get()),
                           FALSE);
        }

        const TDialogChoices& choices = *view_.Choices;
        // The send box starts checked only when the choices and the flag both allow it, and the
        // screenshot box is enabled only while send is checked, as onCommand keeps it.
        const bool send = choices.Send && (dialogFlags & dfSendChecked) != 0;
        ::SendMessageW(item(idSend), BM_SETCHECK, send ? BST_CHECKED : BST_UNCHECKED, 0);
        ::EnableWindow(item(idScreenshot), send);
        ::SendMessageW(item(idScreenshot), BM_SETCHECK,
                       choices.Screenshot && (dialogFlags & dfScreenshotChecked) != 0
                           ? BST_CHECKED
                           : BST_UNCHECKED,
                       0);
        ::SendMessageW(item(idCopy), BM_SETCHECK, BST_UNCHECKED, 0);
        // The hidden boxes stay in the dialog, and onDestroy still reads their check state.
        if (!sendAllowed_) ::ShowWindow(item(idSend), SW_HIDE);
        if (!screenshotAllowed_) ::ShowWindow(item(idScreenshot), SW_HIDE);
        if (!copyOption_) ::ShowWindow(item(idCopy), SW_HIDE);

        // Created before the first page, because showPage passes guard_.get() into every page's
        // setup.
        guard_ = std::make_unique<TDialogGuard>(window_, o_.DialogAutoCloseSecs(), look_.TopMost);
        tabs_ = {(o_.LogFlags() & lfModulesSection) != 0, (o_.LogFlags() & lfCpuSection) != 0,
                 view_.CustomData != nullptr && !view_.CustomData->empty()};
        // Maps a page index to its text number; TabPages lists the page index shown on each tab,
        // so tab i shows pages[i].
        static constexpr int tabTexts[DialogPageCount] = {4, 6, 8, 10, 12};
        const std::vector<int> pages = TabPages(tabs_);
        for (size_t i = 0; i < pages.size(); ++i) {
            const std::u16string text = WideText(o_.GetText(tabTexts[pages[i]]));
            TCITEMW tab{};
            tab.mask = TCIF_TEXT;
            // TCITEMW takes a non-const pointer, and text stays alive for the whole insert.
            tab.pszText = const_cast<wchar_t*>(W(text));
            ::SendMessageW(item(idTabs), TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&tab));
        }
        showPage(FirstPage(o_.FirstDialogTab(), tabs_));

        ::SetFocus(item(idOk));
        // The paint check timer starts only after the form is placed, so a dialog that has already
        // painted is never closed by it.
        setForm();
        ::SetTimer(window_, PaintCheckTimer, 1, nullptr);
    }

    void showPage(int page) {
        // The old page is destroyed before the new one is built, so two pages never coexist on the
        // tab control.
        page_.reset();
        // The setup points into this object, and onDestroy resets page_ before the dialog goes
        // away.
        const TPageSetup setup{&view_, &fonts_, &look_, &profile_, guard_.get()};
        page_ = std::make_unique<TDialogPage>(item(idTabs), page, setup);
        ::SendMessageW(item(idTabs), TCM_SETCURSEL, static_cast<WPARAM>(TabOfPage(page, tabs_)), 0);
    }

    // The compact or the detailed form, as detailed_ says.
    void setForm() {
        // Each switch of form reapplies BS_FLAT according to the look, because the template always
        // sets it.
        for (const int id : buttonIds) {
            LONG_PTR style = ::GetWindowLongPtrW(item(id), GWL_STYLE);
            style = look_.OwnLook ? style | BS_FLAT : style & ~static_cast<LONG_PTR>(BS_FLAT);
            ::SetWindowLongPtrW(item(id), GWL_STYLE, style);
        }
        // The sizing frame and maximize box exist only in the detailed form, and the system menu
        // is added only without the own look.
        const LONG_PTR sizing = WS_THICKFRAME | WS_MAXIMIZEBOX | (look_.OwnLook ? 0 : WS_SYSMENU);
        LONG_PTR style = ::GetWindowLongPtrW(window_, GWL_STYLE);
        // A maximized window is restored first, so the compact form never stays maximized once its
        // sizing styles are removed.
        if (!detailed_ && ::IsZoomed(window_)) ::ShowWindow(window_, SW_RESTORE);
        ::SetWindowLongPtrW(window_, GWL_STYLE, detailed_ ? style | sizing : style & ~sizing);
        const std::string details = o_.GetText(17);
        // With a text of "X", the button reads "<< X" in the detailed form and "X >>" in the
        // compact one.
        SetDialogText(window_, idDetails, detailed_ ? "<< " + details : details + " >>");
        if (detailed_) {
            SetDialogText(window_, idMessage, o_.GetText(3));
            const TSavedPlace saved{profile_.Read("Width"), profile_.Read("Height"),
                                    profile_.Read("Left"), profile_.Read("Top"),
                                    profile_.Read("WindowsState")};
            std::optional<RECT> around;
            // A rectangle is built only when both Left and Top were saved; a missing size takes
            // the default, e.g. Left 100 gives right = 100 + DefaultDetailedWidth.
            if (saved.Left && saved.Top) {
                around = RECT{*saved.Left, *saved.Top,
                              *saved.Left + saved.Width.value_or(DefaultDetailedWidth),
                              *saved.Top + saved.Height.value_or(DefaultDetailedHeight)};
            }
            // p.Height excludes the bottom band, which is added below; saveCoordinates subtracts
            // it again.
            const TPlacement p = DetailedPlacement(saved, workAreaNear(around), bottomHeight_);
            ::ShowWindow(item(idTabs), SW_SHOW);
            ::SetWindowPos(window_, nullptr, p.Left, p.Top, p.Width, p.Height + bottomHeight_,
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            // Maximizing after positioning makes a restore return to p's rectangle.
            if (p.State == wsMaximized) ::ShowWindow(window_, SW_MAXIMIZE);
        } else {
            ::ShowWindow(item(idTabs), SW_HIDE);
            placeCompact();
        }
    }

    // Measures every message line with the normal font on the screen DC, lets CompactForm pick the
    // window size and how many lines fit, fills the message static, and centres the window on the
    // primary work area.
    void placeCompact() {
        const gui::TWindowDC screen(nullptr);
        const gui::TSelectObject selected(screen.Get(), fonts_.Normal.Get());
        const auto width = [&](const std::u16string& text) {
            SIZE extent{};
            ::GetTextExtentPoint32W(screen.Get(), W(text), static_cast<int>(text.size()), &extent);
            return static_cast<int>(extent.cx);
        };
        const std::vector<std::u16string> lines =
            splitLines(WideText(view_.Message != nullptr ? *view_.Message : std::string()));
        std::vector<int> widths;
        for (const std::u16string& line : lines)
            widths.push_back(width(line.empty() ? u" " : line));
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(screen.Get(), &metrics);
        const TCompactMetrics m{metrics.tmHeight, ::GetSystemMetrics(SM_CXDLGFRAME),
                                ::GetSystemMetrics(SM_CYDLGFRAME),
                                ::GetSystemMetrics(look_.CaptionMetric)};
        const gui::TRect area = workAreaNear(std::nullopt);
        // The form is made at least as wide as the send and copy texts with four spaces between
        // them.
        const TCompactForm form =
            CompactForm(widths, width(WideText(o_.GetText(18) + "    " + o_.GetText(20))), m,
                        area.Height(), bottomHeight_);
        std::u16string text;
        for (size_t i = 0; i < form.Lines; ++i) {
            if (i > 0) text += u"\r\n";
            std::u16string line = lines[i];
            // Only the last kept line is shortened, and a "..." line marks the cut.
            if (form.Cut && i + 1 == form.Lines) line = cutToRows(screen.Get(), line, form);
            text += line;
        }
        if (form.Cut) text += u"\r\n...";
        ::SetWindowTextW(item(idMessage), W(text));
        ::MoveWindow(item(idMessage), 48, 8, form.TextWidth, form.TextHeight, TRUE);
        const int height = form.Height + bottomHeight_;
        ::SetWindowPos(window_, nullptr, area.Left + (area.Width() - form.Width) / 2,
                       area.Top + (area.Height() - height) / 2, form.Width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }

    // The start of a line that wraps into at most the form's last rows.
    static std::u16string cutToRows(HDC dc, const std::u16string& line, const TCompactForm& form) {
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        // The pixel height that the last line may use, e.g. 2 rows at tmHeight 16 give 32.
        const int room = form.LastLineRows * metrics.tmHeight;
        const auto height = [&](size_t length) {
            RECT r{0, 0, form.TextWidth, 0};
            ::DrawTextW(dc, W(line), static_cast<int>(length), &r,
                        DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
            return static_cast<int>(r.bottom);
        };
        // A line that fits within room is returned whole.
        if (height(line.size()) <= room) return line;
        size_t low = 0;
        size_t high = line.size();
        // A binary search keeps height(low) within room (low 0 draws nothing) and height(high)
        // above it, assuming height grows with length; it ends with low as the longest prefix that
        // fits, e.g. 100 characters are tested first at 50.
        while (low + 1 < high) {
            const size_t middle = low + (high - low) / 2;
            (height(middle) <= room ? low : high) = middle;
        }
        return line.substr(0, low);
    }

    int buttonWidth() const {
        const gui::TWindowDC screen(nullptr);
        const gui::TSelectObject selected(screen.Get(), fonts_.Normal.Get());
        // At least 75 pixels; each text is measured with one extra character as a margin.
        int widest = 75;
        for (int text = 14; text <= 17; ++text) {
            const std::u16string measured = WideText(o_.GetText(text) + "O");
            SIZE extent{};
            ::GetTextExtentPoint32W(screen.Get(), W(measured), static_cast<int>(measured.size()),
                                    &extent);
            widest = std::max(widest, static_cast<int>(extent.cx));
        }
        return widest;
    }

    int linkWidth() const {
        // No link means zero width, so the layout reserves no space for it.
        if (!supportLink_) return 0;
        const gui::TWindowDC screen(nullptr);
        const gui::TSelectObject selected(screen.Get(), fonts_.Link.Get());
        const std::u16string text = WideText(o_.GetText(21));
        SIZE extent{};
        ::GetTextExtentPoint32W(screen.Get(), W(text), static_cast<int>(text.size()), &extent);
        return extent.cx;
    }

    void place(int id, const gui::TBounds& b) const {
        ::MoveWindow(item(id), b.X, b.Y, b.Width, b.Height, TRUE);
    }

    void onSize(WPARAM kind, int width, int height) {
        // Every WM_SIZE measures the button and link texts again and lays out every control.
        const TDialogLayout l =
            LayoutDialog(width, height, bottomHeight_, buttonWidth(), linkWidth(), copyOption_);
        place(idTabs, l.Tab);
        // Only the area outside the tab's inside rectangle is invalidated, so the page inside the
        // tab is not erased on each resize.
        const gui::TRegionHandle outside(::CreateRectRgn(0, 0, width, height));
        const gui::TRegionHandle inside(::CreateRectRgn(l.TabInside.Left, l.TabInside.Top,
                                                        l.TabInside.Right, l.TabInside.Bottom));
        ::CombineRgn(outside.Get(), outside.Get(), inside.Get(), RGN_DIFF);
        ::InvalidateRgn(window_, outside.Get(), TRUE);
        // In the compact form, the message keeps the place that placeCompact gave it.
        if (detailed_) place(idMessage, l.Text);
        place(idOk, l.Ok);
        place(idTerminate, l.Terminate);
        place(idDetails, l.Details);
        // For example, with a threshold of 2, the terminate button appears from the third report
        // on.
        const bool terminate =
            o_.TerminateButtonShown() != 0 && view_.ReportCount > o_.ErrorsBeforeTerminateButton();
        ::ShowWindow(item(idTerminate), terminate ? SW_SHOW : SW_HIDE);
        ::ShowWindow(item(idDetails), (o_.DialogFlags() & dfDetailsButton) ? SW_SHOW : SW_HIDE);
        place(idSend, l.Send);
        place(idCopy, l.Copy);
        place(idScreenshot, l.Screenshot);
        link_ = l.Link;
        // The size is recorded only for a normal detailed window, so maximizing or minimizing
        // keeps the last normal size.
        if (kind == SIZE_MAXIMIZED) {
            state_ = wsMaximized;
        } else if (kind == SIZE_MINIMIZED) {
            state_ = wsMinimized;
        } else if (detailed_) {
            state_ = wsNormal;
            RECT bounds;
            ::GetWindowRect(window_, &bounds);
            width_ = bounds.right - bounds.left;
            height_ = bounds.bottom - bounds.top;
        }
        if (page_) page_->Fit();
    }

    void onMove() {
        // The position is kept only for a normal detailed window, so a maximized or minimized one
        // keeps its last normal place.
        if (!detailed_ || ::IsZoomed(window_) || ::IsIconic(window_)) return;
        RECT bounds;
        ::GetWindowRect(window_, &bounds);
        left_ = bounds.left;
        top_ = bounds.top;
    }

    void saveCoordinates() const {
        // A width of 0 means the detailed form was never sized normally, so nothing is written.
        if (width_ == 0) return;
        if (state_ == wsNormal) {
            profile_.Write("Width", width_);
            // Written without the bottom band, the same height that DetailedPlacement receives
            // back.
            profile_.Write("Height", height_ - bottomHeight_);
            profile_.Write("Left", left_);
            profile_.Write("Top", top_);
        }
        profile_.Write("WindowsState", state_);
    }

    void paint(HDC dc) const {
        DrawTransparentBitmap(dc, picture_.Get(), 8, 8);
        if (!supportLink_) return;
        const RECT r = gui::ToRECT(link_);
        ::FillRect(dc, &r, look_.Background.Get());
        const gui::TSelectObject selected(dc, fonts_.Link.Get());
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(0, 0, 128));
        const std::u16string text = WideText(o_.GetText(21));
        RECT box = r;
        ::DrawTextW(dc, W(text), static_cast<int>(text.size()), &box, DT_SINGLELINE | DT_NOPREFIX);
    }

    void openSupportPage() {
        // Drops topmost so the opened page can come in front of the dialog.
        if (look_.TopMost)
            ::SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        const std::string url = runtime::Trim(o_.SupportPageURL());
        // Opened only when IsSupportAddress accepts the trimmed URL.
        if (IsSupportAddress(url))
            gui::Desktop().ShellOpen(window_, WideText(url), u"", SW_SHOWMAXIMIZED);
    }

    // The value becomes the answer that Run reads.
    void close(int result) { ::EndDialog(window_, result); }

    void onDestroy() {
        guard_.reset();
        ::KillTimer(window_, PaintCheckTimer);
        TDialogChoices& choices = *view_.Choices;
        // Read here because a parent gets WM_DESTROY before its child controls are destroyed.
        choices.Send = checked(idSend);
        choices.Screenshot = checked(idScreenshot);
        choices.CopyToClipboard = checked(idCopy);
        page_.reset();
        // The detailed geometry is saved only when the dialog closes in the detailed form, since
        // the Details button already saves it when leaving that form.
        if (detailed_) saveCoordinates();
        shownDialog = nullptr;
    }

    // A dialog procedure returns message results through DWLP_MSGRESULT and TRUE.
    INT_PTR result(LRESULT value) const {
        ::SetWindowLongPtrW(window_, DWLP_MSGRESULT, value);
        return TRUE;
    }

    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        // The own look gets the first chance at every message; returning FALSE passes a message on
        // to default dialog processing.
        if (look_.OwnLook) {
            LRESULT own = 0;
            if (HandleOwnLook(window_, message, wParam, lParam, active_, caption_,
                              fonts_.Caption.Get(), own))
                return result(own);
        }
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT ps;
                const HDC dc = ::BeginPaint(window_, &ps);
                paint(dc);
                ::EndPaint(window_, &ps);
                // Once set, Run reports the dialog as shown and the paint check no longer closes
                // it.
                painted_ = true;
                shownPainted = true;
                return TRUE;
            }
            case WM_PRINTCLIENT: {
                // The background is filled here, because this drawing gets no separate erase.
                const auto dc = reinterpret_cast<HDC>(wParam);
                RECT client;
                ::GetClientRect(window_, &client);
                ::FillRect(dc, &client, look_.Background.Get());
                paint(dc);
                return TRUE;
            }
            case WM_SIZE:
                onSize(wParam, LOWORD(lParam), HIWORD(lParam));
                return TRUE;
            case WM_MOVE:
                onMove();
                return TRUE;
            case WM_TIMER:
                if (wParam == PaintCheckTimer) {
                    ::KillTimer(window_, PaintCheckTimer);
                    // A program that starts slowly may meet this timer
                    // before the first paint it has pending: a dialog that
                    // can paint now is not one that cannot be shown.
                    if (!painted_ && ::IsWindowVisible(window_)) ::UpdateWindow(window_);
                    // A 0 answer with no paint makes Run return false, and a message box follows.
                    if (!painted_) close(notShown);
                } else if (guard_) {
                    guard_->OnTimer(wParam);
                }
                return TRUE;
            case WM_COMMAND:
                // Every command or notification restarts the auto-close countdown.
                if (guard_) guard_->ResetAutoClose();
                onCommand(LOWORD(wParam), HIWORD(wParam));
                return TRUE;
            case WM_NOTIFY: {
                if (guard_) guard_->ResetAutoClose();
                const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
                if (header.idFrom == idTabs && header.code == TCN_SELCHANGE) {
                    const auto tab =
                        static_cast<int>(::SendMessageW(item(idTabs), TCM_GETCURSEL, 0, 0));
                    showPage(PageOfTab(tab, tabs_));
                }
                return FALSE;
            }
            case WM_MOUSEMOVE:
                linkHover_ = supportLink_ && link_.Contains(gui::PointFromLParam(lParam));
                return FALSE;
            case WM_SETCURSOR:
                // The hand cursor is set only over the dialog's own client area, not over a child
                // control.
                if (linkHover_ && LOWORD(lParam) == HTCLIENT &&
                    reinterpret_cast<HWND>(wParam) == window_) {
                    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                    // Returning TRUE through the result stops the system from resetting the
                    // cursor.
                    return result(TRUE);
                }
                return FALSE;
            case WM_LBUTTONUP:
                if (supportLink_ && link_.Contains(gui::PointFromLParam(lParam))) openSupportPage();
                return FALSE;
            case WM_CTLCOLORDLG:
                // Colour messages return the brush directly, not through DWLP_MSGRESULT.
                return reinterpret_cast<INT_PTR>(look_.Background.Get());
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLORBTN:
                ::SetBkColor(reinterpret_cast<HDC>(wParam), look_.BackgroundColour());
                return reinterpret_cast<INT_PTR>(look_.Background.Get());
            case WM_DESTROY:
                onDestroy();
                return FALSE;
            default:
                return FALSE;
        }
    }

    void onCommand(int id, int code) {
        switch (id) {
            case idOk:
                close(idOk);
                break;
            case idTerminate:
                // ShowExceptionDialog reads this flag after the dialog ends.
                if (view_.TerminateRequest != nullptr) *view_.TerminateRequest = true;
                close(idTerminate);
                break;
            case idDetails:
                // The detailed geometry is saved before setForm moves the window into the compact
                // form.
                if (detailed_) saveCoordinates();
                detailed_ = !detailed_;
                ::InvalidateRect(window_, nullptr, TRUE);
                setForm();
                break;
            case idSend:
                // Keeps the screenshot box enabled only while send is checked.
                if (code == BN_CLICKED) ::EnableWindow(item(idScreenshot), checked(idSend));
                break;
            default:
                break;
        }
    }

    // The view must outlive the dialog; ShowExceptionDialog builds each dialog from a view that
    // outlives it.
    const TReportView& view_;
    const TVvModuleOptions& o_;
    TDialogFonts fonts_;
    TDialogLook look_;
    TDialogProfile profile_;
    gui::TBitmapHandle picture_;
    std::u16string caption_;
    HWND window_ = nullptr;
    bool painted_ = false;
    bool detailed_ = false;
    bool active_ = true;
    bool sendAllowed_ = false;
    bool screenshotAllowed_ = false;
    bool copyOption_ = false;
    bool supportLink_ = false;
    int bottomHeight_ = 0;
    TDialogTabs tabs_;
    std::unique_ptr<TDialogGuard> guard_;
    std::unique_ptr<TDialogPage> page_;
    // The detailed form as the user leaves it; no width: nothing to keep.
    int state_ = wsNormal;
    int width_ = 0;
    int height_ = 0;
    int left_ = 0;
    int top_ = 0;
    // Set by onSize and used by paint and the mouse hit tests; empty until the first WM_SIZE.
    gui::TRect link_;
    bool linkHover_ = false;
};

}  // namespace

bool ShowExceptionDialog(const TReportView& view) {
    // Without options or choices, no dialog and no message box are shown.
    if (view.Options == nullptr || view.Choices == nullptr) return false;
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The text pages are rich-edit controls.
    const runtime::os::TModuleHandle richEdit(::LoadLibraryW(L"RICHED32.DLL"));
    // The window in front before the report is brought back to the front at the end.
    const HWND foreground = ::GetForegroundWindow();
    ::MessageBeep(MB_ICONHAND);
    bool shown = false;
    // Each pass builds a fresh dialog; if the handler sets keep to false, the terminate request is
    // cleared and the dialog is shown again, and a keep left true ends the loop with the request
    // standing.
    for (;;) {
        TExceptionDialog dialog(view);
        shown = dialog.Run();
        if (!shown) {
            gui::Desktop().MessageBox(nullptr,
                                      WideText(view.Message != nullptr ? *view.Message : ""),
                                      WideText(view.Options->GetText(2)), kErrorBoxFlags);
        }
        // The program's action event may keep it running after all.
        if (shown && view.TerminateRequest != nullptr && *view.TerminateRequest && view.OnAction) {
            bool keep = true;
            view.OnAction(8, keep);
            if (!keep) {
                *view.TerminateRequest = false;
                continue;
            }
        }
        break;
    }
    if (foreground != nullptr) ::SetForegroundWindow(foreground);
    return shown;
}

HWND ShownReportDialog() {
    return shownDialog;
}

// Stays as the last dialog left it until the next OnInit clears it.
bool ReportDialogPainted() {
    return shownPainted;
}

}  // namespace crashreport
