/*
 * Draws the row numbers and decorations beside one pane's text and handles the pointer over them.
 * sync() sets the width, matches the child buttons to the editor's fold buttons and add-comment
 * row, and asks for a repaint; paintEvent then builds its own frame from the same editor state.
 * Presses, double clicks, releases and selection drags are re-sent to the text element in its
 * coordinates. Hovering and dragging a comment range are instead looked up in the element's last
 * frame, so both ways need element_ to be set.
 */
#include "editor/editor_gutter.h"

#include "editor/editor.h"
#include "editor/editor_colors.h"
#include "editor/editor_element.h"
#include "framework/strings.h"
#include "kit/button.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace nubex::editor {

namespace {

constexpr int FOLD_BUTTON_LEFT = 6;
constexpr int FOLD_BUTTON_WIDTH = 20;
// The gap between the button and the gutter's right edge: in a gutter 80 pixels wide the button
// covers 60 to 70.
constexpr int ADD_BUTTON_RIGHT = 10;
constexpr int ADD_BUTTON_WIDTH = 10;

} // namespace

EditorGutter::EditorGutter(Editor& editor, EditorPane pane, QWidget* parent)
    : QWidget(parent), editor_(&editor), pane_(pane) {
    setObjectName(QStringLiteral("editor-gutter-") + QLatin1String(pane_name(pane)));
    // Without tracking, moves would arrive only while a button is held, and hovering would not
    // reach mouseMoveEvent.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

std::pair<kit::Button*, bool> EditorGutter::button(const QString& id, const QRect& geometry,
                                                   std::vector<kit::Button*>& kept) {
    // Buttons are kept by id, so a press that is under way survives a repaint.
    kit::Button* b = nullptr;
    for (auto* existing : buttons_)
        if (existing->objectName() == id) b = existing;
    // The caller sets up the icon and signals only when this is true. Connecting again on a reused
    // button would make one click act several times.
    const bool created = !b;
    if (created) {
        b = new kit::Button(QString(), this);
        b->setObjectName(id);
        b->set_variant(kit::ButtonVariant::Ghost);
        b->set_button_size(kit::ButtonSize::XSmall);
        // A child made after its parent is on screen stays hidden until it is shown.
        b->show();
    }
    b->setGeometry(geometry);
    kept.push_back(b);
    return {b, created};
}

void EditorGutter::sync() {
    if (!editor_) return;
    Editor& editor = *editor_;
    setFixedWidth(static_cast<int>(editor.gutter_width()));
    std::vector<kit::Button*> kept;
    const RowRange rows = editor.visible_row_range();
    const float lh = effective_line_height(editor.line_height());
    // The scroll is clamped to the rows that exist, so the buttons do not follow an out-of-range
    // scroll position.
    const float scroll = clamp_scroll_row(editor.scroll_row(), editor.row_count(),
                                          rows_in_view(static_cast<float>(height()), lh));
    auto top_of = [&](std::uint64_t row) {
        // With a line height of 20 and a scroll of 2.5, row 4 starts at 20 * 1.5 = 30 pixels.
        return static_cast<int>(std::lround(lh * (static_cast<float>(row) - scroll)));
    };
    for (const FoldButton& fb : editor.fold_buttons()) {
        // A skipped button does not get into kept, so the loop at the end removes it once it
        // scrolls out of view.
        if (fb.row < rows.first || fb.row >= rows.end) continue;
        const bool up = fb.direction == ExpandDirection::Up;
        // The id names the gap and direction but not the row, so scrolling moves the same button.
        // Its icon and its click handler therefore stay right for as long as it lives.
        const QString id = QStringLiteral("gap-expand-%1-%2-%3-%4")
                               .arg(QLatin1String(pane_name(pane_)),
                                    up ? QStringLiteral("up") : QStringLiteral("down"))
                               .arg(fb.gap.first)
                               .arg(fb.gap.second);
        const auto [b, fresh] = button(
            id, QRect(FOLD_BUTTON_LEFT, top_of(fb.row), FOLD_BUTTON_WIDTH, static_cast<int>(lh)),
            kept);
        if (!fresh) continue;
        b->set_icon_path(up ? QStringLiteral("icons/arrow-up-from-line.svg")
                            : QStringLiteral("icons/arrow-down-from-line.svg"));
        b->set_tooltip(up ? QStringLiteral("Expand 5 lines up")
                          : QStringLiteral("Expand 5 lines down"));
        // Copied for the handler, which runs long after this loop's reference is gone.
        const GapKey gap = fb.gap;
        connect(b, &QAbstractButton::clicked, this, [this, gap, up] {
            if (!editor_) return;
            if (up)
                editor_->expand_gap_up(gap, 5);
            else
                editor_->expand_gap_down(gap, 5);
        });
    }
    if (const auto add = editor.add_comment_row();
        add && pane_shows_side(pane_, add->side) && add->row >= rows.first && add->row < rows.end) {
        // Here the row is part of the id: another row gets a new button, because the press handler
        // holds on to the row it was made with.
        const QString id = QStringLiteral("review-comment-create-plus-%1-%2")
                               .arg(QLatin1String(pane_name(pane_)))
                               .arg(add->row);
        const auto [b, fresh] =
            button(id,
                   QRect(width() - ADD_BUTTON_RIGHT - ADD_BUTTON_WIDTH, top_of(add->row),
                         ADD_BUTTON_WIDTH, static_cast<int>(lh)),
                   kept);
        if (fresh) {
            b->set_icon_path(QStringLiteral("icons/plus.svg"));
            b->installEventFilter(this);
            const std::uint64_t row = add->row;
            // The selection starts on the press, not the click, so that the drag before the
            // release can extend it. The event filter follows the rest of the gesture.
            connect(b, &QAbstractButton::pressed, this, [this, row] {
                if (editor_) editor_->begin_line_selection(row);
            });
        }
    }
    for (auto* b : buttons_) {
        if (std::find(kept.begin(), kept.end(), b) != kept.end()) continue;
        // The button that holds the pointer of a range gesture stays until the release.
        if (b->isDown()) {
            kept.push_back(b);
            continue;
        }
        // Hidden at once but deleted later, because a signal of this very button may still be
        // running.
        b->hide();
        b->deleteLater();
    }
    buttons_ = std::move(kept);
    update();
}

bool EditorGutter::eventFilter(QObject* watched, QEvent* event) {
    // The add-comment button keeps the pointer while the range is dragged over the text.
    if (!editor_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove && element_) {
        auto* e = static_cast<QMouseEvent*>(event);
        // The button goes on receiving the moves while it is held, even far outside itself, so the
        // point is taken from screen coordinates into those of the text.
        const QPointF at = element_->mapFromGlobal(e->globalPosition());
        editor_->on_pointer_drag(hit_test(element_->last_frame(), *editor_,
                                          static_cast<float>(at.x()), static_cast<float>(at.y())));
    } else if (event->type() == QEvent::MouseButtonRelease) {
        editor_->end_line_selection();
    }
    // The event is passed on, so the button still sees its own release and does not stay down.
    return QWidget::eventFilter(watched, event);
}

void EditorGutter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!editor_) return paint_blank(painter, *this);
    Editor& editor = *editor_;
    const FrameStyle style = editor_frame_style(editor.dark_mode());
    frame_ = build_gutter_frame(editor, pane_, static_cast<float>(width()),
                                static_cast<float>(height()), style);
    // This fill covers every pixel, as the opaque attribute demands. What follows is painted in
    // order, so borders lie over backgrounds and hatching, and the numbers over everything.
    painter.fillRect(rect(), style.dark ? Qt::black : Qt::white);
    for (const auto& q : frame_.backgrounds)
        painter.fillRect(q.rect, q.color);
    for (const auto& q : frame_.separators)
        painter.fillRect(q.rect, q.color);
    for (const auto& q : frame_.change_bars)
        painter.fillRect(q.rect, q.color);
    paint_hatching(painter, frame_, 0, static_cast<float>(width()),
                   QPointF(mapTo(window(), QPoint(0, 0))), style.muted);
    for (const auto& q : frame_.conflict_borders)
        painter.fillRect(q.rect, q.color);
    for (const auto& q : frame_.hunk_borders)
        painter.fillRect(q.rect, q.color);
    painter.setFont(style.font);
    painter.setPen(line_number_color(style.dark));
    const QFontMetricsF metrics(style.font);
    // The wider padding keeps numbers clear of the add-comment button, which takes up the last 20
    // pixels with its margin.
    const float padding = editor.has_create_callback() ? 30.0f : 20.0f;
    for (const auto& [row, text] : frame_.numbers) {
        if (text.empty()) continue;
        const QString number = fw::to_qstring(text);
        // Numbers line up on the right: at a width of 80 and a padding of 30, one 16 pixels wide
        // starts at 34 and ends at 50.
        const float w = static_cast<float>(metrics.horizontalAdvance(number));
        const QRectF box(static_cast<float>(width()) - w - padding, frame_.row_top(row), w,
                         frame_.line_height);
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, number);
    }
}

