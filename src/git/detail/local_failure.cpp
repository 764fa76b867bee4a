#include "git/detail/local_failure.h"

#include "git/detail/work_tree.h"
#include "git/repository.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace nubex::git::detail {

namespace fs = std::filesystem;

namespace {

struct Cause {
    int err;
    std::string_view english; // strerror's words in the C locale, as git (LC_ALL=C) says them
    std::string_view said;    // the start of the sentence
};

constexpr Cause CAUSES[] = {
    {ENOSPC, "No space left on device", "The disk is full"},
    {EDQUOT, "Disk quota exceeded", "The disk quota is used up"},
    {EROFS, "Read-only file system", "The disk is read-only"},
    {EACCES, "Permission denied", "Permission denied"},
    {EPERM, "Operation not permitted", "Permission denied"},
};

// git's own words for a write that found the disk full.
constexpr std::string_view GIT_OUT_OF_SPACE = "Out of diskspace";

constexpr std::string_view LOCKED_BY = " is locked by another Git process ('";

// A path a tree holds that Git never writes in a work tree (".git/x", "../x", "git~1"): git
// refuses it as libgit2 does, before anything is written.
constexpr std::string_view NOT_WRITTEN = " in a work tree: it is not a valid path there.";

const Cause* cause_of(int err) {
    for (const Cause& cause : CAUSES)
        if (cause.err == err) return &cause;
    return nullptr;
}

bool contains(std::string_view text, std::string_view words) {
    return text.find(words) != std::string_view::npos;
}

// What the words before a cause say was done to the path. A full or read-only disk refuses only
// what changes it; a missing permission may refuse a read too.
std::string_view verb_in(std::string_view words, int err) {
    const auto any = [&](std::initializer_list<std::string_view> stems) {
        for (const std::string_view stem : stems)
            if (contains(words, stem)) return true;
        return false;
    };
    if (any({"remov", "unlink", "delet", "rmdir"})) return "remove";
    if ((err != EACCES && err != EPERM) ||
        any({"writ", "creat", "lock", "make", "mkdir", "renam", "touch", "fsync", "copy"}))
        return "write";
    if (any({"read", "stat", "resolv", "find", "access", "list", "metadata", "load"}))
        return "read";
    if (contains(words, "open")) return "open";
    return "write";
}

// A new object is written to a temporary file in the objects folder first (libgit2's
// "tmp_object_git2_…", git's "tmp_obj_…"): the folder is what the user knows.
bool is_new_object(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.starts_with("tmp_object_git2_") || name.starts_with("tmp_obj_");
}

std::string sentence(const Cause& cause, std::string_view path, std::string_view verb,
                     bool folder) {
    if (!folder && is_new_object(path)) {
        path = path.substr(0, path.rfind('/'));
        folder = true;
    }
    std::string out(cause.said);
    if (path.empty()) return out + ".";
    out += ": Git could not ";
    out += verb;
    out += folder ? " in '" : " '";
    out += path;
    out += "'.";
    return out;
}

// The line of `said` that holds `words`, and where they start in it.
std::pair<std::string_view, std::size_t> line_with(std::string_view said, std::size_t at) {
    const std::size_t start = said.rfind('\n', at);
    const std::size_t begin = start == std::string_view::npos ? 0 : start + 1;
    const std::size_t end = said.find('\n', at);
    return {
        said.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin),
        at - begin};
}

// Where `said` names `cause`: in this process's words for it (libgit2 and the C library say them
// in its locale), in English (git's), or git's own words for a full disk; a line that only
// warns comes after those that say what failed.
std::optional<std::size_t> cause_in(std::string_view said, const Cause& cause) {
    const std::string local = std::strerror(cause.err);
    std::optional<std::size_t> warning;
    for (const std::string_view words : {std::string_view(local), cause.english,
                                         cause.err == ENOSPC ? GIT_OUT_OF_SPACE : cause.english}) {
        for (std::size_t at = said.find(words); at != std::string_view::npos;
             at = said.find(words, at + words.size())) {
            const std::size_t start = said.rfind('\n', at);
            const std::string_view line =
                said.substr(start == std::string_view::npos ? 0 : start + 1);
            if (!line.starts_with("warning: ")) return at;
            if (!warning) warning = at;
        }
    }
    return warning;
}

