/*
 * Wraps an enhanced metafile handle as a graphic whose size is either set explicitly in hundredths
 * of a millimetre or read from the recorded frame, with pixel sizes converted through the screen's
 * resolution. A TMetafileCanvas opens a recording device context and replays the current picture
 * into it. When the canvas is destroyed it closes the recording and hands the new handle to the
 * metafile, keeping the earlier size.
 */
#include "gui/metafile.h"

#include <memory>
#include <vector>

#include "runtime/exceptions.h"
#include "runtime/properties.h"
#include "runtime/streams.h"

namespace gui {

namespace {

// Hundredths of a millimetre in a screen pixel, by the screen's resolution.
int PixelsToMM(int pixels) {
    return MulDiv(pixels, 2540, ScreenPixelsPerInch());
}

// Inverse of PixelsToMM. At 96 pixels per inch, 40 pixels become MulDiv(40, 2540, 96) = 1058, and
// 1058 comes back as 40 because MulDiv rounds.
int MMToPixels(int mm) {
    return MulDiv(mm, ScreenPixelsPerInch(), 2540);
}

ENHMETAHEADER HeaderOf(HENHMETAFILE metafile) {
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(metafile, sizeof header, &header);
    return header;
}

}  // namespace

// ---- TMetafile -----------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TMetafile, TGraphic)
RUNTIME_PROPERTY(MMHeight, MMHeight, SetMMHeight).Stored(false);
RUNTIME_PROPERTY(MMWidth, MMWidth, SetMMWidth).Stored(false);
RUNTIME_END_CLASS

TMetafile::TMetafile() = default;

TMetafile::~TMetafile() = default;

// An explicit size wins. Otherwise the width comes from the header's rclFrame, which is in
// hundredths of a millimetre. An empty metafile with no size gives 0.
int TMetafile::MMWidth() const {
    if (mmWidth_ != 0 || !handle_) return mmWidth_;
    const ENHMETAHEADER header = HeaderOf(handle_.Get());
    return header.rclFrame.right - header.rclFrame.left;
}

int TMetafile::MMHeight() const {
    if (mmHeight_ != 0 || !handle_) return mmHeight_;
    const ENHMETAHEADER header = HeaderOf(handle_.Get());
    return header.rclFrame.bottom - header.rclFrame.top;
}

// Negative values clamp to 0, and 0 hands the size back to the recorded frame.
void TMetafile::SetMMWidth(int value) {
    mmWidth_ = value < 0 ? 0 : value;
    Changed();
}

void TMetafile::SetMMHeight(int value) {
    mmHeight_ = value < 0 ? 0 : value;
    Changed();
}

int TMetafile::Width() const {
    return MMToPixels(MMWidth());
}

int TMetafile::Height() const {
    return MMToPixels(MMHeight());
}

void TMetafile::SetWidth(int value) {
    SetMMWidth(PixelsToMM(value));
}

void TMetafile::SetHeight(int value) {
    SetMMHeight(PixelsToMM(value));
}

// Clears both explicit sizes, so the new metafile's frame decides until a size is set again.
void TMetafile::SetHandle(HENHMETAFILE metafile) {
    handle_.Reset(metafile);
    mmWidth_ = 0;
    mmHeight_ = 0;
    Changed();
}

void TMetafile::Clear() {
    SetHandle(nullptr);
}

void TMetafile::Draw(TCanvas& canvas, const TRect& r) {
    if (!handle_) return;
    const RECT bounds{r.Left, r.Top, r.Right, r.Bottom};
    PlayEnhMetaFile(canvas.Handle(), handle_.Get(), &bounds);
}

// Validates the header before anything is replaced: record type, signature, a byte count no
// smaller than the header and no larger than what remains in the stream. Any failure throws, and
// the current handle is kept.
void TMetafile::LoadFromStream(runtime::TStream& stream) {
    ENHMETAHEADER header{};
    const int64_t start = stream.Position();
    if (stream.Read(&header, sizeof header) != sizeof header || header.iType != EMR_HEADER ||
        header.dSignature != ENHMETA_SIGNATURE || header.nBytes < sizeof header ||
        static_cast<int64_t>(header.nBytes) > stream.Size() - start)
        throw EInvalidGraphic("Metafile is not valid");
    std::vector<uint8_t> bits(header.nBytes);
    // The header is itself part of the metafile bits, so reading restarts at the header's first
    // byte.
    stream.SetPosition(start);
    stream.ReadBuffer(bits.data(), static_cast<int64_t>(bits.size()));
    HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
    if (metafile == nullptr) throw EInvalidGraphic("Metafile is not valid");
    SetHandle(metafile);
}

// GetEnhMetaFileBits is called first with no buffer to learn the size, then again to fill it. An
// empty metafile writes nothing.
void TMetafile::SaveToStream(runtime::TStream& stream) {
    if (!handle_) return;
    std::vector<uint8_t> bits(GetEnhMetaFileBits(handle_.Get(), 0, nullptr));
    GetEnhMetaFileBits(handle_.Get(), static_cast<UINT>(bits.size()), bits.data());
    stream.WriteBuffer(bits.data(), static_cast<int64_t>(bits.size()));
}

void TMetafile::Assign(const runtime::TPersistent* source) {
    const auto* other = dynamic_cast<const TMetafile*>(source);
    if (other == nullptr) {
        TGraphic::Assign(source);
        return;
    }
    // CopyEnhMetaFileW with no file name makes an in-memory copy, so the two metafiles own
    // separate handles.
    handle_.Reset(other->handle_ ? CopyEnhMetaFileW(other->handle_.Get(), nullptr) : nullptr);
    mmWidth_ = other->mmWidth_;
    mmHeight_ = other->mmHeight_;
    Changed();
}

void RegisterMetafileFormat() {
    TPicture::RegisterFileFormat("emf", "Enhanced Metafiles", "TMetafile",
                                 [] { return std::make_unique<TMetafile>(); });
}

// ---- TMetafileCanvas -----------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TMetafileCanvas, TCanvas)
RUNTIME_END_CLASS

TMetafileCanvas::TMetafileCanvas(TMetafile& metafile, HDC referenceDevice)
    : metafile_(runtime::HandleOf(&metafile)) {
    // A metafile of a set size records with that frame; else the drawing
    // decides it.
    const RECT frame{0, 0, metafile.MMWidth(), metafile.MMHeight()};
    // Both sides must be positive to fix the frame. With a null frame, GDI derives it from what is
    // drawn.
    const bool sized = frame.right > 0 && frame.bottom > 0;
    recorder_.Reset(
        CreateEnhMetaFileW(referenceDevice, nullptr, sized ? &frame : nullptr, nullptr));
    if (!recorder_) throw EInvalidGraphic("Cannot record a metafile");
    SetHandle(recorder_.Get());
    // Replays the existing picture first, so new drawing lands on top of it.
    if (!metafile.Empty()) metafile.Draw(*this, {0, 0, metafile.Width(), metafile.Height()});
}

// Detaches the canvas from the device context before CloseEnhMetaFile ends it. Until it is handed
// over, the finished recording is owned by `recorded`, so it is deleted if the metafile is gone or
// anything throws.
TMetafileCanvas::~TMetafileCanvas() {
    SetHandle(nullptr);
    TEnhMetaFileHandle recorded(CloseEnhMetaFile(recorder_.Release()));
    try {
        if (auto* metafile = runtime::ObjectOfHandleAs<TMetafile>(metafile_)) {
            // The sizes are read before SetHandle zeroes them. When no size was set, these are the
            // old frame's sizes, which then become explicit.
            const int mmWidth = metafile->MMWidth();
            const int mmHeight = metafile->MMHeight();
            metafile->SetHandle(recorded.Release());
            if (mmWidth > 0 && mmHeight > 0) {
                metafile->SetMMWidth(mmWidth);
                metafile->SetMMHeight(mmHeight);
            }
        }
    } catch (const runtime::EInvalidCast&) {
        // The metafile went first; the recording goes with the canvas.
    } catch (...) {
        // Nothing may leave a destructor; the metafile keeps its old picture.
    }
}

}  // namespace gui
