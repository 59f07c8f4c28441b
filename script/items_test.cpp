#include "script/items.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace script {
namespace {

struct Counted {
    explicit Counted(int v, std::vector<int>& freed) : value(v), freed_(freed) {}
    ~Counted() { freed_.push_back(value); }
    int value;

  private:
    std::vector<int>& freed_;
};

std::string Contents(const TscShortItemList<Counted>& list) {
    std::string text;
    for (const auto& item : list) text += std::to_string(item->value) + " ";
    EXPECT_EQ(static_cast<int>(list.end() - list.begin()), list.Count());
    EXPECT_EQ(list.Empty(), list.Count() == 0);
    if (!list.Empty()) {
        EXPECT_EQ(list.Last(), list.Items(list.Count() - 1));
    }
    return text;
}

// A short list holds its one item in place and every item in its array once
// it has more: adding, reserving, removing, swapping and clearing keep the
// order and free each item once, first to last.
TEST(ItemsTest, ShortListsKeepTheirItemsInOrder) {
    std::vector<int> freed;
    {
        TscShortItemList<Counted> list;
        EXPECT_EQ(Contents(list), "");
        list.Add(std::make_unique<Counted>(1, freed));
        EXPECT_EQ(Contents(list), "1 ");
        list.Reserve(3);  // the one item moves into the array
        EXPECT_EQ(Contents(list), "1 ");
        list.Add(std::make_unique<Counted>(2, freed));
        list.Add(std::make_unique<Counted>(3, freed));
        EXPECT_EQ(Contents(list), "1 2 3 ");
        std::unique_ptr<Counted> middle = list.Remove(1);
        EXPECT_EQ(middle->value, 2);
        EXPECT_EQ(Contents(list), "1 3 ");
        (void)list.Remove(1);
        (void)list.Remove(0);
        EXPECT_EQ(Contents(list), "");
        list.Add(std::make_unique<Counted>(4, freed));
        EXPECT_EQ(Contents(list), "4 ");

        TscShortItemList<Counted> other;
        other.Add(std::make_unique<Counted>(5, freed));
        other.Add(std::make_unique<Counted>(6, freed));
        list.Swap(other);
        EXPECT_EQ(Contents(list), "5 6 ");
        EXPECT_EQ(Contents(other), "4 ");
        std::unique_ptr<Counted> only = other.Remove(0);
        EXPECT_EQ(only->value, 4);
        EXPECT_EQ(Contents(other), "");
        EXPECT_EQ(freed, (std::vector<int>{3, 1}));  // 2 and 4 were taken out
        freed.clear();
        list.Clear();
        EXPECT_EQ(freed, (std::vector<int>{5, 6}));
        EXPECT_EQ(Contents(list), "");
        list.Add(std::make_unique<Counted>(7, freed));
        freed.clear();
    }
    EXPECT_EQ(freed, (std::vector<int>{4, 2, 7}));
}

}  // namespace
}  // namespace script
