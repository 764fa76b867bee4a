/*
 * Turns the inbox's notifications into grouped rows, paints them, and answers clicks, searches and
 * tooltips on them. The free functions at the top derive what a notification points to (a number,
 * a web page) and whether it matches a search. In the delegate, items and query are the source
 * state: each change to either goes through apply_query, which derives the rows again. Painting,
 * heights and hit tests read only those derived rows, so an index here counts headers as well as
 * notifications.
 */
#include "workspace/github_page/notification_list.h"

#include <QLabel>

#include <chrono>

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "api/github_shared.h"
#include "api/request.h"
#include "core/relative_time.h"
#include "core/text_case.h"
#include "framework/strings.h"
#include "kit/icons.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "ui/github_rows.h"
#include "workspace/github_page/pull_request_list.h"

namespace nubex::workspace::github_page {

namespace rows = ui::github_rows;

namespace {

// Plain pixels, not scaled by the theme. With a rem of 16 px the contents take 8 (top pad) + 24
// (button) + 4 (gap) + 16 (second line) = 52 of the 56.
constexpr int NOTIFICATION_ROW_HEIGHT = 56;
constexpr std::string_view GITHUB_WEB = "https://github.com/";

QFont font_px(double rem, QFont::Weight weight = QFont::Normal) { return rows::row_font(rem, weight); }

} // namespace

// "repos/o/r/pulls/42" gives 42. A trailing "/" leaves an empty part and so gives none.
std::optional<std::uint64_t> parse_last_path_number(std::string_view text) {
    const auto slash = text.rfind('/');
    std::string_view part = slash == std::string_view::npos ? text : text.substr(slash + 1);
    // One sign at most is dropped: "+7" gives 7, "+" alone is empty and gives none, and "++7"
    // fails in the loop on the second sign.
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    if (part.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since the unsigned product would wrap silently. At
        // 1844674407370955161 a next digit 5 still fits, as the limit is that same value; a 6
        // lowers the limit by one and gives none.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// "o/r" passes; "o", "/r", "o/" and "o/r/x" are all refused, so callers can build a path from the
// result without checking the parts again.
std::optional<RepositoryName> split_full_name(std::string_view full_name) {
    const auto slash = full_name.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == full_name.size()) return std::nullopt;
    if (full_name.find('/', slash + 1) != std::string_view::npos) return std::nullopt;
    return RepositoryName{std::string(full_name.substr(0, slash)),
                          std::string(full_name.substr(slash + 1))};
}

std::optional<std::string> notification_web_url(const api::GithubNotification& n) {
    const auto name = split_full_name(n.repository.full_name);
    if (!name) return std::nullopt;
    std::string url = std::string(GITHUB_WEB) + api::encode_path_segment(name->owner) + "/" +
                      api::encode_path_segment(name->repo);
    // This test comes before the types: a release or discussion without a subject address leads to
    // the repository's page, not to its list.
    if (!n.subject.url) return url;
    if (n.subject.type_ == "Release") return url + "/releases";
    if (n.subject.type_ == "Discussion") return url + "/discussions";
    return url;
}

std::optional<std::uint64_t> notification_subject_number(const api::GithubNotification& n) {
    // The type is checked first because other subjects' addresses may also end in a number that is
    // no issue or pull request number.
    if (!n.subject.url || (n.subject.type_ != "Issue" && n.subject.type_ != "PullRequest")) return std::nullopt;
    return parse_last_path_number(*n.subject.url);
}

// `lower_query` must already be lower-cased, as apply_query does. The number is tried last, once
// no text field matches.
bool notification_matches_query(const api::GithubNotification& n, std::string_view lower_query) {
    if (lower_query.empty()) return true;
    if (text_case::lower_contains(n.subject.title, lower_query) ||
        text_case::lower_contains(n.repository.full_name, lower_query) ||
        text_case::lower_contains(n.reason, lower_query))
        return true;
    const auto number = notification_subject_number(n);
    return number && api::github_shared::number_matches_query(*number, lower_query);
}

GithubNotificationListDelegate::GithubNotificationListDelegate(DoneHandler on_done)
    : on_done_(std::move(on_done)) {}

void GithubNotificationListDelegate::set_items(std::vector<NotificationRef> items) {
    items_ = std::move(items);
    apply_query(query_);
}

// Takes the query by value, so the other methods can pass `query_` itself to refresh the rows: the
// copy is made before the member is assigned.
void GithubNotificationListDelegate::apply_query(std::string query) {
    query_ = std::move(query);
    const std::string lower_query = text_case::to_lower(query_);
    // The flag tells the groups whether a search is active; the two functions give an item's group
    // key and whether it passes the search.
    groups_.derive(
        items_, !query_.empty(), [](const NotificationRef& n) { return n->repository.full_name; },
        [&](const NotificationRef& n) { return notification_matches_query(*n, lower_query); });
    // An empty body already on screen is not rendered again here, so its label is updated in
    // place. The guarded pointer is null before the first such body and after the label is
    // destroyed.
    if (empty_label_) empty_label_->setText(empty_text());
}

QString GithubNotificationListDelegate::empty_text() const {
    return !query_.empty() && !items_.empty() ? QStringLiteral("No notifications match the search")
                                              : QStringLiteral("No notifications");
}

bool GithubNotificationListDelegate::mark_read(const std::string& id) {
    bool changed = false;
    for (auto& n : items_) {
        if (n->id != id || !n->unread) continue;
        // Changes a copy because the notification is shared: other holders of the old pointer keep
        // seeing it unread. The loop goes on after a hit, so duplicates of the id are marked too.
        auto copy = std::make_shared<api::GithubNotification>(*n);
        copy->unread = false;
        n = std::move(copy);
        changed = true;
    }
    // The rows must be derived again to pick up the replaced pointers; otherwise they could go on
    // painting the unread dot.
    apply_query(query_);
    return changed;
}

void GithubNotificationListDelegate::remove_notification(const std::string& id) {
    std::erase_if(items_, [&](const NotificationRef& n) { return n->id == id; });
    apply_query(query_);
}

std::uint64_t GithubNotificationListDelegate::unread_count() const {
    std::uint64_t unread = 0;
    for (const auto& n : items_) unread += n->unread ? 1 : 0;
    return unread;
}

// The search is finished before this returns; the task is already complete.
fw::Task<void> GithubNotificationListDelegate::perform_search(const QString& query) {
    apply_query(fw::to_std(query));
    return fw::ready_task();
}

void GithubNotificationListDelegate::confirm(bool) {
    // A negative index is stopped before the cast, which would turn -1 into a huge unsigned index.
    if (selected_ && *selected_ >= 0) (void)groups_.toggle(static_cast<std::size_t>(*selected_));
}

// Null for a header or an index out of range. The pointer leads into the derived rows, so it must
// not be kept across a call that derives them again.
const NotificationRef* GithubNotificationListDelegate::notification_at(int index) const {
    if (index < 0 || index >= items_count()) return nullptr;
    const Row& row = groups_.rows()[static_cast<std::size_t>(index)];
    return row.is_header ? nullptr : &row.item;
}

int GithubNotificationListDelegate::item_height(int index) const {
    if (index < 0 || index >= items_count()) return 0;
    return groups_.rows()[static_cast<std::size_t>(index)].is_header ? rows::GROUP_HEADER_HEIGHT
                                                            : NOTIFICATION_ROW_HEIGHT;
}

// Painting, clicks and the tooltip all take the button's place from here, so they agree.
// QRect::right() is the last pixel inside, hence the + 1: in a row 400 wide from 0, with pad 8 and
// side 24, the button starts at 399 - 8 - 24 + 1 = 368 and leaves 8 pixels free.
QRect GithubNotificationListDelegate::done_button_rect(const QRect& rect) {
    const auto& theme = kit::theme();
    const int pad = theme.rem_px(0.5);
    const int side = theme.rem_px(1.5);
    return {rect.right() - pad - side + 1, rect.top() + pad, side, side};
}

void GithubNotificationListDelegate::paint_item(QPainter& p, const QRect& rect, int index,
                                                bool) const {
    paint_row(p, rect, index, nullptr);
}

// Serves both painting and tooltips: with `cut` set, the text helpers can report shortened texts
// there, at the very positions used on screen.
void GithubNotificationListDelegate::paint_row(QPainter& p, const QRect& rect, int index,
                                               rows::CutTexts* cut) const {
    if (index < 0 || index >= items_count()) return;
    const Row& row = groups_.rows()[static_cast<std::size_t>(index)];
    if (row.is_header) {
        rows::paint_group_header(p, rect, fw::to_qstring(row.key), row.collapsed, cut);
        return;
    }
    const api::GithubNotification& n = *row.item;
    const auto& theme = kit::theme();
    const auto& c = theme.colors();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const int pad = theme.rem_px(0.5);
    const int gap = theme.rem_px(0.5);
    const QRect done = done_button_rect(rect);
    const QRect first(rect.left() + pad, done.top(), done.left() - gap - rect.left() - pad,
                      done.height());
    int title_width = first.width();
    const int dot = 6;
    // Keeps room for the dot at the right end of the line. In the 400 wide row the line is 352
    // wide from 8, so an unread title gets 338 and ends at 346, and the dot starts at 354.
    if (n.unread) title_width -= dot + gap;
    rows::draw_text(p, font_px(0.875, QFont::Medium), c.foreground.to_qcolor(),
                    fw::to_qstring(n.subject.title), first.left(), first, title_width, cut);
    if (n.unread) {
        p.setPen(Qt::NoPen);
        p.setBrush(kit::hsl_deg(221, 83, 53).to_qcolor()); // blue, shade 600
        p.drawEllipse(QRectF(first.right() - dot + 1, first.center().y() - dot / 2.0, dot, dot));
    }
    // Hovering anywhere on the row fills the button. The fill must come before the check icon,
    // which is drawn over it.
    if (hovered_ == index) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.accent.to_qcolor());
        p.drawRoundedRect(QRectF(done), theme.radius(), theme.radius());
    }
    const int icon = theme.rem_px(0.875);
    // Rendered at the device's pixel ratio so that the icon stays sharp on high density screens; 1
    // without a device.
    const QPixmap check = kit::render_icon(QStringLiteral("icons/check.svg"), c.foreground.to_qcolor(),
                                           icon, p.device() ? p.device()->devicePixelRatioF() : 1);
    p.drawPixmap(done.center().x() - icon / 2 + 1, done.center().y() - icon / 2 + 1, check);

