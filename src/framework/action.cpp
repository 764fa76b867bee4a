/*
 * Stores action kinds by name and builds actions from optional JSON text. A build looks the name
 * up, parses the argument and passes the value to the entry's own builder, whose result or failure
 * is returned unchanged.
 */
#include "framework/action.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include "framework/app_actions.h"

namespace nubex::fw {

ActionRegistry& ActionRegistry::global() {
    // Filled on first use. Registration must work on the `r` it is given, as calling `global()`
    // there would re-enter this initialisation.
    static ActionRegistry registry = [] {
        ActionRegistry r;
        register_app_actions(r);
        return r;
    }();
    return registry;
}

void ActionRegistry::add_entry(ActionEntry entry) {
    std::string key(entry.name);
    entries_.insert_or_assign(std::move(key), std::move(entry));
}

const ActionEntry* ActionRegistry::find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string_view> ActionRegistry::names() const {
    std::vector<std::string_view> out;
    out.reserve(entries_.size());
    // These views point at the storage behind `entry.name`, not at the map's keys, so that storage
    // must outlive their use.
    for (const auto& [name, entry] : entries_) out.push_back(entry.name);
    return out;
}

BuildResult ActionRegistry::build(std::string_view name,
                                  std::optional<std::string_view> json) const {
    const ActionEntry* entry = find(name);
    if (!entry) return fail("no action named \"" + std::string(name) + "\"");
    if (!json) return entry->build(nullptr);
    // Wrapped in an array so that scalars ("true", "3") are accepted as values too.
    QByteArray wrapped = "[";
    wrapped.append(json->data(), static_cast<qsizetype>(json->size()));
    wrapped.append(']');
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    // The size check rejects an empty text, which wraps to "[]", and "1,2", which parses as two
    // values.
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1) {
        return fail("invalid JSON argument for action " + std::string(name));
    }
    const QJsonValue value = doc.array().at(0);
    return entry->build(&value);
}

} // namespace nubex::fw
