/*
 * Reads and changes the branches and HEAD of a repository through libgit2. Functions given a path
 * open the repository for that call and return failures as values; libgit2's last error is cleared
 * where a failed lookup is just an answer. Switching by name ends in checkout_branch:
 * switch_branch looks for a local branch, then fetches and asks find_remote_branch, while
 * create_and_switch_branch makes the branch first. Both checkouts write the files before moving
 * HEAD, and try to put the files back if a later step fails.
 */
#include "git/branches.h"

#include "git/detail/changes_in_the_way.h"
#include "git/detail/reach.h"
#include "git/detail/repo_helpers.h"
#include "git/detail/topo_walk.h"
#include "git/detail/waiting.h"
#include "git/detail/worktrees.h"
#include "git/error.h"
#include "git/remote.h"
#include "git/repository.h"

#include "core/utf8.h"

#include <algorithm>

namespace nubex::git {

using namespace detail;

namespace {

// libgit2 reports a rebase under several states, depending on how it was started; these three give
// one answer here. Other unfinished operations, such as a cherry-pick or a bisect, give false.
bool in_rebase_state(int state) {
    return state == GIT_REPOSITORY_STATE_REBASE ||
           state == GIT_REPOSITORY_STATE_REBASE_INTERACTIVE ||
           state == GIT_REPOSITORY_STATE_REBASE_MERGE;
}

// The branch HEAD names while it has no commit; none otherwise.
std::optional<std::string> unborn_branch_name(git_repository* repo) {
    // The call returns 1 for an unborn HEAD, 0 for one with a commit and a negative code on error;
    // the last two both mean none here.
    if (git_repository_head_unborn(repo) != 1) {
        git_error_clear();
        return std::nullopt;
    }
    git_reference* raw = nullptr;
    // Looks up HEAD itself without following it, since the branch it names does not exist yet and
    // resolving it would fail.
    const int rc = git_reference_lookup(&raw, repo, "HEAD");
    ReferencePtr head(raw);
    if (rc < 0) {
        git_error_clear();
        return std::nullopt;
    }
    const char* target = git_reference_symbolic_target(head.get());
    constexpr std::string_view prefix = "refs/heads/";
    // The target is null when HEAD holds a commit id directly. The prefix check also makes the
    // pointer offset below valid: "refs/heads/main" gives "main".
    if (!target || !std::string_view(target).starts_with(prefix)) return std::nullopt;
    return utf8_or_none(target + prefix.size());
}

// Any lookup failure counts as absent, a name that git does not allow included.
bool local_branch_exists(git_repository* repo, const std::string& name) {
    git_reference* raw = nullptr;
    const int rc = git_branch_lookup(&raw, repo, name.c_str(), GIT_BRANCH_LOCAL);
    ReferencePtr ref(raw);
    if (rc < 0) git_error_clear();
    return rc == 0;
}

} // namespace

// Fills the status step by step and returns early with what is known: a detached HEAD gives only
// the name, a branch without a usable upstream gives no counts. Only a failure to open the
// repository, read HEAD or count commits is an error.
Result<HeadBranchStatus> head_branch_status(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto head = head_reference(repo->get());
    if (!head) {
        // A branch without commits yet is still the branch HEAD names, as git status says
        // ("On branch main"); it has no upstream to count against.
        if (auto unborn = unborn_branch_name(repo->get())) return HeadBranchStatus{*unborn};
        return std::unexpected(head.error());
    }
    HeadBranchStatus status;
    // On a detached HEAD the shorthand is "HEAD" as well, so the fallback and the detached case
    // read the same to the caller.
    status.branch = utf8_or_none(git_reference_shorthand(head->get())).value_or("HEAD");
    if (!git_reference_is_branch(head->get())) return status;
    git_reference* raw_local = nullptr;
    int rc = git_branch_lookup(&raw_local, repo->get(), status.branch.c_str(), GIT_BRANCH_LOCAL);
    ReferencePtr local(raw_local);
    if (rc < 0) {
        git_error_clear();
        return status;
    }
    git_reference* raw_up = nullptr;
    rc = git_branch_upstream(&raw_up, local.get());
    ReferencePtr upstream(raw_up);
    // No upstream configured, or one whose tracking reference is gone, is a normal state and not
    // an error.
    if (rc < 0) {
        git_error_clear();
        return status;
    }
    status.has_upstream = true;
    const git_oid* a = git_reference_target(local.get());
    const git_oid* b = git_reference_target(upstream.get());
    // A symbolic reference has no direct target and gives null; has_upstream is then set but the
    // counts are left alone.
    if (a && b) {
        auto counts = count_ahead_behind(repo->get(), *a, *b);
        if (!counts) return std::unexpected(counts.error());
        status.ahead = counts->ahead;
        status.behind = counts->behind;
    }
    return status;
}

Result<bool> is_merge_in_progress(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    return git_repository_state(repo->get()) == GIT_REPOSITORY_STATE_MERGE;
}

namespace {

// Reads the message git prepared for the pending commit, drops the lines that start with '#' and
// trims the rest. "Merge x", an empty line and "# Conflicts:" become "Merge x". None if there is
// no such message, nothing is left of it or it is not valid UTF-8.
std::optional<std::string> prepared_merge_message(git_repository* repo) {
    Buf raw;
    if (git_repository_message(raw.get(), repo) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    const std::string text = raw.str();
    std::string message;
    for (std::size_t at = 0; at < text.size();) {
        // Without a final newline find returns npos, and the min turns that into the end of the
        // text; at then becomes size + 1 and the loop ends.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line(text.data() + at, end - at);
        if (!line.starts_with('#')) {
            message += line;
            message += '\n';
        }
        at = end + 1;
    }
    std::string trimmed(utf8::trim_whitespace(message));
    if (trimmed.empty() || !utf8::is_valid(trimmed)) return std::nullopt;
    return trimmed;
}

} // namespace

// Does not look at the repository state, unlike current_merge, so a message prepared by something
// other than a merge is returned too.
std::optional<std::string> merge_message(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::nullopt;
    return prepared_merge_message(repo->get());
}

// None stands both for no merge and for a repository that cannot be opened; is_merge_in_progress
// tells the two apart.
std::optional<MergeInProgress> current_merge(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo || git_repository_state(repo->get()) != GIT_REPOSITORY_STATE_MERGE) return std::nullopt;
    MergeInProgress merge;
    // The lambda captures nothing so that it converts to the C callback type; the vector travels
    // through the payload pointer instead. Returning 0 keeps the iteration going.
    const auto each = [](const git_oid* id, void* heads) {
        static_cast<std::vector<std::string>*>(heads)->push_back(oid_hex(id));
        return 0;
    };
    // A failed read is not fatal: the merge is still reported, with the heads gathered up to then.
    if (git_repository_mergehead_foreach(repo->get(), each, &merge.heads) < 0) git_error_clear();
    merge.message = prepared_merge_message(repo->get());
    return merge;
}

Result<bool> is_rebase_in_progress(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    return in_rebase_state(git_repository_state(repo->get()));
}

// An error means only that the repository did not open. A HEAD that cannot be resolved, as before
// the first commit, gives an empty optional.
Result<std::optional<std::string>> head_commit_sha(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto head = head_reference(repo->get());
    if (!head) return std::optional<std::string>();
    const git_oid* target = git_reference_target(head->get());
    if (!target) return std::optional<std::string>();
    return std::optional<std::string>(oid_hex(target));
}

// Labels HEAD's commit with a tag that points at it, or else with the first 7 digits of its id. Of
// several tags the smallest in byte order wins, whatever order the list has: "v1.10" comes before
// "v1.9".
Result<std::string> head_commit_label(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto head = head_commit(repo->get());
    if (!head) return wrap(head.error(), "read HEAD commit");
    StrArray tags;
    const int rc = git_tag_list(tags.get(), repo->get());
    if (rc < 0) return git_fail(rc, "list tags");
    std::optional<std::string> best;
    for (size_t i = 0; i < tags.size(); ++i) {
        const std::string name = tags[i];
        git_object* raw = nullptr;
        // The full path keeps a branch of the same name from being resolved instead of the tag.
        if (git_revparse_single(&raw, repo->get(), ("refs/tags/" + name).c_str()) < 0) {
            git_error_clear();
            continue;
        }
        ObjectPtr obj(raw);
        git_object* raw_peeled = nullptr;
        // An annotated tag is an object with its own id, so it must be peeled before it can equal
        // a commit id. A tag on a tree or blob does not peel to a commit and is passed over.
        if (git_object_peel(&raw_peeled, obj.get(), GIT_OBJECT_COMMIT) < 0) {
            git_error_clear();
            continue;
        }
        ObjectPtr peeled(raw_peeled);
        if (git_oid_equal(git_object_id(peeled.get()), git_commit_id(head->get())) &&
            (!best || name < *best)) {
            best = name;
        }
    }
    if (best) return *best;
    return take_chars(oid_hex(git_commit_id(head->get())), 7);
}

Result<std::vector<BranchInfo>> list_branches_by_recency(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    struct Item {
        BranchInfo info;
        int64_t time;
    };
    std::vector<Item> items;
    auto walked =
        detail::for_each_branch(repo->get(), GIT_BRANCH_ALL, [&](const detail::BranchVisit& b) {
            if (!b.name || b.name->empty()) return detail::Visit::Continue;
            const bool remote = b.type == GIT_BRANCH_REMOTE;
            // A remote's HEAD, such as "origin/HEAD", only points at another branch of the list. A
            // local branch with such an ending is kept.
            if (remote && b.name->size() > 4 && b.name->ends_with("/HEAD"))
                return detail::Visit::Continue;
            // A branch whose commit cannot be read stays in the list; time 0 puts it behind the
            // branches of its group with later commits.
            int64_t time = 0;
            git_object* raw_obj = nullptr;
            if (git_reference_peel(&raw_obj, b.ref, GIT_OBJECT_COMMIT) == 0) {
                ObjectPtr obj(raw_obj);
                time = git_commit_time(reinterpret_cast<git_commit*>(obj.get()));
            } else {
                git_error_clear();
            }
            items.push_back(Item{BranchInfo{*b.name, remote}, time});
            return detail::Visit::Continue;
        });
    if (!walked) return std::unexpected(walked.error());
    // Local branches come before remote ones, and within each group the newest commit first. The
    // stable sort keeps the walk's order for equal times.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.info.is_remote != b.info.is_remote) return !a.info.is_remote;
        return a.time > b.time;
    });
    std::vector<BranchInfo> out;
    for (auto& i : items)
        out.push_back(std::move(i.info));
    return out;
}

