// Writes a fake-backend folder with generated pull requests: a small one (42), the large one
// of the speed targets (4242, with --large), a draft (43), a merged one (44), one with
// hostile text: a 10 000-character title, right-to-left and zero-width text (45), one with a
// 500-item conversation and 150 requested reviewers (46), one with 31 reviewers (47) and one
// whose description and first comment are a megabyte long (48); with each one's file texts
// and review threads.

#include <cstdio>
#include <cstring>
#include <vector>

#include "support/pr_changes_fixture.h"
#include "support/pr_fixtures.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: nubex-pr-fixtures DIR [--large]\n");
        return 2;
    }
    using nubex::test::PrFixtureOptions;
    std::vector<PrFixtureOptions> prs;
    PrFixtureOptions small;
    prs.push_back(small);
    PrFixtureOptions draft;
    draft.number = 43;
    draft.seed = 2;
    draft.draft = true;
    prs.push_back(draft);
    PrFixtureOptions merged;
    merged.number = 44;
    merged.seed = 3;
    merged.merged = true;
    prs.push_back(merged);
    PrFixtureOptions hostile;
    hostile.number = 45;
    hostile.seed = 4;
    hostile.hostile_text = true;
    hostile.title_length = 10000;
    hostile.commits = 5000;
    prs.push_back(hostile);
    PrFixtureOptions crowded;
    crowded.number = 46;
    crowded.seed = 5;
    crowded.commits = 150;
    crowded.issue_comments = 230;
    crowded.reviews = 60;  // the 10 commented ones without a body are not shown
    crowded.review_threads = 70;
    crowded.extra_reviewers = 149;
    prs.push_back(crowded);
    PrFixtureOptions reviewed;
    reviewed.number = 47;
    reviewed.seed = 6;
    reviewed.extra_reviewers = 30;
    prs.push_back(reviewed);
    PrFixtureOptions long_bodies;
    long_bodies.number = 48;
    long_bodies.seed = 7;
    long_bodies.long_body_bytes = 1'000'000;
    prs.push_back(long_bodies);
    if (argc > 2 && std::strcmp(argv[2], "--large") == 0) prs.push_back(nubex::test::large_pr_options());
    const std::string error = nubex::test::write_pr_fixture_dir(argv[1], prs);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Every pull request's file texts and review threads on its changed lines, for the Changes tab.
    for (const auto& o : prs) {
        const auto changes = nubex::test::generate_pr_changes_fixture(o, nubex::test::generate_pr_fixture(o));
        const std::string changes_error = nubex::test::write_pr_changes_fixture_dir(argv[1], changes, o.number);
        if (!changes_error.empty()) {
            std::fprintf(stderr, "%s\n", changes_error.c_str());
            return 1;
        }
    }
    return 0;
}
