/*
 * Shows the commit history as a tree, or one of three panels in its place while it loads, when it
 * is empty or when loading failed. The page owns the state: clicks, expansion and activation in
 * the tree are passed to it, and its changed signal brings sync, which copies rows, selection and
 * scroll position back into the tree. Rows are drawn by paint_row, which looks up what a row id
 * means in the page's history state. Painting, tooltips and the label queries share the same
 * layout helpers, so what is reported as cut matches what is drawn as long as they use the same
 * font and left edge.
 */
#include "workspace/git_page/history_tree_widget.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/utf8.h"
#include "framework/strings.h"
#include "kit/code_shaping.h"
#include "kit/label.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/tree_view.h"
#include "ui/file_icons.h"
#include "workspace/git_page/git_page.h"

namespace nubex::workspace::git_page {

namespace {

constexpr int PAD = 12;
constexpr int CHEVRON = 14;

std::string commit_id_of(const std::string& row_id) {
    // Gives an empty string for a row that is not a commit, which the expansion handler uses to
    // ignore it.
    return row_id.starts_with(HISTORY_COMMIT_PREFIX) ? row_id.substr(std::string_view(HISTORY_COMMIT_PREFIX).size())
                                                     : std::string();
}

// The branch labels' text is smaller than the row's.
QFont label_font_of(const QFont& row_font) {
    QFont small = row_font;
    // Two pixels smaller with a floor of 9: a 13 pixel row font gives 11, a 10 pixel one gives 9.
    small.setPixelSize(std::max(9, small.pixelSize() - 2));
    return small;
}

// Where a commit row draws its parts: the author on the right, muted, giving way to the summary
// first; the branch labels as chips from the left, each cut in its middle (names that share a
// long start stay apart) to at most half of what is left; then the summary.
struct CommitRowLayout {
    struct Chip {
        QRect rect;
        QString text;  // the whole label
        QString shown; // as it fits its chip
        bool head = false;
    };
    QRect author;
    QString author_text; // as it fits
    QString author_whole;
    std::vector<Chip> chips;
    QRect summary;
    QString summary_text; // as it fits
    QString summary_whole;
};

// Works from both ends towards the middle: x moves right past the chevron and the chips, right
// moves left past the author, and the summary gets what remains. For a row 300 wide at left 12, x
// starts at 32 and right at 287, so the author may take 85 pixels and right then becomes 194. The
// first chip may take up to (194 - 32) / 2 = 81 pixels.
CommitRowLayout layout_commit_row(const git::HistoryCommit& commit, const QRect& rect, int left,
                                  const QFont& row_font) {
    CommitRowLayout out;
    const QFontMetrics metrics(row_font);
    const QFontMetrics small_metrics(label_font_of(row_font));
    const int mid = rect.top() + rect.height() / 2;
    int x = left + CHEVRON + 6;
    int right = rect.right() - PAD;
    const QString author = fw::to_qstring(commit.author);
    const int author_width = std::min(metrics.horizontalAdvance(author), (right - x) / 3);
    out.author = QRect(right - author_width, rect.top(), author_width, rect.height());
    out.author_text = metrics.elidedText(author, Qt::ElideRight, author_width);
    out.author_whole = author;
    right -= author_width + 8;
    for (const auto& label : commit.labels) {
        const QString text = fw::to_qstring(label);
        // The 12 extra pixels are the chip's padding. The text is fitted to width - 10, the same 5
        // pixels a side that paint_row leaves, so a label with enough room keeps 2 spare pixels
        // and is not cut.
        const int width = std::min(small_metrics.horizontalAdvance(text) + 12, std::max(0, (right - x) / 2));
        // Ends the chips at the first one that would be too narrow to read, and later labels are
        // left out as well. With less than 48 pixels between x and right, no further chip is
        // added.
        if (width < 24) break;
        out.chips.push_back({QRect(x, mid - 8, width, 16), text,
                             small_metrics.elidedText(text, Qt::ElideMiddle, width - 10),
                             label.starts_with("HEAD")});
        x += width + 4;
    }
    // A summary of nothing but whitespace counts as empty. The substitute text is also stored as
    // the whole text, so the tooltip compares like with like.
    const std::string summary(utf8::trim_whitespace(commit.summary));
    const QString shown = summary.empty() ? QStringLiteral("No commit message") : fw::to_qstring(summary);
    out.summary = QRect(x, rect.top(), std::max(0, right - x), rect.height());
    out.summary_text = metrics.elidedText(shown, Qt::ElideRight, std::max(0, right - x));
    out.summary_whole = shown;
    return out;
}

// The font the tree draws its rows in.
QFont row_font() {
    QFont font = kit::theme().ui_font();
    // Tooltips and the label queries have no painter to ask, so they measure with this font. It
    // has to stay equal to the font paint_row gets from its painter, or they would report cuts
    // that differ from the drawn ones.
    font.setPixelSize(kit::theme().rem_px(0.8125));
    return font;
}

// Where a file row draws its path: after the change letter and the file-type icon.
QRect file_path_area(const QRect& rect, int depth) {
    // The 18 pixels are the change letter's column and the 22 are the 16 pixel icon with its gap.
    // paint_row advances by the same 18 and draws the icon there, so the numbers must change
    // together.
    const int x = PAD + depth * kit::TreeView::INDENT + 18 + 22;
    return QRect(x, rect.top(), std::max(0, rect.right() - PAD - x), rect.height());
}

} // namespace

RowPath file_row_path(const HistoryFileEntry& file) {
    return {file.path, file.old_path, file.kind == git::CommitFileChangeKind::Deleted};
}

// Needs the row in both places: the history state says that it is a file, and the tree's current
// rows give its depth. If either lacks it, the result is empty.
std::vector<RowPathLabel> HistoryTreeWidget::file_row_labels(const std::string& row_id) const {
    const HistoryRow* meaning = page_.history_tree().row(row_id);
    if (!meaning || meaning->kind != HistoryRow::Kind::File) return {};
    const auto& rows = tree_->rows();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const kit::TreeRow& r) { return r.item->id == row_id; });
    if (row == rows.end()) return {};
    const QRect area = file_path_area(tree_->row_rect(row_id), row->depth);
    return layout_row_path(file_row_path(meaning->file), area.width(),
                           QFontMetrics(kit::typed_font(row_font())));
}

