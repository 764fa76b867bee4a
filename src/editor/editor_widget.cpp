/*
 * Puts an editor on screen: one or two text panes with gutters and review threads, two notices,
 * scroll bars and a floating find bar. State flows one way through sync(), which prepares the
 * editor's frame, reports font metrics, rebuilds the panes if the layout changed and then copies
 * the editor's state into the child widgets. Input flows back through key actions, buttons and
 * scroll bars, which call the editor; its changed signal leads to sync() again. The syncing_ flag
 * keeps the two directions from feeding each other. The row and edge queries answer in this
 * widget's own coordinates.
 */
#include "editor/editor_widget.h"

#include "editor/cursor_blink.h"
#include "editor/editor.h"
#include "editor/editor_element.h"
#include "editor/editor_gutter.h"
#include "editor/find_bar.h"
#include "editor/shaped_line.h"
#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/executor.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/resizable_panels.h"
#include "kit/text_input.h"
#include "kit/root.h"
#include "kit/theme.h"
#include "ui/confirm_dialog.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace nubex::editor {

namespace {

// What a text that holds bidirectional controls says above it.
constexpr const char* BIDI_NOTICE =
    "This file contains bidirectional Unicode control characters, shown here as \\u{…} "
    "marks. Other programs may show its code in another order than it runs.";

// Scroll bars count hundredths of a row.
constexpr float SCROLLBAR_UNITS_PER_ROW = 100.0f;

// Average advance of a sample of the font's characters. Every frame asks again with the same
// fonts, so the answers are kept by font and sample rather than shaped again.
float average_char_width(const QFont& font, const QString& sample) {
    // Entries stay for the life of the process, one for each pair of font key and sample. There is
    // no lock, so calls must stay on one thread.
    static QHash<QString, float> known;
    const QString key = font.key() + QLatin1Char('\n') + sample;
    if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
    const QFontMetricsF metrics(font);
    // Total advance divided by the character count: a 63-character sample 491.4 px wide gives 7.8.
    // The max() keeps an empty sample from dividing by zero.
    float w = static_cast<float>(metrics.horizontalAdvance(sample)) /
              static_cast<float>(std::max<qsizetype>(sample.size(), 1));
    // NaN, infinity and widths of 1 px or less all become 1, so callers get a finite width of at
    // least 1 to compute columns with.
    w = std::isfinite(w) && w > 1.0f ? w : 1.0f;
    known.insert(key, w);
    return w;
}

// The font that comment widths and line heights are measured with. setPixelSize() takes whole
// pixels, hence the rounding; where a rem is 16 px, 0.875 rem gives 14 px.
QFont comment_font() {
    QFont f = kit::theme().ui_font();
    f.setPixelSize(static_cast<int>(std::lround(kit::theme().rem(0.875))));
    return f;
}

} // namespace

