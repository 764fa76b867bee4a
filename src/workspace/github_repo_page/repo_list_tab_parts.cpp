/*
 * Builds the parts of a filter form and a framed stack of three lists. A FilterSection owns no
 * filter state: user actions go out through its callbacks, and sync() brings back the typed text,
 * the chosen values and the suggestions to draw. It keeps copies of the last two only to tell
 * whether its rows need rebuilding. The free functions return a new box under the given parent,
 * and two of them move a widget passed in into that box.
 */
#include "workspace/github_repo_page/repo_list_tab_parts.h"

#include <QFont>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "framework/strings.h"
#include "kit/button.h"
#include "kit/flow_layout.h"
#include "kit/label.h"
#include "kit/spinner.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "ui/variable_list.h"
#include "workspace/github_repo_page/repo_page_parts.h"

namespace nubex::workspace::github_repo_page {

namespace {

kit::Label* small_title(const QString& text, QWidget* parent) {
    auto* label = new kit::Label(text, parent);
    label->set_text_size_rem(0.875);
    return label;
}

} // namespace

// `ids` is moved into the member, so the body must read ids_; the parameter is empty or
// unspecified by then.
FilterSection::FilterSection(const QString& title, const QString& placeholder, Ids ids, QWidget* parent)
    : QWidget(parent), title_(title), ids_(std::move(ids)) {
    const auto& theme = kit::theme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.rem_px(0.25));
    column->addWidget(small_title(title, this));
    chip_row_ = new QWidget(this);
    chips_ = new kit::FlowLayout(chip_row_, theme.rem_px(0.25));
    // Hidden until sync() has values for it, since an empty visible row would still add the
    // column's spacing above the input.
    chip_row_->setVisible(false);
    column->addWidget(chip_row_);
    input_ = new kit::TextInput(kit::InputMode::SingleLine, this);
    // The title keeps the names of several sections apart: an input id "filter-input" with the
    // title "Author" gives "filter-input-Author".
    input_->setObjectName(ids_.input + QLatin1Char('-') + title);
    input_->set_placeholder(placeholder);
    connect(input_, &kit::TextInput::changed, this, [this](const QString& text) {
        // The callback is looked up when the signal fires, so it may be set after construction,
        // and an unset one is skipped.
        if (on_text_changed) on_text_changed(fw::to_std(text));
    });
    connect(input_, &kit::TextInput::entered, this, [this](bool) {
        if (on_enter) on_enter();
    });
    column->addWidget(input_);
    suggestion_row_ = new QWidget(this);
    suggestions_ = new kit::FlowLayout(suggestion_row_, theme.rem_px(0.25));
    suggestion_row_->setVisible(false);
    column->addWidget(suggestion_row_);
}

