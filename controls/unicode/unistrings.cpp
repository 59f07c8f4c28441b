/*
 * Supplies a UTF-16 string list. TUniStrings gives default search, text, file, stream, move and
 * exchange operations built on the Get, Count, Insert, Delete and object accessors that subclasses
 * provide. TUniStringList stores lines with their objects in a vector, with sorting, duplicate
 * rules and change events. Each TUniStrings owns a TAnsiStringsForWideStrings view that forwards
 * every call to it, converting between ANSI and UTF-16; this view is used when assigning to or
 * from the library's 8-bit lists. Loading detects a byte-order mark and decodes UTF-16, UTF-8 or
 * ANSI, while saving writes UTF-16LE, and form streams read several property forms.
 */
#include "controls/unicode/unistrings.h"

#include <algorithm>

#include "controls/unicode/conversions.h"
#include "controls/unicode/widecaption.h"
#include "controls/unicode/widetext.h"
#include "runtime/component.h"
#include "runtime/exceptions.h"
#include "runtime/format.h"
#include "runtime/list.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"
#include "runtime/strings.h"
#include "runtime/textmarks.h"

namespace controls::unicode {

using runtime::TObject;

RUNTIME_BEGIN_CLASS(TAnsiStrings, runtime::TStrings)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TAnsiStringsForWideStrings, TAnsiStrings)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TUniStrings, runtime::TPersistent)
// The lines are streamed as the wide list's own properties, not through the view.
RUNTIME_PROPERTY(AnsiStrings, AnsiStrings, SetAnsiStrings).Stored(false);
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TUniStringList, TUniStrings)
RUNTIME_END_CLASS

namespace {

// U+2028, the Unicode line separator, ends a line in AssignText just as CR and LF do.
constexpr char16_t kLineSeparator = u'\u2028';

// The stream's bytes from its position to its end.
std::string ReadRest(runtime::TStream& stream) {
    // A position at or past the end gives an empty string rather than a negative size.
    const int64_t left = stream.Size() - stream.Position();
    std::string bytes;
    if (left <= 0) return bytes;
    bytes.resize(static_cast<size_t>(left));
    stream.ReadBuffer(bytes.data(), left);
    return bytes;
}

}  // namespace

// ---- DetectTextEncoding ------------------------------------------------------------

TTextEncoding DetectTextEncoding(runtime::TStream& stream) {
    const int64_t start = stream.Position();
    // At most three bytes are read, the length of the longest of the UTF-8 and UTF-16 marks; short
    // streams yield fewer.
    const int64_t left = std::min<int64_t>(stream.Size() - start, 3);
    std::string head(static_cast<size_t>(std::max<int64_t>(left, 0)), '\0');
    if (!head.empty()) stream.ReadBuffer(head.data(), static_cast<int64_t>(head.size()));
    const runtime::TTextMark mark = runtime::DetectTextMark(head);
    // The stream stands just after the mark, or where it stood.
    stream.SetPosition(start + static_cast<int64_t>(runtime::TextMarkBytes(mark).size()));
    switch (mark) {
        case runtime::TTextMark::Utf16LE:
            return teUTF16LE;
        case runtime::TTextMark::Utf16BE:
            return teUTF16BE;
        case runtime::TTextMark::Utf8:
            return teUTF8;
        case runtime::TTextMark::None:
            break;
    }
    // A stream without a recognised mark is taken as ANSI text.
    return teAnsi;
}

// ---- TAnsiStringsForWideStrings ---------------------------------------------------------

void TAnsiStringsForWideStrings::Clear() {
    wide_.Clear();
}

void TAnsiStringsForWideStrings::Delete(int index) {
    wide_.Delete(index);
}

void TAnsiStringsForWideStrings::Insert(int index, std::string_view s) {
    // Strings from the 8-bit side go through AnsiToWide on the way in and WideToAnsi on the way
    // out.
    wide_.Insert(index, runtime::AnsiToWide(s));
}

std::string TAnsiStringsForWideStrings::Get(int index) const {
    return runtime::WideToAnsi(wide_.Get(index));
}

int TAnsiStringsForWideStrings::GetCount() const {
    return wide_.CountOf();
}

TObject* TAnsiStringsForWideStrings::GetObject(int index) const {
    return wide_.GetObject(index);
}

void TAnsiStringsForWideStrings::Put(int index, std::string_view s) {
    wide_.Put(index, runtime::AnsiToWide(s));
}