Status create_branch_at_head(const std::string& repo_path, const std::string& name) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto head = head_commit(repo->get());
    if (!head) return wrap(head.error(), "read HEAD commit");
    git_reference* raw = nullptr;
    // The last argument turns force off: a name that is taken fails instead of having its branch
    // moved to HEAD.
    const int rc = git_branch_create(&raw, repo->get(), name.c_str(), head->get(), 0);
    ReferencePtr ref(raw);
    if (rc < 0) return git_fail(rc);
    return {};
}

// The new branch gets no upstream, even when the base is a remote branch; only
// create_tracking_branch sets one.
Status create_branch_from(const std::string& repo_path, const std::string& name,
                          const BranchInfo& base) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    git_oid id;
    // The full reference name keeps a local and a remote branch with the same short name apart.
    int rc = git_reference_name_to_id(&id, repo->get(), base.full_ref().c_str());
    if (rc < 0) return git_fail(rc, "resolve branch " + base.name);
    auto commit = lookup_commit(repo->get(), &id);
    if (!commit) return std::unexpected(commit.error());
    git_reference* raw = nullptr;
    rc = git_branch_create(&raw, repo->get(), name.c_str(), commit->get(), 0);
    ReferencePtr ref(raw);
    if (rc < 0) return git_fail(rc);
    return {};
}

