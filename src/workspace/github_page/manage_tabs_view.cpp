/*
 * Shows the saved tabs as cards that can be edited, deleted and dragged into another order. It
 * changes no tab itself: the buttons emit signals, a drop calls the page, and the cards follow
 * when sync() rebuilds them from the page's tabs. card_frames_ and card_ids_ run in parallel, so
 * one index finds a card's frame and its tab's id. A drag goes from a press on a handle through
 * begin_drag(), move_drag() and finish_drag(), and during it the view filters the events of the
 * whole application.
 */
#include "workspace/github_page/manage_tabs_view.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "framework/strings.h"
#include "kit/button.h"
#include "kit/flow_layout.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/pointer_hover.h"
#include "kit/tag.h"
#include "kit/theme.h"
#include "workspace/github_page/github_page.h"

namespace nubex::workspace::github_page {

namespace {

// Marks a widget as a drag handle and holds its card's index. eventFilter() starts a drag only on
// a widget that has this property.
const char* const TAB_INDEX = "github_home_tab_index";

// The number follows the id with no separator: index 2 gives "github-home-manage-edit-pr-tab2".
// focus_card() finds the button again by the same rule.
QString indexed(const char* id, std::size_t i) {
    return QString::fromLatin1(id) + QString::number(i);
}

// A frame on which this was never set reads as false, so a new frame starts in its normal look.
const char* const DROP_TARGET = "github_home_drop_target";

// The border and background of a card, the empty state or the end zone, in the theme now: a
// drop target's while a dragged tab is over it.
void paint_frame(QFrame* frame) {
    const auto& theme = kit::theme();
    const auto& c = theme.colors();
    const bool drop_target = frame->property(DROP_TARGET).toBool();
    // The selector contains the frame's object name, so the name has to be set before the frame is
    // styled. It also keeps this border off other frames inside the card.
    kit::set_style_sheet(
        *frame, QStringLiteral("QFrame#%1 { border: 1px solid %2; background: %3;"
                               " border-radius: %4px; }")
                    .arg(frame->objectName(), (drop_target ? c.drag_border : c.border).css(),
                         (drop_target ? c.drop_target_background : c.background).css(),
                         QString::number(theme.radius())));
}

// A frame made now follows the theme from here on.
void style_frame(QFrame* frame) {
    // paint_frame() reads the drop-target property afresh, so a theme change in the middle of a
    // drag keeps the highlight.
    kit::follow_theme(*frame, [frame] { paint_frame(frame); });
}

void set_drop_target(QFrame* frame, bool drop_target) {
    // Mouse moves during a drag come through here for each card, so the style sheet is set again
    // only when the state flips.
    if (frame->property(DROP_TARGET).toBool() == drop_target) return;
    frame->setProperty(DROP_TARGET, drop_target);
    paint_frame(frame);
}

kit::Label* muted_label(const QString& text, double rem, QWidget* parent) {
    auto* label = new kit::Label(text, parent);
    label->set_text_size_rem(rem);
    label->set_color_role(&kit::ThemeColors::muted_foreground);
    return label;
}

} // namespace

// Gives a line for each filter that narrows the list. Repository "a/b", author "dev1", Approved
// and no drafts give "a/b", "Author: dev1", "Approved" and "Drafts hidden". With nothing narrowed
// the result is empty, and sync() shows "All open pull requests" instead.
std::vector<std::string> tab_summary_lines(const api::GithubPullRequestSearchFilters& f) {
    std::vector<std::string> lines;
    for (const auto& repo : f.repos) lines.push_back(repo);
    for (const auto& label : f.labels) lines.push_back(label);
    for (const auto& author : f.authors) lines.push_back("Author: " + author);
    for (const auto& assignee : f.assignees) lines.push_back("Assignee: " + assignee);
    for (const auto& reviewer : f.requested_reviewers) lines.push_back("Reviewer: " + reviewer);
    using S = api::PullRequestReviewStatusFilter;
    // There is no default case, so a new review status adds no line until it gets a case here.
    switch (f.review_status) {
    case S::Any: break;
    case S::None: lines.emplace_back("No review"); break;
    case S::Required: lines.emplace_back("Review required"); break;
    case S::Approved: lines.emplace_back("Approved"); break;
    case S::ChangesRequested: lines.emplace_back("Changes requested"); break;
    }
    if (!f.include_drafts) lines.emplace_back("Drafts hidden");
    return lines;
}

// Builds the header, the empty state and the scroll area once. sync() then shows one of the last
// two and refills only the cards.
ManageTabsView::ManageTabsView(GithubPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("github-home-manage-tabs"));
    const auto& theme = kit::theme();
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(theme.rem_px(0.75));

    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(theme.rem_px(0.25));
    auto* title_row = new QHBoxLayout();
    title_row->setSpacing(theme.rem_px(0.5));
    auto* icon = new kit::Icon(QStringLiteral("icons/settings-2.svg"), this);
    icon->set_icon_size(theme.rem_px(1));
    title_row->addWidget(icon);
    title_row->addWidget(new kit::Label(QStringLiteral("Manage tabs"), this));
    title_row->addStretch(1);
    titles->addLayout(title_row);
    auto* hint = muted_label(QStringLiteral("Drag to reorder, then edit or delete saved pull request lists."),
                             0.875, this);
    hint->setWordWrap(true);
    titles->addWidget(hint);
    header->addLayout(titles, 1);
    auto* add = new kit::Button(QStringLiteral("Add list"), this);
    add->setObjectName(QStringLiteral("github-home-manage-add-pr-tab"));
    add->set_icon_path(QStringLiteral("icons/plus.svg"));
    add->set_variant(kit::ButtonVariant::Primary);
    add->set_button_size(kit::ButtonSize::Small);
    connect(add, &QAbstractButton::clicked, this, &ManageTabsView::add_requested);
    header->addWidget(add, 0, Qt::AlignVCenter);
    root->addLayout(header);

