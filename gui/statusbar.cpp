/*
 * Wraps the system status bar class. TStatusPanel items in a TStatusPanels collection hold each
 * panel's text, width, alignment and bevel, and the collection's Update hands every change to
 * TStatusBar::UpdatePanels. UpdatePanels pushes the whole layout to the window with SB_SIMPLE,
 * SB_SETPARTS and SB_SETTEXTW. It does nothing until a handle exists; CreateHandleDone calls it
 * once the window is made. Resize turns the size grip off while the parent form is maximized, and
 * a SizeGrip change recreates the window.
 */
#include <algorithm>

#include "gui/comctrls.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace gui {

// ---- TStatusPanel --------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TStatusPanel, runtime::TCollectionItem)
RUNTIME_PROPERTY(Alignment, Alignment, SetAlignment).Default(taLeftJustify);
RUNTIME_PROPERTY(Bevel, Bevel, SetBevel).Default(pbLowered);
RUNTIME_PROPERTY(Text, Text, SetText);
RUNTIME_PROPERTY(Width, Width, SetWidth).Default(50);
RUNTIME_END_CLASS

void TStatusPanel::SetText(const std::string& value) {
    if (text_ == value) return;
    text_ = value;
    Changed(false);
}

void TStatusPanel::SetWidth(int value) {
    if (width_ == value) return;
    // Negative widths are stored as 0, so -5 becomes 0.
    width_ = std::max(0, value);
    Changed(true);
}

void TStatusPanel::SetAlignment(TAlignment value) {
    if (alignment_ == value) return;
    alignment_ = value;
    Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel value) {
    if (bevel_ == value) return;
    bevel_ = value;
    Changed(false);
}

void TStatusPanel::Assign(const runtime::TPersistent* source) {
    // Copies all four fields and then notifies once; any other source goes to the base class.
    if (const auto* other = dynamic_cast<const TStatusPanel*>(source)) {
        text_ = other->text_;
        width_ = other->width_;
        alignment_ = other->alignment_;
        bevel_ = other->bevel_;
        Changed(true);
        return;
    }
    TCollectionItem::Assign(source);
}

RUNTIME_BEGIN_CLASS(TStatusPanels, runtime::TCollection)
RUNTIME_END_CLASS

TStatusPanels::TStatusPanels(TStatusBar& bar)
    : TCollection(runtime::CollectionItemFactory<TStatusPanel>()), bar_(bar) {}

// The changed item is ignored: every change rebuilds all panels.
void TStatusPanels::Update(runtime::TCollectionItem*) {
    bar_.UpdatePanels();
}

// ---- TStatusBar ----------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TStatusBar, TWinControl)
RUNTIME_PROPERTY(Align, Align, SetAlign).Default(alBottom);
RUNTIME_READONLY(Panels, Panels);
RUNTIME_PROPERTY(SimplePanel, SimplePanel, SetSimplePanel).Default(false);
RUNTIME_PROPERTY(SimpleText, SimpleText, SetSimpleText);
RUNTIME_PROPERTY(SizeGrip, SizeGrip, SetSizeGrip).Default(true);
RUNTIME_END_CLASS

TStatusBar::TStatusBar(TComponent* owner)
    : TWinControl(owner), panels_(std::make_unique<TStatusPanels>(*this)) {
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
    SetAlign(alBottom);
    SetBounds(0, 0, 100, 19);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    // msctls_statusbar32 is the common-controls status bar window class.
    params.SystemClassName = u"msctls_statusbar32";
    // The class library places it (Align), not the control itself.
    params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | WS_CLIPCHILDREN;
    // Resize later switches this grip style off and on as the form's maximized state changes.
    if (sizeGrip_) params.Style |= SBARS_SIZEGRIP;
}

void TStatusBar::CreateHandleDone() {
    UpdatePanels();
}

