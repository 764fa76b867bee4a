#include "editor/review_threads_view.h"

#include "editor/controls.h"
#include "editor/editor.h"
#include "framework/strings.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/code_shaping.h"
#include "kit/label.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "markdown/markdown_view.h"
#include "ui/emoji_completion.h"
#include "ui/unsent_text_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QFontMetricsF>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace nubex::editor {

namespace {

constexpr int CARD_WIDTH = 800;
constexpr int CARD_PADDING = 12;

QString id_of(const char* prefix, std::uint64_t id) {
    return QLatin1String(prefix) + QString::number(id);
}

// Cards are 800 px wide, narrower in a narrow pane.
int card_width(const QWidget* host) {
    return std::max(std::min(CARD_WIDTH, host->width() - 8), 200);
}

int row_height(const Editor& editor) {
    return static_cast<int>(std::lround(effective_line_height(editor.line_height())));
}

// A reply or the reply composer under a thread's first comment: a top border, 12 px above and
// below, 10 px between its header and its body.
QWidget* reply_block(const QString& id, QWidget* parent) {
    auto* block = new QWidget(parent);
    block->setObjectName(id);
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 12);
    v->setSpacing(0);
    auto* line = new QWidget(block);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground, true);
    kit::follow_theme(*line, [line] {
        kit::set_style_sheet(
            *line, QStringLiteral("background: %1;").arg(kit::theme().colors().border.css()));
    });
    v->addWidget(line);
    v->addSpacing(12);
    return block;
}

// Adds the header and the body of a reply block, 10 px apart.
void add_reply_parts(QWidget* block, QWidget* header, QWidget* body) {
    auto* v = static_cast<QVBoxLayout*>(block->layout());
    v->addWidget(header);
    v->addSpacing(10);
    v->addWidget(body);
}

kit::Label* small_text(const QString& text, double rem, bool muted, QWidget* parent) {
    auto* l = new kit::Label(text, parent);
    l->set_text_size_rem(rem);
    if (muted) l->set_color_role(&kit::ThemeColors::muted_foreground);
    return l;
}

// An action of a card on the editor. The cards are children of the view's text element and can
// be pressed while it is on screen, which may be after the page dropped the editor.
std::function<void()> on_editor(Editor& editor, std::function<void(Editor&)> act) {
    return [editor = QPointer<Editor>(&editor), act = std::move(act)] {
        if (editor) act(*editor);
    };
}

// A composer's Cancel: it drops what was typed, after asking when there is something to drop;
// Keep editing puts the keyboard back in the composer.
std::function<void()> on_cancel(Editor& editor, QWidget* from, void (Editor::*cancel)()) {
    return [editor = QPointer<Editor>(&editor), from = QPointer<QWidget>(from), cancel] {
        if (!editor) return;
        ui::cancel_composer(
            from, editor->open_composer_holds_text(),
            [editor, cancel] {
                if (editor) ((*editor).*cancel)();
            },
            [editor] {
                if (editor) editor->reopen_unsent_comment();
            });
    };
}

std::function<void(std::string)> draft_setter(Editor& editor, void (Editor::*set)(std::string)) {
    return [editor = QPointer<Editor>(&editor), set](std::string text) {
        if (editor) ((*editor).*set)(std::move(text));
    };
}