    // Empty state.
    auto* empty = new QFrame(this);
    empty->setObjectName(QStringLiteral("github-home-manage-empty"));
    style_frame(empty);
    auto* empty_column = new QVBoxLayout(empty);
    const int pad = theme.rem_px(1);
    empty_column->setContentsMargins(pad, pad, pad, pad);
    empty_column->setSpacing(theme.rem_px(0.75));
    empty_column->addStretch(1);
    auto* empty_icon = new kit::Icon(QStringLiteral("icons/git-pull-request-arrow.svg"), empty);
    empty_icon->set_icon_size(theme.rem_px(1.5));
    empty_icon->set_color_role(&kit::ThemeColors::muted_foreground);
    empty_column->addWidget(empty_icon, 0, Qt::AlignHCenter);
    empty_column->addWidget(muted_label(QStringLiteral("No saved pull request lists"), 0.875, empty), 0,
                            Qt::AlignHCenter);
    auto* first = new kit::Button(QStringLiteral("Create first list"), empty);
    first->setObjectName(QStringLiteral("github-home-manage-empty-add-pr-tab"));
    first->set_variant(kit::ButtonVariant::Primary);
    first->set_button_size(kit::ButtonSize::Small);
    connect(first, &QAbstractButton::clicked, this, &ManageTabsView::add_requested);
    empty_column->addWidget(first, 0, Qt::AlignHCenter);
    empty_column->addStretch(1);
    empty_ = empty;
    root->addWidget(empty_, 1);