    const QRect second(rect.left() + pad, done.bottom() + 1 + theme.rem_px(0.25),
                       rect.width() - 2 * pad, theme.rem_px(1));
    const QFont meta = font_px(0.75);
    p.setFont(meta);
    p.setPen(c.muted_foreground.to_qcolor());
    const QString updated = QStringLiteral("Updated ") +
                            fw::to_qstring(relative_time::format_relative_time(
                                n.updated_at, std::chrono::system_clock::now()));
    const QFontMetrics mm(meta);
    p.drawText(second, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, updated);
    // The reason starts after the measured width of the time text, so both must use the same font.
    // Only the reason is passed to `cut`, as the time text is drawn directly.
    const int reason_x = second.left() + mm.horizontalAdvance(updated) + gap;
    rows::draw_text(p, meta, c.muted_foreground.to_qcolor(), fw::to_qstring(n.reason), reason_x,
                    second, second.right() - reason_x, cut);
    p.restore();
}

bool GithubNotificationListDelegate::item_mouse_event(int index, const QRect& rect,
                                                      QMouseEvent& event) {
    const NotificationRef* n = notification_at(index);
    if (!n || !done_button_rect(rect).contains(event.position().toPoint())) return false;
    // Moves are left to the list even over the button.
    if (event.type() == QEvent::MouseMove) return false;
    // The press and the release stay with the button: the row is neither selected nor opened.
    if (event.type() == QEvent::MouseButtonRelease && event.button() == Qt::LeftButton && on_done_) {
        // Copied before the call: the handler may remove this notification, which could destroy
        // the string while remove_notification still compares against it.
        const std::string id = (*n)->id;
        on_done_(id);
    }
    return true;
}

QString GithubNotificationListDelegate::item_tooltip(int index, const QRect& rect,
                                                     const QPoint& pos) const {
    if (notification_at(index) && done_button_rect(rect).contains(pos))
        return QStringLiteral("Mark as done");
    return rows::cut_text_at(
        pos, [&](QPainter& p, rows::CutTexts& cut) { paint_row(p, rect, index, &cut); });
}

QWidget* GithubNotificationListDelegate::render_empty(QWidget* parent) const {
    QWidget* box = render_home_list_empty(parent, QStringLiteral("icons/inbox.svg"), empty_text());
    // Finds the label by the object name that render_home_list_empty sets. If the names differ,
    // this is null and apply_query stops updating the text.
    empty_label_ = box->findChild<QLabel*>(QStringLiteral("github-home-list-empty-text"));
    return box;
}

QWidget* GithubNotificationListDelegate::render_loading(QWidget* parent) const {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("github-home-notifications-loading"));
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(new kit::Spinner(box), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

} // namespace nubex::workspace::github_page
