/*
 * Draws the rows of the timeline: commits, conversation cards with their replies, and the comment
 * composer. Each row is built once and then filled by sync, which may run many times and with
 * different entries, so it compares before it repaints and reuses or hides child widgets instead
 * of rebuilding them. Commit rows and cards put a rail on the left whose line pieces join into one
 * line across neighbouring rows. Clicks and text go to the overview or its conversation, and what
 * they change returns through the next sync.
 */
#include "workspace/github_pr_page/overview/overview_cards.h"

#include "api/github_shared.h"
#include "core/bidi.h"
#include "core/drawn_line.h"
#include "core/text_case.h"
#include "core/utf8.h"
#include "framework/strings.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/code_shaping.h"
#include "kit/dialog.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/popover.h"
#include "kit/root.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "markdown/markdown_view.h"
#include "ui/commit_row.h"
#include "ui/confirm_dialog.h"
#include "ui/emoji_completion.h"
#include "ui/reaction_bar.h"
#include "workspace/github_pr_page/overview/overview_controls.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace nubex::workspace::github_pr_page {

using api::GithubPullRequestReviewState;
using fw::to_qstring;

namespace {

// Also the composer's left margin, which lines its input up with the cards.
constexpr int RAIL_WIDTH = 52;
constexpr int ROW_MIN_HEIGHT = 56;
constexpr int MARKER = 24;

// The marker of a conversation entry: its icon and colour (none: the neutral colour).
std::pair<QString, std::optional<kit::Hsla>> marker_of(const TimelineEvent& e) {
    const bool dark = kit::theme().is_dark();
    // A review that only commented, is pending or was dismissed matches neither test inside and
    // ends at the neutral message icon at the bottom.
    if (e.kind == TimelineEvent::Kind::Review) {
        if (e.review_state == GithubPullRequestReviewState::Approved) {
            return {QStringLiteral("icons/check.svg"),
                    dark ? kit::hsla(0.375f, 0.75f, 0.55f) : kit::hsla(0.389f, 0.7f, 0.4f)};
        }
        if (e.review_state == GithubPullRequestReviewState::ChangesRequested) {
            return {QStringLiteral("icons/file-diff.svg"),
                    dark ? kit::hsla(0, 0.75f, 0.58f) : kit::theme().colors().danger};
        }
    }
    if (e.kind == TimelineEvent::Kind::Thread)
        return {QStringLiteral("icons/eye.svg"), std::nullopt};
    return {QStringLiteral("icons/message-circle.svg"), std::nullopt};
}

// Reviews that approved, asked for changes or were dismissed say so; other entries show only
// who wrote them and when.
std::string verb_of(const TimelineEvent& e) {
    if (e.kind != TimelineEvent::Kind::Review) return {};
    switch (e.review_state) {
    case GithubPullRequestReviewState::Approved:
        return "approved these changes";
    case GithubPullRequestReviewState::ChangesRequested:
        return "requested changes";
    case GithubPullRequestReviewState::Dismissed:
        return "dismissed review";
    case GithubPullRequestReviewState::Pending:
    case GithubPullRequestReviewState::Commented:
        break;
    }
    return {};
}

// The lines of a review comment's diff hunk that end at the commented line: as many as the
// comment covers, at least four, at most twelve; the "@@" header is left out.
std::vector<std::string> hunk_tail(const api::GithubPullRequestReviewComment& rc) {
    std::vector<std::string> lines;
    std::string_view hunk = rc.diff_hunk;
    // Cuts the hunk at its newlines through a view, without copying it. Text after the last
    // newline counts as a line; a newline at the very end adds no empty one.
    while (!hunk.empty()) {
        const auto end = hunk.find('\n');
        std::string_view line = hunk.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Each row is cut at the view's edge; a line of megabytes is never measured whole.
        if (!line.starts_with("@@"))
            lines.emplace_back(line.substr(0, drawn_line::drawn_bytes(line)));
        // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the loop would
        // not end.
        if (end == std::string_view::npos) break;
        hunk.remove_prefix(end + 1);
    }
    std::size_t wanted = 4;
    // The current line numbers are preferred; the original ones stand in where those are missing.
    const auto last = rc.line ? rc.line : rc.original_line;
    const auto first = rc.start_line ? rc.start_line : rc.original_start_line;
    if (last && first && *last >= *first) wanted = static_cast<std::size_t>(*last - *first + 1);
    wanted = std::clamp<std::size_t>(wanted, 4, 12);
    // The surplus is dropped from the front, since the hunk ends at the commented line. The size
    // test keeps the subtraction from going below zero.
    if (lines.size() > wanted)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(wanted));
    return lines;
}