// Can be called as often as the owner likes: each part is touched only if it differs from what is
// shown. Values and suggestions are compared separately, so new suggestions while typing leave the
// chips in place.
void FilterSection::sync(const std::string& typed, const std::vector<std::string>& values,
                         const std::vector<std::string>& suggestions) {
    const auto& theme = kit::theme();
    const QString text = fw::to_qstring(typed);
    // Typed text goes out through on_text_changed and comes back here unchanged; the check keeps
    // it from being written over the input again.
    if (input_->text() != text) input_->set_text(text);

    // Rebuilt only when they changed: a rebuild under the pointer would eat a click.
    if (!built_ || values != shown_values_) {
        shown_values_ = values;
        kit::clear_layout(chips_);
        for (const auto& value : values) {
            auto* chip = new QWidget(chip_row_);
            chip->setObjectName(QStringLiteral("filter-chip"));
            chip->setAttribute(Qt::WA_StyledBackground);
            // The sheet holds finished colour and pixel values, so it has to be composed again
            // when the theme changes.
            kit::follow_theme(*chip, [chip] {
                const auto& t = kit::theme();
                chip->setStyleSheet(QStringLiteral("#filter-chip { background: %1; border-radius: %2px; }")
                                        .arg(t.colors().secondary.css())
                                        .arg(t.rem_px(0.75)));
            });
            auto* row = new QHBoxLayout(chip);
            row->setContentsMargins(theme.rem_px(0.5), 0, theme.rem_px(0.125), 0);
            row->setSpacing(theme.rem_px(0.125));
            // Names often share a long start (a team prefix, a bot's name): a cut keeps both
            // ends, and the whole name shows as the tooltip.
            auto* label = new kit::ElidedLabel(fw::to_qstring(value), chip);
            label->set_elide_mode(Qt::ElideMiddle);
            label->set_text_size_rem(0.75);
            row->addWidget(label);
            auto* remove = new kit::Button(QString(), chip);
            remove->setObjectName(ids_.remove + QLatin1Char('-') + title_ + QLatin1Char('-') +
                                  fw::to_qstring(value));
            remove->set_icon_path(QStringLiteral("icons/close.svg"));
            remove->set_variant(kit::ButtonVariant::Ghost);
            remove->set_button_size(kit::ButtonSize::XSmall);
            remove->set_tooltip(QStringLiteral("Remove"));
            // `value` is captured as a copy, because the vector it comes from belongs to the
            // caller and may be gone by the time of the click.
            connect(remove, &QAbstractButton::clicked, this, [this, value] {
                // Focus moves first: on_remove may lead to a sync() that clears the chips, this
                // button among them, and the keyboard focus would go with it.
                input_->focus_input();
                if (on_remove) on_remove(value);
            });
            row->addWidget(remove);
            chips_->addWidget(chip);
        }
        chip_row_->setVisible(!values.empty());
    }
    if (!built_ || suggestions != shown_suggestions_) {
        shown_suggestions_ = suggestions;
        kit::clear_layout(suggestions_);
        for (const auto& value : suggestions) {
            auto* button = new kit::Button(fw::to_qstring(value), suggestion_row_);
            button->setObjectName(ids_.suggestion + QLatin1Char('-') + title_ + QLatin1Char('-') +
                                  fw::to_qstring(value));
            button->set_button_size(kit::ButtonSize::XSmall);
            button->set_variant(kit::ButtonVariant::Outline);
            button->set_label_elide_mode(Qt::ElideMiddle);
            // A click leaves the keyboard in the input the user is typing in.
            button->setFocusPolicy(Qt::NoFocus);
            // Picking only reports the value; it turns into a chip once the owner passes it back
            // in `values`.
            connect(button, &QAbstractButton::clicked, this, [this, value] {
                if (on_pick) on_pick(value);
            });
            suggestions_->addWidget(button);
        }
        suggestion_row_->setVisible(!suggestions.empty());
    }
    built_ = true;
}

// Moves `content` under the new box, which then owns and deletes it along with the title.
QWidget* titled_column(const QString& title, QWidget* content, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::theme().rem_px(0.25));
    column->addWidget(small_title(title, box));
    content->setParent(box);
    column->addWidget(content);
    return box;
}

QWidget* filters_header(QWidget* clear, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = small_title(QStringLiteral("Filters"), box);
    // Works on a copy of the label's font, so only the weight changes and the small title size
    // stays.
    QFont font = title->font();
    font.setWeight(QFont::Medium);
    title->setFont(font);
    row->addWidget(title);
    // The stretch holds the title at the left and the clear control at the right edge.
    row->addStretch(1);
    clear->setParent(box);
    row->addWidget(clear);
    return box;
}

QWidget* filter_options_loading_row(QWidget* parent) {
    const auto& theme = kit::theme();
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme.rem_px(0.5));
    auto* spinner = new kit::Spinner(box);
    spinner->set_spinner_size(theme.rem_px(0.875));
    row->addWidget(spinner);
    auto* text = new kit::Label(QStringLiteral("Loading filter suggestions..."), box);
    text->set_text_size_rem(0.75);
    text->set_color_role(&kit::ThemeColors::muted_foreground);
    row->addWidget(text);
    row->addStretch(1);
    return box;
}

// The position in `lists` is the number show_list() takes. `id` is both the object name and the
// stylesheet's selector, which limits the border to this frame; without the selector the children
// would be given one too.
StateListStack::StateListStack(const std::array<ui::VariableListState*, 3>& lists, const QString& id,
                               QWidget* parent)
    : QWidget(parent), stack_(new QStackedWidget(this)) {
    setObjectName(id);
    setAttribute(Qt::WA_StyledBackground);
    kit::follow_theme(*this, [this, id] {
        setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 6px; }")
                          .arg(id, kit::theme().colors().border.css()));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(stack_);
    // Each view is stored and added in the same step, so views_[i] is the stack's page i, which
    // current() relies on.
    for (std::size_t i = 0; i < lists.size(); ++i) {
        views_[i] = new ui::VariableList(lists[i], stack_);
        stack_->addWidget(views_[i]);
    }
}

// An index with no page is ignored by the stack, and the shown list stays.
void StateListStack::show_list(int index) { stack_->setCurrentIndex(index); }

ui::VariableList* StateListStack::current() const {
    // currentIndex() is -1 for a stack without pages, and casting that to an unsigned type would
    // give a huge index; max() turns it into 0. After construction the first list is current.
    return views_[static_cast<std::size_t>(std::max(0, stack_->currentIndex()))];
}

} // namespace nubex::workspace::github_repo_page
