/*
 * Checks the item stream byte for byte against records built by hand with little-endian helpers,
 * then loads each one back. Save and Load go through a memory stream, and RootRecord supplies the
 * root that every hand-built stream starts with. The tests cover exact -14 output and its round
 * trip, the item-save and item-load events, and the bounded pieces of the buffered writer. They
 * also cover each older layout the reader accepts, and damaged streams that must end in EReadError
 * with a known number of items kept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/tree/cellstyle.h"
#include "controls/tree/treeitems.h"
#include "controls/tree/treemodel.h"
#include "runtime/exceptions.h"
#include "runtime/streams.h"

namespace controls::tree {
namespace {

// Little-endian byte building.
struct Bytes {
    // The bytes built so far, in call order.
    std::string b;
    // Low byte first: -14 becomes F2 FF FF FF.
    Bytes& i32(int32_t v) {
        for (int i = 0; i < 4; ++i) b += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
        return *this;
    }
    Bytes& u8(uint8_t v) {
        b += static_cast<char>(v);
        return *this;
    }
    Bytes& raw(const std::string& s) {
        b += s;
        return *this;
    }
    Bytes& wide(std::u16string_view s) {
        i32(static_cast<int32_t>(s.size()));
        for (char16_t c : s) b += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        return *this;
    }
    // The same int32 prefix followed by the bytes as given; used for older texts and for font
    // names.
    Bytes& ansi(std::string_view s) {
        i32(static_cast<int32_t>(s.size()));
        b += s;
        return *this;
    }
};

// A property block from {offset, size, value} rows; everything else zero.
struct Field {
    // The low size bytes of value are stored little-endian at offset; -1 with size 1 gives FF.
    int offset, size;
    int64_t value;
};
std::string Block(int size, std::initializer_list<Field> fields) {
    std::string block(static_cast<size_t>(size), '\0');
    for (const Field& f : fields)
        for (int i = 0; i < f.size; ++i)
            block[static_cast<size_t>(f.offset + i)] =
                static_cast<char>(static_cast<uint64_t>(f.value) >> (8 * i));
    return block;
}

// The block of an item with default fields and the given state word.
std::string DefaultBlock(uint16_t state) {
    // Image indexes -1 at 4-19, the flags word a fresh item writes at 20, and overlays 0xFF at 64
    // and 66, which read back as -1.
    return Block(128, {{0, 2, state},
                       {4, 4, -1},
                       {8, 4, -1},
                       {12, 4, -1},
                       {16, 4, -1},
                       {20, 4, 0x128783},
                       {64, 1, -1},
                       {66, 1, -1}});
}

std::string Save(TGtTreeModel& tree) {
    runtime::TMemoryStream s;
    tree.Items().SaveToStream(s);
    // Copies Size bytes from the start of the memory, so the whole stream is taken whatever the
    // position.
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

void Load(TGtTreeModel& tree, const std::string& bytes) {
    runtime::TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end; rewinding lets LoadFromStream start at the first
    // byte.
    s.SetPosition(0);
    tree.Items().LoadFromStream(s);
}

// The root's record of a stream whose children follow.
Bytes RootRecord(int32_t children) {
    Bytes r;
    r.i32(-14).wide(u"").raw(DefaultBlock(0x80)).i32(-1).wide(u"").i32(0).u8(0).i32(children);
    return r;
}

TEST(ItemStream, EmptyTreeWritesTheRootRecordOnly) {
    TGtTreeModel tree;
    // With no items the root's child count is 0 and nothing follows it.
    EXPECT_EQ(Save(tree), RootRecord(0).b);
}

TEST(ItemStream, ItemRecordsAreByteExact) {
    TGtTreeModel tree;
    TGtTreeItem* a = tree.Items().Add(nullptr, u"A\u0410");
    a->SetHint(u"h\u0411");
    a->ColumnText()->Add(u"c\u0412");
    a->Tag = 77;
    a->Overlay2 = 3;
    a->SetCheckBoxState(cbGrayed);
    a->SetState(kStateBold, true);
    a->SetUseStyles(true);
    TGtCellStyle* style = a->AddStyle();
    style->TextColor = 0x0000FF;
    style->FontName = "Arial";
    tree.SetItemFocused(a);
    a->SetSelected(true);

    Bytes expected = RootRecord(1);
    expected.i32(-14).wide(u"A\u0410");
    // Offset 40 holds the check box state, 2 for the grayed state set above; 60 holds the Tag and
    // 66 Overlay2.
    expected.raw(Block(128, {{0, 2, 0x20},  // bold; focus and selection are not written
                             {4, 4, -1},
                             {8, 4, -1},
                             {12, 4, -1},
                             {16, 4, -1},
                             {20, 4, 0x128783 | 0x1000},
                             {40, 1, 2},
                             {60, 4, 77},
                             {64, 1, -1},
                             {66, 1, 3}}));
    expected.i32(-1).wide(u"h\u0411").i32(1).wide(u"c\u0412");
    // Both styles carry text flags 0x8824, owner props 1 and font size 8. The added style also has
    // TextColor 0xFF at offset 8 and its own font name.
    const std::string mainStyle = Block(36, {{12, 4, 0x8824}, {22, 1, 1}, {24, 4, 8}});
    const std::string extraStyle =
        Block(36, {{8, 4, 0xFF}, {12, 4, 0x8824}, {22, 1, 1}, {24, 4, 8}});
    // Styles byte 1, then handler byte 0 because no OnCellStyleSave is set. Then come the main
    // style with the default font name, a count of 1 and the added style.
    expected.u8(1).u8(0).raw(mainStyle).ansi("MS Sans Serif").i32(1).raw(extraStyle).ansi("Arial");
    // The item's child count.
    expected.i32(0);
    EXPECT_EQ(Save(tree), expected.b);

    // And back: every field, neither focused nor selected.
    TGtTreeModel back;
    Load(back, expected.b);
    ASSERT_EQ(back.Items().Count(), 1);
    TGtTreeItem* b = back.Items().Item(0);
    EXPECT_EQ(b->Text(), u"A\u0410");
    EXPECT_EQ(b->Hint(), u"h\u0411");
    EXPECT_EQ(b->ColumnText()->Strings(0), u"c\u0412");
    EXPECT_EQ(b->Tag, 77);
    // Overlay1 was written as 0xFF and comes back through int8_t as -1.
    EXPECT_EQ(b->Overlay1, -1);
    EXPECT_EQ(b->Overlay2, 3);
    EXPECT_EQ(b->CheckBoxState(), cbGrayed);
    EXPECT_TRUE(b->GetState(kStateBold));
    EXPECT_FALSE(b->Focused());
    EXPECT_FALSE(b->Selected());
    ASSERT_EQ(b->StylesCount(), 1);
    EXPECT_EQ(b->Styles(0)->TextColor, 0xFFu);
    EXPECT_EQ(b->Styles(0)->FontName, "Arial");
    // Saving the loaded tree gives the same bytes, so nothing is lost or added on the way.
    EXPECT_EQ(Save(back), expected.b);
}

TEST(ItemStream, EventsWriteAndReadApplicationData) {
    TGtTreeModel tree;
    tree.Items().Add(nullptr, u"x");
    // Each save writes one marker byte: 0xAA for the root, 0xBB for the item.
    tree.OnItemSave = [](runtime::TObject*, runtime::TStream* s, TGtTreeItem* item) {
        const uint8_t marker = item->IsRoot() ? 0xAA : 0xBB;
        s->WriteBuffer(&marker, 1);
    };
    const std::string bytes = Save(tree);
    TGtTreeModel back;
    std::string seen;
    // The load handler must consume exactly the byte the save handler wrote; otherwise the child
    // count that follows would be misread.
    back.OnItemLoad = [&](runtime::TObject*, runtime::TStream* s, TGtTreeItem*) {
        uint8_t marker;
        s->ReadBuffer(&marker, 1);
        seen += static_cast<char>(marker);
    };
    Load(back, bytes);
    // Root first, then its child: the order of the records.
    EXPECT_EQ(seen, "\xAA\xBB");
    EXPECT_EQ(back.Items().Item(0)->Text(), u"x");
}

// A destination that keeps the bytes and counts how it is written to.
struct TCountingStream final : runtime::TStream {
    std::string bytes;
    int64_t writes = 0;
    int64_t largestWrite = 0;
    // Reads return no data; the writer under test only writes.
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override {
        ++writes;
        largestWrite = std::max(largestWrite, count);
        bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
        return count;
    }
    // Seek returns the number of bytes received whatever is asked, so Position reports what has
    // really reached the destination.
    int64_t Seek(int64_t, uint16_t) override { return static_cast<int64_t>(bytes.size()); }
};

// Streaming out 8 times the items makes about 8 times the calls into the
// destination, each of a bounded size, and the same bytes as a memory
// stream receives; a handler sees every earlier byte in the destination.
TEST(ItemStream, WritesGrowWithTheItemsInBoundedPieces) {
    struct Written {
        size_t bytes;
        int64_t writes, largestWrite;
    };
    // Item texts run from 5 to 11 characters, and the memory-stream save is the reference for the
    // bytes.
    auto streamed = [](int items, std::vector<int64_t>* handlerPositions) {
        TGtTreeModel tree;
        tree.Items().BeginUpdate();
        for (int i = 0; i < items; ++i)
            tree.Items().Add(nullptr, u"item " + std::u16string(i % 7, u'x'));
        tree.Items().EndUpdate();
        const std::string expected = Save(tree);
        TCountingStream out;
        if (handlerPositions != nullptr)
            tree.OnItemSave = [&](runtime::TObject*, runtime::TStream* s, TGtTreeItem*) {
                handlerPositions->push_back(s->Position());
                EXPECT_EQ(static_cast<int64_t>(out.bytes.size()), handlerPositions->back());
            };
        tree.Items().SaveToStream(out);
        if (handlerPositions == nullptr) {
            EXPECT_EQ(out.bytes, expected) << items << " items";
        }
        return Written{out.bytes.size(), out.writes, out.largestWrite};
    };
    const Written small = streamed(2000, nullptr);
    const Written large = streamed(16000, nullptr);
    // 16000 items is 8 times 2000. Bytes must grow more than 7 times and calls at most 8 times
    // plus one, with fewer than 160 calls in all and none above the 64 KiB piece size.
    EXPECT_GT(large.bytes, 7 * small.bytes);
    EXPECT_LE(large.writes, 8 * small.writes + 1);
    // Far fewer calls than items: the records go in pieces.
    EXPECT_LT(large.writes, 16000 / 100);
    EXPECT_LE(large.largestWrite, 64 * 1024);

    std::vector<int64_t> positions;
    streamed(3, &positions);
    ASSERT_EQ(positions.size(), 4u);  // the root and three items
    // The first item's hook runs after its own record, which follows the root's hook.
    EXPECT_GT(positions[1], positions[0]);
}

TEST(ItemStream, OlderVersionsAreRead) {
    struct Case {
        const char* name;
        // Each case names its version and the values loading it must produce.
        std::string record;  // one top-level item, without children
        std::u16string text, hint;
        int32_t image2, overlay1;
        TGtColor bk, rowBk;
        bool hidden, useBk, checkBox;
    };
    // Every case record ends with a zero child count.
    const std::string tail = Bytes().i32(0).b;  // no children
    // The -12 case sets byte 64 to 7, yet Overlay1 must stay -1 because only -13 and newer read
    // overlays. The -1 and unversioned cases carry no block, so ImageIndex2 keeps -1 and
    // UseBkColor keeps its fresh-item value.
    const Case cases[] = {
        {"-13",
         Bytes().i32(-13)
                 .ansi("caf\xE9")
                 .raw(Block(128, {{12, 4, 5},
                                  {36, 4, 9},
                                  {32, 4, 8},
                                  {20, 4, 0x4000},
                                  {64, 1, 2},
                                  {66, 1, -1}}))
                 .i32(-1)
                 .wide(u"\u0416")
                 .i32(0)
                 .u8(0)
                 .b +
             tail,
         u"caf\u00E9", u"\u0416", 5, 2, 9, 8, true, false, false},
        {"-12",
         Bytes().i32(-12)
                 .ansi("t")
                 .raw(Block(128, {{64, 1, 7}}))
                 .i32(-1)
                 .wide(u"w")
                 .i32(0)
                 .u8(0)
                 .b +
             tail,
         u"t", u"w", 0, -1, 0, 0, false, false, false},
        {"-11",
         Bytes().i32(-11).ansi("t").raw(Block(128, {})).i32(-1).ansi("n\xE9").i32(0).u8(0).b + tail,
         u"t", u"n\u00E9", 0, -1, 0, 0, false, false, false},
        {"-10",
         Bytes().i32(-10)
                 .ansi("t")
                 .raw(Block(48, {{20, 4, 8}, {24, 4, 9}, {32, 1, 1}, {45, 1, 1}}))
                 .u8(1)
                 .i32(0)
                 .u8(0)
                 .b +
             tail,
         u"t", u"", -1, -1, 9, 8, true, true, true},
        {"-9",
         Bytes().i32(-9)
                 .ansi("t")
                 .raw(Block(44, {{20, 4, 9}, {28, 1, 1}, {32, 4, 6}}))
                 .u8(0)
                 .i32(0)
                 .u8(0)
                 .b +
             tail,
         u"t", u"", 6, -1, 9, 0, false, false, true},
        {"-1", Bytes().i32(-1).ansi("t").i32(-1).ansi("h").i32(0).u8(0).b + tail, u"t", u"h", -1,
         -1, 0, 0, false, true, false},
        {"unversioned", Bytes().i32(1).raw("u").i32(0).b + tail, u"u", u"", -1, -1, 0, 0, false,
         true, false},
    };
    for (const Case& c : cases) {
        TGtTreeModel tree;
        // Each record becomes the only child of a -14 root.
        Load(tree, RootRecord(1).b + c.record);
        ASSERT_EQ(tree.Items().Count(), 1) << c.name;
        TGtTreeItem* item = tree.Items().Item(0);
        EXPECT_EQ(item->Text(), c.text) << c.name;
        EXPECT_EQ(item->Hint(), c.hint) << c.name;
        EXPECT_EQ(item->ImageIndex2, c.image2) << c.name;
        EXPECT_EQ(item->Overlay1, c.overlay1) << c.name;
        EXPECT_EQ(item->BkColor, c.bk) << c.name;
        EXPECT_EQ(item->RowBkColor(), c.rowBk) << c.name;
        EXPECT_EQ(item->Hidden(), c.hidden) << c.name;
        EXPECT_EQ(item->HasFlag(ifUseBkColor), c.useBk) << c.name;
        EXPECT_EQ(item->ShowCheckBox(), c.checkBox) << c.name;
        // The tree's hidden count must follow the loaded Hidden flag.
        EXPECT_EQ(tree.HiddenCount(), c.hidden ? 1 : 0) << c.name;
    }
}

TEST(ItemStream, DamagedStreamsFailCleanly) {
    // A complete -14 item without children, used as the first of two promised children.
    const std::string item =
        Bytes().i32(-14).wide(u"ok").raw(DefaultBlock(0)).i32(-1).wide(u"").i32(0).u8(0).i32(0).b;
    struct Case {
        const char* name;
        std::string bytes;
        int itemsKept;
    };
    // The truncated root stops at 40 bytes, inside its block. The huge child count fails the byte
    // bound before any item is added, and the huge column count is read as a count because it is
    // not -1.
    const Case cases[] = {
        {"truncated root", RootRecord(0).b.substr(0, 40), 0},
        {"negative text length", Bytes().i32(-14).i32(-5).b, 0},
        {"huge text length", Bytes().i32(-14).i32(0x7FFFFFFF).b, 0},
        {"huge child count", RootRecord(0x7FFFFFFF).b, 0},
        {"negative child count", RootRecord(-1).b, 0},
        // The item being read when the stream ended stays, with its defaults.
        {"second child missing", RootRecord(2).b + item, 2},
        {"huge column count", Bytes().i32(-14).wide(u"").raw(DefaultBlock(0)).i32(0x40000000).b, 0},
        {"unknown newer version", Bytes().i32(-15).i32(0).b, 0},
    };
    for (const Case& c : cases) {
        TGtTreeModel tree;
        EXPECT_THROW(Load(tree, c.bytes), runtime::EReadError) << c.name;
        EXPECT_EQ(tree.Items().Count(), c.itemsKept) << c.name;
    }
    // A negative hint length leaves the hint alone and reading goes on.
    TGtTreeModel tree;
    // With hint length -7 nothing is read for the hint; then follow 0 columns, styles off and 0
    // children.
    Load(tree,
         RootRecord(1).b +
             Bytes().i32(-13).ansi("t").raw(Block(128, {})).i32(-1).i32(-7).i32(0).u8(0).i32(0).b);
    EXPECT_EQ(tree.Items().Item(0)->Text(), u"t");

    // Nesting deeper than the reader allows fails instead of exhausting the stack.
    std::string deep;
    // Each level is a 13-byte unversioned record: text length 1, "d", no columns and one child.
    for (int i = 0; i < 400; ++i) deep += Bytes().i32(1).raw("d").i32(0).i32(1).b;
    TGtTreeModel nested;
    EXPECT_THROW(Load(nested, RootRecord(1).b + deep), runtime::EReadError);
}

}  // namespace
}  // namespace controls::tree