// Puts the rail at the row's left edge. With no top or bottom margin it fills the row's whole
// height, so its line can meet those of the rows above and below.
QHBoxLayout* rail_layout(QWidget* row, TimelineRail* rail) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, kit::theme().rem_px(1), 0);
    layout->setSpacing(0);
    layout->addWidget(rail);
    return layout;
}

} // namespace

// ---- card frame ----

void CardFrame::paintEvent(QPaintEvent*) {
    const auto& c = kit::theme().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.border.to_qcolor(), 1));
    p.setBrush(c.card.to_qcolor());
    // A pen one pixel wide is centred on its path; the half-pixel inset puts the border on whole
    // pixels inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---- code context ----

DiffHunkView::DiffHunkView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pr-overview-thread-code"));
    // With a fixed vertical policy the height comes from sizeHint alone, which is why set_hunk has
    // to call updateGeometry when the number of lines changes.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DiffHunkView::set_hunk(const QString& path, std::vector<QString> lines) {
    // sync passes the hunk each time; an equal one must not cause a new layout and repaint.
    if (path == path_ && lines == lines_) return;
    path_ = path;
    lines_ = std::move(lines);
    updateGeometry();
    update();
}

int DiffHunkView::line_height() const {
    return QFontMetrics(kit::theme().mono_font()).height() + 2;
}

QSize DiffHunkView::sizeHint() const {
    // One line more than the hunk has, for the path bar, plus 8 pixels. With a line height of 16
    // and four lines that is 16 * 5 + 8 = 88; painting ends at 85, which leaves 3 pixels at the
    // bottom.
    return {200, line_height() * (static_cast<int>(lines_.size()) + 1) + 8};
}

QSize DiffHunkView::minimumSizeHint() const {
    // Only the width may shrink, as long text is elided; the height stays that of the hint so that
    // no line is cut off.
    return {40, sizeHint().height()};
}

void DiffHunkView::paintEvent(QPaintEvent*) {
    const auto& c = kit::theme().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(c.border.to_qcolor(), 1));
    p.setBrush(c.background.to_qcolor());
    p.drawRoundedRect(frame, 6, 6);
    const int lh = line_height();
    QFont mono = kit::theme().mono_font();
    p.setFont(mono);
    // Code reads left to right in the order it is stored (its bidirectional controls are marks).
    p.setLayoutDirection(Qt::LeftToRight);
    const QFontMetrics fm(mono);
    // The file's path on a muted bar, then the lines with their diff colours.
    p.setClipRect(rect().adjusted(1, 1, -1, -1));
    p.fillRect(QRect(1, 1, width() - 2, lh + 3), c.muted.to_qcolor());
    p.setPen(c.muted_foreground.to_qcolor());
    kit::draw_code_line(p, QRectF(8, 1, width() - 16, lh + 3),
                        fm.elidedText(path_, Qt::ElideMiddle, width() - 16), mono);
    int y = lh + 5;
    QColor added = success_green().to_qcolor();
    added.setAlphaF(0.16);
    QColor removed = kit::theme().danger_text().to_qcolor();
    removed.setAlphaF(0.16);
    for (const QString& line : lines_) {
        // front() must not be called on an empty string, so an empty line counts as an unchanged
        // one.
        const QChar mark = line.isEmpty() ? QChar(' ') : line.front();
        if (mark == QLatin1Char('+')) p.fillRect(QRect(1, y, width() - 2, lh), added);
        if (mark == QLatin1Char('-')) p.fillRect(QRect(1, y, width() - 2, lh), removed);
        p.setPen(c.foreground.to_qcolor());
        kit::draw_code_line(p, QRectF(8, y, width() - 16, lh),
                            fm.elidedText(line, Qt::ElideRight, width() - 16), mono);
        y += lh;
    }
}

// ---- rail ----

TimelineRail::TimelineRail(QWidget* parent) : QWidget(parent) {
    setFixedWidth(RAIL_WIDTH);
    setMinimumHeight(ROW_MIN_HEIGHT);
}

void TimelineRail::set_marker(const QString& icon, std::optional<kit::Hsla> color, bool first,
                              bool last) {
    // Repeated syncs with the same marker cause no repaint.
    if (icon == icon_ && color == color_ && first == first_ && last == last_) return;
    icon_ = icon;
    color_ = color;
    first_ = first;
    last_ = last;
    update();
}

