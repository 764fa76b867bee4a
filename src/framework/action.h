#pragma once

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "core/error.h"

class QJsonValue;

namespace nubex::fw {

// A command that key bindings, menus and views hand to the dispatcher. An action is a small
// value: its kind is its C++ type, its name is "namespace::Kind".
class Action {
public:
    virtual ~Action() = default;

    virtual std::string_view name() const = 0;
    virtual std::type_index type() const = 0;
    virtual std::unique_ptr<Action> clone() const = 0;
    // True when `other` is of the same kind with the same fields.
    virtual bool equals(const Action& other) const = 0;

    template <typename A> bool is() const { return type() == std::type_index(typeid(A)); }
    template <typename A> const A* as() const {
        return is<A>() ? static_cast<const A*>(this) : nullptr;
    }

protected:
    Action() = default;
    Action(const Action&) = default;
    Action& operator=(const Action&) = default;
};

inline bool operator==(const Action& a, const Action& b) { return a.equals(b); }

using BuildResult = Result<std::unique_ptr<Action>>;

// The base of every action kind. `Self` declares `static constexpr std::string_view NAME`
// and, when it carries fields, `operator==`. A kind that can be built from JSON either takes
// the default (the value is ignored) or declares `static BuildResult build(const QJsonValue*)`.
template <typename Self> class ActionBase : public Action {
public:
    std::string_view name() const override { return Self::NAME; }
    std::type_index type() const override { return std::type_index(typeid(Self)); }
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<Self>(static_cast<const Self&>(*this));
    }
    bool equals(const Action& other) const override {
        const Self* that = other.as<Self>();
        if (!that) return false;
        if constexpr (requires(const Self& a, const Self& b) { a.fields_equal(b); }) {
            return static_cast<const Self&>(*this).fields_equal(*that);
        } else {
            return true;
        }
    }
};

// One registered kind. Every kind of this program has no JSON schema, no deprecated aliases,
// no deprecation message and no documentation; the fields exist so the registry can say so.
struct ActionEntry {
    std::string_view name;
    std::type_index type = std::type_index(typeid(void));
    // `json` is null when no argument was given.
    BuildResult (*build)(const QJsonValue* json) = nullptr;
    std::optional<std::string> json_schema;
    std::vector<std::string_view> deprecated_aliases;
    std::optional<std::string> deprecation_message;
    std::optional<std::string> documentation;
};

// Maps action names to their kinds. The process-wide registry (`ActionRegistry::global()`)
// holds every action of the program; tests may build their own.
class ActionRegistry {
public:
    ActionRegistry() = default;

    static ActionRegistry& global();

    template <typename A> void add() {
        ActionEntry entry;
        entry.name = A::NAME;
        entry.type = std::type_index(typeid(A));
        if constexpr (requires(const QJsonValue* v) { A::build(v); }) {
            entry.build = &build_custom<A>;
        } else {
            entry.build = &build_default<A>;
        }
        add_entry(std::move(entry));
    }
    // A later entry with the same name replaces the earlier one.
    void add_entry(ActionEntry entry);

    const ActionEntry* find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    std::vector<std::string_view> names() const;

    // Builds the action `name` from an optional JSON argument text. Fails with a sentence for
    // an unknown name, a JSON text that does not parse, or a kind that refuses the argument.
    [[nodiscard]] BuildResult build(std::string_view name,
                                    std::optional<std::string_view> json = std::nullopt) const;

private:
    // The argument of a kind without fields is ignored.
    template <typename A> static BuildResult build_default(const QJsonValue*) {
        return std::make_unique<A>();
    }
    template <typename A> static BuildResult build_custom(const QJsonValue* json) {
        return A::build(json);
    }

    std::map<std::string, ActionEntry, std::less<>> entries_;
};

} // namespace nubex::fw
