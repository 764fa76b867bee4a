#include "workspace/git_page/git_file_list_widget.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <tuple>
#include <utility>

#include "framework/strings.h"
#include "kit/code_shaping.h"
#include "kit/icons.h"
#include "kit/theme.h"
#include "ui/file_icons.h"
#include "workspace/git_page/git_page.h"

namespace nubex::workspace::git_page {

namespace {

constexpr int PAD = 8;
constexpr int BUTTON = 22;
// Where a row's path starts: after the status letter, the stage indicator and the file icon.
constexpr int PATH_LEFT = PAD + 60;

QString text_of(std::string_view s) {
    return row_path_text(s);
}

} // namespace

GitFileListWidget::GitFileListWidget(GitPage& page, QWidget* parent)
    : QAbstractScrollArea(parent), page_(page) {
    setObjectName(QStringLiteral("git-file-list"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row_height_ = std::max(24, kit::theme().rem_px(1.75));
    sync();
}

void GitFileListWidget::sync() {
    const int offset = verticalScrollBar()->value();
    // What stays where it is on screen, first that is still listed: the row under the pointer,
    // the selected row while in view, then the lines in view from the top.
    std::vector<std::pair<LineKey, int>> anchors;
    const auto anchor_line = [&](int line) {
        if (line >= 0 && line < static_cast<int>(lines_.size()))
            anchors.emplace_back(key_of(shown_, lines_[static_cast<std::size_t>(line)]), line * row_height_ - offset);
    };
    const int first_visible = offset / row_height_;
    const int last_visible = (offset + viewport()->height()) / row_height_;
    if (pointer_) anchor_line((pointer_->y() + offset) / row_height_);
    if (shown_.selected_index) {
        const int selected = line_of(*shown_.selected_index);
        if (selected >= first_visible && selected <= last_visible) anchor_line(selected);
    }
    for (int line = first_visible; line <= last_visible; ++line) anchor_line(line);
    const auto selected_path = [](const GitFileListDelegate& list) -> std::optional<std::string> {
        const auto* entry = list.selected_index ? list.entry_at(*list.selected_index) : nullptr;
        if (!entry) return std::nullopt;
        return entry->path;
    };
    const std::optional<std::string> selected_before = selected_path(shown_);
    const std::vector<LineKey> keys_before = visible_keys();
    Frame before{shown_, lines_, offset, {}};

    shown_ = page_.file_list();
    loading_ = page_.first_status_pending();
    const auto& list = shown_;
    lines_.clear();
    lines_.reserve(static_cast<std::size_t>(list.row_count()) + list.sections().size());
    for (int s = 0; s < static_cast<int>(list.sections().size()); ++s) {
        if (list.grouped()) lines_.push_back({s, -1});
        const int rows = static_cast<int>(list.sections()[static_cast<std::size_t>(s)].rows.size());
        for (int r = 0; r < rows; ++r) lines_.push_back({s, r});
    }
    update_scroll_range();

    placing_ = true;
    for (const auto& [key, y] : anchors) {
        if (const auto line = line_of_key(key)) {
            verticalScrollBar()->setValue(*line * row_height_ - y);
            break;
        }
    }
    // A file opened from elsewhere (the file search, say) moves the selection to its row: the
    // row comes into view.
    if (list.selected_index && selected_path(list) != selected_before)
        ensure_visible(line_of(*list.selected_index));
    // The row staged or unstaged left its side: it is followed to the other one.
    if (acted_on_ && !line_of_key(*acted_on_)) {
        if (const auto moved = line_of_key({acted_on_->path, !acted_on_->staged, false}))
            keep_in_view(*moved, offset);
        acted_on_.reset();
    }
    placing_ = false;

    hovered_line_.reset();
    if (pointer_) {
        const auto row = row_at(*pointer_);
        if (row) hovered_line_ = line_of(*row);
    }
    const auto now = fw::executor().now();
    std::erase_if(moved_from_, [now](const Frame& frame) { return frame.until <= now; });
    // Rows that take the place of no rows (the first read) cannot be mistaken for others.
    if (!before.lines.empty() && visible_keys() != keys_before) {
        before.until = now + MOVED_ROWS_GRACE;
        moved_from_.push_back(std::move(before));
    }
    viewport()->update();
}

GitFileListWidget::LineKey GitFileListWidget::key_of(const GitFileListDelegate& list, const Line& line) {
    const auto& section = list.sections()[static_cast<std::size_t>(line.section)];
    if (line.row < 0) return {{}, section.is_staged, true};
    return {section.rows[static_cast<std::size_t>(line.row)]->path, section.is_staged, false};
}

std::vector<GitFileListWidget::LineKey> GitFileListWidget::visible_keys() const {
    std::vector<LineKey> keys;
    const int offset = verticalScrollBar()->value();
    const int last = std::min(static_cast<int>(lines_.size()) - 1, (offset + viewport()->height()) / row_height_);
    for (int line = offset / row_height_; line <= last; ++line)
        keys.push_back(key_of(shown_, lines_[static_cast<std::size_t>(line)]));
    // Where the first line starts matters too: a list scrolled by part of a row moved.
    keys.push_back({std::to_string(offset % row_height_), false, true});
    return keys;
}

std::optional<int> GitFileListWidget::line_of_key(const LineKey& key) const {
    for (std::size_t line = 0; line < lines_.size(); ++line) {
        const Line& l = lines_[line];
        const auto& section = shown_.sections()[static_cast<std::size_t>(l.section)];
        if (section.is_staged != key.staged || (l.row < 0) != key.header) continue;
        if (key.header || section.rows[static_cast<std::size_t>(l.row)]->path == key.path)
            return static_cast<int>(line);
    }
    return std::nullopt;
}

std::optional<GitFileListWidget::Target> GitFileListWidget::target_at(const GitFileListDelegate& list,
                                                                      const std::vector<Line>& lines,
                                                                      int offset, int row_height,
                                                                      QPoint point) {
    if (point.y() < 0) return std::nullopt;
    const int line = (point.y() + offset) / row_height;
    if (line < 0 || line >= static_cast<int>(lines.size())) return std::nullopt;
    const Line& l = lines[static_cast<std::size_t>(line)];
    const RowPosition position{l.section, l.row};
    const auto* entry = l.row < 0 ? nullptr : list.entry_at(position);
    if (!entry) return std::nullopt;
    return Target{entry->path, list.row_unstages(position), list.row_can_discard(position)};
}

bool GitFileListWidget::drawn_otherwise_a_moment_ago(QPoint point) {
    const auto now = fw::executor().now();
    std::erase_if(moved_from_, [now](const Frame& frame) { return frame.until <= now; });
    const auto target = target_at(shown_, lines_, verticalScrollBar()->value(), row_height_, point);
    return std::any_of(moved_from_.begin(), moved_from_.end(), [&](const Frame& frame) {
        return target_at(frame.shown, frame.lines, frame.offset, row_height_, point) != target;
    });
}

void GitFileListWidget::scrollContentsBy(int dx, int dy) {
    // The user's own scrolling moves what the earlier frames would show as well.
    if (!placing_) {
        for (Frame& frame : moved_from_) frame.offset -= dy;
    }
    QAbstractScrollArea::scrollContentsBy(dx, dy);
}

QString GitFileListWidget::placeholder_text() const {
    // A repository that cannot be read has no rows either: why is said below the list.
    if (!lines_.empty() || page_.repository_unavailable()) return {};
    // Until the first read of the repository is back, no rows does not mean no changes.
    if (loading_) return QStringLiteral("Loading changes...");
    // A merge whose conflicts all went to the current side still waits for its commit.
    if (page_.merge_in_progress()) return QStringLiteral("No changes. Commit to conclude the merge.");
    return QStringLiteral("No changes");
}

void GitFileListWidget::update_scroll_range() {
    const int total = static_cast<int>(lines_.size()) * row_height_;
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(row_height_);
}

int GitFileListWidget::line_of(RowPosition position) const {
    // Lines are in section order; a binary search would do, but sections are few.
    int line = 0;
    const auto& list = shown_;
    for (int s = 0; s < position.section && s < static_cast<int>(list.sections().size()); ++s)
        line += static_cast<int>(list.sections()[static_cast<std::size_t>(s)].rows.size()) +
                (list.grouped() ? 1 : 0);
    return line + (list.grouped() ? 1 : 0) + position.row;
}

QRect GitFileListWidget::row_rect(RowPosition position) const {
    if (!shown_.entry_at(position)) return {};
    const int y = line_of(position) * row_height_ - verticalScrollBar()->value();
    return {0, y, viewport()->width(), row_height_};
}

QRect GitFileListWidget::stage_button_rect(RowPosition position) const {
    const QRect row = row_rect(position);
    if (row.isEmpty()) return {};
    return {row.right() - PAD - BUTTON + 1, row.top() + (row_height_ - BUTTON) / 2, BUTTON, BUTTON};
}

QRect GitFileListWidget::discard_button_rect(RowPosition position) const {
    if (!shown_.row_can_discard(position)) return {};
    const QRect stage = stage_button_rect(position);
    return stage.translated(-(BUTTON + 2), 0);
}

std::optional<RowPosition> GitFileListWidget::row_at(QPoint point) const {
    const int line = (point.y() + verticalScrollBar()->value()) / row_height_;
    if (point.y() < 0 || line < 0 || line >= static_cast<int>(lines_.size())) return std::nullopt;
    const Line& l = lines_[static_cast<std::size_t>(line)];
    if (l.row < 0) return std::nullopt;
    return RowPosition{l.section, l.row};
}

const QPixmap& GitFileListWidget::icon(const QString& path, const QColor& color, int size) {
    const QString key = path + QLatin1Char('|') + color.name(QColor::HexArgb) +
                        QLatin1Char('|') + QString::number(size);
    auto it = icons_.find(key);
    if (it == icons_.end())
        it = icons_.insert(key, kit::render_icon(path, color, size, devicePixelRatioF()));
    return *it;
}

void GitFileListWidget::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const auto& theme = kit::theme();
    const auto& colors = theme.colors();
    painter.fillRect(viewport()->rect(), colors.sidebar.to_qcolor());
    painter.setFont(row_font());
    if (lines_.empty()) {
        painter.setPen(colors.muted_foreground.to_qcolor());
        painter.drawText(viewport()->rect(), Qt::AlignCenter, placeholder_text());
        return;
    }
    // The row under the pointer is found again on every frame: a wheel scroll or new rows move
    // the rows under a pointer that stays still, and the buttons belong to the row it is over.
    hovered_line_.reset();
    if (pointer_) {
        if (const auto row = row_at(*pointer_)) hovered_line_ = line_of(*row);
    }
    const int offset = verticalScrollBar()->value();
    const int first = offset / row_height_;
    const int last = std::min(static_cast<int>(lines_.size()) - 1,
                              (offset + viewport()->height()) / row_height_);
    const auto& list = shown_;
    for (int line = first; line <= last; ++line) {
        const Line& l = lines_[static_cast<std::size_t>(line)];
        const QRect rect(0, line * row_height_ - offset, viewport()->width(), row_height_);
        if (l.row < 0) {
            const auto& section = list.sections()[static_cast<std::size_t>(l.section)];
            const QColor muted = colors.muted_foreground.to_qcolor();
            const QColor icon_color =
                section.is_staged ? added_color(theme.is_dark()).to_qcolor() : muted;
            painter.drawPixmap(PAD, rect.top() + (row_height_ - 14) / 2,
                               icon(section.is_staged ? QStringLiteral("icons/circle-check.svg")
                                                      : QStringLiteral("icons/minus.svg"),
                                    icon_color, 14));
            painter.setPen(muted);
            painter.drawText(rect.adjusted(PAD + 20, 0, -PAD, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             fw::to_qstring(section.title));
            continue;
        }
        paint_row(painter, rect, {l.section, l.row});
    }
}

void GitFileListWidget::paint_row(QPainter& painter, const QRect& rect, RowPosition position) {
    const auto& theme = kit::theme();
    const auto& colors = theme.colors();
    const bool dark = theme.is_dark();
    const auto& list = shown_;
    const git::StatusEntry* listed = list.entry_at(position);
    if (!listed) return;
    const git::StatusEntry& entry = *listed;
    const int line = line_of(position);
    const bool selected = list.selected_index == position;
    const bool hovered = hovered_line_ == line;
    if (list.active_path && paths_equal(*list.active_path, entry.path))
        painter.fillRect(rect, colors.sidebar_accent.with_alpha_multiplied(0.35f).to_qcolor());
    if (selected) painter.fillRect(rect, colors.list_active.to_qcolor());
    else if (hovered) painter.fillRect(rect, colors.list_hover.to_qcolor());

    const int mid = rect.top() + row_height_ / 2;
    // Each section tells its own side of a path changed in two ways.
    const git::ChangeKind kind = list.row_kind(position);
    int x = PAD;
    painter.setPen(status_kind_color(kind, dark).to_qcolor());
    painter.drawText(QRect(x, rect.top(), 14, row_height_), Qt::AlignCenter,
                     fw::to_qstring(status_kind_letter(kind)));
    x += 18;
    const bool staged = entry.stage != git::StageState::Unstaged;
    painter.drawPixmap(x, mid - 7,
                       icon(staged ? QStringLiteral("icons/circle-check.svg")
                                   : QStringLiteral("icons/minus.svg"),
                            staged ? stage_state_color(entry.stage, dark).to_qcolor()
                                   : colors.muted_foreground.to_qcolor(),
                            14));
    x += 20;
    const QString name = text_of(file_name_of(entry.path));
    // A folder row (an untracked folder holding a repository of its own) shows as a folder.
    const auto file_icon = is_folder_row(entry.path) ? std::optional<QString>(QStringLiteral("icons/folder.svg"))
                                                     : ui::file_icon_for_path(name);
    const QColor icon_color = colors.sidebar_foreground.to_qcolor();
    const QPixmap* drawing = file_icon ? &icon(*file_icon, icon_color, 16) : nullptr;
    if (!drawing || drawing->isNull()) drawing = &icon(QStringLiteral("icons/file.svg"), icon_color, 16);
    painter.drawPixmap(x, mid - 8, *drawing);
    x += 22;

    int right = rect.right() - PAD;
    if (hovered) {
        const QRect stage = stage_button_rect(position);
        const bool unstage = list.row_unstages(position);
        painter.drawPixmap(stage.center() - QPoint(7, 7),
                           icon(unstage ? QStringLiteral("icons/minus.svg")
                                        : QStringLiteral("icons/plus.svg"),
                                colors.foreground.to_qcolor(), 14));
        right = stage.left() - 4;
        const QRect discard = discard_button_rect(position);
        if (!discard.isEmpty()) {
            painter.drawPixmap(discard.center() - QPoint(7, 7),
                               icon(QStringLiteral("icons/undo.svg"), colors.foreground.to_qcolor(),
                                    14));
            right = discard.left() - 4;
        }
    }

    // The path: a muted folder prefix that gives way first, then the whole file name.
    const auto labels = layout_row_path(row_path_of(entry, kind), right - x, painter.fontMetrics());
    paint_row_path(
        painter, labels, QRect(x, rect.top(), std::max(0, right - x), row_height_),
        icon(QStringLiteral("icons/arrow-right.svg"), colors.muted_foreground.to_qcolor(), 14),
        colors.muted_foreground.to_qcolor(), colors.sidebar_foreground.to_qcolor());
}

std::vector<RowPathLabel> GitFileListWidget::row_path_labels(RowPosition position) const {
    const auto* entry = shown_.entry_at(position);
    if (!entry) return {};
    return layout_row_path(row_path_of(*entry, shown_.row_kind(position)),
                           viewport()->rect().right() - PAD - PATH_LEFT, QFontMetrics(row_font()));
}

QFont GitFileListWidget::row_font() {
    // The rows are the files' names: drawn as typed, "64x64.png" keeps its x.
    QFont font = kit::typed_font(kit::theme().ui_font());
    font.setPixelSize(kit::theme().rem_px(0.8125));
    return font;
}

void GitFileListWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    update_scroll_range();
}

void GitFileListWidget::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position().toPoint();
    const auto row = row_at(*pointer_);
    const std::optional<int> hovered = row ? std::optional(line_of(*row)) : std::nullopt;
    if (hovered != hovered_line_) {
        hovered_line_ = hovered;
        viewport()->update();
    }
}

void GitFileListWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    pointer_ = point;
    const auto position = row_at(point);
    if (!position || !shown_.entry_at(*position)) return;
    const bool on_stage = stage_button_rect(*position).contains(point);
    const bool on_discard = discard_button_rect(*position).contains(point);
    // The rows just moved and this point showed another file a moment ago: the click was aimed
    // at that one. Nothing is done rather than acting on a file the user did not see there, and
    // a button says so.
    if (drawn_otherwise_a_moment_ago(point)) {
        if (on_stage || on_discard)
            page_.show_notice(NoticeKind::Info,
                              on_discard                         ? "Nothing discarded"
                              : shown_.row_unstages(*position) ? "Nothing unstaged"
                                                                 : "Nothing staged",
                              "The list changed under the pointer as you clicked. Click the file again.");
        return;
    }
    // A copy: the page's operations may replace the list before this handler ends.
    const git::StatusEntry entry = *shown_.entry_at(*position);
    const git::ChangeKind kind = shown_.row_kind(*position);
    if (on_stage) {
        if (shown_.grouped())
            acted_on_ = key_of(shown_, lines_[static_cast<std::size_t>(line_of(*position))]);
        page_.row_stage_toggle(entry.path, shown_.row_unstages(*position), kind);
        return;
    }
    if (on_discard) {
        page_.confirm_discard_file(entry.path, kind);
        return;
    }
    choose(*position);
}

void GitFileListWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void GitFileListWidget::choose(RowPosition position) {
    const auto* entry = shown_.entry_at(position);
    if (!entry) return;
    const std::string path = entry->path;
    // The page's own list may be newer than the one shown: the row is found there by its entry,
    // else by its path.
    const auto& current = page_.file_list();
    const std::optional<RowPosition> in_page =
        current.entry_at(position) == entry ? std::optional(position) : current.position_of(path);
    shown_.selected_index = position;
    ensure_visible(line_of(position));
    viewport()->update();
    page_.open_file(path);
    // A file the page already shows still moves the selection to the chosen row; while the
    // page asks about unsaved edits of another file, the selection stays with that one.
    if (page_.selected_file() && paths_equal(*page_.selected_file(), path)) page_.select_file_row(in_page);
}

void GitFileListWidget::move_selection(int delta) {
    const auto& list = shown_;
    if (list.row_count() == 0) return;
    const int count = static_cast<int>(lines_.size());
    const int from = list.selected_index ? line_of(*list.selected_index) : (delta > 0 ? -1 : count);
    // A step of more than one line (a page, or to either end) stops at the last row it can reach;
    // a single step skips the section headers.
    const int target = std::clamp(from + delta, 0, count - 1);
    const int step = delta > 0 ? 1 : -1;
    std::optional<RowPosition> found;
    for (int line = from + step; line >= 0 && line < count; line += step) {
        const Line& l = lines_[static_cast<std::size_t>(line)];
        if (l.row >= 0) {
            found = RowPosition{l.section, l.row};
            if ((step > 0 && line >= target) || (step < 0 && line <= target)) break;
        }
    }
    if (found && (!list.selected_index || *found != *list.selected_index)) choose(*found);
}

