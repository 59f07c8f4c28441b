// The streams and TComponent.

#include <algorithm>
#include <memory>
#include <string>

#include "runtime/component.h"
#include "runtime/format.h"
#include "runtime/messages.h"
#include "runtime/streams.h"
#include "script/classes_rtti_internal.h"
#include "script/host_memory.h"

namespace script::classes {

namespace {

using runtime::TStream;
using runtime::Variant;

// ---- TStream -------------------------------------------------------------------------------

// An operation that writes up to `count` bytes at the stream's position.
template <typename Op>
auto ChargeWrite(TStream& stream, int64_t count, Op&& op) {
    // WriteGrowthBound turns a count written at the stream's position into a growth bound, and
    // StreamBytes measures the stream before and after.
    return ChargeGrowth(
        stream, WriteGrowthBound(stream, count), [&stream] { return StreamBytes(stream); }, op);
}

// Read(var Buffer: string; Count): the bytes read, at most what the stream
// still holds, become Buffer.
Variant StreamRead(const HostCall& call) {
    // For Size 10, Position 7 and Count 5, three bytes are read and Buffer becomes those 3 bytes.
    // A Count of 0 or less reads nothing and returns 0.
    TStream& stream = call.Self<TStream>();
    const int64_t count = call.IntArg(1);
    std::string buffer;
    TransientCharge charge;
    if (count > 0) {
        // Left is clamped at 0, so a position past the end reads nothing.
        const int64_t left = std::max<int64_t>(stream.Size() - stream.Position(), 0);
        // The buffer is charged before it is allocated, for as long as the handler runs.
        charge.Add(static_cast<size_t>(std::min(count, left)));
        buffer.resize(static_cast<size_t>(std::min(count, left)));
        // An empty buffer skips Read entirely.
        const int64_t read = buffer.empty() ? 0 : stream.Read(buffer.data(), buffer.size());
        // The buffer is cut to what Read returned, and a negative result counts as 0.
        buffer.resize(static_cast<size_t>(std::max<int64_t>(read, 0)));
    }
    // Buffer is a var parameter, so the bytes read are written back into argument 0.
    call.SetArg(0, Variant(buffer));
    // The return is the trimmed length, so it always equals Buffer's new length.
    return Variant(static_cast<int32_t>(buffer.size()));
}

// Write(Buffer; Count): the first Count bytes of Buffer.
Variant StreamWrite(const HostCall& call) {
    TStream& stream = call.Self<TStream>();
    // The string is copied, so its data stays valid for the Write call inside the charged step.
    const std::string buffer = call.StrArg(0);
    const int64_t count = call.IntArg(1);
    // A Count of 0 or less writes nothing and never touches the stream.
    if (count <= 0) return Variant(int32_t{0});
    // "abc" with Count 5 raises EWriteError rather than reading past the string.
    if (count > static_cast<int64_t>(buffer.size()))
        throw runtime::EWriteError(
            runtime::Format("Stream write error: count %d exceeds the buffer's %d bytes",
                            {count, static_cast<int64_t>(buffer.size())}));
    return Variant(static_cast<int32_t>(
        ChargeWrite(stream, count, [&] { return stream.Write(buffer.data(), count); })));
}

Variant StreamSeek(const HostCall& call) {
    TStream& stream = call.Self<TStream>();
    // Origins outside soFromBeginning..soFromEnd raise EStreamError before Seek is called.
    const int32_t origin = call.IntArg(1);
    if (origin < runtime::soFromBeginning || origin > runtime::soFromEnd)
        throw runtime::EStreamError(runtime::Format("Invalid seek origin (%d)", {origin}));
    // The offset comes from a 32-bit script argument; the new position is returned.
    return Variant(stream.Seek(call.IntArg(0), static_cast<uint16_t>(origin)));
}

// Count 0 copies the whole source from its start; otherwise no more than
// the source holds is copied.
Variant StreamCopyFrom(const HostCall& call) {
    // The destination is the instance; the source must be a non-nil stream.
    TStream& stream = call.Self<TStream>();
    TStream& source = call.RequiredArg<TStream>(0);
    const int64_t count = call.IntArg(1);
    // For a source of Size 100 at Position 40, Count 80 bounds the copy at 60 and Count 0 at 100.
    const int64_t copied =
        count == 0
            ? source.Size()
            : std::min<int64_t>(count, std::max<int64_t>(source.Size() - source.Position(), 0));
    // The bound is only for the charge; CopyFrom is given the script's Count unchanged.
    return Variant(ChargeWrite(stream, copied, [&] { return stream.CopyFrom(source, count); }));
}

Variant StreamPosition(const HostCall& call) {
    // Position is returned as a 64-bit value.
    return Variant(call.Self<TStream>().Position());
}

Variant StreamSetPosition(const HostCall& call) {
    // The new position is read as 64-bit from the assigned value.
    call.Self<TStream>().SetPosition(call.Value().AsInt64());
    return Variant();
}

Variant StreamSize(const HostCall& call) {
    // Size is returned as a 64-bit value.
    return Variant(call.Self<TStream>().Size());
}

// ---- TFileStream, TMemoryStream -------------------------------------------------------------

// A file stream cannot exist without its file, so the engine has no
// instance for it: the constructor makes the stream and hands it to the
// script.
Variant FileStreamCreate(const HostCall& call) {
    // Mode must fit a Word: a value outside 0..65535 raises ERangeError before any file is opened.
    const int32_t mode = call.IntArg(1);
    if (mode < 0 || mode > 0xFFFF) throw runtime::ERangeError(runtime::SRangeError);
    // If opening the file throws, nothing is adopted and the exception reaches the script.
    auto stream =
        std::make_unique<runtime::TFileStream>(call.StrArg(0), static_cast<uint16_t>(mode));
    // AdoptMadeObject takes ownership of the stream, and its result is the constructor's value.
    return Variant(AdoptMadeObject(std::move(stream)));
}

Variant MemoryStreamClear(const HostCall& call) {
    runtime::TMemoryStream& stream = call.Self<runtime::TMemoryStream>();
    // A write count of 0 bounds growth at 0, so Clear is charged only as the drop StreamBytes
    // measures.
    ChargeWrite(stream, 0, [&] { stream.Clear(); });
    return Variant();
}

// The content becomes the whole of the source.
void LoadMemoryStream(runtime::TMemoryStream& stream, TStream& source) {
    // Only the excess over the current size is charged in advance: loading 100 bytes into 40
    // bounds growth at 60, and loading 40 into 100 bounds it at 0.
    const int64_t growth = std::max<int64_t>(source.Size() - stream.Size(), 0);
    ChargeGrowth(
        stream, static_cast<size_t>(growth), [&stream] { return StreamBytes(stream); },
        [&] { stream.LoadFromStream(source); });
}

Variant MemoryStreamLoadFromStream(const HostCall& call) {
    // RequiredArg raises for a nil source before anything is loaded.
    LoadMemoryStream(call.Self<runtime::TMemoryStream>(), call.RequiredArg<TStream>(0));
    return Variant();
}

Variant MemoryStreamLoadFromFile(const HostCall& call) {
    runtime::TMemoryStream& stream = call.Self<runtime::TMemoryStream>();
    // The file is a local stream, destroyed on return or throw, and opened read-only while it
    // loads.
    runtime::TFileStream file(call.StrArg(0), runtime::fmOpenRead | runtime::fmShareDenyWrite);
    LoadMemoryStream(stream, file);
    return Variant();
}

Variant MemoryStreamSaveToStream(const HostCall& call) {
    runtime::TMemoryStream& stream = call.Self<runtime::TMemoryStream>();
    TStream& target = call.RequiredArg<TStream>(0);
    // The target can grow by at most the memory stream's whole size, written at the target's
    // position.
    ChargeWrite(target, stream.Size(), [&] { stream.SaveToStream(target); });
    return Variant();
}

Variant MemoryStreamSaveToFile(const HostCall& call) {
    // Writing to a file takes no charge here.
    call.Self<runtime::TMemoryStream>().SaveToFile(call.StrArg(0));
    return Variant();
}

// ---- TComponent ---------------------------------------------------------------------------

// The engine made the component without owner; with one, the owner takes
// it, and the script may still free it before the owner does.
Variant ComponentCreate(const HostCall& call) {
    (void)ConstructedInstance(call);
    // ConstructedInstance is called first only for its checks, and its result is discarded. The
    // instance the engine made is then read back through Self.
    runtime::TComponent& component = call.Self<runtime::TComponent>();
    // With a nil owner the component stays owned by the script alone.
    runtime::TComponent* owner = call.ObjectArg<runtime::TComponent>(0);
    if (owner != nullptr) {
        // The component is taken back from the script before the owner takes it, so it is never
        // held by two owners at once.
        const runtime::TObjectHandle handle = runtime::HandleOf(&component);
        std::unique_ptr<runtime::TObject> taken = runtime::TakeScriptObject(handle);
        (void)taken.release();  // the same object as `component`
        // Without the release above, the unique_ptr `taken` would delete the component while the
        // owner still held it.
        owner->InsertComponent(std::unique_ptr<runtime::TComponent>(&component));
        // After the owner takes the component, AdoptScriptComponent is called on it, so the script
        // may still free it first.
        runtime::AdoptScriptComponent(component);
    }
    // The same handle is returned whether or not an owner took the component.
    return ObjectValue(&component);
}

Variant ComponentOwner(const HostCall& call) {
    // A component with no owner gives 0.
    return ObjectValue(call.Self<runtime::TComponent>().Owner());
}

// ---- tables -----------------------------------------------------------------------------

constexpr MemberRow kStreamMembers[] = {
    Method("function Read(var Buffer: string; Count: Longint): Longint", StreamRead),
    Method("function Write(Buffer: string; Count: Longint): Longint", StreamWrite),
    Method("function Seek(Offset: Longint; Origin: Word): Longint", StreamSeek),
    Method("function CopyFrom(Source: TStream; Count: Longint): Longint", StreamCopyFrom),
    Prop("Position", "Longint", StreamPosition, StreamSetPosition),
    Prop("Size", "Longint", StreamSize),
};

// Create is the only member: a file stream's instance is made by its constructor handler, not by
// the engine.
constexpr MemberRow kFileStreamMembers[] = {
    Ctor("constructor Create(Filename: String; Mode: Word)", FileStreamCreate),
};

// Each memory-stream handler bounds its growth through ChargeWrite or LoadMemoryStream.
constexpr MemberRow kMemoryStreamMembers[] = {
    Method("procedure Clear", MemoryStreamClear),
    Method("procedure LoadFromStream(Stream: TStream)", MemoryStreamLoadFromStream),
    Method("procedure LoadFromFile(Filename: String)", MemoryStreamLoadFromFile),
    Method("procedure SaveToStream(Stream: TStream)", MemoryStreamSaveToStream),
    Method("procedure SaveToFile(Filename: String)", MemoryStreamSaveToFile),
};

// Create takes an optional owner; Owner is read-only.
constexpr MemberRow kComponentMembers[] = {
    Ctor("constructor Create(AOwner: TComponent)", ComponentCreate),
    Prop("Owner", "TComponent", ComponentOwner),
};

// TObject and TPersistent, named here as ancestors, are declared in the object-and-list family's
// table.
const ClassRow kClasses[] = {
    {&runtime::ClassInfoOf<TStream>, "TObject", kStreamMembers},
    {&runtime::ClassInfoOf<runtime::TFileStream>, "TStream", kFileStreamMembers},
    {&runtime::ClassInfoOf<runtime::TMemoryStream>, "TStream", kMemoryStreamMembers},
    {&runtime::ClassInfoOf<runtime::TComponent>, "TPersistent", kComponentMembers},
};

}  // namespace

// The span views the static table; it is not copied.
std::span<const ClassRow> StreamAndComponentClasses() {
    return kClasses;
}

}  // namespace script::classes