std::vector<QString> HistoryTreeWidget::commit_row_chips(const std::string& row_id) const {
    const HistoryRow* meaning = page_.history_tree().row(row_id);
    if (!meaning || meaning->kind != HistoryRow::Kind::Commit) return {};
    const git::HistoryCommit* commit = page_.history_tree().commit(meaning->commit_id);
    const QRect rect = tree_->row_rect(row_id);
    if (!commit || rect.isEmpty()) return {};
    std::vector<QString> shown;
    // Passes PAD alone as the left edge, which matches paint_row because commits are the tree's
    // top-level items and have no indent.
    for (const auto& chip : layout_commit_row(*commit, rect, PAD, row_font()).chips) shown.push_back(chip.shown);
    return shown;
}

// Builds the three panels and the tree as siblings in one column, each with the same stretch, so
// whichever one sync leaves visible fills the widget.
HistoryTreeWidget::HistoryTreeWidget(GitPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("git-history-tree-container"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto muted_text = [](const QString& text, QWidget* parent) {
        auto* label = new kit::Label(text, parent);
        label->set_color_role(&kit::ThemeColors::muted_foreground);
        label->set_text_size_rem(0.875);
        return label;
    };
    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("git-history-loading-container"));
    auto* loading_column = new QVBoxLayout(loading_);
    auto* loading_content = new QWidget(loading_);
    loading_content->setObjectName(QStringLiteral("git-history-loading-content"));
    auto* loading_row = new QHBoxLayout(loading_content);
    loading_row->setContentsMargins(0, 0, 0, 0);
    loading_row->setSpacing(8);
    loading_row->addWidget(new kit::Spinner(loading_content));
    loading_row->addWidget(muted_text(QStringLiteral("Loading history..."), loading_content));
    loading_column->addWidget(loading_content, 0, Qt::AlignCenter);
    column->addWidget(loading_, 1);
    empty_ = new QWidget(this);
    empty_->setObjectName(QStringLiteral("git-history-empty-container"));
    auto* empty_column = new QVBoxLayout(empty_);
    empty_column->addWidget(muted_text(QStringLiteral("No commits to display"), empty_), 0, Qt::AlignCenter);
    column->addWidget(empty_, 1);
    failed_ = new QWidget(this);
    failed_->setObjectName(QStringLiteral("git-history-load-failed"));
    auto* failed_column = new QVBoxLayout(failed_);
    failed_column->setContentsMargins(16, 0, 16, 0);
    failed_text_ = muted_text(QString(), failed_);
    failed_text_->setObjectName(QStringLiteral("git-history-load-failed-text"));
    failed_text_->setWordWrap(true);
    failed_text_->setAlignment(Qt::AlignCenter);
    failed_column->addWidget(failed_text_, 0, Qt::AlignCenter);
    column->addWidget(failed_, 1);
    tree_ = new kit::TreeView(this);
    tree_->setObjectName(QStringLiteral("git-history-tree"));
    // The painter callback captures this and reads the page's state at paint time, so a change in
    // that state needs a repaint, not new items.
    tree_->set_row_painter([this](QPainter& painter, const QRect& rect, const kit::TreeRow& row, bool selected, bool) {
        paint_row(painter, rect, row, selected);
    });
    column->addWidget(tree_, 1);
    // Tooltip events for a scroll area arrive at its viewport, so the filter goes there and not on
    // the tree itself.
    tree_->viewport()->installEventFilter(this);

    connect(tree_, &kit::TreeView::selection_changed, this,
            [this](const std::string& id) { page_.select_history_row(id); });
    // Expansion is reported by commit id, not row id, so the prefix is removed first.
    connect(tree_, &kit::TreeView::expansion_changed, this, [this](const std::string& id, bool expanded) {
        const std::string commit = commit_id_of(id);
        if (!commit.empty()) page_.set_history_commit_expanded(commit, expanded);
    });
    connect(tree_, &kit::TreeView::activated, this, [this](const std::string& id) { page_.activate_history_row(id); });
    // The order matters: sync first brings the rows and the selection up to date, since
    // reveal_selected can only scroll to a row the tree already has selected.
    connect(&page_, &GitPage::history_reveal_requested, this, [this] {
        sync();
        tree_->reveal_selected();
        tree_->setFocus(Qt::OtherFocusReason);
    });
    connect(&page_, &GitPage::changed, this, &HistoryTreeWidget::sync);
    sync();
}

