#pragma once

// Replies of a repository's issue and pull-request lists and of one issue's details, generated
// at realistic sizes: thousands of rows across pages, labels, long titles, authors with and
// without names, and an issue with hundreds of comments.

#include <cstdint>
#include <string>
#include <vector>

namespace nubex::bench::list_fixtures {

inline constexpr std::uint64_t PER_PAGE = 100;

// One pull request or issue row of `owner`/`repo`; `index` varies titles, authors and labels.
std::string pull_request_json(const std::string& owner, const std::string& repo, std::uint64_t number,
                              const std::string& state, bool merged, std::uint64_t index);
std::string issue_json(const std::string& owner, const std::string& repo, std::uint64_t number,
                       const std::string& state, const std::string& reason, std::uint64_t index);

// Page `page` (1-based) of `total` rows numbered from `first_number`.
std::string pull_requests_page(const std::string& owner, const std::string& repo, const std::string& state,
                               std::uint64_t first_number, std::uint64_t total, std::uint64_t page);
std::string issues_page(const std::string& owner, const std::string& repo, const std::string& state,
                        std::uint64_t first_number, std::uint64_t total, std::uint64_t page);

// The details reply of an issue with `comments` comments; every fifth is by `viewer_login`.
std::string issue_details_reply(const std::string& owner, const std::string& repo, std::uint64_t number,
                                std::size_t comments, const std::string& viewer_login);

// Writes the list replies of `owner`/`repo` into DIR and appends their routes to DIR/routes.txt:
// 5 000 open, 1 200 merged and 300 closed pull requests, 2 000 open and 800 closed issues, each
// state by pages of 100; an author filter, filter options, and issues 1 (500 comments) and 2
// with their comment, description and reaction writes. Returns an error text, or empty.
std::string append_list_fixtures(const std::string& dir, const std::string& owner, const std::string& repo,
                                 const std::string& viewer_login);

} // namespace nubex::bench::list_fixtures
