// The item stream: one record per item, the root first, each followed by
// its children. Written in the newest version (-14: the -13 layout with the
// main text and the column texts in UTF-16); versions -13 down to -1 and
// unversioned records are read too.
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "controls/tree/cellstyle.h"
#include "controls/tree/helpers.h"
#include "controls/tree/limits.h"
#include "controls/tree/stream_records.h"
#include "controls/tree/treeitem.h"
#include "controls/tree/treeitem_static.h"
#include "controls/tree/treeitems.h"
#include "controls/tree/treemodel.h"
#include "runtime/exceptions.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace controls::tree {

namespace {

// Written first in every record. The reader takes any negative first int32 as a version and a
// non-negative one as the text length of an unversioned record, so versions count downward.
constexpr int32_t kItemStreamVersion = -14;
// Size of the fixed property block of versions -11 to -14. Offsets that no field uses, such as
// 2-3, 24-27 and 42-47, are written as zero.
constexpr int kBlockSize = 128;
// Bytes of a style record before its length-prefixed font name, so a plain style takes at least 40
// bytes in the stream.
constexpr int kStyleRecordSize = 36;

// Reads the one-byte flags: the styles byte, the handler byte and the UseBkColor byte of versions
// -7 to -10.
uint8_t ReadByte(runtime::TStream& s) {
    uint8_t b;
    ReadExact(s, &b, 1);
    return b;
}

void WriteByte(runtime::TStream& s, uint8_t v) {
    s.WriteBuffer(&v, 1);
}

// A text whose length fails the read when negative or unsatisfiable.
std::string ReadAnsi(runtime::TStream& s, int32_t length) {
    // The length is checked against the bytes left before the string is allocated, so a damaged
    // length fails instead of allocating. A zero length gives an empty text without a read.
    if (length < 0 || length > Remaining(s)) ReadFailed();
    std::string text(static_cast<size_t>(length), '\0');
    if (length > 0) s.ReadBuffer(text.data(), length);
    return text;
}

std::u16string ReadWide(runtime::TStream& s, int32_t length) {
    // The length counts UTF-16 units of two bytes each. The product is taken in 64 bits, so
    // 0x7FFFFFFF becomes 4294967294 bytes and is refused instead of wrapping.
    if (length < 0 || int64_t{length} * 2 > Remaining(s)) ReadFailed();
    std::string bytes(2 * static_cast<size_t>(length), '\0');
    if (length > 0) s.ReadBuffer(bytes.data(), 2 * int64_t{length});
    std::u16string text(static_cast<size_t>(length), u'\0');
    // Each unit is assembled low byte first: the bytes 10 04 give U+0410.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return text;
}

// Used for column texts: an int32 length, then either UTF-16 or ANSI text widened through
// AnsiToWide.
std::u16string ReadText(runtime::TStream& s, bool wide) {
    const int32_t length = ReadInt32(s);
    return wide ? ReadWide(s, length) : runtime::AnsiToWide(ReadAnsi(s, length));
}

void WriteText(runtime::TStream& s, std::u16string_view text) {
    // A failed write becomes an EWriteError, which stops the whole save.
    if (!WriteWideStringToStream(s, text)) throw runtime::EWriteError(runtime::SWriteError);
}

// A hint or font name: a negative length leaves the value unchanged and the
// read goes on after it; a length beyond the stream fails the read.
template <class Text>
void ReadOptional(runtime::TStream& s, Text& value, bool wide) {
    const int32_t length = ReadInt32(s);
    if (length < 0) return;
    // Hints are u16string and follow the wide flag. Font names are std::string and are always read
    // as ANSI bytes without conversion.
    if constexpr (std::is_same_v<Text, std::u16string>)
        value = wide ? ReadWide(s, length) : runtime::AnsiToWide(ReadAnsi(s, length));
    else
        value = ReadAnsi(s, length);
}

// Layout: the three colors and the text flags at 0-15 and zero bytes at 16-19. Cell type, section
// style, owner-props flag and use-background flag are one byte each at 20-23. Font size is at 24,
// font styles at 28 (29-31 zero) and the tag at 32. The font name follows the block.
void WriteStyleRecord(runtime::TStream& s, const TGtCellStyle& style) {
    uint8_t r[kStyleRecordSize] = {};
    PutInt32(r + 0, static_cast<int32_t>(style.CellBkColor));
    PutInt32(r + 4, static_cast<int32_t>(style.TextBkColor));
    PutInt32(r + 8, static_cast<int32_t>(style.TextColor));
    PutInt32(r + 12, static_cast<int32_t>(style.TextFlags));
    r[20] = static_cast<uint8_t>(style.CellType);
    r[21] = static_cast<uint8_t>(style.Style());
    r[22] = style.OwnerProps() ? 1 : 0;
    r[23] = style.UseBkColor ? 1 : 0;
    PutInt32(r + 24, style.FontSize);
    r[28] = style.FontStyles();
    PutInt32(r + 32, style.Tag);
    s.WriteBuffer(r, sizeof r);
    if (!WriteStringToStream(s, style.FontName)) throw runtime::EWriteError(runtime::SWriteError);
}

// Out-of-range bytes fall back to defaults. A cell type of kFieldTypeCount or more becomes
// sftUndef, and a section style above ElhsPictureOnly becomes ElhsText. Only the low four bits of
// the font styles are kept.
void ReadStyleRecord(runtime::TStream& s, TGtCellStyle& style) {
    uint8_t r[kStyleRecordSize];
    ReadExact(s, r, sizeof r);
    style.CellBkColor = static_cast<TGtColor>(GetInt32(r + 0));
    style.TextBkColor = static_cast<TGtColor>(GetInt32(r + 4));
    style.TextColor = static_cast<TGtColor>(GetInt32(r + 8));
    style.TextFlags = static_cast<uint32_t>(GetInt32(r + 12));
    style.CellType = r[20] < kFieldTypeCount ? static_cast<TGtFieldType>(r[20]) : sftUndef;
    style.SetStyle(r[21] <= ElhsPictureOnly ? static_cast<TGtSectionStyle>(r[21]) : ElhsText);
    style.SetOwnerProps(r[22] != 0);
    style.UseBkColor = r[23] != 0;
    style.FontSize = GetInt32(r + 24);
    style.SetFontStyles(r[28] & 0x0F);
    style.Tag = GetInt32(r + 32);
    // A negative font name length keeps the style's current font name.
    ReadOptional(s, style.FontName, false);
}

// Gathers the many small writes of the records (a dozen per item) and
// hands the destination pieces of at most kPieceSize bytes, so a stream of
// any length is written in calls whose number grows with its bytes alone
// and whose size never does. Anything but a write (a handler asking the
// position, seeking, reading) first hands over what is gathered, so the
// destination is exact wherever it is looked at.
class TPieceWriter final : public runtime::TStream {
  public:
    // 64 KiB. A single write of at least this size bypasses the buffer.
    static constexpr int64_t kPieceSize = 64 * 1024;

