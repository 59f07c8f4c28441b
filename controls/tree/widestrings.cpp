/*
 * A Unicode string list in two layers. TGtWideStrings builds add, assign, move, text, file and
 * stream handling on a few primitives: Get, Insert, Delete, Clear, GetCount and the object slots.
 * TGtWideStringList stores the strings and optional objects in vectors, keeps them sorted when
 * asked, and raises change events. BeginUpdate and EndUpdate nest, and SetUpdateState turns the
 * outermost pair into one Changing and one Changed notification. Text uses CR LF line breaks; a
 * stream that starts with a UTF-16 byte-order mark is read as Unicode and written back as
 * little-endian UTF-16.
 */
#include "controls/tree/widestrings.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "controls/tree/widestr.h"
#include "runtime/exceptions.h"
#include "runtime/format.h"
#include "runtime/list.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"
#include "runtime/streams.h"
#include "runtime/stringlist.h"
#include "runtime/strings.h"

namespace controls::tree {

RUNTIME_BEGIN_CLASS(TGtWideStrings, runtime::TPersistent)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TGtWideStringList, TGtWideStrings)
RUNTIME_END_CLASS

namespace {

constexpr char16_t kCR = 13, kLF = 10;

// Decodes pairs of bytes into UTF-16 units in the given byte order, dropping an odd trailing byte:
// bytes 41 00 give 'A' little-endian.
std::u16string FromUtf16Bytes(const std::string& bytes, bool bigEndian) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
        const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    }
    return text;
}

// Reads exactly `count` bytes of a value body, checked against what the
// reader has left before anything is allocated.
std::string ReadValueBytes(runtime::TReader& reader, int64_t count) {
    // A negative count, or one larger than what the reader has left, raises before the string is
    // allocated, so a corrupt length cannot request a huge buffer.
    if (count < 0 || count > reader.Remaining()) throw runtime::EReadError(runtime::SReadError);
    std::string bytes(static_cast<size_t>(count), '\0');
    if (count > 0) reader.Stream().ReadBuffer(bytes.data(), count);
    return bytes;
}

int32_t ReadValueLength(runtime::TReader& reader) {
    const std::string b = ReadValueBytes(reader, 4);
    // Assembles the four bytes little-endian: 10 00 00 00 reads as 16.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(b[0])) |
                                static_cast<uint32_t>(static_cast<unsigned char>(b[1])) << 8 |
                                static_cast<uint32_t>(static_cast<unsigned char>(b[2])) << 16 |
                                static_cast<uint32_t>(static_cast<unsigned char>(b[3])) << 24);
}

}  // namespace

// ---- TGtWideStrings -------------------------------------------------------------------

void TGtWideStrings::Error(const char* message, int value) {
    // Formats the message with the value and raises EStringListError; it never returns.
    throw runtime::EStringListError(runtime::Format(message, {value}));
}

void TGtWideStrings::BeginUpdate() {
    // Only the outermost BeginUpdate and EndUpdate change the update state; nested pairs only
    // count.
    if (updateCount_ == 0) SetUpdateState(true);
    ++updateCount_;
}

void TGtWideStrings::EndUpdate() {
    if (--updateCount_ == 0) SetUpdateState(false);
}

int TGtWideStrings::Add(std::u16string_view s) {
    const int index = GetCount();
    Insert(index, s);
    return index;
}

int TGtWideStrings::AddObject(std::u16string_view s, runtime::TObject* object) {
    const int index = Add(s);
    PutObject(index, object);
    return index;
}

// Objects are copied along with their strings, and the whole copy counts as one update.
void TGtWideStrings::AddStrings(const TGtWideStrings& source) {
    WithUpdate([&] {
        for (int i = 0; i < source.Count(); ++i) AddObject(source.Get(i), source.GetObject(i));
    });
}

void TGtWideStrings::Assign(const runtime::TPersistent* source) {
    if (const auto* wide = dynamic_cast<const TGtWideStrings*>(source)) {
        // Assigning a list to itself returns at once; otherwise Clear would empty the source
        // before it is copied.
        if (wide == this) return;
        WithUpdate([&] {
            Clear();
            AddStrings(*wide);
        });
        return;
    }
    if (const auto* strings = dynamic_cast<const runtime::TStrings*>(source)) {
        Assign(*strings);
        return;
    }
    TPersistent::Assign(source);
}

