/*
 * Draws the status area of the pull request Overview: a banner for a requested review and a
 * bordered box with rows for reviews, checks and mergeability. The constructor builds the rows and
 * their placeholders once; sync() then reads the current data from PrOverview, has plain functions
 * work out the verdicts and switches rows on and off, handing the checks part to sync_checks().
 * The single check rows are the exception: they are built anew when their data changes. Clicks go
 * back to PrOverview, whose state decides what the next sync() shows.
 */
#include "workspace/github_pr_page/overview/overview_status_box.h"

#include "core/utf8.h"
#include "framework/strings.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/code_shaping.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/github_pr_page/overview/overview_checks.h"
#include "workspace/github_pr_page/overview/overview_controls.h"
#include "workspace/github_pr_page/overview/overview_status.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <chrono>

namespace nubex::workspace::github_pr_page {

using fw::to_qstring;

namespace {

// Side of the square at the left of a status row. The ring, the skeleton circle and the spacer in
// StatusRow share it, and ChecksRing::paintEvent has coordinates written out for 36 pixels, so a
// new value needs those changed too.
constexpr int MARK = 36;
// A check row: its state mark in a 22-pixel box from the left edge, then the app's badge.
constexpr int BADGE_LEFT = 4 + 22 + 8;
// Diameter of the painted plate. An app picture is 24 pixels wide and sits one pixel inside it;
// the row's text starts at 34 + 26 + 8 = 68 pixels.
constexpr int BADGE = 26;

// A missing state gives the muted text colour at 30 % opacity, for a ring segment that stands for
// no check state.
QColor check_color(std::optional<api::GithubCheckState> state) {
    if (!state) {
        QColor c = kit::theme().colors().muted_foreground.to_qcolor();
        c.setAlphaF(0.3);
        return c;
    }
    switch (*state) {
    case api::GithubCheckState::Failure:
        return kit::theme().danger_text().to_qcolor();
    case api::GithubCheckState::Pending:
        return pending_orange().to_qcolor();
    case api::GithubCheckState::Success:
        return success_green().to_qcolor();
    }
    // Reached only by a value outside the three enumerators; the result is an invalid QColor.
    return {};
}

// The box's frame: a rounded border in the theme's border colour around its rows.
class BorderedBox final : public QWidget {
  public:
    BorderedBox(const QString& id, QWidget* parent) : QWidget(parent) {
        setObjectName(id);
        auto* col = new QVBoxLayout(this);
        // The one-pixel margin keeps the rows off the border line, which the parent paints first
        // and a child would cover.
        col->setContentsMargins(1, 1, 1, 1);
        col->setSpacing(0);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kit::theme().colors().border.to_qcolor(), 1));
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen is centred on its path, so the half-pixel inset puts the whole stroke on
        // the outermost pixels instead of cutting half of it off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// A placeholder line: a 36-pixel circle beside two bars, as the rows it stands for.
StatusRow* skeleton_line(QWidget* parent, bool divider, const QString& id = {}) {
    // Reuses StatusRow so that a placeholder has the margins and mark size of the real row. The
    // row's own labels are hidden and the two bars go in as a trailing widget.
    auto* row = new StatusRow(id, parent);
    row->set_mark_widget(new kit::Skeleton(MARK, MARK, true));
    row->title()->hide();
    row->subtitle()->hide();
    auto* bars = new QWidget(row);
    auto* col = new QVBoxLayout(bars);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(new kit::Skeleton(160, 16, false, bars));
    col->addWidget(new kit::Skeleton(120, 12, false, bars));
    row->add_trailing(bars);
    row->set_divider(divider);
    return row;
}

} // namespace

// ---- checks ring ----

ChecksRing::ChecksRing(QWidget* parent) : QWidget(parent) {
    setFixedSize(MARK, MARK);
}

void ChecksRing::set_summary(const api::GithubPullRequestChecksSummary& summary) {
    // An unchanged summary causes no repaint, so sync() may pass it as often as it likes.
    if (summary == summary_) return;
    summary_ = summary;
    update();
}

void ChecksRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(4, 4, 28, 28); // radius 14 around the middle of the 36 px square
    constexpr double to_degrees = 180.0 / 3.14159265358979323846;
    for (const auto& seg : ring_segments(summary_)) {
        // The stroke is 5 pixels wide around radius 14, so it reaches 16.5 of the 18 pixels
        // available. Flat caps end each arc at its angle; round ones would run into the
        // neighbouring segment.
        p.setPen(QPen(check_color(seg.state), 5, Qt::SolidLine, Qt::FlatCap));
        // Qt counts angles anticlockwise from three o'clock in 1/16 degree; ours run clockwise
        // from the top.
        const int start = static_cast<int>(-seg.start * to_degrees * 16);
        const int span = static_cast<int>(-seg.span * to_degrees * 16);
        p.drawArc(circle, start, span);
    }
    const auto& s = summary_;
    // Without this return a summary of zero checks would pass the next test, as 0 == 0, and show a
    // tick.
    if (s.total_checks == 0) return;
    const QPointF centre(18, 18);
    // The middle gets a mark only when all checks share one outcome: 3 of 3 successful shows the
    // tick, 3 of 3 failed the cross, 3 of 3 pending a dot, and 2 successful with 1 failed leaves
    // it empty.
    if (s.successful_checks == s.total_checks || s.failed_checks == s.total_checks) {
        const bool passed = s.successful_checks == s.total_checks;
        const QPixmap pm = kit::render_icon(
            passed ? QStringLiteral("icons/check.svg") : QStringLiteral("icons/x.svg"),
            check_color(passed ? api::GithubCheckState::Success : api::GithubCheckState::Failure),
            14, devicePixelRatioF());
        // Half of the 14-pixel icon is taken off both coordinates to centre it.
        p.drawPixmap(centre - QPointF(7, 7), pm);
    } else if (s.pending_checks == s.total_checks) {
        p.setPen(Qt::NoPen);
        p.setBrush(check_color(api::GithubCheckState::Pending));
        p.drawEllipse(centre, 3, 3);
    }
}

