#include "framework/key_context.h"

#include <algorithm>
#include <cctype>

namespace nubex::fw {
namespace {

bool is_identifier_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

bool is_identifier(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_identifier_char);
}

} // namespace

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

const std::string* KeyContext::value(std::string_view key) const {
    for (const auto& [k, v] : pairs_) {
        if (k == key) return &v;
    }
    return nullptr;
}

struct KeyContextPredicate::Node {
    enum class Kind { Identifier, Equal, Not, And, Or };
    Kind kind;
    std::string left;
    std::string right;
    std::shared_ptr<const Node> a;
    std::shared_ptr<const Node> b;
};

namespace {

using Node = KeyContextPredicate::Node;
using NodePtr = std::shared_ptr<const Node>;

// Recursive descent over the predicate text; the first error wins.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Result<NodePtr> parse_all() {
        auto node = parse_or();
        if (!node) return node;
        skip_space();
        if (pos_ != text_.size()) return error();
        return node;
    }

private:
    Result<NodePtr> parse_or() {
        auto left = parse_and();
        if (!left) return left;
        while (eat("||")) {
            auto right = parse_and();
            if (!right) return right;
            left = combine(Node::Kind::Or, *left, *right);
        }
        return left;
    }

    Result<NodePtr> parse_and() {
        auto left = parse_unary();
        if (!left) return left;
        while (eat("&&")) {
            auto right = parse_unary();
            if (!right) return right;
            left = combine(Node::Kind::And, *left, *right);
        }
        return left;
    }

    Result<NodePtr> parse_unary() {
        skip_space();
        // "!=" is not part of the language; a lone "!" negates.
        if (pos_ < text_.size() && text_[pos_] == '!' &&
            !(pos_ + 1 < text_.size() && text_[pos_ + 1] == '=')) {
            ++pos_;
            auto inner = parse_unary();
            if (!inner) return inner;
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::Not;
            node->a = *inner;
            return NodePtr(node);
        }
        return parse_primary();
    }

    Result<NodePtr> parse_primary() {
        skip_space();
        if (eat("(")) {
            auto inner = parse_or();
            if (!inner) return inner;
            if (!eat(")")) return error();
            return inner;
        }
        auto name = identifier();
        if (name.empty()) return error();
        auto node = std::make_shared<Node>();
        if (eat("==")) {
            auto value = identifier();
            if (value.empty()) return error();
            node->kind = Node::Kind::Equal;
            node->left = std::string(name);
            node->right = std::string(value);
        } else {
            node->kind = Node::Kind::Identifier;
            node->left = std::string(name);
        }
        return NodePtr(node);
    }

    static NodePtr combine(Node::Kind kind, NodePtr a, NodePtr b) {
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->a = std::move(a);
        node->b = std::move(b);
        return node;
    }

    std::string_view identifier() {
        skip_space();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_identifier_char(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    bool eat(std::string_view token) {
        skip_space();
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
};

// `prefix` is the part of the stack under test; `all` the whole focus path, which a negation
// looks at in full.
bool eval_node(const Node& node, std::span<const KeyContext> prefix,
               std::span<const KeyContext> all) {
    switch (node.kind) {
    case Node::Kind::Identifier:
        return !prefix.empty() && prefix.back().contains(node.left);
    case Node::Kind::Equal: {
        if (prefix.empty()) return false;
        const std::string* v = prefix.back().value(node.left);
        return v && *v == node.right;
    }
    case Node::Kind::Not:
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (eval_node(*node.a, all.first(i + 1), all)) return false;
        }
        return true;
    case Node::Kind::And:
        return eval_node(*node.a, prefix, all) && eval_node(*node.b, prefix, all);
    case Node::Kind::Or:
        return eval_node(*node.a, prefix, all) || eval_node(*node.b, prefix, all);
    }
    return false;
}

} // namespace

Result<KeyContextPredicate> KeyContextPredicate::parse(std::string_view text) {
    auto root = Parser(text).parse_all();
    if (!root) return std::unexpected(std::move(root).error());
    return KeyContextPredicate(std::move(*root));
}

bool KeyContextPredicate::eval(std::span<const KeyContext> contexts) const {
    return eval_node(*root_, contexts, contexts);
}

int KeyContextPredicate::depth_of(std::span<const KeyContext> contexts) const {
    for (std::size_t depth = contexts.size() + 1; depth-- > 0;) {
        if (eval_node(*root_, contexts.first(depth), contexts)) return static_cast<int>(depth);
    }
    return -1;
}

} // namespace nubex::fw
