/*
 * Builds and refreshes the rows of the Overview's timeline: commits, conversation cards and the
 * comment composer at the end. Each row is built once and then filled by its sync, which reads the
 * PrOverview model again and may run many times on the same widget, so it must be repeatable. User
 * actions go the other way: clicks and typed text call the model, and the result shows only when
 * the next sync brings it back. Drafts, edit and reply targets, locks and errors live in the
 * model's PrConversation, while the widgets keep just what they need to paint or to skip needless
 * work. Costly editors are built on first use and hidden afterwards.
 */
#include "workspace/github_pr_page/overview_cards.h"

#include "api/github_shared.h"
#include "core/relative_time.h"
#include "core/text_case.h"
#include "core/utf8.h"
#include "framework/strings.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/popover.h"
#include "kit/root.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "markdown/markdown_view.h"
#include "ui/confirm_dialog.h"
#include "ui/emoji_completion.h"
#include "ui/reaction_bar.h"
#include "workspace/github_pr_page/overview_controls.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace nubex::workspace::github_pr_page {

using fw::to_qstring;
using api::GithubPullRequestReviewState;

namespace {

// Also the composer's left margin, so its input lines up with the cards although that row has no
// rail.
constexpr int RAIL_WIDTH = 52;
constexpr int ROW_MIN_HEIGHT = 56;
// Diameter of the round badge. Painted from y 11 it reaches y 35, and the rail's lines stop at 12
// and start again at 34, so they run under its edge and leave no gap.
constexpr int MARKER = 24;

// The age is worked out against the clock at the time of the call, so a label grows older only
// when its row is synced again. A missing timestamp shows as a dash.
std::string time_label(const std::string& timestamp) {
    if (timestamp.empty()) return "-";
    return relative_time::format_relative_time(timestamp, std::chrono::system_clock::now());
}

// The marker of a conversation entry: its icon and colour (none: the neutral colour).
std::pair<QString, std::optional<kit::Hsla>> marker_of(const TimelineEvent& e) {
    // The colour is settled here and stored by the rail, so a marker follows the theme as it was
    // at the row's last sync.
    const bool dark = kit::theme().is_dark();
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
    // Reviews that were dismissed or only commented matched neither case above and, not being
    // threads, end with the plain message icon like issue comments.
    if (e.kind == TimelineEvent::Kind::Thread) return {QStringLiteral("icons/eye.svg"), std::nullopt};
    return {QStringLiteral("icons/message-circle.svg"), std::nullopt};
}

// Reviews that approved, asked for changes or were dismissed say so; other entries show only
// who wrote them and when.
std::string verb_of(const TimelineEvent& e) {
    if (e.kind != TimelineEvent::Kind::Review) return {};
    switch (e.review_state) {
    case GithubPullRequestReviewState::Approved: return "approved these changes";
    case GithubPullRequestReviewState::ChangesRequested: return "requested changes";
    case GithubPullRequestReviewState::Dismissed: return "dismissed review";
    case GithubPullRequestReviewState::Pending:
    case GithubPullRequestReviewState::Commented: break;
    }
    return {};
}

// The lines of a review comment's diff hunk that end at the commented line: as many as the
// comment covers, at least four, at most twelve; the "@@" header is left out.
std::vector<std::string> hunk_tail(const api::GithubPullRequestReviewComment& rc) {
    // The hunk is cut by hand at each newline, with a carriage return dropped from the line's end.
    // A hunk that ends in a newline becomes empty after the last cut, so it adds no blank line;
    // one without it leaves through the break.
    std::vector<std::string> lines;
    std::string_view hunk = rc.diff_hunk;
    while (!hunk.empty()) {
        const auto end = hunk.find('\n');
        std::string_view line = hunk.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.starts_with("@@")) lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        hunk.remove_prefix(end + 1);
    }
    std::size_t wanted = 4;
    // The current line numbers come first and the original ones stand in when those are absent.
    // The two ends fall back separately.
    const auto last = rc.line ? rc.line : rc.original_line;
    const auto first = rc.start_line ? rc.start_line : rc.original_start_line;
    if (last && first && *last >= *first) wanted = static_cast<std::size_t>(*last - *first + 1);
    wanted = std::clamp<std::size_t>(wanted, 4, 12);
    // The front is dropped because the commented line is at the end. The size check must stay:
    // with fewer lines than wanted, the iterator would point before the beginning.
    if (lines.size() > wanted) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(wanted));
    return lines;
}

