#pragma once

// Deterministic replies of the backend for one pull request of realistic size: details with a
// long Markdown description (code, tables, pictures, emoji), commits, changed files, checks, a
// conversation of comments, reviews and review threads, merge readiness and filter options.
// The same options always give the same bytes. Used by the pull-request page's tests, its
// benchmarks, and the `nubex-pr-fixtures` tool that writes a folder for the fake backend.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nubex::test {

class FakeBackend;

struct PrFixtureOptions {
    std::string owner = "acme";
    std::string repo = "web";
    std::uint64_t number = 42;
    std::uint32_t seed = 1;
    std::size_t commits = 12;
    std::size_t files = 24;
    std::size_t issue_comments = 6;
    std::size_t reviews = 3;
    std::size_t review_threads = 4;
    std::size_t replies_per_thread = 2;
    std::size_t check_runs = 6;
    // A title of its own (else a generated one), and a title repeated to this many characters.
    std::optional<std::string> title;
    std::size_t title_length = 0;
    bool draft = false;
    bool closed = false;
    bool merged = false;
    // Right-to-left, zero-width and combining text in titles, messages and comments.
    bool hostile_text = false;
    // The description and the first issue comment grow past this many bytes with more
    // paragraphs, lists and code (0: their usual size).
    std::size_t long_body_bytes = 0;
    // Requested reviewers besides bob, named reviewer-1, reviewer-2, ... (some long team names
    // among them).
    std::size_t extra_reviewers = 0;
    // Conversation comments with these bodies, after the generated ones.
    std::vector<std::string> extra_comments;
};

// The options of the pull request the issue's speed targets name: 500 timeline items, 3 000
// files and 250 commits.
PrFixtureOptions large_pr_options();

// The reply bodies, as the backend sends them.
struct PrFixture {
    std::string details;
    std::string commits;
    std::string files;
    std::string checks;
    std::string conversation;
    std::string merge_readiness;
    std::string filter_options;
};

PrFixture generate_pr_fixture(const PrFixtureOptions& options);

// The commits the details name: the head, and the merge base (also the base).
std::string pr_head_sha(const PrFixtureOptions& options);
std::string pr_base_sha(const PrFixtureOptions& options);

// Serves the fixture for its number (the fake backend matches paths only).
void serve_pr_fixture(FakeBackend& backend, const PrFixture& fixture, std::uint64_t number);

// The reply of the pull-request search listing these pull requests (the home page's rows).
std::string pr_search_reply(const std::vector<PrFixtureOptions>& prs);

// Writes DIR/routes.txt and the replies of a signed-in user's backend with these pull requests
// (home page lists included). Returns an error text, or empty on success.
std::string write_pr_fixture_dir(const std::string& dir, const std::vector<PrFixtureOptions>& prs);

} // namespace nubex::test