// The notice bar and the body must exist before the widgets that take them as parent. Members are
// initialised in the order the class declares them, not the order written here, so moving a
// declaration can break this.
EditorWidget::EditorWidget(Editor& editor, QWidget* parent)
    : QWidget(parent), editor_(&editor), notice_bar_(new QWidget(this)),
      notice_text_(new QLabel(notice_bar_)),
      notice_reload_(new kit::Button(QStringLiteral("Reload"), notice_bar_)),
      notice_dismiss_(new kit::Button(QString(), notice_bar_)),
      bidi_notice_(new QLabel(QString::fromUtf8(BIDI_NOTICE), this)), body_(new QWidget(this)),
      vertical_(new QScrollBar(Qt::Vertical, body_)),
      horizontal_(new QScrollBar(Qt::Horizontal, this)), find_bar_(new FindBar(editor, this)) {
    setObjectName(QStringLiteral("editor"));
    fw::set_key_context(this, "Editor");
    // Qt does not paint a style sheet background on a plain QWidget subclass without this
    // attribute. The object name set above is what the "#editor" rule in sync() matches.
    setAttribute(Qt::WA_StyledBackground, true);

    notice_bar_->setObjectName(QStringLiteral("editor-notice"));
    notice_bar_->setAttribute(Qt::WA_StyledBackground, true);
    notice_text_->setObjectName(QStringLiteral("editor-notice-text"));
    notice_text_->setWordWrap(true);
    notice_reload_->setObjectName(QStringLiteral("editor-notice-reload"));
    notice_reload_->set_button_size(kit::ButtonSize::Small);
    notice_dismiss_->setObjectName(QStringLiteral("editor-notice-dismiss"));
    notice_dismiss_->set_icon_path(QStringLiteral("icons/close.svg"));
    notice_dismiss_->set_variant(kit::ButtonVariant::Ghost);
    notice_dismiss_->set_button_size(kit::ButtonSize::Small);
    auto* notice_row = new QHBoxLayout(notice_bar_);
    notice_row->setContentsMargins(kit::theme().rem_px(0.75), 4, 4, 4);
    notice_row->addWidget(notice_text_, 1);
    notice_row->addWidget(notice_reload_);
    notice_row->addWidget(notice_dismiss_);
    // The widget can outlast its editor, so the slots test editor_ before using it.
    connect(notice_reload_, &QAbstractButton::clicked, this, [this] {
        if (editor_) editor_->reload_from_disk();
    });
    connect(notice_dismiss_, &QAbstractButton::clicked, this, [this] {
        if (editor_) editor_->dismiss_notice();
    });

    bidi_notice_->setObjectName(QStringLiteral("editor-bidi-notice"));
    bidi_notice_->setWordWrap(true);
    bidi_notice_->setContentsMargins(kit::theme().rem_px(0.75), 4, 4, 4);
    bidi_notice_->hide();

    vertical_->setObjectName(QStringLiteral("editor-vertical-scroll"));
    horizontal_->setObjectName(QStringLiteral("editor-horizontal-scroll"));
    // Only the scroll bar goes in here. rebuild_panes() later inserts the panes at index 0, to its
    // left, and casts this layout to QHBoxLayout, so its type must stay the same.
    auto* body_row = new QHBoxLayout(body_);
    body_row->setContentsMargins(0, 0, 0, 0);
    body_row->setSpacing(0);
    body_row->addWidget(vertical_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(notice_bar_);
    column->addWidget(bidi_notice_);
    // The stretch of 1 gives the body the height that the notices and the horizontal bar leave
    // over.
    column->addWidget(body_, 1);
    column->addWidget(horizontal_);
    // A value of 250 scrolls to row 2.5. Changes that sync() itself makes are ignored; otherwise
    // the rounded bar value would be written back over the editor's exact position.
    connect(vertical_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncing_ && editor_)
            editor_->set_scroll_row(static_cast<float>(value) / SCROLLBAR_UNITS_PER_ROW);
    });
    // The bar counts up from 0 while the editor's offset runs from 0 down to minus the extent, so
    // bar value 120 means offset -120.
    connect(horizontal_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncing_ && editor_) editor_->set_horizontal_offset(-static_cast<float>(value));
    });

    // The find bar is in no layout: it floats over the body, and place_find_bar() sets its size
    // and position by hand.
    find_bar_->hide();
    // Connections made with this widget as the context end with either side.
    connect(&editor, &Editor::changed, this, &EditorWidget::sync);
    // A blink touches the caret alone, without the cost of a full sync().
    connect(&editor.cursor_blink(), &CursorBlink::changed, this, [this] {
        if (auto* e = text_element()) e->update_caret();
    });
    connect(&editor, &Editor::focus_text_requested, this, &EditorWidget::focus_text);
    connect(&editor, &Editor::focus_find_input_requested, this, [this] {
        // sync() is what shows the find bar, so the focus waits a frame rather than going to an
        // input that may still be hidden.
        fw::executor().post_next_frame(this, [this] { find_bar_->input()->focus_input(); });
    });
    connect(&editor, &Editor::focus_composer_requested, this,
            [this] { fw::executor().post_next_frame(this, [this] { focus_composer(); }); });
    connect(&kit::theme(), &kit::Theme::changed, this, &EditorWidget::sync);
    // A save found the file changed by another program: the question names the file, and
    // nothing is written over that change unless the user says so.
    connect(&editor, &Editor::overwrite_asked, this, [this] {
        // The dialog's callbacks may run after the editor is gone. They hold this guarded pointer,
        // which turns null then, and do not capture the widget.
        QPointer<Editor> asked = editor_;
        auto* root = kit::Root::of(this);
        if (!root) {
            // With no root there is nowhere to ask. The answer is then no, so the file on disk is
            // not overwritten and the editor's question does not stay open.
            if (asked) asked->answer_overwrite(false);
            return;
        }
        const std::string name = asked ? asked->shown_file_name() : std::string();
        ui::ConfirmDialogSpec spec;
        spec.id = "editor-overwrite-dialog";
        spec.title = "Save over the changes on disk?";
        spec.body = asked && asked->deleted_on_disk()
                        ? name + " was deleted by another program since it was loaded here. "
                                 "Saving writes your edits to it again; Cancel leaves it deleted."
                        : name + " was changed by another program since it was loaded here. Saving "
                                 "writes your edits over that change; Reload shows the file as it "
                                 "is now instead.";
        spec.confirm_label = "Save over it";
        spec.danger = true;
        ui::open_confirm_dialog(
            *root, spec, [asked] { if (asked) asked->answer_overwrite(true); },
            [asked] { if (asked) asked->answer_overwrite(false); });
    });
    // sync() comes last because it touches the children made above, and it is also what builds the
    // panes.
    install_action_listeners();
    sync();
}

