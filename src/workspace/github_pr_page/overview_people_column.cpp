/*
 * Builds the avatars, status badges and edit popovers for the people on a pull request, with one
 * block class serving both reviewers and assignees through a flag. The constructor lays out empty
 * containers and wires the signals; people and suggestions appear once sync() runs. Edits go from
 * the widgets to the overview's PrPeopleState, and sync() reads that state back, so the block
 * keeps no list of people itself. Each container remembers in a dynamic property what it last
 * drew, and sync() rebuilds it when that differs.
 */
#include "workspace/github_pr_page/overview_people_column.h"

#include "framework/strings.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/flow_layout.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/popover.h"
#include "kit/spinner.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "workspace/github_pr_page/overview.h"
#include "workspace/github_pr_page/overview_controls.h"
#include "workspace/github_pr_page/overview_status.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace nubex::workspace::github_pr_page {

using fw::to_qstring;

namespace {

// A chip is 4 pixels larger than its avatar on each axis. The avatar sits at the top left, which
// leaves the badge room to stick out at the bottom right.
constexpr int CHIP = 28;
constexpr int AVATAR = 24;

// Three round placeholders where avatars will be.
QWidget* avatar_skeletons(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = row_layout(w);
    row->setSpacing(kit::theme().rem_px(0.25));
    for (int i = 0; i < 3; ++i) row->addWidget(new kit::Skeleton(AVATAR, AVATAR, true, w));
    return w;
}

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// status. The return after it covers a value outside the listed ones with the bare login.
QString reviewer_tooltip(const QString& login, ReviewerStatus state) {
    switch (state) {
    case ReviewerStatus::Pending: return QStringLiteral("Awaiting requested review from ") + login;
    case ReviewerStatus::Approved: return login + QStringLiteral(" approved");
    case ReviewerStatus::Commented: return login + QStringLiteral(" left review comments");
    case ReviewerStatus::ChangesRequested: return login + QStringLiteral(" requested changes");
    }
    return login;
}

} // namespace

// ---- reviewer chip ----

ReviewerChip::ReviewerChip(const api::GithubPullRequestFilterOptionUser& user,
                           ReviewerStatus state, QWidget* parent)
    : QWidget(parent), state_(state) {
    // User and state are fixed at construction, with no setter for either: PeopleBlock::sync()
    // shows a changed review by building a new chip.
    const QString login = to_qstring(user.login);
    setObjectName(QStringLiteral("github-pr-reviewer-") + login);
    setFixedSize(CHIP, CHIP);
    setToolTip(reviewer_tooltip(login, state));
    auto* avatar = new kit::Avatar(this);
    avatar->set_avatar_size(AVATAR);
    avatar->set_name(login);
    if (user.avatar_url) avatar->set_url(to_qstring(*user.avatar_url));
    avatar->setGeometry(0, 0, AVATAR, AVATAR);
    // Hover passes through the avatar to the chip, which carries the tooltip. The badge sets the
    // same attribute for the same reason.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The badge is painted by a child above the avatar.
    class Badge final : public QWidget {
    public:
        Badge(ReviewerStatus state, QWidget* parent) : QWidget(parent), state_(state) {
            // 28 - 13 = 15, so the badge covers 15 to 28 on both axes: 9 pixels over the avatar,
            // which ends at 24, and 4 beyond it.
            setGeometry(CHIP - 13, CHIP - 13, 13, 13);
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            const auto& c = kit::theme().colors();
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            // The half-pixel inset keeps the one-pixel outline inside the 13-pixel widget: the
            // circle runs from 0.5 to 12.5 and its stroke from 0 to 13.
            const QRectF circle(0.5, 0.5, 12, 12);
            // A pending review is a plain dot, 9 pixels across, with neither outline nor icon, so
            // it returns before the icon drawing below.
            if (state_ == ReviewerStatus::Pending) {
                p.setPen(Qt::NoPen);
                p.setBrush(attention_amber().to_qcolor());
                p.drawEllipse(circle.center(), 4.5, 4.5);
                return;
            }
            // The starting values are the approved look; the branches below replace them for the
            // other two states.
            QString icon = QStringLiteral("icons/check.svg");
            kit::Hsla fill = success_green();
            QColor mark = Qt::white;
            if (state_ == ReviewerStatus::Commented) {
                icon = QStringLiteral("icons/message-circle.svg");
                fill = c.muted;
                mark = c.foreground.to_qcolor();
            } else if (state_ == ReviewerStatus::ChangesRequested) {
                icon = QStringLiteral("icons/file-diff.svg");
                fill = kit::theme().danger_text();
            }
            // An outline in the background colour separates the badge from the avatar beneath it.
            p.setPen(QPen(c.background.to_qcolor(), 1));
            p.setBrush(fill.to_qcolor());
            p.drawEllipse(circle);
            // Rendering at the device pixel ratio keeps the 8-pixel icon sharp on high-density
            // screens. Drawn at 2.5 it ends at 10.5, centred on the circle's middle at 6.5.
            const QPixmap pm = kit::render_icon(icon, mark, 8, devicePixelRatioF());
            p.drawPixmap(QPointF(2.5, 2.5), pm);
        }

    private:
        ReviewerStatus state_;
    };
    // Created after the avatar because later siblings stack on top. The chip owns it as its
    // parent.
    new Badge(state, this);
}

