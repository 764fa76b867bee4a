#include "editor/review_threads_view.h"

#include "editor/controls.h"
#include "editor/editor.h"
#include "framework/strings.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/text_input.h"
#include "kit/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>
#include <unordered_map>

namespace nubex::editor {

namespace {

constexpr float CARD_WIDTH = 800.0f;

QString id_of(const char* prefix, std::uint64_t id) {
    return QLatin1String(prefix) + QString::number(id);
}

kit::Label* small_text(const QString& text, double rem, bool muted, QWidget* parent) {
    auto* l = new kit::Label(text, parent);
    l->set_text_size_rem(rem);
    if (muted) l->set_color(kit::theme().colors().muted_foreground);
    return l;
}

// A composer's button row: the error text on the left, Cancel and Save on the right.
QWidget* button_row(const std::optional<std::string>& error, const QString& cancel_id,
                    const QString& save_id, bool cancel_enabled, bool save_enabled,
                    std::function<void()> on_cancel, std::function<void()> on_save,
                    QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(kit::theme().rem_px(0.5));
    auto* err = small_text(error ? fw::to_qstring(*error) : QString(), 0.75, false, row);
    err->set_color(kit::theme().colors().danger_background);
    err->setMinimumWidth(0);
    h->addWidget(err, 1);
    auto* cancel = new kit::Button(QStringLiteral("Cancel"), row);
    cancel->setObjectName(cancel_id);
    cancel->setEnabled(cancel_enabled);
    QObject::connect(cancel, &QAbstractButton::clicked, row, [on_cancel] { on_cancel(); });
    auto* save = new kit::Button(QStringLiteral("Save"), row);
    save->setObjectName(save_id);
    save->set_variant(kit::ButtonVariant::Primary);
    save->setEnabled(save_enabled);
    QObject::connect(save, &QAbstractButton::clicked, row, [on_save] { on_save(); });
    h->addWidget(cancel);
    h->addWidget(save);
    return row;
}

kit::TextInput* composer_input(const QString& id, const QString& placeholder,
                               const std::string& text, bool enabled,
                               std::function<void(std::string)> on_change,
                               std::function<void()> on_escape, QWidget* parent) {
    auto* input = new kit::TextInput(kit::InputMode::MultiLine, parent);
    input->setObjectName(id);
    input->set_placeholder(placeholder);
    input->set_rows(6);
    input->set_text(fw::to_qstring(text));
    input->set_read_only(!enabled);
    QObject::connect(input, &kit::TextInput::changed, parent,
                     [on_change](const QString& t) { on_change(fw::to_std(t)); });
    // Escape closes the composer and never reaches the editor's own bindings.
    QObject::connect(input, &kit::TextInput::escape_pressed, parent, [on_escape] { on_escape(); });
    return input;
}

QWidget* default_body(const InlineReviewComment& c, std::function<void(const QString&)> on_link,
                      QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::MarkdownText);
    label->setText(fw::to_qstring(c.body.str()));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, parent,
                     [on_link](const QString& link) { on_link(link); });
    return label;
}

} // namespace

OverlayFrame::OverlayFrame(QWidget* parent) : QFrame(parent) {
    setCursor(Qt::ArrowCursor);
}

void OverlayFrame::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) Q_EMIT pressed(event->position().toPoint());
}
void OverlayFrame::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void OverlayFrame::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}
void OverlayFrame::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

