/*
 * An IMG element as laid out in a document: the constructor turns the tag's attributes into spec
 * sizes, alignment and flags, and DrawLogic loads the picture on first layout and fixes the
 * painted size. Load registers the image with its section list in one of three ways: holding a
 * cache entry, waiting in PendingImages, or joining AnimatedImages. The destructor undoes each of
 * these, so the list never keeps a pointer to a gone image. Draw emits display items and marks the
 * image painted; only painted images advance on Tick.
 */
#include "controls/html/imageobj.h"

#include <algorithm>
#include <cstdlib>

#include "controls/html/limits.h"
#include "controls/html/symbols.h"
#include "runtime/strings.h"

namespace html {

namespace {

// Room an image keeps beside it: at most kMaxImageSpace; a float without
// HSPACE keeps kFloatSpace.
constexpr int32_t kMaxImageSpace = 40;
constexpr int32_t kFloatSpace = 5;
// A placeholder holds the stock picture and its ALT text beside it.
constexpr int32_t kPlaceholderMin = 24;
constexpr int32_t kPlaceholderInset = 4;

// Missing or unrecognised values fall back to Bottom; the comparison ignores case.
TFloatingObj::Align AlignOf(const TAttribute* a) {
    if (!a) return TFloatingObj::Align::Bottom;
    const std::string v = runtime::UpperCase(a->Text);
    if (v == "TOP") return TFloatingObj::Align::Top;
    if (v == "MIDDLE" || v == "ABSMIDDLE") return TFloatingObj::Align::Middle;
    if (v == "LEFT") return TFloatingObj::Align::Left;
    if (v == "RIGHT") return TFloatingObj::Align::Right;
    return TFloatingObj::Align::Bottom;
}

// The value's magnitude counts, taken in 64 bits so the most negative int has one: HSPACE=-60
// gives 40.
int32_t Space(const TAttribute* a, int32_t def) {
    if (!a) return def;
    return std::min<int64_t>(std::llabs(int64_t{a->IntValue}), kMaxImageSpace);
}

// The font ALT texts show in.
TMyFont AltFont() {
    TMyFont f;
    f.Name = "Arial";
    f.NormalSize = f.Size = 8;
    return f;
}

// a x b / c without overflow, held to the page's lengths.
int32_t Scale(int32_t a, int32_t b, int32_t c) {
    // A zero or negative divisor gives 0, as for a picture of zero height. Example: Scale(200,
    // 100, 400) = 50.
    if (c <= 0) return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} * b / c, 0, kMaxPageLength));
}

}  // namespace

TImageObj::TImageObj(TSectionList* list, const TAttributeList& attributes, int32_t pos)
    : ParentSectionList(list) {
    Pos = pos;
    ObjAlign = AlignOf(attributes.Find(AlignSy));
    HSpace = Space(attributes.Find(HSpaceSy), Floats() ? kFloatSpace : 0);
    VSpace = Space(attributes.Find(VSpaceSy), 0);
    if (const TAttribute* a = attributes.Find(SrcSy)) Source = a->Text;
    if (const TAttribute* a = attributes.Find(AltSy)) Alt = a->Text;
    if (const TAttribute* a = attributes.Find(HeightSy))
        SpecHeight = std::clamp(a->IntValue, 1, kMaxPageLength);
    if (const TAttribute* a = attributes.Find(WidthSy)) {
        // Only 1% to 100% counts as a percentage; "150%" is kept as a width of 150 pixels.
        PercentWidth =
            a->Text.find('%') != std::string::npos && a->IntValue >= 1 && a->IntValue <= 100;
        SpecWidth = std::clamp(a->IntValue, 0, kMaxPageLength);
    }
    if (const TAttribute* a = attributes.Find(BorderSy)) NoBorder = a->IntValue == 0;
    if (attributes.Find(TranspSy)) Transparent = 1;
    IsMap = attributes.Find(IsMapSy) != nullptr;
    if (const TAttribute* a = attributes.Find(UseMapSy)) {
        MapName = runtime::UpperCase(runtime::Trim(a->Text));
        // "#map" becomes "MAP"; a lone "#" is kept.
        if (MapName.size() > 1 && MapName[0] == '#') MapName.erase(0, 1);
        UseMap = true;
    }
    Active = attributes.Find(ActiveSy) != nullptr;
    // Until it is laid out it has the size it states, else the stock
    // picture's.
    ObjWidth = PercentWidth || SpecWidth == 0 ? kStockSize : SpecWidth;
    ObjHeight = SpecHeight ? SpecHeight : kStockSize;
}

