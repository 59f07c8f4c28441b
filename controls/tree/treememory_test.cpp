// What a tree's rows and its sorts take, counted: the blocks and bytes a
// fill of rows holds and the bytes a sort by text allocates. Every block and
// byte a row holds is memory a large fill touches for the first time, which
// is most of what such a fill costs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/tree/treeitem.h"
#include "controls/tree/treeitems.h"
#include "controls/tree/treemodel.h"
#include "controls/tree/widestrings.h"
#include "runtime/strings.h"
#include "tests/support/allocation_count.h"

namespace controls::tree {
namespace {

constexpr int kRows = 2000;
// What the tree's list of all items and its root's list of children take
// as they grow: a block each time their slots double.
constexpr size_t kGrowthBlocks = 64;

std::u16string RowText(int i) {
    return u"keyword row " + runtime::Utf8ToWide(std::to_string(i));
}

// A fill of rows of texts holds the item and one record of its texts, with
// a main text of a keyword's length inside it, and one block of slots for
// its column texts when it has any, short ones inside their slots; nothing
// of what only some rows have (a hint, cell styles, the application's
// interface reference), no block per text and no font of its own.
TEST(GtTreeMemory, AFillHoldsARowsItemAndTextsAlone) {
    struct Case {
        int columns;
        size_t blocks;  // made a row
        int64_t bytes;  // held a row, at most
    };
    const Case cases[] = {
        {0, 2, 368},
        {2, 3, 400},
        // The slots come two first: a third text moves them once.
        {3, 4, 432},
    };
    std::vector<std::u16string> texts;
    for (int i = 0; i < kRows; ++i) texts.push_back(RowText(i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        TGtTreeModel tree;
        size_t blocks = 0;
        int64_t held = 0;
        {
            serplow::testing::TAllocationCount count;
            tree.Items().BeginUpdate();
            for (const std::u16string& text : texts) {
                TGtTreeItem* item = tree.Items().Add(nullptr, text);
                for (int column = 0; column < c.columns; ++column) item->ColumnText()->Add(u"42");
            }
            tree.Items().EndUpdate();
            blocks = count.Blocks();
            held = count.Held();
        }
        ASSERT_EQ(tree.Items().Count(), kRows);
        EXPECT_EQ(tree.Items().Item(kRows - 1)->Text(), texts.back());
        EXPECT_LE(blocks, c.blocks * kRows + kGrowthBlocks);
        EXPECT_LE(held, c.bytes * kRows);
    }
}

// A sort by text copies the texts side by side and takes a key of 16 bytes
// a row beside them, which it leaves unset until it writes each one.
TEST(GtTreeMemory, ASortByTextTakesSixteenBytesAKeyBesideItsTexts) {
    TGtTreeModel tree;
    tree.SetSortType(stText);
    size_t units = 0;
    tree.Items().BeginUpdate();
    for (int i = kRows - 1; i >= 0; --i) {
        const std::u16string text = RowText(i);
        units += text.size();
        tree.Items().Add(nullptr, text);
    }
    tree.Items().EndUpdate();
    size_t bytes = 0;
    {
        serplow::testing::TAllocationCount count;
        tree.Sort(false);
        bytes = count.Bytes();
    }
    EXPECT_EQ(tree.Items().Item(0)->Text(), RowText(0));
    EXPECT_EQ(tree.Items().Item(1)->Text(), RowText(1));
    // The texts' copy comes in blocks of 32,768 units.
    constexpr size_t kTextBlock = 32768 * sizeof(char16_t);
    const size_t copies = (units * sizeof(char16_t) / kTextBlock + 1) * kTextBlock;
    EXPECT_LE(bytes, copies + 16 * size_t{kRows} + 1024);
}

}  // namespace
}  // namespace controls::tree