std::vector<ThreadBlock> thread_blocks(const Editor& editor, EditorPane pane, float row_height,
                                       float viewport_height) {
    std::vector<ThreadBlock> blocks;
    const auto& p = editor.projection();
    if (!p || editor.review_comments().empty()) return blocks;
    struct Span {
        std::uint64_t first = 0;
        std::uint64_t count = 0;
    };
    std::unordered_map<std::uint64_t, Span> spans;
    for (std::uint64_t r = 0; r < p->rows.size(); ++r) {
        const auto* t = std::get_if<ThreadRow>(&p->rows[r]);
        if (!t || !pane_shows_side(pane, static_cast<CommentSide>(t->side))) continue;
        auto [it, added] = spans.try_emplace(t->comment_id, Span{r, 0});
        ++it->second.count;
    }
    if (spans.empty()) return blocks;
    const RowRange window =
        visible_rows(p->rows.size(), row_height, viewport_height, editor.scroll_row());
    const float scroll = clamp_scroll_row(editor.scroll_row(), p->rows.size(),
                                          rows_in_view(viewport_height, row_height));
    std::unordered_map<std::uint64_t, bool> drawn;
    auto add_block = [&](std::uint64_t root, std::vector<const InlineReviewComment*> comments,
                         std::uint64_t first, std::uint64_t last) {
        ThreadBlock b;
        b.comments = std::move(comments);
        b.root_id = root;
        b.collapsed =
            !editor.collapsed_comment_ids().empty() &&
            std::all_of(b.comments.begin(), b.comments.end(),
                        [&](const InlineReviewComment* c) { return editor.is_collapsed(c->id); });
        b.top = row_height * (static_cast<float>(first) - scroll);
        b.height = row_height * static_cast<float>(last - first + 1);
        blocks.push_back(std::move(b));
        drawn[root] = true;
    };
    for (const std::uint64_t root : editor.thread_order()) {
        const auto* list = editor.thread_comments(root);
        if (!list) continue;
        std::vector<const InlineReviewComment*> comments;
        std::optional<std::uint64_t> first, last;
        for (const std::uint64_t id : *list) {
            const auto* c = editor.comment_by_id(id);
            if (!c || !pane_shows_side(pane, c->side)) continue;
            comments.push_back(c);
            const auto it = spans.find(id);
            if (it == spans.end()) continue;
            first = first ? std::min(*first, it->second.first) : it->second.first;
            const std::uint64_t end = it->second.first + it->second.count - 1;
            last = last ? std::max(*last, end) : end;
        }
        if (comments.empty() || !first || *last < window.first || *first >= window.end) continue;
        add_block(root, std::move(comments), *first, *last);
    }
    for (const auto& c : editor.review_comments()) {
        const std::uint64_t root = editor.thread_root_of(c.id);
        if (drawn.contains(root) || !pane_shows_side(pane, c.side)) continue;
        const auto it = spans.find(c.id);
        if (it == spans.end()) continue;
        const std::uint64_t first = it->second.first, last = first + it->second.count - 1;
        if (last < window.first || first >= window.end) continue;
        add_block(root, {&c}, first, last);
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const ThreadBlock& a, const ThreadBlock& b) { return a.top < b.top; });
    return blocks;
}

ReviewThreadsView::ReviewThreadsView(Editor& editor, EditorPane pane, QWidget* host)
    : editor_(editor), pane_(pane), host_(host) {}

ReviewThreadsView::~ReviewThreadsView() = default;

std::string ReviewThreadsView::signature(const ThreadBlock& block) const {
    std::string s = std::to_string(block.root_id) + (block.collapsed ? "c" : "o");
    s += editor_.comment_busy() ? "b" : "-";
    s += editor_.has_delete_callback() ? "d" : "-";
    s += editor_.has_update_callback() ? "u" : "-";
    s += editor_.has_create_callback() ? "n" : "-";
    if (editor_.replying_to()) s += "r" + std::to_string(*editor_.replying_to());
    if (editor_.reply_error()) s += "R" + *editor_.reply_error();
    if (editor_.editing_comment()) s += "e" + std::to_string(*editor_.editing_comment());
    if (editor_.updating_comment()) s += "U" + std::to_string(*editor_.updating_comment());
    if (editor_.update_error()) s += "E" + update_error_text();
    for (const auto* c : block.comments) {
        s += "|" + std::to_string(c->id) + (editor_.is_editable(c->id) ? "w" : "") + ":" +
             c->body.str() + ":" + c->created_label.str();
    }
    return s;
}

std::string ReviewThreadsView::update_error_text() const {
    const auto& e = editor_.update_error();
    return e ? std::to_string(e->first) + e->second : std::string();
}