TImageObj::~TImageObj() {
    if (!ParentSectionList) return;
    TSectionList& list = *ParentSectionList;
    // A block can go before its document (one whose layout failed): the
    // document keeps no pointer to its images.
    JoinAnimated(false);
    // Several images can wait for one name, so only this image's entry is erased.
    if (!pendingKey_.empty()) {
        auto [first, last] = list.PendingImages.equal_range(pendingKey_);
        for (auto it = first; it != last; ++it)
            if (it->second == this) {
                list.PendingImages.erase(it);
                break;
            }
    }
    if (list.ActiveImage == this) list.ActiveImage = nullptr;
    if (!cacheKey_.empty() && list.Cache) list.Cache->ReleaseUse(cacheKey_);
}

void TImageObj::JoinAnimated(bool join) {
    if (!ParentSectionList) return;
    auto& list = ParentSectionList->AnimatedImages;
    const auto it = std::find(list.begin(), list.end(), this);
    // Whether it was there, asked before the list changes under the
    // iterator.
    const bool joined = it != list.end();
    if (join && !joined) list.push_back(this);
    if (!join && joined) list.erase(it);
    if (Image && (join || joined)) Image->SetAnimating(join, ParentSectionList->Now());
}

// loaded_ is set first so a failed load is not tried again at the next layout.
void TImageObj::Load() {
    loaded_ = true;
    TSectionList& list = *ParentSectionList;
    const std::string name = Source.empty() ? std::string() : list.ExpandImageName(Source);
    const std::string key = ImageCacheKey(name);
    // A name already pending is not fetched again; the image queues behind it.
    bool pending = !key.empty() && list.IsPending(key);
    bool fromCache = false;
    THtmlPicture* pic = nullptr;
    if (!pending) pic = list.GetTheBitmap(name, Transparent, pending, fromCache);
    if (pic) {
        cacheKey_ = key;
        Image = pic;
        if (pic->Animated()) {
            if (fromCache) {
                // Each use of an animated picture animates on its own.
                OwnedCopy = pic->Copy();
                Image = OwnedCopy.get();
            }
            // An active image rests on frame 0 and animates only while hovered.
            if (Active)
                Image->SetCurrentFrame(0);
            else
                JoinAnimated(true);
        }
        stock_ = TStock::None;
    } else if (pending) {
        stock_ = TStock::Delayed;
        pendingKey_ = key;
        list.PendingImages.emplace(key, this);
    } else {
        stock_ = TStock::Error;
        Transparent = 1;
    }
}

void TImageObj::DrawLogic(TTextMeasure& measure, int32_t availableWidth, const TFontObj& run) {
    TSectionList& list = *ParentSectionList;
    if (list.ShowImages && !loaded_) Load();
    if (!list.ShowImages && !Image) stock_ = TStock::Delayed;
    Run = &run;
    if (!ImageKnown) {
        const bool stock = !Image;
        const int32_t w = stock ? kStockSize : Image->Width();
        const int32_t h = stock ? kStockSize : Image->Height();
        const int32_t specW = PercentWidth ? 0 : SpecWidth;
        if (PercentWidth) {
            // A percentage width follows the available width at every layout, since ImageKnown
            // stays false: 50% of 600 gives 300.
            ImageWidth = Scale(std::max(availableWidth, 0), SpecWidth, 100);
            ImageHeight = SpecHeight ? SpecHeight : h;
        } else if (stock) {
            ImageWidth = specW && SpecHeight ? specW : w;
            ImageHeight = specW && SpecHeight ? SpecHeight : h;
            // A stock size is only provisional unless both sizes were stated, so the image is
            // sized again once its picture arrives.
            ImageKnown = specW && SpecHeight;
        } else {
            // One stated side keeps the picture's ratio: WIDTH=200 on a 400 x 100 picture gives
            // height Scale(200, 100, 400) = 50.
            ImageWidth = specW ? specW : SpecHeight ? Scale(SpecHeight, w, h) : w;
            ImageHeight = SpecHeight ? SpecHeight : specW ? Scale(specW, h, w) : h;
            ImageKnown = true;
        }
        if (stock && !ImageKnown && !Alt.empty()) {
            // A placeholder grows to show its ALT text.
            const TMyFont f = AltFont();
            ImageWidth = std::max(ImageWidth, measure.Extent(f, Alt) + 2 + kPlaceholderMin);
            ImageHeight = std::max({ImageHeight, kPlaceholderMin, measure.Metrics(f).Height});
        }
    }
    HasBorder = run.IsLink() && !NoBorder;
    // A link border is one pixel on each side, so the object grows by 2 in each direction.
    const int32_t border = HasBorder ? 2 : 0;
    ObjWidth = ImageWidth + border;
    ObjHeight = ImageHeight + border;
}

