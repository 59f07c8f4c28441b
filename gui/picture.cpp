/*
 * Holds one graphic inside a picture and keeps a mutex-guarded registry of graphic classes by file
 * extension and by clipboard format. TGraphic is the base: it reports changes through OnChange,
 * loads and saves files through streams, and streams its content as a binary "Data" property
 * through ReadData and WriteData. TPicture owns at most one graphic in graphic_, which it creates
 * from the registry's factories when loading a file, a clipboard block or a stream, or when
 * copying another graphic. Attach installs each new graphic, so the graphic's own changes reach
 * the picture's OnChange.
 */
#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "gui/clipboard.h"
#include "gui/graphic.h"
#include "runtime/classinfo.h"
#include "runtime/exceptions.h"
#include "runtime/messages.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace gui {

// ---- TGraphic ------------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TGraphic, runtime::TPersistent)
RUNTIME_END_CLASS

TGraphic::~TGraphic() = default;

void TGraphic::SetTransparent(bool value) {
    // An unchanged value returns early, so no change event fires.
    if (transparent_ == value) return;
    transparent_ = value;
    Changed();
}

void TGraphic::Changed() {
    OnChange(this);
}

void TGraphic::LoadFromFile(const std::u16string& fileName) {
    // Other readers may open the file too, but no writer may while it loads.
    runtime::TFileStream stream(fileName, runtime::fmOpenRead | runtime::fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::u16string& fileName) {
    runtime::TFileStream stream(fileName, runtime::fmCreate);
    SaveToStream(stream);
}

void TGraphic::DefineProperties(runtime::TFiler& filer) {
    // The property is written only when the graphic is not empty; reading and writing go through
    // the subclass's ReadData and WriteData.
    filer.DefineBinaryProperty(
        "Data", [this](runtime::TStream& s) { ReadData(s); },
        [this](runtime::TStream& s) { WriteData(s); }, !Empty());
}

// The base class copies nothing and returns false.
bool TGraphic::CopyInto(TGraphic&) const {
    return false;
}

// The base class has no clipboard data, so both directions throw.
void TGraphic::SaveToClipboardData() {
    throw EInvalidGraphic(runtime::SUnknownClipboardFormat);
}

void TGraphic::LoadFromClipboardData() {
    throw EInvalidGraphic(runtime::SUnknownClipboardFormat);
}

// ---- the registry of graphic classes -----------------------------------------------------

namespace {

// One file format registration; the extension is kept in lower case.
struct Format {
    std::string extension;
    std::string description;
    std::string className;
    TGraphicFactory factory;
};

// One clipboard registration; its format number is unique in the list.
struct ClipboardFormat {
    UINT format;
    std::string className;
    TGraphicFactory factory;
};

// Both lists share the one mutex; every registry function here takes it before reading or changing
// a list.
struct Formats {
    std::mutex lock;
    std::vector<Format> list;
    std::vector<ClipboardFormat> clipboard;
};

// A function-local static is built on first call, so registration may run before any other static
// is ready.
Formats& TheFormats() {
    static Formats formats;
    return formats;
}

// Gives the lower-cased text after the last dot, e.g. "Photo.BMP" gives "bmp"; a dot before the
// last slash, as in "dir.x/file", means no extension and gives an empty string.
std::string ExtensionOf(const std::u16string& fileName) {
    const size_t dot = fileName.find_last_of(u'.');
    const size_t slash = fileName.find_last_of(u"\\/");
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
    return runtime::LowerCase(runtime::WideToAnsi(fileName.substr(dot + 1)));
}

// Returns a copy of the factory, so it can be called after the lock is released; an empty factory
// means the extension is unknown.
TGraphicFactory FactoryForExtension(const std::string& ext) {
    Formats& formats = TheFormats();
    std::lock_guard guard(formats.lock);
    for (const Format& f : formats.list)
        if (f.extension == ext) return f.factory;
    return {};
}

}  // namespace

void TPicture::RegisterFileFormat(std::string extension, std::string description,
                                  std::string className, TGraphicFactory factory) {
    Formats& formats = TheFormats();
    std::lock_guard guard(formats.lock);
    // Lower-casing here matches ExtensionOf, so "BMP" and "bmp" are one entry.
    extension = runtime::LowerCase(extension);
    for (Format& f : formats.list) {
        // Registering an extension again replaces its entry in place, keeping its position in the
        // filter.
        if (f.extension == extension) {
            f = {extension, std::move(description), std::move(className), std::move(factory)};
            return;
        }
    }
    formats.list.push_back(
        {extension, std::move(description), std::move(className), std::move(factory)});
}

void TPicture::UnregisterFileFormat(std::string_view extension) {
    Formats& formats = TheFormats();
    std::lock_guard guard(formats.lock);
    const std::string lower = runtime::LowerCase(std::string(extension));
    // Erases every entry with the lower-cased extension; an unknown extension changes nothing.
    std::erase_if(formats.list, [&](const Format& f) { return f.extension == lower; });
}

// Returns the factory of the first file format whose class name matches, or nullptr; only classes
// registered as file formats can be made by name.
const TGraphicFactory* TPicture::FactoryForClass(std::string_view className) {
    Formats& formats = TheFormats();
    std::lock_guard guard(formats.lock);
    for (const Format& f : formats.list)
        if (runtime::SameText(f.className, className)) return &f.factory;
    return nullptr;
}

void TPicture::RegisterClipboardFormat(UINT format, std::string className,
                                       TGraphicFactory factory) {
    Formats& formats = TheFormats();
    std::lock_guard guard(formats.lock);
    // A format number registered again drops its old entry, so each number has one factory, that
    // of the latest call.
    std::erase_if(formats.clipboard,
                  [format](const ClipboardFormat& f) { return f.format == format; });
    formats.clipboard.push_back({format, std::move(className), std::move(factory)});
}

bool TPicture::SupportsClipboardFormat(UINT format) {
    Formats& formats = TheFormats();
    std::lock_guard guard(formats.lock);
    return std::any_of(formats.clipboard.begin(), formats.clipboard.end(),
                       [format](const ClipboardFormat& f) { return f.format == format; });
}

// Each matching entry overwrites the format, so the last one registered for the graphic's class
// wins; no graphic or no match leaves it 0 and throws.
void TPicture::SaveToClipboardFormat() const {
    UINT format = 0;
    if (graphic_ != nullptr) {
        Formats& formats = TheFormats();
        std::lock_guard guard(formats.lock);
        for (const ClipboardFormat& f : formats.clipboard)
            if (runtime::SameText(f.className, graphic_->ClassName())) format = f.format;
    }
    if (format == 0) throw EInvalidGraphic(runtime::SUnknownClipboardFormat);
    runtime::TStringStream data;
    graphic_->WriteData(data);
    // The clipboard gets the graphic's WriteData bytes under that one format.
    Clipboard().SetData({{format, data.DataString()}});
}

void TPicture::LoadFromClipboardFormat(UINT format) {
    TGraphicFactory factory;
    {
        Formats& formats = TheFormats();
        std::lock_guard guard(formats.lock);
        for (const ClipboardFormat& f : formats.clipboard)
            if (f.format == format) factory = f.factory;
    }
    // The clipboard is read only for a known format; an unknown format or an absent block both
    // throw.
    std::optional<std::string> block = factory ? Clipboard().Data(format) : std::nullopt;
    if (!block) throw EInvalidGraphic(runtime::SUnknownClipboardFormat);
    // Read against the block: a size inside it never reads past its end.
    runtime::TStringStream data(*block);
    std::unique_ptr<TGraphic> graphic = factory();
    graphic->ReadData(data);
    // Attach happens only after ReadData returns, so a read that throws leaves the current graphic
    // in place.
    Attach(std::move(graphic));
}

// Builds "description (*.ext)|*.ext" pairs joined by '|' in registration order, e.g. "Bitmaps
// (*.bmp)|*.bmp|Icons (*.ico)|*.ico" after RegisterStandardGraphics alone; no formats give an
// empty string.
std::string TPicture::GraphicFilter() {
    Formats& formats = TheFormats();
    std::lock_guard guard(formats.lock);
    std::string filter;
    for (const Format& f : formats.list) {
        if (!filter.empty()) filter += '|';
        filter += f.description + " (*." + f.extension + ")|*." + f.extension;
    }
    return filter;
}

void RegisterStandardGraphics() {
    TPicture::RegisterFileFormat("bmp", "Bitmaps", "TBitmap",
                                 [] { return std::make_unique<TBitmap>(); });
    TPicture::RegisterFileFormat("ico", "Icons", "TIcon", [] { return std::make_unique<TIcon>(); });
}

// ---- TPicture ------------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TPicture, runtime::TPersistent)
RUNTIME_END_CLASS

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// Hooks the graphic's OnChange so its edits reach the picture, then fires the picture's change
// even when the graphic is null.
void TPicture::Attach(std::unique_ptr<TGraphic> graphic) {
    graphic_ = std::move(graphic);
    if (graphic_) graphic_->OnChange = [this](runtime::TObject*) { GraphicChanged(); };
    GraphicChanged();
}

void TPicture::GraphicChanged() {
    OnChange(this);
}

void TPicture::SetGraphic(const TGraphic* graphic) {
    // A null graphic clears the picture.
    if (graphic == nullptr) {
        Attach(nullptr);
        return;
    }
    // Assigning the picture's own graphic would copy it onto a replacement of itself, so it is
    // skipped.
    if (graphic == graphic_.get()) return;
    const TGraphicFactory* factory = FactoryForClass(graphic->ClassName());
    if (factory == nullptr) throw EInvalidGraphic("Unknown picture class " + graphic->ClassName());
    // The picture keeps its own copy, made by the factory for the source's class and filled by
    // Assign.
    std::unique_ptr<TGraphic> copy = (*factory)();
    copy->Assign(graphic);
    Attach(std::move(copy));
}

TBitmap& TPicture::Bitmap() {
    // Any graphic that is not a TBitmap, or none, is replaced by an empty TBitmap, so the cast
    // below is valid.
    if (dynamic_cast<TBitmap*>(graphic_.get()) == nullptr) Attach(std::make_unique<TBitmap>());
    return static_cast<TBitmap&>(*graphic_);
}

TIcon& TPicture::Icon() {
    if (dynamic_cast<TIcon*>(graphic_.get()) == nullptr) Attach(std::make_unique<TIcon>());
    return static_cast<TIcon&>(*graphic_);
}

void TPicture::LoadFromFile(const std::u16string& fileName) {
    const std::string ext = ExtensionOf(fileName);
    // The factory is chosen by extension alone; the file's content is not inspected.
    TGraphicFactory factory = FactoryForExtension(ext);
    if (!factory) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    std::unique_ptr<TGraphic> graphic = factory();
    // The new graphic is loaded before being attached, so a failed load leaves the current graphic
    // untouched.
    graphic->LoadFromFile(fileName);
    Attach(std::move(graphic));
}

// With no graphic nothing is written and no file is created.
void TPicture::SaveToFile(const std::u16string& fileName) {
    if (graphic_) graphic_->SaveToFile(fileName);
}

void TPicture::Assign(const runtime::TPersistent* source) {
    if (source == nullptr) {
        SetGraphic(nullptr);
    } else if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
        // Assigning a picture to itself does nothing.
        if (picture != this) SetGraphic(picture->graphic_.get());
    } else if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        SetGraphic(graphic);
    } else {
        // Anything that is neither a picture nor a graphic goes to the base class.
        runtime::TPersistent::Assign(source);
    }
}

// The stream holds one length byte, that many bytes of class name, then the graphic's own data;
// the class name picks the factory on reading.
void TPicture::DefineProperties(runtime::TFiler& filer) {
    filer.DefineBinaryProperty(
        "Data",
        [this](runtime::TStream& s) {
            uint8_t length = 0;
            s.ReadBuffer(&length, 1);
            std::string className(length, '\0');
            s.ReadBuffer(className.data(), length);
            const TGraphicFactory* factory = FactoryForClass(className);
            if (factory == nullptr) throw EInvalidGraphic("Unknown picture class " + className);
            std::unique_ptr<TGraphic> graphic = (*factory)();
            graphic->ReadData(s);
            Attach(std::move(graphic));
        },
        [this](runtime::TStream& s) {
            const std::string& className = graphic_->ClassName();
            // Class names longer than 255 bytes are cut to 255, the most one byte can count.
            const auto length = static_cast<uint8_t>(std::min<size_t>(className.size(), 255));
            s.WriteBuffer(&length, 1);
            s.WriteBuffer(className.data(), length);
            graphic_->WriteData(s);
        },
        graphic_ != nullptr && !graphic_->Empty());
}

}  // namespace gui
