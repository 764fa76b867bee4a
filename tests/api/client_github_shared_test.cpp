/*
 * Checks the helpers shared by the GitHub views: texts for authors, commits and line ranges,
 * colour parsing and mixing, label chips and the state of a pull request row. The colour tests
 * build on each other: parsing and mixing are checked against fixed numbers first, then serve to
 * compute what the chips should look like. Colours are compared through `expect_near`, since
 * conversions leave small rounding differences.
 */
#include "api/client_errors.h"
#include "api/github_shared.h"

#include <gtest/gtest.h>

namespace nubex::api::github_shared {
namespace {

TEST(GithubSharedText, AuthorDisplayNames) {
    struct Case {
        std::string_view login;
        std::string_view shown;
    };
    // The "[bot]" suffix goes first, then trailing separators: "renovate-[bot]" becomes
    // "renovate-" and then "renovate". Where that would leave nothing, as for "___" or "[bot]",
    // the login is shown as it is; a blank login becomes "unknown". The suffix is cut in lower
    // case only, so "ci[BOT]" stays whole.
    const Case cases[] = {{"octocat", "octocat"},
                          {"dependabot[bot]", "dependabot"},
                          {"renovate-[bot]", "renovate"},
                          {"  x_  ", "x"},
                          {"___", "___"},
                          {"[bot]", "[bot]"},
                          {"", "unknown"},
                          {"   ", "unknown"},
                          {"ci[BOT]", "ci[BOT]"},
                          {"a - _[bot]", "a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        EXPECT_EQ(author_display_name(c.login), c.shown);
    }
}

TEST(GithubSharedText, BotsAreFlaggedOrNamedSoInAnyCase) {
    // Unlike the display name, this test ignores case and surrounding blanks.
    EXPECT_TRUE(is_bot_author("ci[BOT]", false));
    EXPECT_TRUE(is_bot_author(" dependabot[bot] ", false));
    EXPECT_TRUE(is_bot_author("octocat", true));
    // The brackets matter: a login that merely ends in "bot" is a person's.
    EXPECT_FALSE(is_bot_author("robot", false));
}

TEST(GithubSharedText, CommitSummaryIsTheFirstNonBlankLineTrimmed) {
    // Leading empty lines are skipped, and the "\r" of a Windows line end is trimmed away with the
    // other whitespace.
    EXPECT_EQ(commit_summary_line("\n\nFix\r\nbody"), "Fix");
    EXPECT_EQ(commit_summary_line("  Add rows  \n\nDetails"), "Add rows");
    EXPECT_EQ(commit_summary_line(" \t\n \r\n"), "No commit message");
    EXPECT_EQ(commit_summary_line(""), "No commit message");
}

TEST(GithubSharedText, LineRanges) {
    using Lines = std::vector<std::string>;
    // Lines count from 1 and both ends are included. Reversed ends are swapped, so 3 to 2 reads as
    // 2 to 3, and an end past the text stops at the last line.
    EXPECT_EQ(extract_line_range("a\nb\nc", 3, 2), Lines({"b", "c"}));
    EXPECT_EQ(extract_line_range("a\nb\nc", 2, 9), Lines({"b", "c"}));
    EXPECT_EQ(extract_line_range("a\nb\nc", 4, 5), std::nullopt);
    EXPECT_EQ(extract_line_range("a\nb\nc", 0, 2), std::nullopt);
    // A final line break opens an empty second line, and an empty text has one empty line.
    EXPECT_EQ(extract_line_range("a\n", 2, 2), Lines({""}));
    EXPECT_EQ(extract_line_range("", 1, 1), Lines({""}));
    // Lines are split at "\n" alone, so the "\r" stays part of the text.
    EXPECT_EQ(extract_line_range("a\r\nb", 1, 1), Lines({"a\r"}));
}

TEST(GithubSharedText, ChangedTrimmedText) {
    // Nothing means that there is no change to save. An empty string is a change of its own: it
    // clears the stored text, so the two results must be kept apart.
    EXPECT_EQ(changed_trimmed_text("  same ", "same"), std::nullopt);
    EXPECT_EQ(changed_trimmed_text("", "stored"), std::optional<std::string>(""));
    EXPECT_EQ(changed_trimmed_text(" new ", "old"), std::optional<std::string>("new"));
    EXPECT_EQ(format_owner_repo("acme", "web"), "acme/web");
}

TEST(GithubSharedText, UnauthorizedIsTheErrorKindNotAWordInTheText) {
    EXPECT_TRUE(is_unauthorized_error(unauthorized_error()));
    EXPECT_FALSE(is_unauthorized_error(Error("Unauthorized to see forbidden things")));
    // A 403 is a refusal as well, but does not carry the unauthorized kind.
    EXPECT_FALSE(is_unauthorized_error(unexpected_status_error(403)));
}

TEST(GithubSharedText, ShortShaCountsCharacters) {
    EXPECT_EQ(short_sha("0123456789abcdef"), "0123456");
    // A text shorter than seven characters comes back whole.
    EXPECT_EQ(short_sha("abc"), "abc");
}

// The tolerance is about half a step of an 8-bit channel (1/255 is roughly 0.0039). Hue is
// compared as a plain number, so 0.999 and 0.001 count as far apart although they are neighbours
// on the colour circle.
void expect_near(const Hsla& got, const Hsla& want) {
    EXPECT_NEAR(got.h, want.h, 0.002);
    EXPECT_NEAR(got.s, want.s, 0.002);
    EXPECT_NEAR(got.l, want.l, 0.002);
    EXPECT_NEAR(got.a, want.a, 0.002);
}

TEST(GithubSharedColors, HexColoursParseWithOrWithoutHashes) {
    const auto plain = parse_hex_color("d73a4a");
    ASSERT_TRUE(plain);
    expect_near(*parse_hex_color("#d73a4a"), *plain);
    expect_near(*parse_hex_color("##D73A4A"), *plain);
    expect_near(*parse_hex_color("ffffff"), {0, 0, 1, 1});
    // With eight digits the last two are alpha: 80 in hexadecimal is 128, so 128/255 or about
    // 0.502.
    expect_near(*parse_hex_color("00000080"), {0, 0, 0, 128.0f / 255});
    // The three-digit short form is not accepted, and six characters that are not hexadecimal are
    // refused as well.
    EXPECT_FALSE(parse_hex_color("fff"));
    EXPECT_FALSE(parse_hex_color("gggggg"));
    EXPECT_FALSE(parse_hex_color(""));
}

TEST(GithubSharedColors, MixBlendsInLinearLightWithAlpha) {
    const Hsla white{0, 0, 1, 1};
    const Hsla black{0, 0, 0, 1};
    // The weight is the share of the first colour: 1 gives it alone, 0 gives the second.
    expect_near(mix(white, black, 1), white);
    expect_near(mix(white, black, 0), black);
    expect_near(mix(white, black, 2), white); // weight clamped
    // Half of white in linear light is 0.5, which is sRGB 0.7354.
    EXPECT_NEAR(mix(white, black, 0.5f).l, 0.7354, 0.002);
    const Hsla clear{0, 0, 0, 0};
    // The combined alpha is 0 here, so scaling colours back by alpha would divide by zero; the
    // result has to stay clear.
    expect_near(mix(clear, clear, 0.5f), clear);
    // A transparent side lends no colour: only the opaque colour's channels remain.
    expect_near(mix(white, clear, 0.5f), {0, 0, 1, 0.5f});
}

TEST(GithubSharedColors, LabelChipsMixTheLabelIntoTheTheme) {
    ChipTheme light{false, {0, 0, 1, 1}, {0, 0, 0.9f, 1}, {0, 0, 0.1f, 1}};
    ChipTheme dark{true, {0, 0, 0.1f, 1}, {0, 0, 0.2f, 1}, {0, 0, 0.95f, 1}};
    const auto same_a = label_chip_colors("d73a4a", light);
    const auto same_b = label_chip_colors("##d73a4a", light);
    ASSERT_TRUE(same_a && same_b);
    expect_near(same_a->background, same_b->background);
    // Expected values are computed with `mix`, so this test fixes the weights: in the light theme
    // 0.14 for the background and 0.6 for the border.
    expect_near(same_a->background, mix(*parse_hex_color("d73a4a"), light.background, 0.14f));
    expect_near(same_a->border, mix(*parse_hex_color("d73a4a"), light.border, 0.6f));

    // A missing, blank or unreadable colour gives no chip colours, which leaves the choice of a
    // neutral look to the caller.
    for (const std::optional<std::string>& neutral :
         {std::optional<std::string>(), std::optional<std::string>("fff"),
          std::optional<std::string>("  "), std::optional<std::string>("")}) {
        EXPECT_FALSE(label_chip_colors(neutral, light));
    }
    // Light theme text: a black label is mixed at 0.65; a white one mixed at 0.2 would read too
    // faintly on its chip and is darkened until it reads.
    const auto white = label_chip_colors("ffffff", light);
    const Hsla faint = mix({0, 0, 1, 1}, light.foreground, 0.2f);
    // Confirms that the plain mix really falls short, so the checks that follow exercise the
    // darkening and not a colour that was readable anyway.
    EXPECT_LT(contrast_ratio(faint, white->background), MIN_TEXT_CONTRAST);
    EXPECT_LT(white->text.l, faint.l);
    EXPECT_GE(contrast_ratio(white->text, white->background), MIN_TEXT_CONTRAST);
    // Black already reads well, so its text must equal the plain mix, without a correction.
    expect_near(label_chip_colors("000000", light)->text,
                mix({0, 0, 0, 1}, light.foreground, 0.65f));
    // The dark theme has weights of its own: 0.22 for the background, 0.55 for the text and 0.45
    // for the border.
    const auto in_dark = label_chip_colors("d73a4a", dark);
    expect_near(in_dark->background, mix(*parse_hex_color("d73a4a"), dark.background, 0.22f));
    expect_near(in_dark->text, mix(*parse_hex_color("d73a4a"), dark.foreground, 0.55f));
    expect_near(in_dark->border, mix(*parse_hex_color("d73a4a"), dark.border, 0.45f));
}

TEST(GithubSharedColors, LabelChipTextReadsOnItsChipInBothThemes) {
    // The program's two themes.
    const ChipTheme light{false, {0, 0, 1, 1}, {240.0f / 360, 0.059f, 0.9f, 1}, {240.0f / 360, 0.1f, 0.039f, 1}};
    const ChipTheme dark{true, {240.0f / 360, 0.1f, 0.039f, 1}, {240.0f / 360, 0.037f, 0.159f, 1}, {0, 0, 0.98f, 1}};
    // Common label colours, the pale and mid greys among them ("wontfix", "invalid").
    const char* colors[] = {"ffffff", "e4e669", "cfd3d7", "828282", "a2eeef", "d73a4a",
                            "0075ca", "7057ff", "008672", "d876e3", "fbca04", "000000"};
    // Twelve colours in two themes make 24 chips, and each must reach the minimum contrast whether
    // or not its text needed correcting.
    for (const ChipTheme& theme : {light, dark}) {
        for (const char* color : colors) {
            SCOPED_TRACE(std::string(color) + (theme.dark ? " dark" : " light"));
            const auto chip = label_chip_colors(std::string(color), theme);
            ASSERT_TRUE(chip);
            EXPECT_GE(contrast_ratio(chip->text, chip->background), MIN_TEXT_CONTRAST);
        }
    }
    // The measure itself: black on white is 21, a colour on itself 1.
    EXPECT_NEAR(contrast_ratio({0, 0, 0, 1}, {0, 0, 1, 1}), 21, 0.01);
    EXPECT_NEAR(contrast_ratio({0.3f, 0.5f, 0.5f, 1}, {0.3f, 0.5f, 0.5f, 1}), 1, 0.001);
}

TEST(GithubSharedRows, StateTextIconColourAndTimePhrase) {
    const std::optional<std::string> merged = "2026-05-01T00:00:00Z";
    // A merged pull request is also reported as closed, so the merge time has to be looked at
    // before the state.
    EXPECT_EQ(pull_request_row_state(merged, GithubPullRequestState::Closed, false),
              PullRequestRowState::Merged);
    // Closed wins over the draft flag, which matters only while the pull request is open.
    EXPECT_EQ(pull_request_row_state(std::nullopt, GithubPullRequestState::Closed, true),
              PullRequestRowState::Closed);
    EXPECT_EQ(pull_request_row_state(std::nullopt, GithubPullRequestState::Open, true),
              PullRequestRowState::Draft);
    EXPECT_EQ(pull_request_row_state(std::nullopt, GithubPullRequestState::Open, false),
              PullRequestRowState::Open);
    EXPECT_EQ(state_chip_text(PullRequestRowState::Merged), "Merged");
    EXPECT_EQ(state_icon(PullRequestRowState::Merged), "icons/git-merge.svg");
    EXPECT_EQ(state_icon(PullRequestRowState::Closed), "icons/git-pull-request-closed.svg");

    const Hsla danger{0.01f, 0.8f, 0.5f, 1};
    // The closed colour is the caller's danger colour, passed through unchanged.
    expect_near(state_color(PullRequestRowState::Closed, false, danger), danger);
    expect_near(state_color(PullRequestRowState::Open, true, danger), {0.375f, 0.75f, 0.55f, 1});
    expect_near(state_color(PullRequestRowState::Merged, false, danger),
                {265.0f / 360, 0.6f, 0.45f, 1});

    // Stands in for the relative time formatter and puts its input in angle brackets, so the
    // expected text shows which of the timestamps was picked.
    auto rel = [](std::string_view t) { return "<" + std::string(t) + ">"; };
    EXPECT_EQ(time_phrase(PullRequestRowState::Merged, merged, std::nullopt, "c", "u", rel),
              "was merged <2026-05-01T00:00:00Z>");
    // A blank closing time counts as missing, so the phrase falls back to "u".
    EXPECT_EQ(time_phrase(PullRequestRowState::Closed, std::nullopt, " ", "c", "u", rel),
              "was closed <u>");
    EXPECT_EQ(time_phrase(PullRequestRowState::Draft, std::nullopt, std::nullopt, "c", "u", rel),
              "opened <c>");
    // An empty "c" falls back to "u" in the same way, so the phrase still has a time.
    EXPECT_EQ(time_phrase(PullRequestRowState::Open, std::nullopt, std::nullopt, "", "u", rel),
              "opened <u>");
}

} // namespace
} // namespace nubex::api::github_shared