QWidget* ReviewThreadsView::build_header(const InlineReviewComment& c, bool first,
                                         const ThreadBlock& block, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(kit::theme().rem_px(0.5));
    auto* avatar = new kit::Avatar(header);
    avatar->set_name(fw::to_qstring(c.author_login.str()));
    avatar->set_avatar_size(20);
    if (c.author_avatar_url) avatar->set_url(fw::to_qstring(c.author_avatar_url->str()));
    h->addWidget(avatar);
    h->addWidget(small_text(fw::to_qstring(c.author_login.str()), 0.875, false, header));
    if (first) {
        const QString line = c.line_label ? fw::to_qstring(c.line_label->str())
                                          : QStringLiteral("L%1").arg(c.line + 1);
        h->addWidget(small_text(line, 0.75, true, header));
        h->addWidget(small_text(QStringLiteral("\u2022"), 0.75, true, header));
    }
    h->addWidget(small_text(fw::to_qstring(c.created_label.str()), 0.75, true, header));
    h->addStretch(1);
    const bool busy = editor_.comment_busy();
    Editor& e = editor_;
    const std::uint64_t id = c.id;
    if (!busy && e.is_editable(id)) {
        auto* edit =
            ghost_icon_button(id_of("review-comment-edit-", id), QStringLiteral("icons/square-pen.svg"),
                        QStringLiteral("Edit comment"), kit::ButtonSize::XSmall, header);
        QObject::connect(edit, &QAbstractButton::clicked, header, [&e, id] {
            if (const auto* comment = e.comment_by_id(id))
                e.begin_comment_edit(id, comment->body.str());
        });
        h->addWidget(edit);
    }
    if (!busy && e.is_editable(id) && e.has_delete_callback()) {
        auto* del =
            ghost_icon_button(id_of("review-comment-delete-", id), QStringLiteral("icons/delete.svg"),
                        QStringLiteral("Delete comment"), kit::ButtonSize::XSmall, header);
        QObject::connect(del, &QAbstractButton::clicked, header,
                         [&e, id] { e.request_comment_delete(id); });
        h->addWidget(del);
    }
    if (!busy && !e.replying_to() && block.comments.back() == &c) {
        auto* reply = ghost_icon_button(id_of("review-comment-reply-", id),
                                  QStringLiteral("icons/message-circle-reply.svg"),
                                  QStringLiteral("Reply"), kit::ButtonSize::XSmall, header);
        QObject::connect(reply, &QAbstractButton::clicked, header, [&e, id] { e.open_reply(id); });
        h->addWidget(reply);
    }
    if (first) {
        const std::uint64_t root = block.root_id;
        auto* toggle = ghost_icon_button(id_of("review-comment-toggle-", root),
                                   block.collapsed ? QStringLiteral("icons/chevron-right.svg")
                                                   : QStringLiteral("icons/chevron-down.svg"),
                                   QString(), kit::ButtonSize::XSmall, header);
        QObject::connect(toggle, &QAbstractButton::clicked, header,
                         [&e, root] { e.toggle_thread_collapsed(root); });
        h->addWidget(toggle);
    }
    return header;
}

QWidget* ReviewThreadsView::build_body(const InlineReviewComment& c, QWidget* parent) {
    if (editor_.editing_comment() == c.id) return build_edit_composer(c, parent);
    Editor& e = editor_;
    auto on_link = [&e](const QString& link) {
        const bool control = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
        e.handle_comment_link(fw::to_std(link), control);
    };
    return renderer_ ? renderer_(c, on_link, parent) : default_body(c, on_link, parent);
}