// Puts the rail at the left edge with no margin above or below, so its line can run the full
// height of the row. The caller adds its content after it with a stretch of 1 to take the
// remaining width.
QHBoxLayout* rail_layout(QWidget* row, TimelineRail* rail) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, kit::theme().rem_px(1), 0);
    layout->setSpacing(0);
    layout->addWidget(rail);
    return layout;
}

// The id may be empty: the edit and delete buttons get their object names later, when sync_part
// knows which comment they stand for.
kit::Button* small_button(const QString& id, const QString& label, const QString& icon,
                          QWidget* parent) {
    auto* b = new kit::Button(label, parent);
    b->setObjectName(id);
    if (!icon.isEmpty()) b->set_icon_path(icon);
    b->set_variant(kit::ButtonVariant::Ghost);
    b->set_button_size(kit::ButtonSize::XSmall);
    return b;
}

} // namespace

// ---- card frame ----

void CardFrame::paintEvent(QPaintEvent*) {
    // Colours are fetched on each paint, so a repaint is enough to follow a theme change. The half
    // pixel inset puts the one pixel border on whole pixels and keeps it inside the widget.
    const auto& c = kit::theme().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.border.to_qcolor(), 1));
    p.setBrush(c.card.to_qcolor());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---- code context ----

DiffHunkView::DiffHunkView(QWidget* parent) : QWidget(parent) {
    // The fixed vertical policy makes the height exactly that of sizeHint, which depends on the
    // number of lines.
    setObjectName(QStringLiteral("pr-overview-thread-code"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Runs on every sync of a thread card, so an unchanged hunk returns before it costs a layout pass.
// A changed one needs updateGeometry as well as update, since its height may differ.
void DiffHunkView::set_hunk(const QString& path, std::vector<QString> lines) {
    if (path == path_ && lines == lines_) return;
    path_ = path;
    lines_ = std::move(lines);
    updateGeometry();
    update();
}

int DiffHunkView::line_height() const { return QFontMetrics(kit::theme().mono_font()).height() + 2; }

// One line more than the hunk has, for the path bar, plus 8 pixels of padding. With a line height
// of 18 and 4 lines this is 18 * 5 + 8 = 98; painting starts the lines at 23 and ends them at 95.
// A change to the offsets in paintEvent must be matched here.
QSize DiffHunkView::sizeHint() const {
    return {200, line_height() * (static_cast<int>(lines_.size()) + 1) + 8};
}

// The width may shrink to 40 because paths and code are elided when painted; the height may not
// shrink, or the last lines would be cut.
QSize DiffHunkView::minimumSizeHint() const { return {40, sizeHint().height()}; }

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
    const QFontMetrics fm(mono);
    // The file's path on a muted bar, then the lines with their diff colours.
    p.setClipRect(rect().adjusted(1, 1, -1, -1));
    p.fillRect(QRect(1, 1, width() - 2, lh + 3), c.muted.to_qcolor());
    p.setPen(c.muted_foreground.to_qcolor());
    p.drawText(QRect(8, 1, width() - 16, lh + 3), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(path_, Qt::ElideMiddle, width() - 16));
    // The bar covers y 1 up to lh + 4, so the first line starts one pixel below it.
    int y = lh + 5;
    QColor added = success_green().to_qcolor();
    // Mostly transparent, so the code stays readable over the tint in light and dark themes.
    added.setAlphaF(0.16);
    QColor removed = kit::theme().danger_text().to_qcolor();
    removed.setAlphaF(0.16);
    for (const QString& line : lines_) {
        // The first character is the diff mark and is drawn with the rest of the line. An empty
        // line has no front to read, so it counts as context.
        const QChar mark = line.isEmpty() ? QChar(' ') : line.front();
        if (mark == QLatin1Char('+')) p.fillRect(QRect(1, y, width() - 2, lh), added);
        if (mark == QLatin1Char('-')) p.fillRect(QRect(1, y, width() - 2, lh), removed);
        p.setPen(c.foreground.to_qcolor());
        p.drawText(QRect(8, y, width() - 16, lh), Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(line, Qt::ElideRight, width() - 16));
        y += lh;
    }
}

// ---- rail ----

TimelineRail::TimelineRail(QWidget* parent) : QWidget(parent) {
    setFixedWidth(RAIL_WIDTH);
    setMinimumHeight(ROW_MIN_HEIGHT);
}

// Called on every sync, so it repaints only if something differs. The first and last flags are
// part of the test: an entry added after this one must bring back the line below its badge.
void TimelineRail::set_marker(const QString& icon, std::optional<kit::Hsla> color, bool first,
                              bool last) {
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
    // The first entry has no line above its badge and the last none below, so a lone entry shows
    // just the badge.
    if (!first_) p.drawLine(cx, 0, cx, 12);
    if (!last_) p.drawLine(cx, 34, cx, height());
    kit::Hsla base = color_.value_or(c.muted_foreground);
    // Neutral markers are faded twice: an opaque colour ends at 0.55 * 0.45, about a quarter,
    // while a coloured marker keeps 0.45 and stands out.
    if (!color_) base.a *= 0.55f;
    QColor fill = base.to_qcolor();
    fill.setAlphaF(fill.alphaF() * 0.45);
    const QRectF badge(cx - MARKER / 2.0, 11, MARKER, MARKER);
    p.setPen(QPen(c.border.to_qcolor(), 1));
    p.setBrush(fill);
    p.drawEllipse(badge);
    // Rendered at the screen's pixel ratio to stay sharp. The 14 pixel icon is centred in the 24
    // pixel badge, which gives the offsets of 7 to the left and 5 down from its top; an icon that
    // can't be rendered leaves the badge empty.
    const QPixmap pm = kit::render_icon(icon_, c.foreground.to_qcolor(), 14, devicePixelRatioF());
    if (!pm.isNull()) p.drawPixmap(QPointF(cx - 7, 11 + 5), pm);
}

// ---- commit row ----

CommitRow::CommitRow(PrOverview& overview, QWidget* parent)
    : OverviewRow(parent), overview_(overview), rail_(new TimelineRail(this)),
      content_(new QWidget(this)), sha_(new kit::Label({}, content_)),
      message_(new kit::Label({}, content_)), meta_(new kit::Label({}, content_)) {
    auto* layout = rail_layout(this, rail_);
    auto* inner = new QHBoxLayout(content_);
    inner->setContentsMargins(8, 4, 8, 4);
    sha_->setFont(kit::theme().mono_font());
    sha_->set_text_size_rem(0.75);
    sha_->set_color_role(&kit::ThemeColors::muted_foreground);
    message_->set_text_size_rem(0.875);
    meta_->set_text_size_rem(0.75);
    meta_->set_color_role(&kit::ThemeColors::muted_foreground);
    // With its own width ignored, the message takes what the sha and the author leave, so a long
    // summary cannot widen the row.
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    inner->addWidget(sha_);
    inner->addWidget(message_, 1);
    inner->addWidget(meta_);
    layout->addWidget(content_, 1);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(ROW_MIN_HEIGHT);
}

// An entry that is null or not a commit leaves the row untouched, as get_if gives null for both.
void CommitRow::sync(const TimelineEntry* entry, bool first, bool last) {
    const auto* commit = std::get_if<api::GithubPullRequestCommit>(entry);
    if (!commit) return;
    rail_->set_marker(QStringLiteral("icons/git-commit-horizontal.svg"), std::nullopt, first, last);
    setObjectName(QStringLiteral("github-pr-overview-timeline-commit-") +
                  to_qstring(commit->sha.substr(0, 7)));
    content_->setObjectName(QStringLiteral("github-pr-overview-timeline-commit-row-") +
                            to_qstring(commit->sha));
    // The full sha is kept for the click, since the label shows only its first seven characters.
    sha_text_ = commit->sha;
    sha_->setText(to_qstring(commit->sha.substr(0, 7)));
    message_->setText(to_qstring(api::github_shared::commit_summary_line(commit->message)));
    // The committer stands in when the author is unknown; with neither, only the time is shown.
    // The time prefers the commit date over the authoring date, and a commit without either shows
    // a dash.
    const auto& who = commit->author ? commit->author : commit->committer;
    const std::string time = commit->committed_at   ? *commit->committed_at
                             : commit->authored_at ? *commit->authored_at
                                                   : std::string();
    meta_->setText(to_qstring((who ? who->login + " \u00b7 " : std::string()) + time_label(time)));
    // The selection belongs to the model, so a click doesn't mark the row itself: the highlight
    // moves when the next sync compares the shas, and just the rows whose state changed repaint.
    const bool selected = overview_.selected_commit_sha() == commit->sha;
    if (selected != selected_) {
        selected_ = selected;
        update();
    }
}

void CommitRow::paintEvent(QPaintEvent*) {
    if (!selected_) return;
    QPainter p(this);
    // Only the content is filled; the rail keeps its background.
    p.fillRect(content_->geometry(), kit::theme().colors().list_active.to_qcolor());
}

// Acts on release and checks the position again, so a press that is dragged off the content
// selects nothing. The rail is not clickable, although the whole row shows the hand cursor.
void CommitRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && content_->geometry().contains(event->pos())) {
        overview_.select_commit(sha_text_);
    }
}

