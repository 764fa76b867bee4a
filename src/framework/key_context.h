#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"

namespace nubex::fw {

// One key context, as a view puts it on its widget: identifiers and key=value pairs separated
// by white space ("Workspace WorkspaceGit workspace_shortcuts_generation=2").
class KeyContext {
public:
    KeyContext() = default;

    [[nodiscard]] static Result<KeyContext> parse(std::string_view text);

    void add(std::string identifier);
    void set(std::string key, std::string value);

    bool contains(std::string_view identifier) const;
    // The value of `key`, or null.
    const std::string* value(std::string_view key) const;
    bool empty() const { return identifiers_.empty() && pairs_.empty(); }
    const std::vector<std::string>& identifiers() const { return identifiers_; }
    const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }

    bool operator==(const KeyContext&) const = default;

private:
    std::vector<std::string> identifiers_;
    std::vector<std::pair<std::string, std::string>> pairs_;
};

// The contexts of the focus path, outermost first.
using KeyContextStack = std::vector<KeyContext>;

// A predicate over a context stack: identifiers, `key == value`, `!`, `&&`, `||` and
// parentheses ("(Workspace) && !CommandPalette && workspace_shortcuts_generation == 2").
// `&&` binds tighter than `||`; `!` binds tightest. Parentheses and `!` nest at most
// MAX_NESTING levels deep.
class KeyContextPredicate {
public:
    static constexpr int MAX_NESTING = 64;

    [[nodiscard]] static Result<KeyContextPredicate> parse(std::string_view text);

    // True when the predicate holds for the innermost context of `contexts`. An identifier or
    // `key == value` tests that innermost context; `!p` holds when `p` holds at no level of the
    // whole stack, so "!CommandPalette" is false anywhere inside an open palette.
    bool eval(std::span<const KeyContext> contexts) const;

    // The deepest prefix of `contexts` (its length) for which the predicate holds, or -1.
    // Deeper matches take precedence when bindings are chosen.
    int depth_of(std::span<const KeyContext> contexts) const;

    // One step of the predicate in postfix order; the steps are shared between copies.
    struct Step;

private:
    explicit KeyContextPredicate(std::shared_ptr<const std::vector<Step>> steps)
        : steps_(std::move(steps)) {}
    // Whether the predicate holds at each prefix length 0..contexts.size().
    std::vector<char> eval_prefixes(std::span<const KeyContext> contexts) const;

    std::shared_ptr<const std::vector<Step>> steps_;
};

} // namespace nubex::fw
