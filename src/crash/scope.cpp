/*
 * Bounds the breadcrumb trail and merges a scope's contents into an event.
 */
#include "crash/scope.h"

namespace nubex::crash {

void Scope::add_breadcrumb(Breadcrumb breadcrumb, std::size_t max_breadcrumbs) {
    // A limit of 0 ignores the new breadcrumb and leaves stored ones alone.
    if (max_breadcrumbs == 0) return;
    breadcrumbs_.push_back(std::move(breadcrumb));
    while (breadcrumbs_.size() > max_breadcrumbs) breadcrumbs_.pop_front();
}

void Scope::apply_to(Event& event) const {
    for (const auto& [k, v] : tags_) event.tags.try_emplace(k, v);
    for (const auto& [k, v] : contexts_) event.contexts.try_emplace(k, v);
    for (const auto& [k, v] : extras_) event.extra.try_emplace(k, v);
    if (!event.user) event.user = user_;
    // Older scope breadcrumbs go before the event's own.
    event.breadcrumbs.insert(event.breadcrumbs.begin(), breadcrumbs_.begin(), breadcrumbs_.end());
}

} // namespace nubex::crash