namespace {

// Puts the work tree and index back to `original` (HEAD's commit before a checkout wrote them;
// none without one) after a later step of the checkout failed: the error of that step stays
// what is said.
void put_back_checkout(git_repository* repo, git_commit* original, const std::string& action) {
    if (original)
        (void)checkout_naming_changes(repo, reinterpret_cast<const git_object*>(original), action);
    git_error_clear();
}

// Makes the local branch `name` at `commit`, tracking the remote-tracking branch `upstream`.
Result<ReferencePtr> create_tracking_branch(git_repository* repo, const std::string& name,
                                            git_commit* commit, const std::string& upstream) {
    git_reference* raw = nullptr;
    const int rc = git_branch_create(&raw, repo, name.c_str(), commit, 0);
    ReferencePtr created(raw);
    if (rc < 0) return git_fail(rc);
    // Only the branch made here gets the upstream: an existing branch's stays its own.
    git_branch_set_upstream(created.get(), upstream.c_str());
    git_error_clear();
    return created;
}

} // namespace

// Works in four steps: choose the reference and commit, write the files, make the local branch if
// one is needed, move HEAD. A remote branch "origin/topic" leads to a new local "topic" if there
// is none, to the existing "topic" if both are at the same commit, and otherwise to a detached
// HEAD at the remote commit.
Status checkout_branch(const std::string& repo_path, const BranchInfo& branch) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    if (auto in_the_way = refusal_while_waiting(repo->get(), Asked::SwitchBranch))
        return std::unexpected(std::move(*in_the_way));
    std::string target_ref;
    git_oid id;
    bool detach = false;
    // A missing local branch for a remote one is made only once its files are checked out, so
    // that a checkout that fails leaves no branch behind.
    std::optional<std::string> to_create;
    CommitPtr remote_commit;
    if (!branch.is_remote) {
        target_ref = "refs/heads/" + branch.name;
        const int rc = git_reference_name_to_id(&id, repo->get(), target_ref.c_str());
        if (rc < 0) return git_fail(rc, "resolve local branch " + branch.name);
    } else {
        int rc =
            git_reference_name_to_id(&id, repo->get(), ("refs/remotes/" + branch.name).c_str());
        if (rc < 0) return git_fail(rc, "resolve remote branch " + branch.name);
        auto found = lookup_commit(repo->get(), &id);
        if (!found) return std::unexpected(found.error());
        remote_commit = std::move(*found);
        const size_t slash = branch.name.find('/');
        // Only the part up to the first slash is taken off, so "origin/feature/x" gives the local
        // name "feature/x".
        const std::string local =
            slash == std::string::npos ? branch.name : branch.name.substr(slash + 1);
        git_oid local_id;
        // local_id is filled only when this lookup succeeds, so it may be read only after
        // local_exists was checked.
        const bool local_exists =
            git_reference_name_to_id(&local_id, repo->get(), ("refs/heads/" + local).c_str()) == 0;
        git_error_clear();
        if (!local_exists) {
            // The name must make a branch before anything is written.
            int valid = 0;
            if (git_branch_name_is_valid(&valid, local.c_str()) < 0 || !valid) {
                git_error_clear();
                return fail("'" + local + "' is not a valid branch name");
            }
            to_create = local;
            target_ref = "refs/heads/" + local;
        } else if (git_oid_equal(&local_id, &id)) {
            target_ref = "refs/heads/" + local;  // the local branch already is what was asked
        } else {
            // A local branch of that name points elsewhere: what was asked is the remote
            // branch's commit, checked out on a detached HEAD as git checkout does; the local
            // branch and its upstream stay as they are.
            target_ref = "refs/remotes/" + branch.name;
            detach = true;
        }
    }
    // Another work tree's branch is refused before anything is written, as git refuses it.
    if (!detach)
        if (auto in_use = branch_in_use_elsewhere(repo->get(), target_ref))
            return std::unexpected(std::move(*in_use));
    git_object* raw_obj = nullptr;
    int rc = git_object_lookup(&raw_obj, repo->get(), &id, GIT_OBJECT_ANY);
    ObjectPtr obj(raw_obj);
    if (rc < 0) return git_fail(rc, "find target object for " + target_ref);
    // Must be taken before the files are written: it is what put_back_checkout returns to. It is
    // null when HEAD has no commit, and then nothing is put back.
    CommitPtr original = head_commit_or_none(repo->get());
    git_error_clear();
    const std::string action = "Switching to " + branch.name;
    if (auto checked_out =
            checkout_naming_changes(repo->get(), obj.get(), action,
                                    "checkout target tree for " + target_ref);
        !checked_out)
        return checked_out;
    // Stays null unless this call makes the branch, so the cleanup below cannot delete a branch
    // that was there before.
    ReferencePtr created;
    if (to_create) {
        // Creation is not forced, so it also fails if a branch of that name has appeared since the
        // check above; the files then go back and HEAD has not moved.
        auto made = create_tracking_branch(repo->get(), *to_create, remote_commit.get(), branch.name);
        if (!made) {
            put_back_checkout(repo->get(), original.get(), action);
            return std::unexpected(made.error());
        }
        created = std::move(*made);
    }
    // HEAD moves last, once the files and the branch it will name are in place.
    rc = detach ? git_repository_set_head_detached(repo->get(), &id)
                : git_repository_set_head(repo->get(), target_ref.c_str());
    if (rc < 0) {
        // Built first, because the cleanup calls below replace or clear libgit2's last error.
        auto failed = git_fail(rc, "set HEAD to " + target_ref);
        put_back_checkout(repo->get(), original.get(), action);
        if (created) git_branch_delete(created.get());
        git_error_clear();
        return failed;
    }
    return {};
}

