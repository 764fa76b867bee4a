#include "markdown/core/model.h"

#include <cctype>

#include "core/text_case.h"

#include <utility>

namespace nubex::markdown {

const std::vector<MarkdownInline>* MarkdownInline::children() const {
    if (const auto* link = get<Link>()) return &link->children;
    if (const auto* strong = get<Strong>()) return &strong->children;
    if (const auto* emphasis = get<Emphasis>()) return &emphasis->children;
    if (const auto* strike = get<Strikethrough>()) return &strike->children;
    return nullptr;
}

bool MarkdownListItem::operator==(const MarkdownListItem& other) const {
    return checked == other.checked && blocks == other.blocks;
}

bool MarkdownDetails::operator==(const MarkdownDetails& other) const {
    return open == other.open && summary == other.summary && blocks == other.blocks;
}

std::string heading_slug(std::string_view text) {
    const std::string lower = text_case::to_lower(text);
    std::string out;
    out.reserve(lower.size());
    for (const char c : lower) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || std::isalnum(byte) || c == '-' || c == '_') out += c; // letters of any script stay
        else if (c == ' ') out += '-';
    }
    return out;
}

std::string inlines_plain_text(const Inlines& inlines) {
    // An explicit stack of (list, next index) keeps this safe for models built by hand at any
    // depth.
    std::string out;
    std::vector<std::pair<const Inlines*, std::size_t>> stack{{&inlines, 0}};
    while (!stack.empty()) {
        auto& [list, index] = stack.back();
        if (index >= list->size()) {
            stack.pop_back();
            continue;
        }
        const MarkdownInline& run = (*list)[index++];
        switch (run.kind()) {
        case InlineKind::Text:
            out += run.get<MarkdownInline::Text>()->text;
            break;
        case InlineKind::Code:
            out += run.get<MarkdownInline::Code>()->code;
            break;
        case InlineKind::Image:
            out += run.get<MarkdownImage>()->alt;
            break;
        case InlineKind::SoftBreak:
            out += ' ';
            break;
        case InlineKind::LineBreak:
            out += '\n';
            break;
        case InlineKind::Link:
        case InlineKind::Strong:
        case InlineKind::Emphasis:
        case InlineKind::Strikethrough:
            stack.emplace_back(run.children(), 0);
            break;
        }
    }
    return out;
}

void merge_adjacent_text(Inlines& out, Inlines inlines) {
    for (auto& run : inlines) {
        if (auto* text = run.get<MarkdownInline::Text>(); text && !out.empty()) {
            if (auto* last = out.back().get<MarkdownInline::Text>()) {
                last->text += text->text;
                continue;
            }
        }
        out.push_back(std::move(run));
    }
}

void merge_adjacent_text(Inlines& inlines) {
    Inlines merged;
    merged.reserve(inlines.size());
    merge_adjacent_text(merged, std::move(inlines));
    inlines = std::move(merged);
}

} // namespace nubex::markdown