void TAnsiStringsForWideStrings::PutObject(int index, TObject* object) {
    wide_.SetObjectAt(index, object);
}

void TAnsiStringsForWideStrings::SetUpdateState(bool updating) {
    // The update state goes straight to the wide list's UpdateStateChanged, bypassing its
    // BeginUpdate count.
    wide_.UpdateStateChanged(updating);
}

void TAnsiStringsForWideStrings::LoadFromStreamInCodePage(runtime::TStream& stream,
                                                          unsigned codePage) {
    // Everything from the stream's position on is decoded in the given code page and set as the
    // whole text inside one update bracket.
    const std::u16string text = CodePageToWide(ReadRest(stream), codePage);
    wide_.WithUpdate([&] { wide_.SetTextStr(text); });
}

void TAnsiStringsForWideStrings::SaveToStreamInCodePage(runtime::TStream& stream,
                                                        unsigned codePage) const {
    // The wide list's Text is encoded in the code page and written with no mark.
    const std::string bytes = WideToCodePage(wide_.Text(), codePage);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// ---- TUniStrings ------------------------------------------------------------------------

TUniStrings::TUniStrings() : ansiStrings_(std::make_unique<TAnsiStringsForWideStrings>(*this)) {}

TUniStrings::~TUniStrings() = default;

void TUniStrings::Error(const char* message, int value) {
    // The message is a format string with value as its one argument; the exception always
    // propagates, so IndexError and CheckIndex never return after it.
    throw runtime::EStringListError(runtime::Format(message, {value}));
}

void TUniStrings::SetAnsiStrings(TAnsiStrings* strings) {
    ansiStrings_->Assign(strings);
}

char16_t TUniStrings::NameValueSeparator() const {
    // Until a separator has been set, every read resets the field to "=", so the default holds.
    if ((definedSeparators_ & sdNameValueSeparator) == 0) nameValueSeparator_ = u'=';
    return nameValueSeparator_;
}

void TUniStrings::SetNameValueSeparator(char16_t separator) {
    // Each setter records its flag in definedSeparators_, which Assign copies along with the
    // characters.
    definedSeparators_ |= sdNameValueSeparator;
    nameValueSeparator_ = separator;
}

void TUniStrings::SetDelimiter(char16_t delimiter) {
    definedSeparators_ |= sdDelimiter;
    delimiter_ = delimiter;
}

void TUniStrings::SetQuoteChar(char16_t quoteChar) {
    definedSeparators_ |= sdQuoteChar;
    quoteChar_ = quoteChar;
}

// The base list holds no objects: every line reports null, and SetObjectAt ignores what it is
// given.
TObject* TUniStrings::GetObject(int) const {
    return nullptr;
}

std::u16string TUniStrings::TextOf() const {
    const int count = Count();
    size_t size = 0;
    // Two passes: the first sums each line's length plus 2 for its CR LF, so the text is allocated
    // once. Example: "a" and "bc" give "a\r\nbc\r\n", 7 units; the last line also gets a break,
    // and an empty list gives empty text.
    for (int i = 0; i < count; ++i) size += Get(i).size() + 2;
    std::u16string text;
    text.reserve(size);
    for (int i = 0; i < count; ++i) {
        text += Get(i);
        text += u"\r\n";
    }
    return text;
}

void TUniStrings::Put(int index, std::u16string_view s) {
    WithUpdate([&] {
        // The object is read before the delete, so the line keeps it, and the bracket makes the
        // delete and insert one change.
        TObject* object = GetObject(index);
        Delete(index);
        InsertObject(index, s, object);
    });
}

void TUniStrings::SetObjectAt(int, TObject*) {}

// The base list has no storage to reserve.
void TUniStrings::ChangeCapacity(int) {}

void TUniStrings::AssignText(std::u16string_view text) {
    WithUpdate([&] {
        Clear();
        size_t i = 0;
        // Scanning stops at the first null. After each line, a CR, then an LF, then a U+2028 are
        // each consumed at most once in that order, so CR LF is one break but LF CR is two.
        // Example: "a\n\rb" gives "a", "" and "b", while "a\r\n" gives only "a".
        while (i < text.size() && text[i] != 0) {
            const size_t start = i;
            while (i < text.size() && text[i] != 0 && text[i] != u'\n' && text[i] != u'\r' &&
                   text[i] != kLineSeparator)
                ++i;
            Add(text.substr(start, i - start));
            if (i < text.size() && text[i] == u'\r') ++i;
            if (i < text.size() && text[i] == u'\n') ++i;
            if (i < text.size() && text[i] == kLineSeparator) ++i;
        }
    });
}

void TUniStrings::UpdateStateChanged(bool) {}

int TUniStrings::CompareLines(std::u16string_view s1, std::u16string_view s2) const {
    // The base compares with WideCompareText, and TUniStringList chooses by its case setting.
    return runtime::WideCompareText(s1, s2);
}

int TUniStrings::Add(std::u16string_view s) {
    const int index = Count();
    // The new line goes at the end, and the index returned is the count before it.
    Insert(index, s);
    return index;
}

int TUniStrings::AddObject(std::u16string_view s, TObject* object) {
    const int index = Add(s);
    SetObjectAt(index, object);
    return index;
}

void TUniStrings::AddAll(const TUniStrings& strings) {
    WithUpdate([&] {
        // Read the count once: a list added to itself doubles.
        const int count = strings.Count();
        for (int i = 0; i < count; ++i) AddObject(strings.Get(i), strings.GetObject(i));
    });
}

void TUniStrings::Exchange(int index1, int index2) {
    WithUpdate([&] {
        // Both strings and both objects are read before anything is written, because the first Put
        // overwrites one of them.
        const std::u16string s1 = Get(index1);
        const std::u16string s2 = Get(index2);
        TObject* o1 = GetObject(index1);
        TObject* o2 = GetObject(index2);
        Put(index1, s2);
        Put(index2, s1);
        SetObjectAt(index1, o2);
        SetObjectAt(index2, o1);
    });
}

std::unique_ptr<char16_t[]> TUniStrings::GetText() const {
    // The buffer holds TextOf's result and is owned by the returned pointer.
    return WideStrNew(TextOf());
}

int TUniStrings::IndexOf(std::u16string_view s) const {
    const int count = Count();
    for (int i = 0; i < count; ++i)
        if (CompareLines(Get(i), s) == 0) return i;
    return -1;
}

int TUniStrings::IndexOfName(std::u16string_view name) const {
    const char16_t separator = NameValueSeparator();
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        const std::u16string line = Get(i);
        // Only the first separator splits name from value, and a line without one never matches.
        // Example: "a=b=c" has the name "a".
        const size_t at = line.find(separator);
        if (at != std::u16string::npos &&
            CompareLines(std::u16string_view(line).substr(0, at), name) == 0)
            return i;
    }
    return -1;
}

