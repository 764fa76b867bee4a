/*
 * Builds and walks the chain of causes behind an error: wrapping puts the old error below a new
 * one, and searching or printing follows the links down.
 */
#include "core/error.h"

namespace nubex {

bool Error::has_kind(std::string_view kind) const {
    for (const Error* e = this; e; e = e->cause()) {
        if (e->kind_ == kind) return true;
    }
    return false;
}

Error Error::context(std::string phrase) const& {
    return Error(*this).context(std::move(phrase));
}

Error Error::context(std::string phrase) && {
    Error outer(std::move(phrase));
    // The outer error has no kind of its own; `has_kind` still finds the wrapped one's.
    outer.cause_ = std::make_shared<const Error>(std::move(*this));
    return outer;
}

std::string Error::chain() const {
    std::string out;
    for (const Error* e = this; e; e = e->cause()) {
        if (e != this) out += ": ";
        out += e->message_;
        if (!e->detail_.empty()) out += " [" + e->detail_ + "]";
    }
    return out;
}

} // namespace nubex
