#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace nubex {

// An error: the outermost message is what the user sees; the causes below it are for logs.
// A kind tag lets callers branch on what went wrong without reading message text.
class Error {
public:
    Error() = default;
    explicit Error(std::string message, std::string kind = {})
        : message_(std::move(message)), kind_(std::move(kind)) {}

    const std::string& message() const { return message_; }
    const std::string& kind() const { return kind_; }
    const Error* cause() const { return cause_.get(); }
    // What only a developer can use (a library's error class and code): kept for logs and
    // reports, never part of what the user reads.
    const std::string& detail() const { return detail_; }
    Error with_detail(std::string detail) && {
        detail_ = std::move(detail);
        return std::move(*this);
    }

    // True when this error or any of its causes carries `kind`.
    bool has_kind(std::string_view kind) const;

    // Wraps this error under `phrase`, which becomes the outermost message.
    Error context(std::string phrase) const&;
    Error context(std::string phrase) &&;

    // "outer: inner: innermost", each with its detail in brackets, for logs and diagnostics.
    std::string chain() const;

private:
    std::string message_;
    std::string kind_;
    std::string detail_;
    std::shared_ptr<const Error> cause_;
};

template <typename T> using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message, std::string kind = {}) {
    return std::unexpected(Error(std::move(message), std::move(kind)));
}

// Whether `result` went well, without its value.
template <typename T> Status status_of(const Result<T>& result) {
    if (!result) return std::unexpected(result.error());
    return {};
}

} // namespace nubex