// A comment header's texts in one row: the author, the line label and a bullet (on a thread's
// first comment) and the time. When the row is too narrow the line label goes first, with its
// bullet (the card sits under its line anyway), then the author's name is cut down to its first
// letters, then the time gives way and the rest of the name last; a text is left out once
// nothing readable of it would show, and the bullet never stands without both neighbours.
class HeaderTexts final : public QWidget {
public:
    HeaderTexts(const QString& name, const QString& line, const QString& time, QWidget* parent)
        : QWidget(parent) {
        const auto text = [this](const QString& t, double rem, bool muted) {
            auto* label = new kit::ElidedLabel(t, this);
            label->set_text_size_rem(rem);
            kit::show_as_typed(*label);
            if (muted) label->set_color_role(&kit::ThemeColors::muted_foreground);
            return label;
        };
        name_ = text(name, 0.875, false);
        parts_.push_back(name_);
        if (!line.isEmpty()) {
            parts_.push_back(text(line, 0.75, true));
            parts_.push_back(text(QStringLiteral("\u2022"), 0.75, true));
        }
        parts_.push_back(text(time, 0.75, true));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override {
        int w = 0;
        int h = 0;
        for (auto* p : parts_) {
            w += p->sizeHint().width();
            h = std::max(h, p->sizeHint().height());
        }
        return {w + spacing() * static_cast<int>(parts_.size() - 1), h};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int n = static_cast<int>(parts_.size());
        std::vector<int> widths(parts_.size());
        const auto total = [&] {
            int sum = 0, shown = 0;
            for (const int w : widths) {
                sum += w;
                shown += w > 0 ? 1 : 0;
            }
            return sum + spacing() * std::max(shown - 1, 0);
        };
        for (int i = 0; i < n; ++i) widths[i] = parts_[i]->sizeHint().width();
        // The name gives way first, down to its first letters and "…", then the time, then the
        // rest of the name; the line label (with its bullet) says where the thread is and goes
        // last. What would show nothing readable goes.
        // Rounded up, as the labels' own widths are: a width rounded down cuts one more letter.
        const QFontMetricsF metrics(name_->font());
        const auto advance = [&](const QString& text) {
            return static_cast<int>(std::ceil(metrics.horizontalAdvance(text)));
        };
        const int ellipsis = advance(QStringLiteral("\u2026"));
        const int name_start =
            std::min(widths[0], advance(name_->text().left(3) + QStringLiteral("\u2026")));
        const auto give = [&](int i, int down_to) {
            const int over = total() - width();
            if (over <= 0) return;
            widths[i] = std::max(widths[i] - over, down_to);
            if (widths[i] < ellipsis) widths[i] = 0;
        };
        give(0, name_start);
        give(n - 1, 0);
        give(0, 0);
        if (n == 4 && total() > width()) widths[1] = widths[2] = 0;
        int x = 0;
        for (int i = 0; i < n; ++i) {
            parts_[i]->setVisible(widths[i] > 0);
            if (widths[i] == 0) continue;
            const int h = parts_[i]->sizeHint().height();
            parts_[i]->setGeometry(x, (height() - h) / 2, widths[i], h);
            x += widths[i] + spacing();
        }
    }

private:
    int spacing() const { return kit::theme().rem_px(0.5); }
    kit::ElidedLabel* name_ = nullptr;
    std::vector<kit::ElidedLabel*> parts_;
};

// A composer's button row: the error text on the left, Cancel and Save on the right.
QWidget* button_row(const std::optional<std::string>& error, const QString& cancel_id,
                    const QString& save_id, bool cancel_enabled, bool save_enabled,
                    std::function<void()> on_cancel, std::function<void()> on_save,
                    QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(kit::theme().rem_px(0.5));
    // The error shares the row with the buttons: in a narrow card (a split diff) it is cut with
    // an ellipsis and shows whole as its tooltip.
    auto* err = new kit::ElidedLabel(error ? fw::to_qstring(*error) : QString(), row);
    err->setObjectName(save_id + QStringLiteral("-error"));
    err->set_text_size_rem(0.75);
    err->set_color_role(&kit::Theme::danger_text);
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

// A composer's input: the kit's multi-line input with ":" emoji completion. Ctrl+Enter saves as
// the Save button does; Escape closes the composer and never reaches the editor's own bindings.
ui::GithubEmojiInput* composer_input(const QString& id, const QString& placeholder,
                                     const std::string& text, bool enabled,
                                     std::function<void(std::string)> on_change,
                                     std::function<void()> on_escape,
                                     std::function<void()> on_submit, QWidget* parent) {
    auto* input = new kit::TextInput(kit::InputMode::MultiLine);
    input->setObjectName(id);
    input->set_placeholder(placeholder);
    input->set_rows(6);
    input->set_text(fw::to_qstring(text));
    input->set_read_only(!enabled);
    QObject::connect(input, &kit::TextInput::changed, parent,
                     [on_change](const QString& t) { on_change(fw::to_std(t)); });
    QObject::connect(input, &kit::TextInput::escape_pressed, parent, [on_escape] { on_escape(); });
    QObject::connect(input, &kit::TextInput::entered, parent, [on_submit](bool secondary) {
        if (secondary) on_submit();
    });
    auto* emoji = new ui::GithubEmojiInput(input, parent);
    emoji->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return emoji;
}

// A box of the composer's exact height: its input fills what the button row leaves.
// The first box built tells the editor what its widgets need; when that differs from the rows
// reserved, the editor reserves the measured height and the card is built again to it.
QWidget* composer_box(Editor& editor, QWidget* input, QWidget* buttons, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("review-comment-composer-box"));
    const int height = static_cast<int>(std::lround(editor.composer_height()));
    box->setFixedHeight(height);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(kit::theme().rem_px(0.5));
    input->setParent(box);
    buttons->setParent(box);
    v->addWidget(input, 1);
    v->addWidget(buttons);
    const int natural = v->sizeHint().height();
    if (natural != height) {
        // Not during the build: the editor re-lays its rows out, which rebuilds this card.
        QTimer::singleShot(0, box, [editor = QPointer<Editor>(&editor), box, natural] {
            box->setFixedHeight(natural);
            if (editor) editor->report_composer_height(static_cast<float>(natural));
        });
    }
    return box;
}

// Where the keyboard was in a composer before its card was rebuilt.
struct ComposerFocus {
    QString input_id;
    int position = 0;
    int anchor = 0;
};

std::optional<ComposerFocus> composer_focus_in(QWidget* root) {
    if (!root) return std::nullopt;
    for (auto* input : root->findChildren<kit::TextInput*>()) {
        if (!input->has_input_focus()) continue;
        ComposerFocus f{input->objectName()};
        if (auto* area = qobject_cast<QPlainTextEdit*>(input->editor())) {
            f.position = area->textCursor().position();
            f.anchor = area->textCursor().anchor();
        }
        return f;
    }
    return std::nullopt;
}

void restore_composer_focus(const ComposerFocus& f, QWidget* root) {
    if (!root) return;
    auto* input = root->findChild<kit::TextInput*>(f.input_id);
    if (!input) return;
    input->focus_input();
    if (auto* area = qobject_cast<QPlainTextEdit*>(input->editor())) {
        QTextCursor cursor = area->textCursor();
        const int end = static_cast<int>(area->document()->characterCount()) - 1;
        cursor.setPosition(std::clamp(f.anchor, 0, std::max(end, 0)));
        cursor.setPosition(std::clamp(f.position, 0, std::max(end, 0)), QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
    }
}

} // namespace

OverlayFrame::OverlayFrame(QWidget* parent) : QFrame(parent) {
    setCursor(Qt::ArrowCursor);
}

void OverlayFrame::paintEvent(QPaintEvent*) {
    // Drawn here rather than by a style sheet, so the layout's margins are the border exactly.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& colors = kit::theme().colors();
    painter.setPen(QPen(colors.border.to_qcolor(), 1));
    painter.setBrush(colors.sidebar.to_qcolor());
    const qreal radius = kit::theme().rem(0.375);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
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
    // Whether the rows of all the list's comments together reach into the window: threads far
    // from it (most of them) are passed over without looking their comments up.
    const auto may_show = [&](const std::vector<std::uint64_t>& ids) {
        std::optional<std::uint64_t> first, end;
        for (const std::uint64_t id : ids) {
            const auto it = spans.find(id);
            if (it == spans.end()) continue;
            first = std::min(first.value_or(it->second.first), it->second.first);
            end = std::max(end.value_or(0), it->second.first + it->second.count);
        }
        return first && *end > window.first && *first < window.end;
    };
    for (const std::uint64_t root : editor.thread_order()) {
        const auto* list = editor.thread_comments(root);
        if (!list || !may_show(*list)) continue;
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
        const auto it = spans.find(c.id);
        if (it == spans.end()) continue;
        const std::uint64_t first = it->second.first, last = first + it->second.count - 1;
        if (last < window.first || first >= window.end) continue;
        const std::uint64_t root = editor.thread_root_of(c.id);
        if (drawn.contains(root) || !pane_shows_side(pane, c.side)) continue;
        add_block(root, {&c}, first, last);
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const ThreadBlock& a, const ThreadBlock& b) { return a.top < b.top; });
    return blocks;
}

