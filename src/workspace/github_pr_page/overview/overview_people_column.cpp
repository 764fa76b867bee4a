/*
 * Builds the reviewers or assignees block and keeps it in step with the people state. The
 * constructor makes the widgets and popovers once; sync() then reads the state, works out whom to
 * show and hands that list to sync_chips() and sync_everyone(). Input runs the other way: typing,
 * Enter, a suggestion or a remove button calls the state, and the block follows at the next
 * sync(). Each container that gets rebuilt keeps a key of its contents in a dynamic property
 * "shown", so a sync that changes nothing leaves its widgets alone, with their focus and hover.
 */
#include "workspace/github_pr_page/overview/overview_people_column.h"

#include "framework/strings.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/code_shaping.h"
#include "kit/flow_layout.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/popover.h"
#include "kit/scroll_area.h"
#include "kit/spinner.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/github_pr_page/overview/overview_controls.h"
#include "workspace/github_pr_page/overview/overview_status.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace nubex::workspace::github_pr_page {

using fw::to_qstring;

namespace {

// The chip is 4 px larger than the avatar, which sits at its top left. The 13 px badge starts at
// 28 - 13 = 15, so it covers the avatar's last 9 px and stands out 4 px past it.
constexpr int CHIP = 28;
constexpr int AVATAR = 24;

QString reviewer_tooltip(const QString& login, ReviewerStatus state) {
    switch (state) {
    case ReviewerStatus::Pending:
        return QStringLiteral("Awaiting requested review from ") + login;
    case ReviewerStatus::Approved:
        return login + QStringLiteral(" approved");
    case ReviewerStatus::Commented:
        return login + QStringLiteral(" left review comments");
    case ReviewerStatus::ChangesRequested:
        return login + QStringLiteral(" requested changes");
    }
    // Reached only for a value outside the enumerators above. Having no default case lets the
    // compiler warn when a new state is added without a text.
    return login;
}

} // namespace

// ---- reviewer chip ----

ReviewerChip::ReviewerChip(const api::GithubPullRequestFilterOptionUser& user, ReviewerStatus state,
                           QWidget* parent)
    : QWidget(parent), state_(state) {
    const QString login = to_qstring(user.login);
    setObjectName(QStringLiteral("github-pr-reviewer-") + login);
    setFixedSize(CHIP, CHIP);
    setToolTip(reviewer_tooltip(login, state));
    auto* avatar = new kit::Avatar(this);
    avatar->set_avatar_size(AVATAR);
    avatar->set_name(login);
    if (user.avatar_url) avatar->set_url(to_qstring(*user.avatar_url));
    avatar->setGeometry(0, 0, AVATAR, AVATAR);
    // Mouse events pass through the avatar to the chip, which is the widget that carries the
    // tooltip. The badge does the same.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The badge is painted by a child above the avatar.
    class Badge final : public QWidget {
      public:
        Badge(ReviewerStatus state, QWidget* parent) : QWidget(parent), state_(state) {
            setGeometry(CHIP - 13, CHIP - 13, 13, 13);
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

      protected:
        void paintEvent(QPaintEvent*) override {
            const auto& c = kit::theme().colors();
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            // The half pixel inset leaves room for the 1 px pen: centred on a 12 px circle, it
            // covers 0 to 13, exactly the widget. Without it the outline would be cut at the
            // edges.
            const QRectF circle(0.5, 0.5, 12, 12);
            if (state_ == ReviewerStatus::Pending) {
                p.setPen(Qt::NoPen);
                p.setBrush(attention_amber().to_qcolor());
                p.drawEllipse(circle.center(), 4.5, 4.5);
                return;
            }
            // An approval is the starting look: a white check on green. The branches below replace
            // icon, fill and mark together for the other two states; Pending has already returned
            // with its plain dot.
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
            // An outline in the background colour sets the badge off from the avatar underneath.
            p.setPen(QPen(c.background.to_qcolor(), 1));
            p.setBrush(fill.to_qcolor());
            p.drawEllipse(circle);
            // The mark is 0.75 rem high, in the middle of the circle.
            const int size = kit::theme().rem_px(0.75);
            const QPixmap pm = kit::render_icon(icon, mark, size, devicePixelRatioF());
            const QPointF middle = circle.center();
            // Dividing by 2.0 keeps the half pixel of an odd size: for 11 px the mark starts at
            // 6.5 - 5.5 = 1, while integer division would put it at 1.5.
            p.drawPixmap(QPointF(middle.x() - size / 2.0, middle.y() - size / 2.0), pm);
        }

      private:
        ReviewerStatus state_;
    };
    // Made after the avatar, so Qt stacks it above. The chip owns both as their parent.
    new Badge(state, this);
}

// ---- people block ----

namespace {

constexpr int CHIP_GAP = 4;
// Rows of avatars shown before "+N more".
constexpr int CHIP_ROWS = 2;
constexpr int POPOVER_WIDTH = 300;
constexpr int POPOVER_LIST_HEIGHT = 240;

// Its content at its own height up to `max_height`, scrolled past it: a popover listing many
// people stays inside the window instead of growing over the page's header. It takes the keys
// of a scrolled text.
class BoundedScroll final : public kit::ScrollArea {
  public:
    BoundedScroll(QWidget* content, int max_height, QWidget* parent)
        : kit::ScrollArea(parent), max_height_(max_height) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area takes ownership of the content, so callers may create it without a
        // parent.
        setWidget(content);
        // Has to follow setWidget(), which turns the content's background filling on. With it off
        // here and on the viewport, the popover's own background shows through.
        content->setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        content->installEventFilter(this);
    }
    // The height is the content's, capped at max_height_: with a cap of 240, content of 100 gives
    // 100 and content of 400 gives 240. Past the cap the width also grows by the scroll bar, so
    // the bar does not take its room from the content.
    QSize sizeHint() const override {
        const QWidget* content = widget();
        const int width = content->sizeHint().width();
        // Before the first layout the viewport may have no width; the content's preferred width
        // then stands in for working out the wrapped height.
        const int inner = viewport()->width() > 0 ? viewport()->width() : width;
        const int h = content->hasHeightForWidth() ? content->heightForWidth(inner)
                                                   : content->sizeHint().height();
        const int bar = h > max_height_ ? verticalScrollBar()->sizeHint().width() : 0;
        return {width + bar, std::min(h, max_height_)};
    }
    // The minimum height equals the preferred one, so a layout short of space cannot squeeze the
    // list. The width may shrink to nothing, as names are elided.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Rows added or removed make the content post a LayoutRequest. The size hint depends on
        // the content's height, so the surrounding layout has to be told to ask for it again.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        // The base class must still see the event: QScrollArea resizes its content from this same
        // filter.
        return kit::ScrollArea::eventFilter(watched, event);
    }

  private:
    int max_height_;
};

