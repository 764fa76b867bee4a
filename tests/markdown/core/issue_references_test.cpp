/*
 * Checks which #digits runs in plain text count as issue references, and how an issue's web
 * address is put together. The finder returns byte ranges plus digits, and the test compares both
 * with the source text.
 */
#include "markdown/core/issue_references.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace nubex::markdown {
namespace {

TEST(FindIssueReferences, AcceptsReferencesAtAStartOrAfterAnOpeningParenthesis) {
    struct Case {
        std::string_view text;
        std::vector<std::string> numbers; // the digits of each reference found
    };
    // The characters on both sides decide: a letter, a digit or an underscore touching the
    // reference rules it out, also outside ASCII. A hyphen or slash does so only in front, so
    // a-#12 gives nothing but #12-3 gives 12.
    const Case cases[] = {
        {"#12 fixed", {"12"}},
        {"see (#12) and #3.", {"12", "3"}},
        {"x\n#7", {"7"}},
        {"a#12", {}},
        {"9#12", {}},
        {"a-#12 a/#12 a_#12", {}},
        {"\xC3\xA9#12", {}},         // after a letter outside ASCII
        {"\xE3\x80\x80#12", {"12"}}, // after an ideographic space
        {"#12a #12_ #12\xC3\xA9", {}},
        {"#12-3 #12/4 #12.", {"12", "12", "12"}},
        {"# 12 #x ##12", {"12"}},
        {"#", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> numbers;
        for (const auto& reference : find_issue_references(c.text)) {
            // The range includes the # and its end is exclusive: in "see (#12)" it is 5 to 8.
            EXPECT_EQ(c.text.substr(reference.start, reference.end - reference.start),
                      "#" + std::string(reference.number));
            numbers.emplace_back(reference.number);
        }
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST(IssueUrl, PointsAtTheCodeHostsIssuePage) {
    EXPECT_EQ(issue_url("octo", "repo", "12"), "https://github.com/octo/repo/issues/12");
}

} // namespace
} // namespace nubex::markdown