    explicit TPieceWriter(runtime::TStream& destination) : destination_(destination) {}
    // After a failed write the pieces gathered since go with the rest of
    // the failed stream.
    ~TPieceWriter() override = default;

    // Example: with 65530 bytes gathered, a 10-byte write first flushes those 65530 and then
    // starts a new piece. A write of 64 KiB or more goes straight to the destination, after any
    // flush, so byte order is kept. A count of zero or less writes nothing.
    int64_t Write(const void* buffer, int64_t count) override {
        if (count <= 0) return 0;
        if (used_ + count > kPieceSize) Flush();
        if (count >= kPieceSize) return destination_.Write(buffer, count);
        std::memcpy(piece_ + used_, buffer, static_cast<size_t>(count));
        used_ += count;
        return count;
    }
    int64_t Read(void* buffer, int64_t count) override {
        Flush();
        return destination_.Read(buffer, count);
    }
    int64_t Seek(int64_t offset, uint16_t origin) override {
        Flush();
        return destination_.Seek(offset, origin);
    }
    int64_t Size() override {
        Flush();
        return destination_.Size();
    }
    void SetSize(int64_t newSize) override {
        Flush();
        destination_.SetSize(newSize);
    }
    // used_ is reset before the write. If the destination throws, a later Flush does not hand the
    // same bytes over again.
    void Flush() {
        const int64_t count = used_;
        used_ = 0;
        if (count > 0) destination_.WriteBuffer(piece_, count);
    }

  private:
    runtime::TStream& destination_;
    int64_t used_ = 0;
    // This buffer makes the object over 64 KiB, so WriteData allocates it with make_unique rather
    // than on the stack.
    uint8_t piece_[kPieceSize];
};

}  // namespace

