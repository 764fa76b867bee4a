#pragma once

// The issue details sheet's model: one issue with its comments, the description and comment
// editors with their drafts, and every request the sheet sends. One instance per opened issue;
// a link to another issue of the same repository points it at that issue in place.
//
// Requests: the details load has its own slot and generation; the writes (description save,
// comment create, update and delete) share one slot, one at a time, and are never cancelled by
// a load: comment work is refused while the issue loads, and a load asked for while a write
// runs waits until the write has finished. Reaction toggles have a slot of their own. Typed
// text stays in the drafts until the server took it, so a failed send never loses it.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/client.h"
#include "api/records/issues.h"
#include "framework/model.h"
#include "framework/task.h"
#include "markdown/core/code_preview.h"
#include "markdown/core/code_reference.h"
#include "workspace/services/failure_text.h"

namespace nubex::fw {
class GlobalStores;
class PlatformServices;
} // namespace nubex::fw
namespace nubex::markdown {
class CodeBlockHighlightCache;
}

namespace nubex::workspace::github_repo_page {

// The state chip of an issue: its label and whether it shows the open, closed or not-planned
// colour.
struct IssueStateChip {
    enum class Tone { Open, Closed, NotPlanned };
    const char* label;
    Tone tone;
};
IssueStateChip issue_state_chip(const api::GithubIssueDetails& issue);

// The login comments are compared with: the signed-in user's GitHub login when the account has
// one (even empty), else the trimmed name when not blank; none when signed out.
std::optional<std::string> viewer_login(const fw::GlobalStores& stores);

// The preview of a permalink's lines in `file_text`: the lines from its start line through its
// end line, cut at the end of the file; none when the file is shorter than the start line. Only
// the cut lines are kept, not the file.
std::optional<markdown::CodeReferenceSnippet> permalink_snippet_from_file(const markdown::CodeReference& reference,
                                                                          std::string_view file_text);

// The description's or a comment's Markdown source: the trimmed body, or `fallback` when it is
// absent or blank.
std::string markdown_source_of(const std::optional<std::string>& body, const char* fallback);

// What would drop typed text in the issue sheet, as the question names it: the sheet letting go
// of its issue (closed, or the window going elsewhere), the program quitting, another issue
// taking the sheet's place, or the edit of another comment taking the place of the open one.
struct IssueDiscardCause {
    enum class Kind : std::uint8_t { Leaving, Quitting, OpeningIssue, AnotherCommentEdit };
    Kind kind = Kind::Leaving;
    std::uint64_t issue = 0; // OpeningIssue: the issue asked for
};

class GithubIssueDetailsSheetView final : public fw::Model {
    Q_OBJECT
public:
    using DiscardCause = IssueDiscardCause;

    // The web origin of "Open on GitHub".
    inline static const std::string GITHUB_WEB_ORIGIN = "https://github.com";

    // Starts loading the issue at once. `platform` may be null (nothing opens in a browser).
    GithubIssueDetailsSheetView(fw::GlobalStores& stores, fw::PlatformServices* platform, std::string owner,
                                std::string repo, std::uint64_t number,
                                std::optional<std::uint64_t> comment_id, QObject* parent = nullptr);
    ~GithubIssueDetailsSheetView() override;

    // ---- loading ----
    // Points the sheet at an issue and loads it; every edit, busy and error state starts over.
    // While a write runs the load waits for it (the write's result still applies first).
    void load_issue_details(std::string owner, std::string repo, std::uint64_t number);
    // Loads the shown issue again in place: open editors keep their text, and a write's failure
    // stays shown. While a write runs the load waits for the write's result.
    void reload();
    const std::string& owner() const { return owner_; }
    const std::string& repo() const { return repo_; }
    std::uint64_t issue_number() const { return issue_number_; }
    std::optional<std::uint64_t> target_comment_id() const { return target_comment_id_; }
    // Brings comment `id` of the shown issue into view (no request).
    void show_comment(std::uint64_t id);
    bool loading() const { return loading_; }
    const std::optional<FailureText>& load_error() const { return load_error_; }
    const std::optional<api::GithubIssueDetails>& issue() const { return issue_; }
    // The address of "Open on GitHub"; none without an issue.
    std::optional<std::string> web_url() const;
    void open_on_github();

    // ---- links ----
    // A link clicked in the description or a comment: attachments open resolved, issues of this
    // repository reload the sheet in place (a comment anchor of this issue only marks it), other
    // GitHub pages close the sheet and open inside the program. False leaves the link to the
    // viewer (which opens only web and mail links through the platform).
    bool on_markdown_link_click(const std::string& url, bool control_held = false);
    // Takes the comment being typed when a link leads away from the issue: the text stays with
    // the issue (the place Back returns to) instead of being asked about. Without a keeper a
    // link asks first, as every other way out does.
    using DraftKeeper =
        std::function<void(const std::string& owner, const std::string& repo, std::uint64_t number, std::string text)>;
    void set_draft_keeper(DraftKeeper keeper) { draft_keeper_ = std::move(keeper); }

