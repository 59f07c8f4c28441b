#pragma once

// The small tool window a floating tool bar lives in: it draws its own
// frame, caption and close button, answers their hit tests and passes
// clicks on them to the hosted window's move, size and close operations. It
// never takes the activation from the form it belongs to.

#include <functional>
#include <string>

#include "gui/forms.h"

namespace toolbar {

class TBarCustomDockableWindow;

// Parts of the floating frame to paint.
inline constexpr unsigned kFloatingFrame = 1;
inline constexpr unsigned kFloatingCaption = 2;
inline constexpr unsigned kFloatingCloseButton = 4;

class TBarFloatingWindowParent : public gui::TCustomForm {
    RUNTIME_CLASS(TBarFloatingWindowParent)

  public:
    explicit TBarFloatingWindowParent(runtime::TComponent* owner);
    ~TBarFloatingWindowParent() override;

    const std::u16string& HostCaption() const { return caption_; }
    void SetHostCaption(const std::u16string& value);
    bool ClosePushed() const { return closePushed_; }
    void SetClosePushed(bool value);
    TBarCustomDockableWindow* DockableWindow() const { return window_; }
    void SetDockableWindow(TBarCustomDockableWindow* window) { window_ = window; }
    // The form whose docks the hosted window came from.
    gui::TCustomForm* ParentForm() const { return parentForm_; }
    void SetParentForm(gui::TCustomForm* form) { parentForm_ = form; }
    // Whether the hosted window wants the host on screen.
    bool ShownFlag() const { return shown_; }
    void SetShownFlag(bool value) { shown_ = value; }

    // Window coordinates. With the close button excluded the caption stops
    // where the button begins; with the border it is offset by the frame.
    gui::TRect GetCaptionRect(bool addBorder, bool excludeCloseButton) const;
    gui::TRect GetCloseButtonRect(bool addBorder) const;
    // Repaints the frame parts when the host has a visible window.
    void RedrawFloatingNC(unsigned parts);
    // The floating margins around the hosted window.
    gui::TRect FloatingMargins() const;

  protected:
    GUI_MESSAGE_MAP(TBarFloatingWindowParent, gui::TCustomForm)
    void WMNCCalcSize(gui::TMessage& msg);
    void WMNCPaint(gui::TMessage& msg);
    void WMPrint(gui::TMessage& msg);
    void WMNCHitTest(gui::TMessage& msg);
    void WMNCLButtonDown(gui::TMessage& msg);
    void WMNCLButtonDblClk(gui::TMessage& msg);
    void WMNCRButtonUp(gui::TMessage& msg);
    void WMNCActivate(gui::TMessage& msg);
    void WMActivate(gui::TMessage& msg);
    void WMMouseActivate(gui::TMessage& msg);
    void WMMove(gui::TMessage& msg);
    void WMClose(gui::TMessage& msg);
    void WMGetMinMaxInfo(gui::TMessage& msg);
    void CMShowingChanged(gui::TMessage& msg);
    void CMDialogKey(gui::TMessage& msg);
    void CMTextChanged(gui::TMessage& msg);

  protected:
    void CreateParams(gui::TCreateParams& params) override;
    void VisibleChanged() override;
    bool ArrangesChildren() const override { return true; }
    void AlignControls(gui::TControl*, gui::TRect&) override {}
    // Paints the parts on dc (window coordinates).
    virtual void PaintFloatingNC(HDC dc, unsigned parts);

  private:
    static void PaintNonClientOf(HWND window, HDC dc, void* self);

    std::u16string caption_;
    bool closePushed_ = false;
    TBarCustomDockableWindow* window_ = nullptr;
    gui::TCustomForm* parentForm_ = nullptr;
    bool shown_ = false;
};

// Tracks a pressed frame button at `button` (screen coordinates) with the
// mouse captured by `window` until the button is released; true when it
// was released over it. setPushed draws the pushed state as the cursor
// comes and goes, and is cleared on every way out.
bool TrackButton(HWND window, const gui::TRect& button, const std::function<void(bool)>& setPushed);

// The window to activate when a floating window or its host gives the
// activation away.
HWND FindFallbackActiveWindow(HWND except);

}  // namespace toolbar