void TGtTreeItem::WriteData(runtime::TStream& stream) {
    auto pieces = std::make_unique<TPieceWriter>(stream);
    WriteRecord(*pieces, 0);
    // Hands over the last partial piece; without this call up to 64 KiB at the end of the stream
    // would never reach the destination.
    pieces->Flush();
}

void TGtTreeItem::ReadData(runtime::TStream& stream) {
    // Reading goes straight to the stream with no buffering; the root record starts at depth 0.
    ReadRecord(stream, 0);
}

// Record order: version, main text, 128-byte block, the -1 hint marker and the hint, column count
// and texts, the styles byte and styles, the item-save event's data, then the child count and each
// child's record. ReadRecord consumes them in this order.
void TGtTreeItem::WriteRecord(runtime::TStream& s, int depth) {
    WriteInt32(s, kItemStreamVersion);
    // An item without static_ writes an empty text.
    WriteText(s, static_ ? std::u16string_view(static_->Text) : std::u16string_view());

    uint8_t block[kBlockSize] = {};
    // The focused and selected bits are cleared, so a loaded tree starts with neither focus nor
    // selection.
    const uint16_t state =
        state_ & static_cast<uint16_t>(~(StateBit(kStateFocused) | StateBit(kStateSelected)));
    block[0] = static_cast<uint8_t>(state);
    block[1] = static_cast<uint8_t>(state >> 8);
    PutInt32(block + 4, ImageIndex);
    PutInt32(block + 8, StateImageIndex);
    PutInt32(block + 12, ImageIndex2);
    PutInt32(block + 16, StateImageIndex2);
    // The deleting and sorting marks are left out; ReadRecord also ignores them in the stream.
    PutInt32(block + 20, static_cast<int32_t>(flags_ & ~(ifDeleting | ifSorting)));
    PutInt32(block + 28, static_cast<int32_t>(Color));
    PutInt32(block + 32, static_cast<int32_t>(rowBkColor_));
    PutInt32(block + 36, static_cast<int32_t>(BkColor));
    block[40] = static_cast<uint8_t>(checkBoxState_);
    block[41] = checkBoxType_;
    block[48] = BorderStyle;
    PutInt32(block + 52, TextIndent);
    PutInt32(block + 56, static_cast<int32_t>(StrikeLineColor));
    PutInt32(block + 60, Tag);
    block[64] = static_cast<uint8_t>(Overlay1);
    block[66] = static_cast<uint8_t>(Overlay2);
    s.WriteBuffer(block, sizeof block);

    // A -1 in place of a column count tells the reader that a hint follows. A record whose first
    // int32 here is not -1 has no hint.
    WriteInt32(s, -1);
    WriteText(s, static_ && rare_ ? std::u16string_view(rare_->Hint) : std::u16string_view());
    const TGtWideStringList* texts = ColumnText();
    const int columns = texts != nullptr ? texts->Count() : 0;
    WriteInt32(s, columns);
    for (int i = 0; i < columns; ++i) WriteText(s, texts->Strings(i));

    // With styles off only this byte is written. With styles on, a second byte says whether
    // OnCellStyleSave wrote them, so the reader knows whether it can parse them itself.
    WriteByte(s, UseStyles() ? 1 : 0);
    if (UseStyles()) {
        const bool handler = static_cast<bool>(owner_->OnCellStyleSave);
        WriteByte(s, handler ? 1 : 0);
        if (static_) {
            // Each style goes either to the owner's save handler, which writes its own bytes, or
            // out as the fixed record plus font name.
            auto writeStyle = [&](TGtCellStyle* style) {
                if (handler)
                    owner_->OnCellStyleSave(this, &s, style);
                else
                    WriteStyleRecord(s, *style);
            };
            writeStyle(MainStyle());
            WriteInt32(s, StylesCount());
            for (int i = 0; i < StylesCount(); ++i) writeStyle(Styles(i));
        }
    }
    // The owner's item-save hook writes after the styles and before the child count. In the events
    // test, the hook's one byte per item lands here.
    owner_->DoItemSave(s, this);

    WriteInt32(s, ChildrenCount());
    // Children are written depth-first, each complete with its descendants before the next
    // sibling.
    for (int i = 0; i < ChildrenCount(); ++i) Children(i)->WriteRecord(s, depth + 1);
}