// Makes `name` at `base`, or at HEAD without one, and switches to it. Success leaves both done;
// after a failed switch the new branch is deleted again and the error of the switch is returned.
Status create_and_switch_branch(const std::string& repo_path, const std::string& name,
                                const std::optional<BranchInfo>& base) {
    // Refused before the branch is made, as git switch -c refuses it.
    {
        // The inner scope closes this handle before the calls below open their own.
        auto repo = open_repository(repo_path);
        if (!repo) return std::unexpected(repo.error());
        if (auto in_the_way = refusal_while_waiting(repo->get(), Asked::SwitchBranch))
            return std::unexpected(std::move(*in_the_way));
    }
    if (auto made = base ? create_branch_from(repo_path, name, *base)
                         : create_branch_at_head(repo_path, name);
        !made)
        return made;
    Status switched = checkout_branch(repo_path, BranchInfo{name, false});
    if (switched) return switched;
    // The branch was made for the switch alone: it goes with the switch that failed.
    if (auto repo = open_repository(repo_path)) {
        git_reference* raw = nullptr;
        // Reaching this point means the creation above succeeded, and it refuses a name that is
        // taken, so the branch deleted here is the one just made. A failure of the cleanup itself
        // is not reported.
        if (git_branch_lookup(&raw, repo->get(), name.c_str(), GIT_BRANCH_LOCAL) == 0) {
            ReferencePtr made(raw);
            git_branch_delete(made.get());
        }
    }
    git_error_clear();
    return switched;
}