void TimelineRail::paintEvent(QPaintEvent*) {
    const auto& c = kit::theme().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int cx = width() / 2;
    p.setPen(QPen(c.border.to_qcolor(), 2));
    // The first row has no line above its badge and the last none below. The badge spans 11 to 35,
    // so the pieces that end at 12 and start at 34 reach one pixel under its edge and leave no
    // gap.
    if (!first_) p.drawLine(cx, 0, cx, 12);
    if (!last_) p.drawLine(cx, 34, cx, height());
    kit::Hsla base = color_.value_or(c.muted_foreground);
    // The neutral colour is weakened twice: if it is opaque, its fill has an alpha of 0.55 * 0.45,
    // about 0.25, against 0.45 for an opaque marker colour.
    if (!color_) base.a *= 0.55f;
    QColor fill = base.to_qcolor();
    fill.setAlphaF(fill.alphaF() * 0.45);
    const QRectF badge(cx - MARKER / 2.0, 11, MARKER, MARKER);
    p.setPen(QPen(c.border.to_qcolor(), 1));
    p.setBrush(fill);
    p.drawEllipse(badge);
    const QPixmap pm = kit::render_icon(icon_, c.foreground.to_qcolor(), 14, devicePixelRatioF());
    // Centres the 14 pixel icon in the 24 pixel badge: 7 to the left of the middle, and 5 below
    // the badge's top at 11.
    if (!pm.isNull()) p.drawPixmap(QPointF(cx - 7, 11 + 5), pm);
}

// ---- commit row ----

CommitRow::CommitRow(PrOverview& overview, QWidget* parent)
    : OverviewRow(parent), overview_(overview), rail_(new TimelineRail(this)),
      content_(new QWidget(this)) {
    auto* layout = rail_layout(this, rail_);
    auto* inner = new QHBoxLayout(content_);
    inner->setContentsMargins(8, 4, 8, 4);
    row_ = new ui::github_rows::CommitRow(
        [this](const std::string& sha) { overview_.copy_text(sha); }, content_);
    inner->addWidget(row_);
    layout->addWidget(content_, 1);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(ROW_MIN_HEIGHT);
}

// get_if gives null for a null entry or one of another kind, and the row then stays as it was.
void CommitRow::sync(const TimelineEntry* entry, bool first, bool last) {
    const auto* commit = std::get_if<api::GithubPullRequestCommit>(entry);
    if (!commit) return;
    rail_->set_marker(QStringLiteral("icons/git-commit-horizontal.svg"), std::nullopt, first, last);
    setObjectName(QStringLiteral("github-pr-overview-timeline-commit-") +
                  to_qstring(commit->sha.substr(0, 7)));
    content_->setObjectName(QStringLiteral("github-pr-overview-timeline-commit-row-") +
                            to_qstring(commit->sha));
    // Kept for mouseReleaseEvent, because the entry itself is not held after this call.
    sha_text_ = commit->sha;
    // The author, else the committer; the committed time, else the authored time, else "-".
    const auto& who = commit->author ? commit->author : commit->committer;
    ui::github_rows::CommitRowData data{
        commit->sha, commit->message,
        commit->committed_at.value_or(commit->authored_at.value_or("-")),
        who ? std::optional<std::string>(who->login) : std::nullopt,
        who ? who->avatar_url : std::nullopt};
    if (data != row_->commit()) row_->set_commit(data);
    // The selection belongs to the overview. The row holds a copy only to notice a change and to
    // know in paintEvent whether to draw the highlight.
    const bool selected = overview_.selected_commit_sha() == commit->sha;
    if (selected != selected_) {
        selected_ = selected;
        update();
    }
}

void CommitRow::paintEvent(QPaintEvent*) {
    if (!selected_) return;
    QPainter p(this);
    p.fillRect(content_->geometry(), kit::theme().colors().list_active.to_qcolor());
}

void CommitRow::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left button released over the content selects; the rail is left out, as it is for the
    // highlight.
    if (event->button() == Qt::LeftButton && content_->geometry().contains(event->pos())) {
        overview_.select_commit(sha_text_);
    }
}

// ---- conversation card ----