EditorWidget::~EditorWidget() = default;

Editor* EditorWidget::editor() const {
    return editor_;
}

// The pane that is not passive, which takes the focus and shows the caret. Null while no panes are
// built, so callers test the result.
EditorElement* EditorWidget::text_element() const {
    for (const auto& p : panes_)
        if (!p.element->is_passive()) return p.element;
    return nullptr;
}

EditorElement* EditorWidget::old_side_element() const {
    for (const auto& p : panes_)
        if (p.element->is_passive()) return p.element;
    return nullptr;
}

// The top of a row in this widget's coordinates, or nothing if the row is out of view. The range
// is half open: with first 10 and end 40, row 39 has a top and row 40 has none.
std::optional<int> EditorWidget::row_top(std::uint64_t row) const {
    if (!editor_) return std::nullopt;
    const RowRange rows = editor_->visible_row_range();
    if (row < rows.first || row >= rows.end) return std::nullopt;
    return row_top_unclipped(row);
}

// As row_top(), but for rows outside the view too, so the result may lie above or below the pane.
// With 20 px lines and a scroll of 2.5, row 4 is at 30 and row 1 at -30, before mapTo() adds the
// pane's own position.
std::optional<int> EditorWidget::row_top_unclipped(std::uint64_t row) const {
    const EditorElement* e = text_element();
    if (!e || !editor_) return std::nullopt;
    const float lh = effective_line_height(editor_->line_height());
    // The scroll position is limited by the pane's present height, so one left too large by a
    // shorter text or a taller pane does not shift the result.
    const float scroll = clamp_scroll_row(editor_->scroll_row(), editor_->row_count(),
                                          rows_in_view(static_cast<float>(e->height()), lh));
    const int y = static_cast<int>(std::lround(lh * (static_cast<float>(row) - scroll)));
    return e->mapTo(this, QPoint(0, y)).y();
}

// The y just below the text pane's last pixel line, in this widget's coordinates.
std::optional<int> EditorWidget::text_bottom() const {
    const EditorElement* e = text_element();
    if (!e) return std::nullopt;
    return e->mapTo(this, QPoint(0, e->height())).y();
}

// The right end of a row's text, taken from the frame last drawn. Rows outside that frame, not
// shaped or without text give nothing. The result is as old as that frame.
std::optional<int> EditorWidget::row_text_right(std::uint64_t row) const {
    const EditorElement* e = text_element();
    if (!e || !editor_) return std::nullopt;
    const PaneFrame& f = e->last_frame();
    const FrameRow* fr = f.find(row);
    if (!fr || !fr->shaped || fr->text.empty()) return std::nullopt;
    // The frame's x offset moves the text's end into the pane: width 81.2 and offset 12 make 93.2,
    // which is rounded up to 94 so the last glyph is not cut.
    const float x = fr->shaped->width() + f.x_offset;
    return e->mapTo(this, QPoint(static_cast<int>(std::ceil(x)), 0)).x();
}

void EditorWidget::focus_text() {
    if (auto* e = text_element()) e->setFocus(Qt::OtherFocusReason);
}

// Panes are asked in order, and the first whose threads accept the focus ends the search. If none
// has a composer to offer, the focus stays where it is.
void EditorWidget::focus_composer() {
    for (const auto& p : panes_)
        if (p.threads->give_composer_focus()) return;
}

// The focused widget may be a child inside a text input, so its parents are tested as well. With
// no focused widget the loop does not run and the answer is false.
bool EditorWidget::inner_input_has_focus() const {
    const QWidget* focus = QApplication::focusWidget();
    for (const QWidget* w = focus; w && w != this; w = w->parentWidget())
        if (qobject_cast<const kit::TextInput*>(w)) return true;
    return false;
}