// ---- editors ----

CommentEditor::CommentEditor(const QString& id_prefix, const QString& placeholder,
                             const QString& submit, QWidget* parent)
    : QWidget(parent), input_(new kit::TextInput(kit::InputMode::MultiLine, this)),
      error_(new kit::Label({}, this)),
      submit_(new kit::Button(submit, this)), cancel_(new kit::Button(QStringLiteral("Cancel"), this)) {
    setObjectName(id_prefix);
    input_->setObjectName(id_prefix + QStringLiteral("-input"));
    input_->set_placeholder(placeholder);
    input_->set_auto_grow(3, 12);
    error_->set_text_size_rem(0.75);
    error_->setWordWrap(true);
    submit_->setObjectName(id_prefix + QStringLiteral("-save"));
    submit_->set_variant(kit::ButtonVariant::Primary);
    submit_->set_button_size(kit::ButtonSize::Small);
    cancel_->setObjectName(id_prefix + QStringLiteral("-cancel"));
    cancel_->set_variant(kit::ButtonVariant::Ghost);
    cancel_->set_button_size(kit::ButtonSize::Small);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 4);
    // The input sits in the layout through the emoji wrapper, not directly.
    col->addWidget(new ui::GithubEmojiInput(input_, this));
    col->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(submit_);
    col->addLayout(buttons);
    // The editor only reports what happens: its owner connects these signals to the model and
    // passes the resulting state back through show_state. This lets edits and replies share one
    // class.
    connect(input_, &kit::TextInput::changed, this, &CommentEditor::edited);
    // A plain enter does not submit; only the secondary one does.
    connect(input_, &kit::TextInput::entered, this, [this](bool secondary) {
        if (secondary) Q_EMIT submitted();
    });
    connect(input_, &kit::TextInput::escape_pressed, this, &CommentEditor::cancelled);
    connect(submit_, &kit::Button::clicked, this, &CommentEditor::submitted);
    connect(cancel_, &kit::Button::clicked, this, &CommentEditor::cancelled);
}

