#include "git/detail/repo_helpers.h"

#include "core/text_encoding.h"

#include "git/detail/git_work_tree.h"

#include <sys/stat.h>

#include <fstream>

namespace nubex::git::detail {

bool is_unstarted_rebase_state(const std::filesystem::path& state) {
    std::error_code ec;
    if (!std::filesystem::is_directory(state, ec)) return false;
    for (const char* name : {"onto", "orig-head"}) {
        const auto size = std::filesystem::file_size(state / name, ec);
        if (ec || size == 0) return true;
    }
    return false;
}

Result<ReferencePtr> head_reference(git_repository* repo) {
    git_reference* raw = nullptr;
    const int rc = git_repository_head(&raw, repo);
    ReferencePtr head(raw);
    if (rc < 0) return git_fail(rc);
    return head;
}

Result<CommitPtr> head_commit(git_repository* repo) {
    auto head = head_reference(repo);
    if (!head) return std::unexpected(head.error());
    git_object* raw = nullptr;
    const int rc = git_reference_peel(&raw, head->get(), GIT_OBJECT_COMMIT);
    CommitPtr commit(reinterpret_cast<git_commit*>(raw));
    if (rc < 0) return git_fail(rc);
    return commit;
}

CommitPtr head_commit_or_none(git_repository* repo) {
    auto c = head_commit(repo);
    if (!c) return nullptr;
    return std::move(*c);
}

Result<IndexPtr> repo_index(git_repository* repo) {
    git_index* raw = nullptr;
    const int rc = git_repository_index(&raw, repo);
    IndexPtr index(raw);
    if (rc < 0) return git_fail(rc);
    return index;
}

Result<CommitPtr> lookup_commit(git_repository* repo, const git_oid* id) {
    git_commit* raw = nullptr;
    const int rc = git_commit_lookup(&raw, repo, id);
    CommitPtr commit(raw);
    if (rc < 0) return git_fail(rc);
    return commit;
}

Result<TreePtr> lookup_tree(git_repository* repo, const git_oid* id) {
    git_tree* raw = nullptr;
    const int rc = git_tree_lookup(&raw, repo, id);
    TreePtr tree(raw);
    if (rc < 0) return git_fail(rc);
    return tree;
}

std::optional<std::string> commit_text(std::string_view text, const char* encoding) {
    if (encoding && *encoding)
        if (auto converted = text_encoding::to_utf8(text, encoding)) return converted;
    if (!is_valid_utf8(text)) return std::nullopt;
    return std::string(text);
}

Result<SignaturePtr> utf8_author(git_commit* commit) {
    const git_signature* author = git_commit_author(commit);
    git_signature* raw = nullptr;
    int rc = git_signature_dup(&raw, author);
    SignaturePtr out(raw);
    if (rc < 0) return git_fail(rc);
    const auto name = commit_text(author->name, git_commit_message_encoding(commit));
    if (!name || *name == author->name) return out;
    rc = git_signature_new(&raw, name->c_str(), author->email, author->when.time, author->when.offset);
    SignaturePtr renamed(raw);
    if (rc < 0) return git_fail(rc);
    return renamed;
}

std::string git_commit_message_text(std::string_view text) {
    Buf buf;
    const std::string message(text);
    if (git_message_prettify(buf.get(), message.c_str(), 0, '#') < 0) {
        git_error_clear();
        const std::string trimmed = trim(text);
        return trimmed.empty() ? trimmed : trimmed + "\n";
    }
    return buf.str();
}

std::optional<std::string> commit_summary_or_message(git_commit* commit) {
    const char* raw = git_commit_summary(commit);
    if (!raw) raw = git_commit_message(commit);
    if (!raw) return std::nullopt;
    auto read = commit_text(raw, git_commit_message_encoding(commit));
    std::string text = trim(read ? *read : utf8_lossy(raw));
    if (text.empty()) return std::nullopt;
    return text;
}

Status for_each_branch(git_repository* repo, git_branch_t kind,
                       const std::function<Visit(const BranchVisit&)>& fn, std::string context) {
    git_branch_iterator* raw_iter = nullptr;
    int rc = git_branch_iterator_new(&raw_iter, repo, kind);
    BranchIteratorPtr iter(raw_iter);
    if (rc < 0) return context.empty() ? git_fail(rc) : git_fail(rc, std::move(context));
    for (;;) {
        git_reference* raw_ref = nullptr;
        git_branch_t type;
        rc = git_branch_next(&raw_ref, &type, iter.get());
        ReferencePtr ref(raw_ref);
        if (rc == GIT_ITEROVER) break;
        if (rc < 0) return git_fail(rc);
        const char* raw_name = nullptr;
        rc = git_branch_name(&raw_name, ref.get());
        if (rc < 0) return git_fail(rc);
        if (fn(BranchVisit{ref.get(), type, utf8_or_none(raw_name)}) == Visit::Stop) break;
    }
    git_error_clear();
    return {};
}

Result<std::vector<std::string>> remote_names(git_repository* repo) {
    StrArray names;
    const int rc = git_remote_list(names.get(), repo);
    if (rc < 0) return git_fail(rc, "list remotes");
    std::vector<std::string> valid;
    for (size_t i = 0; i < names.size(); ++i) {
        if (auto n = utf8_or_none(names[i])) valid.push_back(*n);
    }
    return valid;
}

std::optional<std::string> remote_url(git_repository* repo, const std::string& name) {
    git_remote* raw = nullptr;
    if (git_remote_lookup(&raw, repo, name.c_str()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    RemotePtr remote(raw);
    return utf8_or_none(git_remote_url(remote.get()));
}

Result<bool> has_worktree_changes(git_repository* repo, std::string phrase) {
    git_status_options opts;
    git_status_options_init(&opts, GIT_STATUS_OPTIONS_VERSION);
    opts.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    opts.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
    git_status_list* raw = nullptr;
    const int rc = git_status_list_new(&raw, repo, &opts);
    StatusListPtr list(raw);
    if (rc < 0) return git_fail(rc, std::move(phrase));
    IndexPtr index = repo_index(repo).value_or(nullptr);
    for (std::size_t i = 0; i < git_status_list_entrycount(list.get()); ++i)
        if (!is_left_out_deletion(repo, index.get(), *git_status_byindex(list.get(), i))) return true;
    return false;
}

namespace {

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// git's test of a repository folder: HEAD, and the objects and refs folders (those of the
// common folder a linked work tree's names).
bool is_git_folder(const std::string& dir) {
    struct stat st {};
    if (::lstat((dir + "/HEAD").c_str(), &st) != 0) return false;
    std::string common = dir;
    std::ifstream common_file(dir + "/commondir");
    if (std::string line; common_file && std::getline(common_file, line) && !line.empty())
        common = line.front() == '/' ? line : dir + "/" + line;
    return is_folder(common + "/objects") && is_folder(common + "/refs");
}

} // namespace

bool holds_own_repository(const std::string& abs_dir) {
    const std::string dot_git = abs_dir + "/.git";
    struct stat st {};
    if (::lstat(dot_git.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return is_git_folder(dot_git);
    std::ifstream file(dot_git, std::ios::binary);
    std::string line;
    constexpr std::string_view PREFIX = "gitdir: ";
    if (!file || !std::getline(file, line) || !line.starts_with(PREFIX)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string target = line.substr(PREFIX.size());
    if (target.empty()) return false;
    if (target.front() != '/') target = abs_dir + "/" + target;
    return is_git_folder(target);
}

ConfigPtr config_snapshot_or_none(git_repository* repo) {
    git_config* raw = nullptr;
    const int rc = git_repository_config_snapshot(&raw, repo);
    ConfigPtr config(raw);
    if (rc < 0) {
        git_error_clear();
        return nullptr;
    }
    return config;
}

bool config_bool(git_config* config, const char* name, bool fallback) {
    int value = 0;
    if (git_config_get_bool(&value, config, name) < 0) {
        git_error_clear();
        return fallback;
    }
    return value != 0;
}

std::int64_t config_int(git_config* config, const char* name, std::int64_t fallback) {
    std::int64_t value = 0;
    if (git_config_get_int64(&value, config, name) < 0) {
        git_error_clear();
        return fallback;
    }
    return value;
}

} // namespace nubex::git::detail
