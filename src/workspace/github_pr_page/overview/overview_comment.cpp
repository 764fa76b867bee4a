#include "workspace/github_pr_page/overview/overview_comment.h"

#include "core/text_case.h"
#include "framework/strings.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/code_shaping.h"
#include "kit/dialog.h"
#include "kit/focus_order.h"
#include "kit/label.h"
#include "kit/popover.h"
#include "kit/root.h"
#include "kit/spinner.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "markdown/markdown_view.h"
#include "ui/emoji_completion.h"
#include "ui/reaction_bar.h"
#include "ui/unsent_text_dialog.h"
#include "workspace/github_pr_page/confirm_dialogs.h"
#include "workspace/github_pr_page/overview/overview_controls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace nubex::workspace::github_pr_page {

using fw::to_qstring;

namespace {

kit::Button* icon_button(const QString& icon, const QString& tooltip, QWidget* parent) {
    auto* b = new kit::Button({}, parent);
    b->set_icon_path(icon);
    b->set_variant(kit::ButtonVariant::Ghost);
    b->set_button_size(kit::ButtonSize::XSmall);
    b->set_tooltip(tooltip);
    return b;
}

kit::ElidedLabel* header_text(double rem, kit::Hsla kit::ThemeColors::*role, QWidget* parent) {
    auto* l = new kit::ElidedLabel({}, parent);
    l->set_text_size_rem(rem);
    l->set_color_role(role);
    return l;
}

void paint_top_line(QWidget* w) {
    QPainter p(w);
    p.fillRect(QRect(0, 0, w->width(), 1), kit::theme().colors().border.to_qcolor());
}

} // namespace

// ---- edit box / composer ----

CommentEditor::CommentEditor(QString prefix, const QString& placeholder,
                             std::function<bool()> can_submit, std::function<bool()> holds_text,
                             QWidget* parent)
    : QWidget(parent), prefix_(std::move(prefix)), can_submit_(std::move(can_submit)),
      holds_text_(std::move(holds_text)),
      input_(new kit::TextInput(kit::InputMode::MultiLine, this)), error_(new kit::Label({}, this)),
      submit_(new kit::Button(QStringLiteral("Save"), this)),
      cancel_(new kit::Button(QStringLiteral("Cancel"), this)) {
    setObjectName(prefix_);
    input_->setObjectName(prefix_ + QStringLiteral("-input"));
    submit_->setObjectName(prefix_ + QStringLiteral("-save"));
    cancel_->setObjectName(prefix_ + QStringLiteral("-cancel"));
    input_->set_placeholder(placeholder);
    // About 100 px to start with; a long comment grows the box up to twelve lines.
    input_->set_auto_grow(4, 12);
    error_->set_text_size_rem(0.75);
    error_->setWordWrap(true);
    submit_->set_button_size(kit::ButtonSize::Small);
    cancel_->set_variant(kit::ButtonVariant::Ghost);
    cancel_->set_button_size(kit::ButtonSize::Small);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(kit::theme().rem_px(0.5));
    col->addWidget(new ui::GithubEmojiInput(input_, this));
    col->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kit::theme().rem_px(0.5));
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(submit_);
    col->addLayout(buttons);
    connect(input_, &kit::TextInput::changed, this, &CommentEditor::edited);
    // Ctrl+Enter sends as Save does; what may be sent is the model's to decide, not the
    // button's, which shows the model's answer only once the last keystroke reached it.
    connect(input_, &kit::TextInput::entered, this, [this](bool secondary) {
        if (secondary && can_submit_()) Q_EMIT submitted();
    });
    connect(input_, &kit::TextInput::escape_pressed, this, &CommentEditor::escaped);
    connect(submit_, &kit::Button::clicked, this, &CommentEditor::submitted);
    connect(cancel_, &kit::Button::clicked, this, [this] {
        QPointer<CommentEditor> self(this);
        ui::cancel_composer(
            this, holds_text_(),
            [self] {
                if (self) Q_EMIT self->cancelled();
            },
            [self] {
                if (self && self->isVisible()) self->input_->focus_input();
            });
    });
}

void CommentEditor::set_error_text_size_rem(double rem) {
    error_->set_text_size_rem(rem);
}

void CommentEditor::set_comment_id(std::uint64_t id) {
    const QString suffix = QLatin1Char('-') + QString::number(id);
    if (objectName() == prefix_ + QStringLiteral("-box") + suffix) return;
    setObjectName(prefix_ + QStringLiteral("-box") + suffix);
    input_->setObjectName(prefix_ + QStringLiteral("-input") + suffix);
    submit_->setObjectName(prefix_ + QStringLiteral("-save") + suffix);
    cancel_->setObjectName(prefix_ + QStringLiteral("-cancel") + suffix);
}