ReviewThreadsView::ReviewThreadsView(Editor& editor, EditorPane pane, QWidget* host)
    : editor_(&editor), pane_(pane), host_(host) {}

ReviewThreadsView::~ReviewThreadsView() = default;

std::string ReviewThreadsView::signature(const ThreadBlock& block) const {
    std::string s = std::to_string(block.root_id) + (block.collapsed ? "c" : "o");
    s += kit::theme().is_dark() ? "D" : "L";
    s += editor_->comment_busy() ? "b" : "-";
    s += editor_->has_delete_callback() ? "d" : "-";
    s += editor_->has_update_callback() ? "u" : "-";
    s += editor_->has_create_callback() ? "n" : "-";
    s += editor_->asset_resolver() ? "a" : "-";
    s += std::to_string(std::bit_cast<std::uint32_t>(editor_->line_height()));
    if (editor_->replying_to()) s += "r" + std::to_string(*editor_->replying_to());
    if (editor_->reply_in_flight()) s += "f";
    if (editor_->reply_error()) s += "R" + *editor_->reply_error();
    if (editor_->editing_comment()) s += "e" + std::to_string(*editor_->editing_comment());
    if (editor_->updating_comment()) s += "U" + std::to_string(*editor_->updating_comment());
    if (editor_->update_error()) s += "E" + update_error_text();
    for (const auto* c : block.comments) {
        s += "|" + std::to_string(c->id) + (editor_->is_editable(c->id) ? "w" : "") + ":" +
             c->body.str() + ":" + c->created_label.str() + ":" + c->author_login.str();
        if (const auto* details = editor_->thread_details(c->id)) {
            for (const auto& [url, snippet] : *details)
                s += "#" + url + ":" + std::to_string(snippet.lines.size());
        }
    }
    return s;
}

