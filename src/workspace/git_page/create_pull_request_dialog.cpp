/*
 * Holds the state and the background work behind creating a pull request. Construction starts one
 * blocking preparation whose result fills the base branch, the template list and perhaps the
 * description; later template choices and the create request run the same way, each in its own
 * task slot. The loading and submitting flags keep a second run of the same work from starting,
 * and a change notification lets the view follow. Text is compared with what was last filled in,
 * so that only the user's own words cause a question before they are dropped.
 */
#include "workspace/git_page/create_pull_request_dialog.h"

#include <algorithm>
#include <string_view>

#include "core/utf8.h"
#include "framework/strings.h"
#include "ui/github_url.h"
#include "workspace/git_page/git_page.h"
#include "workspace/services/page_commands.h"

namespace nubex::workspace::git_page {

namespace {

constexpr std::string_view TEMPLATE_FILES[] = {".github/pull_request_template.md",
                                               "pull_request_template.md",
                                               "docs/pull_request_template.md"};
constexpr std::string_view TEMPLATE_FOLDERS[] = {
    ".github/PULL_REQUEST_TEMPLATE/", "PULL_REQUEST_TEMPLATE/", "docs/PULL_REQUEST_TEMPLATE/"};

std::string trimmed(std::string_view text) {
    return std::string(utf8::trim_whitespace(text));
}

} // namespace

std::vector<std::string>
find_pull_request_template(const std::vector<api::GithubRepositoryTreeEntry>& entries) {
    std::vector<std::string> found;
    const auto add = [&found](const std::string& path) {
        // Keeps the first position of a path, so the result has no duplicates whichever rule finds
        // it.
        if (std::find(found.begin(), found.end(), path) == found.end()) found.push_back(path);
    };
    for (const auto file : TEMPLATE_FILES) {
        for (const auto& entry : entries) {
            if (entry.type_ == "blob" && entry.path == file) {
                add(entry.path);
                break;
            }
        }
    }
    for (const auto folder : TEMPLATE_FOLDERS) {
        std::vector<std::string> inside;
        for (const auto& entry : entries) {
            if (entry.type_ != "blob" || !entry.path.starts_with(folder)) continue;
            const std::string_view rest = std::string_view(entry.path).substr(folder.size());
            // Only direct children count: "docs/PULL_REQUEST_TEMPLATE/bug.md" leaves "bug.md" and
            // is taken, while "docs/PULL_REQUEST_TEMPLATE/old/bug.md" leaves "old/bug.md" and is
            // not.
            if (!rest.empty() && rest.find('/') == std::string_view::npos)
                inside.push_back(entry.path);
        }
        // Sorted within its folder only, so the order of TEMPLATE_FOLDERS still ranks one folder's
        // files before the next one's.
        std::sort(inside.begin(), inside.end());
        for (const auto& path : inside)
            add(path);
    }
    return found;
}

PullRequestDialogPreparation prepare_pull_request_dialog(const api::ApiClient& client,
                                                         const std::string& owner,
                                                         const std::string& repo) {
    // Filled step by step: each early return hands back what was read so far, so a failed tree
    // read still delivers the default branch.
    PullRequestDialogPreparation out;
    auto details = client.get_repository(owner, repo);
    if (!details) return out;
    const std::string branch = trimmed(details->default_branch);
    if (branch.empty()) return out;
    out.default_branch = branch;
    auto tree = client.get_repository_tree(owner, repo, branch);
    if (!tree) return out;
    out.templates = find_pull_request_template(tree->tree);
    // A single template needs no choice, so its text is fetched here. With two or more the user
    // picks one, and load_template fetches it then.
    if (out.templates.size() == 1) {
        auto body = client.get_file_content(owner, repo, out.templates.front(), branch);
        if (body && *body) out.template_body = std::move(**body);
    }
    return out;
}

CreatePullRequestDialog::CreatePullRequestDialog(fw::GlobalStores& stores, api::ApiClient api,
                                                 PullRequestTarget target,
                                                 QPointer<GitPage> git_page, QObject* parent)
    : fw::Model(parent), stores_(stores), api_(std::move(api)), target_(std::move(target)),
      git_page_(std::move(git_page)) {
    // Quitting while the dialog is open asks about what it holds.
    if (git_page_) git_page_->set_pull_request_dialog(this);
    // The task gets copies of the client and the names, because it runs off this object's thread
    // and may outlast it.
    auto task = fw::spawn_blocking([client = api_, owner = target_.owner, repo = target_.repo] {
                    return prepare_pull_request_dialog(client, owner, repo);
                }).then(this, [this](PullRequestDialogPreparation preparation) {
        apply_preparation(std::move(preparation));
    });
    // The spinners never stay: a dropped preparation clears them too.
    prepare_slot_.replace(std::move(task),
                          [this] { loading_base_branch_ = loading_template_ = false; });
    notify();
}

void CreatePullRequestDialog::apply_preparation(PullRequestDialogPreparation preparation) {
    loading_base_branch_ = false;
    loading_template_ = false;
    templates_ = std::move(preparation.templates);
    selected_template_.reset();
    // A base branch the user typed already stays.
    if (preparation.default_branch && utf8::trim_whitespace(base_branch_).empty())
        base_branch_ = *preparation.default_branch;
    // Overwrites the description without asking; the view keeps that input disabled while
    // loading_template_ is set, which it is from construction until here.
    if (preparation.template_body) {
        description_ = std::move(*preparation.template_body);
        filled_description_ = description_;
    }
    notify();
}

void CreatePullRequestDialog::set_draft(bool draft) {
    draft_ = draft;
    notify();
}

void CreatePullRequestDialog::on_select_event(const std::string& path) {
    // Also drops choices made while the preparation still runs, since loading_template_ starts out
    // true. Without a base branch there is no ref to read the template from.
    if (loading_template_ || trimmed(base_branch_).empty()) return;
    if (!description_written()) return load_template(path);
    // The question is answered after this returns; the dialog may be gone by then.
    const QPointer<CreatePullRequestDialog> dialog(this);
    Q_EMIT discard_confirmation_requested(
        DiscardCause::Template,
        [dialog, path] {
            if (dialog) dialog->load_template(path);
        },
        [dialog] {
            // The select goes on showing the template chosen before.
            if (!dialog) return;
            // The choice was never stored in selected_template_, so a plain notification makes the
            // view rebuild its items with the old selection.
            dialog->notify();
            Q_EMIT dialog->description_focus_requested();
        });
}

void CreatePullRequestDialog::load_template(const std::string& path) {
    // Checked again because the user may have answered the question much later than
    // on_select_event made its own checks.
    if (loading_template_) return;
    const std::string base = trimmed(base_branch_);
    if (base.empty()) return;
    loading_template_ = true;
    // Set before the read ends, so the select shows the new choice while the text loads.
    selected_template_ = path;
    auto task =
        fw::spawn_blocking([client = api_, owner = target_.owner, repo = target_.repo, path, base] {
            return client.get_file_content(owner, repo, path, base);
        }).then(this, [this](Result<std::optional<std::string>> text) {
            loading_template_ = false;
            // A failed read leaves the description as it was.
            if (text && *text) {
                description_ = std::move(**text);
                // Keeping both texts equal makes description_written() false until the user edits
                // the template.
                filled_description_ = description_;
            }
            notify();
        });
    template_slot_.replace(std::move(task), [this] { loading_template_ = false; });
    notify();
}

void CreatePullRequestDialog::cancel(std::function<void()> kept) {
    if (submitting_) return;
    leave(
        [dialog = QPointer<CreatePullRequestDialog>(this)] {
            // The question may be answered after the dialog is gone, hence the guarded pointer.
            if (dialog) Q_EMIT dialog->close_requested();
        },
        std::move(kept));
}

bool CreatePullRequestDialog::description_written() const {
    // Whitespace at either end does not count as writing: a filled "Summary\n" and a remaining
    // "Summary" are equal here.
    return utf8::trim_whitespace(description_) != utf8::trim_whitespace(filled_description_);
}

bool CreatePullRequestDialog::has_unsent_text() const {
    // The base branch and the draft flag do not count, so changing only those never leads to a
    // question.
    return !utf8::trim_whitespace(title_).empty() || description_written();
}

void CreatePullRequestDialog::leave(std::function<void()> proceed, std::function<void()> kept,
                                    DiscardCause cause) {
    if (!has_unsent_text()) return proceed();
    // An empty `kept` is replaced by a function that does nothing, so the receiver can call `keep`
    // without testing it.
    Q_EMIT discard_confirmation_requested(cause, proceed, kept ? kept : [] {});
}

void CreatePullRequestDialog::submit() {
    if (submitting_) return;
    const std::string title = trimmed(title_);
    const std::string base = trimmed(base_branch_);
    if (title.empty()) {
        error_message_ = "Pull request title is required.";
        notify();
        return;
    }
    if (base.empty()) {
        error_message_ = "Base branch is required.";
        notify();
        return;
    }
    // Clears the message of an earlier failed check; the notification at the end of this method
    // removes it from the view.
    error_message_.reset();
    submitting_ = true;
    // Title and base go out trimmed, the description exactly as typed. The copies fix what is
    // sent, whatever is edited while the request runs.
    auto task = fw::spawn_blocking([client = api_, target = target_, title, base,
                                    body = description_, draft = draft_] {
                    return client.create_pull_request(target.owner, target.repo, target.branch,
                                                      title, base, body, draft);
                }).then(this, [this](Result<api::GithubPullRequest> created) {
        // Cleared and announced before the result is handled. If the dialog was closed meanwhile,
        // this notification is what schedules the model's deletion, which waits for the event
        // loop, so the rest of this function still has a live object.
        submitting_ = false;
        notify();
        // On failure the dialog stays open with its text, so the user can submit again.
        if (!created) {
            Q_EMIT notification_requested(QStringLiteral("Create pull request failed"),
                                          fw::to_qstring(created.error().message()));
            return;
        }
        // The Git page may be gone by now; the pull request is still opened below.
        if (git_page_) git_page_->apply_created_pull_request(*created, target_);
        Q_EMIT close_requested();
        ui::GithubPrTarget open;
        open.owner = target_.owner;
        open.repo = target_.repo;
        open.number = created->number;
        // The created record is the page's first picture of it.
        GithubPrDetailsPageHandle::open_pull_request(stores_, open, std::nullopt, &*created);
    });
    // A dropped request clears the flag too, otherwise submit() and cancel() would refuse from
    // then on.
    submit_slot_.replace(std::move(task), [this] { submitting_ = false; });
    notify();
}

} // namespace nubex::workspace::git_page
