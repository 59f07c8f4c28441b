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
// squared.

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace runtime {

template <class T>
class TTieredArray {
  public:
    [[nodiscard]] size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }

    T& operator[](size_t index) { return blocks_[index >> shift_][index & Mask()]; }
    const T& operator[](size_t index) const { return blocks_[index >> shift_][index & Mask()]; }

    // Inserts before position `index` (0..size()).
    void insert(size_t index, T value) {
        if (size_ == blocks_.size() << shift_) {
            if (blocks_.size() >= kBlocksPerSize << shift_) Regroup(shift_ + 1);
            blocks_.emplace_back();
        }
        const size_t block = index >> shift_;
        for (size_t k = blocks_.size() - 1; k > block; --k) {
            blocks_[k].push_front(std::move(blocks_[k - 1].back()));
            blocks_[k - 1].pop_back();
        }
        Block& target = blocks_[block];
        target.insert(target.begin() + static_cast<std::ptrdiff_t>(index & Mask()),
                      std::move(value));
        ++size_;
    }

    // Removes the element at `index` (0..size()-1).
    void erase(size_t index) {
        const size_t block = index >> shift_;
        blocks_[block].erase(blocks_[block].begin() + static_cast<std::ptrdiff_t>(index & Mask()));
        for (size_t k = block + 1; k < blocks_.size(); ++k) {
            blocks_[k - 1].push_back(std::move(blocks_[k].front()));
            blocks_[k].pop_front();
        }
        if (blocks_.back().empty()) blocks_.pop_back();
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
    using Block = std::deque<T>;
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
        const size_t blockSize = size_t{1} << shift;
        std::vector<Block> regrouped;
        regrouped.reserve((size_ + blockSize - 1) / blockSize);
        for (Block& block : blocks_) {
            for (T& element : block) {
                if (regrouped.empty() || regrouped.back().size() == blockSize)
                    regrouped.emplace_back();
                regrouped.back().push_back(std::move(element));
            }
            Block().swap(block);
        }
        blocks_ = std::move(regrouped);
        shift_ = shift;
    }

    std::vector<Block> blocks_;
    size_t size_ = 0;
    size_t shift_ = kMinShift;
};

}  // namespace runtime