// Finds the remote branch for a short name among the references already fetched, and does not
// contact any remote. It tries the preferred remote, then origin, then whichever remote has the
// branch. The preferred remote is that of the current branch's upstream, else origin, else the
// first one configured. An empty optional means no match.
Result<std::optional<std::string>> find_remote_branch(git_repository* repo,
                                                      const std::string& name) {
    std::optional<std::string> preferred;
    if (auto head = head_reference(repo); head && git_reference_is_branch(head->get())) {
        if (auto shorthand = utf8_or_none(git_reference_shorthand(head->get()))) {
            git_reference* raw_local = nullptr;
            if (git_branch_lookup(&raw_local, repo, shorthand->c_str(), GIT_BRANCH_LOCAL) == 0) {
                ReferencePtr local(raw_local);
                git_reference* raw_up = nullptr;
                if (git_branch_upstream(&raw_up, local.get()) == 0) {
                    ReferencePtr up(raw_up);
                    const std::string full = git_reference_name(up.get());
                    // An upstream can also be a local branch, under refs/heads/, which says
                    // nothing about a remote.
                    if (full.rfind("refs/remotes/", 0) == 0) {
                        // 13 is the length of "refs/remotes/": "refs/remotes/fork/main" leaves
                        // "fork/main", and the preferred remote is "fork".
                        const std::string rest = full.substr(13);
                        preferred = rest.substr(0, rest.find('/'));
                    }
                }
            }
        }
    }
    git_error_clear();
    if (!preferred) {
        git_remote* raw_origin = nullptr;
        if (git_remote_lookup(&raw_origin, repo, "origin") == 0) {
            RemotePtr origin(raw_origin);
            preferred = "origin";
        } else {
            git_error_clear();
            auto names = remote_names(repo);
            if (!names) return std::unexpected(names.error());
            if (!names->empty()) preferred = names->front();
        }
    }
    std::vector<std::string> candidates;
    // With "fork" preferred and the name "topic" this tries "fork/topic", then "origin/topic". The
    // check below avoids trying origin twice.
    if (preferred) candidates.push_back(*preferred + "/" + name);
    if (candidates.empty() || candidates[0] != "origin/" + name)
        candidates.push_back("origin/" + name);
    for (const auto& c : candidates) {
        git_reference* raw = nullptr;
        if (git_branch_lookup(&raw, repo, c.c_str(), GIT_BRANCH_REMOTE) == 0) {
            ReferencePtr ref(raw);
            return std::optional<std::string>(c);
        }
        git_error_clear();
    }
    std::optional<std::string> found;
    auto walked = detail::for_each_branch(
        repo, GIT_BRANCH_REMOTE,
        [&](const detail::BranchVisit& b) {
            if (!b.name || b.name->ends_with("/HEAD")) return detail::Visit::Continue;
            const size_t slash = b.name->find('/');
            // All that follows the first slash must match: "fork/feature/x" is found for
            // "feature/x" but not for "x". The first match in the walk's order wins.
            if (slash == std::string::npos || b.name->substr(slash + 1) != name)
                return detail::Visit::Continue;
            found = *b.name;
            return detail::Visit::Stop;
        },
        "list remote branches");
    if (!walked) return std::unexpected(walked.error());
    return found;
}