// ---- people block ----

PeopleBlock::PeopleBlock(PrOverview& overview, bool reviewers, QWidget* parent)
    : QWidget(parent), overview_(overview), reviewers_(reviewers) {
    // The plural goes into the object names of the block's fixed parts, such as
    // "pr-reviewers-edit"; the inputs and the per-person buttons use the singular.
    const QString kind = reviewers ? QStringLiteral("reviewers") : QStringLiteral("assignees");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* head = row_layout();
    head->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    head->addWidget(small_label(reviewers ? QStringLiteral("Reviewers") : QStringLiteral("Assignees"),
                                this, 0.875));
    edit_ = button(QStringLiteral("pr-") + kind + QStringLiteral("-edit"), {}, this,
                   kit::ButtonVariant::Ghost);
    edit_->set_button_size(kit::ButtonSize::XSmall);
    edit_->set_icon_path(QStringLiteral("icons/square-pen.svg"));
    edit_->set_tooltip(reviewers ? QStringLiteral("Edit reviewers") : QStringLiteral("Edit assignees"));
    head->addWidget(edit_);
    col->addLayout(head);
    chips_ = new QWidget(this);
    auto* chips = row_layout(chips_);
    chips->setSpacing(kit::theme().rem_px(0.25));
    chips->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    col->addWidget(chips_, 0, Qt::AlignRight);

    popover_ = new kit::Popover(edit_, kit::Corner::TopRight);
    popover_->setObjectName(QStringLiteral("pr-") + kind + QStringLiteral("-popover"));
    auto* content = new QWidget;
    auto* pc = new QVBoxLayout(content);
    pc->setSpacing(6);
    current_ = new QWidget(content);
    auto* current = new QVBoxLayout(current_);
    current->setContentsMargins(0, 0, 0, 0);
    current->setSpacing(2);
    pc->addWidget(current_);
    input_ = new kit::TextInput(kit::InputMode::SingleLine, content);
    input_->setObjectName(reviewers ? QStringLiteral("pr-reviewer-input")
                                    : QStringLiteral("pr-assignee-input"));
    input_->set_placeholder(reviewers ? QStringLiteral("Request a reviewer...")
                                      : QStringLiteral("Assign someone..."));
    pc->addWidget(input_);
    suggestions_ = new QWidget(content);
    new kit::FlowLayout(suggestions_, 4);
    pc->addWidget(suggestions_);
    // The popover covers the column's error line below it: a refusal shows here as well.
    error_ = small_label({}, content, 0.75);
    error_->setObjectName(QStringLiteral("pr-") + kind + QStringLiteral("-popover-error"));
    pc->addWidget(error_);
    content->setMinimumWidth(260);
    popover_->set_content(content);

    // The lambdas below capture this reference, not a copy, so they stay valid after the
    // constructor returns as long as the overview's people state lives. The overview must
    // therefore outlive this block.
    PrPeopleState& people = overview_.people();
    connect(edit_, &kit::Button::clicked, popover_, &kit::Popover::toggle);
    // Closing needs no work here. On opening, the state is told first, then the keyboard goes to
    // the input so that typing can start at once.
    connect(popover_, &kit::Popover::open_changed, this, [this](bool open) {
        if (!open) return;
        overview_.people().people_editor_opened();
        input_->focus_input();
    });
    // Typing only stores the query; the matching suggestions are drawn by the next sync().
    connect(input_, &kit::TextInput::changed, this, [this, &people](const QString& t) {
        if (reviewers_) people.set_reviewer_query(fw::to_std(t));
        else people.set_assignee_query(fw::to_std(t));
    });
    // Enter submits the text exactly as typed, not the first suggestion.
    connect(input_, &kit::TextInput::entered, this, [this, &people] {
        if (reviewers_) people.request_reviewer(fw::to_std(input_->text()));
        else people.add_assignee(fw::to_std(input_->text()));
    });
}