void TStatusBar::Resize() {
    TWinControl::Resize();
    if (!HandleAllocated()) return;
    // A maximized window cannot be sized, so it shows no grip; the control
    // never learns of its window's state and would paint one all the same.
    const TCustomForm* form = GetParentForm(this);
    const bool maximized =
        form != nullptr && form->HandleAllocated() && IsZoomed(form->WindowHandle());
    HWND window = WindowHandle();
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    // Only the grip bit is set or cleared, and the other style bits are kept. The style is written
    // only when it differs from the current one.
    const LONG_PTR wanted =
        sizeGrip_ && !maximized ? style | SBARS_SIZEGRIP : style & ~LONG_PTR{SBARS_SIZEGRIP};
    if (wanted != style) SetWindowLongPtrW(window, GWL_STYLE, wanted);
    // The control paints only what a size change uncovers: the grip and the
    // last panel's edge would stay where the old right end was.
    InvalidateRect(window, nullptr, TRUE);
}

void TStatusBar::SetSimplePanel(bool value) {
    if (simplePanel_ == value) return;
    simplePanel_ = value;
    UpdatePanels();
}

void TStatusBar::SetSimpleText(const std::string& value) {
    if (simpleText_ == value) return;
    simpleText_ = value;
    UpdatePanels();
}

void TStatusBar::SetSizeGrip(bool value) {
    if (sizeGrip_ == value) return;
    sizeGrip_ = value;
    // The window is rebuilt so that CreateParams applies the new grip style.
    RecreateWnd();
}

void TStatusBar::UpdatePanels() {
    if (!HandleAllocated()) return;
    HWND window = WindowHandle();
    // Simple mode is switched first, so the bar shows either the one simple text or the parts set
    // below.
    SendMessageW(window, SB_SIMPLE, simplePanel_, 0);
    if (simplePanel_) {
        const std::u16string text = runtime::AnsiToWide(simpleText_);
        SendMessageW(window, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(text.c_str()));
        return;
    }
    // At least one part is sent. With no panels the bar still gets one part whose edge is -1,
    // spanning the whole width.
    const int count = std::max(1, panels_->Count());
    std::vector<int> edges(static_cast<size_t>(count), -1);
    int right = 0;
    for (int i = 0; i < panels_->Count(); ++i) {
        // Edges are running right ends. Example: widths 50, 80 and 40 give 50, 130 and then -1 for
        // the last panel.
        right += panels_->Items(i)->Width();
        // The last panel takes the rest of the bar.
        edges[static_cast<size_t>(i)] = i + 1 < panels_->Count() ? right : -1;
    }
    SendMessageW(window, SB_SETPARTS, static_cast<WPARAM>(count),
                 reinterpret_cast<LPARAM>(edges.data()));
    for (int i = 0; i < panels_->Count(); ++i) {
        const TStatusPanel* panel = panels_->Items(i);
        std::u16string text = runtime::AnsiToWide(panel->Text());
        // The control aligns text after tabs: one tab centres, two align right.
        if (panel->Alignment() == taCenter) text.insert(0, u"\t");
        if (panel->Alignment() == taRightJustify) text.insert(0, u"\t\t");
        // Indexed by Bevel(): value 0 draws no border, 1 the control's default sunken border, and
        // 2 a raised one.
        static constexpr WPARAM kBevel[] = {SBT_NOBORDERS, 0, SBT_POPOUT};
        // The part index and the drawing flags share wParam: the index sits in the low byte and
        // the flags above it.
        SendMessageW(window, SB_SETTEXTW, static_cast<WPARAM>(i) | kBevel[panel->Bevel()],
                     reinterpret_cast<LPARAM>(text.c_str()));
    }
}

TRect TStatusBar::PanelRect(int index) const {
    // Without a window there is no layout to query, so an empty rect is returned. Otherwise the
    // index goes straight to SB_GETRECT.
    if (!HandleAllocated()) return {};
    RECT r{};
    SendMessageW(WindowHandle(), SB_GETRECT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&r));
    return ToTRect(r);
}

}  // namespace gui