    // ---- description ----
    bool editing_description() const { return editing_description_; }
    const std::string& description_draft() const { return description_draft_; }
    void set_description_draft(std::string text);
    bool description_save_in_flight() const { return description_save_in_flight_; }
    const std::optional<FailureText>& description_error() const { return description_error_; }
    // The trimmed draft when it differs from the trimmed initial body.
    std::optional<std::string> changed_description_text() const;
    // Save (and Ctrl+Enter) has a changed text to send and no other write or load runs.
    bool can_save_description() const;
    void start_description_edit();
    void cancel_description_edit();
    void update_issue_description();

    // ---- comments ----
    // True while a write runs or the issue loads: no comment work starts then.
    bool comment_busy() const;
    std::set<std::uint64_t> own_comment_ids() const;
    std::optional<std::uint64_t> editing_comment_id() const { return editing_comment_id_; }
    const std::string& comment_edit_draft() const { return comment_edit_draft_; }
    void set_comment_edit_draft(std::string text);
    bool can_save_comment_edit() const;
    const std::string& composer_draft() const { return composer_draft_; }
    void set_composer_draft(std::string text);
    // Comment (and Ctrl+Enter) has text to send and no other write or load runs.
    bool can_create_issue_comment() const;
    bool comment_request_in_flight() const { return comment_request_in_flight_; }
    bool comment_update_in_flight() const { return comment_update_in_flight_; }
    const std::optional<FailureText>& comment_error() const { return comment_error_; }
    const std::optional<FailureText>& comment_edit_error() const { return comment_edit_error_; }
    // Opens the editor of comment `id`. An editor open on another comment with changed text
    // closes only once the user agreed to drop the change (`discard_confirmation_requested`);
    // when they keep editing, the keyboard goes back to it.
    void start_comment_edit(std::uint64_t id);
    void cancel_comment_edit();
    void update_issue_comment();
    void create_issue_comment();
    // Removes the comment at once and sends the delete; a failure puts it back.
    void delete_issue_comment(std::uint64_t id);
    // Replaces the comment with the same id (keeping its node id and reactions when the new one
    // has none) or appends it.
    void upsert_issue_comment(api::GithubIssueDetailsComment comment);

    // ---- reactions ----
    bool reaction_pending() const { return reaction_task_.is_pending(); }
    // The subject's node id and the text of the last failed toggle.
    const std::optional<std::pair<std::string, std::string>>& reaction_error() const { return reaction_error_; }
    void toggle_issue_reaction(const std::string& node_id, api::GithubReactionContent content, bool remove);
    void apply_reaction_result(const std::string& node_id, std::vector<api::GithubReactionGroup> groups);

    // ---- code permalinks ----
    // Fetches run a few at a time, and an issue fetches at most this many distinct permalinks
    // (a body full of links must not flood the backend).
    inline static constexpr std::size_t MAX_SNIPPET_FETCHES = 4;
    inline static constexpr std::size_t MAX_SNIPPETS_PER_ISSUE = 40;
    // The fetched previews of a body's permalinks; none while none of them has lines.
    std::shared_ptr<const markdown::CodeReferenceTable>
    code_snippets_for(const std::vector<markdown::CodeReference>& references) const;
    const std::vector<markdown::CodeReference>& description_code_references() const {
        return description_code_references_;
    }
    // The permalinks of a comment as of the last load (none when it has none).
    const std::vector<markdown::CodeReference>& comment_code_references(std::uint64_t id) const;
    // Moves whenever a fetched preview arrives.
    std::uint64_t snippets_serial() const { return snippets_serial_; }
    std::size_t snippet_fetches_running() const { return code_snippet_tasks_.size(); }

    // ---- drafts ----
    // Typed text the server has not taken: the composer, an open comment editor or description
    // editor whose text differs from what it started with.
    bool has_unsent_text() const;
    // Runs `proceed` once the sheet may stop showing its issue (it closes, or another issue or
    // page takes its place): at once without unsent text, else after the user agreed to discard
    // it (`discard_confirmation_requested`, naming `cause`). When they keep editing, `kept` runs
    // instead and the keyboard goes back to the text (`return_to_unsent_text`).
    void leave(std::function<void()> proceed, std::function<void()> kept = {}, DiscardCause cause = {});
    // Asks for the keyboard to go to the editor or composer holding unsent text.
    void return_to_unsent_text();
    // The open comment editor's text differs from the comment it started with: its Cancel
    // asks before it drops the text.
    bool comment_edit_changed() const;
    // Drops every draft: the composer, and the description and comment editors.
    void discard_drafts();