// Safe to call repeatedly: the three lists are rebuilt only when their keys change, while enabled
// states, visibility, the query and the error are updated on each call.
void PeopleBlock::sync() {
    PrPeopleState& p = overview_.people();
    const auto& details = p.details();
    // Static, so that the reference below has a lasting empty list to bind to while no details are
    // loaded, and no list is copied.
    static const UserEntries none;
    const UserEntries& current = !details ? none
                                 : reviewers_ ? details->requested_reviewers
                                              : details->assignees;
    edit_->setEnabled(p.people_editable());
    const bool loading = overview_.loads().user_options_loading;

    // The people shown: skeletons while the candidates load, else avatars or "No ...".
    std::vector<std::pair<api::GithubPullRequestFilterOptionUser, ReviewerStatus>> shown;
    // Reviewer chips are collected from the requests and the reviews together, whereas the popover
    // below lists the requested reviewers alone, so the two can differ.
    if (reviewers_) {
        const auto& reviews = overview_.conversation().reviews();
        const auto list = collect_reviewers(current, reviews, details ? details->author.login : "");
        for (const auto& u : list) shown.emplace_back(u, reviewer_status(reviews, u.login, current));
    } else {
        // Assignees have no review state; Pending merely fills the pair and is not drawn.
        for (const auto& u : current) shown.emplace_back(u, ReviewerStatus::Pending);
    }
    // The first entry is there even when nobody is shown. An empty result gives a list of one
    // empty string, which differs from the empty list an unset property yields, so the first
    // sync() still draws the "No ..." caption.
    QStringList key{loading ? QStringLiteral("loading") : QString()};
    for (const auto& [u, state] : shown) {
        // The status number is part of the key, so a reviewer going from pending to approved gets
        // a new chip though login and avatar are unchanged.
        key << to_qstring(u.login + u.avatar_url.value_or("")) +
                   QString::number(static_cast<int>(state));
    }
    if (chips_->property("shown").toStringList() != key) {
        chips_->setProperty("shown", key);
        clear_row(chips_);
        auto* row = chips_->layout();
        if (loading) {
            row->addWidget(avatar_skeletons(chips_));
        } else if (shown.empty()) {
            auto* empty = caption(reviewers_ ? QStringLiteral("No reviewers")
                                             : QStringLiteral("No assignees"),
                                  chips_);
            row->addWidget(empty);
        } else {
            for (const auto& [u, state] : shown) {
                if (reviewers_) {
                    row->addWidget(new ReviewerChip(u, state, chips_));
                    continue;
                }
                auto* avatar = new kit::Avatar(chips_);
                avatar->setObjectName(QStringLiteral("github-pr-assignee-") + to_qstring(u.login));
                avatar->set_avatar_size(AVATAR);
                avatar->set_name(to_qstring(u.login));
                if (u.avatar_url) avatar->set_url(to_qstring(*u.avatar_url));
                avatar->setToolTip(to_qstring(u.login));
                row->addWidget(avatar);
            }
        }
    }

    // The popover: current people with their remove buttons, the input, the suggestions.
    const QString prefix = reviewers_ ? QStringLiteral("pr-reviewer-") : QStringLiteral("pr-assignee-");
    QStringList current_key;
    for (const auto& u : current) current_key << to_qstring(u.login);
    // The busy mark belongs to the key because the remove buttons get their enabled state when
    // built: without it they would not follow the start and end of an update.
    current_key << (p.people_updating() ? QStringLiteral("busy") : QString());
    if (current_->property("shown").toStringList() != current_key) {
        current_->setProperty("shown", current_key);
        clear_row(current_);
        for (const auto& u : current) {
            auto* line = new QWidget(current_);
            auto* row = row_layout(line);
            auto* avatar = new kit::Avatar(line);
            avatar->set_avatar_size(20);
            avatar->set_name(to_qstring(u.login));
            if (u.avatar_url) avatar->set_url(to_qstring(*u.avatar_url));
            row->addWidget(avatar);
            row->addWidget(small_label(to_qstring(u.login), line, 0.875), 1);
            auto* remove = button(prefix + QStringLiteral("remove-") + to_qstring(u.login), {}, line,
                                  kit::ButtonVariant::Ghost);
            remove->set_button_size(kit::ButtonSize::XSmall);
            remove->set_icon_path(QStringLiteral("icons/close.svg"));
            remove->set_tooltip(QStringLiteral("Remove"));
            remove->setEnabled(!p.people_updating());
            // Copied for the lambda, which runs on a later click, when the entry that the loop
            // variable refers to may be gone.
            const std::string login = u.login;
            connect(remove, &kit::Button::clicked, this, [this, login] {
                if (reviewers_) overview_.people().remove_requested_reviewer(login);
                else overview_.people().remove_assignee(login);
            });
            row->addWidget(remove);
            current_->layout()->addWidget(line);
        }
    }
    current_->setVisible(!current.empty());
    // The state holds the query, so a change made there reaches the field too, not just typed
    // text.
    set_text_if_changed(input_, reviewers_ ? p.reviewer_query() : p.assignee_query());
    // Stricter than the edit button: the popover can open while the candidates load, but the input
    // waits for them.
    input_->setEnabled(p.people_editable() && !loading);
    const auto logins = reviewers_ ? p.reviewer_suggestions() : p.assignee_suggestions();
    QStringList suggested;
    for (const auto& l : logins) suggested << to_qstring(l);
    // No suggestions on the first call matches the unset property, so nothing is built and the row
    // is just hidden below.
    if (suggestions_->property("shown").toStringList() != suggested) {
        suggestions_->setProperty("shown", suggested);
        clear_row(suggestions_);
        for (const auto& login : logins) {
            auto* b = button(prefix + QStringLiteral("suggestion-") + to_qstring(login),
                             to_qstring(login), suggestions_, kit::ButtonVariant::Outline);
            // Takes the same path as Enter in the input, with the suggested login in place of the
            // typed text.
            connect(b, &kit::Button::clicked, this, [this, login] {
                if (reviewers_) overview_.people().request_reviewer(login);
                else overview_.people().add_assignee(login);
            });
            suggestions_->layout()->addWidget(b);
        }
    }
    suggestions_->setVisible(!logins.empty());
    // The people state has one error for both blocks, so a failed reviewer edit also reaches the
    // assignees' popover, and the reverse.
    show_error(error_, p.people_error());
}

} // namespace nubex::workspace::github_pr_page
