/*
 * Holds the plain value structs for GitHub repository data: details, stars, the user's own
 * repositories, trees, branches and file contents. The structs own their strings and lists, nest
 * by value and compare member by member, so copies are independent and two replies can be tested
 * for equality. A std::optional member keeps "no value" apart from an empty string or a zero. The
 * NUBEX_JSON_RECORD lines at the end declare the JSON side, whose key tables are in
 * repositories.cpp.
 */
#pragma once

#include "api/records/json_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nubex::api {

struct GithubRepositoryDetailsOwner {
    std::string login;
    // Optional here, whereas a contributor's `avatar_url` is a plain string; code that shows both
    // has to handle the empty optional for owners.
    std::optional<std::string> avatar_url;
    bool operator==(const GithubRepositoryDetailsOwner&) const = default;
};

struct GithubRepositoryLicense {
    std::string key;
    std::string name;
    std::optional<std::string> spdx_id;
    bool operator==(const GithubRepositoryLicense&) const = default;
};

struct GithubRepositoryLanguage {
    std::string name;
    std::optional<std::string> color;
    std::uint64_t size = 0;
    // The defaulted comparison tests this double exactly, so 33.3 and 33.30001 make two otherwise
    // equal records differ.
    double percentage = 0; // percent of the code
    bool operator==(const GithubRepositoryLanguage&) const = default;
};

struct GithubRepositoryCommit {
    std::string sha;
    std::string message;
    // The time stays as the text received; nothing in this struct parses or checks it.
    std::string committed_at;
    // The login and the avatar are separate optionals, so one being set does not prove that the
    // other is.
    std::optional<std::string> author_login;
    std::optional<std::string> author_avatar_url;
    bool operator==(const GithubRepositoryCommit&) const = default;
};

struct GithubRepositoryContributor {
    std::string login;
    std::string avatar_url;
    bool operator==(const GithubRepositoryContributor&) const = default;
};

// What the repository page's overview shows about one repository.
struct GithubRepositoryDetails {
    std::string node_id; // defaulted: empty
    std::string name;
    std::string full_name;
    bool viewer_has_starred = false; // defaulted: false
    std::optional<std::string> description;
    std::optional<std::string> homepage;
    std::optional<std::string> language;
    std::string default_branch;
    // The counts are unsigned: taking 1 from a count of 0 wraps to 18446744073709551615, so test
    // for 0 before lowering one locally.
    std::uint64_t stargazers_count = 0;
    std::uint64_t forks_count = 0;
    std::uint64_t subscribers_count = 0;
    std::uint64_t size = 0; // kilobytes
    std::optional<std::string> pushed_at;
    std::string html_url;
    GithubRepositoryDetailsOwner owner;
    std::optional<GithubRepositoryLicense> license;
    std::vector<GithubRepositoryLanguage> languages;       // defaulted: empty
    std::vector<GithubRepositoryCommit> recent_commits;    // defaulted: empty
    std::vector<GithubRepositoryContributor> contributors; // defaulted: empty
    // Stored separately from `contributors`, and nothing here ties it to the length of that list,
    // so don't use it as an index bound.
    std::uint64_t contributors_count = 0;                  // defaulted: 0
    bool operator==(const GithubRepositoryDetails&) const = default;
};

// Reply of starring and unstarring.
struct GithubStarResult {
    bool viewer_has_starred = false;
    // The new total comes with the reply, so a caller can take it over instead of adding or
    // subtracting 1 itself.
    std::uint64_t stargazers_count = 0;
    bool operator==(const GithubStarResult&) const = default;
};

// One of the signed-in user's repositories (a flat record made by the backend).
struct GithubUserRepository {
    std::string owner;
    std::string repo;
    std::string full_name;
    std::optional<std::string> description;
    bool private_ = false; // JSON key "private"
    std::optional<std::string> owner_avatar_url;
    std::string updated_at;
    bool operator==(const GithubUserRepository&) const = default;
};

// An empty `repositories` list is a valid value and equals a default-constructed response.
struct GithubUserRepositoriesResponse {
    std::vector<GithubUserRepository> repositories;
    bool operator==(const GithubUserRepositoriesResponse&) const = default;
};