// The path that the words before a cause name: the first quoted one; else the one from `where`
// on to the colon; else the last word before the colon when it looks like a path.
std::string_view named_path(std::string_view before, std::string_view where) {
    if (const std::size_t open = before.find('\''); open != std::string_view::npos) {
        const std::size_t close = before.find('\'', open + 1);
        if (close != std::string_view::npos && close > open + 1)
            return before.substr(open + 1, close - open - 1);
    }
    while (!before.empty() &&
           (before.back() == ' ' || before.back() == ':' || before.back() == '.'))
        before.remove_suffix(1);
    if (!where.empty())
        if (const std::size_t at = before.find(where); at != std::string_view::npos)
            return before.substr(at);
    const std::size_t blank = before.rfind(' ');
    const std::string_view word =
        blank == std::string_view::npos ? before : before.substr(blank + 1);
    if (contains(word, "/") || contains(word, ".")) return word;
    return {};
}

// The lock file that the words say exists: libgit2's "failed to lock file '…' for writing",
// git's "Unable to create '…': File exists".
std::optional<std::string> held_lock(std::string_view said) {
    for (const auto& [lead, tail] :
         {std::pair<std::string_view, std::string_view>{"failed to lock file '", "' for writing"},
          {"Unable to create '", "': File exists"}}) {
        const std::size_t at = said.find(lead);
        if (at == std::string_view::npos) continue;
        const std::size_t start = at + lead.size();
        const std::size_t end = said.find(tail, start);
        if (end == std::string_view::npos) continue;
        const std::string_view path = said.substr(start, end - start);
        if (path.ends_with(".lock") && !contains(path, "\n")) return std::string(path);
    }
    return std::nullopt;
}

// What a lock file guards, as the refusal names it.
std::string locked_thing(std::string_view lock) {
    std::string_view guarded = lock.substr(0, lock.size() - std::string_view(".lock").size());
    for (const auto& [folder, name] :
         {std::pair<std::string_view, std::string_view>{"/refs/heads/", "the branch "},
          {"/refs/remotes/", "the remote-tracking branch "},
          {"/refs/tags/", "the tag "}}) {
        if (const std::size_t at = guarded.find(folder); at != std::string_view::npos)
            return std::string(name) + std::string(guarded.substr(at + folder.size()));
    }
    const std::size_t slash = guarded.rfind('/');
    const std::string_view file =
        slash == std::string_view::npos ? guarded : guarded.substr(slash + 1);
    if (file == "index") return "the index";
    if (file == "HEAD") return "HEAD";
    return "the file " + std::string(file);
}

// The path libgit2's checkout ("cannot checkout to invalid path '…'", "cannot remove …") or
// git ("error: invalid path '…'") refuses.
std::optional<std::string> invalid_path(std::string_view said) {
    for (const std::string_view lead : {"cannot checkout to invalid path '",
                                        "cannot remove invalid path '", "error: invalid path '"}) {
        const std::size_t at = said.find(lead);
        if (at == std::string_view::npos) continue;
        const std::size_t start = at + lead.size();
        const std::size_t end = said.find("'\n", start);
        const std::string_view rest = said.substr(start);
        const std::size_t close = end == std::string_view::npos ? rest.rfind('\'') : end - start;
        if (close == std::string_view::npos || close == 0) continue;
        return std::string(rest.substr(0, close));
    }
    return std::nullopt;
}

std::string lock_sentence(const std::string& lock) {
    return locked_thing(lock) + std::string(LOCKED_BY) + lock +
           "' exists); try again when it has finished, or remove the file if no Git process is "
           "running";
}

// The file git says it could not write without saying why (its references: "cannot update ref
// 'ORIG_HEAD': couldn't write '….lock'").
std::optional<std::string> unexplained_write(std::string_view said) {
    constexpr std::string_view LEAD = "couldn't write '";
    const std::size_t at = said.find(LEAD);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t start = at + LEAD.size();
    const std::size_t end = said.find('\'', start);
    if (end == std::string_view::npos || end == start) return std::nullopt;
    return std::string(said.substr(start, end - start));
}

// Why a byte cannot be written in the folder that holds `path` now: the errno of a small file
// made and written there (and removed), or 0 when it can.
int write_refusal_beside(const std::string& path) {
    const fs::path probe = fs::path(path).parent_path() / ".nubex-write-probe-XXXXXX";
    std::string name = probe.string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return errno;
    // tmpfs and most disks allocate at the write, not at the file's creation.
    const char byte = 0;
    int err = ::write(fd, &byte, 1) == 1 ? 0 : errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    ::close(fd);
    ::unlink(name.c_str());
    return err;
}

