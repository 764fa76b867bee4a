#pragma once

// Fenced code blocks: the text a block shows, its content key, its language, and the cache of
// highlighted runs that worker threads fill.

#include "markdown/core/model.h"
#include "markdown/style_runs.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/task.h"

namespace nubex::syntax {
class LanguageConfig;
}

namespace nubex::markdown {

// The cache key of a block: its language (as written) and its code.
std::uint64_t code_block_key(const MarkdownBlock::CodeBlock& block);

// The text a block shows: one final line end removed; for blocks without a language or in a
// plain-text language ("txt", "console", ...) trailing blank space and a last line holding only
// a details closing tag removed too; tabs expanded to stops of four columns.
std::string code_display_text(const MarkdownBlock::CodeBlock& block);

// A code text drawn without wrapping, each line only as far as it is drawn (the rest of a line
// of megabytes is neither laid out nor highlighted): `text` holds the drawn parts with their line
// breaks, which is what is highlighted, and `notes` where each cut line ends in `text` and how
// many of its characters were left out.
struct DrawnCode {
    struct Note {
        std::size_t at = 0;
        std::uint64_t hidden_chars = 0;
    };
    std::string text;
    std::vector<Note> notes;
};
DrawnCode drawn_code(std::string_view text);

// `code`, a text and runs of DrawnCode::text, with each note written at its place as a plain code
// run that is drawn in the muted colour.
void write_cut_notes(InlineText& code, const std::vector<DrawnCode::Note>& notes);

// A fence language ("rust", ".yaml", "{.python}") as a known language, or null.
const syntax::LanguageConfig* resolve_code_language(const std::optional<std::string>& language);

// The most characters (not bytes) on one line; a "\r" before a line end does not count.
std::size_t longest_line_chars(std::string_view text);

// Highlighted runs by content key, filled by highlight jobs on the framework's pool with at
// most MAX_RUNNING_JOBS at a time; the rest wait in order. Lives on the UI thread. A text whose
// language is unknown or fails to highlight is stored with no runs, so it is not asked again.
// Holds at most `capacity` results, forgetting the oldest first.
class CodeBlockHighlightCache final : public QObject {
    Q_OBJECT
  public:
    static constexpr std::size_t MAX_RUNNING_JOBS = 2;

    explicit CodeBlockHighlightCache(std::size_t capacity = 4096, QObject* parent = nullptr);
    ~CodeBlockHighlightCache() override;

    // The cache viewers use when their owner gives none.
    static const std::shared_ptr<CodeBlockHighlightCache>& shared();

    // The runs stored under `key` (empty: shown plain), or null while there is no result.
    // Valid until the next result arrives.
    const std::vector<StyleRun>* get(std::uint64_t key) const;

    // Highlights `text` in `language` in the background unless `key` has a result or a job.
    void request(std::uint64_t key, std::string text, std::optional<std::string> language);

    bool has_pending(std::uint64_t key) const;
    std::size_t pending_count() const { return pending_.size(); }

  Q_SIGNALS:
    // Results arrived; views showing one of the keys draw again.
    void updated();

  private:
    struct Job {
        std::uint64_t key;
        std::string text;
        std::optional<std::string> language;
    };
    void start_next();
    void store(std::uint64_t key, std::vector<StyleRun> runs);

    std::size_t capacity_;
    std::unordered_map<std::uint64_t, std::vector<StyleRun>> results_;
    std::deque<std::uint64_t> order_;           // result keys, oldest first
    std::unordered_set<std::uint64_t> pending_; // waiting or running
    std::deque<Job> waiting_;
    std::unordered_map<std::uint64_t, fw::Task<void>> running_;
};

// Highlights `text` in `language`: runs of syntax classes, or no runs when the language is
// unknown or highlighting fails. Blocking; any thread.
std::vector<StyleRun> highlight_code(std::string_view text,
                                     const std::optional<std::string>& language);

} // namespace nubex::markdown
