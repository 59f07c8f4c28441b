#include "runtime/tiered_array.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace runtime {
namespace {

// Insertions and deletions at random places, across the sizes where the
// blocks grow and shrink, against a plain array.
TEST(TieredArrayTest, KeepsTheOrderOfAPlainArray) {
    std::mt19937 random(7);
    TTieredArray<std::string> tiered;
    std::vector<std::string> plain;
    const auto check = [&] {
        ASSERT_EQ(tiered.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(tiered[i], plain[i]) << i;
    };
    // Up to 5,000 elements, then down to none, twice.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 5000; ++i) {
            const size_t at = random() % (plain.size() + 1);
            const std::string value = std::to_string(i) + std::string(i % 20, 'x');
            tiered.insert(at, value);
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), value);
            // A few deletions on the way up.
            if (i % 7 == 3) {
                const size_t gone = random() % plain.size();
                tiered.erase(gone);
                plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(gone));
            }
            if (i % 997 == 0) check();
        }
        check();
        while (!plain.empty()) {
            const size_t gone = random() % plain.size();
            tiered.erase(gone);
            plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(gone));
            if (plain.size() % 499 == 0) check();
        }
        EXPECT_TRUE(tiered.empty());
    }
    tiered.insert(0, "a");
    tiered.insert(1, "b");
    tiered.clear();
    EXPECT_TRUE(tiered.empty());
    tiered.insert(0, "c");
    EXPECT_EQ(tiered[0], "c");
}

// An element that counts the moves made of it: the work of an insertion.
struct Counted {
    static inline size_t moves = 0;
    int value = 0;
    Counted() = default;
    explicit Counted(int v) : value(v) {}
    Counted(Counted&& other) noexcept : value(other.value) { ++moves; }
    Counted& operator=(Counted&& other) noexcept {
        value = other.value;
        ++moves;
        return *this;
    }
};

// Moves made by `count` insertions at random places.
template <class Insert>
size_t MovesOfInsertions(int count, Insert insert) {
    std::mt19937 random(11);
    Counted::moves = 0;
    for (int i = 0; i < count; ++i) insert(static_cast<size_t>(random()) % (i + 1), Counted(i));
    return Counted::moves;
}

// A run of insertions at scattered places: 8 times as many cost about 8
// times the square root of 8 (23) times the moves, where a plain array's
// cost 64 times. The plain array shows that the count tells them apart.
TEST(TieredArrayTest, InsertionsAtScatteredPlacesAreNotQuadratic) {
    constexpr int kBase = 1000;
    constexpr size_t kAllowedGrowth = 32;
    const auto tiered = [](int count) {
        TTieredArray<Counted> array;
        return MovesOfInsertions(
            count, [&](size_t at, Counted value) { array.insert(at, std::move(value)); });
    };
    const auto plain = [](int count) {
        std::vector<Counted> array;
        array.reserve(static_cast<size_t>(count));
        return MovesOfInsertions(count, [&](size_t at, Counted value) {
            array.insert(array.begin() + static_cast<std::ptrdiff_t>(at), std::move(value));
        });
    };
    const size_t tieredBase = tiered(kBase);
    const size_t tieredLarge = tiered(8 * kBase);
    EXPECT_LT(tieredLarge, kAllowedGrowth * tieredBase) << tieredBase << " " << tieredLarge;
    const size_t plainBase = plain(kBase);
    const size_t plainLarge = plain(8 * kBase);
    EXPECT_GT(plainLarge, kAllowedGrowth * plainBase) << plainBase << " " << plainLarge;
}

}  // namespace
}  // namespace runtime