// The draft comes from the model, so a slot that turns to another comment shows that comment's
// text. `busy` is this editor's own write, while `locked` covers any write of the conversation:
// the first shows the spinner and blocks Cancel, the second blocks only submitting.
void CommentEditor::show_state(const std::string& draft, bool busy, bool locked,
                               const std::optional<std::string>& error) {
    set_text_if_changed(input_, draft);
    submit_->set_loading(busy);
    // A draft of nothing but spaces and line breaks counts as empty and cannot be sent.
    submit_->setEnabled(!locked && !utf8::trim_whitespace(draft).empty());
    cancel_->setEnabled(!busy);
    show_error(error_, error);
}

// ---- conversation card ----

struct ConversationCard::Part {
    // One comment's place in the card. The widgets belong to their Qt parents, so these pointers
    // don't own them; a place is reused for whatever comment stands at its position at the next
    // sync.
    QWidget* frame = nullptr;
    kit::Avatar* avatar = nullptr;
    kit::Label* heading = nullptr;
    kit::Button* edit = nullptr;
    kit::Button* remove = nullptr;
    markdown::MarkdownView* body = nullptr;
    // Null until a comment in this place is first edited, then kept and hidden between edits.
    CommentEditor* editor = nullptr;
    // The text last given to `body`, compared on each sync so that an unchanged comment is not set
    // again.
    std::string shown_body;
    // Rewritten on each sync and read by the buttons at the time of the click.
    std::uint64_t id = 0;
    CommentKind kind = CommentKind::IssueComment;
};

