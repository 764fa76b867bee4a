/*
 * Ties the GitHub repository structs to their JSON form. A constexpr table pairs JSON key strings
 * with member pointers, and the macro lines at the end hand each table over together with its
 * struct type. A key bound with `defaulted` may be absent, in which case the member has its
 * default value; the others are bound with `field`. Structs nest through their member types, so an
 * inner struct such as a branch's commit has a table of its own here. The tables are compile-time
 * constants without mutable state, so there is no initialisation order to keep between them.
 */
#include "api/records/repositories.h"

#include "api/records/record_binding.h"

namespace nubex::api {

using detail::defaulted;
using detail::field;
using detail::record;

namespace {

using Owner = GithubRepositoryDetailsOwner;
// The string is the JSON key and the member pointer gives the type and place of the value.
// Renaming a C++ member therefore leaves the JSON as it is, while changing a string changes the
// format.
constexpr auto DETAILS_OWNER =
    record<Owner>("GithubRepositoryDetailsOwner", field("login", &Owner::login),
                  field("avatar_url", &Owner::avatar_url));

using License = GithubRepositoryLicense;
// The `License` alias exists for the member pointers below it; the string in the first argument
// repeats the full struct name and has to be kept in step by hand.
constexpr auto LICENSE =
    record<License>("GithubRepositoryLicense", field("key", &License::key),
                    field("name", &License::name), field("spdx_id", &License::spdx_id));

using Language = GithubRepositoryLanguage;
// `size` and `percentage` are two separate keys: the share is read as given and is not worked out
// here from the sizes.
constexpr auto LANGUAGE = record<Language>(
    "GithubRepositoryLanguage", field("name", &Language::name), field("color", &Language::color),
    field("size", &Language::size), field("percentage", &Language::percentage));

using Commit = GithubRepositoryCommit;
// The author's login and avatar are flat keys of the commit, not a nested author object.
constexpr auto COMMIT = record<Commit>(
    "GithubRepositoryCommit", field("sha", &Commit::sha), field("message", &Commit::message),
    field("committed_at", &Commit::committed_at), field("author_login", &Commit::author_login),
    field("author_avatar_url", &Commit::author_avatar_url));

using Contributor = GithubRepositoryContributor;
constexpr auto CONTRIBUTOR =
    record<Contributor>("GithubRepositoryContributor", field("login", &Contributor::login),
                        field("avatar_url", &Contributor::avatar_url));

using Details = GithubRepositoryDetails;
// Six keys are `defaulted`: `node_id`, `viewer_has_starred`, the three lists and
// `contributors_count`. A reply without them still yields a record, with an empty id, false, empty
// lists and 0. The entries follow the declaration order of the struct, which makes a forgotten
// member easy to spot. A new member that some replies leave out belongs in `defaulted`, with an
// initial value that suits its absence.
constexpr auto DETAILS = record<Details>(
    "GithubRepositoryDetails", defaulted("node_id", &Details::node_id),
    field("name", &Details::name), field("full_name", &Details::full_name),
    defaulted("viewer_has_starred", &Details::viewer_has_starred),
    field("description", &Details::description), field("homepage", &Details::homepage),
    field("language", &Details::language), field("default_branch", &Details::default_branch),
    field("stargazers_count", &Details::stargazers_count),
    field("forks_count", &Details::forks_count),
    field("subscribers_count", &Details::subscribers_count), field("size", &Details::size),
    field("pushed_at", &Details::pushed_at), field("html_url", &Details::html_url),
    field("owner", &Details::owner), field("license", &Details::license),
    defaulted("languages", &Details::languages),
    defaulted("recent_commits", &Details::recent_commits),
    defaulted("contributors", &Details::contributors),
    defaulted("contributors_count", &Details::contributors_count));

// `viewer_has_starred` is bound with `field` here but with `defaulted` in DETAILS: in this reply
// the flag is the answer itself, so a missing one is not declared to mean false.
constexpr auto STAR_RESULT = record<GithubStarResult>(
    "GithubStarResult", field("viewer_has_starred", &GithubStarResult::viewer_has_starred),
    field("stargazers_count", &GithubStarResult::stargazers_count));

using UserRepo = GithubUserRepository;
// `private` is a C++ keyword, so the member is `private_` and the key string carries the real
// name. The owner is a plain login string here, unlike the nested object in DETAILS.
constexpr auto USER_REPOSITORY = record<UserRepo>(
    "GithubUserRepository", field("owner", &UserRepo::owner), field("repo", &UserRepo::repo),
    field("full_name", &UserRepo::full_name), field("description", &UserRepo::description),
    field("private", &UserRepo::private_), field("owner_avatar_url", &UserRepo::owner_avatar_url),
    field("updated_at", &UserRepo::updated_at));

// The reply is an object with one list inside, not a bare array; the elements take their keys from
// USER_REPOSITORY.
constexpr auto USER_REPOSITORIES_RESPONSE = record<GithubUserRepositoriesResponse>(
    "GithubUserRepositoriesResponse",
    field("repositories", &GithubUserRepositoriesResponse::repositories));

using Entry = GithubRepositoryTreeEntry;
// The key "type" maps to `type_`; a key derived from the member name would be wrong for this
// entry.
constexpr auto TREE_ENTRY = record<Entry>("GithubRepositoryTreeEntry", field("path", &Entry::path),
                                          field("mode", &Entry::mode), field("type", &Entry::type_),
                                          field("sha", &Entry::sha), field("size", &Entry::size),
                                          field("url", &Entry::url));

using Tree = GithubRepositoryTree;
// The key "tree" holds the list of entries, while "sha" and "url" belong to the tree itself,
// although TREE_ENTRY uses the same two keys for an entry.
constexpr auto TREE =
    record<Tree>("GithubRepositoryTree", field("sha", &Tree::sha), field("url", &Tree::url),
                 field("tree", &Tree::tree), field("truncated", &Tree::truncated));

constexpr auto BRANCH_COMMIT = record<GithubRepositoryBranchCommit>(
    "GithubRepositoryBranchCommit", field("sha", &GithubRepositoryBranchCommit::sha),
    field("url", &GithubRepositoryBranchCommit::url));

using Branch = GithubRepositoryBranch;
// "commit" is a nested object that goes through BRANCH_COMMIT, and "protected" is another C++
// keyword that needs the trailing underscore on the member.
constexpr auto BRANCH =
    record<Branch>("GithubRepositoryBranch", field("name", &Branch::name),
                   field("commit", &Branch::commit), field("protected", &Branch::protected_));

constexpr auto README = record<GithubRepositoryReadme>(
    "GithubRepositoryReadme", field("content", &GithubRepositoryReadme::content),
    field("path", &GithubRepositoryReadme::path));

constexpr auto FILE_CONTENT_RESPONSE = record<GithubFileContentResponse>(
    "GithubFileContentResponse", field("content", &GithubFileContentResponse::content));

constexpr auto ASSET_RESOLVE_RESPONSE = record<GithubAssetResolveResponse>(
    "GithubAssetResolveResponse", field("url", &GithubAssetResolveResponse::url));

constexpr auto FILE_COMMIT = record<GithubFileCommit>(
    "GithubFileCommit", field("message", &GithubFileCommit::message),
    field("sha", &GithubFileCommit::sha), field("html_url", &GithubFileCommit::html_url));

// This is the one camelCase key in these tables, so "contentBase64" must not be brought into line
// with the snake_case ones.
constexpr auto FILE_ASSET_RESPONSE = record<GithubFileAssetResponse>(
    "GithubFileAssetResponse", field("contentBase64", &GithubFileAssetResponse::content_base64));

} // namespace

// These lines stand outside the unnamed namespace but inside nubex::api, where the structs live.
// The tables have internal linkage, so they can be named in this source file alone. A new record
// needs a struct and a NUBEX_JSON_RECORD line in the header, then a table and a line here.
NUBEX_JSON_RECORD_DEFINE(GithubRepositoryDetailsOwner, DETAILS_OWNER)
NUBEX_JSON_RECORD_DEFINE(GithubRepositoryLicense, LICENSE)
NUBEX_JSON_RECORD_DEFINE(GithubRepositoryLanguage, LANGUAGE)
NUBEX_JSON_RECORD_DEFINE(GithubRepositoryCommit, COMMIT)
NUBEX_JSON_RECORD_DEFINE(GithubRepositoryContributor, CONTRIBUTOR)
NUBEX_JSON_RECORD_DEFINE(GithubRepositoryDetails, DETAILS)
NUBEX_JSON_RECORD_DEFINE(GithubStarResult, STAR_RESULT)
NUBEX_JSON_RECORD_DEFINE(GithubUserRepository, USER_REPOSITORY)
NUBEX_JSON_RECORD_DEFINE(GithubUserRepositoriesResponse, USER_REPOSITORIES_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubRepositoryTreeEntry, TREE_ENTRY)
NUBEX_JSON_RECORD_DEFINE(GithubRepositoryTree, TREE)
NUBEX_JSON_RECORD_DEFINE(GithubRepositoryBranchCommit, BRANCH_COMMIT)
NUBEX_JSON_RECORD_DEFINE(GithubRepositoryBranch, BRANCH)
NUBEX_JSON_RECORD_DEFINE(GithubRepositoryReadme, README)
NUBEX_JSON_RECORD_DEFINE(GithubFileContentResponse, FILE_CONTENT_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubAssetResolveResponse, ASSET_RESOLVE_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(GithubFileCommit, FILE_COMMIT)
NUBEX_JSON_RECORD_DEFINE(GithubFileAssetResponse, FILE_ASSET_RESPONSE)

} // namespace nubex::api
