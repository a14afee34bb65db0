// Large tables whose all-zero bytes are their empty state, made from fresh zeroed memory: the
// pages of entries never used are never touched, so a program that runs a few statements pays
// nothing for the room the tables keep for big ones.
#pragma once
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace basic {

template <class T>
std::shared_ptr<T> make_zeroed_table() {
    static_assert(std::is_trivially_destructible_v<T> && std::is_aggregate_v<T>);
    void* p = std::calloc(1, sizeof(T));
    if (!p) throw std::bad_alloc();
    return std::shared_ptr<T>(static_cast<T*>(p), [](T* t) { std::free(t); });
}

} // namespace basic
