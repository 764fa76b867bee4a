#pragma once
// Two repositories built by the same steps: the layer changes one, the `git` command that does
// the same changes the other, and their states are compared byte for byte.

#include "core/error.h"
#include "fixture.h"

#include <concepts>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace nubex::git::testing {

// Everything an operation could change, as text: HEAD, every ref with the trees, authors and
// subjects of its history, the index entries, branch configuration, in-progress operation
// files, and every file, link and folder of the work tree and of the folder outside it (each
// with its mode and exact bytes; a bare repository "name.git" there by its refs). Commit ids are left out on purpose: commits made through
// libgit2 carry the current time.
std::string repo_state(const TestRepo& repo, const fs::path& outside);
// `repo_state` with the dates left out, for operations that commit: a commit made through the
// layer carries the time it was made, git's in the twin a fixed one.
std::string undated_repo_state(const TestRepo& repo, const fs::path& outside);

class Twin {
public:
    using Setup = std::function<void(const TestRepo& repo, const fs::path& outside)>;
    explicit Twin(const Setup& setup);

    TestRepo ours;
    TestRepo theirs;
    // A folder outside each work tree, for links that point out of it.
    TempDir ours_outside;
    TempDir theirs_outside;

    std::string our_state() const { return repo_state(ours, ours_outside.path()); }
    std::string their_state() const { return repo_state(theirs, theirs_outside.path()); }
};

// One request done both ways: `ours` through the layer in one twin, `theirs` with git in the
// other. The layer must go ahead, or refuse with a message that begins with
// `refusal`; either way the two repositories must then be in the same state.
struct TwinCase {
    // What is done in `theirs`: git commands run in order (whatever they return), or steps of
    // the test's own (files written between git commands).
    struct Steps {
        Steps() = default;
        Steps(std::initializer_list<std::vector<std::string>> commands);
        template <typename F>
            requires std::invocable<F, const TestRepo&>
        Steps(F steps) : run(std::move(steps)) {}
        std::function<void(const TestRepo&)> run;
    };

    const char* name;
    Twin::Setup setup;
    std::function<Status(const TestRepo&)> ours;
    Steps theirs;
    std::string refusal;  // empty when the layer goes ahead
};

// `state` describes a twin for the comparison (`repo_state` when none is given).
using TwinState = std::function<std::string(const TestRepo& repo, const fs::path& outside)>;
void run_twin_cases(const std::vector<TwinCase>& cases, const TwinState& state = {});

// Setups of rebases and cherry-picks that leave commits out. Branch up adds x.txt, then y.txt
// and z.txt; main, from the same base, adds x.txt (as up did), y.txt (a part of what up did)
// and w.txt: its first two commits are already on up.
void partly_upstream(const TestRepo& repo, const fs::path& outside);
// The same, with up as main of a bare remote origin that main tracks and pulls with a rebase.
void partly_upstream_on_origin(const TestRepo& repo, const fs::path& outside);

} // namespace nubex::git::testing