// Exactly one of the four children ends up visible. Loading wins; without commits it is the
// failure or the empty panel, depending on whether a failure is set; otherwise it is the tree.
// Safe to call repeatedly, as the rows are replaced only when the revision has moved.
void HistoryTreeWidget::sync() {
    const auto& history = page_.history_tree();
    // The loading panel appears just for a first load. While commits are already listed, a reload
    // leaves the tree in view.
    const bool loading = page_.history_loading() && page_.history_commits().empty();
    const bool empty = history.commits().empty();
    const auto failure = page_.history_failure();
    loading_->setVisible(loading);
    failed_->setVisible(!loading && empty && failure.has_value());
    failed_text_->setText(fw::to_qstring(failure.value_or("")));
    empty_->setVisible(!loading && empty && !failure);
    tree_->setVisible(!loading && !empty);
    // Skipping unchanged revisions spares the tree a reload on every page change. The scroll check
    // below sits inside this test too, so a new branch takes effect on the scroll position with
    // the next rebuilt rows.
    if (history.revision() != shown_revision_) {
        shown_revision_ = history.revision();
        tree_->set_items(history.items());
        // Another repository's or branch's history opens at its top, where HEAD is; new commits
        // of the branch shown leave the rows the user scrolled to where they are.
        std::string line = page_.selected_repository().value_or("");
        if (const auto& labels = page_.history_ref_labels()) {
            const std::string head = labels->head_label.value_or("");
            // The null character separates the parts, since neither a path nor a branch name can
            // contain one; joined directly, different pairs could give the same text.
            line += '\0' + head;
            // A detached HEAD is on no branch: the commit it stands at is its line.
            if (head == "HEAD") line += '\0' + labels->head_id.value_or("");
        }
        if (line != shown_line_) {
            shown_line_ = std::move(line);
            tree_->verticalScrollBar()->setValue(0);
        }
    }
    const auto& selected = history.selected_row();
    // The history state decides the selection, and the tree is touched only where it differs. If
    // the tree cannot select the row, it ends with none selected rather than keeping a stale one.
    if (selected != tree_->selected_id()) {
        if (!selected || !tree_->select_item(*selected)) tree_->clear_selection();
    }
    // Repaints even when the rows are unchanged, because paint_row also reads state that the
    // revision does not count, such as which file is open.
    tree_->viewport()->update();
}

