// The repository page's command palette, file search and README links.

#include <QString>

#include "api/github_shared_assets.h"
#include "core/utf8.h"
#include "framework/platform.h"
#include "framework/strings.h"
#include "markdown/core/inline_images.h"
#include "ui/command_table.h"
#include "ui/github_url.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/page_commands.h"

namespace nubex::workspace::github_repo_page {

std::vector<ui::PaletteCommand> GithubRepoPage::palette_commands() const {
    return ui::command_palette::navigation_commands(ui::PalettePageKind::GithubRepo,
                                                    auth_state::is_signed_in(stores_));
}

ui::PaletteAnswer GithubRepoPage::run_palette_command(const ui::GitPageCommand& command,
                                                      const std::function<void()>& open_feedback) {
    if (const auto* open = std::get_if<ui::palette::OpenGithubRepoTarget>(&command)) {
        // Always re-points the page, also at the repository it shows.
        const RepoPageTarget target = target_of(open->target);
        const std::string route = route_for_target(open->target.owner, open->target.repo, target);
        repoint(open->target.owner, open->target.repo, target,
                [stores = &stores_, route] { navigation::navigate(*stores, route); });
        return std::nullopt;
    }
    if (const auto* open = std::get_if<ui::palette::OpenGithubPrTarget>(&command)) {
        GithubPrDetailsPageHandle::open_pull_request(stores_, open->target, pull_request_origin());
        return std::nullopt;
    }
    return handle_general_command(stores_, command, open_feedback);
}


void GithubRepoPage::open_unlisted_file(const std::string& path) {
    // A tree the backend cut short may lack the file: it is asked for before it is called missing.
    if (file_tree_->truncated()) load_file(path);
    else show_file_not_found(path);
}

void GithubRepoPage::show_file_not_found(const std::string& path) {
    selected_file_path_.reset();
    file_loading_ = false;
    file_error_ = "File not found: " + path;
    clear_code_editor();
    notify();
}

bool GithubRepoPage::open_typed_path(std::string_view typed) {
    const std::string text(utf8::trim_whitespace(typed));
    if (text.empty()) return false;
    if (open_file_path(text)) {
        file_reopen_path_.reset();
        select_tab(RepoPageTab::Code);
        return true;
    }
    if (const auto target = ui::parse_github_url(text)) {
        if (const auto* repository = std::get_if<ui::GithubRepoTarget>(&*target))
            (void)run_palette_command(ui::palette::OpenGithubRepoTarget{*repository});
        else
            (void)run_palette_command(ui::palette::OpenGithubPrTarget{std::get<ui::GithubPrTarget>(*target)});
        return false;
    }
    open_unlisted_file(text);
    return false;
}

std::optional<std::vector<ui::SearchFileEntry>> GithubRepoPage::file_search_entries() const {
    if (active_tab_ != RepoPageTab::Code || file_tree_->empty()) return std::nullopt;
    std::vector<ui::SearchFileEntry> entries;
    entries.reserve(file_tree_->file_count());
    for (const auto& path : file_tree_->files())
        entries.push_back({fw::to_qstring(file_search_label(path)), fw::to_qstring(path), 0});
    return entries;
}

bool GithubRepoPage::open_url_or_path(const std::string& link, bool control_held) {
    if (markdown::is_user_attachment_url(link)) {
        // Resolved through the backend, then opened in the browser (the link itself when the
        // resolve fails).
        fw::spawn_blocking([api = api_client_, link] { return api::github_shared::attachment_link_target(api, link); })
            .then(this, [this](std::string target) { open_web_page(target); })
            .detach();
        return true;
    }
    if (control_held) return false;

    const std::string_view text = utf8::trim_whitespace(link);
    const auto ref = readme_ref_ ? readme_ref_ : current_ref();
    std::optional<std::string> path;
    if (ref && !text.empty() && !text.starts_with('#') && !text.starts_with("//")) {
        const std::string root = raw_root_url(owner_, repo_, *ref);
        if (!has_url_scheme(text)) {
            // Written relative to the README's folder, or to the repository with a leading "/".
            std::string_view folder;
            if (readme_path_) {
                std::string_view readme = utf8::trim_whitespace(*readme_path_);
                while (readme.starts_with('/')) readme.remove_prefix(1);
                folder = path_folder(readme);
            }
            path = repository_path_of_link(text, folder);
        } else if (text.starts_with(root)) {
            // The viewer resolved it against the document's raw-file folder already. An address
            // of this repository's raw files is never a page for the browser: what is no file of
            // the repository (an anchor in a folder, a climb above the root) does nothing.
            // A folder ("./", "..", "?plain=1" resolved against the README's folder) is no file:
            // the page stays as it is.
            const std::string_view address = text.substr(0, std::min(text.find('#'), text.find('?')));
            if (!address.ends_with('/')) path = repository_path_in(text, root);
            if (!path) return true;
        }
    }
    if (path) {
        if (file_tree_->empty()) {
            file_reopen_path_ = *path;
            select_tab(RepoPageTab::Code);
            load_file_tree();
            if (!file_tree_->empty() && reveal_and_open_path(*path)) file_reopen_path_.reset();
            return true;
        }
        const bool found = reveal_and_open_path(*path);
        file_reopen_path_.reset();
        select_tab(RepoPageTab::Code);
        if (!found) open_unlisted_file(*path);
        return true;
    }

    // A raw-file address is a file's bytes, not a page: the browser never gets one.
    if (text.starts_with(RAW_FILE_BASE_URL)) return true;
    const auto target = ui::parse_github_url(link);
    if (!target) return false;
    if (const auto* repository = std::get_if<ui::GithubRepoTarget>(&*target))
        return !run_palette_command(ui::palette::OpenGithubRepoTarget{*repository});
    return !run_palette_command(ui::palette::OpenGithubPrTarget{std::get<ui::GithubPrTarget>(*target)});
}

} // namespace nubex::workspace::github_repo_page
