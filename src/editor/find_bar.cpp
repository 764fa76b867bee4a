/*
 * Puts the search controls of an editor in a small bar that holds no search state of its own.
 * Typing, Enter, Escape and the buttons are passed straight to the editor, which keeps the query,
 * the matches and the current one. The way back is `sync`, which reads those from the editor and
 * shows them, so the counter and the buttons are only as fresh as its last call.
 */
#include "editor/find_bar.h"

#include "editor/controls.h"
#include "editor/editor.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/text_input.h"
#include "kit/theme.h"

#include <QHBoxLayout>

namespace nubex::editor {

// The child widgets are parented to the bar, which deletes them. Each handler checks `editor_`
// first, since the guard turns null when the editor is destroyed while the bar still stands.
FindBar::FindBar(Editor& editor, QWidget* parent)
    : OverlayFrame(parent), editor_(&editor),
      input_(new kit::TextInput(kit::InputMode::SingleLine, this)),
      counter_(new kit::Label(QString(), this)),
      previous_(ghost_icon_button(QStringLiteral("editor-find-prev"),
                                  QStringLiteral("icons/arrow-up.svg"),
                                  QStringLiteral("Previous match"), kit::ButtonSize::Small, this)),
      next_(ghost_icon_button(QStringLiteral("editor-find-next"),
                              QStringLiteral("icons/arrow-down.svg"), QStringLiteral("Next match"),
                              kit::ButtonSize::Small, this)),
      close_(ghost_icon_button(QStringLiteral("editor-find-close"),
                               QStringLiteral("icons/close.svg"), QStringLiteral("Close find"),
                               kit::ButtonSize::Small, this)) {
    // The style sheet in `apply_theme` selects by this name, so the two must change together.
    setObjectName(QStringLiteral("editor-find-bar"));
    setAttribute(Qt::WA_StyledBackground, true);
    // Called once by hand because the signal below only reports later theme changes.
    apply_theme();
    connect(&kit::theme(), &kit::Theme::changed, this, &FindBar::apply_theme);
    setFixedWidth(360);
    input_->setObjectName(QStringLiteral("editor-find-input"));
    input_->set_placeholder(QStringLiteral("Find in file..."));
    counter_->setObjectName(QStringLiteral("editor-find-counter"));
    // A fixed width keeps the input and the buttons from shifting as the counter gains or loses
    // digits.
    counter_->setFixedWidth(52);
    counter_->set_text_size_rem(0.75);
    auto* row = new QHBoxLayout(this);
    const int gap = kit::theme().rem_px(0.5);
    row->setContentsMargins(gap, gap, gap, gap);
    row->setSpacing(gap);
    row->addWidget(input_, 1);
    row->addWidget(counter_);
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(close_);
    connect(input_, &kit::TextInput::changed, this, [this](const QString& text) {
        if (editor_) editor_->set_find_query_text(fw::to_std(text));
    });
    connect(input_, &kit::TextInput::entered, this, [this](bool secondary) {
        if (editor_) editor_->on_find_enter(secondary);
    });
    connect(input_, &kit::TextInput::escape_pressed, this, [this] {
        if (editor_) editor_->close_find();
    });
    connect(previous_, &QAbstractButton::clicked, this, [this] {
        if (editor_) editor_->find_previous();
    });
    connect(next_, &QAbstractButton::clicked, this, [this] {
        if (editor_) editor_->find_next();
    });
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (editor_) editor_->close_find();
    });
    // The pointer over the bar is not over the text beneath.
    connect(this, &OverlayFrame::pressed, this, [this] {
        // `OverlayFrame` emits `pressed` for the left button only.
        if (editor_) editor_->clear_hover();
    });
}

void FindBar::apply_theme() {
    const auto& colors = kit::theme().colors();
    kit::set_style_sheet(
        *this,
        QStringLiteral(
            "#editor-find-bar { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(colors.background.css(), colors.border.css()));
}

void FindBar::sync() {
    if (!editor_) return;
    const QString query = fw::to_qstring(editor_->find_query());
    // Text that already matches is left alone, so a sync while the user types does not disturb the
    // cursor.
    if (input_->text() != query) input_->set_text(query);
    const std::size_t count = editor_->find_matches().size();
    // The editor's index counts from 0 and the counter from 1: index 2 of 12 matches shows "3/12",
    // and no current match shows "0/12". The cap covers an index past the end: index 5 with 3
    // matches shows "3/3".
    const std::size_t current =
        editor_->current_match() ? std::min(*editor_->current_match() + 1, count) : 0;
    counter_->setText(QStringLiteral("%1/%2").arg(current).arg(count));
    previous_->setEnabled(count > 0);
    next_->setEnabled(count > 0);
}

} // namespace nubex::editor