std::string ReviewThreadsView::update_error_text() const {
    const auto& e = editor_->update_error();
    return e ? std::to_string(e->first) + e->second : std::string();
}

int ReviewThreadsView::body_width() const {
    // The card's width less its side paddings (its border is drawn inside them): the width the
    // bodies are shown at, so that the layout measured is the one painted.
    return std::max(card_width(host_) - 2 * CARD_PADDING, 40);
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
    QString line;
    if (first) {
        line = c.line_label ? fw::to_qstring(c.line_label->str()) : QStringLiteral("L%1").arg(c.line + 1);
    }
    h->addWidget(new HeaderTexts(fw::to_qstring(c.author_login.str()), line,
                                 fw::to_qstring(c.created_label.str()), header),
                 1);
    Editor& e = *editor_;
    const bool busy = e.comment_busy();
    const std::uint64_t id = c.id;
    if (!busy && e.is_editable(id)) {
        auto* edit = ghost_icon_button(
            id_of("review-comment-edit-", id), QStringLiteral("icons/square-pen.svg"),
            QStringLiteral("Edit comment"), kit::ButtonSize::XSmall, header);
        QObject::connect(edit, &QAbstractButton::clicked, header, on_editor(e, [id](Editor& e) {
                             if (const auto* comment = e.comment_by_id(id))
                                 e.begin_comment_edit(id, comment->body.str());
                         }));
        h->addWidget(edit);
    }
    if (!busy && e.is_editable(id) && e.has_delete_callback()) {
        auto* del = ghost_icon_button(
            id_of("review-comment-delete-", id), QStringLiteral("icons/delete.svg"),
            QStringLiteral("Delete comment"), kit::ButtonSize::XSmall, header);
        QObject::connect(del, &QAbstractButton::clicked, header,
                         on_editor(e, [id](Editor& e) { e.request_comment_delete(id); }));
        h->addWidget(del);
    }
    if (!busy && !e.replying_to() && block.comments.back() == &c) {
        auto* reply = ghost_icon_button(id_of("review-comment-reply-", id),
                                        QStringLiteral("icons/message-circle-reply.svg"),
                                        QStringLiteral("Reply"), kit::ButtonSize::XSmall, header);
        QObject::connect(reply, &QAbstractButton::clicked, header,
                         on_editor(e, [id](Editor& e) { e.open_reply(id); }));
        h->addWidget(reply);
    }
    if (first) {
        const std::uint64_t root = block.root_id;
        auto* toggle = ghost_icon_button(id_of("review-comment-toggle-", root),
                                         block.collapsed ? QStringLiteral("icons/chevron-right.svg")
                                                         : QStringLiteral("icons/chevron-down.svg"),
                                         QString(), kit::ButtonSize::XSmall, header);
        QObject::connect(toggle, &QAbstractButton::clicked, header,
                         on_editor(e, [root](Editor& e) { e.toggle_thread_collapsed(root); }));
        h->addWidget(toggle);
    }
    return header;
}