// One entry of a recursive tree; files have `type_` "blob".
struct GithubRepositoryTreeEntry {
    std::string path;
    // Git's octal file mode kept as text, for example "100644" for a regular file, so no digits
    // are lost to number parsing.
    std::string mode;
    std::string type_; // JSON key "type"
    std::string sha;
    // GitHub gives sizes for blobs, not for directories. An empty optional therefore differs from
    // 0, which is the size of an empty file.
    std::optional<std::uint64_t> size;
    std::optional<std::string> url;
    bool operator==(const GithubRepositoryTreeEntry&) const = default;
};

struct GithubRepositoryTree {
    std::string sha;
    std::optional<std::string> url;
    std::vector<GithubRepositoryTreeEntry> tree;
    // In GitHub's tree API, true means the list was cut short at a limit, so a path absent from
    // `tree` may still exist in the repository.
    bool truncated = false;
    bool operator==(const GithubRepositoryTree&) const = default;
};

struct GithubRepositoryBranchCommit {
    std::string sha;
    std::string url;
    bool operator==(const GithubRepositoryBranchCommit&) const = default;
};

// One branch; the branch-list reply is a bare array of these.
struct GithubRepositoryBranch {
    std::string name;
    // Held by value and not optional: a default-constructed branch has a commit with empty
    // strings, not a missing commit.
    GithubRepositoryBranchCommit commit;
    bool protected_ = false; // JSON key "protected"
    bool operator==(const GithubRepositoryBranch&) const = default;
};

struct GithubRepositoryReadme {
    // An empty optional means no content was given, while an empty string is a README with no
    // text; test has_value() rather than empty() to tell them apart.
    std::optional<std::string> content;
    std::optional<std::string> path;
    bool operator==(const GithubRepositoryReadme&) const = default;
};

struct GithubFileContentResponse {
    std::optional<std::string> content;
    bool operator==(const GithubFileContentResponse&) const = default;
};

struct GithubAssetResolveResponse {
    std::string url;
    bool operator==(const GithubAssetResolveResponse&) const = default;
};

// The last commit that touched a file.
struct GithubFileCommit {
    // Each of the three can be absent by itself, so a record with nothing set is possible and has
    // to be handled.
    std::optional<std::string> message;
    std::optional<std::string> sha;
    std::optional<std::string> html_url;
    bool operator==(const GithubFileCommit&) const = default;
};

// A file's bytes in base64 (decoded by the endpoint).
struct GithubFileAssetResponse {
    // An empty file has "" as its base64 form, so "" is a real value and differs from an empty
    // optional.
    std::optional<std::string> content_base64; // JSON key "contentBase64"
    bool operator==(const GithubFileAssetResponse&) const = default;
};

// A struct used as a member or list element needs its own line here as well as the struct that
// contains it.
NUBEX_JSON_RECORD(GithubRepositoryDetailsOwner);
NUBEX_JSON_RECORD(GithubRepositoryLicense);
NUBEX_JSON_RECORD(GithubRepositoryLanguage);
NUBEX_JSON_RECORD(GithubRepositoryCommit);
NUBEX_JSON_RECORD(GithubRepositoryContributor);
NUBEX_JSON_RECORD(GithubRepositoryDetails);
NUBEX_JSON_RECORD(GithubStarResult);
NUBEX_JSON_RECORD(GithubUserRepository);
NUBEX_JSON_RECORD(GithubUserRepositoriesResponse);
NUBEX_JSON_RECORD(GithubRepositoryTreeEntry);
NUBEX_JSON_RECORD(GithubRepositoryTree);
NUBEX_JSON_RECORD(GithubRepositoryBranchCommit);
NUBEX_JSON_RECORD(GithubRepositoryBranch);
NUBEX_JSON_RECORD(GithubRepositoryReadme);
NUBEX_JSON_RECORD(GithubFileContentResponse);
NUBEX_JSON_RECORD(GithubAssetResolveResponse);
NUBEX_JSON_RECORD(GithubFileCommit);
NUBEX_JSON_RECORD(GithubFileAssetResponse);

} // namespace nubex::api