bool TImageObj::PtInPicture(int32_t x, int32_t y, int32_t& ix, int32_t& iy) const {
    const int32_t b = HasBorder ? 1 : 0;
    // DrawX and DrawY are the object's top-left; the border pixel is skipped, so with DrawX = 10
    // and a border, x = 11 gives ix = 0.
    ix = x - DrawX - b;
    iy = y - DrawY - b;
    return ix >= 0 && iy >= 0 && ix < ImageWidth && iy < ImageHeight;
}

void TImageObj::Draw(THtmlCanvas& canvas, int32_t x, int32_t y) {
    TSectionList& list = *ParentSectionList;
    Painted = true;
    const bool placeholder = !list.ShowImages || !Image;
    const int32_t b = HasBorder ? 1 : 0;
    const gui::TRect box{x + b, y + b, x + b + ImageWidth, y + b + ImageHeight};
    TDisplayItem item;
    item.What = TDisplayItem::Kind::Image;
    if (placeholder) {
        item.Stock = static_cast<int>(list.ShowImages ? stock_ : TStock::Delayed);
        // The stock picture sits 4 pixels in and is left out of boxes smaller than 24 in either
        // direction; the ALT text then starts at the same 24-pixel offset, clipped to the box.
        if (ImageWidth >= kPlaceholderMin && ImageHeight >= kPlaceholderMin) {
            item.X = box.Left + kPlaceholderInset;
            item.Y = box.Top + kPlaceholderInset;
            item.X2 = item.X + kStockSize;
            item.Y2 = item.Y + kStockSize;
            canvas.Emit(item);
        }
    } else {
        item.Picture = Image;
        item.Frame = Image->CurrentFrame();
        item.Masked = Image->HasMask();
        item.X = box.Left;
        item.Y = box.Top;
        item.X2 = box.Right;
        item.Y2 = box.Bottom;
        canvas.Emit(item);
    }
    const TColor linkColor = HasBorder && Run ? Run->LinkColor() : 0;
    if (placeholder && !Alt.empty()) {
        TDisplayItem text;
        text.Font = AltFont();
        text.Color = HasBorder ? linkColor : list.FontColor;
        text.Text = Alt;
        text.X = box.Left + kPlaceholderMin;
        text.Y = box.Top + kPlaceholderInset;
        text.Wrapped = true;
        text.Clipped = true;
        text.Clip = box;
        canvas.Emit(text);
    }
    const auto frame = [&](const gui::TRect& r, TColor topLeft, TColor bottomRight) {
        const int32_t right = r.Right - 1, bottom = r.Bottom - 1;
        const struct {
            int32_t X, Y, X2, Y2;
            TColor C;
        } sides[] = {{r.Left, r.Top, right, r.Top, topLeft},
                     {r.Left, r.Top, r.Left, bottom, topLeft},
                     {r.Left, bottom, right + 1, bottom, bottomRight},
                     {right, r.Top, right, bottom, bottomRight}};
        for (const auto& s : sides) {
            TDisplayItem line;
            line.What = TDisplayItem::Kind::Line;
            line.X = s.X, line.Y = s.Y, line.X2 = s.X2, line.Y2 = s.Y2;
            line.Color = s.C;
            canvas.Emit(line);
        }
    };
    // A link border frames the whole object; an image without one only gets a frame when it is a
    // placeholder, grey top-left over white bottom-right.
    if (HasBorder)
        frame({x, y, x + ObjWidth, y + ObjHeight}, linkColor, linkColor);
    else if (placeholder)
        frame(box, RGB(128, 128, 128), RGB(255, 255, 255));  // sunken
}

void TImageObj::SetHover(bool on) {
    if (!Active || !Image || !Image->Animated() || on == Hover) return;
    Hover = on;
    if (on) {
        // A two-frame picture shows its second frame while hovered instead of cycling; others
        // animate until the pointer leaves, then stop and go back to frame 0.
        if (Image->FrameCount() == 2)
            Image->SetCurrentFrame(1);
        else
            JoinAnimated(true);
    } else {
        JoinAnimated(false);
        Image->SetCurrentFrame(0);
    }
}

void TImageObj::Restart() {
    if (Image) Image->SetCurrentFrame(0);
}

bool TImageObj::Tick(uint32_t now) {
    return Painted && Image && Image->Tick(now);
}

}  // namespace html