int TUniStrings::IndexOfObject(const TObject* object) const {
    const int count = Count();
    // Pointers are compared, so null matches the first line whose object is null.
    for (int i = 0; i < count; ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

void TUniStrings::InsertObject(int index, std::u16string_view s, TObject* object) {
    Insert(index, s);
    SetObjectAt(index, object);
}

void TUniStrings::LoadFromFile(const std::u16string& fileName) {
    // The file is opened for reading, with writers shut out while it loads.
    TUniFileStream stream(fileName, runtime::fmOpenRead | runtime::fmShareDenyWrite);
    // The encoding is detected once to record it; the stream is then rewound so LoadFromStream
    // detects it again and starts after the mark.
    lastFileCharSet_ = DetectTextEncoding(stream);
    stream.SetPosition(0);
    LoadFromStream(stream, true);
}

void TUniStrings::LoadFromStream(runtime::TStream& stream, bool detect) {
    WithUpdate([&] {
        // Without detection, the bytes from the current position are taken as UTF-16LE, mark or
        // not.
        const TTextEncoding encoding = detect ? DetectTextEncoding(stream) : teUTF16LE;
        const std::string bytes = ReadRest(stream);
        switch (encoding) {
            case teUTF16LE:
            case teUTF16BE:
                // One helper decodes both byte orders, and the flag selects big-endian.
                AssignText(runtime::Utf16FromBytes(bytes, encoding == teUTF16BE));
                break;
            case teUTF8: {
                // Text behind the mark that is no UTF-8 still holds the
                // user's lines: they are read as ANSI rather than dropped.
                std::u16string text = UTF8ToWideString(bytes);
                if (text.empty() && !bytes.empty()) text = runtime::AnsiToWide(bytes);
                AssignText(text);
                break;
            }
            case teAnsi:
                AssignText(runtime::AnsiToWide(bytes));
                break;
        }
    });
}

void TUniStrings::Move(int curIndex, int newIndex) {
    // Equal indexes return before anything is read.
    if (curIndex == newIndex) return;
    WithUpdate([&] {
        const std::u16string s = Get(curIndex);
        TObject* object = GetObject(curIndex);
        Delete(curIndex);
        // newIndex counts in the list after the removal. Example: moving 0 to 2 in "a", "b", "c"
        // gives "b", "c", "a".
        InsertObject(newIndex, s, object);
    });
}

void TUniStrings::SaveToFile(const std::u16string& fileName) const {
    TUniFileStream stream(fileName, runtime::fmCreate);
    // Files always get the UTF-16LE mark.
    SaveToStream(stream, true);
}

void TUniStrings::SaveToStream(runtime::TStream& stream, bool writeMark) const {
    // The text is always UTF-16LE, and the mark is added only on request, so a plain
    // LoadFromStream without detection reads an unmarked save back.
    std::string bytes(writeMark ? runtime::TextMarkBytes(runtime::TTextMark::Utf16LE) : "");
    bytes += runtime::Utf16Bytes(TextOf());
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TUniStrings::SetText(const char16_t* text) {
    // A null pointer is read as an empty string.
    AssignText(std::u16string_view(text != nullptr ? text : u"", WideStrLen(text)));
}

void TUniStrings::BeginUpdate() {
    // Only the outermost BeginUpdate notifies, before the count rises; only the EndUpdate that
    // brings the count back to 0 notifies again.
    if (updateCount_ == 0) UpdateStateChanged(true);
    ++updateCount_;
}

void TUniStrings::EndUpdate() {
    // An unmatched EndUpdate is ignored rather than silencing the list.
    if (updateCount_ == 0) return;
    --updateCount_;
    if (updateCount_ == 0) UpdateStateChanged(false);
}

bool TUniStrings::SameContent(const TUniStrings& other) const {
    // Lines are compared exactly, ignoring CompareLines and the objects.
    if (Count() != other.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

void TUniStrings::Assign(const runtime::TPersistent* source) {
    if (const auto* wide = dynamic_cast<const TUniStrings*>(source)) {
        // Assigning a list to itself would clear it before copying, so it returns at once.
        if (wide == this) return;
        WithUpdate([&] {
            Clear();
            // The separator characters and their defined flags are copied first, then the lines
            // with their objects through AddAll.
            definedSeparators_ = wide->definedSeparators_;
            delimiter_ = wide->delimiter_;
            quoteChar_ = wide->quoteChar_;
            nameValueSeparator_ = wide->nameValueSeparator_;
            AddAll(*wide);
        });
        return;
    }
    // An 8-bit list comes in through the 8-bit view, which converts each line to UTF-16.
    if (dynamic_cast<const runtime::TStrings*>(source) != nullptr) {
        ansiStrings_->Assign(source);
        return;
    }
    runtime::TPersistent::Assign(source);
}

void TUniStrings::AssignTo(runtime::TPersistent* dest) const {
    if (auto* strings = dynamic_cast<runtime::TStrings*>(dest)) {
        // The 8-bit destination takes its lines from the view, converted to ANSI.
        strings->Assign(ansiStrings_.get());
        return;
    }
    runtime::TPersistent::AssignTo(dest);
}

// ---- form streams -------------------------------------------------------------------------

void TUniStrings::ReadStrings(runtime::TReader& reader) {
    WithUpdate([&] {
        // A list value gives one line per entry; any other value is one string split into lines by
        // AssignText, which clears the list itself.
        if (reader.NextValue() == runtime::vaList) {
            reader.ReadListBegin();
            Clear();
            while (!reader.EndOfList()) Add(reader.ReadWideString());
            reader.ReadListEnd();
        } else {
            AssignText(reader.ReadWideString());
        }
    });
}

void TUniStrings::ReadEncodedLines(runtime::TReader& reader,
                                   std::u16string (*decode)(std::string_view)) {
    WithUpdate([&] {
        // The list is cleared, and each 8-bit entry becomes a wide line through decode.
        Clear();
        reader.ReadListBegin();
        while (!reader.EndOfList()) Add(decode(reader.ReadString()));
        reader.ReadListEnd();
    });
}

void TUniStrings::WriteWideStrings(runtime::TWriter& writer) const {
    writer.WriteListBegin();
    for (int i = 0; i < Count(); ++i) writer.WriteWideString(Get(i));
    writer.WriteListEnd();
}

void TUniStrings::WriteWideStringsUTF7(runtime::TWriter& writer) const {
    writer.WriteListBegin();
    // UTF-7 keeps each line within 7-bit bytes.
    for (int i = 0; i < Count(); ++i) writer.WriteString(WideStringToUTF7(Get(i)));
    writer.WriteListEnd();
}

// A line that its UTF-8 bytes, read as ANSI, would not give back: one with
// a character above 127.
bool TUniStrings::NeedsUTF7() const {
    for (int i = 0; i < Count(); ++i) {
        const std::u16string line = Get(i);
        // Empty lines are skipped, and one line that does not come back unchanged is enough.
        if (!line.empty() && runtime::AnsiToWide(WideStringToUTF8(line)) != line) return true;
    }
    return false;
}

void TUniStrings::DefineProperties(runtime::TFiler& filer) {
    // No ancestor to compare with: the lines are written when there are any.
    const bool hasLines = Count() > 0;
    // Strings is only read, since no writer is given for it.
    filer.DefineProperty(
        "Strings", [this](runtime::TReader& r) { ReadStrings(r); }, nullptr, false);
    filer.DefineProperty(
        "WideStrings", [this](runtime::TReader& r) { ReadStrings(r); },
        [this](runtime::TWriter& w) { WriteWideStrings(w); }, hasLines);
    filer.DefineProperty(
        "WideStringsW",
        [this](runtime::TReader& r) {
            // The UTF-8 form is skipped when ReaderTakesUtfForms is false and lines were already
            // read; otherwise it replaces the lines.
            if (!ReaderTakesUtfForms(r) && Count() > 0)
                r.SkipValue();
            else
                ReadEncodedLines(r, UTF8ToWideString);
        },
        nullptr, false);
    filer.DefineProperty(
        "WideStrings_UTF7",
        [this](runtime::TReader& r) {
            // The UTF-7 form replaces the lines only when ReaderTakesUtfForms is true.
            if (ReaderTakesUtfForms(r))
                ReadEncodedLines(r, UTF7ToWideString);
            else
                r.SkipValue();
        },
        [this](runtime::TWriter& w) { WriteWideStringsUTF7(w); }, hasLines && NeedsUTF7());
}

// ---- TUniStringList -------------------------------------------------------------------------

TUniStringList::~TUniStringList() {
    // The handlers are emptied first, so nothing done while the list is torn down calls them.
    OnChange = {};
    OnChanging = {};
}

void TUniStringList::CheckIndex(int index) const {
    if (index < 0 || index >= CountOf()) Error(runtime::SListIndexError, index);
}

std::u16string TUniStringList::Get(int index) const {
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].string;
}

TObject* TUniStringList::GetObject(int index) const {
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].object;
}

void TUniStringList::Put(int index, std::u16string_view s) {
    // A sorted list keeps its order, so lines cannot be replaced in place.
    if (sorted_) Error(runtime::SSortedListError, 0);
    CheckIndex(index);
    Changing();
    items_[static_cast<size_t>(index)].string = s;
    Changed();
}

void TUniStringList::SetObjectAt(int index, TObject* object) {
    CheckIndex(index);
    Changing();
    items_[static_cast<size_t>(index)].object = object;
    Changed();
}

void TUniStringList::ChangeCapacity(int capacity) {
    // Capacity never drops below the count, and capacity_ is what InsertItem checks to decide when
    // to grow.
    if (capacity < CountOf()) capacity = CountOf();
    items_.reserve(static_cast<size_t>(capacity));
    capacity_ = capacity;
}

void TUniStringList::UpdateStateChanged(bool updating) {
    // BeginUpdate calls this before raising the count, and EndUpdate calls it after lowering the
    // count to 0, so Changing and Changed each fire once per outermost bracket even though they
    // check UpdateCount.
    if (updating)
        Changing();
    else
        Changed();
}

int TUniStringList::CompareLines(std::u16string_view s1, std::u16string_view s2) const {
    return caseSensitive_ ? runtime::WideCompareStr(s1, s2) : runtime::WideCompareText(s1, s2);
}

void TUniStringList::Changed() {
    // While an update is open, the events are held back.
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TUniStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

int TUniStringList::AddObject(std::u16string_view s, TObject* object) {
    int index = CountOf();
    // In a sorted list, Find supplies the position. A duplicate is then ignored with its index
    // returned, refused with an error, or inserted beside its equal under dupAccept. An unsorted
    // list appends at the count.
    if (sorted_ && Find(s, index)) {
        if (duplicates_ == runtime::dupIgnore) return index;
        if (duplicates_ == runtime::dupError) Error(runtime::SDuplicateString, 0);
    }
    InsertItem(index, s, object);
    return index;
}

void TUniStringList::Clear() {
    // Clearing an empty list fires no events.
    if (items_.empty()) return;
    Changing();
    items_.clear();
    // The memory itself is released, and capacity_ goes back to 0 to match.
    items_.shrink_to_fit();
    capacity_ = 0;
    Changed();
}

void TUniStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    items_.erase(items_.begin() + index);
    Changed();
}

void TUniStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
    Changed();
}

bool TUniStringList::Find(std::u16string_view s, int& index) const {
    bool found = false;
    int low = 0;
    int high = CountOf() - 1;
    // Binary search over lines kept in CompareLines order, where a match keeps the search going
    // left. Without dupAccept, low is set to the match so the loop ends there; with dupAccept, it
    // ends at the first equal line. Example: "b" in "a", "b", "b", "c" gives 1 and true; "bb" in
    // "a", "c" gives 1, the insertion position, and false.
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = CompareLines(items_[static_cast<size_t>(mid)].string, s);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                if (duplicates_ != runtime::dupAccept) low = mid;
            }
        }
    }
    index = low;
    return found;
}