// With a null parent the caller has to hand the column on to an owner, as the constructor does by
// putting it in a BoundedScroll.
QWidget* column_of_rows(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    return w;
}

QString state_text(ReviewerStatus state) {
    switch (state) {
    case ReviewerStatus::Pending:
        return QStringLiteral("Awaiting review");
    case ReviewerStatus::Approved:
        return QStringLiteral("Approved");
    case ReviewerStatus::Commented:
        return QStringLiteral("Commented");
    case ReviewerStatus::ChangesRequested:
        return QStringLiteral("Changes requested");
    }
    return {};
}

// One person in a popover's list: the avatar, the whole name and, under it, `detail` if any.
QWidget* person_line(const api::GithubPullRequestFilterOptionUser& user, QWidget* parent,
                     const QString& detail = {}) {
    auto* line = new QWidget(parent);
    // Not `row_layout`: an aligned row would keep the name at one line's height.
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* avatar = new kit::Avatar(line);
    avatar->set_avatar_size(20);
    avatar->set_name(to_qstring(user.login));
    if (user.avatar_url) avatar->set_url(to_qstring(*user.avatar_url));
    // Top alignment keeps the avatar level with the name when a detail line makes the row taller.
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    // A long login or team name ("owner/team-name") is cut at its end, never inside a word;
    // the tooltip shows it whole.
    auto* name = new kit::ElidedLabel(to_qstring(user.login), line);
    name->setObjectName(QStringLiteral("pr-person-name"));
    kit::show_as_typed(*name);
    name->set_text_size_rem(0.875);
    // A small minimum lets the label shrink and elide, so a long login does not push the row past
    // the popover's width.
    name->setMinimumWidth(16);
    text->addWidget(name);
    if (!detail.isEmpty()) text->addWidget(caption(detail, line));
    // The text takes the spare width, which puts a button appended later at the right edge.
    row->addLayout(text, 1);
    return line;
}

} // namespace

