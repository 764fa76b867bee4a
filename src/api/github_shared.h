#pragma once

#include "api/records/enums.h"
#include "core/error.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the three GitHub pages compute the same way: texts, colours and asset names of the
// pull-request, commit and label rows. The rows themselves are drawn by the pages' views.
namespace nubex::api::github_shared {

// ---- text helpers ----

// owner + "/" + repo.
std::string format_owner_repo(std::string_view owner, std::string_view repo);

// The first line that is not blank, trimmed; "No commit message" when there is none.
std::string commit_summary_line(std::string_view message);

// A login as shown: trimmed, a "[bot]" suffix and then trailing blanks, "-" and "_" dropped;
// the trimmed login when that leaves nothing, "unknown" for an empty login.
std::string author_display_name(std::string_view login);

// An author is a bot when flagged so, or when the trimmed login ends with "[bot]" in any
// ASCII case.
bool is_bot_author(std::string_view login, bool is_bot);

// The search of a row by its issue or pull-request number, as references are written: the
// digits anywhere in the number ("13" finds 13 and 113), or "#" and exactly the number ("#13").
// `lower_query` is the trimmed, lower-cased search text; an empty one finds nothing here.
bool number_matches_query(std::uint64_t number, std::string_view lower_query);

// True for the signed-out error of a 401 reply. Decided by the error's kind, never by
// searching the message for a word.
bool is_unauthorized_error(const Error& error);

// Lines min(start, end) to max(start, end) (1-based, clipped to the text) of `text` split at
// "\n" ("\r" stays in a line); none when start or end is 0 or the range begins past the end.
std::optional<std::vector<std::string>> extract_line_range(std::string_view text,
                                                           std::uint64_t start, std::uint64_t end);

// None when the edited text equals the stored one after trimming both; otherwise the trimmed
// edited text (which may be empty).
std::optional<std::string> changed_trimmed_text(std::string_view edited, std::string_view stored);

// ---- colours ----

// A colour as hue (fraction of a turn), saturation, lightness and alpha, all 0..1.
struct Hsla {
    float h = 0;
    float s = 0;
    float l = 0;
    float a = 1;
};

// "RRGGBB" or "RRGGBBAA" after any leading "#" characters, hex digits of either case.
std::optional<Hsla> parse_hex_color(std::string_view text);

// The component kit's colour mix: weight w (clamped to 0..1) on `a`, 1 - w on `b`, blended
// in linear light with alpha.
Hsla mix(Hsla a, Hsla b, float w);

// The contrast of two opaque colours as accessibility guidelines measure it: from 1 (the same
// luminance) to 21 (black on white).
float contrast_ratio(const Hsla& a, const Hsla& b);
// What body text needs against its background.
inline constexpr float MIN_TEXT_CONTRAST = 4.5f;
// `text`, or the nearest colour toward white or black (whichever stands out more on the opaque
// `background`) that reads at MIN_TEXT_CONTRAST on it.
Hsla readable_text(Hsla text, Hsla background);

// The theme colours a label chip is mixed with.
struct ChipTheme {
    bool dark = false;
    Hsla background;
    Hsla border;
    Hsla foreground;
};

struct LabelChipColors {
    Hsla background;
    Hsla text;
    Hsla border;
};

// The custom colours of a label chip, or none for the neutral (secondary) tag: when the label
// has no colour, a blank one, or one that does not parse. The text keeps the label's hue where
// that reads at MIN_TEXT_CONTRAST on the chip, else it moves toward white or black until it does.
std::optional<LabelChipColors> label_chip_colors(const std::optional<std::string>& color,
                                                 const ChipTheme& theme);

// ---- pull-request rows ----

enum class PullRequestRowState { Open, Draft, Closed, Merged };

// Merged when merged_at is present, else Closed for a closed state, else Draft, else Open.
PullRequestRowState pull_request_row_state(const std::optional<std::string>& merged_at,
                                           GithubPullRequestState state, bool draft);

// "Open", "Draft", "Closed", "Merged".
std::string_view state_chip_text(PullRequestRowState state);

// "icons/git-pull-request.svg", "icons/git-pull-request-draft.svg", ...
std::string_view state_icon(PullRequestRowState state);

// The state's colour; the light theme's Closed is the theme's danger colour.
Hsla state_color(PullRequestRowState state, bool dark, Hsla danger);

// "was merged <t>", "was closed <t>" or "opened <t>", with `relative` applied to merged_at,
// closed_at or created_at; updated_at stands in when that timestamp is absent or blank.
std::string time_phrase(PullRequestRowState state, const std::optional<std::string>& merged_at,
                        const std::optional<std::string>& closed_at, std::string_view created_at,
                        std::string_view updated_at,
                        const std::function<std::string(std::string_view)>& relative);

inline constexpr std::string_view COMMENT_ICON = "icons/message-circle.svg";
inline constexpr std::string_view CHEVRON_RIGHT_ICON = "icons/chevron-right.svg";
inline constexpr std::string_view CHEVRON_DOWN_ICON = "icons/chevron-down.svg";
inline constexpr std::string_view FOLDER_ICON = "icons/folder.svg";

// The seven-character short id of a commit row (characters, not bytes).
std::string short_sha(std::string_view sha);

} // namespace nubex::api::github_shared
