/*
 * Parses key contexts and the predicates tested against them. Predicate text is compiled once into
 * a flat list of postfix steps, which evaluation then runs over a stack of rows, one row per
 * operand and one entry per prefix length of the focus path. The two public queries differ only in
 * how they read the final row: one takes its last entry, the other searches for the longest prefix
 * that holds. Evaluation relies on the parser to emit operands before their operator; it does not
 * check the stack itself.
 */
#include "framework/key_context.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>

namespace nubex::fw {
namespace {

bool is_identifier_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

bool is_identifier(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_identifier_char);
}

} // namespace

// Reads one token at a time between runs of white space. Blank text gives an empty context, not an
// error, and one bad token refuses the whole text. "A A k=1 k=2" gives the identifier A once and
// the pair k=2.
Result<KeyContext> KeyContext::parse(std::string_view text) {
    KeyContext out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i])) != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end])) == 0) ++end;
        const std::string_view token = text.substr(i, end - i);
        const auto eq = token.find('=');
        if (eq == std::string_view::npos) {
            if (!is_identifier(token)) {
                return fail("invalid key context \"" + std::string(text) + "\"");
            }
            out.add(std::string(token));
        } else {
            // The token is cut at its first "=", so "a=b=c" leaves the value "b=c", which is
            // refused because "=" is not an identifier character. "a = b" fails too: the lone "="
            // has an empty key.
            const auto key = token.substr(0, eq);
            const auto value = token.substr(eq + 1);
            if (!is_identifier(key) || !is_identifier(value)) {
                return fail("invalid key context \"" + std::string(text) + "\"");
            }
            out.set(std::string(key), std::string(value));
        }
        i = end;
    }
    return out;
}

void KeyContext::add(std::string identifier) {
    if (!contains(identifier)) identifiers_.push_back(std::move(identifier));
}

// Replaces the value in place, so each key occurs once and keeps its position. Position matters
// because contexts compare their pairs in order.
void KeyContext::set(std::string key, std::string value) {
    for (auto& [k, v] : pairs_) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    pairs_.emplace_back(std::move(key), std::move(value));
}

bool KeyContext::contains(std::string_view identifier) const {
    return std::find(identifiers_.begin(), identifiers_.end(), identifier) != identifiers_.end();
}

// The pointer refers into pairs_, so use it before the next change to this context.
const std::string* KeyContext::value(std::string_view key) const {
    for (const auto& [k, v] : pairs_) {
        if (k == key) return &v;
    }
    return nullptr;
}

// `left` holds the identifier or the key, and `right` the value of an Equal step. Both stay empty
// for operators, which take their operands from the rows computed before them.
struct KeyContextPredicate::Step {
    enum class Kind { Identifier, Equal, Not, And, Or };
    Kind kind;
    std::string left;
    std::string right;
};

namespace {

using Step = KeyContextPredicate::Step;

// Recursive descent over the predicate text, writing the steps in postfix order; the first
// error wins. Only parentheses and `!` recurse, and they are bounded by MAX_NESTING, so no text
// can exhaust the call stack; chains of `&&` and `||` are loops.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Text left over after a complete expression is an error, which is how "a b" and "a=b" are
    // refused. The steps are moved out, so a parser serves for one call.
    Result<std::vector<Step>> parse_all() {
        if (auto r = parse_or(); !r) return std::unexpected(std::move(r).error());
        skip_space();
        if (pos_ != text_.size()) return error();
        return std::move(steps_);
    }

private:
    // Each operator is written after both of its operands. "a || b && c" gives a, b, c, And, Or,
    // because parse_and consumes "b && c" before the Or step is pushed.
    Status parse_or() {
        if (auto r = parse_and(); !r) return r;
        while (eat("||")) {
            if (auto r = parse_and(); !r) return r;
            steps_.push_back({Step::Kind::Or, {}, {}});
        }
        return {};
    }

    Status parse_and() {
        if (auto r = parse_unary(); !r) return r;
        while (eat("&&")) {
            if (auto r = parse_unary(); !r) return r;
            steps_.push_back({Step::Kind::And, {}, {}});
        }
        return {};
    }

    // `!` takes just the next unary expression, so "!a && b" becomes a, Not, b, And. A "!=" falls
    // through to parse_primary, which finds no identifier there and reports the error.
    Status parse_unary() {
        skip_space();
        // "!=" is not part of the language; a lone "!" negates.
        if (pos_ < text_.size() && text_[pos_] == '!' &&
            !(pos_ + 1 < text_.size() && text_[pos_ + 1] == '=')) {
            ++pos_;
            if (auto r = nested(&Parser::parse_unary); !r) return r;
            steps_.push_back({Step::Kind::Not, {}, {}});
            return {};
        }
        return parse_primary();
    }