// Prefers the remote branch when a local one has the same name, the reverse of switch_branch.
// Nothing is fetched, and a name found nowhere is an empty optional, not an error.
Result<std::optional<BranchInfo>> find_branch(const std::string& repo_path,
                                              const std::string& name) {
    const std::string trimmed = trim(name);
    if (trimmed.empty()) return fail("branch name is empty");
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto remote = find_remote_branch(repo->get(), trimmed);
    if (!remote) return std::unexpected(remote.error());
    if (*remote) return std::optional<BranchInfo>(BranchInfo{**remote, true});
    if (local_branch_exists(repo->get(), trimmed))
        return std::optional<BranchInfo>(BranchInfo{trimmed, false});
    return std::optional<BranchInfo>();
}

// A local branch is switched to without any network access. Otherwise all remotes are fetched
// first, so a branch just pushed by someone else can be found, and checkout_branch then works out
// the local side.
Status switch_branch(const std::string& repo_path, const std::string& name, const RunControl& control) {
    const std::string trimmed = trim(name);
    if (trimmed.empty()) return fail("branch name is empty");
    {
        auto repo = open_repository(repo_path);
        if (!repo) return std::unexpected(repo.error());
        // Refused before anything is fetched for it.
        if (auto in_the_way = refusal_while_waiting(repo->get(), Asked::SwitchBranch))
            return std::unexpected(std::move(*in_the_way));
        if (local_branch_exists(repo->get(), trimmed)) {
            // Closes this handle early, since checkout_branch opens the repository itself.
            repo->reset();
            return checkout_branch(repo_path, BranchInfo{trimmed, false});
        }
    }
    // A failed fetch ends the switch, even if an earlier fetch already brought the branch in.
    if (auto fetched = fetch_all_remotes(repo_path, control); !fetched) return fetched;
    std::optional<std::string> found;
    {
        auto repo = open_repository(repo_path);
        if (!repo) return std::unexpected(repo.error());
        auto remote = find_remote_branch(repo->get(), trimmed);
        if (!remote) return std::unexpected(remote.error());
        found = *remote;
    }
    if (!found) return fail("branch '" + trimmed + "' was not found locally or on any remote");
    return checkout_branch(repo_path, BranchInfo{*found, true});
}