// One class serves both kinds: `reviewers` picks the texts, the object names and, later, which
// calls go to the state. The block keeps a reference to `overview`, which must outlive it. No
// people are shown until the first sync().
PeopleBlock::PeopleBlock(PrOverview& overview, bool reviewers, QWidget* parent)
    : QWidget(parent), overview_(overview), reviewers_(reviewers) {
    const QString kind = reviewers ? QStringLiteral("reviewers") : QStringLiteral("assignees");
    setMaximumWidth(PEOPLE_COLUMN_WIDTH);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* head = row_layout();
    head->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    head->addWidget(small_label(
        reviewers ? QStringLiteral("Reviewers") : QStringLiteral("Assignees"), this, 0.875));
    edit_ = button(QStringLiteral("pr-") + kind + QStringLiteral("-edit"), {}, this,
                   kit::ButtonVariant::Ghost);
    edit_->set_button_size(kit::ButtonSize::XSmall);
    edit_->set_icon_path(QStringLiteral("icons/square-pen.svg"));
    edit_->set_tooltip(reviewers ? QStringLiteral("Edit reviewers")
                                 : QStringLiteral("Edit assignees"));
    head->addWidget(edit_);
    col->addLayout(head);
    chips_ = new QWidget(this);
    chips_->setObjectName(QStringLiteral("pr-") + kind + QStringLiteral("-chips"));
    new kit::FlowLayout(chips_, CHIP_GAP);
    col->addWidget(chips_, 0, Qt::AlignRight);
    more_ = button(QStringLiteral("pr-") + kind + QStringLiteral("-more"), {}, this,
                   kit::ButtonVariant::Ghost);
    more_->set_button_size(kit::ButtonSize::XSmall);
    more_->hide();
    col->addWidget(more_, 0, Qt::AlignRight);

    // Everyone, with the whole name and how their review stands.
    everyone_popover_ = new kit::Popover(more_, kit::Corner::TopRight);
    everyone_popover_->setObjectName(QStringLiteral("pr-") + kind + QStringLiteral("-all-popover"));
    everyone_ = column_of_rows(nullptr);
    auto* everyone = new BoundedScroll(everyone_, POPOVER_LIST_HEIGHT, nullptr);
    everyone->setFixedWidth(POPOVER_WIDTH);
    everyone_popover_->set_content(everyone);
    connect(more_, &kit::Button::clicked, everyone_popover_, &kit::Popover::toggle);

    popover_ = new kit::Popover(edit_, kit::Corner::TopRight);
    popover_->setObjectName(QStringLiteral("pr-") + kind + QStringLiteral("-popover"));
    content_ = new QWidget;
    content_->setFixedWidth(POPOVER_WIDTH);
    auto* pc = new QVBoxLayout(content_);
    pc->setSpacing(6);
    current_ = column_of_rows(nullptr);
    current_scroll_ = new BoundedScroll(current_, POPOVER_LIST_HEIGHT, content_);
    pc->addWidget(current_scroll_);
    input_ = new kit::TextInput(kit::InputMode::SingleLine, content_);
    input_->setObjectName(reviewers ? QStringLiteral("pr-reviewer-input")
                                    : QStringLiteral("pr-assignee-input"));
    input_->set_placeholder(reviewers ? QStringLiteral("Request review...")
                                      : QStringLiteral("Assign a user..."));
    pc->addWidget(input_);
    suggestions_ = new QWidget(content_);
    new kit::FlowLayout(suggestions_, 4);
    pc->addWidget(suggestions_);
    // The popover covers the column's error line below it: a refusal shows here as well.
    error_ = small_label({}, content_, 0.75);
    error_->setObjectName(QStringLiteral("pr-") + kind + QStringLiteral("-popover-error"));
    pc->addWidget(error_);
    popover_->set_content(content_);

    PrPeopleState& people = overview_.people();
    connect(edit_, &kit::Button::clicked, popover_, &kit::Popover::toggle);
    // Opening drops the message of an earlier failed change and makes the input ready for typing.
    // Closing does nothing here, so the typed query is left as it is.
    connect(popover_, &kit::Popover::open_changed, this, [this](bool open) {
        if (!open) return;
        overview_.people().people_editor_opened();
        input_->focus_input();
    });
    // `people` is a reference to the overview's state, so the lambda stays valid after the
    // constructor returns, for as long as that state lives.
    connect(input_, &kit::TextInput::changed, this, [this, &people](const QString& t) {
        if (reviewers_)
            people.set_reviewer_query(fw::to_std(t));
        else
            people.set_assignee_query(fw::to_std(t));
    });
    connect(input_, &kit::TextInput::entered, this, [this] { add(fw::to_std(input_->text())); });
}

void PeopleBlock::add(const std::string& login) {
    // Focus moves before the state is asked to change anything: sync() disables the input while
    // people_editable() is false, and Qt gives no focus to a disabled widget.
    input_->focus_input();
    if (reviewers_)
        overview_.people().request_reviewer(login);
    else
        overview_.people().add_assignee(login);
}

