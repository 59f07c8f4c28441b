#pragma once

// Enhanced metafiles: TMetafile, a picture recorded as drawing commands and
// played back at any size, and TMetafileCanvas, the canvas that records
// into one. Drawing on a metafile canvas replaces the metafile's picture
// when the canvas is freed, with what the metafile showed before drawn
// first.

#include <cstdint>

#include "gui/graphic.h"
#include "gui/graphics.h"
#include "runtime/handles.h"

namespace gui {

namespace detail {
struct EnhMetaFileTraits {
    using Handle = HENHMETAFILE;
    static void Close(HENHMETAFILE h) { DeleteEnhMetaFile(h); }
};
}  // namespace detail
using TEnhMetaFileHandle = TUniqueHandle<detail::EnhMetaFileTraits>;

class TMetafile : public TGraphic {
    RUNTIME_CLASS(TMetafile)

  public:
    TMetafile();
    ~TMetafile() override;

    bool Empty() const override { return !handle_; }
    // In screen pixels: the size set, else the recorded picture's frame.
    int Width() const override;
    int Height() const override;
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    // The same in hundredths of a millimetre.
    int MMWidth() const;
    void SetMMWidth(int value);
    int MMHeight() const;
    void SetMMHeight(int value);

    HENHMETAFILE Handle() const { return handle_.Get(); }
    // Takes over the metafile; the size comes from its frame.
    void SetHandle(HENHMETAFILE metafile);
    void Clear();

    // Plays the picture into r.
    void Draw(TCanvas& canvas, const TRect& r) override;
    // The EMF file format; EInvalidGraphic "Metafile is not valid" for
    // anything else.
    void LoadFromStream(runtime::TStream& stream) override;
    void SaveToStream(runtime::TStream& stream) override;
    void Assign(const runtime::TPersistent* source) override;

  private:
    TEnhMetaFileHandle handle_;
    // Hundredths of a millimetre; 0 when the frame decides.
    int mmWidth_ = 0;
    int mmHeight_ = 0;
};

class TMetafileCanvas : public TCanvas {
    RUNTIME_CLASS(TMetafileCanvas)

  public:
    // Records for `metafile`, its measures taken from the device context
    // `referenceDevice` (nullptr: the screen).
    TMetafileCanvas(TMetafile& metafile, HDC referenceDevice);
    // Hands the recording to the metafile, if it still exists.
    ~TMetafileCanvas() override;

  private:
    runtime::TObjectHandle metafile_;
    TDCHandle recorder_;
};

// Registers the EMF format with TPicture (part of the class library's
// start-up).
void RegisterMetafileFormat();

}  // namespace gui