// Tells what a branch points at and whether its commit would still be reachable without it. Only
// other branches and a detached HEAD count as holders; tags are not looked at.
Result<BranchTip> branch_tip(const std::string& repo_path, const BranchInfo& branch) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    const std::string ref_name = branch.full_ref();
    git_oid tip;
    int rc = git_reference_name_to_id(&tip, repo->get(), ref_name.c_str());
    if (rc < 0) return git_fail(rc, "resolve branch " + branch.name);
    BranchTip out;
    out.id = oid_hex(&tip);
    out.short_id = take_chars(out.id, 7);
    // The summary is optional: if the commit cannot be read, the ids are still returned.
    if (auto commit = lookup_commit(repo->get(), &tip)) {
        out.summary = commit_summary_or_message(commit->get()).value_or("");
    } else {
        git_error_clear();
    }
    // The tips that keep the commit once this branch is gone. A symbolic one (origin/HEAD)
    // names another branch, which is met by itself.
    std::vector<git_oid> others;
    auto walked = for_each_branch(repo->get(), GIT_BRANCH_ALL, [&](const BranchVisit& b) {
        // The branch itself has to be left out, or its tip would be found reachable every time.
        if (git_reference_name(b.ref) == ref_name) return Visit::Continue;
        if (const git_oid* target = git_reference_target(b.ref)) others.push_back(*target);
        return Visit::Continue;
    });
    if (!walked) return std::unexpected(walked.error());
    // An attached HEAD names a branch that the walk has already met; only a detached one can hold
    // commits of its own.
    if (git_repository_head_detached(repo->get()) == 1) {
        if (CommitPtr head = head_commit_or_none(repo->get())) others.push_back(*git_commit_id(head.get()));
    }
    git_error_clear();
    if (others.empty()) return out;
    Reachability reach(repo->get(), usable_commit_graph(repo->get()));
    // Example: with topic at B and main at C, whose parent is B, the tip B is reachable from main
    // and so held elsewhere.
    auto held = reach.reachable_from_any(tip, others);
    if (!held) return std::unexpected(held.error());
    out.held_elsewhere = *held;
    return out;
}

