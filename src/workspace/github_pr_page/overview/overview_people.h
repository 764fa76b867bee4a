#pragma once

// The review form and the people and labels of the pull request on show: submitting a review,
// requesting and removing reviewers, adding and removing assignees and labels. Each family
// (review, people, labels) runs one request at a time; a failure keeps the typed text.

#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"
#include "core/error.h"
#include "framework/model.h"
#include "workspace/github_pr_page/overview/overview_conversation.h"
#include "workspace/github_pr_page/overview/overview_rules.h"

namespace nubex::workspace::github_pr_page {

class PrPeopleState final : public fw::Model {
    Q_OBJECT
  public:
    explicit PrPeopleState(api::ApiClient api, QObject* parent = nullptr);

    void open(std::optional<PrRef> ref);
    void set_details(std::optional<api::GithubPullRequestDetails> details);
    const std::optional<api::GithubPullRequestDetails>& details() const { return details_; }
    // The signed-in user's login; none while signed out.
    void set_viewer_login(std::optional<std::string> login);
    const std::optional<std::string>& viewer_login() const { return viewer_login_; }
    // Candidates from the filter options.
    void set_options(std::vector<api::GithubPullRequestFilterOptionUser> users,
                     std::vector<std::string> labels);
    const std::vector<api::GithubPullRequestFilterOptionUser>& user_options() const {
        return user_options_;
    }
    const std::vector<std::string>& label_options() const { return label_options_; }

    // ---- the review form ----
    ReviewEvent review_event() const { return review_event_; }
    const std::string& review_body() const { return review_body_; }
    void set_review_body(std::string text);
    // A choice from the decision group (0 comment, 1 approve, 2 request changes).
    void choose_review_event(int position);
    bool review_popover_open() const { return review_popover_open_; }
    void set_review_popover_open(bool open);
    void cancel_review();
    bool submitting_review() const { return submitting_review_; }
    // A review submission runs (also one sent before a re-point).
    bool review_writes_in_flight() const { return review_writes_.pending() > 0; }
    const std::optional<std::string>& review_error() const { return review_error_; }
    bool viewer_is_author() const;
    bool review_submit_disabled() const;
    void submit_review();

    // ---- reviewers and assignees ----
    bool people_updating() const { return people_updating_; }
    const std::optional<std::string>& people_error() const { return people_error_; }
    const std::string& reviewer_query() const { return reviewer_query_; }
    const std::string& assignee_query() const { return assignee_query_; }
    void set_reviewer_query(std::string text);
    void set_assignee_query(std::string text);
    void request_reviewer(const std::string& text);
    void remove_requested_reviewer(const std::string& login);
    void add_assignee(const std::string& text);
    void remove_assignee(const std::string& login);
    std::vector<std::string> reviewer_suggestions() const;
    std::vector<std::string> assignee_suggestions() const;
    // Reviewers and assignees may change: an open pull request and no people request running.
    bool people_editable() const;
    // Opening the reviewers or assignees editor clears the last change's failure.
    void people_editor_opened();

    // ---- labels ----
    bool labels_updating() const { return labels_updating_; }
    const std::optional<std::string>& labels_error() const { return labels_error_; }
    const std::string& label_query() const { return label_query_; }
    void set_label_query(std::string text);
    void add_label(const std::string& text);
    void remove_label(const std::string& name);
    std::vector<std::string> suggested_labels() const;
    // Labels may change: an open pull request and no label request running.
    bool labels_editable() const;
    // Opening the labels editor clears the last change's failure.
    void labels_editor_opened();

    // A review body whose submission runs is not unsent.
    bool has_unsent_text() const;
    // Puts back a review body whose submission failed after the user left.
    void restore_review_body(const std::string& text);

  Q_SIGNALS:
    // The server took the review: the page merges it into the conversation and reloads it.
    void review_submitted(const api::GithubPullRequestReview& review);
    // The pull request's reviewers, assignees or labels changed here; `refresh` asks the page
    // to load the details again (labels, for their colours).
    void details_changed(bool refresh);
    void operation_failed(const std::string& key, const nubex::Error& error);
    void breadcrumb(const std::string& message);
    void focus_requested(const QString& editor);
    // A review submitted before the user left this pull request failed.
    void write_failed_after_leaving(const nubex::workspace::github_pr_page::PrRef& ref,
                                    const nubex::workspace::github_pr_page::UnsentWrite& write,
                                    const std::string& message);

  private:
    enum class People { Reviewers, Assignees };
    void change_person(People which, const std::string& text, bool add);
    void change_label(const std::string& text, bool add);
    std::vector<api::GithubPullRequestFilterOptionUser>* people(People which);

    api::ApiClient api_;
    std::optional<PrRef> ref_;
    std::optional<api::GithubPullRequestDetails> details_;
    std::optional<std::string> viewer_login_;
    std::vector<api::GithubPullRequestFilterOptionUser> user_options_;
    std::vector<std::string> label_options_;

    ReviewEvent review_event_ = ReviewEvent::Comment;
    std::string review_body_;
    bool review_popover_open_ = false;
    bool review_reset_pending_ = false;
    bool submitting_review_ = false;
    std::optional<std::string> review_error_;

    bool people_updating_ = false;
    std::optional<std::string> people_error_;
    std::string reviewer_query_;
    std::string assignee_query_;

    bool labels_updating_ = false;
    std::optional<std::string> labels_error_;
    std::string label_query_;

    // The body of the review being submitted, and the count of `open`s at which it was sent.
    std::optional<std::string> review_in_flight_;
    std::uint64_t opened_ = 0;
    RequestSet requests_;
    RequestSet review_writes_; // run to their end, whatever is shown meanwhile
};

} // namespace nubex::workspace::github_pr_page