    Status parse_primary() {
        skip_space();
        if (eat("(")) {
            if (auto r = nested(&Parser::parse_or); !r) return r;
            if (!eat(")")) return error();
            return {};
        }
        auto name = identifier();
        if (name.empty()) return error();
        if (eat("==")) {
            auto value = identifier();
            if (value.empty()) return error();
            steps_.push_back({Step::Kind::Equal, std::string(name), std::string(value)});
        } else {
            steps_.push_back({Step::Kind::Identifier, std::string(name), {}});
        }
        return {};
    }

    // Parses one more level of nesting, refusing texts that nest deeper than the limit.
    Status nested(Status (Parser::*parse)()) {
        // The depth counts levels still open: 64 `!` in a row are accepted and a 65th is refused.
        // Groups side by side do not add up, since each level is given back after its parse.
        if (depth_ == KeyContextPredicate::MAX_NESTING) {
            return fail("invalid key context predicate \"" + std::string(text_) +
                        "\": nested deeper than " +
                        std::to_string(KeyContextPredicate::MAX_NESTING) + " levels");
        }
        ++depth_;
        auto r = (this->*parse)();
        --depth_;
        return r;
    }

    std::string_view identifier() {
        skip_space();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_identifier_char(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    bool eat(std::string_view token) {
        skip_space();
        // pos_ never passes the end of the text, which substr requires; at the end it yields an
        // empty view and no token matches.
        if (text_.substr(pos_, token.size()) != token) return false;
        pos_ += token.size();
        return true;
    }

    void skip_space() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])) != 0) {
            ++pos_;
        }
    }

    std::unexpected<Error> error() const {
        return fail("invalid key context predicate \"" + std::string(text_) + "\"");
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    std::vector<Step> steps_;
};

// An identifier or `key == value` step tested against one context.
bool holds_in(const Step& step, const KeyContext& context) {
    if (step.kind == Step::Kind::Identifier) return context.contains(step.left);
    const std::string* value = context.value(step.left);
    return value && *value == step.right;
}

} // namespace

Result<KeyContextPredicate> KeyContextPredicate::parse(std::string_view text) {
    auto steps = Parser(text).parse_all();
    if (!steps) return std::unexpected(std::move(steps).error());
    return KeyContextPredicate(std::make_shared<const std::vector<Step>>(std::move(*steps)));
}

// Each step computes its value for every prefix length at once, from the rows its operands
// left on a stack, so the work is the number of steps times the depth of the focus path,
// however the negations nest. A negation looks at the whole focus path, so its row is the
// same at every length.
std::vector<char> KeyContextPredicate::eval_prefixes(std::span<const KeyContext> contexts) const {
    // One entry for each prefix length from 0 to the full stack. For "A && !B" on the contexts {A,
    // C}, A gives 0 1 0, B gives 0 0 0, Not turns that into 1 1 1, and And leaves 0 1 0: the
    // predicate holds at length 1 only.
    const std::size_t width = contexts.size() + 1;
    std::vector<char> stack;
    for (const Step& step : *steps_) {
        switch (step.kind) {
        case Step::Kind::Identifier:
        case Step::Kind::Equal:
            stack.push_back(0);  // the empty prefix has no innermost context
            for (const KeyContext& context : contexts) stack.push_back(holds_in(step, context));
            break;
        case Step::Kind::Not: {
            const auto row = stack.end() - static_cast<std::ptrdiff_t>(width);
            // Entry 0 belongs to no context and is left out of the search, but the fill covers it,
            // so "!A" holds even on an empty stack.
            const bool anywhere = std::any_of(row + 1, stack.end(), [](char v) { return v != 0; });
            std::fill(row, stack.end(), static_cast<char>(!anywhere));
            break;
        }
        case Step::Kind::And:
        case Step::Kind::Or: {
            const auto right = stack.end() - static_cast<std::ptrdiff_t>(width);
            const auto left = right - static_cast<std::ptrdiff_t>(width);
            for (std::size_t i = 0; i < width; ++i) {
                left[i] = step.kind == Step::Kind::And ? (left[i] && right[i])
                                                       : (left[i] || right[i]);
            }
            stack.erase(right, stack.end());
            break;
        }
        }
    }
    return stack;  // the parser leaves exactly one row
}

bool KeyContextPredicate::eval(std::span<const KeyContext> contexts) const {
    // The last entry stands for the whole stack. A row has at least the entry for the empty
    // prefix, so back() is valid without contexts.
    return eval_prefixes(contexts).back() != 0;
}

// Scans from the longest prefix down, so the first hit is the deepest. "A" on {A, B} has the row 0
// 1 0 and gives 1, although eval is false there. A result of 0 is a match on the empty prefix,
// distinct from -1.
int KeyContextPredicate::depth_of(std::span<const KeyContext> contexts) const {
    const auto holds = eval_prefixes(contexts);
    for (std::size_t depth = holds.size(); depth-- > 0;) {
        if (holds[depth] != 0) return static_cast<int>(depth);
    }
    return -1;
}

} // namespace nubex::fw