// Takes a point in viewport coordinates and finds the row by arithmetic, relying on equal row
// heights. With a height of 24 and a scroll offset of 100, y = 50 gives row 150 / 24 = 6, whose
// rectangle starts at 6 * 24 - 100 = 44.
QString HistoryTreeWidget::tooltip_at(QPoint point) const {
    const int index = (point.y() + tree_->verticalScrollBar()->value()) / tree_->row_height();
    const auto& rows = tree_->rows();
    // The test on y is needed besides the one on index: integer division rounds towards zero, so a
    // point just above the viewport could still give row 0.
    if (point.y() < 0 || index < 0 || index >= static_cast<int>(rows.size())) return {};
    const kit::TreeRow& row = rows[static_cast<std::size_t>(index)];
    const HistoryRow* meaning = page_.history_tree().row(row.item->id);
    if (!meaning || meaning->kind != HistoryRow::Kind::Commit) return {};
    const git::HistoryCommit* commit = page_.history_tree().commit(meaning->commit_id);
    if (!commit) return {};
    const QRect rect(0, index * tree_->row_height() - tree_->verticalScrollBar()->value(),
                     tree_->viewport()->width(), tree_->row_height());
    const CommitRowLayout layout =
        layout_commit_row(*commit, rect, PAD + row.depth * kit::TreeView::INDENT, row_font());
    for (const auto& chip : layout.chips) {
        // A chip answers for its own area, and an uncut one gives no tooltip.
        if (chip.rect.contains(point)) return chip.shown != chip.text ? chip.text : QString();
    }
    // If either text is cut, pointing at either one shows both in full, the summary on the first
    // line and the author on the second.
    const bool cut = layout.summary_text != layout.summary_whole || layout.author_text != layout.author_whole;
    if (cut && (layout.summary.contains(point) || layout.author.contains(point)))
        return layout.summary_whole + QLatin1Char('\n') + layout.author_whole;
    return {};
}

bool HistoryTreeWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // A branch label, summary or author cut to fit shows whole.
        const QString tip = tooltip_at(help->pos());
        // Hiding removes a tooltip left from a neighbouring row or chip.
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, tree_->viewport());
        // The event counts as handled even without a tooltip, so the viewport's own handling does
        // not run.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Draws one row according to its meaning in the history state. Loading and empty rows, hints, and
