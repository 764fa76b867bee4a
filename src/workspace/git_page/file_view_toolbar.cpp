/*
 * Shows the open file's status, name and folder beside the buttons that act on it. The constructor
 * builds the widgets once and wires the clicks, which call the page or its text editor and then
 * emit `acted`. `sync` reads the page's state afresh and sets texts, colours, visibility and
 * enabled states; until it runs again the toolbar shows the earlier state. It ends in
 * `fit_labels`, which also runs on each resize and shortens the button labels step by step through
 * `apply_labels` until the row fits.
 */
#include "workspace/git_page/file_view_toolbar.h"

#include <QHBoxLayout>
#include <QResizeEvent>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "editor/editor.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/code_shaping.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "ui/file_icons.h"
#include "workspace/config/file_kind.h"
#include "workspace/git_page/file_list.h"
#include "workspace/git_page/git_page.h"

namespace nubex::workspace::git_page {

namespace {

kit::Button* tool_button(const QString& id, const QString& label, QWidget* parent) {
    auto* button = new kit::Button(label, parent);
    button->setObjectName(id);
    button->set_button_size(kit::ButtonSize::Small);
    button->set_variant(kit::ButtonVariant::Ghost);
    // A click leaves the keys where they are; Tab still reaches the button.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// The path's last component, or "Untitled" when it has none.
// A name as the toolbar shows it; "->" in it stays two characters, since only a rename is drawn
// with an arrow.
QString file_name(const std::string& path) {
    // `filename()` is empty for an empty path and also for one that ends in a slash, such as a
    // folder row's "libs/sub/"; both take the fallback name.
    const auto name = std::filesystem::path(path).filename().string();
    return name.empty() ? QStringLiteral("Untitled")
                        : kit::unjoined_arrows(fw::to_qstring(visible_path(name)));
}

} // namespace

FileViewToolbar::FileViewToolbar(GitPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("git-file-view-toolbar"));
    setMinimumHeight(40);
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(6);

    status_letter_ = new kit::Label(QString(), this);
    status_letter_->setObjectName(QStringLiteral("editor-status-letter"));
    status_letter_->setFixedWidth(15);
    status_letter_->set_bold(true);
    file_icon_ = new kit::Icon(QStringLiteral("icons/file.svg"), this);
    old_name_ = new kit::Label(QString(), this);
    old_name_->setObjectName(QStringLiteral("editor-previous-name"));
    rename_arrow_ = new kit::Icon(QStringLiteral("icons/arrow-right.svg"), this);
    // A long name loses its middle, keeping its start and its extension; the tooltip gives the
    // whole path. The folder gives way first.
    name_ = new kit::ElidedLabel(QString(), this);
    name_->setObjectName(QStringLiteral("editor-file-name"));
    name_->set_weight(700);
    name_->set_elide_mode(Qt::ElideMiddle);
    dirty_dot_ = new QWidget(this);
    dirty_dot_->setObjectName(QStringLiteral("editor-unsaved-dot"));
    dirty_dot_->setFixedSize(8, 8);
    parent_ = new kit::ElidedLabel(QString(), this);
    parent_->setObjectName(QStringLiteral("editor-parent-folder"));
    parent_->set_color_role(&kit::ThemeColors::muted_foreground);
    // Maximum lets both labels shrink below their text's width but not grow past it, so spare room
    // goes to the stretch after them and the folder stays next to the name.
    name_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    parent_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    for (QWidget* w : std::initializer_list<QWidget*>{status_letter_, file_icon_, old_name_, rename_arrow_, name_,
                                                      dirty_dot_, parent_})
        row->addWidget(w);
    // The stretch pushes what follows, the conflict controls and the buttons, to the right edge.
    row->addStretch(1);

    // The arrows and the counter share one container, so that `sync` can show or hide them
    // together while `apply_labels` hides the counter alone.
    conflict_nav_ = new QWidget(this);
    auto* nav = new QHBoxLayout(conflict_nav_);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(4);
    conflict_prev_ = tool_button(QStringLiteral("editor-conflict-prev"), QString(), conflict_nav_);
    conflict_prev_->set_icon_path(QStringLiteral("icons/arrow-up.svg"));
    conflict_prev_->set_tooltip(QStringLiteral("Previous conflict"));
    conflict_counter_ = new kit::Label(QString(), conflict_nav_);
    conflict_counter_->setObjectName(QStringLiteral("editor-conflict-counter"));
    conflict_counter_->setFixedWidth(52);
    conflict_counter_->setAlignment(Qt::AlignCenter);
    conflict_counter_->set_text_size_rem(0.875);
    conflict_next_ = tool_button(QStringLiteral("editor-conflict-next"), QString(), conflict_nav_);
    conflict_next_->set_icon_path(QStringLiteral("icons/arrow-down.svg"));
    conflict_next_->set_tooltip(QStringLiteral("Next conflict"));
    nav->addWidget(conflict_prev_);
    nav->addWidget(conflict_counter_);
    nav->addWidget(conflict_next_);
    row->addWidget(conflict_nav_);

