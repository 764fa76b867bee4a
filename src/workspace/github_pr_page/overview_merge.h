#pragma once

// The merge state of the pull request on show: its merge readiness, the merge form (method,
// commit title and message) and the merge itself, the branch update and the draft toggle.
// One merge request at a time; the merge sends the head commit the page shows, so a head that
// moved meanwhile is refused by the server instead of merged unseen.

#include <cstdint>
#include <optional>
#include <string>

#include "api/client.h"
#include "api/records/pull_requests.h"
#include "framework/model.h"
#include "framework/task.h"
#include "workspace/github_pr_page/overview_conversation.h"

namespace nubex::workspace::github_pr_page {

class PrMergeState final : public fw::Model {
    Q_OBJECT
public:
    explicit PrMergeState(api::ApiClient api, QObject* parent = nullptr);

    // Re-points at another pull request: drops every request and resets the form.
    void open(std::optional<PrRef> ref);
    void set_details(std::optional<api::GithubPullRequestDetails> details);
    const std::optional<api::GithubPullRequestDetails>& details() const { return details_; }

    // ---- readiness ----
    const std::optional<api::GithubPullRequestMergeReadiness>& readiness() const {
        return readiness_;
    }
    bool readiness_loading() const { return readiness_loading_; }
    const std::optional<std::string>& readiness_error() const { return readiness_error_; }
    // A newer load replaces a running one.
    void load_merge_readiness();

    // ---- the merge form ----
    api::GithubPullRequestMergeMethod merge_method() const { return merge_method_; }
    // A choice from the method group: a position in the readiness' methods as drawn.
    void choose_method(int position);
    const std::string& commit_title() const { return commit_title_; }
    const std::string& commit_message() const { return commit_message_; }
    void set_commit_title(std::string text);
    void set_commit_message(std::string text);
    bool popover_open() const { return popover_open_; }
    void set_popover_open(bool open);
    void cancel_merge();
    bool merging() const { return merging_; }
    const std::optional<std::string>& merge_error() const { return merge_error_; }
    bool submit_disabled() const;
    // Whether the commit title and message fields apply (an offered method other than rebase).
    bool commit_fields_shown() const;
    void merge_pull_request();

    // ---- branch and draft ----
    bool updating_branch() const { return updating_branch_; }
    void update_branch();
    bool draft_updating() const { return draft_updating_; }
    void set_draft_state(bool to_draft);

Q_SIGNALS:
    // The server merged the pull request: the page loads it again and refreshes the home page.
    void merged();
    // The branch took the base's commits: the page refreshes.
    void branch_updated();
    // The draft flag changed on the server.
    void draft_changed(bool draft);
    // A window notification: info or error, with its title (empty for none) and message.
    void notification(bool is_error, const std::string& title, const std::string& message);
    void operation_failed(const std::string& key, const std::string& error);

private:
    void settle_method();
    void reset_form();

    api::ApiClient api_;
    std::optional<PrRef> ref_;
    std::optional<api::GithubPullRequestDetails> details_;

    std::optional<api::GithubPullRequestMergeReadiness> readiness_;
    bool readiness_loading_ = false;
    std::optional<std::string> readiness_error_;
    std::uint64_t readiness_generation_ = 0;
    fw::TaskSlot readiness_slot_;

    api::GithubPullRequestMergeMethod merge_method_ = api::GithubPullRequestMergeMethod::Merge;
    std::string commit_title_;
    std::string commit_message_;
    bool popover_open_ = false;
    bool form_reset_pending_ = false;
    bool merging_ = false;
    std::optional<std::string> merge_error_;

    bool updating_branch_ = false;
    bool draft_updating_ = false;

    RequestSet requests_;
};

} // namespace nubex::workspace::github_pr_page