QWidget* ReviewThreadsView::build_body(const InlineReviewComment& c, Card& card, QWidget* parent) {
    if (editor_->editing_comment() == c.id) return build_edit_composer(c, parent);
    markdown::MarkdownViewOptions options;
    if (const auto& provide = editor_->comment_markdown_options()) options = provide();
    options.hard_breaks = false; // a soft line break in a review comment reads as a space
    // Links to a review comment of this pull request scroll to its thread; others go to the
    // host's link callback, else to the host's own Markdown handler; a link the handlers leave
    // is opened by the viewer (web and mail links only). Ctrl+click leaves it to the viewer.
    QPointer<Editor> editor = editor_;
    options.on_link_click = [editor, fallback = options.on_link_click](const std::string& url,
                                                                       bool control_held) {
        if (control_held || !editor) return false;
        if (editor->handle_comment_link(url, false)) return true;
        return !editor->has_link_callback() && fallback && fallback(url, control_held);
    };
    if (const auto* details = editor_->thread_details(c.id))
        options.code_references = std::make_shared<const markdown::CodeReferenceTable>(*details);
    if (const auto& resolver = editor_->asset_resolver())
        options.asset_resolver =
            std::make_shared<const std::function<std::optional<std::string>(const std::string&)>>(
                resolver);
    auto* view = new markdown::MarkdownView(parent);
    view->setObjectName(id_of("review-comment-body-", c.id));
    view->set_state(viewer_states_[c.id]);
    view->set_options(std::move(options));
    view->set_markdown(c.body.str());
    view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    card.bodies.emplace_back(c.id, view);
    // A picture that arrives or a section that opens changes the body's height.
    QObject::connect(view, &markdown::MarkdownView::height_changed, view,
                     [this, root = card_root(c)] {
                         if (!editor_) return;
                         const auto it = cards_.find(root);
                         if (it != cards_.end() && measure(it->second)) report_measurements();
                     });
    return view;
}

std::uint64_t ReviewThreadsView::card_root(const InlineReviewComment& c) const {
    return editor_->thread_root_of(c.id);
}

