#pragma once

// An image inside text: its attributes, its picture loaded through the
// document, its size, and how it paints, hovers and animates.

#include <cstdint>
#include <memory>
#include <string>

#include "controls/html/section.h"

namespace html {

class TImageObj : public TFloatingObj {
  public:
    // The stock pictures: shown while an image is pending or images are
    // off, and when it failed to load.
    enum class TStock { None, Delayed, Error };
    static constexpr int32_t kStockSize = 16;

    TImageObj(TSectionList* list, const TAttributeList& attributes, int32_t pos);
    ~TImageObj() override;

    // Loads the picture (once, when images are shown) and sizes the image
    // for the available width; run is the font run the image sits in.
    void DrawLogic(TTextMeasure& measure, int32_t availableWidth, const TFontObj& run);
    void Draw(THtmlCanvas& canvas, int32_t x, int32_t y) override;
    void SetHover(bool on) override;
    // Back to the first frame (each layout restarts the animations).
    void Restart();
    // One timer tick at the clock's now; true when the image shows another
    // frame.
    bool Tick(uint32_t now);
    // Where the point lies inside the picture (link border excluded).
    bool PtInPicture(int32_t x, int32_t y, int32_t& ix, int32_t& iy) const;

    THtmlPicture* Picture() const { return Image; }
    TStock Stock() const { return stock_; }

    TSectionList* ParentSectionList;
    TCell* MyCell = nullptr;
    std::string Source;
    std::string Alt;
    int32_t SpecWidth = 0;  // 0: not given
    int32_t SpecHeight = 0;
    bool PercentWidth = false;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    bool ImageKnown = false;
    THtmlPicture* Image = nullptr;  // the cache's picture, or OwnedCopy
    std::unique_ptr<THtmlPicture> OwnedCopy;
    uint8_t Transparent = 0;
    bool IsMap = false;
    bool UseMap = false;
    std::string MapName;
    bool NoBorder = false;
    bool HasBorder = false;
    bool Active = false;
    bool Hover = false;
    // Painted by the last paint (only those animate).
    bool Painted = false;
    // The image control it shows, or null.
    class TFormControlObj* MyFormControl = nullptr;
    // The link run it sits in (its colour frames the image).
    const TFontObj* Run = nullptr;

  private:
    void Load();
    void JoinAnimated(bool join);

    TStock stock_ = TStock::None;
    bool loaded_ = false;
    std::string cacheKey_;    // the cache entry it holds, or empty
    std::string pendingKey_;  // the name it waits for, or empty
};

}  // namespace html