// ---- status row ----

StatusRow::StatusRow(const QString& id, QWidget* parent)
    : QWidget(parent), layout_(new QHBoxLayout(this)), title_(new kit::Label({}, this)),
      subtitle_(new kit::Label({}, this)) {
    setObjectName(id);
    layout_->setContentsMargins(12, 10, 12, 10);
    layout_->setSpacing(10);
    // Reserves the place of the mark as item 0 of the layout. paintEvent draws the icon or ring
    // there, and set_mark_widget() replaces exactly this item, so nothing may be inserted before
    // it.
    layout_->addSpacing(MARK);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_->set_text_size_rem(0.875);
    title_->set_bold(true);
    title_->setWordWrap(true);
    subtitle_->set_text_size_rem(0.8125);
    subtitle_->set_color_role(&kit::ThemeColors::muted_foreground);
    subtitle_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    layout_->addLayout(texts, 1);
}

void StatusRow::set_texts(const QString& title, const QString& subtitle) {
    title_->setText(title);
    subtitle_->setText(subtitle);
    // An empty subtitle is hidden, so it takes no height and the title stands alone.
    subtitle_->setVisible(!subtitle.isEmpty());
}

void StatusRow::set_icon(const QString& path, kit::Hsla color) {
    // The ring is part of the comparison: after set_pending_ring() even the same colour and path
    // must bring the icon back. Icon and ring exclude each other, and the last setter called wins.
    if (icon_ == path && color_ == color && !ring_) return;
    icon_ = path;
    color_ = color;
    ring_ = false;
    update();
}

void StatusRow::set_pending_ring() {
    if (ring_) return;
    ring_ = true;
    icon_.clear();
    update();
}

// Swaps the painted mark for a real widget, which the row adopts, so callers may create it without
// a parent. Meant to be called once for a row: a second call would delete the layout item of the
// first widget but not the widget.
void StatusRow::set_mark_widget(QWidget* mark) {
    // The mark's spacer becomes the widget.
    delete layout_->takeAt(0);
    mark->setParent(this);
    mark->setFixedSize(MARK, MARK);
    layout_->insertWidget(0, mark, 0, Qt::AlignTop);
}

void StatusRow::set_divider(bool divider) {
    if (divider == divider_) return;
    divider_ = divider;
    update();
}

// Trailing widgets stand to the right of the texts, in the order they were added.
void StatusRow::add_trailing(QWidget* widget) {
    layout_->addWidget(widget, 0, Qt::AlignVCenter);
}