// Long: the record's fields in stream order, each stream version's layout read in place.
void TGtTreeItem::ReadRecord(runtime::TStream& s, int depth) {
    // Depth grows by one per nesting level, so deeply nested records fail with EReadError before
    // recursion exhausts the stack.
    if (depth > kMaxItemStreamDepth) throw runtime::EReadError("Item stream nesting too deep");
    // Example: a record beginning 01 00 00 00 'u' is unversioned, so version becomes 0 and the 1
    // is the text length. A record beginning with -13 takes its text length from the next int32.
    int32_t version = ReadInt32(s);
    int32_t textLength = version;
    if (version < 0)
        textLength = ReadInt32(s);
    else
        version = 0;
    // Only version -14 stores the main text in UTF-16; every older record holds ANSI text, which
    // is widened.
    const std::u16string text = version == kItemStreamVersion
                                    ? ReadWide(s, textLength)
                                    : runtime::AnsiToWide(ReadAnsi(s, textLength));
    // Without static_ the text is read and dropped, so the stream stays aligned.
    if (static_) static_->Text = text;

    // Flags from a stream never set the deleting or sorting marks, and the
    // tree's count of hidden items follows the Hidden flag.
    auto applyFlags = [&](uint32_t flags) {
        const bool wasHidden = Hidden();
        constexpr uint32_t kept = ifDeleting | ifSorting;
        // Example: if ifSorting is set on this item during the read, it stays set even when the
        // stream's flags lack it. An ifDeleting bit in the stream is never taken over.
        flags_ = (flags & ~kept) | (flags_ & kept);
        if (wasHidden != Hidden()) owner_->ChangeHiddenCount(Hidden() ? 1 : -1);
    };
    auto setFlag = [&](uint32_t flag, uint8_t byte) {
        // Single-flag updates from the older layouts go through applyFlags, so the hidden count
        // also follows their separate hidden bytes.
        applyFlags(byte != 0 ? flags_ | flag : flags_ & ~flag);
    };
    auto applyState = [&](const uint8_t* p) {
        // The bits of mask 0x6 are dropped from the stored state. An item that was selected is
        // deselected through SetSelected before selected_ is cleared.
        state_ = static_cast<uint16_t>((p[0] | p[1] << 8) & ~0x6);
        if (selected_) SetSelected(false);
        selected_ = false;
    };
    auto checkState = [](uint8_t b) {
        // Any byte above cbGrayed becomes cbUnchecked.
        return b <= cbGrayed ? static_cast<TCheckBoxState>(b) : cbUnchecked;
    };

    // Versions -11 to -14 share the 128-byte block. Only -13 and -14 read the overlays at 64 and
    // 66, so older records leave them as they were.
    if (version <= -11 && version >= kItemStreamVersion) {
        uint8_t b[kBlockSize];
        ReadExact(s, b, sizeof b);
        applyState(b);
        ImageIndex = GetInt32(b + 4);
        StateImageIndex = GetInt32(b + 8);
        ImageIndex2 = GetInt32(b + 12);
        StateImageIndex2 = GetInt32(b + 16);
        applyFlags(static_cast<uint32_t>(GetInt32(b + 20)));
        Color = static_cast<TGtColor>(GetInt32(b + 28));
        rowBkColor_ = static_cast<TGtColor>(GetInt32(b + 32));
        BkColor = static_cast<TGtColor>(GetInt32(b + 36));
        checkBoxState_ = checkState(b[40]);
        checkBoxType_ = b[41];
        BorderStyle = b[48];
        TextIndent = GetInt32(b + 52);
        StrikeLineColor = static_cast<TGtColor>(GetInt32(b + 56));
        Tag = GetInt32(b + 60);
        if (version <= -13) {
            Overlay1 = static_cast<int8_t>(b[64]);
            Overlay2 = static_cast<int8_t>(b[66]);
        }
    } else if (version == -10) {
        uint8_t b[48];
        ReadExact(s, b, sizeof b);
        applyState(b);
        ImageIndex = GetInt32(b + 4);
        StateImageIndex = GetInt32(b + 8);
        setFlag(ifForceButton, GetInt32(b + 12) != 0);
        Color = static_cast<TGtColor>(GetInt32(b + 16));
        rowBkColor_ = static_cast<TGtColor>(GetInt32(b + 20));
        BkColor = static_cast<TGtColor>(GetInt32(b + 24));
        setFlag(ifParentColors, b[28]);
        setFlag(ifParentStyle, b[29]);
        setFlag(ifCheckBoxEnabled, b[30]);
        checkBoxState_ = checkState(b[31]);
        setFlag(ifShowCheckBox, b[32]);
        checkBoxType_ = b[33];
        setFlag(ifEnabled, b[44]);
        setFlag(ifHidden, b[45]);
        setFlag(ifUseBkColor, ReadByte(s));
    } else if (version <= -7 && version >= -9) {
        uint8_t b[44];
        ReadExact(s, b, sizeof b);
        applyState(b);
        ImageIndex = GetInt32(b + 4);
        StateImageIndex = GetInt32(b + 8);
        setFlag(ifForceButton, GetInt32(b + 12) != 0);
        Color = static_cast<TGtColor>(GetInt32(b + 16));
        BkColor = static_cast<TGtColor>(GetInt32(b + 20));
        setFlag(ifParentColors, b[24]);
        setFlag(ifParentStyle, b[25]);
        setFlag(ifCheckBoxEnabled, b[26]);
        checkBoxState_ = checkState(b[27]);
        setFlag(ifShowCheckBox, b[28]);
        checkBoxType_ = b[29];
        ImageIndex2 = GetInt32(b + 32);
        StateImageIndex2 = GetInt32(b + 36);
        setFlag(ifEnabled, b[40]);
        setFlag(ifHidden, b[41]);
        setFlag(ifUseBkColor, ReadByte(s));
    } else if (version < kItemStreamVersion) {
        ReadFailed();  // a version newer than this reader knows
    }

    // In an unversioned record this int32 is already the column count, so no hint is read.
    int32_t columns = ReadInt32(s);
    if (columns == -1) {
        // A negative length leaves the hint as it was.
        std::u16string hint = static_ && rare_ ? rare_->Hint : std::u16string();
        // The hint is UTF-16 from version -12 on and ANSI before that.
        ReadOptional(s, hint, version <= -12);
        SetHint(hint);
        columns = ReadInt32(s);
    }
    // Each column takes at least its 4-byte length. So 0x40000000 columns would need 4 GiB and
    // fail here before any is read.
    if (columns < 0 || int64_t{columns} * 4 > Remaining(s)) ReadFailed();
    for (int32_t i = 0; i < columns; ++i) {
        const std::u16string column = ReadText(s, version == kItemStreamVersion);
        if (static_) static_->ColumnText.Add(column);
    }

    // Unversioned records carry no styles byte; version -1 and below do.
    if (version < 0) {
        const uint8_t stylesFlag = ReadByte(s);
        SetUseStyles(stylesFlag != 0);
        if (stylesFlag != 0) {
            // Version -1 has no handler byte and always holds plain style records.
            const bool handler = version < -1 && ReadByte(s) != 0;
            // A style with no place on the item (a null from MainStyle or AddStyle) is read into
            // scratch and discarded, so the stream position stays right.
            TGtCellStyle scratch;
            auto readStyle = [&](TGtCellStyle* style) {
                if (style == nullptr) style = &scratch;
                if (!handler)
                    ReadStyleRecord(s, *style);
                else if (owner_->OnCellStyleLoad)
                    owner_->OnCellStyleLoad(this, &s, style);
            };
            readStyle(MainStyle());
            const int32_t count = ReadInt32(s);
            // Records take 40 bytes or more; styles a missing handler wrote
            // take none here, so their count is bounded by the bytes left.
            const int64_t perStyle = !handler                  ? kStyleRecordSize + 4
                                     : owner_->OnCellStyleLoad ? 0
                                                               : 1;
            // Example: with plain records, 100 styles need at least 4000 bytes left. When a load
            // handler reads them, perStyle is 0 and kMaxStylesPerItem alone bounds the count.
            if (count < 0 || count > kMaxStylesPerItem || int64_t{count} * perStyle > Remaining(s))
                ReadFailed();
            for (int32_t i = 0; i < count; ++i) readStyle(AddStyle());
        }
    }
    // Matches DoItemSave in WriteRecord: after the styles, before the child count.
    owner_->DoItemLoad(s, this);

    const int32_t children = ReadInt32(s);
    // Each child record needs kMinItemRecordBytes, so a count of 0x7FFFFFFF fails before any child
    // is added.
    if (children < 0 || int64_t{children} * kMinItemRecordBytes > Remaining(s)) ReadFailed();
    // The child joins the tree before its record is read. A child whose read fails therefore stays
    // with its defaults, and the missing-second-child test keeps two items.
    for (int32_t i = 0; i < children; ++i) items_->AddItem(this)->ReadRecord(s, depth + 1);
}

}  // namespace controls::tree