// Builds the frame from top to bottom: code, comments, then the foot with the reactions and Reply.
// A reply composer added later goes to the end of the column, below the foot. No comment is built
// here; the first sync creates as many as the entry needs.
ConversationCard::ConversationCard(PrOverview& overview, markdown::MarkdownViewOptions options,
                                   QWidget* parent)
    : OverviewRow(parent), overview_(overview), options_(std::move(options)),
      rail_(new TimelineRail(this)), card_(new CardFrame(this)), parts_layout_(new QVBoxLayout),
      reactions_(new ui::ReactionBar(QStringLiteral("pr-overview-card"), card_)),
      reply_(small_button(QStringLiteral("pr-overview-reply"), QStringLiteral("Reply"),
                          QStringLiteral("icons/message-circle.svg"), card_)) {
    auto* layout = rail_layout(this, rail_);
    layout->addWidget(card_, 1);
    card_->setObjectName(QStringLiteral("pr-overview-card-frame"));
    column_ = new QVBoxLayout(card_);
    column_->setContentsMargins(12, 8, 12, 8);
    column_->setSpacing(6);
    code_ = new DiffHunkView(card_);
    code_->hide();
    column_->addWidget(code_);
    column_->addLayout(parts_layout_);
    auto* foot = new QHBoxLayout;
    foot->addWidget(reactions_);
    foot->addStretch(1);
    foot->addWidget(reply_);
    column_->addLayout(foot);
    setMinimumHeight(ROW_MIN_HEIGHT);

    // The callback holds on to the model's own conversation object and not to a local, so it stays
    // valid after the constructor for as long as the overview lives.
    PrConversation& conversation = overview_.conversation();
    reactions_->set_options(ui::github_reaction_options());
    reactions_->set_on_toggle([&conversation](const ui::ReactionToggle& t) {
        conversation.toggle_reaction(fw::to_std(t.subject_id), t.content, t.viewer_has_reacted);
    });
    // The reply is aimed at the thread's last comment. `sync` looks for the target among all the
    // thread's comments, so this card still recognises it as its own. The button is shown only for
    // threads, which is what lets `back` rely on a comment being there.
    connect(reply_, &kit::Button::clicked, this, [this] {
        if (event_) overview_.conversation().start_reply(event_->comment_ids.back());
    });
}

// The reply composer is built the first time a reply is started on this card: most cards are
// only read, and an input with emoji completion costs more to build than the rest of a card.
CommentEditor* ConversationCard::reply_editor() {
    if (reply_editor_) return reply_editor_;
    reply_editor_ = new CommentEditor(QStringLiteral("pr-overview-reply-composer"),
                                      QStringLiteral("Reply to review comment..."),
                                      QStringLiteral("Reply"), card_);
    column_->addWidget(reply_editor_);
    connect(reply_editor_, &CommentEditor::edited, this,
            [this](const QString& t) { overview_.conversation().set_reply_draft(fw::to_std(t)); });
    connect(reply_editor_, &CommentEditor::submitted, this,
            [this] { overview_.conversation().reply_from_overview(); });
    connect(reply_editor_, &CommentEditor::cancelled, this,
            [this] { overview_.conversation().cancel_reply(); });
    return reply_editor_;
}