// Can be called after any change of state, however small: the steps either set a property or
// rebuild a container whose key differs.
void PeopleBlock::sync() {
    PrPeopleState& p = overview_.people();
    const auto& details = p.details();
    // An empty list with static lifetime lets `current` be a reference in all three cases, so
    // nothing is copied and nothing dangles when there are no details.
    static const UserEntries none;
    const UserEntries& current = !details     ? none
                                 : reviewers_ ? details->requested_reviewers
                                              : details->assignees;
    edit_->setEnabled(p.people_editable());
    // Reviewers also come from the reviews: none are known before the conversation is in.
    const bool loading = overview_.loads().user_options_loading ||
                         (reviewers_ && (overview_.loads().conversation_unknown || !details));

    // The people shown: skeletons while the candidates load, else avatars or "No ...".
    std::vector<Shown> shown;
    if (reviewers_) {
        const auto& reviews = overview_.conversation().reviews();
        const auto list = collect_reviewers(current, reviews, details ? details->author.login : "");
        for (const auto& u : list)
            shown.push_back({u, reviewer_status(reviews, u.login, current)});
    } else {
        // Assignees have no review state. Pending only fills the field; the drawing code reads the
        // state for reviewers alone.
        for (const auto& u : current)
            shown.push_back({u, ReviewerStatus::Pending});
    }
    sync_chips(shown, loading);
    // While loading, the full list is emptied, which also closes its popover, so that it does not
    // show people who are not settled yet.
    sync_everyone(loading ? std::vector<Shown>{} : shown);

    // The popover: current people with their remove buttons, the input, the suggestions.
    const QString prefix =
        reviewers_ ? QStringLiteral("pr-reviewer-") : QStringLiteral("pr-assignee-");
    // The logins plus a last entry for a running request: "a", "b", "" becomes "a", "b", "busy",
    // which rebuilds the rows with their remove buttons disabled. That last entry also makes the
    // key differ from the unset property on the first sync.
    QStringList current_key;
    for (const auto& u : current)
        current_key << to_qstring(u.login);
    current_key << (p.people_updating() ? QStringLiteral("busy") : QString());
    if (current_->property("shown").toStringList() != current_key) {
        current_->setProperty("shown", current_key);
        clear_row(current_);
        for (const auto& u : current) {
            auto* line = person_line(u, current_);
            auto* remove = button(prefix + QStringLiteral("remove-") + to_qstring(u.login), {},
                                  line, kit::ButtonVariant::Ghost);
            remove->set_button_size(kit::ButtonSize::XSmall);
            remove->set_icon_path(QStringLiteral("icons/close.svg"));
            remove->set_tooltip(QStringLiteral("Remove"));
            remove->setEnabled(!p.people_updating());
            // The handler needs its own copy: `u` refers into the details, which may have been
            // replaced by the time the button is clicked.
            const std::string login = u.login;
            connect(remove, &kit::Button::clicked, this, [this, login] {
                if (reviewers_)
                    overview_.people().remove_requested_reviewer(login);
                else
                    overview_.people().remove_assignee(login);
            });
            // The cast relies on person_line() giving its widget a QHBoxLayout. Changing the
            // layout type there breaks this line without a compile error.
            static_cast<QHBoxLayout*>(line->layout())->addWidget(remove, 0, Qt::AlignTop);
            current_->layout()->addWidget(line);
        }
    }
    current_scroll_->setVisible(!current.empty());
    // The state owns the query, so a text it clears or changes shows up in the input here.
    set_text_if_changed(input_, reviewers_ ? p.reviewer_query() : p.assignee_query());
    // Typing is blocked during a people request as well as during loading, so Enter cannot add
    // someone before the candidates are in.
    set_enabled_keeping_focus(input_, p.people_editable() && !loading, content_);
    const auto logins = reviewers_ ? p.reviewer_suggestions() : p.assignee_suggestions();
    QStringList suggested;
    for (const auto& l : logins)
        suggested << to_qstring(l);
    // On the first sync an empty list equals the unset property and the rebuild is skipped, which
    // is harmless as there is nothing to remove.
    if (suggestions_->property("shown").toStringList() != suggested) {
        suggestions_->setProperty("shown", suggested);
        clear_row(suggestions_);
        for (const auto& login : logins) {
            auto* b = button(prefix + QStringLiteral("suggestion-") + to_qstring(login),
                             to_qstring(login), suggestions_, kit::ButtonVariant::Outline);
            connect(b, &kit::Button::clicked, this, [this, login] { add(login); });
            suggestions_->layout()->addWidget(b);
        }
    }
    suggestions_->setVisible(!logins.empty());
    show_error(error_, p.people_error());
}

