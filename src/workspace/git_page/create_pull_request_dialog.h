#pragma once

// The dialog that creates a pull request for the current branch through the backend: it fills
// the base branch with the repository's default branch, offers the repository's pull-request
// templates, checks the title and the base, sends the create request, and on success hands the
// new pull request to the Git page and opens it. The view (`CreatePullRequestDialogWidget`)
// mirrors it; the window that shows it closes it by its own handle.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>

#include "api/client.h"
#include "api/records/repositories.h"
#include "framework/model.h"
#include "framework/task.h"
#include "workspace/git_page/git_page_types.h"

namespace nubex::fw {
class GlobalStores;
}

namespace nubex::workspace::git_page {

class GitPage;

// The template paths of a repository tree, in the order they are offered: the three fixed
// files, then the files directly inside the three template folders, each folder's in byte order.
std::vector<std::string>
find_pull_request_template(const std::vector<api::GithubRepositoryTreeEntry>& entries);

// What the preparation read from the repository on GitHub.
struct PullRequestDialogPreparation {
    std::vector<std::string> templates;
    std::optional<std::string> default_branch;
    std::optional<std::string> template_body;
};
// Blocking: the default branch, the templates at it, and the text of a single template.
// Failures leave out what they could not read.
PullRequestDialogPreparation prepare_pull_request_dialog(const api::ApiClient& client,
                                                         const std::string& owner,
                                                         const std::string& repo);

class CreatePullRequestDialog final : public fw::Model {
    Q_OBJECT
  public:
    // What would drop the typed text: closing the dialog, quitting the program, or a template
    // taking the place of the description.
    enum class DiscardCause : std::uint8_t { Closing, Quitting, Template };

    CreatePullRequestDialog(fw::GlobalStores& stores, api::ApiClient api, PullRequestTarget target,
                            QPointer<GitPage> git_page, QObject* parent = nullptr);

    const std::string& owner() const { return target_.owner; }
    const std::string& repo() const { return target_.repo; }
    const std::string& head_branch() const { return target_.branch; }
    const std::optional<std::string>& error_message() const { return error_message_; }
    const std::string& title() const { return title_; }
    const std::string& base_branch() const { return base_branch_; }
    const std::string& description() const { return description_; }
    const std::vector<std::string>& templates() const { return templates_; }
    const std::optional<std::string>& selected_template() const { return selected_template_; }
    std::size_t template_count() const { return templates_.size(); }
    bool draft() const { return draft_; }
    bool loading_base_branch() const { return loading_base_branch_; }
    bool loading_template() const { return loading_template_; }
    bool submitting() const { return submitting_; }

    // The inputs' texts as the user types them.
    void set_title(std::string text) { title_ = std::move(text); }
    void set_base_branch(std::string text) { base_branch_ = std::move(text); }
    void set_description(std::string text) { description_ = std::move(text); }
    void set_draft(bool draft);
    // A template chosen in the select: its text replaces the description. A description the
    // user wrote is replaced only once they agreed (`discard_confirmation_requested`).
    void on_select_event(const std::string& path);
    void submit();
    // "Cancel": closes the dialog unless a create request runs, asking first about typed text;
    // `kept` runs when the user keeps editing.
    void cancel(std::function<void()> kept = {});

    // A title, or a description other than the template the dialog filled in, that was not
    // sent: closing the dialog (or quitting) asks first.
    bool has_unsent_text() const;
    // Runs `proceed` at once without unsent text, else once the user agreed to discard it
    // (`discard_confirmation_requested`, naming `cause`); `kept` runs when they keep editing.
    void leave(std::function<void()> proceed, std::function<void()> kept = {},
               DiscardCause cause = DiscardCause::Closing);

  Q_SIGNALS:
    // The view's window shows an error notification.
    void notification_requested(const QString& title, const QString& message);
    // The window closes this dialog (a successful create, or Cancel).
    void close_requested();
    // Typed text is about to be dropped: the view asks the user and runs `discard` when they
    // agree, `keep` when they keep editing.
    void discard_confirmation_requested(DiscardCause cause, const std::function<void()>& discard,
                                        const std::function<void()>& keep);
    // The keyboard goes back to the description the user kept.
    void description_focus_requested();

  private:
    void apply_preparation(PullRequestDialogPreparation preparation);
    // The description differs from what the dialog filled in (nothing, or the last template).
    bool description_written() const;
    void load_template(const std::string& path);

    fw::GlobalStores& stores_;
    api::ApiClient api_;
    PullRequestTarget target_;
    QPointer<GitPage> git_page_;

    std::optional<std::string> error_message_;
    std::string title_;
    std::string base_branch_;
    std::string description_;
    // The template text the dialog put into the description (none typed by the user).
    std::string filled_description_;
    std::vector<std::string> templates_;
    std::optional<std::string> selected_template_;
    bool draft_ = false;
    bool loading_base_branch_ = true;
    bool loading_template_ = true;
    bool submitting_ = false;

    fw::TaskSlot prepare_slot_;
    fw::TaskSlot template_slot_;
    fw::TaskSlot submit_slot_;
};

} // namespace nubex::workspace::git_page