// Comments already built take the options now; those built later read `options_` in `part`, so
// both steps are needed.
void ConversationCard::set_markdown_options(const markdown::MarkdownViewOptions& options) {
    options_ = options;
    for (auto& p : parts_) p->body->set_options(options_);
}

// Returns the place at `index`, building those missing up to it. Places are never removed: a
// thread that goes from three comments to two keeps the third hidden, ready for reuse.
ConversationCard::Part& ConversationCard::part(std::size_t index) {
    while (parts_.size() <= index) {
        auto p = std::make_unique<Part>();
        p->frame = new QWidget(card_);
        auto* col = new QVBoxLayout(p->frame);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        auto* head = new QHBoxLayout;
        p->avatar = new kit::Avatar(p->frame);
        p->avatar->set_avatar_size(20);
        p->heading = new kit::Label({}, p->frame);
        p->heading->set_text_size_rem(0.8125);
        p->heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        p->edit = small_button({}, {}, QStringLiteral("icons/square-pen.svg"), p->frame);
        p->edit->set_tooltip(QStringLiteral("Edit comment"));
        p->remove = small_button({}, {}, QStringLiteral("icons/delete.svg"), p->frame);
        p->remove->set_tooltip(QStringLiteral("Delete comment"));
        head->addWidget(p->avatar);
        head->addWidget(p->heading, 1);
        head->addWidget(p->edit);
        head->addWidget(p->remove);
        col->addLayout(head);
        p->body = new markdown::MarkdownView(p->frame);
        p->body->set_options(options_);
        col->addWidget(p->body);
        parts_layout_->addWidget(p->frame);
        // The buttons keep this pointer. It stays valid when the vector grows, because each Part
        // has its own allocation and only the owning pointers move.
        Part* raw = p.get();
        connect(p->edit, &kit::Button::clicked, this,
                [this, raw] { overview_.conversation().start_comment_edit(raw->id, raw->kind); });
        connect(p->remove, &kit::Button::clicked, this,
                [this, raw] { ask_delete(raw->id, raw->kind); });
        parts_.push_back(std::move(p));
    }
    return *parts_[index];
}

// Fills one place with a comment. Since the place may have shown another comment before,
// everything that depends on the comment is set again, including visibility.
void ConversationCard::sync_part(Part& p, std::uint64_t id, CommentKind kind,
                                 const std::string& author, const std::string& verb,
                                 const std::string& time, const std::string& body, bool editable) {
    const PrConversation& c = overview_.conversation();
    p.id = id;
    p.kind = kind;
    p.frame->show();
    p.avatar->set_name(to_qstring(author));
    p.heading->setText(to_qstring(author + (verb.empty() ? "" : " " + verb) + " \u00b7 " +
                                  time_label(time)));
    const QString suffix = QString::number(static_cast<int>(kind)) + QLatin1Char('-') +
                           QString::number(id);
    p.edit->setObjectName(QStringLiteral("pr-overview-comment-edit-") + suffix);
    p.remove->setObjectName(QStringLiteral("pr-overview-comment-delete-") + suffix);
    // Only the signed-in user's own comments can be changed, and not while a write runs.
    const auto& viewer = overview_.people().viewer_login();
    // Logins are compared without regard to ASCII case, so "Octo" and "octo" are one user. With no
    // known viewer, or an entry that is not editable, both buttons stay hidden.
    const bool owned = editable && viewer && text_case::equal_ignoring_ascii_case(author, *viewer);
    p.edit->setVisible(owned && !c.conversation_locked());
    p.remove->setVisible(owned && !c.conversation_locked());
    // Id and kind must both match, so an issue comment and a review comment with the same number
    // are not confused. With no edit open the comparison is false.
    const bool editing = c.editing_comment() == PrConversation::EditTarget{id, kind};
    if (editing && !p.editor) {
        // Built on the first edit of this comment, below its body.
        p.editor = new CommentEditor(QStringLiteral("pr-overview-comment-edit"),
                                     QStringLiteral("Edit comment..."), QStringLiteral("Save"),
                                     p.frame);
        p.frame->layout()->addWidget(p.editor);
        connect(p.editor, &CommentEditor::edited, this,
                [this](const QString& t) { overview_.conversation().set_edit_draft(fw::to_std(t)); });
        connect(p.editor, &CommentEditor::submitted, this,
                [this] { overview_.conversation().update_overview_comment(); });
        connect(p.editor, &CommentEditor::cancelled, this,
                [this] { overview_.conversation().cancel_comment_edit(); });
    }
    // The editor takes the place of the body while it is open. An empty body, as of an approval
    // without text, is hidden so that it leaves no gap below the heading.
    if (p.editor) p.editor->setVisible(editing);
    p.body->setVisible(!editing && !body.empty());
    if (editing) {
        p.editor->show_state(c.edit_draft(), c.overview_comment_saving(), c.conversation_locked(),
                             c.overview_comment_error());
    }
    if (body != p.shown_body) {
        p.shown_body = body;
        p.body->set_markdown(body);
    }
}

