/*
 * Builds the code preview of a review thread from file texts already fetched, and separately
 * collects the permalinks written in the conversation's bodies. thread_code_preview checks that
 * the id heads a thread, then thread_code_context finds the file, its texts, the line range and
 * the side in turn. Any step that finds nothing ends with an empty result, so the same call can
 * succeed later with more data loaded. Nothing is fetched or stored here.
 */
#include "workspace/github_pr_page/overview/overview_code.h"

#include "api/github_shared.h"
#include "core/text_case.h"
#include "workspace/github_pr_page/page_helpers.h"

#include <algorithm>
#include <unordered_set>

namespace nubex::workspace::github_pr_page {

namespace {

// One pair of (start, last) lines: the start defaults to the last and the last to the start.
std::optional<std::pair<std::uint64_t, std::uint64_t>>
pair_range(const std::optional<std::int64_t>& start, const std::optional<std::int64_t>& last) {
    if (!start && !last) return std::nullopt;
    const std::int64_t a = start ? *start : *last;
    const std::int64_t b = last ? *last : *start;
    std::int64_t first = 0;
    std::int64_t end = 0;
    // Zero and negative numbers count as missing: (0, 12) gives 12 to 12, and (5, 0) gives 5 to 5.
    // Both values are therefore positive before the unsigned casts below, which also put a
    // reversed pair such as (20, 12) in order.
    if (b > 0) {
        first = a > 0 ? a : b;
        end = b;
    } else if (a > 0) {
        first = end = a;
    } else {
        return std::nullopt;
    }
    return std::pair<std::uint64_t, std::uint64_t>{
        static_cast<std::uint64_t>(std::min(first, end)),
        static_cast<std::uint64_t>(std::max(first, end))};
}

} // namespace

std::optional<std::pair<std::uint64_t, std::uint64_t>>
comment_line_range(const api::GithubPullRequestReviewComment& comment) {
    // The original lines are also used when the current ones are present but not positive.
    if (auto r = pair_range(comment.start_line, comment.line)) return r;
    return pair_range(comment.original_start_line, comment.original_line);
}

std::optional<markdown::CodeReferenceSnippet>
thread_code_preview(std::uint64_t thread_id, const CommentsById& by_id, const ChangedFiles& files,
            const std::unordered_map<std::string, GithubPrFileContents>& contents,
            const std::optional<GithubPrFileSources>& sources) {
    const auto head = by_id.find(thread_id);
    // The id of a reply gives nothing, since its root is another comment.
    if (head == by_id.end() || thread_root_id(*head->second, by_id) != thread_id) return std::nullopt;
    return thread_code_context(*head->second, files, contents, sources);
}

std::optional<markdown::CodeReferenceSnippet>
thread_code_context(const api::GithubPullRequestReviewComment& head, const ChangedFiles& files,
                    const std::unordered_map<std::string, GithubPrFileContents>& contents,
                    const std::optional<GithubPrFileSources>& sources) {
    if (!sources) return std::nullopt;
    const ChangedFile file = file_entry_by_path(files, head.path);
    if (!file) return std::nullopt;
    const auto texts = contents.find(file->path);
    if (texts == contents.end()) return std::nullopt;
    const auto range = comment_line_range(head);
    if (!range) return std::nullopt;
    // The side of the last line decides, and start_side only fills in for it. With neither, the
    // head text is tried first.
    const auto& side = head.side ? head.side : head.start_side;
    const bool base_first = side && text_case::equal_ignoring_ascii_case(*side, "left");
    // Keeps a text together with the repository and revision it came from, so switching sides
    // can't produce a link to the wrong revision. The pointers refer into `contents` and
    // `sources`, which outlive this call.
    struct Side {
        const std::optional<std::string>* text;
        const std::string* owner;
        const std::string* repo;
        const std::string* ref;
    };
    const Side base{&texts->second.base, &sources->base_owner, &sources->base_repo,
                    &sources->base_ref};
    const Side head_side{&texts->second.head, &sources->head_owner, &sources->head_repo,
                         &sources->head_ref};
    const Side* chosen = base_first ? &base : &head_side;
    // An added file may have no base text and a deleted one no head text, so the other side is
    // tried before giving up.
    if (!*chosen->text) chosen = base_first ? &head_side : &base;
    if (!*chosen->text) return std::nullopt;
    auto lines =
        api::github_shared::extract_line_range(**chosen->text, range->first, range->second);
    if (!lines || lines->empty()) return std::nullopt;
    markdown::CodeReferenceSnippet s;
    s.url = thread_permalink(*chosen->owner, *chosen->repo, *chosen->ref, head.path, range->first,
                             range->second);
    s.repository = *chosen->owner + "/" + *chosen->repo;
    s.path = head.path;
    s.revision = *chosen->ref;
    s.start_line = range->first;
    s.end_line = range->first + lines->size() - 1;
    s.lines = std::move(*lines);
    s.file_text = **chosen->text;
    return s;
}

std::vector<markdown::CodeReference> conversation_code_references(
    const std::vector<api::GithubPullRequestIssueComment>& issue_comments,
    const std::vector<api::GithubPullRequestReview>& reviews,
    const std::vector<api::GithubPullRequestReviewComment>& review_comments, std::size_t per_body,
    std::size_t total) {
    std::vector<markdown::CodeReference> out;
    std::unordered_set<std::string> seen;
    auto take = [&](std::string_view body) {
        // The substring test spares bodies without a blob link the full extraction.
        if (out.size() >= total || body.find("/blob/") == std::string_view::npos) return;
        auto refs = markdown::extract_code_references(body);
        // The cut comes before duplicates are dropped, so known links use up the allowance: with
        // per_body 2, a body linking A, B and C adds only B if A was seen earlier.
        if (refs.size() > per_body) refs.resize(per_body);
        for (auto& ref : refs) {
            // Checked again for each link, as the total can be reached in the middle of a body.
            if (out.size() >= total) return;
            if (seen.insert(ref.url).second) out.push_back(std::move(ref));
        }
    };
    // The order decides who gets the places under `total`: issue comments first, then reviews,
    // then review comments.
    for (const auto& c : issue_comments)
        take(c.body);
    for (const auto& r : reviews) {
        if (r.body) take(*r.body);
    }
    for (const auto& c : review_comments)
        take(c.body);
    return out;
}

} // namespace nubex::workspace::github_pr_page