QWidget* ReviewThreadsView::build_edit_composer(const InlineReviewComment& c, QWidget* parent) {
    Editor& e = *editor_;
    const std::uint64_t id = c.id;
    const bool pending = e.updating_comment() == id;
    auto* input = composer_input(id_of("review-comment-edit-input-", id),
                                 QStringLiteral("Edit review comment..."), e.edit_draft(), !pending,
                                 draft_setter(e, &Editor::set_edit_draft),
                                 on_editor(e, [](Editor& e) { e.escape_comment_edit(); }),
                                 on_editor(e, [id](Editor& e) { e.save_comment_edit(id); }),
                                 parent);
    std::optional<std::string> error;
    if (e.update_error() && e.update_error()->first == id) error = e.update_error()->second;
    auto* buttons = button_row(error, id_of("review-comment-edit-cancel-", id),
                               id_of("review-comment-edit-save-", id), !pending,
                               !e.comment_busy() && !pending && e.has_update_callback(),
                               on_cancel(e, host_, &Editor::cancel_comment_edit),
                               on_editor(e, [id](Editor& e) { e.save_comment_edit(id); }), parent);
    return composer_box(e, input, buttons, parent);
}

QWidget* ReviewThreadsView::build_reply_composer(QWidget* parent) {
    auto* block = reply_block(QStringLiteral("review-comment-reply-composer"), parent);
    auto* you = small_text(QStringLiteral("You"), 0.875, false, block);
    Editor& e = *editor_;
    you->setFixedHeight(row_height(e));
    const std::uint64_t target = *e.replying_to();
    const bool in_flight = e.reply_in_flight();
    auto* input = composer_input(id_of("review-comment-reply-input-", target),
                                 QStringLiteral("Reply to review comment..."), e.reply_draft(),
                                 !in_flight, draft_setter(e, &Editor::set_reply_draft),
                                 on_editor(e, [](Editor& e) { e.escape_reply(); }),
                                 on_editor(e, [](Editor& e) { e.submit_reply(); }), block);
    auto* buttons = button_row(e.reply_error(), id_of("review-comment-reply-cancel-", target),
                               id_of("review-comment-reply-save-", target), !in_flight,
                               !e.comment_busy() && !in_flight && e.has_create_callback(),
                               on_cancel(e, host_, &Editor::cancel_reply),
                               on_editor(e, [](Editor& e) { e.submit_reply(); }), block);
    add_reply_parts(
        block, you,
        composer_box(e, input, buttons, block));
    return block;
}

ReviewThreadsView::Card ReviewThreadsView::build_card(const ThreadBlock& block) {
    Card card;
    auto* frame = new OverlayFrame(host_);
    card.widget = frame;
    frame->setObjectName(id_of("review-thread-", block.root_id));
    // The rows reserved for a thread count its parts as laid out here: the two borders, a
    // header of two rows, the first body and 12 px under it, then per reply a top border, 12 px
    // above and below, a header of one row, 10 px and its body.
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(CARD_PADDING, 1, CARD_PADDING, 1);
    v->setSpacing(0);
    const InlineReviewComment& first = *block.comments.front();
    QWidget* header = build_header(first, true, block, frame);
    Editor& e = *editor_;
    const int lh = row_height(e);
    header->setFixedHeight(block.collapsed ? 2 * lh - 2 : 2 * lh);
    v->addWidget(header);
    const std::uint64_t root = block.root_id;
    // A press on the header row folds the thread, like its toggle.
    QObject::connect(frame, &OverlayFrame::pressed, frame,
                     [header, editor = editor_, root](QPoint pos) {
                         if (editor && header->geometry().contains(pos))
                             editor->toggle_thread_collapsed(root);
                     });
    if (!block.collapsed) {
        v->addWidget(build_body(first, card, frame));
        v->addSpacing(12);
        for (std::size_t i = 1; i < block.comments.size(); ++i) {
            const InlineReviewComment& c = *block.comments[i];
            auto* reply = reply_block(id_of("review-comment-", c.id), frame);
            QWidget* reply_header = build_header(c, false, block, reply);
            reply_header->setFixedHeight(lh);
            add_reply_parts(reply, reply_header, build_body(c, card, reply));
            v->addWidget(reply);
        }
        if (const auto replying = e.replying_to(); replying && e.thread_root_of(*replying) == root)
            v->addWidget(build_reply_composer(frame));
    }
    v->addStretch(1);
    frame->show();
    return card;
}