// Shows the entry's comments first, then the hunk, reactions and reply composer around them. An
// entry that is null or a commit changes nothing.
void ConversationCard::sync(const TimelineEntry* entry, bool first, bool last) {
    const auto* e = std::get_if<TimelineEvent>(entry);
    if (!e) return;
    // A copy, because the Reply button needs the entry long after this call, when the list that
    // `entry` points into may have been replaced.
    event_ = *e;
    const PrConversation& c = overview_.conversation();
    const auto [icon, color] = marker_of(*e);
    rail_->set_marker(icon, color, first, last);
    setObjectName(QStringLiteral("github-pr-overview-timeline-conversation-%1-%2")
                      .arg(static_cast<int>(e->kind))
                      .arg(e->id));
    std::size_t used = 0;
    bool code_shown = false;
    // The event gives the order of the comments, but their text is read from the conversation's
    // current list, so an edited comment shows without a new timeline. An id that is no longer in
    // that list takes up no place.
    if (e->kind == TimelineEvent::Kind::Thread) {
        for (const auto id : e->comment_ids) {
            for (const auto& rc : c.review_comments()) {
                if (rc.id != id) continue;
                // Only the head comment brings code. If it is not loaded, the first reply does not
                // show its own hunk instead.
                if (used == 0 && id == e->id && !rc.diff_hunk.empty()) {
                    // The code the thread is about, above its first comment.
                    std::vector<QString> lines;
                    for (const auto& l : hunk_tail(rc)) lines.push_back(to_qstring(l));
                    code_->set_hunk(to_qstring(rc.path), std::move(lines));
                    code_shown = true;
                }
                // Trimmed here just as the timeline does it, with the same placeholder for a blank
                // comment.
                const std::string body(utf8::trim_whitespace(rc.body));
                sync_part(part(used), id, CommentKind::ReviewComment, rc.user.login, {},
                          rc.created_at, body.empty() ? std::string(NO_COMMENT_BODY) : body, true);
                ++used;
            }
        }
    } else {
        // Issue comments and reviews use a single place. A review is passed as not editable, so
        // its edit and delete buttons stay hidden.
        sync_part(part(0), e->id, CommentKind::IssueComment, e->author_login, verb_of(*e),
                  e->timestamp, e->body.value_or(""),
                  e->kind == TimelineEvent::Kind::IssueComment);
        used = 1;
    }
    // Places left over from an earlier, longer thread are hidden, or their old comments would stay
    // below the current ones.
    for (std::size_t i = used; i < parts_.size(); ++i) parts_[i]->frame->hide();
    code_->setVisible(code_shown);

    reactions_->set_id(QStringLiteral("pr-overview-root-reaction-%1-%2-reactions")
                           .arg(static_cast<int>(e->kind))
                           .arg(e->id));
    reactions_->set_subject_id(to_qstring(e->node_id));
    // The conversation's current reactions win over the copy in the entry, so a toggled reaction
    // shows without a rebuilt timeline; the copy is used when the item is not found. Ids are
    // compared only within the entry's own kind, as the three lists may share numbers.
    const ReactionGroups* groups = nullptr;
    for (const auto& ic : c.issue_comments()) {
        if (e->kind == TimelineEvent::Kind::IssueComment && ic.id == e->id) groups = &ic.reactions;
    }
    for (const auto& r : c.reviews()) {
        if (e->kind == TimelineEvent::Kind::Review && r.id == e->id) groups = &r.reactions;
    }
    for (const auto& rc : c.review_comments()) {
        if (e->kind == TimelineEvent::Kind::Thread && rc.id == e->id) groups = &rc.reactions;
    }
    reactions_->set_reactions(ui::reaction_items(groups ? *groups : e->reactions));
    reactions_->set_disabled(c.reaction_pending());
    const auto& err = c.reaction_error();
    // The page holds one reaction error together with its subject, so only the card it belongs to
    // shows it.
    reactions_->set_error(err && err->first == e->node_id
                              ? std::optional<QString>(to_qstring(err->second))
                              : std::nullopt);

    const bool thread = e->kind == TimelineEvent::Kind::Thread;
    const bool replying = thread && c.reply_target() &&
                          std::find(e->comment_ids.begin(), e->comment_ids.end(),
                                    *c.reply_target()) != e->comment_ids.end();
    // One reply composer at a time on the page, and none while a write runs.
    reply_->setVisible(thread && !c.reply_target() && !c.conversation_locked());
    // The composer must exist before its visibility is set and its state is shown. Other cards
    // never build one, and a card whose reply has ended merely hides it.
    if (replying) reply_editor();
    if (reply_editor_) reply_editor_->setVisible(replying);
    if (replying) {
        reply_editor_->show_state(c.reply_draft(), c.overview_reply_sending(),
                                  c.conversation_locked(), c.overview_reply_error());
    }
}

