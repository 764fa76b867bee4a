/*
 * Builds the HTTP requests for the API's endpoints without sending them. A builder fills in the
 * method, path, query pairs and JSON body and gives them to build_request together with the
 * client; the caller sends the ApiRequest it gets back. Small helpers at the top produce the
 * bodies and pairs that several endpoints share, and the two functions at the end turn list
 * filters into query pairs. In the short positional form the order is method, path, query, body,
 * so an empty {} holds the query's place when only a body follows. The flags sends_token and
 * only_reads are set by name where an endpoint needs them.
 */
#include "api/endpoints_requests.h"

#include "api/endpoint.h"
#include "api/json_writer.h"
#include "api/records/crash_report.h"
#include "api/records/search_filters.h"

namespace nubex::api {

namespace {

// Every "/github/pr/{number}" endpoint names the repository in its first query pairs.
std::vector<QueryPair> org_repo(std::string_view owner, std::string_view repo) {
    // The owner is sent under the key "org", whether or not the account is an organization.
    return query({{"org", owner}, {"repo", repo}});
}

// A body of one member holding a list of one text ({"users":["octocat"]}).
std::string one_item_list(std::string_view key, std::string_view item) {
    // The span below only points at this array. That works because json_object returns finished
    // text before the array goes out of scope.
    const std::string_view items[] = {item};
    // The explicit span makes the member a JSON list. Passing item itself would write a plain text
    // instead.
    return json_object({{key, std::span<const std::string_view>(items)}});
}

// Shared by adding and removing reactions on both issues and pull requests, so a change here
// alters four endpoints.
std::string reaction_body(std::string_view subject_id, GithubReactionContent content) {
    return json_object({{"subjectId", subject_id}, {"content", json_variant_text(content)}});
}

// Shared by descriptions, comments and replies. The text is not trimmed or tested here: an empty
// one is sent as an empty "body".
std::string comment_body(std::string_view body) {
    return json_object({{"body", body}});
}

// Returns a view, so the list queries copy it into a std::string before storing it in a pair.
std::string_view sort_query_value(PullRequestSortOrder sort) {
    return json_variant_text(sort);
}

} // namespace

namespace endpoint_request {

// ---- session, feedback, crash report, update check ----

ApiRequest exchange_auth_code(const ApiClient& client, std::string_view code) {
    // This call trades a code for a session, so it goes out without a token. The fields are named
    // because the query is skipped and sends_token must be set.
    return build_request(client, {.method = Method::Post,
                                  .path = path("/auth/exchange"),
                                  .json_body = json_object({{"code", code}}),
                                  .sends_token = false});
}

ApiRequest get_current_user(const ApiClient& client) {
    // Only method and path are given; query and body keep their defaults.
    return build_request(client, {Method::Get, path("/users/me")});
}

ApiRequest sign_out(const ApiClient& client) {
    // Sends a JSON object without members instead of no body at all.
    return build_request(client, {Method::Post, path("/api/auth/sign-out"), {}, json_object({})});
}

ApiRequest submit_feedback(const ApiClient& client, std::string_view type, std::string_view title,
                           std::string_view description) {
    // The three texts go out as given. Trimming or refusing empty ones is left to the caller.
    return build_request(
        client, {Method::Post,
                 path("/feedback"),
                 {},
                 json_object({{"type", type}, {"title", title}, {"description", description}})});
}

ApiRequest send_crash_report(const ApiClient& client, const StartupCrashReport& report) {
    // The report writes its own JSON into the writer, and take() then hands over the finished
    // text. The order matters: taking first would send a body without the report.
    JsonWriter w;
    report.write_json(w);
    return build_request(client, {Method::Post, path("/crash-reports"), {}, w.take()});
}

ApiRequest check_for_update(const ApiClient& client, std::string_view current_version,
                            std::string_view platform, std::string_view arch) {
    // Goes out without a token, so it does not depend on a signed-in user. It is a Post because
    // its values travel in the body, and only_reads marks that it changes nothing despite the
    // method.
    return build_request(
        client, {.method = Method::Post,
                 .path = path("/desktop/update/check"),
                 .json_body = json_object(
                     {{"currentVersion", current_version}, {"platform", platform}, {"arch", arch}}),
                 .sends_token = false,
                 .only_reads = true});
}

// ---- notifications, repositories, issues, files ----

ApiRequest list_notifications(const ApiClient& client) {
    // No filter or page is sent, so the reply alone decides how many notifications arrive.
    return build_request(client, {Method::Get, path("/github/notifications")});
}

ApiRequest mark_notification_read(const ApiClient& client, std::string_view id) {
    // The id in the path and the fixed ending "/read" say everything, so there is no body. The id
    // "42" gives "/github/notifications/42/read".
    return build_request(client, {Method::Patch, path("/github/notifications/{}/read", id)});
}

ApiRequest mark_notification_done(const ApiClient& client, std::string_view id) {
    // Done is a Delete on its own path, separate from the Patch that marks a notification read.
    return build_request(client, {Method::Delete, path("/github/notifications/{}/done", id)});
}

ApiRequest list_my_repositories(const ApiClient& client) {
    // The repositories are those of the account behind the token, so no owner is passed.
    return build_request(client, {Method::Get, path("/github/repos/me")});
}

ApiRequest get_repository(const ApiClient& client, std::string_view owner, std::string_view repo) {
    // The {} places are filled in order: owner "octocat" and repo "demo" give
    // "/github/repos/octocat/demo". Swapping two text arguments would still compile.
    return build_request(client, {Method::Get, path("/github/repos/{}/{}", owner, repo)});
}

ApiRequest get_repository_readme(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, const std::optional<std::string>& ref) {
    // A ref that is missing or blank names no branch, tag or commit in the request; any other one
    // is trimmed first.
    return build_request(client, {Method::Get, path("/github/repos/{}/{}/readme", owner, repo),
                                  query({{"ref", trimmed_unless_blank(ref)}})});
}

ApiRequest list_repository_branches(const ApiClient& client, std::string_view owner,
                                    std::string_view repo) {
    // Sends no page pair, so this asks for the branches in a single request.
    return build_request(client, {Method::Get, path("/github/repos/{}/{}/branches", owner, repo)});
}

ApiRequest get_repository_tree(const ApiClient& client, std::string_view owner,
                               std::string_view repo, std::string_view sha) {
    // sha is part of the path, while "recursive" is always sent as the text 1, so one request asks
    // for the whole tree and not just its top level.
    return build_request(client,
                         {Method::Get, path("/github/repos/{}/{}/trees/{}", owner, repo, sha),
                          query({{"recursive", std::string_view("1")}})});
}

ApiRequest star_repository(const ApiClient& client, std::string_view owner, std::string_view repo,
                           std::string_view node_id) {
    // The repository is named in the path and node_id goes along as a query pair. Both must belong
    // to the same repository, which is not checked here.
    return build_request(client, {Method::Put, path("/github/repos/{}/{}/star", owner, repo),
                                  query({{"node_id", node_id}})});
}

ApiRequest unstar_repository(const ApiClient& client, std::string_view owner, std::string_view repo,
                             std::string_view node_id) {
    // Same path and query as starring; only the method differs.
    return build_request(client, {Method::Delete, path("/github/repos/{}/{}/star", owner, repo),
                                  query({{"node_id", node_id}})});
}

ApiRequest list_repository_issues(const ApiClient& client, std::string_view owner,
                                  std::string_view repo, std::string_view state,
                                  const IssueListFilters& filters, std::uint64_t page) {
    // The query is built by issue_list_query further down, which also adds state and page, so no
    // pairs are written here.
    return build_request(client, {Method::Get, path("/github/repos/{}/{}/issues", owner, repo),
                                  issue_list_query(filters, state, page)});
}

ApiRequest get_issue(const ApiClient& client, std::string_view owner, std::string_view repo,
                     std::uint64_t number) {
    // The issue number is the last path segment; the comment and reaction endpoints below extend
    // this same path.
    return build_request(client,
                         {Method::Get, path("/github/repos/{}/{}/issues/{}", owner, repo, number)});
}

ApiRequest update_issue_description(const ApiClient& client, std::string_view owner,
                                    std::string_view repo, std::uint64_t number,
                                    std::string_view body) {
    // The empty {} is the query. Without it the body text would stand in the query's position.
    return build_request(client, {Method::Patch,
                                  path("/github/repos/{}/{}/issues/{}", owner, repo, number),
                                  {},
                                  comment_body(body)});
}

ApiRequest create_issue_comment(const ApiClient& client, std::string_view owner,
                                std::string_view repo, std::uint64_t number,
                                std::string_view body) {
    // Posts to the issue's comment collection, so no comment id is needed yet.
    return build_request(client,
                         {Method::Post,
                          path("/github/repos/{}/{}/issues/{}/comments", owner, repo, number),
                          {},
                          comment_body(body)});
}

ApiRequest update_issue_comment(const ApiClient& client, std::string_view owner,
                                std::string_view repo, std::uint64_t number,
                                std::uint64_t comment_id, std::string_view body) {
    // Both numbers are std::uint64_t, so the compiler cannot catch them in the wrong order. Issue
    // 7 and comment 99 must give ".../issues/7/comments/99".
    return build_request(
        client, {Method::Patch,
                 path("/github/repos/{}/{}/issues/{}/comments/{}", owner, repo, number, comment_id),
                 {},
                 comment_body(body)});
}

ApiRequest delete_issue_comment(const ApiClient& client, std::string_view owner,
                                std::string_view repo, std::uint64_t number,
                                std::uint64_t comment_id) {
    // Addresses the comment just as the update does, but the method alone carries the request, so
    // there is no body.
    return build_request(client, {Method::Delete, path("/github/repos/{}/{}/issues/{}/comments/{}",
                                                       owner, repo, number, comment_id)});
}

ApiRequest add_issue_reaction(const ApiClient& client, std::string_view owner,
                              std::string_view repo, std::uint64_t number,
                              std::string_view subject_id, GithubReactionContent content) {
    // The issue number selects the path, while subject_id in the body names the item that gets the
    // reaction.
    return build_request(client,
                         {Method::Post,
                          path("/github/repos/{}/{}/issues/{}/reactions", owner, repo, number),
                          {},
                          reaction_body(subject_id, content)});
}

ApiRequest remove_issue_reaction(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number,
                                 std::string_view subject_id, GithubReactionContent content) {
    // A Delete with a body: the path only names the collection, so the body has to say which
    // reaction to take away and from which item.
    return build_request(client,
                         {Method::Delete,
                          path("/github/repos/{}/{}/issues/{}/reactions", owner, repo, number),
                          {},
                          reaction_body(subject_id, content)});
}

ApiRequest find_pull_request_for_branch(const ApiClient& client, std::string_view owner,
                                        std::string_view repo, std::string_view branch) {
    // The branch travels in the query, so the slash in a name such as "feature/login" does not add
    // a path segment.
    return build_request(client, {Method::Get, path("/github/repos/{}/{}/pr/branch", owner, repo),
                                  query({{"branch", branch}})});
}

ApiRequest get_file_content(const ApiClient& client, std::string_view org, std::string_view repo,
                            std::string_view path, std::string_view ref) {
    // api::path is spelled out because the parameter named path hides the function inside this
    // builder. The same holds for the other builders that take a path.
    return build_request(client,
                         {Method::Get, api::path("/github/file"),
                          query({{"org", org}, {"repo", repo}, {"path", path}, {"ref", ref}})});
}

ApiRequest get_file_asset(const ApiClient& client, std::string_view org, std::string_view repo,
                          std::string_view path, std::string_view ref) {
    // Takes the same four pairs as get_file_content, with a different endpoint, so keep the keys
    // of both in step.
    return build_request(client,
                         {Method::Get, api::path("/github/file/asset"),
                          query({{"org", org}, {"repo", repo}, {"path", path}, {"ref", ref}})});
}

ApiRequest get_file_last_commit(const ApiClient& client, std::string_view org,
                                std::string_view repo, std::string_view path,
                                std::string_view ref) {
    // ref sets where the search for the last commit starts, so the answer for one file can differ
    // between branches.
    return build_request(client,
                         {Method::Get, api::path("/github/file/commit"),
                          query({{"org", org}, {"repo", repo}, {"path", path}, {"ref", ref}})});
}

ApiRequest resolve_asset_url(const ApiClient& client, std::string_view url) {
    // The whole address to resolve is sent as one query value, not joined to the path.
    return build_request(client,
                         {Method::Get, path("/github/asset/resolve"), query({{"url", url}})});
}

// ---- pull requests ----

ApiRequest get_pull_request(const ApiClient& client, std::string_view owner, std::string_view repo,
                            std::uint64_t number) {
    // Only the number is in the path. Numbers repeat between repositories, so the org and repo
    // pairs are needed to tell which pull request is meant.
    return build_request(client,
                         {Method::Get, path("/github/pr/{}", number), org_repo(owner, repo)});
}

ApiRequest list_pull_request_files(const ApiClient& client, std::string_view owner,
                                   std::string_view repo, std::uint64_t number,
                                   const std::optional<std::string>& commit_sha) {
    // The pairs are written out here because org_repo returns a finished vector, and commitSha has
    // to join the same list. The first two must match what org_repo sends.
    return build_request(
        client, {Method::Get, path("/github/pr/{}/files", number),
                 query({{"org", owner}, {"repo", repo}, {"commitSha", maybe(commit_sha)}})});
}

ApiRequest list_pull_request_commits(const ApiClient& client, std::string_view owner,
                                     std::string_view repo, std::uint64_t number) {
    // Lists the commits of the whole pull request; unlike the files request it cannot be narrowed
    // to one commit.
    return build_request(
        client, {Method::Get, path("/github/pr/{}/commits", number), org_repo(owner, repo)});
}

ApiRequest get_pull_request_checks(const ApiClient& client, std::string_view owner,
                                   std::string_view repo, std::uint64_t number) {
    // Names the pull request only, not a commit, so the caller cannot choose which head the checks
    // belong to.
    return build_request(
        client, {Method::Get, path("/github/pr/{}/checks", number), org_repo(owner, repo)});
}

ApiRequest get_pull_request_conversation(const ApiClient& client, std::string_view owner,
                                         std::string_view repo, std::uint64_t number) {
    // A plain read with no page pair, so the conversation is asked for in one request.
    return build_request(
        client, {Method::Get, path("/github/pr/{}/conversation", number), org_repo(owner, repo)});
}

ApiRequest get_merge_readiness(const ApiClient& client, std::string_view owner,
                               std::string_view repo, std::uint64_t number) {
    // Takes neither merge method nor head commit; those are given only when merging.
    return build_request(client, {Method::Get, path("/github/pr/{}/merge-readiness", number),
                                  org_repo(owner, repo)});
}

ApiRequest merge_pull_request(const ApiClient& client, std::string_view owner,
                              std::string_view repo, std::uint64_t number,
                              GithubPullRequestMergeMethod method,
                              std::string_view expected_head_sha,
                              const std::optional<std::string>& commit_title,
                              const std::optional<std::string>& commit_message) {
    // Commit texts go trimmed, and not at all when blank.
    return build_request(client,
                         {Method::Put, path("/github/pr/{}/merge", number), org_repo(owner, repo),
                          json_object({{"method", json_variant_text(method)},
                                       {"expectedHeadSha", expected_head_sha},
                                       {"commitTitle", trimmed_unless_blank(commit_title)},
                                       {"commitMessage", trimmed_unless_blank(commit_message)}})});
}

ApiRequest update_pull_request_branch(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number) {
    // A Put without a body: path and query already name the pull request, and no expected head is
    // sent along, unlike a merge.
    return build_request(
        client, {Method::Put, path("/github/pr/{}/update-branch", number), org_repo(owner, repo)});
}

ApiRequest convert_pull_request_to_draft(const ApiClient& client, std::string_view owner,
                                         std::string_view repo, std::uint64_t number,
                                         std::string_view pull_request_id) {
    // The id goes into the body although the number is already in the path, so callers must have
    // loaded the pull request to know it.
    return build_request(client, {Method::Post, path("/github/pr/{}/convert-to-draft", number),
                                  org_repo(owner, repo),
                                  json_object({{"pullRequestId", pull_request_id}})});
}

ApiRequest mark_ready_for_review(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number,
                                 std::string_view pull_request_id) {
    // Body and query match the draft conversion, so the two paths are all that tells the
    // directions apart.
    return build_request(client, {Method::Post, path("/github/pr/{}/ready-for-review", number),
                                  org_repo(owner, repo),
                                  json_object({{"pullRequestId", pull_request_id}})});
}

ApiRequest update_pull_request_description(const ApiClient& client, std::string_view owner,
                                           std::string_view repo, std::uint64_t number,
                                           std::string_view body) {
    // Uses the path of get_pull_request with Patch. Only "body" is sent, so the title and other
    // properties are not part of the change.
    return build_request(client, {Method::Patch, path("/github/pr/{}", number),
                                  org_repo(owner, repo), comment_body(body)});
}

ApiRequest add_pull_request_labels(const ApiClient& client, std::string_view owner,
                                   std::string_view repo, std::uint64_t number,
                                   std::string_view label) {
    // One label "bug" becomes {"labels":["bug"]}: the endpoint takes a list even for one entry.
    return build_request(client, {Method::Post, path("/github/pr/{}/labels", number),
                                  org_repo(owner, repo), one_item_list("labels", label)});
}

ApiRequest remove_pull_request_labels(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number,
                                      std::string_view label) {
    // The label is in the body, so a name with spaces or slashes needs no place in the path.
    return build_request(client, {Method::Delete, path("/github/pr/{}/labels", number),
                                  org_repo(owner, repo), one_item_list("labels", label)});
}

ApiRequest add_pull_request_assignees(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number,
                                      std::string_view login) {
    // The key is "users", not "assignees"; the path says which role the login gets.
    return build_request(client, {Method::Post, path("/github/pr/{}/assignees", number),
                                  org_repo(owner, repo), one_item_list("users", login)});
}

ApiRequest remove_pull_request_assignees(const ApiClient& client, std::string_view owner,
                                         std::string_view repo, std::uint64_t number,
                                         std::string_view login) {
    // Without its body this Delete would not say which assignee to remove, since the path ends at
    // the collection.
    return build_request(client, {Method::Delete, path("/github/pr/{}/assignees", number),
                                  org_repo(owner, repo), one_item_list("users", login)});
}

ApiRequest request_reviewers(const ApiClient& client, std::string_view owner, std::string_view repo,
                             std::uint64_t number, std::string_view login) {
    // The body is the same as for assignees, so sending it to the wrong path would give the person
    // the other role.
    return build_request(client, {Method::Post, path("/github/pr/{}/requested-reviewers", number),
                                  org_repo(owner, repo), one_item_list("users", login)});
}

ApiRequest remove_requested_reviewers(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number,
                                      std::string_view login) {
    // Withdraws one login per request, in the same shape as the request that added it.
    return build_request(client, {Method::Delete, path("/github/pr/{}/requested-reviewers", number),
                                  org_repo(owner, repo), one_item_list("users", login)});
}

ApiRequest add_pull_request_reaction(const ApiClient& client, std::string_view owner,
                                     std::string_view repo, std::uint64_t number,
                                     std::string_view subject_id, GithubReactionContent content) {
    // Unlike the issue version, the repository goes into the query here and not into the path.
    return build_request(client, {Method::Post, path("/github/pr/{}/reactions", number),
                                  org_repo(owner, repo), reaction_body(subject_id, content)});
}

ApiRequest remove_pull_request_reaction(const ApiClient& client, std::string_view owner,
                                        std::string_view repo, std::uint64_t number,
                                        std::string_view subject_id,
                                        GithubReactionContent content) {
    // Must send the same subject and content as the add request, because together they identify
    // the reaction to remove.
    return build_request(client, {Method::Delete, path("/github/pr/{}/reactions", number),
                                  org_repo(owner, repo), reaction_body(subject_id, content)});
}

ApiRequest submit_pull_request_review(const ApiClient& client, std::string_view owner,
                                      std::string_view repo, std::uint64_t number,
                                      GithubPullRequestReviewEvent event, std::string_view body) {
    // An approval may come without words; a comment or change request always sends its text.
    const std::string_view trimmed = trim_white_space(body);
    // Only an approval whose text is empty after trimming counts as having no body. Approve with "
    // " gives false, Approve with " ok " gives true and sends "ok", and any other event gives true
    // even for an empty text.
    const bool has_body = !(event == GithubPullRequestReviewEvent::Approve && trimmed.empty());
    // The empty Field::Value() stands for no text, which differs from sending an empty string.
    // Both branches are wrapped in Field::Value so that the conditional has one type.
    return build_request(
        client, {Method::Post, path("/github/pr/{}/reviews", number), org_repo(owner, repo),
                 json_object({{"event", json_variant_text(event)},
                              {"body", has_body ? Field::Value(trimmed) : Field::Value()}})});
}

ApiRequest create_review_comment(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number, std::string_view path,
                                 std::string_view commit_id, std::uint64_t line,
                                 std::string_view side, std::optional<std::uint64_t> start_line,
                                 const std::optional<std::string>& start_side,
                                 std::string_view body) {
    // The JSON key "path" takes the file's path from the parameter, while api::path builds the
    // request path. The body has its own object because the position goes with the text; the two
    // start fields are passed through maybe, as they may be absent.
    return build_request(client, {Method::Post, api::path("/github/pr/{}/comments", number),
                                  org_repo(owner, repo),
                                  json_object({{"body", body},
                                               {"path", path},
                                               {"commitId", commit_id},
                                               {"line", line},
                                               {"side", side},
                                               {"startLine", maybe(start_line)},
                                               {"startSide", maybe(start_side)}})});
}

ApiRequest reply_to_review_comment(const ApiClient& client, std::string_view owner,
                                   std::string_view repo, std::uint64_t number,
                                   std::uint64_t comment_id, std::string_view body) {
    // The answered comment is in the path, so the body needs no position in the file, only the
    // text.
    return build_request(client, {Method::Post,
                                  path("/github/pr/{}/comments/{}/replies", number, comment_id),
                                  org_repo(owner, repo), comment_body(body)});
}

ApiRequest update_review_comment(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number,
                                 std::uint64_t comment_id, std::string_view body) {
    // Sends just the new text; where the comment sits in the file is not part of this request.
    return build_request(client,
                         {Method::Patch, path("/github/pr/{}/comments/{}", number, comment_id),
                          org_repo(owner, repo), comment_body(body)});
}

ApiRequest delete_review_comment(const ApiClient& client, std::string_view owner,
                                 std::string_view repo, std::uint64_t number,
                                 std::uint64_t comment_id) {
    // The repository pairs are still needed, because the path holds only the two numbers.
    return build_request(client,
                         {Method::Delete, path("/github/pr/{}/comments/{}", number, comment_id),
                          org_repo(owner, repo)});
}

ApiRequest create_pull_request(const ApiClient& client, std::string_view owner,
                               std::string_view repo, std::string_view head_branch,
                               std::string_view title, std::string_view base,
                               const std::optional<std::string>& body, bool draft) {
    // Here the repository is in the path, and the head branch goes into the query while the base
    // goes into the body. The title and base are trimmed but not tested, so a blank title is sent
    // as an empty text. The draft member gets a value only when true; otherwise it is left empty
    // instead of false.
    return build_request(client,
                         {Method::Post, path("/github/repos/{}/{}/pr", owner, repo),
                          query({{"branch", head_branch}}),
                          json_object({{"title", trim_white_space(title)},
                                       {"base", trim_white_space(base)},
                                       {"body", trimmed_unless_blank(body)},
                                       {"draft", draft ? Field::Value(true) : Field::Value()}})});
}

ApiRequest list_repository_pull_requests(const ApiClient& client, std::string_view owner,
                                         std::string_view repo,
                                         const GithubPullRequestSearchFilters& filters,
                                         std::string_view state, std::uint64_t page) {
    // Shares its path with create_pull_request; Get lists and Post creates.
    return build_request(client, {Method::Get, path("/github/repos/{}/{}/pr", owner, repo),
                                  pull_request_list_query(filters, state, page)});
}

ApiRequest search_pull_requests(const ApiClient& client,
                                const GithubPullRequestSearchFilters& filters) {
    // The filters have their own writer function, so the object is built by hand around it instead
    // of through json_object. The begin and end calls must stay paired around the field, or the
    // text is not valid JSON.
    JsonWriter w;
    w.begin_object();
    json_write_field_search_filters(w, "filters", filters);
    w.end_object();
    // Post is used to carry the filters in a body. only_reads records that the search changes
    // nothing, which the method alone would not show.
    return build_request(client, {.method = Method::Post,
                                  .path = path("/github/pr/search"),
                                  .json_body = w.take(),
                                  .only_reads = true});
}

ApiRequest get_pull_request_filter_options(const ApiClient& client,
                                           std::span<const std::string> repos) {
    // Also a read sent as Post, here because the list of repositories can be long. An empty span
    // still leads to a request, with no names in it.
    return build_request(client, {.method = Method::Post,
                                  .path = path("/github/pr/filter-options"),
                                  .json_body = json_object({{"repos", repos}}),
                                  .only_reads = true});
}

} // namespace endpoint_request

// Turns the issue filters into query pairs, leaving out what matches the defaults. Labels "bug"
// and "ui" with the default sort, state "open" and page 2 give label=bug, label=ui, state=open,
// page=2.
std::vector<QueryPair> issue_list_query(const IssueListFilters& filters, std::string_view state,
                                        std::uint64_t page) {
    std::vector<QueryPair> pairs;
    // Several values become several pairs with the same key, not one joined text, so a comma
    // inside a label does no harm. An empty list adds nothing.
    for (const auto& v : filters.labels)
        pairs.emplace_back("label", v);
    for (const auto& v : filters.authors)
        pairs.emplace_back("author", v);
    for (const auto& v : filters.assignees)
        pairs.emplace_back("assignee", v);
    // UpdatedDesc is treated as the order the list has anyway, so only another choice is sent. If
    // that default changes, the test in pull_request_list_query has to change too.
    if (filters.sort != PullRequestSortOrder::UpdatedDesc) {
        pairs.emplace_back("sort", std::string(sort_query_value(filters.sort)));
    }
    // State and page are always sent, even for the first page. Their values are not checked here.
    pairs.emplace_back("state", std::string(state));
    pairs.emplace_back("page", std::to_string(page));
    return pairs;
}

// Works like issue_list_query with more filters. Label "bug", drafts excluded, base " main ",
// default sort, state "open" and page 1 give label=bug, include_drafts=false, base=main,
// state=open, page=1.
std::vector<QueryPair> pull_request_list_query(const GithubPullRequestSearchFilters& filters,
                                               std::string_view state, std::uint64_t page) {
    std::vector<QueryPair> pairs;
    for (const auto& v : filters.labels)
        pairs.emplace_back("label", v);
    for (const auto& v : filters.authors)
        pairs.emplace_back("author", v);
    for (const auto& v : filters.assignees)
        pairs.emplace_back("assignee", v);
    // The key is singular, as for the other lists, because each pair names one reviewer.
    for (const auto& v : filters.requested_reviewers)
        pairs.emplace_back("requested_reviewer", v);
    // Any means no restriction, so it is expressed by sending no pair at all.
    if (filters.review_status != PullRequestReviewStatusFilter::Any) {
        pairs.emplace_back("review_status", std::string(json_variant_text(filters.review_status)));
    }
    // Only the exclusion is sent; when drafts are wanted the pair is missing, not "true".
    if (!filters.include_drafts) pairs.emplace_back("include_drafts", "false");
    // The optional must be tested before it is dereferenced.
    if (filters.base) {
        // A base of only spaces trims to nothing and is skipped, so it does not ask for a branch
        // with an empty name. The trimmed view is copied into the pair, which therefore does not
        // depend on the filters living on.
        if (const auto base = trim_white_space(*filters.base); !base.empty())
            pairs.emplace_back("base", std::string(base));
    }
    if (filters.sort != PullRequestSortOrder::UpdatedDesc) {
        pairs.emplace_back("sort", std::string(sort_query_value(filters.sort)));
    }
    // The caller's state text is used as it stands; the repository lists pass "open", "merged" or
    // "closed".
    pairs.emplace_back("state", std::string(state));
    pairs.emplace_back("page", std::to_string(page));
    return pairs;
}

} // namespace nubex::api
