/*
 * Turns the raw code of a fenced block into the text that is drawn, gives it a content key and
 * colours it in background jobs. Text goes through code_display_text and drawn_code, is
 * highlighted in that cut form, and only then gets its notes from write_cut_notes, because the
 * runs' offsets count the text before the notes. In the cache a request joins a queue, start_next
 * turns it into a task, and the continuation stores the runs, starts the next job and signals the
 * views. A job works on its own text and language and touches none of the cache's containers.
 */
#include "markdown/code_block.h"

#include "markdown/core/content_hash.h"
#include "syntax/language_config.h"
#include "syntax/language_registry.h"

#include "core/drawn_line.h"
#include "core/utf8.h"

#include <algorithm>
#include <array>

namespace nubex::markdown {
namespace {

constexpr std::array<std::string_view, 7> PLAIN_TEXT_LANGUAGES = {
    "txt", "log", "text", "plain", "output", "console", "plaintext"};

std::string_view trim(std::string_view text) {
    return utf8::trim_whitespace(text);
}

// Trimmed, braces stripped from both ends, leading dots skipped.
std::string_view normalized_language(std::string_view language) {
    // The result is a view into the argument, which has to outlive it. "{.python}" loses its
    // braces first and then its dot, giving "python".
    language = trim(language);
    while (!language.empty() && (language.front() == '{' || language.front() == '}'))
        language.remove_prefix(1);
    while (!language.empty() && (language.back() == '{' || language.back() == '}'))
        language.remove_suffix(1);
    while (!language.empty() && language.front() == '.')
        language.remove_prefix(1);
    return language;
}

// A missing language counts as plain text, and so does one with nothing left after normalizing,
// such as "{}". Only ASCII letters are lowered, which is enough for the list.
bool is_plain_text(const std::optional<std::string>& language) {
    if (!language) return true;
    std::string key(normalized_language(*language));
    for (char& c : key)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return key.empty() || std::find(PLAIN_TEXT_LANGUAGES.begin(), PLAIN_TEXT_LANGUAGES.end(),
                                    key) != PLAIN_TEXT_LANGUAGES.end();
}

void trim_trailing_blank(std::string& text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.pop_back();
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Fills each tab up to the next multiple of four columns: in "a\tb" the tab stands at column 1 and
// becomes three spaces, while a tab already on a stop becomes four.
std::string expand_tabs(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t column = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            const std::size_t fill = 4 - column % 4;
            out.append(fill, ' ');
            column += fill;
        } else if (c == '\n' || c == '\r') {
            out += c;
            column = 0;
        } else {
            out += c;
            // UTF-8 continuation bytes do not advance the column, so a tab after a two-byte letter
            // is filled as after an ASCII one.
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
        }
    }
    return out;
}

} // namespace

// Hashes the code as written, before trimming, cutting or tab expansion, so blocks that look alike
// but differ in trailing blanks have separate results.
std::uint64_t code_block_key(const MarkdownBlock::CodeBlock& block) {
    return ContentHasher().optional_text(block.language).text(block.code).finish();
}

std::string code_display_text(const MarkdownBlock::CodeBlock& block) {
    std::string text = block.code;
    // Takes off one line end, not all: "a\r\n\r\n" becomes "a\r\n".
    if (text.ends_with('\n')) {
        text.pop_back();
        if (text.ends_with('\r')) text.pop_back();
    }
    if (is_plain_text(block.language)) {
        trim_trailing_blank(text);
        const std::size_t nl = text.rfind('\n');
        // The tag needs a line before it, so a text that is only "</details>" stays.
        // "log\n\n</details>" is cut to "log\n" and then, by the second trim, to "log".
        if (nl != std::string::npos &&
            iequals(trim(std::string_view(text).substr(nl + 1)), "</details>")) {
            text.resize(nl);
            trim_trailing_blank(text);
        }
    }
    if (text.find('\t') != std::string::npos) text = expand_tabs(text);
    return text;
}

const syntax::LanguageConfig* resolve_code_language(const std::optional<std::string>& language) {
    if (!language) return nullptr;
    const std::string_view name = normalized_language(*language);
    if (name.empty()) return nullptr;
    // Injection names are asked first, so they win where both lookups know a name.
    if (const auto* found = syntax::injection_language(name)) return found;
    return syntax::language_for_name(name);
}

std::size_t longest_line_chars(std::string_view text) {
    std::size_t longest = 0;
    std::size_t current = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            longest = std::max(longest, current);
            current = 0;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++current;
        }
    }
    // The last line has no line break to close it, so it is compared here.
    return std::max(longest, current);
}

