#include "crash/detail/published_context.h"

#include "crash/detail/report_format.h"
#include "crash/sentry_context.h"

#include <atomic>
#include <cstring>
#include <string>

namespace nubex::crash::detail {
namespace {

// Each buffer carries a sequence number that is odd while it is being written. The writer only
// ever writes the buffer that is not published, so a crash in the middle of an update (even on
// the writer's own thread) still leaves the published buffer whole.
struct Slot {
    std::atomic<unsigned> seq{0};
    PublishedContext data;
};

Slot g_buffers[2];
std::atomic<int> g_published{-1};

} // namespace

void publish_crash_context(const CrashContext& context) {
    const ReportContext view{&context.pathname, &context.workspace_page, &context.git_context,
                             &context.github_pr_context};
    std::string json;
    {
        StringOut out(json);
        JsonWriter<StringOut> w(out, true, 1, false);
        write_context_members(w, view);
    }
    std::string text;
    {
        StringOut out(text);
        write_text_context(out, view);
    }
    // A context too large for the buffers is dropped whole rather than cut into invalid JSON.
    if (json.size() > PUBLISHED_PART_SIZE || text.size() > PUBLISHED_PART_SIZE) {
        json.clear();
        text.clear();
    }
    const int current = g_published.load(std::memory_order_relaxed);
    const int target = current == 0 ? 1 : 0;
    Slot& slot = g_buffers[target];
    slot.seq.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    std::memcpy(slot.data.json, json.data(), json.size());
    slot.data.json_len = json.size();
    std::memcpy(slot.data.text, text.data(), text.size());
    slot.data.text_len = text.size();
    slot.seq.fetch_add(1, std::memory_order_release);
    g_published.store(target, std::memory_order_release);
}

void read_published_context(PublishedContext& out) noexcept {
    out.json_len = 0;
    out.text_len = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int index = g_published.load(std::memory_order_acquire);
        if (index < 0) return;
        const Slot& slot = g_buffers[index];
        const unsigned before = slot.seq.load(std::memory_order_acquire);
        if (before & 1u) continue;
        const std::size_t json_len = slot.data.json_len;
        const std::size_t text_len = slot.data.text_len;
        if (json_len > PUBLISHED_PART_SIZE || text_len > PUBLISHED_PART_SIZE) continue;
        std::memcpy(out.json, slot.data.json, json_len);
        std::memcpy(out.text, slot.data.text, text_len);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.seq.load(std::memory_order_relaxed) == before) {
            out.json_len = json_len;
            out.text_len = text_len;
            return;
        }
    }
}

} // namespace nubex::crash::detail