const Error& innermost(const Error& error) {
    const Error* e = &error;
    while (e->cause())
        e = e->cause();
    return *e;
}

} // namespace

std::optional<std::string> file_system_reason(int err, std::string_view path,
                                              std::string_view verb) {
    const Cause* cause = cause_of(err);
    if (!cause) return std::nullopt;
    return sentence(*cause, path, verb, false);
}

std::optional<std::string> local_failure_reason(std::string_view said, std::string_view where) {
    if (auto lock = held_lock(said)) return lock_sentence(*lock);
    if (auto path = invalid_path(said))
        return "Git cannot write '" + *path + "'" + std::string(NOT_WRITTEN);
    for (const Cause& cause : CAUSES) {
        const auto at = cause_in(said, cause);
        if (!at) continue;
        const auto [line, in_line] = line_with(said, *at);
        const std::string_view before = line.substr(0, in_line);
        const std::string_view path = named_path(before, where);
        if (path.empty()) return sentence(cause, where, "write", true);
        // git names the files of the repository from its top, where it runs.
        if (!where.empty() && !fs::path(path).is_absolute())
            return sentence(cause, (fs::path(where) / path).string(), verb_in(before, cause.err),
                            false);
        return sentence(cause, path, verb_in(before, cause.err), false);
    }
    if (auto path = unexplained_write(said)) {
        const std::string full = fs::path(*path).is_absolute() || where.empty()
                                     ? *path
                                     : (fs::path(where) / *path).string();
        if (auto reason = file_system_reason(write_refusal_beside(full), full)) return reason;
    }
    return std::nullopt;
}

std::optional<Error> local_failure(std::string_view said, std::string_view where) {
    auto reason = local_failure_reason(said, where);
    if (!reason) return std::nullopt;
    return Error(without_hints(said)).context(std::move(*reason));
}

bool is_local_failure(const Error& error) {
    const std::string_view message = error.message();
    if (contains(message, LOCKED_BY) || message.ends_with(NOT_WRITTEN)) return true;
    for (const Cause& cause : CAUSES) {
        if (!message.starts_with(cause.said)) continue;
        const std::string_view rest = message.substr(cause.said.size());
        if (rest == "." || rest.starts_with(": Git could not ")) return true;
    }
    return false;
}

std::optional<std::string> failed_path(const Error& error) {
    if (!is_local_failure(error)) return std::nullopt;
    constexpr std::string_view LEAD = ": Git could not write '";
    const std::string_view message = error.message();
    const std::size_t at = message.find(LEAD);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t start = at + LEAD.size();
    const std::size_t end = message.find("'.", start);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(message.substr(start, end - start));
}

bool is_out_of_space(const Error& error) {
    for (const int err : {ENOSPC, EDQUOT})
        if (error.message().starts_with(cause_of(err)->said)) return true;
    return false;
}

Error said_plainly(Error error) {
    if (is_local_failure(error)) return error;
    auto reason = local_failure_reason(innermost(error).message());
    if (!reason) return error;
    return std::move(error).context(std::move(*reason));
}

Error file_system_error(int err, const std::string& doing, const std::string& path) {
    Error error = Error(std::strerror(err)).context(doing + " " + path);
    if (err == EEXIST && path.ends_with(".lock")) return lock_refusal(path);
    if (auto reason = file_system_reason(err, path, verb_in(doing, err)))
        return std::move(error).context(std::move(*reason));
    return error;
}

Error lock_refusal(const std::string& lock_path) {
    return Error(lock_sentence(lock_path));
}

Error git_run_failure(const std::string& label, const GitOutput& out,
                      const std::string& repo_path) {
    const std::string said = without_hints(combined_output(out));
    if (auto failure = local_failure(said, repo_path)) return std::move(*failure);
    // Some steps (git stash's) end without a word of why when git cannot take the index lock:
    // another process holds it, or the disk refuses the lock file. Taking it here says which.
    if ((said.empty() || said == "The stash entry is kept in case you need it again.") &&
        out.exit_code > 0)
        if (auto repo = open_repository(repo_path))
            if (auto unlocked = check_index_unlocked(repo->get()); !unlocked)
                return std::move(unlocked).error();
    return Error(failure_message(label, out));
}

} // namespace nubex::git::detail