void EditorGutter::wheelEvent(QWheelEvent* event) {
    if (editor_) forward_wheel(*editor_, *event);
}

bool EditorGutter::forward_to_element(QMouseEvent& event, bool at_left_edge) {
    // False tells the caller to fall back on the default handling; a passive element is not sent
    // any mouse events from here.
    if (!element_ || element_->is_passive()) return false;
    QPointF at = element_->mapFromGlobal(event.globalPosition());
    // A point over the gutter lies left of the text and maps to a negative x, such as -50. Setting
    // it to 0 makes the press count as one at the text's left edge.
    if (at_left_edge) at.setX(0);
    QMouseEvent forwarded(event.type(), at, event.globalPosition(), event.button(),
                          event.buttons(), event.modifiers());
    // The constructor does not take a timestamp, so it is copied over separately.
    forwarded.setTimestamp(event.timestamp());
    // sendEvent returns only after the element has handled the event, so a local object will do.
    QCoreApplication::sendEvent(element_, &forwarded);
    event.accept();
    return true;
}

// The numbers belong to the rows beside them: a press here puts the caret at the start of its
// row (and gives the text the keys), so no press in a row ever leaves the keys going nowhere.
void EditorGutter::mousePressEvent(QMouseEvent* event) {
    if (!forward_to_element(*event, true)) QWidget::mousePressEvent(event);
}