    // Cards, scrolling under the fixed header.
    auto* scroll = new QScrollArea(this);
    kit::rehover_on_scroll(*scroll);
    scroll->setObjectName(QStringLiteral("github-home-manage-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Without horizontal scrolling the cards have to fit the viewport's width; the elided names
    // and the flowing tags made in sync() allow that.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = scroll;
    auto* content = new QWidget(scroll);
    cards_ = new QVBoxLayout(content);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(theme.rem_px(0.5));
    scroll->setWidget(content);
    root->addWidget(scroll, 1);
    // Comes last, because sync() uses empty_, list_ and cards_.
    sync();
}

// The drag preview is a child of the window and not of this view, so it would stay on screen if
// the view went away in the middle of a drag.
ManageTabsView::~ManageTabsView() { end_drag(); }

// The index may lie past the end: with three cards, 3 becomes 2. Without cards the button of the
// empty state gets the focus, and the "Add list" button in the header is the last resort.
void ManageTabsView::focus_card(std::size_t index) {
    QWidget* target = nullptr;
    if (!card_frames_.empty()) {
        const std::size_t i = std::min(index, card_frames_.size() - 1);
        target = card_frames_[i]->findChild<QWidget*>(indexed("github-home-manage-edit-pr-tab", i));
        if (target) static_cast<QScrollArea*>(list_)->ensureWidgetVisible(target);
    } else {
        target = findChild<QWidget*>(QStringLiteral("github-home-manage-empty-add-pr-tab"));
    }
    if (!target) target = findChild<QWidget*>(QStringLiteral("github-home-manage-add-pr-tab"));
    if (target) target->setFocus(Qt::OtherFocusReason);
}

// Makes all cards anew, so a pointer to a card or handle does not hold across a call. A drag in
// progress goes on, because it knows its tab by id and not by card.
void ManageTabsView::sync() {
    const auto& theme = kit::theme();
    // Old cards go later: a drop that moved a tab may still be inside one of them.
    kit::clear_layout(cards_);
    // Emptied together with the layout, so that target_at() and style_targets() cannot reach cards
    // that are about to be deleted.
    card_frames_.clear();
    card_ids_.clear();
    end_zone_ = nullptr;

    const auto& tabs = page_.pull_request_tabs();
    empty_->setVisible(tabs.empty());
    list_->setVisible(!tabs.empty());
    // end_zone_ stays null here, which target_at() and style_targets() both check for.
    if (tabs.empty()) return;
    QWidget* content = cards_->parentWidget();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const GithubHomePullRequestTab& tab = tabs[i].tab;
        auto* card = new QFrame(content);
        card->setObjectName(indexed("github-home-manage-tab-row", i));
        style_frame(card);
        auto* row = new QHBoxLayout(card);
        const int pad = theme.rem_px(0.75);
        row->setContentsMargins(pad, pad, pad, pad);
        row->setSpacing(theme.rem_px(0.75));

        auto* handle = new QWidget(card);
        handle->setObjectName(indexed("github-home-manage-drag-pr-tab", i));
        // The index holds until the next sync(), which makes new handles; begin_drag() turns it
        // into a tab id at once.
        handle->setProperty(TAB_INDEX, static_cast<qulonglong>(i));
        handle->setCursor(Qt::OpenHandCursor);
        handle->installEventFilter(this);
        auto* handle_box = new QVBoxLayout(handle);
        handle_box->setContentsMargins(0, theme.rem_px(0.25), 0, 0);
        auto* grip = new kit::Icon(QStringLiteral("icons/ellipsis-vertical.svg"), handle);
        grip->set_icon_size(theme.rem_px(1));
        grip->set_color_role(&kit::ThemeColors::muted_foreground);
        // Lets a press on the icon reach the handle, which carries the property and the event
        // filter.
        grip->setAttribute(Qt::WA_TransparentForMouseEvents);
        handle_box->addWidget(grip);
        handle_box->addStretch(1);
        row->addWidget(handle, 0, Qt::AlignTop);

        auto* text = new QVBoxLayout();
        text->setSpacing(theme.rem_px(0.25));
        // A long name is cut so the Edit and Delete buttons always keep their room.
        auto* name = new kit::ElidedLabel(fw::to_qstring(tab.name), card);
        name->setObjectName(indexed("github-home-manage-tab-name", i));
        text->addWidget(name);
        const auto lines = tab_summary_lines(tab.filters);
        if (lines.empty()) {
            auto* all = new kit::ElidedLabel(QStringLiteral("All open pull requests"), card);
            all->set_text_size_rem(0.875);
            all->set_color_role(&kit::ThemeColors::muted_foreground);
            text->addWidget(all);
        } else {
            auto* tag_box = new QWidget(card);
            tag_box->setObjectName(indexed("github-home-manage-tab-summary", i));
            auto* tags = new kit::FlowLayout(tag_box, theme.rem_px(0.25));
            for (const auto& line : lines) {
                auto* tag = new kit::Tag(fw::to_qstring(line), tag_box);
                tag->set_small(true);
                tags->addWidget(tag);
            }
            text->addWidget(tag_box);
        }
        row->addLayout(text, 1);

        auto* edit = new kit::Button(QStringLiteral("Edit"), card);
        edit->setObjectName(indexed("github-home-manage-edit-pr-tab", i));
        edit->set_icon_path(QStringLiteral("icons/square-pen.svg"));
        edit->set_button_size(kit::ButtonSize::Small);
        // Although tab is a reference, the lambda captures a copy, so a later click does not
        // depend on the page's vector staying as it was.
        connect(edit, &QAbstractButton::clicked, this, [this, tab] { Q_EMIT edit_requested(tab); });
        row->addWidget(edit, 0, Qt::AlignVCenter);
        auto* remove = new kit::Button(QStringLiteral("Delete"), card);
        remove->setObjectName(indexed("github-home-manage-delete-pr-tab", i));
        remove->set_variant(kit::ButtonVariant::Danger);
        remove->set_button_size(kit::ButtonSize::Small);
        connect(remove, &QAbstractButton::clicked, this, [this, tab] { Q_EMIT delete_requested(tab); });
        row->addWidget(remove, 0, Qt::AlignVCenter);

        cards_->addWidget(card);
        // Both vectors must grow together and in tab order, since the drag code uses one index for
        // the two.
        card_frames_.push_back(card);
        card_ids_.push_back(tab.id);
    }
    // The end zone is kept out of card_frames_; target_at() gives it the index after the last
    // card.
    auto* end = new QFrame(content);
    end->setObjectName(QStringLiteral("github-home-manage-tab-end-drop-zone"));
    end->setFixedHeight(theme.rem_px(2.5));
    style_frame(end);
    auto* end_box = new QHBoxLayout(end);
    end_box->addWidget(muted_label(QStringLiteral("Drag here to move to the end"), 0.875, end), 0,
                       Qt::AlignCenter);
    cards_->addWidget(end);
    cards_->addStretch(1);
    end_zone_ = end;
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

bool ManageTabsView::eventFilter(QObject* watched, QEvent* event) {
    // While a drag runs, this sees the events of all objects, because the filter is then on the
    // application; otherwise only those of the handles arrive.
    const auto type = event->type();
    if (drag_) {
        if (type == QEvent::MouseMove) {
            move_drag(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            // Consumed, so the widgets under the pointer do not react while a tab is dragged over
            // them.
            return true;
        }
        if (type == QEvent::MouseButtonRelease) {
            finish_drag(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
        // Painting, timers, keys and the rest must pass, or the whole application would stand
        // still during a drag.
        return false;
    }
    if (type == QEvent::MouseButtonPress && watched->property(TAB_INDEX).isValid()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        begin_drag(watched->property(TAB_INDEX).toULongLong(), mouse->position().toPoint());
        return true;
    }
    return false;
}

void ManageTabsView::begin_drag(std::size_t index, const QPoint& offset) {
    if (index >= card_ids_.size()) return;
    const auto& tabs = page_.pull_request_tabs();
    QString name;
    // If the page has dropped the tab since the cards were built, the name stays empty and the
    // drag still begins; finish_drag() then finds no source and moves nothing.
    for (const auto& entry : tabs)
        if (entry.tab.id == card_ids_[index]) name = fw::to_qstring(entry.tab.name);
    // Set before move_drag() is called below, which does nothing without a drag. The id is stored
    // because a tab's index can change while the drag runs.
    drag_ = Drag{card_ids_[index], name, offset};

    const auto& theme = kit::theme();
    // As a child of the window, the preview can follow the pointer beyond the scroll area without
    // being clipped.
    auto* preview = new QFrame(window());
    preview->setObjectName(QStringLiteral("github-home-manage-drag-preview"));
    preview->setFixedSize(240, 36);
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::follow_theme(*preview, [preview] {
        const auto& t = kit::theme();
        kit::set_style_sheet(*preview,
                             QStringLiteral("QFrame#github-home-manage-drag-preview {"
                                            " border: 1px solid %1; background: %2;"
                                            " border-radius: %3px; }")
                                 .arg(t.colors().drag_border.css(), t.colors().background.css(),
                                      QString::number(t.radius())));
    });
    auto* row = new QHBoxLayout(preview);
    row->setContentsMargins(theme.rem_px(0.75), 0, theme.rem_px(0.75), 0);
    row->setSpacing(theme.rem_px(0.5));
    auto* grip = new kit::Icon(QStringLiteral("icons/ellipsis-vertical.svg"), preview);
    grip->set_icon_size(theme.rem_px(0.75));
    row->addWidget(grip);
    auto* label = new kit::Label(name, preview);
    label->set_color_role(&kit::ThemeColors::foreground);
    row->addWidget(label, 1);
    preview_ = preview;
    preview->show();
    preview->raise();
    // Installed on the application, so that moves and the release arrive here whichever widget
    // lies under the pointer and even if a rebuild removes the handle.
    qApp->installEventFilter(this);
    // Places the preview at the pointer at once instead of at the first mouse move.
    move_drag(QCursor::pos());
}

// With three cards the result is 0 to 2 over a card, 3 over the end zone, and nullopt over a gap
// or anywhere else.
std::optional<std::size_t> ManageTabsView::target_at(const QPoint& global) const {
    const auto inside = [&](const QWidget* w) {
        return w && w->isVisible() && w->rect().contains(w->mapFromGlobal(global));
    };
    for (std::size_t i = 0; i < card_frames_.size(); ++i)
        if (inside(card_frames_[i])) return i;
    if (inside(end_zone_)) return card_frames_.size();
    return std::nullopt;
}

// The position is the pointer's place in the window less the grab offset: with the handle grabbed
// at (5, 8) and the pointer at (300, 200), the preview goes to (295, 192).
void ManageTabsView::move_drag(const QPoint& global) {
    if (!drag_) return;
    if (preview_) {
        // The point where the handle was grabbed stays under the pointer.
        preview_->move(preview_->parentWidget()->mapFromGlobal(global) - drag_->offset);
        preview_->raise();
    }
    style_targets(target_at(global));
}

// An empty value equals no index, so passing nullopt clears the highlights.
void ManageTabsView::style_targets(std::optional<std::size_t> hovered) {
    for (std::size_t i = 0; i < card_frames_.size(); ++i) {
        // A tab over its own card changes nothing there.
        const bool target = hovered == i && drag_ && card_ids_[i] != drag_->id;
        set_drop_target(card_frames_[i], target);
    }
    // Unlike a card, the end zone lights up for whichever tab is dragged, even the one that is
    // already last.
    if (end_zone_) set_drop_target(end_zone_, drag_ && hovered == card_frames_.size());
}

void ManageTabsView::finish_drag(const QPoint& global) {
    if (!drag_) return;
    // Copied out first, because end_drag() resets drag_.
    const std::string id = drag_->id;
    const auto target = target_at(global);
    // The drag ends before the tab is moved, because the move may lead to a rebuild of the cards;
    // by then the filter, the preview and the highlights have been dealt with.
    end_drag();
    if (!target) return;
    // Looked up now: the tabs may have changed since the drag began.
    const auto& tabs = page_.pull_request_tabs();
    std::optional<std::size_t> source;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i].tab.id == id) {
            source = i;
            break;
        }
    }
    if (!source) return;
    // The end zone's index counts cards, but the page is given a place among its present tabs.
    // With four tabs, dropping the first on the third card passes 0 and 2; dropping it on the end
    // zone passes 0 and 4.
    const std::size_t to = *target >= card_frames_.size() ? tabs.size() : *target;
    page_.move_pull_request_tab(*source, to);
}

// Does nothing without a drag, so the destructor can call it unconditionally. A drag that ends
// over no target still comes through here, which is how its highlights and preview are removed.
void ManageTabsView::end_drag() {
    if (!drag_) return;
    drag_.reset();
    qApp->removeEventFilter(this);
    // Deletion waits for the event loop, since this usually runs while a mouse event is still
    // being handled.
    if (preview_) preview_->deleteLater();
    preview_ = nullptr;
    style_targets(std::nullopt);
}

} // namespace nubex::workspace::github_page