// An empty function makes the row inert again: the arrow cursor returns and presses go to the base
// class.
void StatusRow::set_on_click(std::function<void()> on_click) {
    on_click_ = std::move(on_click);
    setCursor(on_click_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void StatusRow::mousePressEvent(QMouseEvent* event) {
    // Remembers that a left press began on this row, so that a release which started elsewhere is
    // not taken for a click.
    pressed_ = on_click_ && event->button() == Qt::LeftButton;
    if (!pressed_) return QWidget::mousePressEvent(event);
    event->accept();
}

void StatusRow::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs the press and the release on the row; dragging off it before letting go
    // cancels. The flag is cleared before the callback runs, so the callback finds the row in its
    // resting state.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (!click) return QWidget::mouseReleaseEvent(event);
    event->accept();
    on_click_();
}

void StatusRow::paintEvent(QPaintEvent*) {
    const auto& c = kit::theme().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The divider is the row's top pixel line, so a row separates itself from whatever is above
    // it. That is why sync() passes on whether something is shown there.
    if (divider_) p.fillRect(QRect(0, 0, width(), 1), c.border.to_qcolor());
    // The same place the spacer takes in the layout: the left margin of 12 and the top margin of
    // 10, then 36 by 36 pixels. The 10 is repeated here and must follow the margin set in the
    // constructor.
    const QRect mark(layout_->contentsMargins().left(), 10, MARK, MARK);
    if (ring_) {
        p.setPen(QPen(attention_amber().to_qcolor(), 2));
        p.setBrush(Qt::NoBrush);
        // The two-pixel pen reaches one pixel beyond its path, so the path is drawn in by one and
        // the ring stays within 16 pixels.
        p.drawEllipse(QRectF(mark.center().x() - 7.5, mark.center().y() - 7.5, 16, 16)
                          .adjusted(1, 1, -1, -1));
    } else if (!icon_.isEmpty() && color_) {
        const QPixmap pm = kit::render_icon(icon_, color_->to_qcolor(), 20, devicePixelRatioF());
        // QRect::center() rounds down: for x from 12 to 47 it gives 29, while the true middle is
        // 30. Taking off 9 instead of 10 starts the 20-pixel icon at 20 and so centres it on 30.
        p.drawPixmap(mark.center() - QPoint(9, 9), pm);
    }
}

// ---- check row ----

CheckRowWidget::CheckRowWidget(PrOverview& overview, const CheckRow& row, bool separator,
                               QWidget* parent)
    : QWidget(parent), overview_(overview), state_(row.state), separator_(separator) {
    setObjectName(QStringLiteral("github-pr-overview-check-row-") + to_qstring(row.id));
    // A blank link counts as none. url_ is then unset, and the row gets no hand cursor, no
    // keyboard focus and no tooltip, and open() does nothing.
    if (row.url && !utf8::trim_whitespace(*row.url).empty())
        url_ = std::string(utf8::trim_whitespace(*row.url));
    const CheckBadge badge = check_badge(row);
    letter_ = to_qstring(badge.letter);
    github_logo_ = badge.github_logo;
    // The state mark and the badge are painted (or, for an app picture, placed) in the margin.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(BADGE_LEFT + BADGE + 8, 6, 8, 6);
    layout->setSpacing(8);
    // The avatar is not in the layout; resizeEvent places it in the left margin. It exists even
    // without a picture, and its hidden state tells paintEvent to draw the badge instead.
    avatar_ = new kit::Avatar(this);
    avatar_->set_avatar_size(24);
    avatar_->set_name(letter_);
    avatar_->setVisible(badge.avatar_url.has_value());
    if (badge.avatar_url) avatar_->set_url(to_qstring(*badge.avatar_url));
    auto* name = new kit::ElidedLabel(to_qstring(row.name), this);
    name->set_text_size_rem(0.8125);
    name->set_weight(500);
    kit::show_as_typed(*name);
    layout->addWidget(name);
    QString rest;
    if (row.duration) rest += QStringLiteral("- ") + to_qstring(*row.duration);
    if (row.detail) {
        if (!rest.isEmpty()) rest += QLatin1Char(' ');
        rest += QStringLiteral("\u2022 ") + to_qstring(*row.detail);
    }
    auto* meta = new kit::ElidedLabel(rest, this);
    meta->set_text_size_rem(0.75);
    meta->set_color_role(&kit::ThemeColors::muted_foreground);
    meta->setVisible(!rest.isEmpty());
    layout->addWidget(meta, 1);
    if (url_) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(to_qstring(*url_));
    }
}

void CheckRowWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // One pixel right of the plate's left edge, which centres the 24-pixel picture in the 26-pixel
    // badge place; vertically it follows the row's height.
    avatar_->setGeometry(BADGE_LEFT + 1, (height() - 24) / 2, 24, 24);
}

void CheckRowWidget::open() {
    // Third-party CI sends any text here: only the platform's URL opening, which takes web and
    // mail links alone, ever sees it.
    if (url_) overview_.open_link(*url_);
}

void CheckRowWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Needs no test for a link, since open() makes it.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) open();
}

void CheckRowWidget::keyPressEvent(QKeyEvent* event) {
    // Return, Enter and Space do what a click does. Other keys, and any key on a row without a
    // link, go to the base class, which leaves them for the parent to handle.
    if (url_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                 event->key() == Qt::Key_Space)) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CheckRowWidget::paintEvent(QPaintEvent*) {
    const auto& c = kit::theme().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The focus background goes first, so that the separator, mark and badge are painted over it.
    if (hasFocus()) p.fillRect(rect(), c.list_active.to_qcolor());
    if (separator_) p.fillRect(QRect(0, height() - 1, width(), 1), c.border.to_qcolor());
    const int cy = height() / 2;
    const QColor color = check_color(state_);
    // The state mark, in a 22-pixel box.
    const QPointF mark(4 + 11, cy);
    // Pending is a plain dot of radius 4; of the other states, success gets the tick and anything
    // else the cross.
    if (state_ == api::GithubCheckState::Pending) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(mark, 4, 4);
    } else {
        const QPixmap pm = kit::render_icon(state_ == api::GithubCheckState::Success
                                                ? QStringLiteral("icons/circle-check.svg")
                                                : QStringLiteral("icons/circle-x.svg"),
                                            color, 16, devicePixelRatioF());
        p.drawPixmap(mark - QPointF(8, 8), pm);
    }
    // With an app picture the avatar widget paints itself, so the plate, logo and letter are
    // skipped. The logo in turn takes precedence over the letter.
    if (!avatar_->isHidden()) return;
    // The app's badge: the GitHub logo or one letter on a round muted plate.
    const QRectF badge(BADGE_LEFT, cy - BADGE / 2.0, BADGE, BADGE);
    p.setPen(QPen(c.border.to_qcolor(), 1));
    p.setBrush(c.muted.to_qcolor());
    p.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
    if (github_logo_) {
        const QPixmap pm = kit::render_icon(QStringLiteral("icons/github.svg"),
                                            c.foreground.to_qcolor(), 16, devicePixelRatioF());
        p.drawPixmap(badge.center() - QPointF(8, 8), pm);
        return;
    }
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(c.foreground.to_qcolor());
    p.drawText(badge, Qt::AlignCenter, letter_);
}

// ---- the status box ----

