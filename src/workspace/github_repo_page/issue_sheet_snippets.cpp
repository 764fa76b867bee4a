// The issue sheet's code permalink previews: which permalinks of the issue are fetched, a few
// at a time, and the lines kept of each.

#include <algorithm>

#include "api/github_shared.h"
#include "workspace/github_repo_page/issue_sheet.h"

namespace nubex::workspace::github_repo_page {

// Cuts the referenced lines out of the file text and returns them with the permalink's own data,
// or nothing when the range yields no lines. The end line is worked out from the lines found
// rather than copied from the reference, so the label agrees with the lines kept.
std::optional<markdown::CodeReferenceSnippet> permalink_snippet_from_file(const markdown::CodeReference& reference,
                                                                          std::string_view file_text) {
    auto lines = api::github_shared::extract_line_range(file_text, reference.start_line, reference.end_line);
    if (!lines || lines->empty()) return std::nullopt;
    markdown::CodeReferenceSnippet snippet;
    snippet.url = reference.url;
    snippet.repository = reference.owner + "/" + reference.repo;
    snippet.path = reference.path;
    snippet.revision = reference.revision;
    snippet.start_line = reference.start_line;
    const std::uint64_t count = lines->size();
    // Start 10 with three lines gives 10 + 3 - 1 = 12. The empty check above keeps count at 1 or
    // more, so count - 1 cannot wrap, and a start too close to the largest value is clamped
    // instead of overflowing.
    snippet.end_line = reference.start_line > UINT64_MAX - (count - 1) ? UINT64_MAX : reference.start_line + count - 1;
    snippet.lines = std::move(*lines);
    return snippet;
}

// Results, waiting entries and running fetches have to go together: a URL left in one of them
// would still count as known in load_issue_permalink_snippets() and would not be fetched again.
void GithubIssueDetailsSheetView::clear_code_snippets() {
    description_code_references_.clear();
    comment_code_references_.clear();
    code_snippets_.clear();
    snippet_queue_.clear();
    // Dropping the tasks cancels the fetches.
    code_snippet_tasks_.clear();
}

// Needs issue_ to be set. It reads the same text the rows render, fallback wording included, and a
// comment without permalinks gets no entry.
void GithubIssueDetailsSheetView::collect_code_references() {
    description_code_references_ =
        markdown::extract_code_references(markdown_source_of(issue_->body, "No description provided."));
    comment_code_references_.clear();
    for (const auto& comment : issue_->comments) {
        auto references = markdown::extract_code_references(markdown_source_of(comment.body, "No comment body."));
        if (!references.empty()) comment_code_references_[comment.id] = std::move(references);
    }
}

const std::vector<markdown::CodeReference>& GithubIssueDetailsSheetView::comment_code_references(std::uint64_t id) const {
    // A static empty vector, so the returned reference stays valid for a comment without an entry.
    static const std::vector<markdown::CodeReference> none;
    const auto it = comment_code_references_.find(id);
    return it == comment_code_references_.end() ? none : it->second;
}

void GithubIssueDetailsSheetView::load_issue_permalink_snippets() {
    std::vector<const markdown::CodeReference*> all;
    for (const auto& r : description_code_references_) all.push_back(&r);
    for (const auto& [id, references] : comment_code_references_)
        for (const auto& r : references) all.push_back(&r);
    // A URL is known once it has a result, a running fetch or a place in the queue. Failed fetches
    // are stored as empty results, so they count too and are not tried again.
    std::set<std::string> known;
    for (const auto& [url, snippet] : code_snippets_) known.insert(url);
    for (const auto& [url, task] : code_snippet_tasks_) known.insert(url);
    for (const auto& r : snippet_queue_) known.insert(r.url);
    for (const auto* r : all) {
        // The cap covers old and new URLs together. Description references come first in the list,
        // so they get their places before those of the comments.
        if (known.size() >= MAX_SNIPPETS_PER_ISSUE) break;
        if (!known.insert(r->url).second) continue;
        snippet_queue_.push_back(*r);
    }
    start_snippet_fetches();
}

void GithubIssueDetailsSheetView::start_snippet_fetches() {
    const std::uint64_t generation = load_generation_;
    while (code_snippet_tasks_.size() < MAX_SNIPPET_FETCHES && !snippet_queue_.empty()) {
        markdown::CodeReference reference = std::move(snippet_queue_.front());
        snippet_queue_.pop_front();
        // Copied before the reference is moved into the task, because the task map and the
        // continuation both need the URL.
        const std::string url = reference.url;
        code_snippet_tasks_[url] =
            fw::spawn_blocking([api = api_, reference = std::move(reference)]() -> std::optional<markdown::CodeReferenceSnippet> {
                auto text = api.get_file_content(reference.owner, reference.repo, reference.path, reference.revision);
                // Failures are not shown: the link stays a plain link.
                if (!text || !*text) return std::nullopt;
                return permalink_snippet_from_file(reference, **text);
            }).then(this, [this, generation, url](std::optional<markdown::CodeReferenceSnippet> snippet) {
                apply_code_snippet(generation, url, std::move(snippet));
            });
    }
}

void GithubIssueDetailsSheetView::apply_code_snippet(std::uint64_t generation, const std::string& url,
                                                     std::optional<markdown::CodeReferenceSnippet> snippet) {
    // A result started under an earlier load generation is dropped here, before it can touch the
    // maps of the present load.
    if (generation != load_generation_) return;
    const bool shown = snippet.has_value();
    code_snippets_[url] = std::move(snippet);
    // The finished task is dropped after this continuation has returned.
    if (auto it = code_snippet_tasks_.find(url); it != code_snippet_tasks_.end()) {
        it->second.detach();
        code_snippet_tasks_.erase(it);
    }
    // The erased task has freed a slot, so the next queued permalink starts, after a failure as
    // well as after a success.
    start_snippet_fetches();
    if (shown) {
        ++snippets_serial_;
        notify();
    }
}

std::shared_ptr<const markdown::CodeReferenceTable>
GithubIssueDetailsSheetView::code_snippets_for(const std::vector<markdown::CodeReference>& references) const {
    auto table = std::make_shared<markdown::CodeReferenceTable>();
    for (const auto& r : references) {
        const auto it = code_snippets_.find(r.url);
        if (it != code_snippets_.end() && it->second) table->emplace(r.url, *it->second);
    }
    // Null stands for no previews at all, including when the fetches are still running or have
    // failed.
    if (table->empty()) return nullptr;
    return table;
}

} // namespace nubex::workspace::github_repo_page
