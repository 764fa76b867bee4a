// The repository page's lifecycle: creation, pointing at a repository, refresh, tabs, the
// repository's details, the README and the star.

#include "workspace/github_repo_page/github_repo_page.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "api/github_shared.h"
#include "core/utf8.h"
#include "core/text_case.h"
#include "editor/editor.h"
#include "framework/platform.h"
#include "framework/stores.h"
#include "ui/github_url.h"
#include "markdown/code_block.h"
#include "markdown/core/parse_cache.h"
#include "workspace/github_repo_page/issue_sheet.h"
#include "workspace/github_repo_page/repo_page_lists.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/notices.h"
#include "workspace/services/workspace_api.h"

namespace nubex::workspace::github_repo_page {

namespace {

std::string trimmed(std::string_view text) { return std::string(utf8::trim_whitespace(text)); }

bool is_blank(std::string_view text) { return utf8::trim_whitespace(text).empty(); }

std::optional<std::string> non_blank(std::string_view text) {
    std::string t = trimmed(text);
    if (t.empty()) return std::nullopt;
    return t;
}

} // namespace

GithubRepoPage* live_page(const fw::GlobalStores& stores) {
    const auto handle = stores.get<GithubRepoPageHandle>();
    return handle ? qobject_cast<GithubRepoPage*>(handle->page.data()) : nullptr;
}

GithubRepoPage::GithubRepoPage(fw::GlobalStores& stores, fw::PlatformServices* platform, QObject* parent)
    : Page("github-repo", parent), stores_(stores), platform_(platform),
      api_client_(stores.get<WorkspaceApi>() ? stores.get<WorkspaceApi>()->client : api::ApiClient()),
      markdown_highlight_cache_(std::make_shared<markdown::CodeBlockHighlightCache>()),
      file_tree_(RepoFileTree::build({})) {
    stores_.set(GithubRepoPageHandle{this});
    lists_ = new RepoPageLists(*this, this);
    stores_.observe<navigation::RouterLocation>(this, [this] { follow_route(); });
    // The editor starts empty on a placeholder path; it never reads the disk.
    replace_code_editor("__nubex_github_repo_placeholder__.txt");
}

GithubRepoPage::~GithubRepoPage() = default;

void GithubRepoPage::set_issue_sheet_width(float width) {
    // Read only when a sheet opens: nothing on screen follows it, so a drag re-renders nothing.
    const float clamped = std::clamp(width, ISSUE_SHEET_MIN_WIDTH, ISSUE_SHEET_MAX_WIDTH);
    if (std::abs(clamped - issue_sheet_width_) > std::numeric_limits<float>::epsilon()) issue_sheet_width_ = clamped;
}

std::optional<std::pair<std::string, std::string>> GithubRepoPage::pull_request_origin() const {
    if (is_blank(owner_) || is_blank(repo_)) return std::nullopt;
    return std::make_pair(owner_, repo_);
}

std::string GithubRepoPage::title() const {
    if (owner_.empty() || repo_.empty()) return "Repository";
    return owner_ + "/" + repo_;
}

bool GithubRepoPage::is_same_repository(std::string_view owner, std::string_view repo) const {
    return text_case::equal_ignoring_ascii_case(owner, owner_) &&
           text_case::equal_ignoring_ascii_case(repo, repo_);
}

std::optional<FailureText> GithubRepoPage::own_or_details_failure(const std::optional<FailureText>& own) const {
    if (own) return own;
    if (!details_ && !details_loading_ && details_error_) return details_error_;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void GithubRepoPage::set_repository(std::string owner, std::string repo, RepoPageTarget target) {
    owner_ = std::move(owner);
    repo_ = std::move(repo);
    switch (target.kind) {
    case RepoPageTarget::Kind::Overview:
    case RepoPageTarget::Kind::PullRequests:
        active_tab_ = target.kind == RepoPageTarget::Kind::Overview ? RepoPageTab::Overview
                                                                    : RepoPageTab::PullRequests;
        pending_issue_number_.reset();
        pending_issue_comment_id_.reset();
        break;
    case RepoPageTarget::Kind::Issues:
        active_tab_ = RepoPageTab::Issues;
        pending_issue_number_ = target.issue_number;
        pending_issue_comment_id_ = target.issue_number ? target.comment_id : std::nullopt;
        break;
    }

    branches_loading_ = false;
    branches_error_.reset();
    branches_task_.cancel();
    selected_branch_.reset();
    branch_names_.clear();
    ++branches_generation_;
    set_branch_dropdown_items({}, std::nullopt);

    details_.reset();
    ++details_serial_;
    details_error_.reset();
    star_error_.reset();
    reset_readme();
    reset_code_view();
    file_last_commit_.reset();
    file_commit_task_.cancel();
    lists_->reset_for_repository();

    const bool has_names = !is_blank(owner_) && !is_blank(repo_);
    details_loading_ = has_names;
    if (has_names) start_details_request(false);
    else details_task_.cancel();
    lists_->load_for_repository();
    notify();
}

bool GithubRepoPage::sheet_on_issue(std::string_view owner, std::string_view repo, std::uint64_t number) const {
    return issue_sheet_ && issue_sheet_->issue_number() == number && is_same_repository(owner, repo) &&
           is_same_repository(issue_sheet_->owner(), issue_sheet_->repo());
}

bool GithubRepoPage::sheet_shows_issue(std::string_view owner, std::string_view repo,
                                       std::uint64_t number) const {
    return sheet_on_issue(owner, repo, number) && !issue_sheet_->load_error();
}

bool GithubRepoPage::show_sheet_issue_again(std::string_view owner, std::string_view repo, std::uint64_t number,
                                            std::optional<std::uint64_t> comment_id) {
    if (!sheet_on_issue(owner, repo, number)) return false;
    if (!sheet_shows_issue(owner, repo, number)) issue_sheet_->reload();
    if (comment_id) issue_sheet_->show_comment(*comment_id);
    return true;
}

void GithubRepoPage::repoint(std::string owner, std::string repo, RepoPageTarget target, std::function<void()> then) {
    // The issue the sheet is on, asked for again from elsewhere (home, a link, the palette):
    // nothing is left, so nothing asks; the sheet shows again as it was, typed text and all.
    if (target.kind == RepoPageTarget::Kind::Issues && target.issue_number &&
        show_sheet_issue_again(owner, repo, *target.issue_number, target.comment_id)) {
        if (active_tab_ != RepoPageTab::Issues) show_tab(RepoPageTab::Issues, false);
        if (then) then();
        return;
    }
    using Cause = GithubIssueDetailsSheetView::DiscardCause;
    const Cause cause = target.kind == RepoPageTarget::Kind::Issues && target.issue_number
                            ? Cause{Cause::Kind::OpeningIssue, *target.issue_number}
                            : Cause{};
    leave_issue_sheet(
        [page = QPointer<GithubRepoPage>(this), owner = std::move(owner), repo = std::move(repo), target,
         then = std::move(then)] {
            if (!page) return;
            page->set_repository(owner, repo, target);
            Q_EMIT page->sheet_close_requested();
            if (then) then();
        },
        {}, cause);
}

void GithubRepoPage::set_issue_sheet(GithubIssueDetailsSheetView* sheet) {
    issue_sheet_ = sheet;
    if (!sheet) return;
    sheet->set_draft_keeper([page = QPointer<GithubRepoPage>(this)](const std::string& owner, const std::string& repo,
                                                                     std::uint64_t number, std::string text) {
        if (page) page->keep_issue_draft(owner, repo, number, std::move(text));
    });
    // Each issue the sheet shows is a place of its own: Back returns to the one before, with
    // the comment that was being typed there when a link left it.
    const auto show_route = [this, sheet] {
        if (issue_sheet_ != sheet) return;
        const bool to_the_text = std::exchange(focus_kept_draft_, false);
        if (auto kept = take_kept_draft(sheet->owner(), sheet->repo(), sheet->issue_number())) {
            sheet->set_composer_draft(std::move(*kept));
            if (to_the_text) sheet->return_to_unsent_text();
        }
        if (!is_same_repository(sheet->owner(), sheet->repo())) return;
        // The list beside the sheet highlights the issue it shows, also after a link or Back.
        lists_->follow_issue_sheet();
        navigation::navigate(stores_, route_for_issue(owner_, repo_, sheet->issue_number()));
    };
    connect(sheet, &GithubIssueDetailsSheetView::issue_shown, this, show_route);
    // A link that leads away closes the sheet: from then on the page shows no issue, even
    // before the sheet is deleted, so that Back to the issue opens it again.
    connect(sheet, &GithubIssueDetailsSheetView::close_requested, this, [this, sheet] {
        if (issue_sheet_ == sheet) issue_sheet_ = nullptr;
    });
    show_route();
}

GithubIssueDetailsSheetView* GithubRepoPage::issue_sheet() const { return issue_sheet_.data(); }

void GithubRepoPage::issue_sheet_closed(GithubIssueDetailsSheetView* sheet) {
    if (issue_sheet_ == sheet) issue_sheet_ = nullptr;
}

void GithubRepoPage::leave_issue_sheet(std::function<void()> proceed, std::function<void()> stopped,
                                       GithubIssueDetailsSheetView::DiscardCause cause) {
    if (!issue_sheet_) return proceed();
    issue_sheet_->leave(
        std::move(proceed),
        [page = QPointer<GithubRepoPage>(this), stopped] {
            if (!page) return;
            if (stopped) stopped();
            // The question may have come from another page (a repository opened elsewhere,
            // quitting): the sheet with the text shows again.
            const std::string route = page->place_route();
            if (navigation::current_location(page->stores_) != route)
                navigation::navigate(page->stores_, route);
        },
        cause);
}

void GithubRepoPage::go_back() {
    leave_issue_sheet([page = QPointer<GithubRepoPage>(this)] {
        if (!page) return;
        Q_EMIT page->sheet_close_requested();
        navigation::navigate_back(page->stores_);
    });
}

void GithubRepoPage::keep_issue_draft(std::string owner, std::string repo, std::uint64_t number, std::string text) {
    (void)take_kept_draft(owner, repo, number);
    kept_drafts_.push_back({std::move(owner), std::move(repo), number, std::move(text)});
}

std::optional<std::string> GithubRepoPage::take_kept_draft(const std::string& owner, const std::string& repo,
                                                           std::uint64_t number) {
    const auto it = std::find_if(kept_drafts_.begin(), kept_drafts_.end(), [&](const KeptDraft& d) {
        return d.number == number && text_case::equal_ignoring_ascii_case(d.owner, owner) &&
               text_case::equal_ignoring_ascii_case(d.repo, repo);
    });
    if (it == kept_drafts_.end()) return std::nullopt;
    std::string text = std::move(it->text);
    kept_drafts_.erase(it);
    return text;
}

bool GithubRepoPage::has_unsaved_edits() const {
    return (issue_sheet_ && issue_sheet_->has_unsent_text()) || !kept_drafts_.empty();
}

void GithubRepoPage::settle_unsaved_edits(std::function<void()> proceed, std::function<void()> stopped) {
    // The sheet's own text first, then the comments kept with issues a link left.
    leave_issue_sheet(
        [page = QPointer<GithubRepoPage>(this), proceed, stopped] {
            if (!page) return;
            if (page->kept_drafts_.empty()) return proceed();
            const KeptDraft& first = page->kept_drafts_.front();
            Q_EMIT page->kept_drafts_question_requested(
                first.number, page->kept_drafts_.size(),
                [page, proceed] {
                    if (!page) return;
                    page->kept_drafts_.clear();
                    proceed();
                },
                [page, stopped, route = route_for_issue(first.owner, first.repo, first.number)] {
                    if (!page) return;
                    if (stopped) stopped();
                    // Kept editing: the issue opens with its comment in the composer, and the
                    // keyboard goes there.
                    page->focus_kept_draft_ = true;
                    navigation::navigate(page->stores_, route);
                });
        },
        stopped, {GithubIssueDetailsSheetView::DiscardCause::Kind::Quitting});
}

void GithubRepoPage::issue_sheet_dismissed() {
    // The sheet is gone: the route names the Issues list again, in place of the issue.
    if (const auto route = repo_route_of(navigation::current_location(stores_));
        route && route->issue && is_same_repository(route->owner, route->repo))
        navigation::set_router_location(stores_, route_for_tab(owner_, repo_, RepoPageTab::Issues));
    // After the current update: a confirm dialog that closes after its button ran would put
    // the focus back where it was before it opened, inside the sheet that is gone.
    fw::executor().post(this, [this] { lists_->issue_list(lists_->issue_state_tab()).focus(); });
}

void GithubRepoPage::start_details_request(bool refresh) {
    const std::string owner = owner_;
    const std::string repo = repo_;
    details_task_ = fw::spawn_blocking([api = api_client_, owner, repo] { return api.get_repository(owner, repo); })
                        .then(this, [this, refresh, owner, repo](DetailsResult result) {
                            if (refresh) apply_refreshed_repository(owner, repo, std::move(result));
                            else apply_repository_details(std::move(result));
                        });
}

void GithubRepoPage::show_details(api::GithubRepositoryDetails details, std::optional<std::string> shown_branch) {
    details_ = std::move(details);
    ++details_serial_;
    selected_branch_ = shown_branch;
    // The names a branch list brought stay in the select: a branch reply that arrived before
    // this details reply must not cut the choice down to one branch.
    set_branch_dropdown_items(sorted_branch_names(branch_names_, shown_branch, details_->default_branch), shown_branch);
    details_error_.reset();
    // The details carry the star as the server has it: a failed star or unstar before them says
    // nothing about what is shown now.
    star_error_.reset();
}

bool GithubRepoPage::took_details_failure(const DetailsResult& result) {
    details_loading_ = false;
    if (result) return false;
    details_.reset();
    ++details_serial_;
    details_error_ = failure_text("load the repository", result.error());
    // Without the repository no branch is known to be current: the select shows the failure
    // instead of the branch of an earlier answer.
    set_branch_dropdown_items({}, std::nullopt);
    notify();
    return true;
}

void GithubRepoPage::apply_repository_details(DetailsResult result) {
    if (took_details_failure(result)) return;
    auto shown = non_blank(result->default_branch);
    show_details(std::move(*result), std::move(shown));
    load_branches();
    load_readme();
    load_file_tree();
    notify();
}

void GithubRepoPage::apply_refreshed_repository(const std::string& owner, const std::string& repo,
                                                DetailsResult result) {
    if (!is_same_repository(owner, repo) || took_details_failure(result)) return;
    auto shown = selected_branch_ ? non_blank(*selected_branch_) : std::nullopt;
    if (!shown) shown = non_blank(result->default_branch);
    show_details(std::move(*result), std::move(shown));
    // What waits for the details starts now: after an outage, or a refresh pressed while the
    // repository was still opening, nothing else would ask (each asks only when needed).
    load_readme();
    load_file_tree();
    notify();
}

void GithubRepoPage::refresh_repository() {
    if (owner_.empty() || repo_.empty()) return;
    // The issue on show is part of what the page shows.
    if (issue_sheet_) issue_sheet_->reload();
    if (!is_blank(owner_) && !is_blank(repo_)) {
        details_loading_ = true;
        details_error_.reset();
        start_details_request(true);
    }
    load_branches();
    // Every section shows what this refresh brought or why it failed, never an older answer
    // as if current: both lists load again now (their totals stand on the tab bar), and the
    // README and the file tree are dropped and load for the tab that shows them, now or when
    // it is next shown. An open file is opened again once the new tree is in.
    lists_->reload_all();
    reset_readme();
    auto reopen = selected_file_path_;
    reset_code_view();
    file_reopen_path_ = std::move(reopen);
    if (active_tab_ == RepoPageTab::Readme) load_readme();
    if (active_tab_ == RepoPageTab::Overview || active_tab_ == RepoPageTab::Code) load_file_tree();
    notify();
}

void GithubRepoPage::select_tab(RepoPageTab tab) {
    show_tab(tab, true);
}

std::string GithubRepoPage::place_route() const {
    if (issue_sheet_ && active_tab_ == RepoPageTab::Issues && is_same_repository(issue_sheet_->owner(), issue_sheet_->repo()))
        return route_for_issue(owner_, repo_, issue_sheet_->issue_number());
    return route_for_tab(owner_, repo_, active_tab_);
}

void GithubRepoPage::follow_route() {
    if (following_route_) return;
    const auto route = repo_route_of(navigation::current_location(stores_));
    if (!route) return;
    following_route_ = true;
    if (!is_same_repository(route->owner, route->repo)) {
        RepoPageTarget target;
        if (route->tab == RepoPageTab::PullRequests) target.kind = RepoPageTarget::Kind::PullRequests;
        if (route->tab == RepoPageTab::Issues) target = {RepoPageTarget::Kind::Issues, route->issue, std::nullopt};
        const RepoPageTab tab = route->tab;
        repoint(route->owner, route->repo, target, [page = QPointer<GithubRepoPage>(this), tab] {
            if (page && page->active_tab_ != tab) page->show_tab(tab, false);
        });
        following_route_ = false;
        return;
    }
    if (route->tab != active_tab_) show_tab(route->tab, false);
    if (route->issue && !show_sheet_issue_again(owner_, repo_, *route->issue, std::nullopt)) {
        // The Issues tab opens it when it shows (asking first about text unsent in the sheet).
        pending_issue_number_ = route->issue;
        pending_issue_comment_id_.reset();
        notify();
    } else if (!route->issue && issue_sheet_) {
        // Text typed in the sheet is never dropped unasked; kept, the route names the issue again.
        leave_issue_sheet([page = QPointer<GithubRepoPage>(this)] {
            if (page) Q_EMIT page->sheet_close_requested();
        });
    }
    following_route_ = false;
}

void GithubRepoPage::show_tab(RepoPageTab tab, bool write_route) {
    if (tab == active_tab_) return;
    active_tab_ = tab;
    if (write_route && !owner_.empty() && !repo_.empty())
        navigation::set_router_location(stores_, route_for_tab(owner_, repo_, tab));
    if (tab == RepoPageTab::Issues) {
        lists_->on_issues_tab_shown();
        notify();
        Q_EMIT focus_requested(RepoPageFocus::IssueSearch);
        return;
    }
    pending_issue_number_.reset();
    pending_issue_comment_id_.reset();
    if (tab == RepoPageTab::Readme) load_readme();
    if (tab == RepoPageTab::Code) load_file_tree();
    notify();
    Q_EMIT focus_requested(tab == RepoPageTab::PullRequests ? RepoPageFocus::PullRequestSearch
                                                            : RepoPageFocus::Page);
}

std::optional<std::string> GithubRepoPage::current_ref() const {
    return github_repo_page::current_ref(selected_branch_,
                                         details_ ? std::optional<std::string>(details_->default_branch)
                                                  : std::nullopt);
}

bool GithubRepoPage::is_loading() const {
    if (details_loading_ || branches_loading_) return true;
    switch (active_tab_) {
    case RepoPageTab::Overview:
        return file_tree_loading_;
    case RepoPageTab::Readme:
        return readme_loading_;
    case RepoPageTab::Code:
        return file_tree_loading_ || file_loading_;
    case RepoPageTab::PullRequests:
        return lists_->pull_requests_loading();
    case RepoPageTab::Issues:
        return lists_->issues_loading();
    }
    return false;
}

std::optional<GithubRepoPage::PendingIssue> GithubRepoPage::take_pending_issue() {
    if (active_tab_ != RepoPageTab::Issues || !pending_issue_number_ || is_blank(owner_) || is_blank(repo_))
        return std::nullopt;
    PendingIssue pending{trimmed(owner_), trimmed(repo_), *pending_issue_number_, pending_issue_comment_id_};
    pending_issue_number_.reset();
    pending_issue_comment_id_.reset();
    return pending;
}

// ---------------------------------------------------------------------------------------------
// README

void GithubRepoPage::reset_readme() {
    ++readme_generation_;
    readme_loading_ = false;
    readme_content_.reset();
    readme_parsed_.reset();
    readme_path_.reset();
    readme_ref_.reset();
    readme_error_.reset();
    readme_task_.cancel();
    readme_viewer_state_ = markdown::MarkdownViewerState();
}

void GithubRepoPage::load_readme() {
    if (active_tab_ != RepoPageTab::Readme || readme_loading_ || readme_task_.is_pending() || !details_) return;
    const auto ref = current_ref();
    if (!ref || is_blank(owner_) || is_blank(repo_)) return;
    // The README of this ref is on screen already (also when the ref has none).
    if (!readme_error_ && readme_ref_ && trimmed(*readme_ref_) == *ref) return;
    readme_loading_ = true;
    readme_error_.reset();
    const std::uint64_t generation = ++readme_generation_;
    const std::string owner = owner_;
    const std::string repo = repo_;
    readme_task_ = fw::spawn_blocking([api = api_client_, owner, repo, ref = *ref]() -> ReadmeResult {
                       auto readme = api.get_repository_readme(owner, repo, ref);
                       if (!readme) return std::unexpected(std::move(readme).error());
                       LoadedReadme loaded{std::move(*readme), nullptr};
                       if (loaded.readme && loaded.readme->content)
                           loaded.parsed = markdown::parse_markdown_shared(*loaded.readme->content);
                       return loaded;
                   }).then(this, [this, owner, repo, ref = *ref, generation](ReadmeResult result) {
        apply_readme(owner, repo, ref, generation, std::move(result));
    });
    notify();
}

void GithubRepoPage::apply_readme(const std::string& owner, const std::string& repo, const std::string& ref,
                                  std::uint64_t generation, ReadmeResult result) {
    if (!is_same_repository(owner, repo) || generation != readme_generation_ || current_ref() != ref) return;
    readme_task_.cancel();
    readme_loading_ = false;
    if (!result) {
        readme_content_.reset();
        readme_parsed_.reset();
        readme_path_.reset();
        readme_ref_.reset();
        readme_error_ = failure_text("load the README", result.error());
    } else {
        readme_content_ = result->readme ? result->readme->content : std::nullopt;
        readme_path_ = result->readme ? result->readme->path : std::nullopt;
        readme_parsed_ = readme_content_ ? std::move(result->parsed) : nullptr;
        readme_ref_ = ref;
        readme_error_.reset();
    }
    notify();
}

std::optional<std::string> GithubRepoPage::readme_base_url() const {
    return github_repo_page::readme_base_url(owner_, repo_, readme_ref_, readme_path_);
}

// ---------------------------------------------------------------------------------------------
// Overview: the star and the web links

void GithubRepoPage::toggle_star() {
    if (!details_) return;
    // One request at a time for the shown repository: the screen always ends where the
    // server's answer (or the old state, after a failure) says.
    if (star_task_.is_pending() && is_same_repository(star_owner_, star_repo_)) return;
    const bool was_starred = details_->viewer_has_starred;
    const std::uint64_t old_count = details_->stargazers_count;
    details_->viewer_has_starred = !was_starred;
    if (was_starred) {
        if (details_->stargazers_count > 0) --details_->stargazers_count;
    } else {
        ++details_->stargazers_count;
    }
    star_error_.reset();
    star_owner_ = owner_;
    star_repo_ = repo_;
    const std::uint64_t serial = details_serial_;
    star_task_ = fw::spawn_blocking([api = api_client_, owner = owner_, repo = repo_,
                                     node_id = details_->node_id, was_starred] {
                     return was_starred ? api.unstar_repository(owner, repo, node_id)
                                        : api.star_repository(owner, repo, node_id);
                 }).then(this, [this, owner = owner_, repo = repo_, was_starred, old_count, serial](StarResult result) {
        apply_star_result(owner, repo, was_starred, old_count, serial, std::move(result));
    });
    notify();
}

void GithubRepoPage::apply_star_result(const std::string& owner, const std::string& repo, bool was_starred,
                                       std::uint64_t old_count, std::uint64_t serial, StarResult result) {
    if (!is_same_repository(owner, repo)) return;
    star_task_.cancel();
    if (result) {
        if (details_) {
            details_->viewer_has_starred = result->viewer_has_starred;
            details_->stargazers_count = result->stargazers_count;
        }
    } else {
        // Put back what the click changed, unless newer details replaced it meanwhile.
        if (details_ && serial == details_serial_) {
            details_->viewer_has_starred = was_starred;
            details_->stargazers_count = old_count;
        }
        star_error_ = failure_text(was_starred ? "unstar the repository" : "star the repository", result.error());
    }
    notify();
}

void GithubRepoPage::open_web_page(const std::string& url) {
    // Only web and mail links are opened; anything else is refused without a word. A web page
    // no browser could be opened for is named in a notice, so the user can open it by hand.
    if (platform_ && fw::is_openable_url(url)) (void)open_in_browser(stores_, *platform_, url);
}

void GithubRepoPage::open_homepage() {
    if (!details_ || !details_->homepage || is_blank(*details_->homepage)) return;
    open_web_page(homepage_open_url(*details_->homepage));
}

void GithubRepoPage::open_recent_commit(std::size_t index) {
    if (!details_ || index >= details_->recent_commits.size()) return;
    open_web_page(details_->html_url + "/commit/" + details_->recent_commits[index].sha);
}

void GithubRepoPage::open_last_commit() {
    if (file_last_commit_ && file_last_commit_->html_url) open_web_page(*file_last_commit_->html_url);
}

// ---------------------------------------------------------------------------------------------
// Entries for the rest of the program

void open_repository(fw::GlobalStores& stores, std::string owner, std::string repo, RepoPageTarget target) {
    GithubRepoPage* page = live_page(stores);
    if (!page) return;
    // The route names the tab and the issue the target opens, so that Back can return to them.
    const std::string route = route_for_target(owner, repo, target);
    page->repoint(std::move(owner), std::move(repo), target, [&stores, route] { navigation::navigate(stores, route); });
}

void refresh(fw::GlobalStores& stores) {
    if (GithubRepoPage* page = live_page(stores)) page->refresh_repository();
}

bool is_loading(const fw::GlobalStores& stores) {
    const GithubRepoPage* page = live_page(stores);
    return page && page->is_loading();
}

} // namespace nubex::workspace::github_repo_page

namespace nubex::workspace {

void GithubRepoPageHandle::open_repository(fw::GlobalStores& stores, const ui::GithubRepoTarget& target) {
    if (github_repo_page::live_page(stores)) {
        github_repo_page::open_repository(stores, target.owner, target.repo, github_repo_page::target_of(target));
    } else {
        navigation::navigate(stores, github_repo_page::route_for_target(target.owner, target.repo,
                                                                        github_repo_page::target_of(target)));
    }
}

} // namespace nubex::workspace