OverviewStatusBox::OverviewStatusBox(PrOverview& overview, QWidget* parent)
    : QWidget(parent), overview_(overview) {
    // The rows appear in the order they are added here, each placeholder next to the row it stands
    // for, so that a row takes its placeholder's place when the data comes. Visibility, texts and
    // marks are left to sync().
    setObjectName(QStringLiteral("github-pr-overview-status-area"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(kit::theme().rem_px(0.5));

    banner_ = new QWidget(this);
    banner_->setObjectName(QStringLiteral("github-pr-overview-review-requested"));
    // Lets the style sheet that sync() sets draw this widget's border and fill.
    banner_->setAttribute(Qt::WA_StyledBackground);
    auto* banner_row = new QHBoxLayout(banner_);
    banner_row->setContentsMargins(12, 8, 12, 8);
    banner_row->setSpacing(8);
    auto* eye = new kit::Icon(QStringLiteral("icons/eye.svg"), banner_);
    banner_row->addWidget(eye);
    banner_row->addWidget(
        small_label(QStringLiteral("Your review has been requested on this pull request."), banner_,
                    0.875),
        1);
    col->addWidget(banner_);

    skeleton_ = new BorderedBox(QStringLiteral("github-pr-overview-status-skeleton"), this);
    skeleton_->layout()->addWidget(skeleton_line(skeleton_, false));
    skeleton_->layout()->addWidget(skeleton_line(skeleton_, true));
    col->addWidget(skeleton_);

    box_ = new BorderedBox(QStringLiteral("github-pr-overview-status"), this);
    // The cast holds because BorderedBox gives itself a QVBoxLayout in its constructor.
    auto* rows = static_cast<QVBoxLayout*>(box_->layout());
    review_loading_ =
        skeleton_line(box_, false, QStringLiteral("github-pr-overview-review-status-loading"));
    rows->addWidget(review_loading_);
    review_row_ = new StatusRow(QStringLiteral("github-pr-overview-review-status"), box_);
    rows->addWidget(review_row_);

    checks_loading_ =
        skeleton_line(box_, false, QStringLiteral("github-pr-overview-checks-loading"));
    rows->addWidget(checks_loading_);
    checks_error_ = new StatusRow(QStringLiteral("github-pr-overview-checks-error"), box_);
    rows->addWidget(checks_error_);

    checks_ = new QWidget(box_);
    checks_->setObjectName(QStringLiteral("github-pr-overview-checks"));
    auto* cc = new QVBoxLayout(checks_);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(0);
    // The header must stay the first item in the layout of checks_: sync_checks() fetches item 0
    // and casts it to StatusRow to set the divider.
    auto* head = new StatusRow(QStringLiteral("github-pr-overview-checks-header"), checks_);
    checks_ring_ = new ChecksRing;
    head->set_mark_widget(checks_ring_);
    // These two point at the header's own labels, so sync_checks() can write the verdict and
    // counts straight into them; the header keeps owning them.
    checks_verdict_ = head->title();
    checks_counts_ = head->subtitle();
    checks_toggle_ = button(QStringLiteral("github-pr-overview-checks-toggle"),
                            QStringLiteral("Details"), head, kit::ButtonVariant::Ghost);
    head->add_trailing(checks_toggle_);
    cc->addWidget(head);
    checks_rows_ = new QWidget(checks_);
    auto* rc = new QVBoxLayout(checks_rows_);
    rc->setContentsMargins(12, 0, 12, 8);
    rc->setSpacing(0);
    cc->addWidget(checks_rows_);
    rows->addWidget(checks_);
    // The header and its toggle open and close the list alike.
    connect(checks_toggle_, &kit::Button::clicked, this, [this] { overview_.toggle_checks(); });
    head->set_on_click([this] { overview_.toggle_checks(); });

    conflicts_row_ = new StatusRow(QStringLiteral("github-pr-overview-conflicts-status"), box_);
    // Offered with a linked local clone: brings the branch there and opens the Git page.
    conflicts_action_ = new kit::Button(QString(), conflicts_row_);
    conflicts_action_->setObjectName(QStringLiteral("github-pr-overview-conflicts-action"));
    // Hidden until sync() finds a conflict or stale branch together with a linked clone.
    conflicts_action_->hide();
    connect(conflicts_action_, &QAbstractButton::clicked, this,
            [this] { overview_.request_branch_work(); });
    conflicts_row_->add_trailing(conflicts_action_);
    rows->addWidget(conflicts_row_);
    conflicts_loading_ =
        skeleton_line(box_, false, QStringLiteral("github-pr-overview-conflicts-status-loading"));
    rows->addWidget(conflicts_loading_);
    col->addWidget(box_);
}

// Brings the whole area in line with what PrOverview holds now; it keeps no copy of that data
// apart from the check rows last shown, so it has to be called after a change. It returns early
// where the rest is hidden anyway, which leaves old texts in invisible rows until the next full
// pass.
void OverviewStatusBox::sync() {
    const PrOverview& o = overview_;
    const auto& details = o.details();
    const auto& reviews = o.conversation().reviews();
    const auto& readiness = o.merge().readiness();
    const auto& loads = o.loads();
    const bool merged = details && details->merged_at.has_value();

    // The banner, in the attention colour.
    const bool asked = review_requested_of_viewer(details, o.people().viewer_login());
    // The banner is settled before the box and does not depend on it: it can stand above the
    // skeleton or alone.
    banner_->setVisible(asked);
    if (asked) {
        QColor border = attention_amber().to_qcolor();
        border.setAlphaF(0.4);
        QColor fill = attention_amber().to_qcolor();
        fill.setAlphaF(0.08);
        // HexArgb keeps the transparency in the colour's name: an alpha of 0.4 becomes the leading
        // 66 of #66rrggbb, and 0.08 becomes 14. The selector names the banner's id, so its
        // children do not get the border.
        const QString style =
            QStringLiteral("#github-pr-overview-review-requested { border: 1px solid %1; "
                           "border-radius: 8px; background: %2; }")
                .arg(border.name(QColor::HexArgb), fill.name(QColor::HexArgb));
        // Setting a style sheet makes Qt restyle the widget and its children, so it is done only
        // when the text differs, for instance after a theme change.
        if (banner_->styleSheet() != style) banner_->setStyleSheet(style);
        if (auto* eye = banner_->findChild<kit::Icon*>()) eye->set_color(attention_amber());
    }

    // A static empty list gives the reference below something that outlives the statement, and
    // spares a copy of the requested reviewers.
    static const UserEntries no_users;
    const UserEntries& requested = details ? details->requested_reviewers : no_users;
    const std::string author = details ? details->author.login : std::string();
    // A row whose reply has not come yet is not known: it shows a placeholder in its place, and
    // the rows that are known (held checks, a merged pull request) stay. The review's state
    // comes from the reviews and the readiness, whether the branch merges cleanly from the
    // readiness; a merged pull request shows neither.
    const bool readiness_pending = o.merge().readiness_loading() && !readiness;
    const bool review_pending = !merged && (loads.conversation_unknown || readiness_pending);
    const bool conflict_pending = !merged && readiness_pending;
    const auto review =
        review_pending ? std::nullopt
                       : review_status(readiness, collect_reviewers(requested, reviews, author),
                                       reviews, requested);
    const auto conflict =
        conflict_pending ? std::nullopt : conflict_status(merged, readiness, o.checks());
    // Present counts a load in progress, because its placeholder takes up a row and the row below
    // needs a divider. Known does not, because a load alone is no reason to show the box instead
    // of the skeleton.
    const bool checks_present = o.checks() || loads.checks_loading || loads.checks_error;
    const bool checks_known = o.checks() || loads.checks_error;
    // With nothing known yet the whole box is a skeleton.
    const auto show =
        status_box_show(review || conflict || checks_known, o.merge().readiness_loading(),
                        loads.checks_loading, loads.conversation_loading);
    skeleton_->setVisible(show == StatusBoxShow::Skeleton);
    box_->setVisible(show == StatusBoxShow::Box);
    if (show != StatusBoxShow::Box) return;

    // A review verdict may have been worked out for a merged pull request as well; it is dropped
    // here.
    const bool review_shown = review && !merged;
    review_loading_->setVisible(review_pending);
    review_row_->setVisible(review_shown);
    if (review_shown) {
        review_row_->set_texts(to_qstring(review->title), to_qstring(review->subtitle));
        // The mark is chosen by the title's text, so these strings must match the ones
        // review_status returns. Any other title, such as "Review required", falls through to the
        // amber ring.
        if (review->title == "Changes requested") {
            review_row_->set_icon(QStringLiteral("icons/circle-x.svg"), kit::theme().danger_text());
        } else if (review->title == "Changes approved") {
            review_row_->set_icon(QStringLiteral("icons/circle-check.svg"), success_green());
        } else {
            review_row_->set_pending_ring();
        }
    }
    // True when a row or placeholder stands above the checks, which then need a divider. The
    // conflicts row counts the checks as well, so the topmost row shown has none.
    const bool above_checks = review_shown || review_pending;
    sync_checks(above_checks);

    conflicts_loading_->setVisible(conflict_pending);
    conflicts_loading_->set_divider(above_checks || checks_present);
    conflicts_row_->setVisible(conflict.has_value());
    // The row was hidden just above, so there is nothing to fill in.
    if (!conflict) return;
    const bool needs_work =
        conflict->kind == ConflictKind::Conflicts || conflict->kind == ConflictKind::OutOfDate;
    // The button needs both a state that calls for work and a linked clone. While the clone is
    // busy it stays visible but disabled.
    conflicts_action_->setVisible(needs_work && o.local_clone_linked());
    conflicts_action_->set_label(conflict->kind == ConflictKind::Conflicts
                                     ? QStringLiteral("Resolve conflicts")
                                     : QStringLiteral("Update branch"));
    conflicts_action_->setEnabled(!o.local_clone_busy());
    conflicts_row_->set_texts(to_qstring(conflict->text.title),
                              to_qstring(conflict->text.subtitle));
    conflicts_row_->set_divider(above_checks || checks_present);
    switch (conflict->kind) {
    case ConflictKind::NoConflicts:
        conflicts_row_->set_icon(QStringLiteral("icons/circle-check.svg"), success_green());
        break;
    case ConflictKind::Conflicts:
        conflicts_row_->set_icon(QStringLiteral("icons/circle-x.svg"), kit::theme().danger_text());
        break;
    case ConflictKind::OutOfDate:
        conflicts_row_->set_pending_ring();
        break;
    case ConflictKind::Merged:
        conflicts_row_->set_icon(QStringLiteral("icons/git-merge.svg"), merged_purple());
        break;
    }
}

// Shows one of three things, or nothing: the placeholder, the error or the panel. Checks that are
// already held keep the panel up during a reload, but an error replaces it even then. Loading
// without held checks hides an earlier error.
void OverviewStatusBox::sync_checks(bool divider) {
    const PrOverview& o = overview_;
    const auto& loads = o.loads();
    const auto& checks = o.checks();
    const bool loading = loads.checks_loading && !checks;
    const bool failed = !loading && loads.checks_error.has_value();
    const bool panel = !loading && !failed && checks.has_value();
    checks_loading_->setVisible(loading);
    checks_loading_->set_divider(divider);
    checks_error_->setVisible(failed);
    checks_error_->set_divider(divider);
    if (failed) {
        checks_error_->set_texts(to_qstring(*loads.checks_error), {});
        // The error message stands in the title's place, so it is set in normal weight and in the
        // danger colour.
        checks_error_->title()->set_bold(false);
        checks_error_->title()->set_color(kit::theme().danger_text());
        checks_error_->set_icon(QStringLiteral("icons/circle-x.svg"), kit::theme().danger_text());
    }
    checks_->setVisible(panel);
    if (!panel) return;
    static_cast<StatusRow*>(checks_->layout()->itemAt(0)->widget())->set_divider(divider);
    const auto& s = *checks;
    checks_ring_->set_summary(s);
    checks_verdict_->setText(to_qstring(checks_verdict(s)));
    checks_counts_->setText(to_qstring(checks_counts(s)));
    const bool expanded = o.checks_expanded();
    checks_toggle_->set_label(expanded ? QStringLiteral("Hide") : QStringLiteral("Details"));
    checks_toggle_->set_icon_path(expanded ? QStringLiteral("icons/chevron-up.svg")
                                           : QStringLiteral("icons/chevron-down.svg"));
    checks_rows_->setVisible(expanded);
    // A collapsed list is not built or compared; opening it later brings it up to date here.
    if (!expanded) return;
    auto rows = build_check_rows(s, std::chrono::system_clock::now());
    // The rows are built again whenever anything they show changed: a check keeps its id
    // while its state, name or link change, and another pull request's checks may share ids.
    if (shown_check_rows_ && rows == *shown_check_rows_) return;
    // This is unset until the first build, so an empty first list still differs from it and gets
    // its notice below. Remembering the rows before filling the list is what lets the next sync()
    // leave unchanged widgets, and the focus on one of them, alone.
    shown_check_rows_ = rows;
    clear_row(checks_rows_);
    if (rows.empty()) {
        checks_rows_->layout()->addWidget(small_label(
            QStringLiteral("GitHub has not reported individual check details."), checks_rows_));
        return;
    }
    // Each row but the last draws a line at its bottom: of three rows, the first two have one.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        checks_rows_->layout()->addWidget(
            new CheckRowWidget(overview_, rows[i], i + 1 < rows.size(), checks_rows_));
    }
}

} // namespace nubex::workspace::github_pr_page