ConversationCard::ConversationCard(PrOverview& overview, markdown::MarkdownViewOptions options,
                                   QWidget* parent)
    : OverviewRow(parent), overview_(overview), options_(std::move(options)),
      rail_(new TimelineRail(this)), card_(new CardFrame(this)),
      head_(new CommentBlock(overview_, CommentBlock::Role::Head, options_, card_)) {
    auto* layout = rail_layout(this, rail_);
    layout->addWidget(card_, 1);
    column_ = new QVBoxLayout(card_);
    column_->setContentsMargins(12, 8, 12, 8);
    column_->setSpacing(6);
    code_ = new DiffHunkView(card_);
    code_->hide();
    column_->addWidget(code_);
    column_->addWidget(head_);
    setMinimumHeight(ROW_MIN_HEIGHT);
    // Only notes the request, since the editor may not be shown yet; the next sync moves the
    // focus. Each card hears the signal, and one without an open editor clears its flag without
    // effect.
    connect(&overview_.conversation(), &PrConversation::focus_requested, this,
            [this](const QString& editor) {
                if (editor == QStringLiteral("comment-edit") || editor == QStringLiteral("reply"))
                    focus_pending_ = true;
            });
}

// The options are stored as well as passed on, because reply blocks and the code preview created
// later start from options_.
void ConversationCard::set_markdown_options(const markdown::MarkdownViewOptions& options) {
    options_ = options;
    if (code_preview_) code_preview_->set_options(options_);
    head_->set_markdown_options(options_);
    for (auto* r : replies_)
        r->set_markdown_options(options_);
}

// Returns the block for a reply and creates the missing ones up to it: with one block present,
// index 2 adds two. Blocks are not removed when a thread has fewer replies; sync hides them. Their
// Qt parent, the card, owns them.
CommentBlock* ConversationCard::reply_block(std::size_t index) {
    while (replies_.size() <= index) {
        auto* block = new CommentBlock(overview_, CommentBlock::Role::Reply, options_, card_);
        column_->addWidget(block);
        replies_.push_back(block);
    }
    return replies_[index];
}

void ConversationCard::sync(const TimelineEntry* entry, bool first, bool last) {
    const auto* e = std::get_if<TimelineEvent>(entry);
    if (!e) return;
    const auto [icon, color] = marker_of(*e);
    rail_->set_marker(icon, color, first, last);
    // The kind is part of the name so that a review and a comment with the same id stay distinct.
    const QString name = QStringLiteral("%1-%2").arg(static_cast<int>(e->kind)).arg(e->id);
    setObjectName(QStringLiteral("github-pr-overview-timeline-conversation-") + name);
    card_->setObjectName(QStringLiteral("pr-overview-conversation-") + name);
    const bool thread = e->kind == TimelineEvent::Kind::Thread;

    // The code the thread is about, above its first comment: the lines of the file's text when
    // they are known, else the end of the comment's diff hunk.
    const std::string* link = thread ? overview_.thread_code_link(e->id) : nullptr;
    const bool preview =
        link && options_.code_references && options_.code_references->contains(*link);
    // The preview view is created when a thread first needs it and placed right after code_, so it
    // too stands above the first comment.
    if (preview && !code_preview_) {
        code_preview_ = row_markdown(card_);
        code_preview_->setObjectName(QStringLiteral("pr-overview-thread-code-preview"));
        code_preview_->set_options(options_);
        column_->insertWidget(column_->indexOf(code_) + 1, code_preview_);
    }
    // The link is the view's whole text, so an unchanged link needs no new set_markdown call.
    if (preview && *link != shown_code_link_) {
        shown_code_link_ = *link;
        code_preview_->set_markdown(shown_code_link_);
    }
    if (preview) {
        // The view state comes from the overview under the thread's id, so a card that is given
        // another thread takes up that thread's state and not the one before.
        auto state = overview_.markdown_state("thread-code-" + std::to_string(e->id));
        if (code_preview_->state() != state) code_preview_->set_state(std::move(state));
    }
    if (code_preview_) code_preview_->setVisible(preview);
    bool code_shown = false;
    if (thread && !preview) {
        for (const auto& rc : overview_.conversation().review_comments()) {
            // The hunk is taken from the thread's first comment, whose id is the entry's own. If
            // that hunk is empty, no code is shown.
            if (rc.id != e->id || rc.diff_hunk.empty()) continue;
            std::vector<QString> lines;
            for (const auto& l : hunk_tail(rc))
                lines.push_back(to_qstring(utf8::mark_bidi_controls(l)));
            code_->set_hunk(to_qstring(rc.path), std::move(lines));
            code_shown = true;
            break;
        }
    }
    code_->setVisible(code_shown);

    // Reply is offered only below the last comment. With the ids 5, 8 and 9 that is the block for
    // 9; with 5 alone it is the head. An entry that is no thread gets 0 and offers none.
    const std::uint64_t last_id = thread && !e->comment_ids.empty() ? e->comment_ids.back() : 0;
    CommentShown head;
    head.id = e->id;
    head.kind = thread ? CommentKind::ReviewComment : CommentKind::IssueComment;
    head.author = e->author_login;
    // The avatar and reactions are pointers into the entry and the verb sits in a named local, so
    // all of them last until head_->sync returns.
    head.avatar = &e->author_avatar;
    const std::string verb = verb_of(*e);
    head.verb = verb;
    head.time = e->timestamp;
    if (e->body) head.body = *e->body;
    head.node_id = e->node_id;
    head.reactions = &e->reactions;
    // A review's body is passed with the kind of an issue comment but is marked as not editable
    // here.
    head.editable = e->kind != TimelineEvent::Kind::Review;
    head.offers_reply = thread && e->id == last_id;
    head_->sync(head, e->kind, e->id);

    for (std::size_t i = 0; i < e->replies.size(); ++i) {
        const ThreadReply& r = e->replies[i];
        CommentShown shown;
        shown.id = r.id;
        shown.kind = CommentKind::ReviewComment;
        shown.author = r.author_login;
        shown.avatar = &r.author_avatar;
        shown.time = r.created_at;
        shown.body = r.body;
        shown.node_id = r.node_id;
        shown.reactions = &r.reactions;
        shown.editable = true;
        shown.offers_reply = r.id == last_id;
        CommentBlock* block = reply_block(i);
        block->sync(shown, e->kind, e->id);
        // The block may have been hidden by an earlier sync with fewer replies.
        block->show();
    }
    for (std::size_t i = e->replies.size(); i < replies_.size(); ++i)
        replies_[i]->hide();

    // Comes last, when the head and replies have been synced and a requested editor can be found.
    // The flag is cleared first, so one request moves the focus at most once.
    if (focus_pending_) {
        focus_pending_ = false;
        focus_open_editor();
    }
}