QWidget* ReviewThreadsView::build_edit_composer(const InlineReviewComment& c, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(kit::theme().rem_px(0.5));
    Editor& e = editor_;
    const std::uint64_t id = c.id;
    const bool pending = e.updating_comment() == id;
    v->addWidget(composer_input(
        id_of("review-comment-edit-input-", id), QStringLiteral("Edit review comment..."),
        e.edit_draft(), !pending, [&e](std::string t) { e.set_edit_draft(std::move(t)); },
        [&e] {
            if (!e.updating_comment()) e.cancel_comment_edit();
        },
        box));
    std::optional<std::string> error;
    if (e.update_error() && e.update_error()->first == id) error = e.update_error()->second;
    v->addWidget(button_row(
        error, id_of("review-comment-edit-cancel-", id), id_of("review-comment-edit-save-", id),
        !pending, !e.comment_busy() && !pending && e.has_update_callback(),
        [&e] { e.cancel_comment_edit(); }, [&e, id] { e.save_comment_edit(id); }, box));
    return box;
}

QWidget* ReviewThreadsView::build_reply_composer(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 12, 0, 12);
    v->setSpacing(8);
    v->addWidget(small_text(QStringLiteral("You"), 0.875, false, box));
    Editor& e = editor_;
    const std::uint64_t target = *e.replying_to();
    const bool in_flight = e.reply_in_flight();
    v->addWidget(composer_input(
        id_of("review-comment-reply-input-", target), QStringLiteral("Reply to review comment..."),
        e.reply_draft(), !in_flight, [&e](std::string t) { e.set_reply_draft(std::move(t)); },
        [&e] { e.cancel_reply(); }, box));
    v->addWidget(button_row(
        e.reply_error(), id_of("review-comment-reply-cancel-", target),
        id_of("review-comment-reply-save-", target), !in_flight,
        !e.comment_busy() && !in_flight && e.has_create_callback(), [&e] { e.cancel_reply(); },
        [&e] { e.submit_reply(); }, box));
    return box;
}

QWidget* ReviewThreadsView::build_card(const ThreadBlock& block) {
    auto* card = new OverlayFrame(host_);
    card->setObjectName(id_of("review-thread-", block.root_id));
    card->setAttribute(Qt::WA_StyledBackground, true);
    const auto& colors = kit::theme().colors();
    card->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 6px; }")
            .arg(card->objectName(), colors.sidebar.css(), colors.border.css()));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(12, 0, 12, 0);
    v->setSpacing(0);
    const InlineReviewComment& first = *block.comments.front();
    QWidget* header = build_header(first, true, block, card);
    header->setFixedHeight(static_cast<int>(2 * effective_line_height(editor_.line_height())));
    v->addWidget(header);
    Editor& e = editor_;
    const std::uint64_t root = block.root_id;
    // A press on the header row folds the thread, like its toggle.
    QObject::connect(card, &OverlayFrame::pressed, card, [header, &e, root](QPoint pos) {
        if (header->geometry().contains(pos)) e.toggle_thread_collapsed(root);
    });
    if (!block.collapsed) {
        QWidget* body = build_body(first, card);
        v->addWidget(body);
        v->addSpacing(12);
        for (std::size_t i = 1; i < block.comments.size(); ++i) {
            const InlineReviewComment& c = *block.comments[i];
            auto* reply = new QFrame(card);
            reply->setObjectName(id_of("review-comment-", c.id));
            auto* rv = new QVBoxLayout(reply);
            rv->setContentsMargins(0, 12, 0, 12);
            rv->setSpacing(10);
            rv->addWidget(build_header(c, false, block, reply));
            rv->addWidget(build_body(c, reply));
            v->addWidget(reply);
        }
        if (const auto replying = e.replying_to(); replying && e.thread_root_of(*replying) == root)
            v->addWidget(build_reply_composer(card));
    }
    v->addStretch(1);
    card->show();
    return card;
}

