/*
 * Joins three part models (conversation, merge form, people and review form) into the one model
 * behind the Overview tab. Loads enter through the setters, which hand them to the parts or keep
 * them here, and views redraw on `notify`. Signals from the parts come back through the
 * constructor's connections: they update the timeline or the other parts' copy of the details,
 * then go on to the page as requests. The timeline and the code previews are replaced as whole
 * shared objects, with counters telling views what is new. `open` must come first for each pull
 * request, since it clears what the setters fill.
 */
#include "workspace/github_pr_page/overview/overview.h"

#include "framework/platform.h"

namespace nubex::workspace::github_pr_page {

PrOverview::PrOverview(api::ApiClient api, QObject* parent)
    : fw::Model(parent), conversation_(api), merge_(api), people_(api) {
    // The casts give the three different types one common pointer type, which the braced list
    // needs.
    for (fw::Model* part : {static_cast<fw::Model*>(&conversation_),
                            static_cast<fw::Model*>(&merge_), static_cast<fw::Model*>(&people_)}) {
        connect(part, &fw::Model::changed, this, &PrOverview::notify);
    }
    // The timeline is rebuilt for loads and edits alike, but only an edit made here is reported;
    // during `set_conversation` the page already has the lists.
    connect(&conversation_, &PrConversation::lists_changed, this, [this] {
        rebuild_timeline();
        if (!taking_loads_) Q_EMIT conversation_edited();
    });
    connect(&conversation_, &PrConversation::reactions_changed, this,
            [this](const std::string& node_id) {
                take_reactions(node_id);
                if (!taking_loads_) Q_EMIT conversation_edited();
            });
    connect(&conversation_, &PrConversation::details_changed, this,
            [this] { share_details(&conversation_); });
    // The changed details are shared first; `refresh` then asks the page for the server's copy on
    // top of that.
    connect(&people_, &PrPeopleState::details_changed, this, [this](bool refresh) {
        share_details(&people_);
        if (refresh) Q_EMIT details_refresh_requested();
    });
    // The submitted review goes into the conversation at once, so showing it does not depend on
    // the reload that is requested next.
    connect(&people_, &PrPeopleState::review_submitted, this,
            [this](const api::GithubPullRequestReview& review) {
                conversation_.take_review(review);
                Q_EMIT conversation_reload_requested();
                Q_EMIT home_refresh_requested();
            });
    connect(&merge_, &PrMergeState::merged, this, [this] {
        Q_EMIT reload_requested();
        Q_EMIT home_refresh_requested();
    });
    connect(&merge_, &PrMergeState::readiness_reload_requested, this,
            &PrOverview::readiness_reload_requested);
    connect(&conversation_, &PrConversation::operation_failed, this, &PrOverview::operation_failed);
    connect(&merge_, &PrMergeState::operation_failed, this, &PrOverview::operation_failed);
    connect(&people_, &PrPeopleState::operation_failed, this, &PrOverview::operation_failed);
    connect(&conversation_, &PrConversation::breadcrumb, this, &PrOverview::breadcrumb);
    connect(&merge_, &PrMergeState::breadcrumb, this, &PrOverview::breadcrumb);
    connect(&people_, &PrPeopleState::breadcrumb, this, &PrOverview::breadcrumb);
    // These signals name the pull request the text was written for, which need not be the one open
    // now.
    connect(&conversation_, &PrConversation::write_failed_after_leaving, this,
            &PrOverview::keep_unsent_write);
    connect(&people_, &PrPeopleState::write_failed_after_leaving, this,
            &PrOverview::keep_unsent_write);
}

// The parameter `ref` hides the method of the same name, hence `this->ref()`. With no pull request
// open the comparison is false, and the text is stored.
void PrOverview::keep_unsent_write(const PrRef& ref, const UnsentWrite& write,
                                   const std::string& message) {
    // Back on that pull request already: the text and its failure show where they belong.
    if (this->ref() == ref) return restore_unsent(write, message);
    // Several failed writes for one pull request are stored side by side; a later one does not
    // replace an earlier one.
    unsent_writes_.emplace_back(ref, write);
    Q_EMIT notification(true, "Not sent: pull request #" + std::to_string(ref.number),
                        message + "\nWhat you typed is kept: it is back when you open " +
                            ref.owner + "/" + ref.repo + "#" + std::to_string(ref.number) +
                            " again.");
}

// The review text belongs to the people part, which gets no error message with it; every other
// kind goes to the conversation. `error` is empty when `open` brings back stored text, as the
// failure was already notified then.
void PrOverview::restore_unsent(const UnsentWrite& write, const std::optional<std::string>& error) {
    if (write.kind == UnsentWrite::Kind::Review) {
        people_.restore_review_body(write.text);
        return;
    }
    conversation_.restore_unsent(write, error);
}

// The order matters: the parts are re-pointed first, because the timeline is built from the
// conversation's lists, and stored text is restored last, because re-pointing clears what was
// typed. `unsent_writes_` is the state that must survive this call. With no `ref` everything is
// cleared and nothing restored.
void PrOverview::open(std::optional<PrRef> ref) {
    ++generation_;
    conversation_.open(ref);
    merge_.open(ref);
    people_.open(ref);
    commits_.clear();
    checks_.reset();
    loads_ = {};
    selected_commit_sha_.reset();
    // The checks list opens closed on every pull request.
    checks_expanded_ = false;
    // Dropping the task keeps a parse still running for the earlier pull request from showing its
    // previews on this one.
    preview_pieces_task_ = {};
    ++code_previews_requests_;
    if (code_previews_ || !thread_code_.empty()) {
        // Rows re-read their Markdown options only when there were previews to forget.
        code_previews_.reset();
        thread_code_.clear();
        ++code_previews_revision_;
    }
    loaded_bodies_.reset();
    description_text_.reset();
    description_parsed_.reset();
    preview_pieces_ = {};
    markdown_states_.clear();
    // Runs after the fields above are reset, because it notifies and views then read them.
    rebuild_timeline();
    // Text whose write failed after the user left this pull request is back.
    if (!ref) return;
    // Erasing returns the next position, so the iterator advances by hand only for entries that
    // stay. With entries for A, B, A, opening A restores the first and third in that order and
    // leaves B.
    for (auto it = unsent_writes_.begin(); it != unsent_writes_.end();) {
        if (it->first != *ref) {
            ++it;
            continue;
        }
        restore_unsent(it->second, std::nullopt);
        it = unsent_writes_.erase(it);
    }
}

// The first request for a key creates its entry and later requests find the same one, so a key
// must name a single body within a pull request.
markdown::MarkdownViewerState PrOverview::markdown_state(const std::string& key) {
    auto it = markdown_states_.find(key);
    if (it == markdown_states_.end())
        it = markdown_states_.emplace(key, markdown::MarkdownViewerState()).first;
    return it->second;
}

// The first two parts get copies and the last takes the value itself, so the move has to stay in
// the last call.
void PrOverview::set_details(std::optional<api::GithubPullRequestDetails> details) {
    conversation_.set_details(details);
    merge_.set_details(details);
    people_.set_details(std::move(details));
}

void PrOverview::set_conversation(
    std::vector<api::GithubPullRequestIssueComment> issue_comments,
    std::vector<api::GithubPullRequestReview> reviews,
    std::vector<api::GithubPullRequestReviewComment> review_comments) {
    // The flag covers only signals sent while the call below runs, so it relies on the
    // conversation signalling before it returns.
    taking_loads_ = true;
    conversation_.set_conversation(std::move(issue_comments), std::move(reviews),
                                   std::move(review_comments));
    taking_loads_ = false;
}

// One part changed the pull request (its description, reactions, people or labels): the others
// take its copy, so every part shows the same pull request, and the page takes it too.
void PrOverview::share_details(const QObject* from) {
    // Any sender other than `people_` is read as the conversation. The copy is taken because `d`
    // refers into a part, and setting the others can set off further signals. The sender is
    // skipped below, as it already holds this value.
    const auto& d = from == &people_ ? people_.details() : conversation_.details();
    const auto copy = d;
    if (from != &conversation_) conversation_.set_details(copy);
    merge_.set_details(copy);
    if (from != &people_) people_.set_details(copy);
    Q_EMIT details_edited();
}

// `rebuild_timeline` notifies, so no separate call is needed here.
void PrOverview::set_commits(std::vector<api::GithubPullRequestCommit> commits) {
    commits_ = std::move(commits);
    rebuild_timeline();
}

void PrOverview::set_checks(std::optional<api::GithubPullRequestChecksSummary> checks) {
    checks_ = std::move(checks);
    notify();
}

void PrOverview::set_loads(Loads loads) {
    // Unchanged states return early, so repeated reports from the page cause no redraw.
    if (loads == loads_) return;
    loads_ = std::move(loads);
    notify();
}

// Covers only the loads that feed the timeline; errors of the checks and of the user and label
// options stay in `loads_`. A commits error "timeout" gives the line "Commits: timeout".
std::vector<std::string> PrOverview::load_error_lines() const {
    std::vector<std::string> lines;
    auto add = [&](const char* prefix, const std::optional<std::string>& error) {
        if (error) lines.push_back(prefix + *error);
    };
    add("Commits: ", loads_.commits_error);
    add("Issue comments: ", loads_.issue_comments_error);
    add("Reviews: ", loads_.reviews_error);
    add("Review comments: ", loads_.review_comments_error);
    return lines;
}

// For the page to push a selection: unlike `select_commit` it does not emit `commit_selected`, so
// the selection does not come back as a click.
void PrOverview::set_selected_commit_sha(std::optional<std::string> sha) {
    selected_commit_sha_ = std::move(sha);
    notify();
}

void PrOverview::set_local_clone(bool linked, bool busy) {
    if (linked == local_clone_linked_ && busy == local_clone_busy_) return;
    local_clone_linked_ = linked;
    local_clone_busy_ = busy;
    notify();
}

void PrOverview::select_commit(const std::string& sha) {
    selected_commit_sha_ = sha;
    notify();
    Q_EMIT commit_selected(sha);
}

void PrOverview::toggle_checks() {
    checks_expanded_ = !checks_expanded_;
    notify();
}

void PrOverview::open_link(const std::string& url) {
    if (!platform_) return;
    if (auto opened = platform_->open_url(url); !opened) {
        Q_EMIT notification(true, "Could not open link", opened.error().message());
    }
}

void PrOverview::copy_text(const std::string& text) {
    if (platform_) platform_->write_to_clipboard(text);
}

void PrOverview::open_repository() {
    // Until the details are there, the owner and name are unknown and the button does nothing.
    if (const auto& d = details())
        Q_EMIT repository_requested(d->repository.owner, d->repository.repo);
}

// The request counter grows at once, while `code_previews_revision_` grows only when the set is
// shown. Between the two, views keep the earlier set.
void PrOverview::set_code_previews(std::shared_ptr<const markdown::CodeReferenceTable> table,
                                   std::unordered_map<std::uint64_t, std::string> thread_code) {
    ++code_previews_requests_;
    // With no previews there is nothing to parse, so the set is shown at once. The running task is
    // dropped first, or its older set would replace this one later.
    if (!table || table->empty()) {
        preview_pieces_task_ = {};
        return show_code_previews(std::move(table), std::move(thread_code));
    }
    // A newer set replaces this task, and with it this set.
    preview_pieces_task_ =
        fw::spawn_blocking([texts = shown_texts(), table, known = preview_pieces_] {
            // The worker uses only what was captured: the texts and known pieces gathered on the
            // calling thread and the shared constant table. It must not read members, which can
            // change meanwhile.
            return parse_preview_pieces(texts, *table, known);
        })
            .then(this,
                  [this, table, thread_code = std::move(thread_code)](BodyParses pieces) mutable {
                      // The pieces are merged before the set is shown, because showing it notifies
                      // and views then look the pieces up through `parsed_body`.
                      preview_pieces_.merge(std::move(pieces));
                      show_code_previews(std::move(table), std::move(thread_code));
                  });
}

void PrOverview::show_code_previews(std::shared_ptr<const markdown::CodeReferenceTable> table,
                                    std::unordered_map<std::uint64_t, std::string> thread_code) {
    code_previews_ = std::move(table);
    thread_code_ = std::move(thread_code);
    ++code_previews_revision_;
    notify();
}

// Takes the description, then each event's body followed by its replies; timeline entries of other
// kinds are passed over. Text shown in a new place must be added here for its preview pieces to be
// parsed ahead.
std::vector<std::string> PrOverview::shown_texts() const {
    std::vector<std::string> texts;
    if (const auto& d = details(); d && d->body) texts.push_back(*d->body);
    for (const auto& entry : *timeline_) {
        const auto* e = std::get_if<TimelineEvent>(&entry);
        if (!e) continue;
        if (e->body) texts.push_back(*e->body);
        for (const auto& r : e->replies)
            texts.push_back(r.body);
    }
    return texts;
}

// Does not notify, and neither does `set_description_parse`: views find the new parses when
// another change makes them read again.
void PrOverview::set_loaded_bodies(std::shared_ptr<const BodyParses> bodies) {
    loaded_bodies_ = std::move(bodies);
}

void PrOverview::set_description_parse(std::optional<std::string> text,
                                       markdown::ParsedMarkdown parsed) {
    description_text_ = std::move(text);
    description_parsed_ = std::move(parsed);
}

// Parses are found by the text itself, so after an edit the old parse no longer matches and cannot
// be shown for the new text. The sources are tried in turn, and the first hit wins.
markdown::ParsedMarkdown PrOverview::parsed_body(std::string_view text) const {
    if (description_parsed_ && description_text_ == text) return description_parsed_;
    if (loaded_bodies_) {
        if (auto parsed = loaded_bodies_->find(text)) return parsed;
    }
    if (auto parsed = conversation_.written_bodies().find(text)) return parsed;
    return preview_pieces_.find(text);
}

// The pointer leads into `thread_code_` and is good only until the next set is shown or `open`
// runs.
const std::string* PrOverview::thread_code_link(std::uint64_t id) const {
    const auto it = thread_code_.find(id);
    return it == thread_code_.end() ? nullptr : &it->second;
}

bool PrOverview::has_unsent_text() const {
    return conversation_.has_unsent_text() || people_.has_unsent_text();
}

bool PrOverview::reopen_unsent_text() {
    // Only one place is opened per call, and the conversation goes before the review form when
    // both hold text.
    if (conversation_.reopen_unsent_text()) return true;
    if (!people_.has_unsent_text()) return false;
    people_.set_review_popover_open(true);
    return true;
}

// Assigns a new list instead of changing the old, so snapshots held by views stay valid. The
// revision grows before `notify`, so a view reading it then sees that the rows are new.
void PrOverview::rebuild_timeline() {
    timeline_ = std::make_shared<const std::vector<TimelineEntry>>(
        build_timeline(commits_, conversation_.issue_comments(), conversation_.reviews(),
                       conversation_.review_comments()));
    ++timeline_revision_;
    notify();
}

// A reaction toggle changes one entry's counts: the timeline keeps its entries and order.
void PrOverview::take_reactions(const std::string& node_id) {
    // `groups` ends up pointing into the conversation's own lists, which already hold the new
    // counts; issue comments are searched first, then reviews, then review comments.
    const auto& c = conversation_;
    const std::vector<api::GithubReactionGroup>* groups = nullptr;
    for (const auto& ic : c.issue_comments()) {
        if (ic.node_id == node_id) groups = &ic.reactions;
    }
    for (const auto& r : c.reviews()) {
        if (!groups && r.node_id == node_id) groups = &r.reactions;
    }
    for (const auto& rc : c.review_comments()) {
        if (!groups && rc.node_id == node_id) groups = &rc.reactions;
    }
    // No list holds the node, so there are no counts to copy and the timeline is built again from
    // the lists.
    if (!groups) return rebuild_timeline();
    // Views may hold the current list: the changed one replaces it.
    auto timeline = std::make_shared<std::vector<TimelineEntry>>(*timeline_);
    for (auto& entry : *timeline) {
        auto* e = std::get_if<TimelineEvent>(&entry);
        if (!e) continue;
        if (e->node_id == node_id) e->reactions = *groups;
        // A comment can be shown as a reply inside an event, so replies are compared as well as
        // the events themselves.
        for (auto& reply : e->replies) {
            if (reply.node_id == node_id) reply.reactions = *groups;
        }
    }
    timeline_ = std::move(timeline);
    notify();
}

} // namespace nubex::workspace::github_pr_page