void EditorGutter::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!forward_to_element(*event, true)) QWidget::mouseDoubleClickEvent(event);
}

void EditorGutter::mouseReleaseEvent(QMouseEvent* event) {
    // The real position is kept, since a drag may end anywhere over the text.
    if (!forward_to_element(*event, false)) QWidget::mouseReleaseEvent(event);
}

void EditorGutter::mouseMoveEvent(QMouseEvent* event) {
    if (!editor_) return;
    // A selection begun here follows the pointer over the text.
    if (event->buttons().testFlag(Qt::LeftButton) && editor_->mouse_selecting() &&
        forward_to_element(*event, false))
        return;
    // The row beside the pointer keeps its hunk buttons and its add-comment button: leaving the
    // text for the gutter, on the way to them, must not take them away.
    if (!element_) return;
    const QPointF at = element_->mapFromGlobal(event->globalPosition());
    editor_->on_pointer_move(gutter_hit(element_->last_frame(), *editor_,
                                        static_cast<float>(at.x()), static_cast<float>(at.y())));
}

void EditorGutter::leaveEvent(QEvent*) {
    if (!editor_ || !element_) return;
    // Into the text beside it, whose moves take over; onto one of its own buttons, still over
    // the gutter; anywhere else the pointer is away.
    const QPointF at = element_->mapFromGlobal(QCursor::pos());
    if (at.x() >= 0 && at.x() < element_->width()) return;
    editor_->on_pointer_move(gutter_hit(element_->last_frame(), *editor_,
                                        static_cast<float>(at.x()), static_cast<float>(at.y())));
}

} // namespace nubex::editor
