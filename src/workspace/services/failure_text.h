#pragma once

// How every GitHub page words a failed request: one sentence naming what failed and why, in
// the words a person can act on, and a detail line that keeps the status for whoever reports it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace nubex::workspace {

struct FailureText {
    // "Couldn't unstar the repository. The server ran into a problem."
    std::string text;
    // "HTTP 500 Internal Server Error", or the failure's own text when it has no status; empty
    // when it would only repeat `text`.
    std::string detail;
    bool operator==(const FailureText&) const = default;
};

// `what` is what the user asked for, as a verb phrase: "load the issues", "unstar the
// repository". The reason is the one the reply carries ("Validation Failed: body is too
// long") when it has one, else a plain sentence for the kind of failure.
FailureText failure_text(std::string_view what, const Error& error);

// The same as one text for a place that shows a single message: the sentence, and the detail
// on a line of its own beneath it when there is one.
std::string failure_message(std::string_view what, const Error& error);

// The HTTP status of the failed reply, whichever way the client reported it; none when no
// reply came (the server could not be reached).
std::optional<std::uint16_t> reply_status(const Error& error);

// Several requests that failed together, said once: those failing for the same reason share one
// text ("Couldn't load the issues and the labels. The server ran into a problem."), in the order
// of their first appearance.
struct Failure {
    std::string what;
    Error error;
};
std::vector<FailureText> failure_texts(std::span<const Failure> failures);

// "a", "a and b", "a, b and c".
std::string joined_names(std::span<const std::string> names);

} // namespace nubex::workspace
