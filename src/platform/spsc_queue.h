// A fixed-size queue with one writer thread and one reader thread and no locks: the writer
// owns `tail`, the reader owns `head`, and each publishes its index with release order.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

namespace basic {

template <typename T, size_t Capacity>
class SpscQueue {
    static_assert((Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    bool push(const T& value) {
        size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == Capacity) return false;
        slots_[tail & (Capacity - 1)] = value;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    const T* front() const {
        size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return nullptr;
        return &slots_[head & (Capacity - 1)];
    }

    std::optional<T> pop() {
        const T* first = front();
        if (!first) return std::nullopt;
        T value = *first;
        head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        return value;
    }

    bool empty() const {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

private:
    std::array<T, Capacity> slots_{};
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
};

} // namespace basic
