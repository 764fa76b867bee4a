#include "workspace/services/failure_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include "api/client_errors.h"

namespace nubex::workspace {

namespace {

constexpr std::string_view UNEXPECTED_STATUS_PREFIX = "unexpected status: ";

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The explanation the reply carried, when it is more than the client's status fallback or the
// status's own reason phrase.
std::optional<std::string> reply_reason(const Error& error) {
    const auto api_error = api::api_error_of(error);
    if (!api_error) return std::nullopt;
    const std::string_view reason = trimmed(api_error->message);
    if (reason.empty() || reason.starts_with(UNEXPECTED_STATUS_PREFIX)) return std::nullopt;
    if (api_error->status && equal_ignoring_case(reason, api::reason_phrase(*api_error->status)))
        return std::nullopt;
    std::string out(reason);
    if (out.back() != '.' && out.back() != '!' && out.back() != '?') out += '.';
    return out;
}

// The reason a person reads after the name of what failed.
std::string reason_of(const Error& error) {
    if (auto reason = reply_reason(error)) return std::move(*reason);
    return api::failure_sentence(error);
}

// The status of the reply, or the failure's own text when there was no reply.
std::string detail_of(const Error& error) {
    if (const auto status = reply_status(error)) return "HTTP " + api::status_display(*status);
    return error.message();
}

// Verb phrases that share their verb keep it once: "load the issues and the labels".
std::string joined_actions(std::span<const std::string> whats) {
    if (whats.empty()) return {};
    const auto space = whats.front().find(' ');
    const std::string verb = space == std::string::npos ? std::string() : whats.front().substr(0, space + 1);
    const bool shared = !verb.empty() && std::ranges::all_of(whats, [&](const std::string& w) {
        return w.starts_with(verb) && w.size() > verb.size();
    });
    if (!shared) return joined_names(whats);
    std::vector<std::string> objects;
    for (const std::string& w : whats) objects.push_back(w.substr(verb.size()));
    return verb + joined_names(objects);
}

FailureText make_text(std::string_view action, const std::string& reason, std::string detail) {
    FailureText out{"Couldn't " + std::string(action) + ". " + reason, std::move(detail)};
    if (out.detail == out.text || out.detail == reason) out.detail.clear();
    return out;
}

} // namespace

std::optional<std::uint16_t> reply_status(const Error& error) {
    if (api::is_unauthorized_error(error)) return 401;
    if (const auto api_error = api::api_error_of(error)) return api_error->status;
    for (const Error* e = &error; e; e = e->cause()) {
        if (e->kind() != api::UNEXPECTED_STATUS_KIND) continue;
        std::string_view text = e->message();
        if (text.starts_with(UNEXPECTED_STATUS_PREFIX)) text.remove_prefix(UNEXPECTED_STATUS_PREFIX.size());
        unsigned value = 0;
        for (char c : text) {
            if (!std::isdigit(static_cast<unsigned char>(c))) break;
            value = value * 10 + static_cast<unsigned>(c - '0');
            if (value > 0xFFFF) return std::nullopt;
        }
        if (value > 0) return static_cast<std::uint16_t>(value);
    }
    return std::nullopt;
}

FailureText failure_text(std::string_view what, const Error& error) {
    return make_text(what, reason_of(error), detail_of(error));
}

std::string failure_message(std::string_view what, const Error& error) {
    FailureText failure = failure_text(what, error);
    if (failure.detail.empty()) return std::move(failure.text);
    return failure.text + "\n" + failure.detail;
}

std::string joined_names(std::span<const std::string> names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

std::vector<FailureText> failure_texts(std::span<const Failure> failures) {
    struct Group {
        std::string reason;
        std::string detail;
        std::vector<std::string> whats;
    };
    std::vector<Group> groups;
    for (const Failure& failure : failures) {
        std::string reason = reason_of(failure.error);
        std::string detail = detail_of(failure.error);
        auto it = std::ranges::find_if(
            groups, [&](const Group& g) { return g.reason == reason && g.detail == detail; });
        if (it == groups.end()) {
            groups.push_back({std::move(reason), std::move(detail), {failure.what}});
        } else if (std::ranges::find(it->whats, failure.what) == it->whats.end()) {
            it->whats.push_back(failure.what);
        }
    }
    std::vector<FailureText> out;
    out.reserve(groups.size());
    for (const Group& g : groups) out.push_back(make_text(joined_actions(g.whats), g.reason, g.detail));
    return out;
}

} // namespace nubex::workspace
