/*
 * Filters, measures and paints the issue and pull request rows of a repository's lists, and
 * supplies what a list shows when it has no rows. Items and query both end in a rematch, and the
 * delegate reads height, painting and tooltip from the matched rows by index. What differs between
 * the two row kinds sits in a `LOOK` table of functions and texts, so the delegate's code is
 * shared. The empty view is built on request and remembered, so later changes of text or failure
 * reach it while it exists.
 */
#include "workspace/github_repo_page/list_delegates.h"

#include <chrono>

#include <QPainter>
#include <QVBoxLayout>

#include "core/relative_time.h"
#include "core/text_case.h"
#include "framework/strings.h"
#include "kit/avatar.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "ui/github_rows.h"
#include "workspace/services/failure_view.h"

namespace nubex::workspace::github_repo_page {

namespace rows = ui::github_rows;

// Computes each row's search text once, so that typing a query doesn't rebuild it. `lowered_` runs
// parallel to `items_`: both must change together, as `match()` reads them with one index. Rows
// are dereferenced here, so none may be null. The current query stays in force for the new items.
template <typename Row> void MatchedRows<Row>::set_items(std::vector<Row> items) {
    items_ = std::move(items);
    lowered_.clear();
    lowered_.reserve(items_.size());
    for (const auto& row : items_)
        lowered_.push_back(search_text_(*row));
    match();
}

template <typename Row> void MatchedRows<Row>::set_query(std::string query) {
    query_ = std::move(query);
    match();
}

// Rebuilds the matches from all items, not from the previous matches, so shortening a query brings
// rows back. Matches keep the order of the items.
template <typename Row> void MatchedRows<Row>::match() {
    const std::string lower = text_case::to_lower(query_);
    matched_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (search_text_matches(lowered_[i], items_[i]->number, lower))
            matched_.push_back(items_[i]);
    }
}

// The member templates are defined in this source file, so other files can link only against the
// row types instantiated here.
template class MatchedRows<IssueRow>;
template class MatchedRows<PullRequestRow>;

namespace {

// With a 16 px rem, two lines and their padding take 8 + 20 + 4 + 16 + 8 = 56. The chip line of a
// labelled issue then starts at 52 and ends at 76, inside the 80.
constexpr int ISSUE_ROW_HEIGHT = 56;
constexpr int LABELLED_ISSUE_ROW_HEIGHT = 80;

// The body of a list without rows: its empty text, or in its place the failure of its load.
class EmptyView final : public QWidget {
  public:
    // The stretches above and below centre the label and the failure vertically. Qt's parent
    // ownership deletes both with the view.
    EmptyView(const QString& text, QWidget* parent) : QWidget(parent) {
        const auto& theme = kit::theme();
        setObjectName(QStringLiteral("github-repo-list-empty"));
        auto* column = new QVBoxLayout(this);
        column->setSpacing(theme.rem_px(0.5));
        column->addStretch(1);
        label_ = new kit::Label(text, this);
        label_->setObjectName(QStringLiteral("github-repo-list-empty-text"));
        label_->set_color_role(&kit::ThemeColors::muted_foreground);
        label_->setAlignment(Qt::AlignCenter);
        column->addWidget(label_, 0, Qt::AlignHCenter);
        failure_ = new FailureView(QStringLiteral("github-repo-list-failure"), this);
        failure_->set_alignment(Qt::AlignCenter);
        column->addWidget(failure_);
        column->addStretch(1);
    }
    // A failure hides the text; passing none brings it back. Text set in the meantime is kept by
    // the hidden label.
    void set_failure(const std::optional<FailureText>& failure) {
        failure_->set_failure(failure);
        label_->setVisible(!failure);
    }
    void set_text(const QString& text) { label_->setText(text); }

  private:
    kit::Label* label_;
    FailureView* failure_;
};

// Closed leaves the switch for the final return, so every path yields a colour.
kit::Hsla issue_icon_color(IssueIconKind kind, bool dark) {
    switch (kind) {
    case IssueIconKind::Open:
        return dark ? kit::hsla(0.375f, 0.75f, 0.55f) : kit::hsla(0.3888889f, 0.7f, 0.4f);
    case IssueIconKind::NotPlanned:
        return dark ? kit::hsla(0, 0, 0.55f) : kit::hsla(0, 0, 0.4f);
    case IssueIconKind::Closed:
        break;
    }
    return dark ? kit::hsla(0.75f, 0.6f, 0.58f) : kit::hsla(0.7361111f, 0.6f, 0.45f);
}

QString issue_icon_path(IssueIconKind kind) {
    switch (kind) {
    case IssueIconKind::Open:
        return QStringLiteral("icons/circle-dot.svg");
    case IssueIconKind::NotPlanned:
        return QStringLiteral("icons/circle-slash.svg");
    case IssueIconKind::Closed:
        break;
    }
    return QStringLiteral("icons/circle-check.svg");
}

} // namespace