void CommentEditor::show_state(const std::string& draft, bool busy,
                               const std::optional<std::string>& error) {
    set_text_if_changed(input_, draft);
    // Nothing can be typed while the text is sent: a keystroke then would be lost when the
    // server's answer closes the box. The keyboard focus waits on the box meanwhile.
    set_enabled_keeping_focus(input_, !busy, this);
    submit_->set_loading(busy);
    // A pressed Save that waits for its answer keeps the focus in the box, where the comment
    // gets it when the box closes; Qt would hand it to the window's next control.
    set_enabled_keeping_focus(submit_, can_submit_(), this);
    set_enabled_keeping_focus(cancel_, !busy, this);
    show_error(error_, error);
}

// ---- reply area ----

ReplyArea::ReplyArea(PrConversation& conversation, const QString& prefix, QWidget* parent)
    : QWidget(parent), conversation_(conversation), sending_(new QWidget(this)),
      composer_(new CommentEditor(
          prefix, QStringLiteral("Reply to review comment..."),
          [c = &conversation] { return c->can_send_reply(); },
          [c = &conversation] { return c->reply_typed(); }, this)) {
    setFocusPolicy(Qt::ClickFocus);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, kit::theme().rem_px(0.5), 0, 0);
    col->setSpacing(kit::theme().rem_px(0.5));
    auto* sending = new QHBoxLayout(sending_);
    sending->setContentsMargins(0, 0, 0, 0);
    sending->setSpacing(6);
    auto* spinner = new kit::Spinner(sending_);
    spinner->set_spinner_size(14);
    auto* text = new kit::Label(QStringLiteral("Replying..."), sending_);
    text->set_text_size_rem(0.75);
    text->set_color_role(&kit::ThemeColors::muted_foreground);
    sending->addWidget(spinner);
    sending->addWidget(text);
    sending->addStretch(1);
    sending_->setObjectName(QStringLiteral("pr-overview-replying"));
    col->addWidget(sending_);
    col->addWidget(composer_);
    PrConversation* c = &conversation_;
    connect(composer_, &CommentEditor::edited, this,
            [c](const QString& t) { c->set_reply_draft(fw::to_std(t)); });
    connect(composer_, &CommentEditor::submitted, this, [c] { c->reply_from_overview(); });
    connect(composer_, &CommentEditor::cancelled, this, [c] { c->cancel_reply(); });
    connect(composer_, &CommentEditor::escaped, this, [c] { c->escape_reply(); });
}

void ReplyArea::sync(std::uint64_t comment_id) {
    const PrConversation& c = conversation_;
    composer_->set_comment_id(comment_id);
    const bool sending = c.overview_reply_sending();
    // The keyboard focus waits on the area while the reply is sent and goes back into the
    // composer when it stays (a refusal), instead of leaving for the window's first control.
    QWidget* focused = window()->focusWidget(); // also while the window is not active
    if (sending && focused && composer_->isAncestorOf(focused)) setFocus();
    sending_->setVisible(sending);
    composer_->setVisible(!sending);
    if (!sending && focused == this) composer_->input()->focus_input();
    composer_->show_state(c.reply_draft(), false, c.overview_reply_error());
}

void ReplyArea::paintEvent(QPaintEvent*) {
    paint_top_line(this);
}

// ---- comment block ----

CommentBlock::CommentBlock(PrOverview& overview, Role role, markdown::MarkdownViewOptions options,
                           QWidget* parent)
    : QWidget(parent), overview_(overview), role_(role), options_(std::move(options)),
      avatar_(new kit::Avatar(this)),
      author_(header_text(0.875, &kit::ThemeColors::foreground, this)),
      verb_(header_text(0.875, &kit::ThemeColors::foreground, this)),
      age_(header_text(0.75, &kit::ThemeColors::muted_foreground, this)),
      edit_(icon_button(QStringLiteral("icons/square-pen.svg"), QStringLiteral("Edit comment"),
                        this)),
      remove_(
          icon_button(QStringLiteral("icons/delete.svg"), QStringLiteral("Delete comment"), this)),
      reply_(icon_button(QStringLiteral("icons/message-circle-reply.svg"), QStringLiteral("Reply"),
                         this)),
      body_(row_markdown(this)),
      reactions_(new ui::ReactionBar(QStringLiteral("pr-overview-comment-reactions"), this)) {
    const bool reply = role_ == Role::Reply;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, reply ? 12 : 0, 0, reply ? 12 : 0);
    col->setSpacing(reply ? 10 : 6);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    avatar_->set_avatar_size(20);
    author_->set_weight(500);
    author_->setObjectName(QStringLiteral("pr-overview-comment-author"));
    kit::show_as_typed(*author_);
    head->addWidget(avatar_);
    head->addWidget(author_);
    head->addWidget(verb_);
    head->addWidget(age_);
    head->addStretch(1);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(kit::theme().rem_px(0.25));
    actions->addWidget(edit_);
    actions->addWidget(remove_);
    actions->addWidget(reply_);
    head->addLayout(actions);
    col->addLayout(head);
    body_->set_options(options_);
    col->addWidget(body_);
    col->addWidget(reactions_);
    verb_->hide();

    PrConversation* c = &overview_.conversation();
    reactions_->set_options(ui::github_reaction_options());
    reactions_->set_on_toggle([c](const ui::ReactionToggle& t) {
        c->toggle_reaction(fw::to_std(t.subject_id), t.content, t.viewer_has_reacted);
    });
    connect(edit_, &kit::Button::clicked, this, [this, c] { c->start_comment_edit(id_, kind_); });
    connect(remove_, &kit::Button::clicked, this, [this] { ask_delete(); });
    connect(reply_, &kit::Button::clicked, this, [this, c] { c->start_reply(id_); });
}