// rows whose meaning or commit cannot be found fall back to plain, which draws the item's label in
// a single colour.
void HistoryTreeWidget::paint_row(QPainter& painter, const QRect& rect, const kit::TreeRow& row, bool selected) {
    const auto& theme = kit::theme();
    const auto& colors = theme.colors();
    const bool dark = theme.is_dark();
    const int left = PAD + row.depth * kit::TreeView::INDENT;
    const int mid = rect.top() + rect.height() / 2;
    const QFontMetrics metrics = painter.fontMetrics();
    const HistoryRow* meaning = page_.history_tree().row(row.item->id);
    const auto plain = [&](const QColor& color) {
        painter.setPen(color);
        const int x = left + CHEVRON + 6;
        painter.drawText(QRect(x, rect.top(), rect.right() - PAD - x, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(fw::to_qstring(row.item->label), Qt::ElideRight, rect.right() - PAD - x));
    };
    if (!meaning) return plain(colors.muted_foreground.to_qcolor());

    switch (meaning->kind) {
    case HistoryRow::Kind::Placeholder:
        return plain(colors.muted_foreground.to_qcolor());
    case HistoryRow::Kind::Hint:
        return plain(colors.link.to_qcolor());
    case HistoryRow::Kind::Commit: {
        const git::HistoryCommit* commit = page_.history_tree().commit(meaning->commit_id);
        if (!commit) return plain(colors.sidebar_foreground.to_qcolor());
        tree_->paint_chevron(painter, rect, row);
        // Kept because the chips switch the painter to the smaller font. The layout measures the
        // author and summary in this font, so it has to be restored before the summary is drawn.
        const QFont normal = painter.font();
        const CommitRowLayout layout = layout_commit_row(*commit, rect, left, normal);
        painter.setPen(colors.muted_foreground.to_qcolor());
        painter.drawText(layout.author, Qt::AlignVCenter | Qt::AlignRight, layout.author_text);
        painter.setFont(label_font_of(normal));
        for (const auto& chip : layout.chips) {
            const QColor tint = (chip.head ? colors.primary : colors.muted_foreground).to_qcolor();
            // The fill is the text's own colour at 15 percent opacity, so a chip follows the theme
            // without a colour of its own.
            QColor fill = tint;
            fill.setAlphaF(0.15f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(chip.rect, 4, 4);
            // The pen was turned off to draw the box without an outline; text is drawn with the
            // pen, so it has to be set again.
            painter.setPen(tint);
            painter.drawText(chip.rect.adjusted(5, 0, -5, 0), Qt::AlignVCenter | Qt::AlignLeft, chip.shown);
        }
        painter.setFont(normal);
        painter.setPen(selected ? colors.foreground.to_qcolor() : colors.sidebar_foreground.to_qcolor());
        painter.drawText(layout.summary, Qt::AlignVCenter | Qt::AlignLeft, layout.summary_text);
        return;
    }
    case HistoryRow::Kind::File: {
        const auto& open = page_.history_file();
        // The commit is compared as well as the path, since the same file can appear under several
        // commits.
        const bool is_open = open && open->commit_id == meaning->commit_id && paths_equal(open->path, meaning->file.path);
        // The open file's row is marked at half strength, and left alone when it is also the
        // selected row.
        if (is_open && !selected)
            painter.fillRect(rect, colors.sidebar_accent.with_alpha_multiplied(0.5f).to_qcolor());
        int x = left;
        const git::ChangeKind kind = change_kind_of(meaning->file.kind);
        painter.setPen(status_kind_color(kind, dark).to_qcolor());
        painter.drawText(QRect(x, rect.top(), 14, rect.height()), Qt::AlignCenter,
                         fw::to_qstring(status_kind_letter(kind)));
        x += 18;
        const QString name = fw::to_qstring(visible_path(file_name_of(meaning->file.path)));
        const auto file_icon = ui::file_icon_for_path(name);
        const QColor icon_color = colors.sidebar_foreground.to_qcolor();
        const QPixmap* drawing = file_icon ? &tree_->icon(*file_icon, icon_color, 16) : nullptr;
        // Used both when the file name has no icon of its own and when that icon gives an empty
        // pixmap.
        if (!drawing || drawing->isNull()) drawing = &tree_->icon(QStringLiteral("icons/file.svg"), icon_color, 16);
        painter.drawPixmap(x, mid - 8, *drawing);
        QFont font = kit::typed_font(painter.font());
        // Bold is set before the path is laid out, so the width is measured in the font that is
        // drawn; bold text is usually wider and would otherwise overrun its area.
        font.setBold(is_open);
        painter.setFont(font);
        const QRect area = file_path_area(rect, row.depth);
        paint_row_path(
            painter,
            layout_row_path(file_row_path(meaning->file), area.width(), QFontMetrics(font)), area,
            tree_->icon(QStringLiteral("icons/arrow-right.svg"),
                        colors.muted_foreground.to_qcolor(), 14),
            colors.muted_foreground.to_qcolor(), colors.sidebar_foreground.to_qcolor());
        return;
    }
    }
}

} // namespace nubex::workspace::git_page
