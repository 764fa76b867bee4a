#pragma once

// Deleter for std::unique_ptr over a C library object: `Free` is the library's own release
// function (`git_reference_free`, `ts_tree_delete`, ...). Each module names its owning types
// in its `detail/handles.h`.
namespace nubex {

template <auto Free> struct CDeleter {
    template <typename T> void operator()(T* p) const noexcept { Free(p); }
};

} // namespace nubex