    accept_all_current_ = tool_button(QStringLiteral("editor-accept-all-current"), QStringLiteral("Accept All Current"), this);
    accept_all_incoming_ = tool_button(QStringLiteral("editor-accept-all-incoming"), QStringLiteral("Accept All Incoming"), this);
    save_ = tool_button(QStringLiteral("editor-save"), QStringLiteral("Save"), this);
    preview_ = tool_button(QStringLiteral("editor-markdown-preview"), QStringLiteral("Preview"), this);
    whitespace_ = tool_button(QStringLiteral("editor-whitespace-toggle"), QStringLiteral("Whitespace"), this);
    diff_toggle_ = tool_button(QStringLiteral("editor-diff-toggle"), QStringLiteral("Split"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{accept_all_current_, accept_all_incoming_, save_, preview_,
                                                      whitespace_, diff_toggle_})
        row->addWidget(w);

    // Looks the editor up at each click instead of keeping a pointer, since the page may have
    // opened another file by then. It is null when no file is open or the open one has no text
    // editor, and the accept buttons then do nothing.
    auto text_editor = [this]() -> editor::Editor* {
        return page_.editor() ? page_.editor()->text_editor() : nullptr;
    };
    // Every button acts on the open file and then hands the keys to its text, whatever the
    // button became (the accept buttons go with the last conflict): Ctrl+S saves right after.
    const auto on_click = [this](kit::Button* button, std::function<void()> act) {
        // The toolbar is the context object, so the connections end with it and the captured
        // `this` is not used after its destruction.
        connect(button, &QAbstractButton::clicked, this, [this, act = std::move(act)] {
            act();
            Q_EMIT acted();
        });
    };
    on_click(conflict_prev_, [this] { page_.navigate_conflict(false); });
    on_click(conflict_next_, [this] { page_.navigate_conflict(true); });
    on_click(accept_all_current_, [text_editor] {
        if (auto* e = text_editor()) e->accept_all_conflicts(editor::ConflictChoice::Current);
    });
    on_click(accept_all_incoming_, [text_editor] {
        if (auto* e = text_editor()) e->accept_all_conflicts(editor::ConflictChoice::Incoming);
    });
    on_click(save_, [this] { page_.save_open_file(); });
    on_click(preview_, [this] { page_.toggle_markdown_preview(); });
    on_click(whitespace_, [this] { page_.toggle_hide_whitespace(); });
    on_click(diff_toggle_, [this] { page_.toggle_diff_view(); });
    // The colours are written into style sheets and labels as fixed values, so a theme change has
    // to run `sync` again to replace them.
    connect(&kit::theme(), &kit::Theme::changed, this, &FileViewToolbar::sync);
}

void FileViewToolbar::sync() {
    // The open editor and its text editor can each be missing: `open` is empty when there is no
    // editor, and `text` is null then or when the editor has no text. The tests below depend on
    // both cases.
    const auto& open = page_.editor();
    editor::Editor* text = open ? open->text_editor() : nullptr;
    const bool dark = kit::theme().is_dark();
    const auto& colors = kit::theme().colors();
    kit::set_style_sheet(*this, QStringLiteral("#git-file-view-toolbar { border-bottom: 1px solid %1; background: %2; }")
                                    .arg(colors.border.css(), colors.background.css()));

    // The selected file comes first and the open editor's path second. With neither, the path is
    // empty, the name reads "Untitled" and the folder is hidden.
    const std::string path = page_.selected_file() ? *page_.selected_file() : (open ? open->path() : std::string());
    // A history file is headed with what its commit did to it, whatever the working tree holds
    // now (nothing until the commit's files are read).
    const auto& history = page_.history_file();
    // Null for a history file, so nothing below can mix the working tree's state into a commit's
    // view.
    const git::StatusEntry* entry =
        page_.selected_file() && !history ? page_.selected_file_entry() : nullptr;
    // Stays empty when neither the status nor the commit knows the file; the status letter is then
    // hidden, and the comparisons with a kind below are all false.
    std::optional<git::ChangeKind> kind;
    if (entry) kind = entry->kind;
    if (history)
        if (const auto change = page_.history_tree().change_of(*history))
            kind = change_kind_of(*change);
    // A history file never counts as conflicted, whatever the working tree says.
    const bool conflicted = !history && kind == git::ChangeKind::Conflicted;

    status_letter_->setVisible(kind.has_value());
    if (kind) {
        status_letter_->setText(fw::to_qstring(std::string(status_kind_letter(*kind))));
        status_letter_->set_color(status_kind_color(*kind, dark));
    }
    const QString name = file_name(path);
    file_icon_->set_path(ui::file_icon_for_path(name).value_or(QStringLiteral("icons/file.svg")));
    // The old path comes from the status entry, so for a history file, which has none here, the
    // old name and the arrow stay hidden.
    const bool renamed = kind == git::ChangeKind::Renamed && entry && entry->old_path;
    old_name_->setVisible(renamed);
    rename_arrow_->setVisible(renamed);
    if (renamed) {
        old_name_->setText(file_name(*entry->old_path));
        old_name_->set_color_role(&kit::ThemeColors::muted_foreground);
        // `font()` gives the label's font to copy from, so the change takes effect only through
        // `setFont`.
        QFont font = old_name_->font();
        font.setStrikeOut(true);
        old_name_->setFont(font);
    }
    // Set before the room is measured, because the size hint follows the text. With an average
    // character width of 7 px the room is at most 140 px, and a name that needs only 90 px
    // reserves just 90.
    name_->set_text(name);
    // The name keeps room for about twenty characters before the folder is cut away entirely.
    name_room_ = std::min(name_->sizeHint().width(), name_->fontMetrics().averageCharWidth() * 20);
    name_->setToolTip(fw::to_qstring(visible_path(path)));
    QFont name_font = name_->font();
    // Set either way, so that the strike-through goes again when a deleted file is followed by
    // another one.
    name_font.setStrikeOut(kind == git::ChangeKind::Deleted);
    name_->setFont(name_font);
    const bool dirty = open && open->is_dirty();
    dirty_dot_->setVisible(dirty);
    kit::set_style_sheet(*dirty_dot_,
                         QStringLiteral("background: %1; border-radius: 4px;").arg(colors.foreground.css()));
    // For "src/git/a.cpp" this gives "src/git", shown as "- src/git"; a file at the repository's
    // top has no parent and the label is hidden.
    const auto parent = std::filesystem::path(path).parent_path().string();
    parent_->setVisible(!parent.empty());
    parent_->set_text(kit::unjoined_arrows(fw::to_qstring("- " + visible_path(parent))));

    // Empty unless the file counts as conflicted, has a text editor and that editor reports a
    // position, so a history file never shows the conflict controls.
    const auto position = conflicted && text ? text->conflict_position() : std::nullopt;
    conflict_nav_->setVisible(position.has_value());
    if (position) {
        // The index counts from zero and is shown from one: index 0 of 3 regions reads "1/3".
        conflict_counter_->setText(QStringLiteral("%1/%2").arg(position->index + 1).arg(position->count));
        conflict_counter_->set_color_role(&kit::ThemeColors::muted_foreground);
        // With a single region there is no other one to step to.
        conflict_prev_->setEnabled(position->count >= 2);
        conflict_next_->setEnabled(position->count >= 2);
    }
    // A missing text editor counts as read-only, which disables the accept buttons and Save.
    const bool read_only = !text || text->read_only();
    // They go with the last conflict region, however it went (accepted, or typed away and saved).
    const bool has_conflicts = conflicted && text && text->has_conflicts();
    accept_all_current_->setVisible(has_conflicts);
    accept_all_incoming_->setVisible(has_conflicts);
    accept_all_current_->setEnabled(!read_only);
    accept_all_incoming_->setEnabled(!read_only);
    // Save needs an open file with unsaved changes that can be written and is not shown from
    // history.
    save_->setEnabled(!page_.history_file() && dirty && !read_only);
    // A picture or another binary file is shown, never edited here: nothing could be saved.
    const bool binary = page_.binary_preview().binary;
    save_->setVisible(!binary);

    // Requires a selected file: the path of an open editor alone does not bring up the Preview
    // button.
    const bool previewable = page_.selected_file() && (file_kind::is_markdown_path(path) || file_kind::is_svg_path(path));
    preview_->setVisible(previewable);
    preview_->set_selected(page_.markdown_preview());
    preview_->set_icon_path(page_.markdown_preview() ? QStringLiteral("icons/eye-off.svg")
                                                     : QStringLiteral("icons/eye.svg"));
    whitespace_->setVisible(!binary);
    whitespace_->set_icon_path(page_.hide_whitespace() ? QStringLiteral("icons/eye.svg")
                                                       : QStringLiteral("icons/eye-off.svg"));
    whitespace_->set_tooltip(page_.hide_whitespace() ? QStringLiteral("Show whitespace changes")
                                                     : QStringLiteral("Hide whitespace changes"));
    // A side-by-side layout has no use for a file with a single side, nor while the rendered
    // preview takes the place of the text.
    const bool diff_disabled = page_.is_single_sided_file(path) || (previewable && page_.markdown_preview());
    diff_toggle_->setEnabled(!diff_disabled);
    // The button names the layout a click leads to: "Inline" while the split view is on, "Split"
    // otherwise. A disabled button falls back to "Split", whatever the page's setting is.
    split_label_ = page_.split_diff_view() && !diff_disabled;
    diff_toggle_->set_icon_path(split_label_ ? QStringLiteral("icons/panel-left-close.svg")
                                             : QStringLiteral("icons/panel-left.svg"));
    // Comes last, because the texts and the visibility set above decide how much width the row
    // needs.
    fit_labels();
}

void FileViewToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit_labels();
}

// Finds the least compact level at which the row fits the current width. It starts from full
// labels each time, so words come back when the toolbar grows.
void FileViewToolbar::fit_labels() {
    constexpr int MOST_COMPACT = 4;
    // Restores the full room first, since an earlier run in a narrower toolbar may have lowered
    // it.
    name_->setMinimumWidth(name_room_);
    const auto overflow = [this] {
        // The layout caches its sizes, so it must be invalidated for the labels just changed to
        // count. The result is the missing width in pixels, zero or less when the row fits.
        layout()->invalidate();
        return layout()->minimumSize().width() - width();
    };
    // Tries levels 0 to 3. At a width of 600, a row that needs 640 at level 0 and 590 at level 1
    // gives 40 and then -10, and the loop returns with `compact_` at 1.
    for (compact_ = 0; compact_ < MOST_COMPACT; ++compact_) {
        apply_labels();
        if (overflow() <= 0) return;
    }
    // The loop ended with `compact_` at 4, a level it did not apply itself. If the row is then 30
    // px too wide, a name room of 140 drops to 110; the room never goes below zero.
    apply_labels();
    // Still too narrow: the name gives up its room, so that it is cut rather than drawn under
    // the buttons, and Save stays in view.
    if (const int over = overflow(); over > 0) name_->setMinimumWidth(std::max(0, name_room_ - over));
}

// Sets the labels for the current `compact_`, where each level keeps the cuts of those before it:
// 1 leaves the diff and whitespace buttons with icons only, 2 and 3 shorten the accept buttons,
// and 4 hides the counter. Each call sets all of these again, so it works in both directions.
void FileViewToolbar::apply_labels() {
    const QString diff = split_label_ ? QStringLiteral("Inline") : QStringLiteral("Split");
    diff_toggle_->set_label(compact_ >= 1 ? QString() : diff);
    // Once the label is gone the tooltip carries the word. The whitespace button needs no such
    // step, as `sync` gives it a tooltip at every level.
    diff_toggle_->set_tooltip(compact_ >= 1 ? diff : QString());
    whitespace_->set_label(compact_ >= 1 ? QString() : QStringLiteral("Whitespace"));
    // Each keeps the word that tells it from the other first, so that even cut they differ.
    const QString current = QStringLiteral("Accept All Current");
    const QString incoming = QStringLiteral("Accept All Incoming");
    accept_all_current_->set_label(compact_ >= 3   ? QStringLiteral("Current")
                                   : compact_ >= 2 ? QStringLiteral("All Current")
                                                   : current);
    accept_all_incoming_->set_label(compact_ >= 3   ? QStringLiteral("Incoming")
                                    : compact_ >= 2 ? QStringLiteral("All Incoming")
                                                    : incoming);
    // The full wording moves to the tooltip as soon as the label is cut, and the tooltip is
    // cleared when the label says it all.
    accept_all_current_->set_tooltip(compact_ >= 2 ? current : QString());
    accept_all_incoming_->set_tooltip(compact_ >= 2 ? incoming : QString());
    // Last, the counter leaves its arrows alone; they still step through the regions.
    conflict_counter_->setVisible(compact_ < 4);
}

} // namespace nubex::workspace::git_page
