#pragma once

// What the Changes tab reads of a generated pull request beyond its lists: the two versions of
// every changed file, made to look like code, Markdown, JSON, CSS and SVG with a few changes
// each, and review threads on the lines the changes touch (ranges, the old side, replies,
// suggestions, code blocks and permalinks to other files of the pull request).

#include <cstdint>
#include <string>
#include <vector>

#include "support/pr_fixtures.h"

namespace nubex::test {

struct PrFileText {
    std::string path;
    std::string ref;
    std::string text;
};

struct PrChangesFixture {
    std::vector<PrFileText> texts;
    // The conversation reply with these review threads in place of the generated ones.
    std::string conversation;
};

PrChangesFixture generate_pr_changes_fixture(const PrFixtureOptions& options,
                                             const PrFixture& fixture);

// Serves the texts and the conversation (over the fixture's own).
void serve_pr_changes_fixture(FakeBackend& backend, const PrChangesFixture& changes,
                              std::uint64_t number);

// Adds the texts and the conversation to a folder written by `write_pr_fixture_dir`: reply
// files and routes (appended, so they win). Returns an error text, or empty on success.
std::string write_pr_changes_fixture_dir(const std::string& dir, const PrChangesFixture& changes,
                                         std::uint64_t number);

} // namespace nubex::test
