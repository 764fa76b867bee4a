/*
 * Holds shared helpers for showing GitHub data: text clean-up, line extraction, colour arithmetic,
 * and the wording, icons and colours of pull request states. The colour path is the longest:
 * label_chip_colors parses a hex label, blends it with the theme through mix, then passes the text
 * colour to readable_text, which uses contrast_ratio and mix again. mix converts HSL to RGB and
 * linear light and back. The functions keep no state, and unusable input gives std::nullopt or a
 * fallback text.
 */
#include "api/github_shared.h"

#include "api/client_errors.h"
#include "api/request.h"
#include "core/text_case.h"

#include <algorithm>
#include <cmath>

namespace nubex::api::github_shared {

namespace {

// The pieces are views into text, so they must not outlive it. There is always one piece more than
// there are newlines: "" gives one empty line and "a\n" gives "a" and "". A '\r' stays on its
// line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
}

struct Rgb {
    float r, g, b;
};

// Hue is a fraction of a full turn. The callers shift it by at most a third, so for hues from 0 to
// 1 a single wrap brings t back into range.
float hue_to_channel(float p, float q, float t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0f / 6) return p + (q - p) * 6 * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
    return p;
}

Rgb to_rgb(const Hsla& c) {
    if (c.s == 0) return {c.l, c.l, c.l};
    const float q = c.l < 0.5f ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const float p = 2 * c.l - q;
    return {hue_to_channel(p, q, c.h + 1.0f / 3), hue_to_channel(p, q, c.h),
            hue_to_channel(p, q, c.h - 1.0f / 3)};
}

Hsla to_hsla(Rgb c, float alpha) {
    const float max = std::max({c.r, c.g, c.b});
    const float min = std::min({c.r, c.g, c.b});
    const float l = (max + min) / 2;
    Hsla out{0, 0, l, alpha};
    const float d = max - min;
    // Grays leave here with hue and saturation 0. Going on would divide by d, which is zero.
    if (d == 0) return out;
    out.s = l > 0.5f ? d / (2 - max - min) : d / (max + min);
    float h;
    if (max == c.r) {
        // Adding 6 keeps the hue from going negative when blue exceeds green: (1, 0, 0.5) gives
        // -0.5 + 6 = 5.5, and 5.5 / 6 is about 0.917.
        h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    } else if (max == c.g) {
        h = (c.b - c.r) / d + 2;
    } else {
        h = (c.r - c.g) / d + 4;
    }
    out.h = h / 6;
    return out;
}

float to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float to_srgb(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Hsla hsla(float h, float s, float l) {
    return {h, s, l, 1};
}

// Alpha is ignored, so a see-through colour must be blended onto its backdrop before it is
// measured.
float relative_luminance(const Hsla& c) {
    const Rgb rgb = to_rgb(c);
    return 0.2126f * to_linear(rgb.r) + 0.7152f * to_linear(rgb.g) + 0.0722f * to_linear(rgb.b);
}

} // namespace