int GitFileListWidget::shown_with(int line) const {
    const bool heads_section = line > 0 && line <= static_cast<int>(lines_.size()) &&
                               lines_[static_cast<std::size_t>(line - 1)].row < 0;
    return heads_section ? line - 1 : line;
}

void GitFileListWidget::ensure_visible(int line) {
    auto* bar = verticalScrollBar();
    for (const int shown : {shown_with(line), line}) {
        const int top = shown * row_height_;
        if (top < bar->value()) bar->setValue(top);
        else if (top + row_height_ > bar->value() + viewport()->height())
            bar->setValue(top + row_height_ - viewport()->height());
    }
}

void GitFileListWidget::keep_in_view(int line, int earlier) {
    const int first = shown_with(line);
    auto* bar = verticalScrollBar();
    const auto shows = [&](int offset) {
        return first * row_height_ >= offset && (line + 1) * row_height_ <= offset + viewport()->height();
    };
    if (shows(bar->value())) return;
    const int kept = std::clamp(earlier, bar->minimum(), bar->maximum());
    if (shows(kept)) return bar->setValue(kept);
    ensure_visible(line);
}

void GitFileListWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        move_selection(-1);
        return;
    case Qt::Key_Down:
        move_selection(1);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int page = std::max(1, viewport()->height() / row_height_ - 1);
        move_selection(event->key() == Qt::Key_PageDown ? page : -page);
        return;
    }
    case Qt::Key_Home:
        move_selection(-static_cast<int>(lines_.size()) - 1);
        return;
    case Qt::Key_End:
        move_selection(static_cast<int>(lines_.size()) + 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const auto selected = shown_.selected_index) choose(*selected);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