bool ConversationCard::focus_open_editor() {
    if (head_->focus_open_editor()) return true;
    // Hidden blocks left over from a longer thread are skipped. isVisibleTo(this) asks only about
    // visibility within the card, so it also works while the card itself is not shown.
    for (auto* reply : replies_)
        if (reply->isVisibleTo(this) && reply->focus_open_editor()) return true;
    return false;
}

// ---- composer ----

ComposerRow::ComposerRow(PrOverview& overview, QWidget* parent)
    : OverviewRow(parent), overview_(overview),
      input_(new kit::TextInput(kit::InputMode::MultiLine, this)), error_(new kit::Label({}, this)),
      send_(new kit::Button(QStringLiteral("Comment"), this)) {
    setObjectName(QStringLiteral("github-pr-overview-composer"));
    input_->setObjectName(QStringLiteral("pr-overview-issue-comment-input"));
    input_->set_placeholder(QStringLiteral("Add comment..."));
    input_->set_rows(4);
    input_->setMinimumHeight(100);
    error_->set_text_size_rem(0.75);
    error_->setWordWrap(true);
    send_->setObjectName(QStringLiteral("pr-overview-issue-comment-save"));
    send_->set_variant(kit::ButtonVariant::Primary);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(RAIL_WIDTH, 8, kit::theme().rem_px(1), 16);
    col->addWidget(new ui::GithubEmojiInput(input_, this));
    col->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(send_);
    col->addLayout(buttons);
    // The draft lives in the conversation and not in the row, so it does not depend on this
    // widget's lifetime.
    connect(input_, &kit::TextInput::changed, this, [this](const QString& t) {
        overview_.conversation().set_comment_draft(fw::to_std(t));
    });
    // Ctrl+Enter sends only what the Comment button would.
    connect(input_, &kit::TextInput::entered, this, [this](bool secondary) {
        if (secondary && overview_.conversation().can_create_issue_comment())
            overview_.conversation().create_issue_comment();
    });
    // Unlike the shortcut, the click needs no test of its own, because sync disables the button
    // while no comment can be created.
    connect(send_, &kit::Button::clicked, this,
            [this] { overview_.conversation().create_issue_comment(); });
}

// The composer stands for no timeline entry, so the arguments are ignored and all it shows comes
// from the conversation.
void ComposerRow::sync(const TimelineEntry*, bool, bool) {
    const PrConversation& c = overview_.conversation();
    set_text_if_changed(input_, c.comment_draft());
    send_->set_loading(c.issue_comment_sending());
    send_->setEnabled(c.can_create_issue_comment());
    show_error(error_, c.issue_comment_error());
}

} // namespace nubex::workspace::github_pr_page