// Draws into `rect` and restores the painter's state at the end. `avatars` may be null. A non-null
// `cut` is handed to the text drawing, which is how `item_tooltip` learns what didn't fit.
void paint_issue_row(QPainter& p, const QRect& rect, const api::GithubIssue& issue,
                     rows::AvatarImages* avatars, rows::CutTexts* cut) {
    const auto& theme = kit::theme();
    const auto& c = theme.colors();
    p.save();
    const int pad_x = theme.rem_px(0.5);
    const int pad_y = theme.rem_px(0.5);
    const QRect inner = rect.adjusted(pad_x, pad_y, -pad_x, -pad_y);
    const int line_h = theme.rem_px(1.25);
    const int gap = theme.rem_px(0.25);
    const QRect first(inner.left(), inner.top(), inner.width(), line_h);
    const QRect second(inner.left(), first.bottom() + 1 + gap, inner.width(), theme.rem_px(1));
    const QRect third(inner.left(), second.bottom() + 1 + gap, inner.width(), theme.rem_px(1.5));
    const QColor muted = c.muted_foreground.to_qcolor();
    const QFont meta = rows::row_font(0.75);
    const int icon = theme.rem_px(0.75);
    const auto now = std::chrono::system_clock::now();

    // Line 1: the comment count from the right, then the state icon and the title.
    int right = first.right() + 1;
    // `right` is the exclusive edge left for the title. With a 12 px icon, a gap of 4 and a count
    // 14 wide, the count block takes 30 and the title ends another 8 before it. Without comments
    // the title gets the full width.
    if (issue.comments_count > 0) {
        const QString count = QString::number(issue.comments_count);
        const int count_w = QFontMetrics(meta).horizontalAdvance(count);
        const int left = right - (icon + gap + count_w);
        rows::draw_icon(p, QStringLiteral("icons/message-circle.svg"), muted, left,
                        first.center().y(), icon);
        rows::draw_text(p, meta, muted, count, left + icon + gap, first, count_w + 1, cut);
        right = left - theme.rem_px(0.5);
    }
    const IssueIconKind kind = issue_icon_kind(issue);
    int x = first.left();
    rows::draw_icon(p, issue_icon_path(kind), issue_icon_color(kind, theme.is_dark()).to_qcolor(),
                    x, first.center().y(), icon);
    x += icon + theme.rem_px(0.5);
    rows::draw_text(p, rows::row_font(0.875, QFont::Medium), c.foreground.to_qcolor(),
                    fw::to_qstring(issue.title), x, first, right - x, cut);

    // Line 2: number, times and author, cut where the row ends.
    const std::string author = issue_user_display_name(issue.user);
    x = second.left();
    // `x` carries over from piece to piece, and a piece that would start at or past the row's end
    // is skipped.
    auto text = [&](const QString& piece, const QColor& color, const QFont& font) {
        if (x < second.right())
            x = rows::draw_text(p, font, color, piece, x, second, second.right() - x, cut) + gap;
    };
    text(QStringLiteral("#%1").arg(issue.number), muted, meta);
    text(QStringLiteral("opened %1")
             .arg(fw::to_qstring(relative_time::format_relative_time(issue.created_at, now))),
         muted, meta);
    text(QStringLiteral("by"), muted, meta);
    // The avatar needs the same check, since it isn't drawn through `text`. Without a picture,
    // `paint_avatar` gets a null one and the author's name.
    if (x < second.right()) {
        const int size = theme.rem_px(0.875);
        const QImage* picture = avatars && issue.user && issue.user->avatar_url
                                    ? avatars->image(*issue.user->avatar_url)
                                    : nullptr;
        p.setFont(meta);
        kit::paint_avatar(p, QRectF(x, second.center().y() - size / 2.0, size, size),
                          fw::to_qstring(author), picture);
        x += size + gap;
    }
    text(fw::to_qstring(author), c.foreground.to_qcolor(), meta);
    text(QStringLiteral("·"), muted, meta);
    text(QStringLiteral("updated %1")
             .arg(fw::to_qstring(relative_time::format_relative_time(issue.updated_at, now))),
         muted, meta);

    if (!issue.labels.empty()) rows::paint_label_chips(p, third, third.left(), issue.labels);
    p.restore();
}

