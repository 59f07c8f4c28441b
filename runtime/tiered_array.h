#pragma once

// An array that takes insertions and deletions anywhere in about the square
// root of its length: the elements stand in blocks of equal size, every
// block full but the last, so element i is found at once (block i / size,
// place i % size); an insertion moves elements within one block and hands
// one element on from each later block to the next, instead of moving every
// later element as a plain array does. The block size follows the length,
// so that blocks and block size stay about equal.
//
// For lists whose order is their contents (a sorted string list): a run of
// insertions at scattered places costs n times the square root of n, not n
// squared. Each block is a ring of fixed room, so handing elements on
// allocates nothing.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace runtime {

template <class T>
class TTieredArray {
  public:
    [[nodiscard]] size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }

    T& operator[](size_t index) { return blocks_[index >> shift_].At(index & Mask(), Mask()); }
    const T& operator[](size_t index) const {
        return blocks_[index >> shift_].At(index & Mask(), Mask());
    }

    // Inserts before position `index` (0..size()).
    void insert(size_t index, T value) {
        if (size_ == blocks_.size() << shift_) {
            if (blocks_.size() >= kBlocksPerSize << shift_) Regroup(shift_ + 1);
            blocks_.emplace_back(size_t{1} << shift_);
        }
        const size_t mask = Mask();
        const size_t block = index >> shift_;
        for (size_t k = blocks_.size() - 1; k > block; --k)
            blocks_[k].PushFront(blocks_[k - 1].PopBack(mask), mask);
        blocks_[block].Insert(index & mask, std::move(value), mask);
        ++size_;
    }

    // Removes the element at `index` (0..size()-1).
    void erase(size_t index) {
        const size_t mask = Mask();
        const size_t block = index >> shift_;
        blocks_[block].Erase(index & mask, mask);
        for (size_t k = block + 1; k < blocks_.size(); ++k)
            blocks_[k - 1].PushBack(blocks_[k].PopFront(mask), mask);
        if (blocks_.back().count == 0) blocks_.pop_back();
        --size_;
        if (shift_ > kMinShift && blocks_.size() * kShrinkBelow < (size_t{1} << shift_))
            Regroup(shift_ - 1);
    }

    void clear() {
        std::vector<Block>().swap(blocks_);
        size_ = 0;
        shift_ = kMinShift;
    }

  private:
    // A ring of mask + 1 places: `count` elements from `head` on.
    struct Block {
        explicit Block(size_t room) : slots(std::make_unique<T[]>(room)) {}

        T& At(size_t place, size_t mask) const { return slots[(head + place) & mask]; }

        void PushFront(T value, size_t mask) {
            head = (head - 1) & mask;
            slots[head] = std::move(value);
            ++count;
        }
        void PushBack(T value, size_t mask) {
            At(count, mask) = std::move(value);
            ++count;
        }
        T PopFront(size_t mask) {
            T value = std::move(slots[head]);
            slots[head] = T();
            head = (head + 1) & mask;
            --count;
            return value;
        }
        T PopBack(size_t mask) {
            T& last = At(count - 1, mask);
            T value = std::move(last);
            last = T();
            --count;
            return value;
        }
        // Moves the shorter side of `place` by one.
        void Insert(size_t place, T value, size_t mask) {
            if (place < count / 2) {
                head = (head - 1) & mask;
                for (size_t k = 0; k < place; ++k) At(k, mask) = std::move(At(k + 1, mask));
            } else {
                for (size_t k = count; k > place; --k) At(k, mask) = std::move(At(k - 1, mask));
            }
            At(place, mask) = std::move(value);
            ++count;
        }
        void Erase(size_t place, size_t mask) {
            if (place < count / 2) {
                for (size_t k = place; k > 0; --k) At(k, mask) = std::move(At(k - 1, mask));
                At(0, mask) = T();
                head = (head + 1) & mask;
            } else {
                for (size_t k = place; k + 1 < count; ++k) At(k, mask) = std::move(At(k + 1, mask));
                At(count - 1, mask) = T();
            }
            --count;
        }

        std::unique_ptr<T[]> slots;
        size_t head = 0;
        size_t count = 0;
    };

    // Blocks of 16 elements at least. They double once there are
    // kBlocksPerSize times as many blocks as a block holds, and halve once
    // there are kShrinkBelow times fewer: far enough apart that a list
    // going up and down across one size is not laid out again each time.
    static constexpr size_t kMinShift = 4;
    static constexpr size_t kBlocksPerSize = 2;
    static constexpr size_t kShrinkBelow = 8;

    [[nodiscard]] size_t Mask() const { return (size_t{1} << shift_) - 1; }

    // Lays the elements out again in blocks of 1 << shift elements.
    void Regroup(size_t shift) {
        const size_t room = size_t{1} << shift;
        std::vector<Block> regrouped;
        regrouped.reserve((size_ + room - 1) / room);
        for (size_t i = 0; i < size_; ++i) {
            if (regrouped.empty() || regrouped.back().count == room) regrouped.emplace_back(room);
            regrouped.back().PushBack(std::move((*this)[i]), room - 1);
        }
        blocks_ = std::move(regrouped);
        shift_ = shift;
    }

    std::vector<Block> blocks_;
    size_t size_ = 0;
    size_t shift_ = kMinShift;
};

}  // namespace runtime
