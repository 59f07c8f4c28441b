/*
 * Implements the stream classes declared in runtime/streams.h: the TStream helpers built on the
 * virtual Read, Write and Seek, the memory streams, the whole-file helpers and the string stream.
 * TCustomMemoryStream only views a block through SetPointer and keeps a position that may lie
 * anywhere. TMemoryStream owns a malloc'd block in block_ and re-points that view at it after
 * every Reserve, so Memory(), Size() and capacity_ change together. The memory and string streams
 * share seekTarget for their seek arithmetic.
 */
#include "runtime/streams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "runtime/exceptions.h"
#include "runtime/format.h"
#include "runtime/os/errors.h"

namespace runtime {

namespace {

// CopyFrom's buffer, the class library's size.
constexpr int64_t kCopyBufferSize = 0xF000;

// The smallest block a growing memory stream allocates.
constexpr int64_t kMinMemoryBlock = 256;

// The position a seek asks for; false when it overflows or the origin is
// unknown.
[[nodiscard]] bool seekTarget(int64_t offset, uint16_t origin, int64_t position, int64_t size,
                              int64_t& target) {
    // Computes the target without moving anything, so a caller that gets false can keep its
    // position. Only the relative origins can overflow: position 10 << 32 plus INT64_MAX fails,
    // and Seek returns -1.
    switch (origin) {
        case soFromBeginning:
            target = offset;
            return true;
        case soFromCurrent:
            return !__builtin_add_overflow(position, offset, &target);
        case soFromEnd:
            return !__builtin_add_overflow(size, offset, &target);
        default:
            return false;
    }
}

}  // namespace

// ---- THandleStream, TFileStream ------------------------------------------------

void THandleStream::RaiseReadError() const {
    throw EFReadError(Format(SFReadError, {fileName_, os::LastOSErrorMessage()}));
}

// ---- TStream ------------------------------------------------------------------

void TStream::ReadBuffer(void* buffer, int64_t count) {
    // A zero count never calls Read. Any other count must come back whole, so a Read that stops at
    // the end of the data raises. A negative count also raises, because Read returns 0 for it.
    if (count != 0 && Read(buffer, count) != count) throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError(SWriteError);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // Count 0 means the whole source, so the source is rewound and its earlier position is
    // ignored. An empty source then copies nothing and returns 0.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0) throw EReadError(SReadError);
    // The buffer is only as large as the first chunk needs: 5 bytes allocates 5, and larger counts
    // reuse one kCopyBufferSize buffer for every chunk.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kCopyBufferSize)));
    for (int64_t left = count; left > 0;) {
        const int64_t n = std::min(left, kCopyBufferSize);
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

int64_t TStream::Size() {
    // Measures by seeking to the end and back. If Seek fails there, the size reported is -1.
    const int64_t position = Seek(0, soFromCurrent);
    const int64_t size = Seek(0, soFromEnd);
    Seek(position, soFromBeginning);
    return size;
}

void TStream::SetSize(int64_t) {}

// ---- TCustomMemoryStream ------------------------------------------------------

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
    if (position_ < 0 || count <= 0 || position_ >= size_) return 0;
    // For size 3, position 1 and count 8, n is 2 and the position ends at 3.
    const int64_t n = std::min(count, size_ - position_);
    // memmove: a stream may be loaded from itself.
    std::memmove(buffer, static_cast<const uint8_t*>(memory_) + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, uint16_t origin) {
    int64_t target = 0;
    // There is no clamping: any target, negative or far past size_, is stored. A failed
    // computation returns -1 and keeps the old position.
    if (!seekTarget(offset, origin, position_, size_, target)) return -1;
    position_ = target;
    return position_;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) const {
    if (size_ != 0) stream.WriteBuffer(memory_, size_);
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) const {
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

void TCustomMemoryStream::SaveToFile(const std::u16string& fileName) const {
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

void TCustomMemoryStream::SetPointer(void* ptr, int64_t size) {
    // Only the view changes. The old block is neither freed nor copied, and position_ may now lie
    // past the new size.
    memory_ = ptr;
    size_ = size;
}

// ---- TMemoryStream ------------------------------------------------------------

void TMemoryStream::FreeBlock::operator()(uint8_t* block) const {
    std::free(block);
}

void TMemoryStream::Reserve(int64_t needed, bool exact) {
    // A block that a subclass lent through SetPointer is never written to:
    // the first write copies it into one of our own.
    const bool owned = Memory() == block_.get() && block_ != nullptr;
    if (owned && needed <= capacity_) return;
    int64_t capacity = needed;
    if (!exact) {
        // Grows by half again, saturating instead of overflowing. From capacity 1000, needing 1001
        // gives max(1001, 1500, 256) = 1500. A first 3-byte write into an empty stream gives 256.
        const int64_t grown = capacity_ > std::numeric_limits<int64_t>::max() / 2
                                  ? std::numeric_limits<int64_t>::max()
                                  : capacity_ + capacity_ / 2;
        capacity = std::max({needed, grown, kMinMemoryBlock});
    }
    if (static_cast<uint64_t>(capacity) > std::numeric_limits<size_t>::max() / 2) {
        throw EStreamError(SMemoryStreamError);
    }
    const int64_t keep = std::min(Size(), capacity);
    if (owned) {
        // realloc keeps the bytes; on failure the old block stays valid.
        void* grown = std::realloc(block_.get(), static_cast<size_t>(capacity));
        if (grown == nullptr) throw EStreamError(SMemoryStreamError);
        (void)block_.release();
        block_.reset(static_cast<uint8_t*>(grown));
    } else {
        std::unique_ptr<uint8_t, FreeBlock> block(
            static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity))));
        if (block == nullptr) throw EStreamError(SMemoryStreamError);
        // Lent bytes are copied into the fresh block; the lender's block is left as it was.
        if (keep > 0) std::memcpy(block.get(), Memory(), static_cast<size_t>(keep));
        block_ = std::move(block);
    }
    capacity_ = capacity;
    SetPointer(block_.get(), keep);
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    const int64_t position = CurrentPosition();
    if (position < 0 || count <= 0) return 0;
    int64_t end = 0;
    if (__builtin_add_overflow(position, count, &end)) throw EStreamError(SMemoryStreamError);
    const int64_t size = Size();
    // The slow path is taken when the write reaches past the end, or when the view is still a lent
    // block that must not be written.
    if (end > size || Memory() != block_.get()) {
        // `buffer` may lie inside the block that Reserve replaces.
        std::vector<uint8_t> copy;
        const auto* first = static_cast<const uint8_t*>(Memory());
        const auto* source = static_cast<const uint8_t*>(buffer);
        // Only a source inside the current view is copied, because Reserve may realloc or replace
        // that block.
        if (first != nullptr && source >= first && source < first + size) {
            copy.assign(source, source + count);
            buffer = copy.data();
        }
        Reserve(std::max(end, size), false);
        auto* block = static_cast<uint8_t*>(Memory());
        // A position past the end leaves a gap that is zero-filled: with size 3 and position 6,
        // bytes 3 to 5 are zeroed before the new bytes land at 6.
        if (position > size) std::memset(block + size, 0, static_cast<size_t>(position - size));
        SetPointer(block, std::max(end, size));
        std::memmove(block + position, buffer, static_cast<size_t>(count));
    } else {
        std::memmove(static_cast<uint8_t*>(Memory()) + position, buffer,
                     static_cast<size_t>(count));
    }
    Seek(end, soFromBeginning);
    return count;
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) throw EWriteError(SWriteError);
    const int64_t size = Size();
    if (newSize > size) {
        Reserve(newSize, true);
        std::memset(static_cast<uint8_t*>(Memory()) + size, 0, static_cast<size_t>(newSize - size));
    }
    SetPointer(Memory(), newSize);
    // New bytes were zeroed above: size 3 grown to 5 appends two zeros. Shrinking keeps the block
    // and capacity_, and a position of 4 with new size 3 moves to 3.
    if (CurrentPosition() > newSize) Seek(0, soFromEnd);
}

void TMemoryStream::Clear() {
    // The view is dropped before the block is freed, so Memory() never points at freed bytes.
    SetPointer(nullptr, 0);
    block_.reset();
    capacity_ = 0;
    Seek(0, soFromBeginning);
}

// Rewinds and measures the source, sizes the block to match, then fills it with one ReadBuffer
// straight into Memory(). Loading from itself keeps the bytes: SetSize changes nothing and Read
// memmoves the block onto itself.
void TMemoryStream::LoadFromStream(TStream& stream) {
    stream.SetPosition(0);
    const int64_t count = stream.Size();
    SetSize(count);
    if (count != 0) stream.ReadBuffer(Memory(), count);
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::LoadFromFile(const std::u16string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

// ---- whole files ---------------------------------------------------------------------------

namespace {

template <class Name>
std::string readWhole(const Name& fileName, uint16_t share) {
    // The string is sized from the file's size before reading, so a file that delivers fewer bytes
    // makes ReadBuffer raise EReadError. An empty file skips the read.
    TFileStream file(fileName, fmOpenRead | share);
    std::string bytes(static_cast<size_t>(file.Size()), '\0');
    if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

template <class Name>
void writeWhole(const Name& fileName, std::string_view bytes) {
    TFileStream file(fileName, fmCreate);
    if (!bytes.empty()) file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace

std::string ReadWholeFile(const std::string& fileName, uint16_t share) {
    return readWhole(fileName, share);
}

std::string ReadWholeFile(const std::u16string& fileName, uint16_t share) {
    return readWhole(fileName, share);
}

void WriteWholeFile(const std::string& fileName, std::string_view bytes) {
    writeWhole(fileName, bytes);
}

void WriteWholeFile(const std::u16string& fileName, std::string_view bytes) {
    writeWhole(fileName, bytes);
}

// ---- TStringStream ------------------------------------------------------------

int64_t TStringStream::Read(void* buffer, int64_t count) {
    const int64_t size = Size();
    if (count <= 0 || position_ >= size) return 0;
    const int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TStringStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // Copied first: `buffer` may point into the string that grows.
    const std::string bytes(static_cast<const char*>(buffer), static_cast<size_t>(count));
    // position_ never exceeds the length, so a write either overwrites in place or extends the
    // string without a gap. Writing "!" at the end of "Jello world" resizes it to 12.
    const int64_t end = position_ + count;
    if (end > Size()) data_.resize(static_cast<size_t>(end));
    data_.replace(static_cast<size_t>(position_), bytes.size(), bytes);
    position_ = end;
    return count;
}

int64_t TStringStream::Seek(int64_t offset, uint16_t origin) {
    int64_t target = 0;
    if (!seekTarget(offset, origin, position_, Size(), target)) return -1;
    // Unlike the memory streams, targets are clamped. In a 12-byte string, 100 from the beginning
    // gives 12, and -100 from the current position gives 0.
    position_ = std::clamp<int64_t>(target, 0, Size());
    return position_;
}

void TStringStream::SetSize(int64_t newSize) {
    if (newSize < 0) throw EWriteError(SWriteError);
    // Growing pads with zero bytes. Shrinking pulls the position back, so position 8 with new size
    // 4 becomes 4.
    data_.resize(static_cast<size_t>(newSize));
    position_ = std::min(position_, newSize);
}

std::string TStringStream::ReadString(int64_t count) {
    const int64_t size = Size();
    if (count <= 0 || position_ >= size) return {};
    const int64_t n = std::min(count, size - position_);
    std::string result = data_.substr(static_cast<size_t>(position_), static_cast<size_t>(n));
    position_ += n;
    return result;
}

void TStringStream::WriteString(std::string_view s) {
    Write(s.data(), static_cast<int64_t>(s.size()));
}

}  // namespace runtime