int TUniStringList::IndexOf(std::u16string_view s) const {
    // Unsorted lists scan in order, and sorted ones use the binary search.
    if (!sorted_) return TUniStrings::IndexOf(s);
    int index = -1;
    return Find(s, index) ? index : -1;
}

int TUniStringList::IndexOfName(std::u16string_view name) const {
    if (!sorted_) return TUniStrings::IndexOfName(name);
    // The search for name plus separator lands on the first line not below it, and that line must
    // start with the key. Example: name "k" with "=" searches "k=" and accepts "k=1".
    std::u16string key(name);
    key += NameValueSeparator();
    int index = -1;
    Find(key, index);
    if (index < 0 || index >= CountOf()) return -1;
    const std::u16string& line = items_[static_cast<size_t>(index)].string;
    if (line.size() < key.size() ||
        CompareLines(std::u16string_view(line).substr(0, key.size()), key) != 0)
        return -1;
    return index;
}

void TUniStringList::Insert(int index, std::u16string_view s) {
    InsertObject(index, s, nullptr);
}

void TUniStringList::InsertObject(int index, std::u16string_view s, TObject* object) {
    if (sorted_) Error(runtime::SSortedListError, 0);
    // The index may equal the count, which appends.
    if (index < 0 || index > CountOf()) Error(runtime::SListIndexError, index);
    InsertItem(index, s, object);
}