// Replaces the panes to suit the current layout. The editor must exist, which sync() has checked.
// Whether the text had the focus is noted first, since the old elements are on their way out after
// that.
void EditorWidget::rebuild_panes() {
    Editor& editor = *editor_;
    const bool split = editor.diff_layout() == Layout::Split && editor.projection();
    const bool had_focus = text_element() && text_element()->hasFocus();
    // This destroys the thread views, which are owned by unique_ptr and were given the elements,
    // while those elements still exist. Gutters and elements belong to the host widget and go with
    // it.
    panes_.clear();
    if (panes_host_) {
        // Gone from the layout now; deleted once the events that may still name it are done.
        body_->layout()->removeWidget(panes_host_);
        panes_host_->hide();
        panes_host_->deleteLater();
    }
    // The order here is the order on screen: left before right.
    std::vector<EditorPane> kinds =
        split ? std::vector{EditorPane::Left, EditorPane::Right} : std::vector{EditorPane::Inline};
    kit::ResizablePanels* group = nullptr;
    if (split) {
        group = new kit::ResizablePanels(Qt::Horizontal, body_);
        group->setObjectName(QStringLiteral("editor-diff-split"));
        panes_host_ = group;
    } else {
        panes_host_ = new QWidget(body_);
        auto* row = new QHBoxLayout(panes_host_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
    }
    for (const EditorPane kind : kinds) {
        Pane p;
        p.root = new QWidget(panes_host_);
        p.root->setObjectName(QStringLiteral("editor-pane-") + QLatin1String(pane_name(kind)));
        auto* row = new QHBoxLayout(p.root);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        p.gutter = new EditorGutter(editor, kind, p.root);
        p.element = new EditorElement(editor, kind, p.root);
        p.gutter->set_element(p.element);
        row->addWidget(p.gutter);
        row->addWidget(p.element, 1);
        p.threads = std::make_unique<ReviewThreadsView>(editor, kind, p.element);
        // A pane is sized after it is built and whenever the split's divider moves, with the
        // widget's own size unchanged: its thread cards follow it.
        p.element->installEventFilter(this);
        // The split arranges its panels itself; the inline host has the plain row layout made
        // above.
        if (group)
            group->add_panel(p.root, kit::PanelSize{1, 100, std::nullopt});
        else
            panes_host_->layout()->addWidget(p.root);
        panes_.push_back(std::move(p));
    }
    // Index 0 keeps the vertical scroll bar at the right edge, and the stretch gives the panes the
    // remaining width.
    static_cast<QHBoxLayout*>(body_->layout())->insertWidget(0, panes_host_, 1);
    if (group) {
        // The body may have no real width yet on the first build. A width of 1000 gives 500 to
        // each side, and a width of 0 still gives 100 to each.
        const int half = std::max(body_->width() / 2, 100);
        group->setSizes({half, half});
    }
    // sync() compares this with the layout it wants and rebuilds only when they differ.
    built_layout_ = split ? Layout::Split : Layout::Inline;
    built_ = true;
    if (had_focus) focus_text();
}

// Brings the child widgets in line with the editor. A call made during a sync returns at once and
// is not queued, so whatever must lead to another pass has to come after the flag is cleared or be
// posted to a later frame.
void EditorWidget::sync() {
    // Posted frames, the theme and resizes call here too: a dropped editor has nothing to show.
    if (syncing_ || !editor_) return;
    Editor& editor = *editor_;
    syncing_ = true;
    const bool dark = kit::theme().is_dark();
    editor.prepare_frame(
        dark,
        average_char_width(
            comment_font(),
            QStringLiteral(
                "the quick brown fox jumps over the lazy dog, with spaces and punctuation. ")));
    {
        const QFont mono = editor_frame_style(dark).font;
        const float comment_line = static_cast<float>(QFontMetricsF(comment_font()).lineSpacing());
        editor.report_font_metrics(
            average_char_width(
                mono,
                QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")),
            comment_line);
    }
    // The same test as in rebuild_panes(), and the two must agree: if they differed, the panes
    // would be rebuilt on each sync. A split layout without a projection is shown inline.
    const bool split = editor.diff_layout() == Layout::Split && editor.projection();
    if (!built_ || (split ? Layout::Split : Layout::Inline) != built_layout_) rebuild_panes();
    // Setting a style sheet polishes every child again (the thread cards with theirs): only a
    // changed one is set.
    kit::set_style_sheet(
        *this, QStringLiteral("#editor { background: %1; }").arg(dark ? "black" : "white"));

    const auto& notice = editor.notice();
    notice_bar_->setVisible(notice.has_value());
    if (notice) {
        notice_text_->setText(fw::to_qstring(notice->text));
        // Reload is offered only where the file changed on disk; other notices can just be
        // dismissed.
        notice_reload_->setVisible(notice->kind == EditorNotice::Kind::ChangedOnDisk);
        const auto& colors = kit::theme().colors();
        const auto tint =
            notice->kind == EditorNotice::Kind::Error ? colors.danger : colors.warning;
        kit::set_style_sheet(*notice_bar_, QStringLiteral("#editor-notice { background: %1; }")
                                               .arg(tint.with_alpha_multiplied(0.15f).css()));
    }

    bidi_notice_->setVisible(editor.holds_bidi_controls());
    if (editor.holds_bidi_controls()) {
        kit::set_style_sheet(
            *bidi_notice_,
            QStringLiteral("#editor-bidi-notice { background: %1; }")
                .arg(kit::theme().colors().warning.with_alpha_multiplied(0.15f).css()));
    }

    // The bar is placed after the notices are shown or hidden, because its position depends on
    // their height, and after its own sync, which may change its size.
    find_bar_->setVisible(editor.find_open());
    if (editor.find_open()) {
        find_bar_->sync();
        place_find_bar();
        find_bar_->raise();
    }

    // Scroll bars mirror the editor's scroll position.
    const float lh = effective_line_height(editor.line_height());
    const float rows = rows_in_view(editor.viewport_height(), lh);
    const float max_row = max_scroll_row(editor.row_count(), rows);
    // Range before value: QScrollBar cuts a value to its current range. Rounding up keeps the last
    // fraction of a row in reach, so a maximum of 12.345 rows gives 1235 units.
    vertical_->setRange(0, static_cast<int>(std::ceil(max_row * SCROLLBAR_UNITS_PER_ROW)));
    vertical_->setPageStep(static_cast<int>(rows * SCROLLBAR_UNITS_PER_ROW));
    vertical_->setSingleStep(static_cast<int>(SCROLLBAR_UNITS_PER_ROW));
    vertical_->setValue(
        static_cast<int>(std::lround(editor.scroll_row() * SCROLLBAR_UNITS_PER_ROW)));
    const float extent = editor.horizontal_extent();
    horizontal_->setRange(0, static_cast<int>(std::ceil(extent)));
    horizontal_->setPageStep(static_cast<int>(editor.viewport_width()));
    horizontal_->setValue(static_cast<int>(std::lround(-editor.horizontal_offset())));
    // An extent of 1 px or less, such as a rounding remainder, is not worth a bar.
    horizontal_->setVisible(extent > 1.0f);

    for (auto& p : panes_) {
        p.gutter->sync();
        p.element->update();
        p.threads->sync();
    }
    // Cleared before the reports below. A change they cause calls sync() again, and with the flag
    // still set that call would be lost.
    syncing_ = false;
    // The bodies as drawn: the editor may reserve other rows for them, and sync again.
    for (auto& p : panes_)
        p.threads->report_measurements();
}

// Being in no layout, the bar must take its own size before it is right-aligned. In a widget 1200
// px wide, a 400 px bar goes to x 788; below one visible notice of 32 px its y is 40.
void EditorWidget::place_find_bar() {
    find_bar_->adjustSize();
    find_bar_->move(width() - find_bar_->width() - 12,
                    (notice_bar_->isVisible() ? notice_bar_->height() : 0) +
                        (bidi_notice_->isVisible() ? bidi_notice_->height() : 0) + 8);
}

// The find bar moves at once so that it stays at the right edge; the rest waits for the next
// frame.
void EditorWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (find_bar_->isVisible()) place_find_bar();
    // The new viewport size arrives with the next frame; the thread cards follow it.
    fw::executor().post_next_frame(this, [this] { sync(); });
}

// Watches the text elements that rebuild_panes() registers. The sync is posted because a resize
// can arrive while sync() is building panes, when a direct call would be ignored. The event itself
// goes on to the element.
bool EditorWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) fw::executor().post_next_frame(this, [this] { sync(); });
    return QWidget::eventFilter(watched, event);
}