float contrast_ratio(const Hsla& a, const Hsla& b) {
    const float la = relative_luminance(a);
    const float lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Keeps as much of the wanted colour as it can: it moves toward white or black, whichever
// contrasts more with the background, in steps of 10% and returns the first blend that passes. If
// 90% is still not enough, it returns plain white or black.
Hsla readable_text(Hsla text, Hsla background) {
    if (contrast_ratio(text, background) >= MIN_TEXT_CONTRAST) return text;
    const Hsla white{0, 0, 1, 1};
    const Hsla black{0, 0, 0, 1};
    const Hsla toward = contrast_ratio(white, background) >= contrast_ratio(black, background) ? white : black;
    for (int step = 1; step < 10; ++step) {
        const Hsla candidate = mix(toward, text, static_cast<float>(step) / 10);
        if (contrast_ratio(candidate, background) >= MIN_TEXT_CONTRAST) return candidate;
    }
    return toward;
}

std::string format_owner_repo(std::string_view owner, std::string_view repo) {
    return std::string(owner) + "/" + std::string(repo);
}

std::string commit_summary_line(std::string_view message) {
    for (std::string_view line : split_lines(message)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view trimmed = trim_white_space(line);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return "No commit message";
}

std::string author_display_name(std::string_view login) {
    const std::string_view trimmed = trim_white_space(login);
    std::string_view name = trimmed;
    // "helper-[bot]" becomes "helper". A login of just "[bot]" would end up empty, so the trimmed
    // login is returned instead.
    if (name.ends_with("[bot]")) name.remove_suffix(5);
    while (!name.empty() && (name.back() == ' ' || name.back() == '-' || name.back() == '_'))
        name.remove_suffix(1);
    if (!name.empty()) return std::string(name);
    if (!trimmed.empty()) return std::string(trimmed);
    return "unknown";
}

bool is_bot_author(std::string_view login, bool is_bot) {
    return is_bot || text_case::to_lower_ascii(trim_white_space(login)).ends_with("[bot]");
}

// Plain digits match anywhere in the number, but a leading '#' asks for the whole number: for
// 1234, "23" and "#1234" match while "#12" does not.
bool number_matches_query(std::uint64_t number, std::string_view lower_query) {
    if (lower_query.empty()) return false;
    const std::string digits = std::to_string(number);
    if (digits.find(lower_query) != std::string::npos) return true;
    return lower_query.size() > 1 && lower_query.front() == '#' && lower_query.substr(1) == digits;
}

bool is_unauthorized_error(const Error& error) {
    // The api:: qualifier is needed: without it the function would call itself without end.
    return api::is_unauthorized_error(error);
}

std::optional<std::vector<std::string>> extract_line_range(std::string_view text,
                                                           std::uint64_t start, std::uint64_t end) {
    if (start == 0 || end == 0) return std::nullopt;
    const auto lines = split_lines(text);
    const std::uint64_t low = std::min(start, end);
    const std::uint64_t high = std::min<std::uint64_t>(std::max(start, end), lines.size());
    if (low > lines.size()) return std::nullopt;
    std::vector<std::string> out;
    for (std::uint64_t i = low; i <= high; ++i)
        out.emplace_back(lines[i - 1]);
    return out;
}

// std::nullopt means nothing changed apart from outer white space. An empty string is a real
// change: the text was cleared.
std::optional<std::string> changed_trimmed_text(std::string_view edited, std::string_view stored) {
    const std::string_view trimmed = trim_white_space(edited);
    if (trimmed == trim_white_space(stored)) return std::nullopt;
    return std::string(trimmed);
}

// Accepts six digits, or eight with alpha last; alpha is 1 when not given. Each pair is scaled to
// 0..1, so "ff" is 15 * 16 + 15 = 255 and becomes 1. The three-digit short form is rejected.
std::optional<Hsla> parse_hex_color(std::string_view text) {
    while (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    float channels[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < text.size() / 2; ++i) {
        const int hi = hex_value(text[2 * i]);
        const int lo = hex_value(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return to_hsla({channels[0], channels[1], channels[2]}, channels[3]);
}

// w is the share of a. Channels are weighted by alpha in linear light, so a fully transparent
// colour adds no tint: opaque a with transparent b at w 0.5 keeps a's colour at alpha 0.5.
Hsla mix(Hsla a, Hsla b, float w) {
    w = std::clamp(w, 0.0f, 1.0f);
    const float alpha = w * a.a + (1 - w) * b.a;
    // Both sides contribute nothing, and the channel formula below would divide by zero.
    if (alpha == 0) return {0, 0, 0, 0};
    const Rgb ra = to_rgb(a);
    const Rgb rb = to_rgb(b);
    auto channel = [&](float ca, float cb) {
        return to_srgb((w * a.a * to_linear(ca) + (1 - w) * b.a * to_linear(cb)) / alpha);
    };
    return to_hsla({channel(ra.r, rb.r), channel(ra.g, rb.g), channel(ra.b, rb.b)}, alpha);
}

std::optional<LabelChipColors> label_chip_colors(const std::optional<std::string>& color,
                                                 const ChipTheme& theme) {
    if (!color) return std::nullopt;
    const std::string_view trimmed = trim_white_space(*color);
    if (trimmed.empty()) return std::nullopt;
    const std::string prefixed =
        trimmed.starts_with('#') ? std::string(trimmed) : "#" + std::string(trimmed);
    const auto label = parse_hex_color(prefixed);
    if (!label) return std::nullopt;
    LabelChipColors colors;
    if (theme.dark) {
        colors = {mix(*label, theme.background, 0.22f), mix(*label, theme.foreground, 0.55f),
                  mix(*label, theme.border, 0.45f)};
    } else {
        // On a light theme a pale label would make faint text, so above 0.62 lightness it supplies
        // only 20% of the text colour and the theme foreground the rest.
        const float text_weight = label->l > 0.62f ? 0.2f : 0.65f;
        colors = {mix(*label, theme.background, 0.14f), mix(*label, theme.foreground, text_weight),
                  mix(*label, theme.border, 0.6f)};
    }
    // The chip is drawn over the page: its text must read on what shows through it too.
    const Hsla seen = mix({colors.background.h, colors.background.s, colors.background.l, 1},
                          theme.background, colors.background.a);
    colors.text = readable_text(colors.text, seen);
    return colors;
}

// The order of the tests sets the priority: a merge date wins over the closed state, and draft
// counts only for a pull request that is neither merged nor closed.
PullRequestRowState pull_request_row_state(const std::optional<std::string>& merged_at,
                                           GithubPullRequestState state, bool draft) {
    if (merged_at) return PullRequestRowState::Merged;
    if (state == GithubPullRequestState::Closed) return PullRequestRowState::Closed;
    if (draft) return PullRequestRowState::Draft;
    return PullRequestRowState::Open;
}

std::string_view state_chip_text(PullRequestRowState state) {
    switch (state) {
    case PullRequestRowState::Open:
        return "Open";
    case PullRequestRowState::Draft:
        return "Draft";
    case PullRequestRowState::Closed:
        return "Closed";
    case PullRequestRowState::Merged:
        return "Merged";
    }
    // Reached only for a value outside the four enumerators. With no default case, compilers can
    // warn when a new state is not handled above.
    return "Open";
}

std::string_view state_icon(PullRequestRowState state) {
    switch (state) {
    case PullRequestRowState::Open:
        return "icons/git-pull-request.svg";
    case PullRequestRowState::Draft:
        return "icons/git-pull-request-draft.svg";
    case PullRequestRowState::Closed:
        return "icons/git-pull-request-closed.svg";
    case PullRequestRowState::Merged:
        return "icons/git-merge.svg";
    }
    return "icons/git-pull-request.svg";
}

Hsla state_color(PullRequestRowState state, bool dark, Hsla danger) {
    switch (state) {
    case PullRequestRowState::Open:
        return dark ? hsla(0.375f, 0.75f, 0.55f) : hsla(140.0f / 360, 0.7f, 0.4f);
    case PullRequestRowState::Merged:
        return dark ? hsla(0.75f, 0.6f, 0.58f) : hsla(265.0f / 360, 0.6f, 0.45f);
    case PullRequestRowState::Closed:
        // The caller's danger colour is used only on the light theme; the dark theme has its own
        // fixed red.
        return dark ? hsla(0, 0.75f, 0.58f) : danger;
    case PullRequestRowState::Draft:
        return dark ? hsla(0, 0, 0.55f) : hsla(0, 0, 0.4f);
    }
    return danger;
}

std::string time_phrase(PullRequestRowState state, const std::optional<std::string>& merged_at,
                        const std::optional<std::string>& closed_at, std::string_view created_at,
                        std::string_view updated_at,
                        const std::function<std::string(std::string_view)>& relative) {
    auto stamp = [&](std::optional<std::string_view> value) {
        // A missing or blank date falls back to updated_at, so a merged row without a usable date
        // still gets a phrase.
        if (!value || trim_white_space(*value).empty()) return relative(updated_at);
        return relative(*value);
    };
    auto opt = [](const std::optional<std::string>& v) {
        return v ? std::optional<std::string_view>(*v) : std::nullopt;
    };
    switch (state) {
    case PullRequestRowState::Merged:
        return "was merged " + stamp(opt(merged_at));
    case PullRequestRowState::Closed:
        return "was closed " + stamp(opt(closed_at));
    // Open and draft rows share this wording, based on the creation date.
    default:
        return "opened " + stamp(created_at);
    }
}

std::string short_sha(std::string_view sha) {
    return take_chars(sha, 7);
}

} // namespace nubex::api::github_shared
