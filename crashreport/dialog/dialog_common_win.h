#pragma once

// What the reporter's dialogs share: their fonts and brushes, the own look
// (a frame and caption the reporter paints itself), the timers and the
// input watch every open dialog runs (closing on its own after a while,
// staying in front of the program's other windows), the start of the small
// dialogs, and the profile that keeps the report window's coordinates.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "crashreport/capture/modules_win.h"
#include "crashreport/options/options.h"
#include "gui/handles.h"

namespace crashreport {

// Timers of a dialog.
inline constexpr UINT_PTR PaintCheckTimer = 1, AutoCloseTimer = 2, ForegroundTimer = 3;

struct TDialogFonts {
    gui::TFontHandle Caption;
    gui::TFontHandle Normal;
    gui::TFontHandle Link;
    // The report's text pages and the custom data.
    gui::TFontHandle Text;
    gui::TFontHandle List;
    std::string TextFace;
    int Points = 8;
};
// Faces and sizes for the system's code page: Western systems get Verdana,
// Lucida Console and Tahoma at 8 points, others MS Sans Serif and Courier
// New at 10; the caption and message fonts follow the system's.
TDialogFonts CreateDialogFonts();

// The options' look of every reporter dialog.
struct TDialogLook {
    explicit TDialogLook(const TVvModuleOptions& options);

    bool OwnLook;
    bool TopMost;
    // RGB 212, 208, 200 with the own look, else the system's button face.
    gui::TBrushHandle Background;
    gui::TBrushHandle White;
    // The system metric of the caption's height.
    int CaptionMetric;
    [[nodiscard]] COLORREF BackgroundColour() const;
};

// The own look's frame and caption bar, painted into dc (the window's
// whole area, from its top-left corner).
void PaintOwnCaption(HWND window, HDC dc, bool active, const std::u16string& caption, HFONT font);

// Handles the own look's non-client messages and WM_PRINT; true when the
// message was one of them, with its result in `result`.
bool HandleOwnLook(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& active,
                   const std::u16string& caption, HFONT font, LRESULT& result);

// While a dialog is open: the auto-close count (timer 2 every second, reset
// by keys, mouse buttons, the wheel, commands and notifications in the
// dialog and its children) and the foreground guard (timer 3: another window
// of the program that was open before the dialog gets the foreground
// back to the dialog, unless it is top-most).
class TDialogGuard {
  public:
    TDialogGuard(HWND dialog, int autoCloseSeconds, bool topMost);
    ~TDialogGuard();
    TDialogGuard(const TDialogGuard&) = delete;
    TDialogGuard& operator=(const TDialogGuard&) = delete;

    // A WM_TIMER of the dialog: true when the timer was the guard's.
    bool OnTimer(UINT_PTR id);
    void ResetAutoClose() { count_ = 0; }
    [[nodiscard]] int AutoCloseCount() const { return count_; }

  private:
    static LRESULT CALLBACK watchInput(int code, WPARAM wParam, LPARAM lParam);

    HWND dialog_;
    int seconds_;
    bool topMost_;
    int count_ = 0;
    TProcessWindows before_;
    gui::THookHandle hook_;
    TDialogGuard* previous_;
};

// What the request and progress windows answer alike: the own look's
// frame and caption, the guard's timers, and the background of the window
// and its labels. True when `message` was one of them, with the dialog
// procedure's answer in `result`.
bool HandleSmallDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              const TDialogLook& look, bool& active, const std::u16string& caption,
                              HFONT captionFont, TDialogGuard* guard, INT_PTR& result);

// The start of the request and progress windows: the tool-window rule and
// the caption height of the look, top-most when asked; the client keeps
// the template's height.
void InitSmallDialog(HWND dialog, const TDialogLook& look);

// [Coordinates] of "VuvuvuVoz.ini" in the reporter's data folder; without
// a folder nothing is read or kept.
class TDialogProfile {
  public:
    explicit TDialogProfile(std::u16string folder);
    [[nodiscard]] std::optional<int> Read(const char* key) const;
    void Write(const char* key, int value) const;

  private:
    std::u16string file_;
};

// The procedure of a modal dialog run by an object of T, whose address is
// the dialog's parameter: WM_INITDIALOG keeps it and calls T::OnInit, every
// later message goes to T::Handle, and nothing escapes to the system.
template <class T>
INT_PTR CALLBACK ObjectDialogProcedure(HWND window, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept {
    try {
        if (message == WM_INITDIALOG) {
            ::SetWindowLongPtrW(window, DWLP_USER, lParam);
            reinterpret_cast<T*>(lParam)->OnInit(window);
            return FALSE;
        }
        auto* object = reinterpret_cast<T*>(::GetWindowLongPtrW(window, DWLP_USER));
        return object != nullptr ? object->Handle(message, wParam, lParam) : FALSE;
    } catch (...) {
        // Nothing may unwind into the dialog manager, and the reporter
        // cannot report its own dialog while that dialog shows a report:
        // the message gets the dialog manager's default handling.
        return FALSE;
    }
}

// The window's text as the options' 8-bit text.
void SetDialogText(HWND window, int id, const std::string& text);
std::u16string WideText(const std::string& text);

}  // namespace crashreport
