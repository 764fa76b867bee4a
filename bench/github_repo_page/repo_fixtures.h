#pragma once

// A large repository for the repository page's benchmarks and for trying the page by hand
// against the fake backend: a 100 000-file tree of a monorepo, 1 500 branches and a README of
// about 128 KB with pictures, tables and code. Everything is made from fixed seeds, so two runs
// give the same bytes.

#include <cstddef>
#include <string>
#include <vector>

namespace nubex::bench::repo_fixtures {

inline constexpr const char* OWNER = "nubex-labs";
inline constexpr const char* REPO = "atlas";

// `count` distinct file paths, folders up to six levels deep, in a shuffled (reply-like) order.
std::vector<std::string> tree_paths(std::size_t count);
// The tree reply of those files: a "tree" entry for every folder and a "blob" for every file.
std::string tree_reply(const std::vector<std::string>& paths, bool truncated = false);
// `count` branch names ("main", "develop", "release/…", "feature/…", "dependabot/…").
std::vector<std::string> branch_names(std::size_t count);
std::string branches_reply(const std::vector<std::string>& names);
// README Markdown of at least `min_bytes`: headings, paragraphs, lists, tables, fenced code in
// several languages, alerts and pictures as data addresses (they show without a network).
std::string readme_markdown(std::size_t min_bytes);
std::string readme_reply(const std::string& markdown);
std::string details_reply();
// A PNG picture of `width` x `height` with a gradient and a few shapes.
std::string picture_png(int width, int height, int seed);
// The reply of one file's text.
std::string file_reply(const std::string& text);
// A JSON string literal (quotes included).
std::string json_string(const std::string& text);

// Writes a fixture folder for `nubex-fake-backend --fixtures DIR`: the repository above, a
// small one, and the signed-in user with the home page's replies (an empty inbox, the two
// repositories). Returns an error text, empty on success.
std::string write_fixture_folder(const std::string& dir);

} // namespace nubex::bench::repo_fixtures