void TUniStringList::InsertItem(int index, std::u16string_view s, TObject* object) {
    Changing();
    // A full list grows by ListGrowDelta of its capacity before inserting.
    if (CountOf() == capacity_) ChangeCapacity(capacity_ + runtime::ListGrowDelta(capacity_));
    items_.insert(items_.begin() + index, Item{std::u16string(s), object});
    Changed();
}

void TUniStringList::QuickSort(TUniStringListSortCompare compare) {
    // ListQuickSort works through index callbacks: compare reads lines by index, and swap
    // exchanges whole items, so objects move with their lines.
    runtime::ListQuickSort(
        CountOf(), [&](int i, int j) { return compare(*this, i, j); },
        [&](int i, int j) {
            std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(j)]);
        });
}

void TUniStringList::Sort() {
    SortWith([](TUniStringList& list, int index1, int index2) {
        return list.CompareLines(list.items_[static_cast<size_t>(index1)].string,
                                 list.items_[static_cast<size_t>(index2)].string);
    });
}

void TUniStringList::SortWith(TUniStringListSortCompare compare) {
    // A sorted list is already in order, so this returns, which is why SetSorted sorts before
    // raising the flag; lists of fewer than 2 lines need no sort.
    if (sorted_ || CountOf() < 2) return;
    Changing();
    QuickSort(compare);
    Changed();
}

void TUniStringList::SetSorted(bool value) {
    if (value == sorted_) return;
    if (value) Sort();
    sorted_ = value;
}

void TUniStringList::SetCaseSensitive(bool value) {
    if (value == caseSensitive_) return;
    caseSensitive_ = value;
    if (sorted_) {
        // The flag is lowered so Sort runs and reorders the lines by the new comparison before the
        // list is marked sorted again.
        sorted_ = false;
        Sort();
        sorted_ = true;
    }
}

}  // namespace controls::unicode
