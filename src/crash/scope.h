#pragma once

#include "crash/event.h"

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace nubex::crash {

// What every event carries besides its own data: tags, named contexts, the user, extras and the
// breadcrumb trail (the newest `max_breadcrumbs` only).
class Scope {
public:
    void set_tag(std::string key, std::string value) { tags_[std::move(key)] = std::move(value); }
    void remove_tag(const std::string& key) { tags_.erase(key); }
    // Replaces the whole context of that name.
    void set_context(std::string name, JsonMap values) {
        contexts_[std::move(name)] = std::move(values);
    }
    void remove_context(const std::string& name) { contexts_.erase(name); }
    void set_user(std::optional<User> user) { user_ = std::move(user); }
    void set_extra(std::string key, JsonValue value) { extras_[std::move(key)] = std::move(value); }

    void add_breadcrumb(Breadcrumb breadcrumb, std::size_t max_breadcrumbs);
    void clear_breadcrumbs() { breadcrumbs_.clear(); }

    const std::map<std::string, std::string>& tags() const { return tags_; }
    const std::map<std::string, JsonMap>& contexts() const { return contexts_; }
    const std::optional<User>& user() const { return user_; }
    const JsonMap& extras() const { return extras_; }
    const std::deque<Breadcrumb>& breadcrumbs() const { return breadcrumbs_; }

    // Fills what the event does not set itself; the event's own values win.
    void apply_to(Event& event) const;

private:
    std::map<std::string, std::string> tags_;
    std::map<std::string, JsonMap> contexts_;
    std::optional<User> user_;
    JsonMap extras_;
    std::deque<Breadcrumb> breadcrumbs_;
};

} // namespace nubex::crash