    fw::GlobalStores& stores() const { return stores_; }
    fw::PlatformServices* platform() const { return platform_; }
    const api::ApiClient& api() const { return api_; }
    const std::shared_ptr<markdown::CodeBlockHighlightCache>& highlight_cache() const { return highlight_cache_; }

Q_SIGNALS:
    // The sheet started showing another issue (a link to it was followed).
    void issue_shown();
    // A link leads away from the sheet: the window closes it (the sheet asked already).
    void close_requested();
    // Unsent text is about to be dropped: the view asks the user and runs `discard` when they
    // agree, `keep` when they keep editing.
    void discard_confirmation_requested(const DiscardCause& cause, const std::function<void()>& discard,
                                        const std::function<void()>& keep);
    // The input of an editor that just opened (or holds the text the user went back to) should
    // take the keyboard focus; the composer's also once a comment was posted.
    void description_focus_requested();
    void comment_edit_focus_requested();
    void composer_focus_requested();

private:
    using LoadResult = Result<api::GithubIssueDetails>;
    struct PendingLoad {
        std::string owner;
        std::string repo;
        std::uint64_t number = 0;
    };

    // `in_place`: the same issue again (a refresh), its drafts and open editors kept.
    void start_load(bool in_place = false);
    void apply_load_result(std::uint64_t generation, LoadResult result);
    void reset_edit_state();
    // Runs after a write's result applied: a load that waited for it starts now.
    void finish_write();
    bool write_running() const;
    void close_comment_edit();
    void open_comment_edit(std::uint64_t id);
    void clear_code_snippets();
    void collect_code_references();
    // Queues the permalinks not fetched yet and starts fetches up to the limit.
    void load_issue_permalink_snippets();
    void start_snippet_fetches();
    void apply_code_snippet(std::uint64_t generation, const std::string& url,
                            std::optional<markdown::CodeReferenceSnippet> snippet);
    // Runs `proceed` for a link that leads away from the issue, the composer's text handed to
    // the keeper first.
    void follow_link(std::function<void()> proceed, DiscardCause cause = {});

    fw::GlobalStores& stores_;
    fw::PlatformServices* platform_;
    api::ApiClient api_;
    std::string owner_;
    std::string repo_;
    std::uint64_t issue_number_ = 0;
    std::optional<std::uint64_t> target_comment_id_;

    std::optional<api::GithubIssueDetails> issue_;
    bool loading_ = false;
    bool refreshing_ = false; // the issue on show loads again in place
    std::optional<FailureText> load_error_;
    std::uint64_t load_generation_ = 0;
    fw::TaskSlot load_task_;
    std::optional<PendingLoad> pending_load_;
    // A refresh asked for while a write ran: the issue loads again in place once it is in.
    bool reload_after_write_ = false;

    bool editing_description_ = false;
    std::optional<std::string> description_initial_body_;
    std::string description_draft_;
    bool description_save_in_flight_ = false;
    std::optional<FailureText> description_error_;

    std::optional<std::uint64_t> editing_comment_id_;
    std::optional<std::string> editing_comment_initial_body_;
    std::string comment_edit_draft_;
    std::string composer_draft_;
    // The user went back to the composer's text before the issue was in (`return_to_unsent_text`).
    bool focus_composer_on_load_ = false;
    bool comment_request_in_flight_ = false;
    bool comment_update_in_flight_ = false;
    std::optional<FailureText> comment_error_;
    std::optional<FailureText> comment_edit_error_;
    // The one write at a time; never replaced by a load.
    fw::Task<void> write_task_;

    fw::Task<void> reaction_task_;
    std::optional<std::pair<std::string, std::string>> reaction_error_;

    std::vector<markdown::CodeReference> description_code_references_;
    std::map<std::uint64_t, std::vector<markdown::CodeReference>> comment_code_references_;
    // Fetched (an empty value: nothing to show), waiting and running, by permalink text.
    std::map<std::string, std::optional<markdown::CodeReferenceSnippet>> code_snippets_;
    std::deque<markdown::CodeReference> snippet_queue_;
    std::map<std::string, fw::Task<void>> code_snippet_tasks_;
    std::uint64_t snippets_serial_ = 0;

    std::shared_ptr<markdown::CodeBlockHighlightCache> highlight_cache_;
    DraftKeeper draft_keeper_;
};

} // namespace nubex::workspace::github_repo_page