// Asks first and deletes only on confirmation. Nothing opens while a write runs, or when the card
// has no root to hold the dialog.
void ConversationCard::ask_delete(std::uint64_t id, CommentKind kind) {
    if (overview_.conversation().conversation_locked()) return;
    auto* root = kit::Root::of(this);
    if (!root) return;
    // The dialog may still be open after the overview is gone; the guarded pointer then turns the
    // confirmation into a no-op. Id and kind are copied for the same reason: the callback runs
    // after this function has returned and must not depend on the card.
    QPointer<PrOverview> overview(&overview_);
    root->open_dialog([&](kit::Dialog& dialog) {
        dialog.setObjectName(QStringLiteral("pr-overview-delete-comment-dialog"));
        ui::ConfirmDialog(QStringLiteral("Delete comment?"),
                          QStringLiteral("This comment will be permanently deleted."))
            .confirm_label(QStringLiteral("Delete"))
            .cancel_label(QStringLiteral("Cancel"))
            .confirm_variant(kit::ButtonVariant::Danger)
            .on_confirm([overview, id, kind] {
                if (overview) overview->conversation().delete_overview_comment(id, kind);
                return true;
            })
            .into_dialog(dialog);
    });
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
    // Each change goes straight to the model, so the draft does not depend on this widget and a
    // row built anew shows it again.
    connect(input_, &kit::TextInput::changed, this,
            [this](const QString& t) { overview_.conversation().set_comment_draft(fw::to_std(t)); });
    connect(input_, &kit::TextInput::entered, this, [this](bool secondary) {
        if (secondary) overview_.conversation().create_issue_comment();
    });
    connect(send_, &kit::Button::clicked, this,
            [this] { overview_.conversation().create_issue_comment(); });
}

// The composer stands for no timeline entry, so the arguments are unused and all it shows comes
// from the conversation.
void ComposerRow::sync(const TimelineEntry*, bool, bool) {
    const PrConversation& c = overview_.conversation();
    // The input follows the model's draft, so it empties when the conversation clears that draft.
    set_text_if_changed(input_, c.comment_draft());
    send_->set_loading(c.issue_comment_sending());
    // Any running write of the conversation blocks sending, but the spinner above appears only for
    // this comment's own. A blank draft blocks it too.
    send_->setEnabled(!c.conversation_locked() &&
                      !utf8::trim_whitespace(c.comment_draft()).empty());
    show_error(error_, c.issue_comment_error());
}

} // namespace nubex::workspace::github_pr_page