bool GitFileListWidget::viewportEvent(QEvent* event) {
    // The rows' own area: a pointer on the scroll bar hovers no row, also while it drags it.
    if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
        pointer_.reset();
        hovered_line_.reset();
        viewport()->update();
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPoint point = help->pos();
        const auto position = row_at(point);
        QString tip;
        const auto& list = shown_;
        const auto* entry = position ? list.entry_at(*position) : nullptr;
        if (entry) {
            if (stage_button_rect(*position).contains(point))
                tip = list.row_unstages(*position) ? QStringLiteral("Unstage file")
                                                   : QStringLiteral("Stage file");
            else if (discard_button_rect(*position).contains(point))
                tip = QStringLiteral("Discard changes");
            else if (point.x() < PAD + 16)
                tip = fw::to_qstring(row_kind_label(*entry, list.row_kind(*position)));
            else if (point.x() < PAD + 38 && entry->stage != git::StageState::Unstaged)
                tip = entry->stage == git::StageState::Both ? QStringLiteral("Partially staged")
                                                            : QStringLiteral("Staged");
            else if (point.x() >= PAD + 38)
                // The whole path, which the row may show cut; a rename says so on a line of
                // its own, which no name can hold.
                tip = row_path_of(*entry, list.row_kind(*position)).old_path
                          ? text_of(entry->path) + QStringLiteral("\nrenamed from ") +
                                text_of(*entry->old_path)
                          : text_of(entry->path);
        }
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace nubex::workspace::git_page
