#pragma once

// What the module's C++ library (libc++ 14) lacks of C++20 and the rooms use; included before
// every source of the module.

#include <memory>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
namespace std {
template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t n)
{
    return unique_ptr<T>(new remove_extent_t<T>[n]);
}
template <class T>
requires(!is_array_v<T>) unique_ptr<T> make_unique_for_overwrite()
{
    return unique_ptr<T>(new T);
}
}  // namespace std
#endif
