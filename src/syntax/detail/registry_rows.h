#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct TSLanguage;

namespace nubex::syntax::detail {

// What a registry row's configuration is built from.
struct RowSource {
    std::string_view config_name;
    const TSLanguage* (*grammar)() = nullptr; // null: no grammar is built into this program
    std::string highlights;
    std::string injections;
    std::string locals;
};

// The grammar and the joined query texts of registry row `index`.
RowSource row_source(std::size_t index);

} // namespace nubex::syntax::detail