void CommentBlock::set_markdown_options(const markdown::MarkdownViewOptions& options) {
    options_ = options;
    body_->set_options(options_);
}

// Names follow the comment: a thread's head and an issue comment or review carry the entry's
// kind, a reply the thread's head id and its own.
void CommentBlock::name_controls(TimelineEvent::Kind entry_kind, std::uint64_t entry_id) {
    const QString id = QString::number(id_);
    if (role_ == Role::Reply) {
        const QString pair = QString::number(entry_id) + QLatin1Char('-') + id;
        setObjectName(QStringLiteral("pr-overview-conversation-reply-") + pair);
        edit_->setObjectName(QStringLiteral("pr-overview-reply-edit-") + id);
        remove_->setObjectName(QStringLiteral("pr-overview-reply-delete-") + id);
        reply_->setObjectName(QStringLiteral("pr-overview-reply-action-") + id);
        reactions_->set_id(QStringLiteral("pr-overview-reply-reaction-") + pair +
                           QStringLiteral("-reactions"));
        return;
    }
    // Issue comments and review comments may share ids: edit and delete carry the kind.
    const QString kind = QString::number(static_cast<int>(kind_)) + QLatin1Char('-') + id;
    setObjectName(QStringLiteral("pr-overview-comment-") + id);
    edit_->setObjectName(QStringLiteral("pr-overview-comment-edit-") + kind);
    remove_->setObjectName(QStringLiteral("pr-overview-comment-delete-") + kind);
    reply_->setObjectName(QStringLiteral("pr-overview-comment-reply-") + id);
    reactions_->set_id(QStringLiteral("pr-overview-root-reaction-%1-%2-reactions")
                           .arg(static_cast<int>(entry_kind))
                           .arg(entry_id));
}

CommentEditor* CommentBlock::edit_box() {
    if (edit_box_) return edit_box_;
    // Built on the first edit of this comment, in place of its body.
    PrConversation* c = &overview_.conversation();
    edit_box_ = new CommentEditor(
        role_ == Role::Reply ? QStringLiteral("pr-overview-reply-edit")
                             : QStringLiteral("pr-overview-edit"),
        QStringLiteral("Edit comment..."), [c] { return c->can_save_comment_edit(); },
        [c] { return c->comment_edit_changed(); }, this);
    auto* col = static_cast<QVBoxLayout*>(layout());
    col->insertWidget(col->indexOf(body_) + 1, edit_box_);
    connect(edit_box_, &CommentEditor::edited, this,
            [c](const QString& t) { c->set_edit_draft(fw::to_std(t)); });
    connect(edit_box_, &CommentEditor::submitted, this, [c] { c->update_overview_comment(); });
    connect(edit_box_, &CommentEditor::cancelled, this, [c] { c->cancel_comment_edit(); });
    connect(edit_box_, &CommentEditor::escaped, this, [c] { c->escape_comment_edit(); });
    return edit_box_;
}

ReplyArea* CommentBlock::reply_area() {
    if (reply_area_) return reply_area_;
    // Built the first time a reply goes to this comment: most comments are only read.
    reply_area_ = new ReplyArea(overview_.conversation(),
                                role_ == Role::Reply ? QStringLiteral("pr-overview-reply-composer")
                                                     : QStringLiteral("pr-overview-reply"),
                                this);
    layout()->addWidget(reply_area_);
    return reply_area_;
}

