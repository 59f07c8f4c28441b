/*
 * Lays out, paints and hit-tests a document made of a vertical stack of blocks held in cells. The
 * root cell also holds the document-wide state. A cell's DoLogic runs each block's DrawLogic from
 * top to bottom through the cell's indent manager, adding up heights, advancing the shared cursor
 * count and dropping any block that throws EProcessError. Draw reuses the width from that layout
 * to paint the blocks in order. Hit tests and searches ask the blocks in order and stop at the
 * first that answers. The root numbers each layout pass so that cell widths are figured once per
 * pass, turns the animation timer off around layout and paint, and tracks the hovered link and
 * image between UrlAt calls.
 */
#include "controls/html/document.h"

#include <algorithm>

#include "controls/html/forms.h"
#include "controls/html/imageobj.h"
#include "controls/html/limits.h"
#include "controls/html/section.h"

namespace html {

// ---- the common block -------------------------------------------------------

int32_t TSectionBase::DrawLogic(TTextMeasure& measure, int32_t y, IndentManager& imgr,
                                int32_t& maxWidth, int32_t& curs) {
    (void)measure;
    // A plain block records where it starts (y and cursor), uses its fixed SectionHeight as its
    // painted height, claims the full layout width and adds no cursor positions.
    YValue = y;
    StartCurs = curs;
    DrawHeight = SectionHeight;
    maxWidth = imgr.LayoutWidth;
    return SectionHeight;
}

int32_t TSectionBase::Draw(THtmlCanvas& canvas, const gui::TRect& clip, IndentManager& imgr,
                           int32_t x, int32_t y) {
    (void)canvas, (void)clip, (void)imgr, (void)x;
    // Only the painted y is recorded; the return value puts the next block SectionHeight lower.
    YValue = y;
    return y + SectionHeight;
}

int32_t TSectionBase::FindCursor(int32_t x, int32_t y, bool& inText, int32_t& caretHt,
                                 int32_t& caretX, int32_t& caretY, TCell*& cell) {
    (void)x, (void)y, (void)inText, (void)caretHt, (void)caretX, (void)caretY, (void)cell;
    // A negative result tells TCell::FindCursor to move on to the next block.
    return -1;
}

// ---- cells ------------------------------------------------------------------

void TCell::Add(std::unique_ptr<TSectionBase> block) {
    if (!block) return;
    // A text block is finished as it joins, before SetParent calls its FontsChanged.
    if (auto* s = dynamic_cast<TSection*>(block.get())) s->Finish();
    block->SetParent(MasterList);
    Sections.push_back(std::move(block));
}

int32_t TCell::DoLogic(TTextMeasure& measure, int32_t y, int32_t width, int32_t& maxWidth,
                       int32_t& curs) {
    // The indent manager starts empty, spanning 0 to width, at each layout.
    IMgr.Clear();
    IMgr.Reset(0, width);
    IMgr.LayoutWidth = width;
    YValue = y;
    StartCurs = curs;
    // The running height is 64-bit so that summing many tall blocks cannot overflow before
    // LayoutAdd combines it.
    int64_t height = 0;
    for (size_t i = 0; i < Sections.size();) {
        int32_t blockWidth = 0;
        // Before each block, the indent manager is given the block's top (y plus the height so
        // far).
        IMgr.DropEntriesAbove(static_cast<int32_t>(y + height));
        try {
            const int32_t h = Sections[i]->DrawLogic(measure, static_cast<int32_t>(y + height),
                                                     IMgr, blockWidth, curs);
            height = LayoutAdd(height, h);
        } catch (const EProcessError&) {
            // A block that cannot be laid out is dropped; the rest goes on.
            Sections.erase(Sections.begin() + static_cast<ptrdiff_t>(i));
            // There is no ++i here: erase moves the next block into slot i.
            continue;
        }
        maxWidth = std::max(maxWidth, blockWidth);
        ++i;
    }
    // Len counts the cursor positions the kept blocks advanced.
    Len = curs - StartCurs;
    // Floats can reach past the last block. For example, with y=100, blocks totalling 50 and
    // floats ending at 180, the height is 80.
    return static_cast<int32_t>(std::max<int64_t>(height, IMgr.FloatsBottom() - y));
}

void TCell::MinMaxWidth(TTextMeasure& measure, int32_t& min, int32_t& max) {
    // LayoutPass is 0 outside a layout, so the cache is used only during one.
    const uint64_t pass = MasterList ? MasterList->LayoutPass : 0;
    // A second call in the same pass (say pass 3) returns what the first call stored, with no
    // blocks asked.
    if (pass != 0 && pass == minMaxPass_) {
        min = minWidth_;
        max = maxWidth_;
        return;
    }
    min = max = 0;
    for (auto& s : Sections) {
        int32_t a = 0, b = 0;
        s->MinMaxWidth(measure, a, b);
        // The cell is as wide as its widest block, for both widths.
        min = std::max(min, a);
        max = std::max(max, b);
        if (MasterList) ++MasterList->Work;
    }
    minMaxPass_ = pass;
    minWidth_ = min;
    maxWidth_ = max;
}

int32_t TCell::Draw(THtmlCanvas& canvas, const gui::TRect& clip, int32_t clipWidth, int32_t x,
                    int32_t y) {
    // DoLogic must run first: painting starts at x with the width that the last layout recorded.
    IMgr.Reset(x, x + IMgr.LayoutWidth);
    IMgr.PaintClip = clipWidth;
    // Each block returns the y at which the next one starts.
    for (auto& s : Sections) y = s->Draw(canvas, clip, IMgr, x, y);
    return y;
}

// Tops advance by SectionHeight, but a hit must lie within DrawHeight, so a block with DrawHeight
// 0 is never found. For example, with YValue 0 and heights 20 and 30, y=25 gives index 1.
int TCell::FindSectionAtY(int32_t y) const {
    int32_t top = YValue;
    for (size_t i = 0; i < Sections.size(); ++i) {
        const TSectionBase& s = *Sections[i];
        if (y >= top && y < top + std::max(s.SectionHeight, s.DrawHeight) && y < top + s.DrawHeight)
            return static_cast<int>(i);
        top += s.SectionHeight;
    }
    return -1;
}

bool TCell::PtInObject(int32_t x, int32_t y, TFloatingObj*& object, int32_t& ix, int32_t& iy) {
    // Each block is checked against its own recorded YValue and DrawHeight; the first block that
    // reports an object wins.
    for (auto& s : Sections)
        if (y >= s->YValue && y < s->YValue + s->DrawHeight && s->PtInObject(x, y, object, ix, iy))
            return true;
    return false;
}

bool TCell::UrlAt(int32_t x, int32_t y, TUrlTarget& link) {
    // Floats can reach below their block, so every block whose painted
    // extent holds y is asked, in order.
    for (auto& s : Sections)
        if (y >= s->YValue && y < s->YValue + s->DrawHeight && s->UrlAt(x, y, link)) return true;
    return false;
}

int32_t TCell::FindCursor(int32_t x, int32_t y, bool& inText, int32_t& caretHt, int32_t& caretX,
                          int32_t& caretY, TCell*& cell) {
    for (auto& s : Sections)
        if (y >= s->YValue && y < s->YValue + std::max(1, s->SectionHeight)) {
            TCell* inner = nullptr;
            const int32_t c = s->FindCursor(x, y, inText, caretHt, caretX, caretY, inner);
            if (c >= 0) {
                // A table-like block names the inner cell; any other block leaves it null, so this
                // cell is given.
                cell = inner ? inner : this;
                return c;
            }
        }
    return -1;
}

int32_t TCell::FindString(int32_t from, std::string_view text, bool matchCase) {
    // Every block gets the same start position; the first non-negative result wins.
    for (auto& s : Sections)
        if (const int32_t r = s->FindString(from, text, matchCase); r >= 0) return r;
    return -1;
}

int32_t TCell::FindSourcePos(int32_t curs) {
    for (auto& s : Sections)
        if (const int32_t r = s->FindSourcePos(curs); r >= 0) return r;
    return -1;
}

int32_t TCell::FindDocPos(int32_t sourcePos, bool prev) {
    if (prev) {
        // Looking backward walks the blocks from the last, so the nearest earlier position is
        // found first.
        for (auto it = Sections.rbegin(); it != Sections.rend(); ++it)
            if (const int32_t r = (*it)->FindDocPos(sourcePos, true); r >= 0) return r;
        return -1;
    }
    for (auto& s : Sections)
        if (const int32_t r = s->FindDocPos(sourcePos, false); r >= 0) return r;
    return -1;
}

bool TCell::CursorToXY(int32_t curs, int32_t& x, int32_t& y) {
    for (auto& s : Sections)
        if (s->CursorToXY(curs, x, y)) return true;
    return false;
}

bool TCell::GetChAtPos(int32_t curs, char& ch) {
    // The end is inclusive: StartCurs+Len is still asked.
    if (curs < StartCurs || curs > StartCurs + Len) return false;
    for (auto& s : Sections)
        if (s->GetChAtPos(curs, ch)) return true;
    return false;
}

void TCell::CopyToClipboard() {
    // MasterList must be set; the selection is read from the root.
    const int32_t selB = MasterList->SelB, selE = MasterList->SelE;
    for (auto& s : Sections) {
        // The walk ends at the first non-empty block that starts at or after the selection end.
        if (s->StartCurs >= selE && s->Len > 0) break;
        if (s->StartCurs + s->Len > selB || s->Len == 0) {
            // An empty block is copied only when it lies strictly inside the selection. For
            // SelB=10 and SelE=20, an empty block at 15 is copied and one at 10 is not, while a
            // block at 5 with Len 8 is copied.
            if (s->Len == 0 && (s->StartCurs <= selB || s->StartCurs >= selE)) continue;
            s->CopyToClipboard();
        }
    }
}

void TCell::UpdateFonts() {
    for (auto& s : Sections) s->UpdateFonts();
}

// ---- the document -----------------------------------------------------------

TSectionList::TSectionList() : TCell(this) {}

TSectionList::~TSectionList() {
    Clear();
}

void TSectionList::Clear() {
    // This releases the cache's use of the background picture and forgets its name.
    SetBackgroundBitmap({});
    // The lists first, so that freeing the controls with their blocks
    // finds nothing to take out of them.
    FormList.clear();
    FormControlList.clear();
    CurrentForm = nullptr;
    UrlFormControl = nullptr;
    BackgroundKey.clear();
    AnimatedImages.clear();
    PendingImages.clear();
    LinkList.clear();
    // The selection and hover state are reset too, since they point into the blocks.
    SelB = SelE = 0;
    ActiveLink = nullptr;
    ActiveImage = nullptr;
    Sections.clear();
    MapList.clear();
    IMgr.Clear();
}

const TMapItem* TSectionList::FindMap(std::string_view name) const {
    // The first exact match wins; names are compared as given.
    for (const auto& m : MapList)
        if (m->Name == name) return m.get();
    return nullptr;
}

void TSectionList::SetFonts(std::string_view fontName, std::string_view preFontName,
                            bool linksActive, TColor background, TColor hotSpot, TColor visited,
                            TColor over, TColor fontColor, int32_t fontSize) {
    // Both names are cut to 33 characters; shorter ones are kept whole.
    constexpr size_t kMaxFontName = 33;
    FontName = std::string(fontName.substr(0, kMaxFontName));
    PreFontName = std::string(preFontName.substr(0, kMaxFontName));
    LinksActive = linksActive;
    HotSpotColor = hotSpot;
    VisitedColor = visited;
    OverColor = over;
    FontColor = fontColor;
    FontSize = fontSize;
    // The background goes out through its callback before the blocks refresh their fonts.
    ApplyBackground(background);
    UpdateFonts();
}

void TSectionList::ApplyBackground(TColor color) {
    Background = color;
    if (OnBackgroundChange) OnBackgroundChange(color);
}

void TSectionList::SetYOffset(int32_t y) {
    // When the offset changes, every control is marked unshown; the next paint shows those it
    // reaches, and Draw hides the rest because YOffChange is set.
    if (y == YOff) return;
    YOff = y;
    YOffChange = true;
    for (TFormControlObj* c : FormControlList) c->ShowIt = false;
}

void TSectionList::HideControls() {
    if (FormControlList.empty()) return;
    // If any control has focus, unshown controls are moved off screen at their own Top instead of
    // hidden.
    const bool focused = std::any_of(FormControlList.begin(), FormControlList.end(),
                                     [](const TFormControlObj* c) { return c->HasFocus(); });
    for (TFormControlObj* c : FormControlList) {
        if (c->ShowIt) continue;
        if (focused)
            c->Show(kOffScreenLeft, c->Top);  // focus can still move through it
        else
            c->Hide();
    }
}

void TSectionList::CancelActives() {
    // A repaint is requested only when something was hovered.
    if (!ActiveLink && !ActiveImage) return;
    if (ActiveLink) ActiveLink->SetHover(false);
    if (ActiveImage) ActiveImage->SetHover(false);
    ActiveLink = nullptr;
    ActiveImage = nullptr;
    if (OnRepaint) OnRepaint();
}

int32_t TSectionList::PositionOfSection(int n) const {
    // This is the top of block n: the sum of the heights of blocks 0..n-1, with n capped at
    // Count()-1. With 5 blocks, n=3 sums blocks 0-2, n=10 sums blocks 0-3, and n≤0 or an empty
    // list gives 0.
    const int blocks = std::min(n - 1, Count() - 2) + 1;
    int32_t y = 0;
    for (int i = 0; i < blocks; ++i) y += Sections[static_cast<size_t>(i)]->SectionHeight;
    return y;
}

bool TSectionList::BackgroundIsLight() const {
    constexpr TColor clBtnFace = 0x8000000F;
    constexpr TColor clWindow = 0x80000005;
    // System colours are matched whole; any other colour is matched on its low 24 RGB bits.
    const TColor rgb = Background & 0xFFFFFF;
    return Background == clBtnFace || Background == clWindow || rgb == 0xFFFFFF ||
           rgb == RGB(192, 192, 192);
}

int32_t TSectionList::DoLogic(TTextMeasure& measure, int32_t y, int32_t width, int32_t& maxWidth,
                              int32_t& curs) {
    // The timer stays off during layout, so ticks cannot move frames mid-layout.
    if (AnimationTimer) AnimationTimer->SetEnabled(false);
    // Each control gets its size through the measurer before any block lays out.
    for (TFormControlObj* c : FormControlList) c->SetHeightWidth(measure);
    // Widths figured from here on hold until the layout ends, however it
    // ends.
    struct TPass {
        explicit TPass(TSectionList& list) : list_(list) {
            // Each layout takes a fresh nonzero number. The destructor resets it to 0 even if the
            // layout throws, so widths cached in this pass are not reused later.
            list_.LayoutPass = ++list_.lastLayoutPass_;
        }
        ~TPass() { list_.LayoutPass = 0; }
        TSectionList& list_;
    } pass(*this);
    const int32_t h = TCell::DoLogic(measure, y, width, maxWidth, curs);
    // Animations start over after every layout; the timer runs only when some exist.
    for (TFloatingObj* o : AnimatedImages)
        if (auto* image = dynamic_cast<TImageObj*>(o)) image->Restart();
    if (AnimationTimer) AnimationTimer->SetEnabled(!AnimatedImages.empty());
    HideControls();
    return h;
}

int32_t TSectionList::Draw(THtmlCanvas& canvas, const gui::TRect& clip, int32_t clipWidth,
                           int32_t x, int32_t y) {
    // Document y of the lowest visible line.
    BottomVisible = YOff + clip.Bottom;
    if (AnimationTimer) AnimationTimer->SetEnabled(false);
    // A paint of part of the panel (an animation repainting only itself)
    // says nothing of the pictures outside it: only those it reaches start
    // over as not painted, or they would stop moving.
    for (TFloatingObj* o : AnimatedImages)
        if (auto* image = dynamic_cast<TImageObj*>(o)) {
            // The image's rectangle in panel coordinates: its document position shifted by x and
            // by the scroll offset.
            const gui::TRect at{image->DrawX + x, image->DrawY - YOff,
                                image->DrawX + x + image->ObjWidth,
                                image->DrawY - YOff + image->ObjHeight};
            if (at.Intersects(clip)) image->Painted = false;
        }
    const int32_t r = TCell::Draw(canvas, clip, clipWidth, x, y);
    // Controls are hidden only after a scroll, once this paint has marked the visible ones.
    if (YOffChange) HideControls();
    YOffChange = false;
    if (AnimationTimer) AnimationTimer->SetEnabled(!AnimatedImages.empty());
    return r;
}

bool TSectionList::UrlAt(int32_t x, int32_t y, TUrlTarget& link) {
    TFontObj* oldLink = ActiveLink;
    TFloatingObj* oldImage = ActiveImage;
    // Both are cleared so that the blocks asked by TCell::UrlAt set them afresh; whatever they
    // leave is compared with the old values.
    ActiveLink = nullptr;
    ActiveImage = nullptr;
    // This is cleared on every call, so a control from an earlier point is never reported.
    UrlFormControl = nullptr;
    const bool found = TCell::UrlAt(x, y, link);
    // Link hover changes only when links are active; image hover always changes. Each change asks
    // for its own repaint.
    if (LinksActive && oldLink != ActiveLink) {
        if (oldLink) oldLink->SetHover(false);
        if (ActiveLink) ActiveLink->SetHover(true);
        if (OnRepaint) OnRepaint();
    }
    if (oldImage != ActiveImage) {
        if (oldImage) oldImage->SetHover(false);
        if (ActiveImage) ActiveImage->SetHover(true);
        if (OnRepaint) OnRepaint();
    }
    return found;
}

// ---- dumps ------------------------------------------------------------------

std::string DumpTree(const TCell& cell) {
    std::string out;
    for (const auto& s : cell.Sections) out += s->DumpTree();
    return out;
}

std::string DumpLayout(const TCell& cell) {
    std::string out;
    for (const auto& s : cell.Sections) {
        const std::string tree = s->DumpTree();
        // The block's kind is the tree dump up to its first space, or up to its first newline when
        // there is no space.
        out +=
            tree.substr(0, tree.find(' ') == std::string::npos ? tree.find('\n') : tree.find(' '));
        // The block's recorded position, heights and cursor range follow its kind.
        out += " y=" + std::to_string(s->YValue) + " height=" + std::to_string(s->SectionHeight) +
               " draw=" + std::to_string(s->DrawHeight) + " curs=" + std::to_string(s->StartCurs) +
               "+" + std::to_string(s->Len) + "\n";
        out += s->DumpLayout();
    }
    return out;
}

}  // namespace html