// Copies lazily: `out.text` stays empty until the first cut line, which brings in everything
// before it; later lines are then appended one by one. Without a cut the whole text is taken at
// the end.
DrawnCode drawn_code(std::string_view text) {
    DrawnCode out;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(start, end - start);
        const bool cr = line.ends_with('\r');
        // Removed before measuring, so it is neither drawn nor counted as hidden in a cut line. An
        // uncut line keeps its "\r", being copied from `text` itself.
        if (cr) line.remove_suffix(1);
        const std::size_t keep = drawn_line::drawn_bytes(line);
        if (keep < line.size()) {
            if (out.notes.empty()) out.text.assign(text.substr(0, start));
            out.text.append(line.substr(0, keep));
            // The offset is that of the new text, right after the kept part and before the line
            // break.
            out.notes.push_back(
                {out.text.size(), drawn_line::count_chars(line.substr(keep))});
            if (nl != std::string_view::npos) out.text += '\n';
        } else if (!out.notes.empty()) {
            out.text.append(text.substr(start, end - start));
            if (nl != std::string_view::npos) out.text += '\n';
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    if (out.notes.empty()) out.text.assign(text);
    return out;
}

// Rebuilds text and runs by copying up to a note, writing it, and going on. Notes and runs must be
// in ascending order, as both positions only move forward. With "abcdef", one run over 0 to 6 and
// a five-byte note at 3, the runs become 0 to 3, the note at 3 to 8, and 8 to 11.
void write_cut_notes(InlineText& code, const std::vector<DrawnCode::Note>& notes) {
    if (notes.empty()) return;
    std::string text;
    std::vector<StyleRun> runs;
    RunStyle style;
    style.code = true;
    std::size_t from = 0; // bytes of `code.text` before this are written
    std::size_t next_run = 0;
    // Copies the runs over [from, to) of the old text to `runs`, shifted to where that stretch
    // now starts.
    const auto copy = [&](std::size_t to) {
        // Taken before the append below. It equals the bytes of notes written so far, so it cannot
        // wrap below zero.
        const std::size_t shift = text.size() - from;
        for (; next_run < code.runs.size(); ++next_run) {
            const StyleRun& run = code.runs[next_run];
            if (run.start >= to) break;
            StyleRun moved = run;
            moved.start = std::max(run.start, from) + shift;
            moved.end = std::min(run.end, to) + shift;
            if (moved.start < moved.end) runs.push_back(moved);
            if (run.end > to) break; // the rest of it follows the note
        }
        text.append(code.text, from, to - from);
        from = to;
    };
    for (const DrawnCode::Note& note : notes) {
        // The clamp keeps a note beyond the end from reading past the text.
        copy(std::min(note.at, code.text.size()));
        const std::string written = drawn_line::cut_note(note.hidden_chars);
        runs.push_back({text.size(), text.size() + written.size(), std::nullopt,
                        syntax::HighlightClass::None, style});
        code.muted.emplace_back(text.size(), text.size() + written.size());
        text += written;
    }
    copy(code.text.size());
    code.text = std::move(text);
    code.runs = std::move(runs);
}

std::vector<StyleRun> highlight_code(std::string_view text,
                                     const std::optional<std::string>& language) {
    const syntax::LanguageConfig* config = resolve_code_language(language);
    // An empty result means the text is shown plain, and the cache stores it like any other.
    if (!config || !config->has_grammar() || text.empty()) return {};
    syntax::SyntaxHighlighter highlighter = syntax::new_highlighter(*config);
    auto spans = syntax::highlight(highlighter, text);
    if (!spans) return {};
    return spans_to_style_runs(text, std::move(*spans));
}

// A capacity of zero is raised to one, or store would drop each result as soon as it came in and
// the views would ask for it again.
CodeBlockHighlightCache::CodeBlockHighlightCache(std::size_t capacity, QObject* parent)
    : QObject(parent), capacity_(std::max<std::size_t>(capacity, 1)) {}

CodeBlockHighlightCache::~CodeBlockHighlightCache() = default;

const std::shared_ptr<CodeBlockHighlightCache>& CodeBlockHighlightCache::shared() {
    static const auto cache = std::make_shared<CodeBlockHighlightCache>();
    return cache;
}

const std::vector<StyleRun>* CodeBlockHighlightCache::get(std::uint64_t key) const {
    const auto found = results_.find(key);
    return found == results_.end() ? nullptr : &found->second;
}

bool CodeBlockHighlightCache::has_pending(std::uint64_t key) const {
    return pending_.contains(key);
}

void CodeBlockHighlightCache::request(std::uint64_t key, std::string text,
                                      std::optional<std::string> language) {
    // A stored result without runs counts too, so a text that cannot be highlighted is not tried
    // again until its entry is forgotten.
    if (results_.contains(key) || pending_.contains(key)) return;
    pending_.insert(key);
    waiting_.push_back({key, std::move(text), std::move(language)});
    start_next();
}

// Runs after each request and each finished job, filling the free places from the front of the
// queue.
void CodeBlockHighlightCache::start_next() {
    while (running_.size() < MAX_RUNNING_JOBS && !waiting_.empty()) {
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        const std::uint64_t key = job.key;
        auto task =
            fw::spawn_blocking([text = std::move(job.text), language = std::move(job.language)] {
                return highlight_code(text, language);
            }).then(this, [this, key](std::vector<StyleRun> runs) {
                // The result goes in before the signal, so a view that redraws on it finds the
                // runs. The finished task leaves `running_` before start_next counts the free
                // places.
                store(key, std::move(runs));
                running_.erase(key); // destroys this continuation's own, finished task
                start_next();
                Q_EMIT updated();
            });
        running_.emplace(key, std::move(task));
    }
}

void CodeBlockHighlightCache::store(std::uint64_t key, std::vector<StyleRun> runs) {
    pending_.erase(key);
    // Only a new key joins the order; a replaced one keeps its age and is not listed twice. With a
    // capacity of 2 and keys 1 and 2 held, storing 3 forgets 1. Reading a result does not renew
    // it.
    if (results_.insert_or_assign(key, std::move(runs)).second) order_.push_back(key);
    while (results_.size() > capacity_ && !order_.empty()) {
        results_.erase(order_.front());
        order_.pop_front();
    }
}

} // namespace nubex::markdown