namespace {

int issue_row_height(const api::GithubIssue& issue) {
    return issue.labels.empty() ? ISSUE_ROW_HEIGHT : LABELLED_ISSUE_ROW_HEIGHT;
}

void paint_pull_request(QPainter& painter, const QRect& rect,
                        const api::GithubPullRequest& pull_request, rows::AvatarImages* avatars,
                        rows::CutTexts* cut) {
    rows::paint_pull_request_row(painter, rect, pull_request,
                                 {.show_repository = false, .show_author = true},
                                 std::chrono::system_clock::now(), avatars, cut);
}

} // namespace

// These specializations must come before the code below that uses `LOOK`. The entries are
// positional, so their order has to follow the fields of `Look`.
template <>
const RowListDelegate<IssueRow>::Look RowListDelegate<IssueRow>::LOOK = {
    &issue_search_text, &issue_row_height, &paint_issue_row, "No issue found",
    "No issues match the search"};
template <>
const RowListDelegate<PullRequestRow>::Look RowListDelegate<PullRequestRow>::LOOK = {
    &pull_request_search_text, &rows::pull_request_row_height, &paint_pull_request,
    "No pull request found", "No pull requests match the search"};

template <typename Row>
RowListDelegate<Row>::RowListDelegate(rows::AvatarImages* avatars)
    : avatars_(avatars), rows_(LOOK.search_text) {}

template <typename Row> void RowListDelegate<Row>::set_items(std::vector<Row> items) {
    rows_.set_items(std::move(items));
    show_empty_text(empty_text());
}

template <typename Row> void RowListDelegate<Row>::set_query(std::string query) {
    rows_.set_query(std::move(query));
    show_empty_text(empty_text());
}

// Blames the search only if there were items to search: a query over five items gives the no-match
// text, the same query over none gives the plain empty text.
template <typename Row> QString RowListDelegate<Row>::empty_text() const {
    const bool searched_away = !rows_.query().empty() && !rows_.items().empty();
    return QString::fromLatin1(searched_away ? LOOK.no_match_text : LOOK.empty_text);
}

// The filtering is finished before the task is returned, so there is nothing to wait for.
template <typename Row> fw::Task<void> RowListDelegate<Row>::perform_search(const QString& query) {
    set_query(fw::to_std(query));
    return fw::ready_task();
}

// `index` counts matched rows, not items: if items 1 and 3 match, index 1 is item 3. An index out
// of range has height 0.
template <typename Row> int RowListDelegate<Row>::item_height(int index) const {
    if (index < 0 || index >= items_count()) return 0;
    return LOOK.height(*rows_.matched_items()[static_cast<std::size_t>(index)]);
}

template <typename Row>
void RowListDelegate<Row>::paint_item(QPainter& painter, const QRect& rect, int index, bool) const {
    if (index < 0 || index >= items_count()) return;
    LOOK.paint(painter, rect, *rows_.matched_items()[static_cast<std::size_t>(index)], avatars_,
               nullptr);
}

// Runs the row's paint function again, this time with a collector for cut texts, so the tooltip
// follows the painted layout. `rect` must therefore be the rectangle the row was painted in.
template <typename Row>
QString RowListDelegate<Row>::item_tooltip(int index, const QRect& rect, const QPoint& pos) const {
    if (index < 0 || index >= items_count()) return {};
    const Record& record = *rows_.matched_items()[static_cast<std::size_t>(index)];
    return rows::cut_text_at(pos, [&](QPainter& p, rows::CutTexts& cut) {
        LOOK.paint(p, rect, record, avatars_, &cut);
    });
}

// The failure is stored even without a view, and `empty_or_failure` applies it to the next one
// built. The cast holds because that method puts an `EmptyView` into `empty_`.
void RepoStateListDelegate::set_failure(std::optional<FailureText> failure) {
    failure_ = std::move(failure);
    if (empty_) static_cast<EmptyView*>(empty_.data())->set_failure(failure_);
}

// The view belongs to `parent`; `empty_` only refers to the latest one.
QWidget* RepoStateListDelegate::empty_or_failure(QWidget* parent, const QString& empty_text) const {
    auto* view = new EmptyView(empty_text, parent);
    view->set_failure(failure_);
    empty_ = view;
    return view;
}

void RepoStateListDelegate::show_empty_text(const QString& text) const {
    if (empty_) static_cast<EmptyView*>(empty_.data())->set_text(text);
}

template <typename Row> QWidget* RowListDelegate<Row>::render_empty(QWidget* parent) const {
    return empty_or_failure(parent, empty_text());
}

// Instantiated last, after all member definitions, so that each of them is emitted for both row
// types.
template class RowListDelegate<IssueRow>;
template class RowListDelegate<PullRequestRow>;

} // namespace nubex::workspace::github_repo_page