// Lines come from the 8-bit text converted with AnsiToWide. Objects are copied by index for as
// many lines as both lists hold, and the counts can differ when a string contains a line break.
void TGtWideStrings::Assign(const runtime::TStrings& source) {
    WithUpdate([&] {
        Clear();
        SetTextStr(runtime::AnsiToWide(source.Text()));
        for (int i = 0; i < source.Count() && i < GetCount(); ++i) PutObject(i, source.Objects(i));
    });
}

void TGtWideStrings::AssignTo(runtime::TPersistent* dest) const {
    if (auto* wide = dynamic_cast<TGtWideStrings*>(dest)) {
        wide->Assign(this);
        return;
    }
    if (auto* strings = dynamic_cast<runtime::TStrings*>(dest)) {
        AssignTo(*strings);
        return;
    }
    TPersistent::AssignTo(dest);
}

void TGtWideStrings::AssignTo(runtime::TStrings& target) const {
    target.WithUpdate([&] {
        // The reverse of Assign(TStrings): the text is converted with WideToAnsi, then objects are
        // copied by index.
        target.SetText(runtime::WideToAnsi(GetTextStr()));
        for (int i = 0; i < GetCount() && i < target.Count(); ++i)
            target.SetObjects(i, GetObject(i));
    });
}

// Compares the counts and the strings exactly, unit for unit; objects are not compared.
bool TGtWideStrings::Equals(const TGtWideStrings& other) const {
    const int n = GetCount();
    if (n != other.GetCount()) return false;
    for (int i = 0; i < n; ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

void TGtWideStrings::Exchange(int index1, int index2) {
    WithUpdate([&] {
        // Both strings and both objects are read before either slot is written, since Put replaces
        // the entry.
        const std::u16string s1 = Get(index1), s2 = Get(index2);
        runtime::TObject* o1 = GetObject(index1);
        runtime::TObject* o2 = GetObject(index2);
        Put(index1, s2);
        PutObject(index1, o2);
        Put(index2, s1);
        PutObject(index2, o1);
    });
}

int TGtWideStrings::GetCapacity() const {
    return GetCount();
}

runtime::TObject* TGtWideStrings::GetObject(int) const {
    return nullptr;
}

// Every string is followed by CR LF, the last one too, so "a" and "b" give "a\r\nb\r\n" and an
// empty list gives empty text.
std::u16string TGtWideStrings::GetTextStr() const {
    const int n = GetCount();
    std::u16string text;
    for (int i = 0; i < n; ++i) {
        text += Get(i);
        text += kCR;
        text += kLF;
    }
    return text;
}

// Returns a zero-terminated copy that the caller owns through the unique_ptr.
std::unique_ptr<char16_t[]> TGtWideStrings::GetText() const {
    const std::u16string text = GetTextStr();
    auto buffer = std::make_unique<char16_t[]>(text.size() + 1);
    std::memcpy(buffer.get(), text.data(), sizeof(char16_t) * text.size());
    buffer[text.size()] = 0;
    return buffer;
}

int TGtWideStrings::IndexOf(std::u16string_view s) const {
    for (int i = 0; i < GetCount(); ++i)
        if (CompareWide(Get(i), s) == 0) return i;
    return -1;
}

void TGtWideStrings::InsertObject(int index, std::u16string_view s, runtime::TObject* object) {
    Insert(index, s);
    PutObject(index, object);
}

void TGtWideStrings::LoadFromFile(const std::u16string& fileName) {
    runtime::TFileStream stream(fileName, runtime::fmOpenRead | runtime::fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGtWideStrings::LoadFromFile(const std::string& fileName) {
    runtime::TFileStream stream(fileName, runtime::fmOpenRead | runtime::fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGtWideStrings::LoadFromStream(runtime::TStream& stream) {
    WithUpdate([&] {
        // Counts the bytes left from the current position, never negative; up to two of them are
        // then read as a byte-order mark.
        const int64_t remaining = std::max<int64_t>(stream.Size() - stream.Position(), 0);
        unsigned char mark[2] = {0, 0};
        const int64_t got = stream.Read(mark, std::min<int64_t>(remaining, 2));
        // FF FE marks little-endian UTF-16 and FE FF big-endian; anything else, or fewer than two
        // bytes, is treated as 8-bit text.
        const bool little = got == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
        const bool big = got == 2 && mark[0] == 0xFE && mark[1] == 0xFF;
        if (little || big) {
            unicodeText_ = true;
            // The rest after the mark is decoded as UTF-16. unicodeText_ makes SaveToStream write
            // Unicode again, always little-endian.
            std::string bytes(static_cast<size_t>(remaining - 2), '\0');
            stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
            SetTextStr(FromUtf16Bytes(bytes, big));
            return;
        }
        unicodeText_ = false;
        // The bytes taken for the mark test are put back, so the 8-bit text is read from its
        // start.
        stream.Seek(-got, runtime::soFromCurrent);
        std::string bytes(static_cast<size_t>(remaining), '\0');
        stream.ReadBuffer(bytes.data(), remaining);
        SetTextStr(runtime::AnsiToWide(bytes));
    });
}

// newIndex counts positions after the entry is removed: moving index 0 to 2 in a, b, c gives b, c,
// a.
void TGtWideStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    WithUpdate([&] {
        const std::u16string s = Get(curIndex);
        runtime::TObject* object = GetObject(curIndex);
        Delete(curIndex);
        InsertObject(newIndex, s, object);
    });
}

// The base Put keeps the object by deleting and reinserting at the same index; TGtWideStringList
// overrides it to replace the string in place.
void TGtWideStrings::Put(int index, std::u16string_view s) {
    runtime::TObject* object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

// The base class holds no objects, so GetObject gives null and stores are dropped.
void TGtWideStrings::PutObject(int, runtime::TObject*) {}

void TGtWideStrings::SaveToFile(const std::u16string& fileName) const {
    runtime::TFileStream stream(fileName, runtime::fmCreate);
    SaveToStream(stream);
}

void TGtWideStrings::SaveToFile(const std::string& fileName) const {
    runtime::TFileStream stream(fileName, runtime::fmCreate);
    SaveToStream(stream);
}

void TGtWideStrings::SaveToStream(runtime::TStream& stream) const {
    const std::u16string text = GetTextStr();
    // Written with an FF FE mark and each unit low byte first, which is the form LoadFromStream
    // decodes.
    if (unicodeText_) {
        std::string bytes;
        bytes.reserve(2 + 2 * text.size());
        bytes += '\xFF';
        bytes += '\xFE';
        for (char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    } else {
        const std::string bytes = runtime::WideToAnsi(text);
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
}

void TGtWideStrings::SetCapacity(int) {}

void TGtWideStrings::SetText(const char16_t* text) {
    SetTextStr(BufferToWide(text));
}

// Splits at CR, LF or CR LF and stops at the end or at the first zero unit. A trailing break adds
// no empty line, but two breaks in a row add one: "a\r\n\r\nb" gives "a", "" and "b".
void TGtWideStrings::SetTextStr(std::u16string_view text) {
    WithUpdate([&] {
        Clear();
        size_t p = 0;
        const size_t n = text.size();
        while (p < n && text[p] != 0) {
            const size_t start = p;
            while (p < n && text[p] != 0 && text[p] != kCR && text[p] != kLF) ++p;
            Add(text.substr(start, p - start));
            // A CR followed by LF counts as one break, and so does an LF on its own.
            if (p < n && text[p] == kCR) ++p;
            if (p < n && text[p] == kLF) ++p;
        }
    });
}

void TGtWideStrings::SetUpdateState(bool) {}

void TGtWideStrings::DefineProperties(runtime::TFiler& filer) {
    // The "Strings" property is read back through ReadStrings and written as a list of wide
    // strings.
    filer.DefineProperty(
        "Strings", [this](runtime::TReader& reader) { ReadStrings(reader); },
        [this](runtime::TWriter& writer) {
            writer.WriteListBegin();
            for (int i = 0; i < GetCount(); ++i) writer.WriteWideString(Get(i));
            writer.WriteListEnd();
        },
        GetCount() > 0);
}

void TGtWideStrings::ReadStrings(runtime::TReader& reader) {
    reader.ReadListBegin();
    WithUpdate([&] {
        Clear();
        while (!reader.EndOfList()) {
            const std::string type = ReadValueBytes(reader, 1);
            // The high bit of the type byte is masked off before the value type is matched; any
            // type other than the three string kinds raises EReadError.
            switch (static_cast<unsigned char>(type[0]) & 0x7F) {
                case runtime::vaWString: {
                    const int32_t units = ReadValueLength(reader);
                    if (units < 0) throw runtime::EReadError(SWideStringsReadError);
                    // A wide string is a 32-bit unit count followed by the units, low byte first.
                    // The count is doubled in 64 bits, so a large count cannot overflow before the
                    // size check.
                    Add(FromUtf16Bytes(ReadValueBytes(reader, int64_t{units} * 2), false));
                    break;
                }
                case runtime::vaLString: {
                    const int32_t bytes = ReadValueLength(reader);
                    if (bytes < 0) throw runtime::EReadError(SWideStringsReadError);
                    // A long 8-bit string carries a 32-bit byte count.
                    Add(runtime::AnsiToWide(ReadValueBytes(reader, bytes)));
                    break;
                }
                case runtime::vaString: {
                    // A short string has a single length byte, so it holds at most 255 bytes.
                    const std::string length = ReadValueBytes(reader, 1);
                    Add(runtime::AnsiToWide(
                        ReadValueBytes(reader, static_cast<unsigned char>(length[0]))));
                    break;
                }
                default:
                    throw runtime::EReadError(SWideStringsReadError);
            }
        }
    });
    // Reached only after EndOfList, and consumes the list's end marker.
    reader.ReadListEnd();
}

// ---- TGtWideStringList ----------------------------------------------------------------

TGtWideStringList::~TGtWideStringList() {
    // The change handlers are released before the rest of the list is torn down.
    OnChange.Clear();
    OnChanging.Clear();
}

// ---- TGtListNotify ----------------------------------------------------------------------

TGtListNotify& TGtListNotify::operator=(runtime::TNotifyEvent handler) {
    // An empty handler frees the stored one, so an event without a handler keeps only a null
    // pointer.
    if (handler)
        handler_ = std::make_unique<runtime::TNotifyEvent>(std::move(handler));
    else
        handler_.reset();
    return *this;
}

void TGtWideStringList::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) Error(runtime::SListIndexError, index);
}

// The view refers to the stored entry, so keep it only while the list is unchanged.
std::u16string_view TGtWideStringList::View(int index) const {
    CheckIndex(index);
    return strings_[static_cast<size_t>(index)];
}

std::u16string TGtWideStringList::Get(int index) const {
    CheckIndex(index);
    return std::u16string(strings_[static_cast<size_t>(index)].View());
}

runtime::TObject* TGtWideStringList::GetObject(int index) const {
    CheckIndex(index);
    // Without an objects vector, every object is null.
    return objects_ ? (*objects_)[static_cast<size_t>(index)] : nullptr;
}

void TGtWideStringList::Changed() {
    // Change events fire only outside an update; inside one, SetUpdateState sends a single pair
    // for the whole batch.
    if (UpdateCount() == 0) OnChange(this);
}

void TGtWideStringList::Changing() {
    if (UpdateCount() == 0) OnChanging(this);
}

void TGtWideStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

// A capacity below the count is ignored; otherwise both vectors reserve that many slots.
void TGtWideStringList::SetCapacity(int capacity) {
    if (capacity < GetCount()) return;
    strings_.reserve(static_cast<size_t>(capacity));
    if (objects_) objects_->reserve(static_cast<size_t>(capacity));
    capacity_ = capacity;
}

void TGtWideStringList::InsertEntry(int index, std::u16string_view s) {
    Changing();
    // The logical capacity grows in steps: from 0 to 4, 8 and 12, then by 16 (for example 28), and
    // by a quarter above 64, for example from 76 to 95.
    if (GetCount() == capacity_)
        capacity_ += capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
    // Taken before the slots move: `s` may be one of this list's strings.
    TGtCompactText<kListInlineUnits> entry(s);
    // Capacity keeps its steps (4 slots first), but the entries take room
    // only as they come, two first: every item of a tree holds such a list
    // for its column texts, mostly one or two, and unused slots made up a
    // fifth of a large tree's memory.
    if (strings_.size() == strings_.capacity())
        strings_.reserve(std::max<size_t>(2, 2 * strings_.size()));
    // Apart from the logical capacity, the vector's own room doubles from 2: 2, 4, 8 and so on.
    strings_.insert(strings_.begin() + index, std::move(entry));
    // strings_ and objects_ stay the same length, so a new entry gets a null object slot whenever
    // objects are stored.
    if (objects_) objects_->insert(objects_->begin() + index, nullptr);
    Changed();
}

int TGtWideStringList::Add(std::u16string_view s) {
    int index = GetCount();
    if (sorted_) {
        // In a sorted list, Find gives the insertion point that keeps the order. gtDupIgnore
        // returns the existing index without inserting, gtDupError raises, and any other mode
        // inserts the duplicate at the found index.
        if (Find(s, index)) {
            if (duplicates_ == gtDupIgnore) return index;
            if (duplicates_ == gtDupError) Error(runtime::SDuplicateString, 0);
        }
    }
    InsertEntry(index, s);
    return index;
}

void TGtWideStringList::Insert(int index, std::u16string_view s) {
    // Inserting at a chosen index, or replacing with Put, would break a sorted list's order, so
    // both raise.
    if (sorted_) Error(runtime::SSortedListError, 0);
    // index may equal the count, which appends.
    if (index < 0 || index > GetCount()) Error(runtime::SListIndexError, index);
    InsertEntry(index, s);
}

void TGtWideStringList::Put(int index, std::u16string_view s) {
    if (sorted_) Error(runtime::SSortedListError, 0);
    CheckIndex(index);
    Changing();
    // Replaces the text in place and keeps the object at that index.
    strings_[static_cast<size_t>(index)] = s;
    Changed();
}

void TGtWideStringList::PutObject(int index, runtime::TObject* object) {
    CheckIndex(index);
    Changing();
    // The objects vector is created only when a non-null object is stored, sized to the current
    // count with null slots. Storing null into a list without objects leaves the vector absent.
    if (!objects_ && object != nullptr)
        objects_ = std::make_unique<std::vector<runtime::TObject*>>(strings_.size());
    if (objects_) (*objects_)[static_cast<size_t>(index)] = object;
    Changed();
}

void TGtWideStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    strings_.erase(strings_.begin() + index);
    if (objects_) objects_->erase(objects_->begin() + index);
    Changed();
}

void TGtWideStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    SwapEntries(index1, index2);
    Changed();
}

void TGtWideStringList::SwapEntries(int index1, int index2) {
    const auto i = static_cast<size_t>(index1), j = static_cast<size_t>(index2);
    std::swap(strings_[i], strings_[j]);
    if (objects_) std::swap((*objects_)[i], (*objects_)[j]);
}

void TGtWideStringList::Clear() {
    // An empty list returns without raising change events.
    if (strings_.empty()) return;
    Changing();
    strings_.clear();
    // Memory is released, the objects vector is dropped and the logical capacity is reset, so a
    // cleared list grows again from 4 slots.
    strings_.shrink_to_fit();
    objects_.reset();
    capacity_ = 0;
    Changed();
}

int TGtWideStringList::IndexOf(std::u16string_view s) const {
    // Unsorted lists are searched linearly, sorted ones by binary search with CompareStrWide.
    if (!sorted_) return TGtWideStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

// Without a match, low ends at the insertion point: for a, c, e and "d", the probes are c and then
// e, and the index is 2.
bool TGtWideStringList::Find(std::u16string_view s, int& index) const {
    bool found = false;
    int low = 0, high = GetCount() - 1;
    while (low <= high) {
        const int middle = (low + high) >> 1;
        const int c = CompareStrWide(strings_[static_cast<size_t>(middle)], s);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0) {
                found = true;
                // With gtDupAccept the search keeps going left and ends on the first equal entry.
                // In the other modes it stops at the match it hits, because high has dropped below
                // low.
                if (duplicates_ != gtDupAccept) low = middle;
            }
        }
    }
    index = low;
    return found;
}

void TGtWideStringList::Sort() {
    // Uses ordinal, case-sensitive order, the same order Find relies on.
    CustomSort([](TGtWideStringList& list, int i, int j) {
        return CompareStrWide(list.strings_[static_cast<size_t>(i)],
                              list.strings_[static_cast<size_t>(j)]);
    });
}

void TGtWideStringList::CustomSort(const TGtWideStringListSortCompare& compare) {
    // A list with sorted_ set, or with fewer than two entries, is left as it is and raises no
    // change events.
    if (sorted_ || GetCount() < 2) return;
    Changing();
    // Swaps go through SwapEntries, so the objects move with their strings.
    runtime::ListQuickSort(
        GetCount(), [&](int i, int j) { return compare(*this, i, j); },
        [&](int i, int j) { SwapEntries(i, j); });
    Changed();
}

}  // namespace controls::tree
