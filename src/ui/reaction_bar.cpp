/*
 * Keeps the owner's data in fields and rebuilds the whole row in sync() when a setter changes one
 * of them. A click on a chip or a picker entry passes a ReactionToggle, fixed when the button was
 * built, through toggle() to the owner's callback. The bar never alters its own counts or marks,
 * so a click shows only once the owner sets new reactions. That callback may lead straight back
 * into sync(), which is why the popover is deleted later and the callback is held during its call.
 */
#include "ui/reaction_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kit/button.h"
#include "kit/drop_shadow.h"
#include "kit/flow_layout.h"
#include "kit/label.h"
#include "kit/popover.h"
#include "kit/theme.h"

namespace nubex::ui {

using C = ReactionContent;

QString reaction_emoji(ReactionContent content) {
    // There is no default case, so a compiler can warn when a new kind isn't handled. A value
    // outside the enum falls through to an empty string.
    switch (content) {
    case C::ThumbsUp: return QString::fromUtf8("\U0001F44D");
    case C::ThumbsDown: return QString::fromUtf8("\U0001F44E");
    case C::Laugh: return QString::fromUtf8("\U0001F604");
    case C::Hooray: return QString::fromUtf8("\U0001F389");
    case C::Confused: return QString::fromUtf8("\U0001F615");
    // The second code point asks for the colour emoji form; without it, the heart may be drawn as
    // a plain text symbol.
    case C::Heart: return QString::fromUtf8("\u2764\uFE0F");
    case C::Rocket: return QString::fromUtf8("\U0001F680");
    case C::Eyes: return QString::fromUtf8("\U0001F440");
    }
    return {};
}

QString reaction_label(ReactionContent content) {
    switch (content) {
    case C::ThumbsUp: return QStringLiteral("Thumbs up");
    case C::ThumbsDown: return QStringLiteral("Thumbs down");
    case C::Laugh: return QStringLiteral("Laugh");
    case C::Hooray: return QStringLiteral("Hooray");
    case C::Confused: return QStringLiteral("Confused");
    case C::Heart: return QStringLiteral("Heart");
    case C::Rocket: return QStringLiteral("Rocket");
    case C::Eyes: return QStringLiteral("Eyes");
    }
    return {};
}

std::vector<ReactionOption> github_reaction_options() {
    std::vector<ReactionOption> out;
    for (C c : {C::ThumbsUp, C::Laugh, C::Confused, C::Rocket, C::ThumbsDown, C::Hooray, C::Heart,
                C::Eyes})
        out.push_back({reaction_emoji(c), reaction_label(c), c});
    return out;
}

std::vector<ReactionItem> reaction_items(const std::vector<api::GithubReactionGroup>& groups) {
    std::vector<ReactionItem> out;
    // Nothing is filtered or merged: a group with a count of zero still becomes an item, and so a
    // chip.
    for (const auto& g : groups)
        out.push_back({reaction_emoji(g.content), reaction_label(g.content), g.count,
                       g.viewer_has_reacted, g.content});
    return out;
}

ReactionBar::ReactionBar(const QString& id, QWidget* parent) : QWidget(parent), id_(id) {
    setObjectName(id);
    // The chips wrap onto further lines where the bar is too narrow for all of them, so no
    // chip is ever squeezed and its count cut.
    auto* row = new kit::FlowLayout(this, kit::Theme::global().rem_px(0.25));
    row->setContentsMargins(0, 0, 0, 0);
    // The subject is still empty here, so this leaves the row without buttons until set_subject_id
    // is called.
    sync();
}

// The QPointer is null if the popover has already been destroyed, and deleting null does nothing.
ReactionBar::~ReactionBar() { delete popover_.data(); }

kit::Popover* ReactionBar::popover() const { return popover_; }

ReactionBar& ReactionBar::set_id(const QString& id) {
    if (id == id_) return *this;
    id_ = id;
    setObjectName(id);
    sync();
    return *this;
}
ReactionBar& ReactionBar::set_subject_id(const QString& subject_id) {
    if (subject_id == subject_id_) return *this;
    subject_id_ = subject_id;
    sync();
    return *this;
}
ReactionBar& ReactionBar::set_options(std::vector<ReactionOption> options) {
    if (options == options_) return *this;
    options_ = std::move(options);
    sync();
    return *this;
}
ReactionBar& ReactionBar::set_reactions(std::vector<ReactionItem> reactions) {
    if (reactions == reactions_) return *this;
    reactions_ = std::move(reactions);
    sync();
    return *this;
}
ReactionBar& ReactionBar::set_on_toggle(ReactionToggleCallback on_toggle) {
    // An empty function is stored as a null pointer, which is what inert() tests. Functions can't
    // be compared, so unlike the other setters this one rebuilds on every call and closes an open
    // picker.
    on_toggle_ = on_toggle ? std::make_shared<ReactionToggleCallback>(std::move(on_toggle)) : nullptr;
    sync();
    return *this;
}
ReactionBar& ReactionBar::set_error(std::optional<QString> error) {
    if (error == error_) return *this;
    error_ = std::move(error);
    sync();
    return *this;
}
ReactionBar& ReactionBar::set_disabled(bool disabled) {
    if (disabled == disabled_) return *this;
    disabled_ = disabled;
    sync();
    return *this;
}

// The toggle is taken by value: the callback may rebuild the bar, and the argument must not depend
// on the button that was clicked.
void ReactionBar::toggle(ReactionToggle t) const {
    if (inert()) return;
    // This copy keeps the function alive while it runs, even if the owner replaces it through
    // set_on_toggle from inside the call.
    auto callback = on_toggle_;
    (*callback)(t);
}

void ReactionBar::sync() {
    // Rebuilt from the owner's data every time; the popover stays with the add button.
    // Old children go later: a toggle may re-render the bar from inside a click.
    if (popover_) {
        popover_->close_popover();
        // Its entries wait for their deletion too: none may answer to the ids of the next one.
        popover_->setObjectName({});
        for (QObject* child : popover_->findChildren<QObject*>())
            child->setObjectName({});
        // Not deleted at once, because the click being handled may come from a button inside this
        // popover.
        popover_->deleteLater();
        // Cleared by hand, since the QPointer would go on pointing at the old popover until its
        // deletion and open_picker() would reuse it.
        popover_ = nullptr;
    }
    // A button holding the keyboard focus is replaced (or disabled while a toggle waits): the
    // focus waits on the bar meanwhile and goes to the new button of the same reaction, so it
    // never wanders to another control (a list would scroll to that one).
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf doesn't count the bar itself, hence the separate test.
    const bool had_focus = focus && (focus == this || isAncestorOf(focus));
    if (!had_focus) {
        // The focus has moved outside the bar, so a later rebuild must not pull it back.
        focus_slot_.reset();
    } else if (focus == add_) {
        focus_slot_ = FocusSlot{};
    } else {
        // If the bar itself has the focus, no chip matches and the slot keeps what an earlier
        // rebuild noted. That is how a focused heart chip gets the focus back after
        // set_disabled(true) and then set_disabled(false).
        for (const auto& [chip, content] : chips_) {
            if (chip == focus) focus_slot_ = FocusSlot{content};
        }
    }
    // Must come before the old buttons are removed, or Qt could pass their focus on to another
    // control.
    if (had_focus && focus != this) setFocus(Qt::OtherFocusReason);
    QLayout* row = layout();
    kit::clear_layout(row);
    add_ = nullptr;
    chips_.clear();
    // Without a subject there is nothing to react to: no buttons and no error text, and
    // add_button() returns null.
    if (subject_id_.isEmpty()) return;

    add_ = new kit::Button({}, this);
    add_->setObjectName(id_ + QStringLiteral("-add-reaction"));
    add_->set_icon_path(QStringLiteral("icons/smile-plus.svg"));
    add_->set_tooltip(QStringLiteral("Add reaction"));
    add_->setEnabled(!inert());
    connect(add_, &QAbstractButton::clicked, this, [this] { open_picker(); });
    row->addWidget(add_);

    for (std::size_t i = 0; i < reactions_.size(); ++i) {
        const ReactionItem& item = reactions_[i];
        auto* chip = new kit::Button(item.emoji + QStringLiteral(" ") + QString::number(item.count), this);
        // Named by position, not by kind, so a chip's name changes when the owner reorders the
        // reactions.
        chip->setObjectName(id_ + QStringLiteral("-reaction-") + QString::number(i));
        chip->set_tooltip(item.label + QStringLiteral(": ") + QString::number(item.count));
        chip->set_selected(item.viewer_has_reacted);
        chip->setEnabled(!inert());
        // Holds the state before the click: true means the viewer had already reacted.
        const ReactionToggle t{subject_id_, item.viewer_has_reacted, item.content};
        connect(chip, &QAbstractButton::clicked, this, [this, t] { toggle(t); });
        row->addWidget(chip);
        chips_.emplace_back(chip, item.content);
    }
    if (error_) {
        auto* text = new kit::Label(*error_, this);
        text->setObjectName(id_ + QStringLiteral("-error"));
        text->set_text_size_rem(0.75);
        text->set_color_role(&kit::Theme::danger_text);
        row->addWidget(text);
    }
    // Disabled buttons can't take the focus, so while the bar is inert it stays on the bar and the
    // slot is kept. If the noted reaction no longer has a chip, the add button takes the focus.
    if (had_focus && !inert()) {
        QWidget* target = add_;
        for (const auto& [chip, content] : chips_) {
            if (focus_slot_ && focus_slot_->content == content) target = chip;
        }
        target->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* ReactionBar::build_picker() {
    const auto& theme = kit::Theme::global();
    auto* panel = new QWidget;
    panel->setObjectName(id_ + QStringLiteral("-reaction-picker"));
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(theme.rem_px(0.25));
    // Set on the first pass, as 0 % 4 is 0, so it is never null when a button is added.
    QHBoxLayout* row = nullptr;
    for (std::size_t i = 0; i < options_.size(); ++i) {
        // Rows of four; an entry is named by its row and its place in the row.
        if (i % 4 == 0) {
            row = new QHBoxLayout;
            row->setSpacing(theme.rem_px(0.25));
            stack->addLayout(row);
        }
        const ReactionOption& option = options_[i];
        // Stays false for a kind that has no item in the bar.
        bool selected = false;
        for (const auto& item : reactions_) {
            if (item.content == option.content) {
                selected = item.viewer_has_reacted;
                break;
            }
        }
        auto* button = new kit::Button(option.emoji, panel);
        // The seventh option, index 6, lies in row 1 at place 2, so in a bar named "x" it is
        // "x-picker-reaction-1-2".
        button->setObjectName(
            QStringLiteral("%1-picker-reaction-%2-%3").arg(id_).arg(i / 4).arg(i % 4));
        button->set_tooltip(option.label);
        button->set_selected(selected);
        button->setEnabled(!inert());
        const ReactionToggle t{subject_id_, selected, option.content};
        connect(button, &QAbstractButton::clicked, this, [this, t] {
            // Closed first, so the owner may render the bar again without the picker open.
            if (popover_ && popover_->is_open()) popover_->close_popover();
            toggle(t);
        });
        row->addWidget(button);
    }
    return panel;
}

void ReactionBar::open_picker() {
    // Null while the bar has no subject.
    if (!add_) return;
    if (!popover_) {
        popover_ = new kit::Popover(add_, kit::Corner::TopLeft);
        popover_->setObjectName(id_ + QStringLiteral("-add-reaction-popover"));
        new kit::DropShadow(popover_, kit::large_shadow(), kit::Theme::global().radius());
    }
    // Built anew at each opening, so the marks and the enabled state match the current data.
    popover_->set_content(build_picker());
    popover_->open();
}

} // namespace nubex::ui
