#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace nubex::markdown {

// Nesting from outside text is bounded by one limit: parsing, the raw-HTML reader and the height
// estimate all stop descending here and flatten whatever lies deeper to plain text, so hostile
// input (thousands of quote markers or nested details) can neither overflow the stack nor build
// a model that its consumers cannot walk recursively.
inline constexpr std::size_t MAX_NESTING_DEPTH = 64;

struct MarkdownImage {
    std::string src;
    std::string alt;
    std::optional<std::string> title;
    std::optional<std::string> width;
    std::optional<std::string> height;
    std::optional<std::string> dark_src;
    std::optional<std::string> light_src;

    bool operator==(const MarkdownImage&) const = default;
};

// A value kept on the heap with ordinary copy and compare semantics. Images are rare but large;
// boxing them keeps every other inline run small. A moved-from box is only destroyed or assigned.
template <typename T> class Boxed {
  public:
    Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& other) : value_(std::make_unique<T>(*other.value_)) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        value_ = std::make_unique<T>(*other.value_);
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed() = default;

    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    bool operator==(const Boxed& other) const { return *value_ == *other.value_; }

  private:
    std::unique_ptr<T> value_;
};

enum class InlineKind : std::uint8_t {
    Text,
    Link,
    Image,
    Code,
    SoftBreak,
    LineBreak,
    Strong,
    Emphasis,
    Strikethrough,
};

struct MarkdownInline {
    struct Text {
        std::string text;
        bool operator==(const Text&) const = default;
    };
    struct Link {
        std::string url;
        std::optional<std::string> title;
        std::vector<MarkdownInline> children;
        bool operator==(const Link&) const = default;
    };
    struct Code {
        std::string code;
        bool operator==(const Code&) const = default;
    };
    struct SoftBreak {
        bool operator==(const SoftBreak&) const = default;
    };
    struct LineBreak {
        bool operator==(const LineBreak&) const = default;
    };
    struct Strong {
        std::vector<MarkdownInline> children;
        bool operator==(const Strong&) const = default;
    };
    struct Emphasis {
        std::vector<MarkdownInline> children;
        bool operator==(const Emphasis&) const = default;
    };
    struct Strikethrough {
        std::vector<MarkdownInline> children;
        bool operator==(const Strikethrough&) const = default;
    };
    // Alternatives in the order of InlineKind; an image converts to its box implicitly.
    using Value = std::variant<Text, Link, Boxed<MarkdownImage>, Code, SoftBreak, LineBreak, Strong,
                               Emphasis, Strikethrough>;

    Value value;

    InlineKind kind() const { return static_cast<InlineKind>(value.index()); }
    // The payload of kind T (MarkdownImage for an image), or null for another kind.
    template <typename T> const T* get() const {
        if constexpr (std::is_same_v<T, MarkdownImage>) {
            const auto* box = std::get_if<Boxed<MarkdownImage>>(&value);
            return box ? &**box : nullptr;
        } else {
            return std::get_if<T>(&value);
        }
    }
    template <typename T> T* get() {
        return const_cast<T*>(static_cast<const MarkdownInline*>(this)->get<T>());
    }
    // The children of a Link, Strong, Emphasis or Strikethrough run; null for other kinds.
    const std::vector<MarkdownInline>* children() const;

    bool operator==(const MarkdownInline&) const = default;
};

using Inlines = std::vector<MarkdownInline>;

struct MarkdownBlock;

struct MarkdownListItem {
    std::vector<MarkdownBlock> blocks;
    // Present only for task-list items: true when the marker holds an x.
    std::optional<bool> checked;

    bool operator==(const MarkdownListItem&) const;
};

struct MarkdownDetails {
    Inlines summary;
    std::vector<MarkdownBlock> blocks;
    bool open = false;

    bool operator==(const MarkdownDetails&) const;
};

enum class BlockKind : std::uint8_t {
    Paragraph,
    Heading,
    List,
    CodeBlock,
    BlockQuote,
    ThematicBreak,
    Table,
    Details,
    Div,
};

struct MarkdownBlock {
    struct Paragraph {
        Inlines inlines;
        bool operator==(const Paragraph&) const = default;
    };
    struct Heading {
        std::uint8_t level = 1;
        Inlines inlines;
        bool operator==(const Heading&) const = default;
    };
    struct List {
        bool ordered = false;
        std::optional<std::uint64_t> start; // present exactly when ordered
        std::vector<MarkdownListItem> items;
        bool operator==(const List&) const = default;
    };
    struct CodeBlock {
        std::optional<std::string> language;
        std::string code;
        bool operator==(const CodeBlock&) const = default;
    };
    struct BlockQuote {
        std::vector<MarkdownBlock> blocks;
        bool operator==(const BlockQuote&) const = default;
    };
    struct ThematicBreak {
        bool operator==(const ThematicBreak&) const = default;
    };
    // A cell is a list of inlines; the header is one row, empty when the table has none.
    struct Table {
        std::vector<Inlines> header;
        std::vector<std::vector<Inlines>> rows;
        bool operator==(const Table&) const = default;
    };
    struct Div {
        std::vector<MarkdownBlock> blocks;
        bool centered = false;
        bool operator==(const Div&) const = default;
    };
    // Alternatives in the order of BlockKind.
    using Value = std::variant<Paragraph, Heading, List, CodeBlock, BlockQuote, ThematicBreak,
                               Table, MarkdownDetails, Div>;

    Value value;

    BlockKind kind() const { return static_cast<BlockKind>(value.index()); }
    template <typename T> const T* get() const { return std::get_if<T>(&value); }
    template <typename T> T* get() { return std::get_if<T>(&value); }

    bool operator==(const MarkdownBlock&) const = default;
};

using Blocks = std::vector<MarkdownBlock>;

// The top-level blocks of one source. Immutable once built and shared between threads; copying
// only bumps the atomic reference count.
using ParsedMarkdown = std::shared_ptr<const Blocks>;

// Plain text of a run list: texts, code, image alt texts and the plain text of link and emphasis
// children; a soft break is one space, a hard break one line feed.
std::string inlines_plain_text(const Inlines& inlines);

// Whether a code block or a code span of `blocks` (at any depth) holds a bidirectional control.
bool code_holds_bidi_controls(const Blocks& blocks);

// The anchor of a heading with this plain text, as links to it are written ("#getting-started"):
// lower-cased, spaces to hyphens, punctuation dropped (hyphens and underscores stay).
std::string heading_slug(std::string_view text);

// Appends `inlines` to `out`, joining a Text run onto a directly preceding Text run.
void merge_adjacent_text(Inlines& out, Inlines inlines);
// Merges neighbouring Text runs of `inlines` in place (not inside children).
void merge_adjacent_text(Inlines& inlines);

inline MarkdownInline text_inline(std::string text) {
    return {MarkdownInline::Text{std::move(text)}};
}

} // namespace nubex::markdown