QWidget* ReviewThreadsView::build_new_comment_box() {
    auto* box = new OverlayFrame(host_);
    box->setObjectName(QStringLiteral("review-comment-create-box"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    const auto& colors = kit::theme().colors();
    box->setStyleSheet(QStringLiteral("#review-comment-create-box { background: %1; border: 1px "
                                      "solid %2; border-radius: 6px; }")
                           .arg(colors.sidebar.css(), colors.border.css()));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(12, 8, 12, 8);
    v->setSpacing(kit::theme().rem_px(0.5));
    Editor& e = editor_;
    const bool in_flight = e.new_comment_in_flight();
    v->addWidget(composer_input(
        QStringLiteral("review-comment-create-input"), QStringLiteral("Add review comment..."),
        e.new_comment_draft(), !in_flight,
        [&e](std::string t) { e.set_new_comment_draft(std::move(t)); },
        [&e] { e.cancel_new_comment(); }, box));
    v->addWidget(button_row(
        e.new_comment_error(), QStringLiteral("review-comment-create-cancel"),
        QStringLiteral("review-comment-create-save"), !in_flight,
        !in_flight && e.has_create_callback(), [&e] { e.cancel_new_comment(); },
        [&e] { e.submit_new_comment(); }, box));
    box->show();
    return box;
}

void ReviewThreadsView::sync() {
    const float lh = effective_line_height(editor_.line_height());
    const float viewport = static_cast<float>(host_->height());
    const auto blocks = thread_blocks(editor_, pane_, lh, viewport);
    const int width =
        static_cast<int>(std::min(CARD_WIDTH, static_cast<float>(host_->width()) - 8.0f));
    std::map<std::uint64_t, Card> next;
    for (const auto& block : blocks) {
        const std::string sig = signature(block);
        Card card;
        auto old = cards_.find(block.root_id);
        if (old != cards_.end() && old->second.widget && old->second.signature == sig) {
            card = std::move(old->second);
            cards_.erase(old);
        } else {
            card = Card{build_card(block), sig};
        }
        card.widget->setGeometry(0, static_cast<int>(std::lround(block.top)), std::max(width, 200),
                                 static_cast<int>(std::lround(block.height)));
        next.emplace(block.root_id, std::move(card));
    }
    for (auto& [root, card] : cards_)
        if (card.widget) card.widget->deleteLater();
    cards_ = std::move(next);

    // The new-comment composer covers the rows the projection reserved for it in this pane.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> rows;
    if (const auto& p = editor_.projection();
        p && editor_.new_comment_target() && !editor_.selecting_lines()) {
        for (std::uint64_t r = 0; r < p->rows.size(); ++r) {
            const auto* t = std::get_if<ThreadRow>(&p->rows[r]);
            if (!t || t->comment_id != Editor::NEW_COMMENT_ENTRY_ID ||
                !pane_shows_side(pane_, static_cast<CommentSide>(t->side)))
                continue;
            rows = rows ? std::pair{rows->first, r} : std::pair{r, r};
        }
    }
    if (!rows) {
        if (new_comment_box_) new_comment_box_->deleteLater();
        new_comment_box_.clear();
        return;
    }
    const std::string sig = std::string(editor_.new_comment_in_flight() ? "f" : "-") +
                            (editor_.has_create_callback() ? "c" : "-") +
                            editor_.new_comment_error().value_or("");
    if (!new_comment_box_ || sig != new_comment_signature_) {
        if (new_comment_box_) new_comment_box_->deleteLater();
        new_comment_box_ = build_new_comment_box();
        new_comment_signature_ = sig;
    }
    const float scroll =
        clamp_scroll_row(editor_.scroll_row(), editor_.row_count(), rows_in_view(viewport, lh));
    new_comment_box_->setGeometry(
        0, static_cast<int>(std::lround(lh * (static_cast<float>(rows->first) - scroll))),
        std::max(width, 200),
        static_cast<int>(std::lround(lh * static_cast<float>(rows->second - rows->first + 1))));
}

kit::TextInput* ReviewThreadsView::open_composer_input() const {
    if (new_comment_box_)
        if (auto* input = new_comment_box_->findChild<kit::TextInput*>()) return input;
    for (const auto& [root, card] : cards_) {
        if (!card.widget) continue;
        for (auto* input : card.widget->findChildren<kit::TextInput*>())
            return input;
    }
    return nullptr;
}

} // namespace nubex::editor
