// Review threads in the Changes tab: the selected file's comments handed to the diff editor
// with the viewer's own ids and the snippets of permalinks in their bodies, moving from comment
// to comment, and the requests that create, edit and delete comments.

#include "workspace/github_pr_page/changes/changes_model.h"

#include <QPointer>

#include "api/github_shared.h"
#include "core/text_case.h"
#include "editor/editor.h"
#include "framework/strings.h"
#include "markdown/core/code_reference.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/services/failure_text.h"

namespace nubex::workspace::github_pr_page {

namespace {

// The comment with `id` in list order, first one wins.
const ReviewComment* find_comment(const std::vector<ReviewComment>& comments, std::uint64_t id) {
    // The pointer leads into the caller's vector, so it holds only until that list next gains or
    // loses an entry.
    for (const auto& c : comments)
        if (c.id == id) return &c;
    return nullptr;
}

// A reply record replaces the entry with its id in place, else it is appended.
void replace_or_append(std::vector<ReviewComment>& comments, ReviewComment comment) {
    // Replacing in place keeps the comment's position, and with it its turn in the comment
    // navigation, which follows list order. An id not in the list yet goes to the end.
    for (auto& existing : comments) {
        if (existing.id == comment.id) {
            existing = std::move(comment);
            return;
        }
    }
    comments.push_back(std::move(comment));
}

// The permalinks a comment's body gives, at most `cap` of them.
std::vector<markdown::CodeReference> references_of(const std::string& body, std::size_t cap) {
    auto refs = markdown::extract_code_references(body);
    // The first ones in the body stay: of 11 permalinks with a cap of 8, the last 3 are dropped.
    if (refs.size() > cap) refs.resize(cap);
    return refs;
}

} // namespace

// Rebuilds from the page's comment list everything the diff editor shows about comments. Each call
// replaces the editor's threads, ids and snippets whole, so code that changes the list only has to
// call this afterwards; there is no partial update to keep in step.
void GithubPrChanges::refresh_review_threads() {
    editor::Editor& e = *diff_editor_;
    const bool all_changes = !page_.selected_commit_sha_;
    // The editor is synced only when the mode flips, not on every refresh. `on_commit_selected`
    // keeps the same flag, so whichever of the two runs first does the work.
    if (all_changes != diff_review_enabled_) {
        diff_review_enabled_ = all_changes;
        sync_diff_editor();
    }
    // A single commit's diff shows no review comments: threads, navigation and counts are emptied.
    // The pending focus goes too, otherwise a jump asked for earlier would still be waiting when
    // all changes are shown again.
    if (!all_changes) {
        navigation_.clear();
        focused_comment_.reset();
        e.set_pull_request_number(std::nullopt);
        e.clear_editable_comment_ids();
        e.set_review_threads({});
        e.set_thread_details({});
        page_.pending_review_comment_focus_.reset();
        comment_counts_.clear();
        return;
    }
    const auto& comments = page_.review_comments_;
    std::vector<editor::InlineReviewComment> kept;
    if (selected_file_) {
        const std::string& path = selected_file_->path;
        CommentsById by_id;
        for (const auto& c : comments)
            if (c.path == path) by_id.insert_or_assign(c.id, &c);
        // One instant for the whole list, so every record is built against the same time.
        const auto now = std::chrono::system_clock::now();
        for (const auto& c : comments) {
            // For a renamed file, comments recorded under its previous path are taken as well.
            if (c.path != path && c.path != selected_file_->previous_path) continue;
            // A comment that yields no record is left out of the threads, the navigation and the
            // snippet lookups alike.
            if (auto record = inline_review_comment(by_id, c, now))
                kept.push_back(std::move(*record));
        }
    }
    // Navigation holds exactly the comments handed to the editor, in the same order. A focused
    // comment no longer among them is forgotten, so the next move starts from an end of the list.
    navigation_.clear();
    for (const auto& c : kept)
        navigation_.push_back(c.id);
    if (focused_comment_ &&
        std::find(navigation_.begin(), navigation_.end(), *focused_comment_) == navigation_.end())
        focused_comment_.reset();

    // Snippets of the permalinks in the shown comments, the fetched ones handed over.
    std::unordered_map<std::uint64_t, std::vector<markdown::CodeReferenceSnippet>> details;
    std::vector<markdown::CodeReference> wanted;
    for (const auto& c : kept) {
        for (auto& ref : references_of(c.body.str(), SNIPPETS_PER_COMMENT)) {
            // An entry without a value is a fetch that gave no snippet; nothing is shown for it.
            // Every reference still goes into `wanted`, because `load_permalink_snippets` itself
            // skips those already answered, running or queued.
            const auto it = code_snippets_.find(ref.url);
            if (it != code_snippets_.end() && it->second) details[c.id].push_back(*it->second);
            wanted.push_back(std::move(ref));
        }
    }
    std::vector<std::uint64_t> own = viewer_review_comment_ids(comments, page_.viewer_login());
    e.set_pull_request_number(page_.details_ ? std::optional<std::uint64_t>(page_.details_->number)
                                             : std::nullopt);
    e.set_editable_comment_ids(own);
    // `kept` is given away here, so the navigation ids and the snippets, which are read from it,
    // have to be gathered before this line.
    e.set_review_threads(std::move(kept));
    e.set_thread_details(std::move(details));
    // Counted over all comments and all changed files, not just the selected one.
    comment_counts_ = review_comment_counts(comments, files_);
    // Each fetch that ends calls this refresh again. That comes to rest because every outcome, a
    // failed one included, is stored in `code_snippets_` and its permalink is not fetched twice.
    load_permalink_snippets(wanted);
    // Last, because scrolling to a waiting comment needs the editor to have its thread already.
    focus_review_comment();
}

// ---- permalink snippets ---------------------------------------------------------------------

void GithubPrChanges::load_permalink_snippets(
    const std::vector<markdown::CodeReference>& references) {
    for (const auto& ref : references) {
        // A permalink is in one of three places: answered, being fetched, or queued. Checking all
        // three means that a link quoted in several comments is fetched once.
        if (code_snippets_.contains(ref.url) || snippet_fetches_.contains(ref.url)) continue;
        const bool queued = std::any_of(snippet_queue_.begin(), snippet_queue_.end(),
                                        [&](const auto& q) { return q.url == ref.url; });
        if (!queued) snippet_queue_.push_back(ref);
    }
    pump_snippet_queue();
}

// Called when links are queued and again whenever a fetch ends. With 10 links queued, 4 start at
// once and 6 wait; each one that ends lets the next start.
void GithubPrChanges::pump_snippet_queue() {
    // A few requests at a time: a description full of permalinks does not flood the backend.
    while (snippet_fetches_.size() < SNIPPET_FETCHES_IN_FLIGHT && !snippet_queue_.empty()) {
        markdown::CodeReference ref = std::move(snippet_queue_.front());
        snippet_queue_.erase(snippet_queue_.begin());
        if (code_snippets_.contains(ref.url) || snippet_fetches_.contains(ref.url)) continue;
        start_snippet_fetch(ref);
    }
}

void GithubPrChanges::start_snippet_fetch(const markdown::CodeReference& ref) {
    using Outcome = std::optional<markdown::CodeReferenceSnippet>;
    // The client and the reference are captured by value, so the work on the pool does not reach
    // into the page.
    auto task = fw::spawn_blocking([api = page_.api_, ref]() -> Outcome {
                    auto text = api.get_file_content(ref.owner, ref.repo, ref.path, ref.revision);
                    // A failed request and a file without content end the same way, as no snippet;
                    // no error is reported for either.
                    if (!text || !*text) return std::nullopt;
                    auto lines = api::github_shared::extract_line_range(**text, ref.start_line,
                                                                        ref.end_line);
                    // An empty range has to stop here: the end line below is computed from the
                    // number of lines and would fall before the start line.
                    if (!lines || lines->empty()) return std::nullopt;
                    markdown::CodeReferenceSnippet s;
                    s.url = ref.url;
                    s.repository = ref.owner + "/" + ref.repo;
                    s.path = ref.path;
                    s.revision = ref.revision;
                    s.start_line = ref.start_line;
                    s.end_line = ref.start_line + lines->size() - 1;
                    s.lines = std::move(*lines);
                    s.file_text = std::move(**text);
                    return s;
                }).then(this, [this, url = ref.url](Outcome snippet) {
        // Stored even when empty, which is what keeps a failed permalink from being asked for
        // again until `reset` clears the map.
        code_snippets_.insert_or_assign(url, std::move(snippet));
        // The finished fetch must leave the map before the queue is pumped, since the map's size
        // is what counts against the limit.
        snippet_fetches_.erase(url);
        pump_snippet_queue();
        refresh_review_threads();
        notify();
    });
    snippet_fetches_.emplace(ref.url, std::move(task));
}

void GithubPrChanges::load_thread_root_files() {
    const auto& comments = page_.review_comments_;
    // Both lists are needed and they load independently. A call made while one is still empty does
    // nothing.
    if (comments.empty() || files_.empty()) return;
    const CommentsById by_id = comments_by_id(comments);
    std::unordered_set<std::uint64_t> roots;
    std::unordered_set<std::string> loaded;
    for (const auto& c : comments) {
        const std::uint64_t root = thread_root_id(c, by_id);
        // Each thread is handled once, at its first comment in the list, however many replies it
        // has.
        if (!roots.insert(root).second) continue;
        const ReviewComment* first = find_comment(comments, root);
        // The root itself may be absent from the list; such a thread is passed over.
        if (!first) continue;
        const ChangedFile file = file_entry_by_path(files_, first->path);
        // Keyed by the path of the file entry, not the comment's own, so several threads that lead
        // to the same entry load it once.
        if (file && loaded.insert(file->path).second) load_file_contents(file);
    }
}

// ---- comment navigation ---------------------------------------------------------------------

bool GithubPrChanges::next_review_comment(bool from_action) {
    // False means only that the action came while another tab was shown. `move_to_comment` answers
    // true even when there is no comment to move to.
    if (from_action && page_.active_tab_ != GithubPrTab::Changes) return false;
    return move_to_comment(true);
}

bool GithubPrChanges::previous_review_comment(bool from_action) {
    if (from_action && page_.active_tab_ != GithubPrTab::Changes) return false;
    return move_to_comment(false);
}

bool GithubPrChanges::move_to_comment(bool forward) {
    // Past this check the list has a first and a last entry, which the choices below rely on.
    if (navigation_.empty()) return true;
    const auto at = focused_comment_
                        ? std::find(navigation_.begin(), navigation_.end(), *focused_comment_)
                        : navigation_.end();
    std::uint64_t target;
    // With comments 11, 12, 13: forward from 13 wraps to 11, and backward from 11 wraps to 13.
    // With nothing focused, forward starts at 11 and backward at 13.
    if (at == navigation_.end())
        target = forward ? navigation_.front() : navigation_.back();
    else if (forward)
        target = std::next(at) == navigation_.end() ? navigation_.front() : *std::next(at);
    else
        target = at == navigation_.begin() ? navigation_.back() : *std::prev(at);
    // When the editor cannot scroll there, the target is left as the pending focus, and later
    // refreshes try it again.
    if (!diff_editor_->scroll_to_review_thread(target)) {
        page_.pending_review_comment_focus_ = target;
        focus_review_comment();
    }
    // Set even when the scroll has not happened yet, so the next step counts from this target.
    focused_comment_ = target;
    notify();
    return true;
}

// Tries to carry out the pending focus. It is cleared only after a successful scroll; every early
// return leaves it set, so a comment or file that has not loaded yet is tried again by the next
// `refresh_review_threads`.
void GithubPrChanges::focus_review_comment() {
    const auto pending = page_.pending_review_comment_focus_;
    if (!pending) return;
    const ReviewComment* comment = find_comment(page_.review_comments_, *pending);
    if (!comment) return;
    const ChangedFile file = file_entry_by_path(files_, comment->path);
    if (!file) return;
    if (selected_file_ && selected_file_->path == file->path) {
        if (diff_editor_->scroll_to_review_thread(*pending)) {
            focused_comment_ = pending;
            page_.pending_review_comment_focus_.reset();
            notify();
        }
        return;
    }
    // The file is captured by value because the question about a typed comment may be answered
    // later, after the list was reloaded. The focus stays pending, and a refresh with this file
    // selected does the scroll.
    unless_comment_lost([this, file] { select_file(file); });
}

// ---- comment requests -----------------------------------------------------------------------

const std::optional<std::string>& GithubPrChanges::review_comment_error() const {
    return page_.review_comment_error_;
}

// The reason a comment request cannot be sent, or none. None also guarantees that `details_` and
// `pr_ref_` are set, which is why callers dereference them without a check of their own.
std::optional<std::string> GithubPrChanges::comment_refusal() const {
    if (page_.selected_commit_sha_)
        return std::string("Review comments are disabled for commit-level diffs");
    if (!page_.details_ || !page_.pr_ref_) return std::string("No pull request selected");
    return std::nullopt;
}

void GithubPrChanges::apply_comment(api::GithubPullRequestReviewComment comment) {
    // Changes only the list; the caller runs `refresh_review_threads` to bring the editor up to
    // date.
    replace_or_append(page_.review_comments_, std::move(comment));
}

void GithubPrChanges::create_review_comment(const editor::NewReviewComment& request) {
    // A refusal goes both to the page's error line and to the comment box, so the box is not left
    // waiting for a request that was never sent.
    auto refuse = [this](std::string text) {
        page_.review_comment_error_ = text;
        diff_editor_->finish_comment_submit(std::move(text));
        notify();
    };
    if (auto refusal = comment_refusal()) return refuse(std::move(*refusal));
    // A reply takes its place from the comment it answers; only a new comment needs a selected
    // changed file.
    if (!request.in_reply_to_id && !selected_file_) return refuse("No selected file");
    const PrRef ref = *page_.pr_ref_;
    const std::string body = request.body.str();
    std::optional<std::string> path;
    std::string commit;
    if (!request.in_reply_to_id) {
        path = selected_file_->path;
        // The head the diff on screen was computed from, never a newer one a refresh brought.
        commit = shown_head_ref_.value_or(page_.details_->head_sha);
    }
    // Line numbers go out one higher than the editor gives them: 0 becomes 1 and 41 becomes 42.
    // The largest value stays as it is instead of wrapping round to 0.
    const auto saturating_next = [](std::uint64_t v) { return v == UINT64_MAX ? v : v + 1; };
    const std::uint64_t line = saturating_next(request.line);
    const std::string side = editor::is_right_side(request.side) ? "RIGHT" : "LEFT";
    // Start line and start side are sent only when the request has them, that is for a comment
    // spanning a range of lines.
    std::optional<std::uint64_t> start_line;
    if (request.start_line) start_line = saturating_next(*request.start_line);
    std::optional<std::string> start_side;
    if (request.start_side)
        start_side = editor::is_right_side(*request.start_side) ? "RIGHT" : "LEFT";
    const std::uint64_t id = next_request_id();
    // The diff editor can be replaced while the request runs. The guarded pointer is then null,
    // and the new editor is not told about a box it never opened.
    QPointer<editor::Editor> target(diff_editor_.get());
    auto task =
        fw::spawn_blocking([api = page_.api_, ref, body, reply_to = request.in_reply_to_id, path,
                            commit, line, side, start_line, start_side] {
            if (reply_to)
                return api.reply_to_review_comment(ref.owner, ref.repo, ref.number, *reply_to,
                                                   body);
            // `path` is set exactly when the request is no reply, so reading it here is valid.
            return api.create_review_comment(ref.owner, ref.repo, ref.number, *path, commit, line,
                                             side, start_line, start_side, body);
        })
            .then(this, [this, id, target,
                         reply = request.in_reply_to_id.has_value()](Result<ReviewComment> result) {
                comment_requests_.erase(id);
                std::optional<std::string> error;
                if (result) {
                    apply_comment(std::move(*result));
                    // Commenting answers a review request of the viewer's.
                    if (auto login = page_.viewer_login(); login && page_.details_) {
                        // Logins are matched regardless of ASCII case, so "Octo" and "octo" count
                        // as the same user.
                        std::erase_if(page_.details_->requested_reviewers, [&](const auto& user) {
                            return text_case::equal_ignoring_ascii_case(user.login, *login);
                        });
                    }
                    page_.review_comment_error_.reset();
                    refresh_review_threads();
                } else {
                    error = failure_message(reply ? "send the reply" : "add the comment",
                                            result.error());
                    page_.review_comment_error_ = error;
                    page_.add_breadcrumb("Create review comment failed");
                    page_.report_operation_error("github.pr.review_comment.create", result.error());
                }
                // The box that was sent closes on success; on failure it stays with its text.
                if (target) target->finish_comment_submit(std::move(error));
                notify();
            });
    comment_requests_.emplace(id, std::move(task));
}

void GithubPrChanges::update_review_comment(std::uint64_t comment_id, std::string body) {
    if (auto refusal = comment_refusal()) {
        page_.review_comment_error_ = *refusal;
        // The id tells the editor which comment's edit has ended, as several updates may be
        // running at once.
        diff_editor_->finish_comment_update(comment_id, std::move(*refusal));
        return notify();
    }
    const PrRef ref = *page_.pr_ref_;
    const std::uint64_t id = next_request_id();
    QPointer<editor::Editor> target(diff_editor_.get());
    auto task =
        fw::spawn_blocking([api = page_.api_, ref, comment_id, body = std::move(body)] {
            return api.update_review_comment(ref.owner, ref.repo, ref.number, comment_id, body);
        }).then(this, [this, id, comment_id, target](Result<ReviewComment> result) {
            comment_requests_.erase(id);
            std::optional<std::string> error;
            if (result) {
                // The comment returned by the server takes the old one's place in the list, so an
                // edit does not move it in the navigation.
                apply_comment(std::move(*result));
                page_.review_comment_error_.reset();
                refresh_review_threads();
            } else {
                error = failure_message("save the comment", result.error());
                page_.review_comment_error_ = error;
                page_.add_breadcrumb("Update review comment failed");
                page_.report_operation_error("github.pr.review_comment.update", result.error());
            }
            if (target) target->finish_comment_update(comment_id, std::move(error));
            notify();
        });
    comment_requests_.emplace(id, std::move(task));
}

void GithubPrChanges::confirm_delete_review_comment(std::uint64_t comment_id) {
    if (page_.selected_commit_sha_) {
        page_.review_comment_error_ = "Review comments are disabled for commit-level diffs";
        return notify();
    }
    const auto own = viewer_review_comment_ids(page_.review_comments_, page_.viewer_login());
    // An id that is not one of the viewer's own comments is ignored without a question or an
    // error.
    if (std::find(own.begin(), own.end(), comment_id) == own.end()) return;
    Q_EMIT confirm_requested(delete_review_comment_dialog(),
                             for_this_pull_request([comment_id](GithubPrChanges& c) {
                                 c.delete_review_comment(comment_id);
                             }));
}

// The comment disappears at once, before the server has answered, and is put back if the request
// fails.
void GithubPrChanges::delete_review_comment(std::uint64_t comment_id) {
    // Asked again although the confirmation checked it, because a commit may have been chosen
    // while the question was open.
    if (auto refusal = comment_refusal()) {
        page_.review_comment_error_ = std::move(refusal);
        diff_editor_->end_comment_delete(comment_id);
        return notify();
    }
    auto& comments = page_.review_comments_;
    const auto it = std::find_if(comments.begin(), comments.end(),
                                 [&](const ReviewComment& c) { return c.id == comment_id; });
    if (it == comments.end()) return;
    // Position and copy are both taken before the erase, which invalidates the iterator; the
    // failure path needs them to restore the comment.
    const std::size_t index = static_cast<std::size_t>(it - comments.begin());
    ReviewComment removed = *it;
    diff_editor_->begin_comment_delete(comment_id);
    comments.erase(it);
    page_.review_comment_error_.reset();
    refresh_review_threads();
    notify();
    const PrRef ref = *page_.pr_ref_;
    const std::uint64_t id = next_request_id();
    QPointer<editor::Editor> target(diff_editor_.get());
    auto task =
        fw::spawn_blocking([api = page_.api_, ref, comment_id] {
            return api.delete_review_comment(ref.owner, ref.repo, ref.number, comment_id);
        })
            .then(this, [this, id, comment_id, index, removed = std::move(removed),
                         target](Status result) mutable {
                comment_requests_.erase(id);
                // On success only the error line is cleared: the list and the threads already went
                // without the comment.
                if (result) {
                    page_.review_comment_error_.reset();
                } else {
                    // Put back where it was, unless it came back meanwhile (a reload).
                    auto& list = page_.review_comments_;
                    // The index is limited to the present size, as the list may have shrunk. A
                    // comment removed from index 5 goes back to 5 in a list of 8, but to the end,
                    // index 3, in a list of 3.
                    if (!find_comment(list, comment_id))
                        list.insert(list.begin() +
                                        static_cast<std::ptrdiff_t>(std::min(index, list.size())),
                                    std::move(removed));
                    page_.review_comment_error_ = failure_message("delete the comment", result.error());
                    page_.add_breadcrumb("Delete review comment failed");
                    page_.report_operation_error("github.pr.review_comment.delete", result.error());
                    // Needed only on this path, to bring the restored comment back into the
                    // threads, the navigation and the counts.
                    refresh_review_threads();
                    // No box of the diff is open to show why the comment came back: the window says
                    // so.
                    Q_EMIT page_.notification_requested(true,
                                                        QStringLiteral("Delete comment failed"),
                                                        fw::to_qstring(*page_.review_comment_error_));
                }
                // Ends what `begin_comment_delete` started, on success and failure alike.
                if (target) target->end_comment_delete(comment_id);
                notify();
            });
    comment_requests_.emplace(id, std::move(task));
}

} // namespace nubex::workspace::github_pr_page