void EditorWidget::install_action_listeners() {
    // Each binding runs while the text has the focus; while an inner input has it the key goes
    // on to that input untouched.
    auto bind = [this]<typename A>(void (Editor::*op)()) {
        // The handler copies this and the member pointer, so it stays valid after the local bind
        // object is gone. A dropped editor lets the key pass on, as an inner input does.
        fw::on_action<A>(this, [this, op] {
            if (!editor_ || inner_input_has_focus()) return fw::Propagation::Continue;
            ((*editor_).*op)();
            return fw::Propagation::Stop;
        });
    };
    // The action type appears in no argument and cannot be deduced, which is why each call names
    // it through operator().
    bind.template operator()<editor::Enter>(&Editor::enter);
    bind.template operator()<editor::Backspace>(&Editor::backspace);
    bind.template operator()<editor::BackspaceWord>(&Editor::backspace_word);
    bind.template operator()<editor::BackspaceAll>(&Editor::backspace_all);
    bind.template operator()<editor::Delete>(&Editor::delete_forward);
    bind.template operator()<editor::DeleteWord>(&Editor::delete_word);
    bind.template operator()<editor::Up>(&Editor::move_up);
    bind.template operator()<editor::Down>(&Editor::move_down);
    bind.template operator()<editor::Left>(&Editor::move_left);
    bind.template operator()<editor::AltLeft>(&Editor::move_word_left);
    bind.template operator()<editor::CmdLeft>(&Editor::move_to_line_start);
    bind.template operator()<editor::Right>(&Editor::move_right);
    bind.template operator()<editor::AltRight>(&Editor::move_word_right);
    bind.template operator()<editor::CmdRight>(&Editor::move_to_line_end);
    bind.template operator()<editor::CmdUp>(&Editor::move_to_first_line);
    bind.template operator()<editor::CmdDown>(&Editor::move_to_last_line);
    bind.template operator()<editor::SelectCmdLeft>(&Editor::select_to_line_start);
    bind.template operator()<editor::SelectCmdRight>(&Editor::select_to_line_end);
    bind.template operator()<editor::SelectCmdUp>(&Editor::select_to_first_line);
    bind.template operator()<editor::SelectCmdDown>(&Editor::select_to_last_line);
    bind.template operator()<editor::SelectUp>(&Editor::select_up);
    bind.template operator()<editor::SelectDown>(&Editor::select_down);
    bind.template operator()<editor::SelectLeft>(&Editor::select_left);
    bind.template operator()<editor::SelectWordLeft>(&Editor::select_word_left);
    bind.template operator()<editor::SelectRight>(&Editor::select_right);
    bind.template operator()<editor::SelectWordRight>(&Editor::select_word_right);
    bind.template operator()<editor::SelectAll>(&Editor::select_all);
    bind.template operator()<editor::PageUp>(&Editor::page_up);
    bind.template operator()<editor::PageDown>(&Editor::page_down);
    bind.template operator()<editor::SelectPageUp>(&Editor::select_page_up);
    bind.template operator()<editor::SelectPageDown>(&Editor::select_page_down);
    // Home and End use move_to_start and move_to_end, not the line moves that CmdLeft and CmdRight
    // are bound to.
    bind.template operator()<editor::Home>(&Editor::move_to_start);
    bind.template operator()<editor::End>(&Editor::move_to_end);
    bind.template operator()<editor::Paste>(&Editor::paste);
    bind.template operator()<editor::Cut>(&Editor::cut);
    bind.template operator()<editor::Undo>(&Editor::undo);
    bind.template operator()<editor::Redo>(&Editor::redo);
    bind.template operator()<editor::Save>(&Editor::save);
    bind.template operator()<editor::Find>(&Editor::open_find);
    // As with the other bindings, this does not run while a text input inside the widget has the
    // focus; the action then passes on.
    bind.template operator()<editor::CloseFind>(&Editor::close_find);
    // A read-only text has nothing to indent: there Tab moves the focus on, as it does elsewhere.
    fw::on_action<editor::Tab>(this, [this] {
        if (!editor_ || inner_input_has_focus() || editor_->read_only())
            return fw::Propagation::Continue;
        editor_->tab();
        return fw::Propagation::Stop;
    });
    fw::on_action<editor::Copy>(this, [this] {
        if (!editor_ || inner_input_has_focus()) return fw::Propagation::Continue;
        editor_->copy();
        return fw::Propagation::Stop;
    });
    // The desktop offers no character palette here; the key is taken and does nothing.
    fw::on_action<editor::ShowCharacterPalette>(this, [this] {
        return !editor_ || inner_input_has_focus() ? fw::Propagation::Continue
                                                   : fw::Propagation::Stop;
    });
}

} // namespace nubex::editor