// Deletes a local branch here, or hands a remote one to delete_remote_branch with the name split
// at the first slash: "origin/feature/x" becomes "origin" and "feature/x". The current branch and
// one in use in another work tree are refused.
Status delete_branch(const std::string& repo_path, const BranchInfo& branch, const RunControl& control,
                     const std::optional<std::string>& expected_tip) {
    if (branch.is_remote) {
        const size_t slash = branch.name.find('/');
        if (slash == std::string::npos) return fail("invalid remote branch " + branch.name);
        return delete_remote_branch(repo_path, branch.name.substr(0, slash), branch.name.substr(slash + 1), control,
                                    expected_tip);
    }
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto head = head_reference(repo->get());
    if (!head) return wrap(head.error(), "read HEAD reference");
    if (git_reference_is_branch(head->get()) &&
        utf8_or_none(git_reference_shorthand(head->get())) == branch.name) {
        return fail("cannot delete the current branch");
    }
    if (auto in_use = branch_in_use_elsewhere(repo->get(), branch.full_ref()))
        return std::unexpected(std::move(*in_use));
    git_reference* raw = nullptr;
    int rc = git_branch_lookup(&raw, repo->get(), branch.name.c_str(), GIT_BRANCH_LOCAL);
    ReferencePtr ref(raw);
    if (rc < 0) return git_fail(rc, "find local branch " + branch.name);
    // Keeps commits that arrived after the caller looked from being dropped unnoticed. The
    // comparison is on the full id, so BranchTip's id fits and its short_id does not. Without an
    // expected tip the branch is deleted wherever it points.
    if (expected_tip) {
        const git_oid* target = git_reference_target(ref.get());
        if (!target || oid_hex(target) != *expected_tip)
            return fail("branch " + branch.name + " moved since it was checked; it was not deleted");
    }
    rc = git_branch_delete(ref.get());
    if (rc < 0) return git_fail(rc, "delete local branch " + branch.name);
    return {};
}

// Checks out a commit or tag with HEAD detached. Names that resolve to HEAD or to a local or
// remote branch are refused; branches go through checkout_branch.
Status checkout_detached(const std::string& repo_path, const std::string& target) {
    const std::string trimmed = trim(target);
    if (trimmed.empty()) return fail("detached target cannot be empty");
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    if (auto in_the_way = refusal_while_waiting(repo->get(), Asked::SwitchBranch))
        return std::unexpected(std::move(*in_the_way));
    git_object* raw_obj = nullptr;
    git_reference* raw_ref = nullptr;
    // Besides the object this returns the reference the text named, if there was one. A plain
    // commit hash leaves it null and so passes the check below, as does a tag under refs/tags/.
    int rc = git_revparse_ext(&raw_obj, &raw_ref, repo->get(), trimmed.c_str());
    ObjectPtr obj(raw_obj);
    ReferencePtr ref(raw_ref);
    if (rc < 0) return git_fail(rc, "resolve detached target " + trimmed);
    if (ref) {
        const std::string name = git_reference_name(ref.get());
        if (name == "HEAD" || name.rfind("refs/heads/", 0) == 0 ||
            name.rfind("refs/remotes/", 0) == 0) {
            return fail("detached target must be a commit hash or tag");
        }
    }
    git_object* raw_commit = nullptr;
    // An annotated tag must be followed to its commit, as HEAD can only be detached at a commit. A
    // tag on a tree or blob fails here, before any file is written.
    rc = git_object_peel(&raw_commit, obj.get(), GIT_OBJECT_COMMIT);
    ObjectPtr commit(raw_commit);
    if (rc < 0) return git_fail(rc, "resolve commit for detached target " + trimmed);
    // The files first: a checkout that would overwrite local edits fails before HEAD moves,
    // so HEAD never points at a commit whose files are not in the work tree.
    CommitPtr original = head_commit_or_none(repo->get());
    git_error_clear();
    const std::string action = "Switching to " + trimmed;
    if (auto checked_out =
            checkout_naming_changes(repo->get(), commit.get(), action, "checkout detached HEAD");
        !checked_out)
        return checked_out;
    rc = git_repository_set_head_detached(repo->get(), git_object_id(commit.get()));
    if (rc < 0) {
        auto failed = git_fail(rc, "set HEAD to detached");
        // HEAD has not moved, so the files return to the commit it still names; no branch was made
        // that would need deleting.
        put_back_checkout(repo->get(), original.get(), action);
        return failed;
    }
    return {};
}

} // namespace nubex::git