void CommentBlock::sync(const CommentShown& s, TimelineEvent::Kind entry_kind,
                        std::uint64_t entry_id) {
    const PrConversation& c = overview_.conversation();
    const bool renamed = s.id != id_ || s.kind != kind_ || !named_for_ ||
                         *named_for_ != std::pair{entry_kind, entry_id};
    id_ = s.id;
    kind_ = s.kind;
    if (renamed) {
        name_controls(entry_kind, entry_id);
        named_for_ = std::pair{entry_kind, entry_id};
    }
    // A block shows one comment after another (replies by position): the picture is always
    // the comment's own, or none.
    avatar_->set_person(to_qstring(s.author),
                        s.avatar && *s.avatar ? to_qstring(**s.avatar) : QString());
    author_->set_text(to_qstring(s.author));
    verb_->set_text(to_qstring(s.verb));
    verb_->setVisible(!s.verb.empty());
    age_->set_text(to_qstring(age_label(s.time)));

    // Only the signed-in user's own comments can be changed, and nothing while a write runs.
    const bool busy = c.conversation_locked();
    const auto& viewer = overview_.people().viewer_login();
    const bool owned = s.editable && viewer &&
                       text_case::equal_ignoring_ascii_case(std::string(s.author), *viewer);
    edit_->setVisible(owned && !busy);
    remove_->setVisible(owned && !busy);
    // One reply composer on the page at a time, opened under a thread's last comment.
    reply_->setVisible(s.offers_reply && !c.reply_target() && !busy);

    const bool editing = c.editing_comment() == PrConversation::EditTarget{s.id, s.kind};
    const bool replying = c.reply_target() == s.id && s.kind == CommentKind::ReviewComment;
    if (editing) {
        CommentEditor* box = edit_box();
        box->set_comment_id(s.id);
        box->show_state(c.edit_draft(), c.overview_comment_saving(), c.overview_comment_error());
    }
    body_->setVisible(!editing && !s.body.empty());
    // The entry's kind tells a review from an issue comment of the same id.
    const std::string state_key = "comment-" + std::to_string(static_cast<int>(entry_kind)) + "-" +
                                  std::to_string(static_cast<int>(s.kind)) + "-" +
                                  std::to_string(s.id);
    if (auto state = overview_.markdown_state(state_key); body_->state() != state)
        body_->set_state(std::move(state));
    if (s.body != shown_body_) {
        shown_body_ = std::string(s.body);
        body_->set_markdown(shown_body_);
    }

    reactions_->setVisible(!editing);
    reactions_->set_subject_id(to_qstring(s.node_id));
    reactions_->set_reactions(ui::reaction_items(s.reactions ? *s.reactions : ReactionGroups{}));
    reactions_->set_disabled(c.reaction_pending());
    const auto& err = c.reaction_error();
    reactions_->set_error(err && err->first == s.node_id
                              ? std::optional<QString>(to_qstring(err->second))
                              : std::nullopt);

    if (replying) reply_area()->sync(s.id);
    // A box that closes with the keyboard focus in it (Cancel, a saved edit, a sent reply)
    // hands the focus back to the control that opened it, never to the window's next control;
    // while that control waits hidden (a write runs), the comment holds the keyboard for it.
    QWidget* focused = window()->focusWidget(); // also while the window is not active
    const auto closes_with_focus = [focused](QWidget* box, bool stays) {
        return box && !stays && focused && (box == focused || box->isAncestorOf(focused));
    };
    QWidget* opener = closes_with_focus(edit_box_, editing)      ? edit_
                      : closes_with_focus(reply_area_, replying) ? reply_
                                                                 : nullptr;
    if (opener && opener->isVisibleTo(this) && opener->isEnabled())
        opener->setFocus(Qt::OtherFocusReason);
    else if (opener)
        kit::hold_focus(this, {opener});
    if (edit_box_) edit_box_->setVisible(editing);
    if (reply_area_) reply_area_->setVisible(replying);
}

bool CommentBlock::focus_open_editor() {
    kit::TextInput* input = nullptr;
    if (edit_box_ && edit_box_->isVisibleTo(this)) input = edit_box_->input();
    if (reply_area_ && reply_area_->isVisibleTo(this) && reply_area_->composer()->isVisibleTo(this))
        input = reply_area_->composer()->input();
    if (!input) return false;
    input->focus_input();
    return true;
}

void CommentBlock::ask_delete() {
    if (overview_.conversation().conversation_locked()) return;
    auto* root = kit::Root::of(this);
    if (!root) return;
    // The answer is about this pull request's comment: nothing once another one is loaded.
    open_confirm_dialog(*root, delete_overview_comment_dialog(),
                        [overview = QPointer<PrOverview>(&overview_), id = id_, kind = kind_,
                         generation = overview_.generation()] {
                            if (overview && overview->generation() == generation)
                                overview->conversation().delete_overview_comment(id, kind);
                        });
}

void CommentBlock::paintEvent(QPaintEvent*) {
    if (role_ == Role::Reply) paint_top_line(this);
}

} // namespace nubex::workspace::github_pr_page