void PeopleBlock::sync_chips(const std::vector<Shown>& shown, bool loading) {
    // A row of n chips has n - 1 gaps, so one gap is added to the width before dividing: (220 + 4)
    // / (28 + 4) = 7 chips per row, and 14 in the two rows. With 20 people, 14 are drawn and the
    // button reads "+6 more".
    const int per_row = (PEOPLE_COLUMN_WIDTH + CHIP_GAP) / (CHIP + CHIP_GAP);
    const std::size_t capacity = static_cast<std::size_t>(per_row * CHIP_ROWS);
    // The first entry is present even with no people, so the first call never matches the unset
    // property and "No reviewers" or "No assignees" gets drawn. The avatar address is part of the
    // key, so a new picture redraws the chips.
    QStringList key{loading ? QStringLiteral("loading") : QString()};
    for (const auto& [u, state] : shown) {
        key << to_qstring(u.login + u.avatar_url.value_or("")) +
                   QString::number(static_cast<int>(state));
    }
    if (chips_->property("shown").toStringList() == key) return;
    chips_->setProperty("shown", key);
    clear_row(chips_);
    auto* row = chips_->layout();
    const std::size_t chips = loading ? 3 : std::min(shown.size(), capacity);
    // As wide as the avatars of one row: a few stand at the column's right edge, many wrap.
    const int in_row = std::max(1, static_cast<int>(std::min<std::size_t>(chips, per_row)));
    // The last chip has no gap after it: three chips need 3 * 32 - 4 = 92 px, seven the full 220.
    // The floor of 1 in `in_row` prevents a negative width for an empty list.
    chips_->setFixedWidth(in_row * (CHIP + CHIP_GAP) - CHIP_GAP);
    // Both sizes are unsigned. Outside loading `chips` is at most shown.size(), so the difference
    // cannot wrap; while loading it is 3 whatever the list holds, hence the separate case.
    const std::size_t hidden = loading ? 0 : shown.size() - chips;
    more_->setVisible(hidden > 0);
    more_->set_label(QStringLiteral("+%1 more").arg(hidden));
    if (loading) {
        for (int i = 0; i < 3; ++i)
            row->addWidget(new kit::Skeleton(AVATAR, AVATAR, true, chips_));
        return;
    }
    if (shown.empty()) {
        auto* empty = caption(
            reviewers_ ? QStringLiteral("No reviewers") : QStringLiteral("No assignees"), chips_);
        // The fixed width set above is that of one chip, 28 px, and would cut the caption.
        // Loosening both limits lets it take its own width, up to the column's.
        chips_->setMinimumWidth(0);
        chips_->setMaximumWidth(PEOPLE_COLUMN_WIDTH);
        row->addWidget(empty);
        return;
    }
    for (std::size_t i = 0; i < chips; ++i) {
        const auto& [u, state] = shown[i];
        if (reviewers_) {
            row->addWidget(new ReviewerChip(u, state, chips_));
            continue;
        }
        // Assignees get the bare avatar without a badge, so the tooltip and object name sit on the
        // avatar itself.
        auto* avatar = new kit::Avatar(chips_);
        avatar->setObjectName(QStringLiteral("github-pr-assignee-") + to_qstring(u.login));
        avatar->set_avatar_size(AVATAR);
        avatar->set_name(to_qstring(u.login));
        if (u.avatar_url) avatar->set_url(to_qstring(*u.avatar_url));
        avatar->setToolTip(to_qstring(u.login));
        row->addWidget(avatar);
    }
}

// Lists everybody, including those already drawn as chips, with no limit on the rows;
// BoundedScroll does the limiting by height.
void PeopleBlock::sync_everyone(const std::vector<Shown>& shown) {
    QStringList key;
    for (const auto& [u, state] : shown)
        key << to_qstring(u.login) + QString::number(static_cast<int>(state));
    if (everyone_->property("shown").toStringList() == key) return;
    everyone_->setProperty("shown", key);
    clear_row(everyone_);
    const QString prefix =
        reviewers_ ? QStringLiteral("pr-reviewers-all-") : QStringLiteral("pr-assignees-all-");
    for (const auto& [u, state] : shown) {
        auto* line = person_line(u, everyone_, reviewers_ ? state_text(state) : QString());
        line->setObjectName(prefix + to_qstring(u.login));
        if (reviewers_) line->setToolTip(reviewer_tooltip(to_qstring(u.login), state));
        everyone_->layout()->addWidget(line);
    }
    // Reached only when the list has just changed, so a popover left open closes once its last row
    // is gone.
    if (shown.empty()) everyone_popover_->close_popover();
}

} // namespace nubex::workspace::github_pr_page