bool ReviewThreadsView::measure(Card& card) {
    const int width = body_width();
    bool changed = false;
    for (auto& [id, view] : card.bodies) {
        if (!view) continue;
        const int h = view->laid_out_height(width);
        if (view->height() != h || view->minimumHeight() != h) {
            view->setFixedHeight(h);
            changed = true;
        }
        measured_.emplace_back(id, static_cast<float>(h));
    }
    measurements_pending_ = measurements_pending_ || !card.bodies.empty();
    return changed;
}

void ReviewThreadsView::report_measurements() {
    if (!measurements_pending_ || !editor_) return;
    measurements_pending_ = false;
    auto heights = std::move(measured_);
    measured_.clear();
    editor_->report_comment_body_heights(pane_, static_cast<float>(body_width()), heights);
}

QWidget* ReviewThreadsView::build_new_comment_box() {
    auto* box = new OverlayFrame(host_);
    box->setObjectName(QStringLiteral("review-comment-create-box"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(CARD_PADDING, Editor::NEW_COMMENT_BOX_MARGIN, CARD_PADDING,
                          Editor::NEW_COMMENT_BOX_MARGIN);
    v->setSpacing(0);
    Editor& e = *editor_;
    const bool in_flight = e.new_comment_in_flight();
    auto* input = composer_input(QStringLiteral("review-comment-create-input"),
                                 QStringLiteral("Add review comment..."), e.new_comment_draft(),
                                 !in_flight, draft_setter(e, &Editor::set_new_comment_draft),
                                 on_editor(e, [](Editor& e) { e.escape_new_comment(); }),
                                 on_editor(e, [](Editor& e) { e.submit_new_comment(); }), box);
    auto* buttons =
        button_row(e.new_comment_error(), QStringLiteral("review-comment-create-cancel"),
                   QStringLiteral("review-comment-create-save"), !in_flight,
                   !in_flight && e.has_create_callback(),
                   on_cancel(e, host_, &Editor::cancel_new_comment),
                   on_editor(e, [](Editor& e) { e.submit_new_comment(); }), box);
    v->addWidget(
        composer_box(e, input, buttons, box));
    v->addStretch(1);
    box->show();
    return box;
}

void ReviewThreadsView::sync() {
    if (!editor_) return;
    const float lh = effective_line_height(editor_->line_height());
    const float viewport = static_cast<float>(host_->height());
    const auto blocks = thread_blocks(*editor_, pane_, lh, viewport);
    const int width = card_width(host_);
    // The keyboard stays in a composer whose card is rebuilt.
    std::optional<ComposerFocus> focus = composer_focus_in(new_comment_box_);
    std::map<std::uint64_t, Card> next;
    std::vector<QWidget*> dropped;
    measured_.clear();
    for (const auto& block : blocks) {
        const std::string sig = signature(block);
        Card card;
        auto old = cards_.find(block.root_id);
        if (old != cards_.end() && old->second.widget && old->second.signature == sig) {
            card = std::move(old->second);
            cards_.erase(old);
        } else {
            if (old != cards_.end()) {
                if (!focus) focus = composer_focus_in(old->second.widget);
                dropped.push_back(old->second.widget);
                cards_.erase(old);
            }
            card = build_card(block);
            card.signature = sig;
        }
        measure(card);
        card.widget->setGeometry(0, static_cast<int>(std::lround(block.top)), width,
                                 static_cast<int>(std::lround(block.height)));
        next.emplace(block.root_id, std::move(card));
    }
    for (auto& [root, card] : cards_) {
        if (!focus) focus = composer_focus_in(card.widget);
        dropped.push_back(card.widget);
    }
    cards_ = std::move(next);

    // The new-comment composer covers the rows the projection reserved for it in this pane.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> rows;
    if (const auto& p = editor_->projection();
        p && editor_->new_comment_target() && !editor_->selecting_lines()) {
        for (std::uint64_t r = 0; r < p->rows.size(); ++r) {
            const auto* t = std::get_if<ThreadRow>(&p->rows[r]);
            if (!t || t->comment_id != Editor::NEW_COMMENT_ENTRY_ID ||
                !pane_shows_side(pane_, static_cast<CommentSide>(t->side)))
                continue;
            rows = rows ? std::pair{rows->first, r} : std::pair{r, r};
        }
    }
    const std::string sig = std::string(editor_->new_comment_in_flight() ? "f" : "-") +
                            (editor_->has_create_callback() ? "c" : "-") +
                            (kit::theme().is_dark() ? "D" : "L") +
                            editor_->new_comment_error().value_or("");
    if (new_comment_box_ && (!rows || sig != new_comment_signature_)) {
        dropped.push_back(new_comment_box_);
        new_comment_box_.clear();
    }
    if (rows) {
        if (!new_comment_box_) {
            new_comment_box_ = build_new_comment_box();
            new_comment_signature_ = sig;
        }
        const float scroll = clamp_scroll_row(editor_->scroll_row(), editor_->row_count(),
                                              rows_in_view(viewport, lh));
        new_comment_box_->setGeometry(
            0, static_cast<int>(std::lround(lh * (static_cast<float>(rows->first) - scroll))),
            width,
            static_cast<int>(std::lround(lh * static_cast<float>(rows->second - rows->first + 1))));
    }
    // A composer closed by its buttons (Cancel, Save) held the keyboard: it goes to a composer
    // still open, else to the text the comment is on, never to the window's next control.
    const QWidget* focused = QApplication::focusWidget();
    const bool focus_dropped =
        focused && std::any_of(dropped.begin(), dropped.end(), [focused](const QWidget* w) {
            return w && (w == focused || w->isAncestorOf(focused));
        });
    if (focus_dropped && !focus) {
        if (kit::TextInput* input = open_composer_input())
            input->focus_input();
        else
            Q_EMIT editor_->focus_text_requested();
    }
    for (QWidget* w : dropped) {
        if (!w) continue;
        w->hide();
        w->deleteLater();
    }
    if (focus) {
        restore_composer_focus(*focus, new_comment_box_);
        for (auto& [root, card] : cards_)
            restore_composer_focus(*focus, card.widget);
    }
    // Forget the viewer states of comments that left.
    std::erase_if(viewer_states_,
                  [&](const auto& entry) { return !editor_->comment_by_id(entry.first); });
    // A composer opened before its rows were laid out (a large file's rows come from the pool)
    // takes the keyboard and shows now that it is here.
    give_composer_focus();
    reveal_card_composer();
}

bool ReviewThreadsView::give_composer_focus() {
    if (!editor_ || !editor_->composer_focus_pending()) return false;
    kit::TextInput* input = open_composer_input();
    if (!input) return false;
    editor_->composer_focus_taken();
    input->focus_input();
    if (auto* area = qobject_cast<QPlainTextEdit*>(input->editor()))
        area->moveCursor(QTextCursor::End);
    return true;
}

void ReviewThreadsView::reveal_card_composer() {
    // The new comment's box is placed by the editor, which knows the lines it is for.
    if (!editor_->composer_reveal_pending() || editor_->new_comment_target()) return;
    for (const auto& [root, card] : cards_) {
        if (!card.widget) continue;
        auto* box = card.widget->findChild<QWidget*>(QStringLiteral("review-comment-composer-box"));
        if (!box) continue;
        card.widget->layout()->activate();
        const int top = box->mapTo(host_, QPoint(0, 0)).y();
        editor_->reveal_composer(static_cast<float>(top), static_cast<float>(top + box->height()));
        return;
    }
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
