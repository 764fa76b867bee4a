#pragma once

// The reactions of one GitHub subject as a row of buttons: an add-reaction button with a
// picker, one chip per reaction kind (emoji and count), and an optional error text. A click
// reports a toggle to the owner, which renders the bar again from the new reactions.
//
// Ids: a chip is "<bar id>-reaction-<position>"; a picker entry is
// "<bar id>-picker-reaction-<row>-<position in the row>", the picker holding rows of four.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "api/records/enums.h"
#include "api/records/reactions_comments.h"

namespace nubex::kit {
class Button;
class Popover;
} // namespace nubex::kit

namespace nubex::ui {

using ReactionContent = api::GithubReactionContent;

struct ReactionOption {
    QString emoji;
    QString label;
    ReactionContent content{};
    bool operator==(const ReactionOption&) const = default;
};

struct ReactionItem {
    QString emoji;
    QString label;
    std::uint64_t count = 0;
    bool viewer_has_reacted = false;
    ReactionContent content{};
    bool operator==(const ReactionItem&) const = default;
};

struct ReactionToggle {
    QString subject_id;
    bool viewer_has_reacted = false;
    ReactionContent content{};
    bool operator==(const ReactionToggle&) const = default;
};

using ReactionToggleCallback = std::function<void(const ReactionToggle&)>;

QString reaction_emoji(ReactionContent content);
QString reaction_label(ReactionContent content);
// All eight kinds in the picker's order: 👍 😄 😕 🚀 / 👎 🎉 ❤️ 👀.
std::vector<ReactionOption> github_reaction_options();
// One item per group, in the order received.
std::vector<ReactionItem> reaction_items(const std::vector<api::GithubReactionGroup>& groups);

class ReactionBar final : public QWidget {
    Q_OBJECT
public:
    // `id` is the bar's object name; its children's names derive from it.
    explicit ReactionBar(const QString& id, QWidget* parent = nullptr);
    ~ReactionBar() override;

    // Each setter renders the bar again.
    // Setting what the bar already shows changes nothing (an open picker stays open).
    // A new id renames the bar and its children.
    ReactionBar& set_id(const QString& id);
    ReactionBar& set_subject_id(const QString& subject_id);
    ReactionBar& set_options(std::vector<ReactionOption> options);
    ReactionBar& set_reactions(std::vector<ReactionItem> reactions);
    ReactionBar& set_on_toggle(ReactionToggleCallback on_toggle);
    ReactionBar& set_error(std::optional<QString> error);
    ReactionBar& set_disabled(bool disabled);

    kit::Button* add_button() const { return add_; }
    // Null until the add button is first clicked.
    kit::Popover* popover() const;

private:
    void sync();
    void open_picker();
    QWidget* build_picker();
    bool inert() const { return !on_toggle_ || disabled_; }
    void toggle(ReactionToggle toggle) const;

    QString id_;
    QString subject_id_;
    std::vector<ReactionOption> options_;
    std::vector<ReactionItem> reactions_;
    std::shared_ptr<ReactionToggleCallback> on_toggle_;
    std::optional<QString> error_;
    bool disabled_ = false;

    kit::Button* add_ = nullptr;
    std::vector<std::pair<QPointer<kit::Button>, ReactionContent>> chips_;
    // The button that held the keyboard focus before the last rebuild: a reaction's chip, or
    // the add button (no content).
    struct FocusSlot {
        std::optional<ReactionContent> content;
    };
    std::optional<FocusSlot> focus_slot_;
    QPointer<kit::Popover> popover_;
};

} // namespace nubex::ui
