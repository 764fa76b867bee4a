#pragma once

// The merge form of the pull request on show (method, commit title and message, the popover's
// open state) and the merge itself. The page loads the merge readiness and hands it in. One
// merge request at a time; the merge sends the head commit the page shows, so a head that moved
// meanwhile is refused by the server instead of merged unseen.

#include <cstdint>
#include <optional>
#include <string>

#include "api/client.h"
#include "api/records/pull_requests.h"
#include "core/error.h"
#include "framework/model.h"
#include "framework/task.h"
#include "workspace/github_pr_page/overview/overview_conversation.h"

namespace nubex::workspace::github_pr_page {

class PrMergeState final : public fw::Model {
    Q_OBJECT
  public:
    explicit PrMergeState(api::ApiClient api, QObject* parent = nullptr);

    // Re-points at another pull request: drops every request and resets the form.
    void open(std::optional<PrRef> ref);
    void set_details(std::optional<api::GithubPullRequestDetails> details);
    const std::optional<api::GithubPullRequestDetails>& details() const { return details_; }

    // ---- readiness, as the page loaded it ----
    // A readiness that does not offer the chosen method moves the choice to one it offers.
    void set_readiness(std::optional<api::GithubPullRequestMergeReadiness> readiness, bool loading,
                       std::optional<std::string> error);
    const std::optional<api::GithubPullRequestMergeReadiness>& readiness() const {
        return readiness_;
    }
    bool readiness_loading() const { return readiness_loading_; }
    const std::optional<std::string>& readiness_error() const { return readiness_error_; }
    // The draft flag changed on the server: the popover closes and the form is reset when it
    // next opens.
    void reset_after_draft_change();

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
    // Whether the method group shows: methods listed by a readiness that is ready or blocked.
    bool methods_shown() const;
    // Whether the commit title and message fields apply (with the method group, an offered
    // method other than rebase).
    bool commit_fields_shown() const;
    void merge_pull_request();

  Q_SIGNALS:
    // The server merged the pull request: the page loads it again and refreshes the home page.
    void merged();
    // The server refused the merge as not allowed or conflicting: the page loads the readiness
    // again so the popover shows why.
    void readiness_reload_requested();
    void breadcrumb(const std::string& message);
    void operation_failed(const std::string& key, const nubex::Error& error);

  private:
    void settle_method();
    void reset_form();

    api::ApiClient api_;
    std::optional<PrRef> ref_;
    std::optional<api::GithubPullRequestDetails> details_;

    std::optional<api::GithubPullRequestMergeReadiness> readiness_;
    bool readiness_loading_ = false;
    std::optional<std::string> readiness_error_;

    api::GithubPullRequestMergeMethod merge_method_ = api::GithubPullRequestMergeMethod::Merge;
    // The user picked `merge_method_` for this pull request; until then it is the default.
    std::string commit_title_;
    std::string commit_message_;
    bool popover_open_ = false;
    bool form_reset_pending_ = false;
    bool merging_ = false;
    std::optional<std::string> merge_error_;

    RequestSet requests_;
};

} // namespace nubex::workspace::github_pr_page
