/*
 * Shows one of three faces of a stacked widget: a placeholder, an error text or the loaded
 * overview. All three are built in the constructor, and `sync` then picks one, at once and again
 * whenever the page or the theme changes. Loaded details win over an error, which is shown only
 * while there are none. Keyboard focus can wait on the panel itself during loading and moves to
 * the list when the overview comes up. The page's requests to leave become a dialog here, and its
 * answer goes back to the page.
 */
#include "workspace/github_pr_page/overview/overview_tab_widget.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "framework/strings.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/root.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/widget_list.h"
#include "ui/unsent_text_dialog.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/github_pr_page/overview/overview_actions.h"
#include "workspace/github_pr_page/overview/overview_widget.h"
#include "workspace/navigation/navigation.h"

namespace nubex::workspace::github_pr_page {

namespace {

// The Overview's list among the views whose place a Back stop keeps.
const std::string OVERVIEW_VIEW = "pr-overview";

// A row of placeholder blocks (width, height; a negative width is a circle of that size) and
// bullet texts.
QHBoxLayout* skeleton_row(std::initializer_list<std::pair<int, int>> blocks, QWidget* parent,
                          int gap_px) {
    auto* row = new QHBoxLayout();
    row->setSpacing(gap_px);
    for (const auto& [w, h] : blocks) {
        // The width picks the shape: {0, 0} gives a bullet, {-24, 24} a circle 24 wide and {100,
        // 16} a plain bar. A bullet ignores its height.
        if (w == 0) {
            auto* dot = new kit::Label(QStringLiteral("•"), parent);
            dot->set_text_size_rem(0.875);
            dot->set_color_role(&kit::ThemeColors::muted_foreground);
            row->addWidget(dot);
        } else {
            row->addWidget(new kit::Skeleton(std::abs(w), h, w < 0, parent));
        }
    }
    row->addStretch();
    return row;
}

// A centred column at most OVERVIEW_COLUMN_MAX_WIDTH wide inside `parent`'s padding.
QVBoxLayout* centred_column(QWidget* parent, QWidget*& column) {
    auto* outer = new QHBoxLayout(parent);
    const int pad = kit::theme().rem_px(1);
    outer->setContentsMargins(pad, pad, pad, pad);
    column = new QWidget(parent);
    column->setMaximumWidth(OVERVIEW_COLUMN_MAX_WIDTH);
    outer->addStretch();
    // The factor of 100 against the stretches' 0 gives the column the width first. Once it reaches
    // its maximum, the two stretches share what is left and keep it centred.
    outer->addWidget(column, 100);
    outer->addStretch();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kit::theme().rem_px(1));
    return layout;
}

} // namespace

OverviewTabWidget::OverviewTabWidget(GithubPrDetailsPage& page, QHBoxLayout* header_actions,
                                     QWidget* parent)
    : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("overview-tab"));
    // Holds the keyboard focus while the pull request loads (see `focus_content`), and is no
    // stop for Tab.
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    faces_ = new QStackedWidget(this);
    layout->addWidget(faces_);
    faces_->addWidget(build_loading());
    faces_->addWidget(build_error());
    // Recorded together with the options passed on the next line, so the first `sync` does not set
    // the same options again.
    options_ref_ = page_.pr_ref();
    overview_ = new OverviewWidget(page_.overview(), page_.markdown_options(), faces_);
    faces_->addWidget(overview_);
    // The Overview's place is a Back stop's: Back to this pull request shows it where it was.
    overview_->set_place_memory(
        [this](const PrRef& ref, const kit::WidgetList::Place& place) {
            navigation::remember_scroll_place(page_.stores(),
                                              pull_request_route(ref, GithubPrTab::Overview),
                                              OVERVIEW_VIEW, {fw::to_std(place.key), place.offset});
        },
        [this]() -> std::optional<kit::WidgetList::Place> {
            const auto& ref = page_.overview().ref();
            // Without a pull request there is no route to look a place up by.
            if (!ref) return std::nullopt;
            const auto place = navigation::take_back_stop_place(
                page_.stores(), pull_request_route(*ref, GithubPrTab::Overview), OVERVIEW_VIEW);
            if (!place) return std::nullopt;
            return kit::WidgetList::Place{fw::to_qstring(place->key), place->offset};
        });
    if (header_actions) {
        // Made without a parent: the header's layout gives it one, so it lives with the header and
        // not with this panel. Index 0 puts it ahead of what the group already holds.
        auto* actions = new OverviewActions(page_.overview());
        header_actions->insertWidget(0, actions);
    }
    connect(&page_, &GithubPrDetailsPage::changed, this, &OverviewTabWidget::sync);
    connect(&page_, &GithubPrDetailsPage::leave_confirmation_requested, this,
            &OverviewTabWidget::ask_to_leave);
    connect(&page_, &GithubPrDetailsPage::leave_question_withdrawn, this, [this] {
        // `leave_dialog_` is a QPointer, so it reads as null once the dialog is destroyed and
        // never dangles here.
        if (auto* root = kit::Root::of(this)) root->close_dialog(leave_dialog_);
    });
    // The error's colour is set as a plain value in `sync`, so a theme change has to run it again.
    connect(&kit::theme(), &kit::Theme::changed, this, &OverviewTabWidget::sync);
    sync();
}

QWidget* OverviewTabWidget::build_loading() {
    const auto& theme = kit::theme();
    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("github-pr-overview-loading"));
    QWidget* column = nullptr;
    auto* body = centred_column(loading_, column);
    const int gap = theme.rem_px(0.5);

    auto* top = new QHBoxLayout();
    top->setSpacing(theme.rem_px(1.5));
    auto* first = new QVBoxLayout();
    first->addLayout(skeleton_row({{-24, 24}, {100, 16}, {120, 16}, {110, 16}}, column, gap));
    first->addLayout(skeleton_row(
        {{50, 14}, {80, 16}, {0, 0}, {55, 14}, {60, 16}, {0, 0}, {50, 16}}, column, gap));
    auto* branches = skeleton_row({{40, 14}, {160, 16}}, column, gap);
    auto* arrow = new kit::Icon(QStringLiteral("icons/arrow-right.svg"), column);
    arrow->set_icon_size(theme.rem_px(0.75));
    // The row already ends in a stretch, and appended widgets would land at its far end. Indexes
    // 2, 3 and 4 put these right after the two blocks at 0 and 1, ahead of the stretch.
    branches->insertWidget(2, arrow);
    branches->insertWidget(3, new kit::Skeleton(40, 14, false, column));
    branches->insertWidget(4, new kit::Skeleton(60, 16, false, column));
    first->addLayout(branches);
    top->addLayout(first, 1);
    auto* second = new QVBoxLayout();
    for (const auto& [a, b] : {std::pair{80, 100}, std::pair{75, 100}}) {
        second->addWidget(new kit::Skeleton(a, 14, false, column));
        second->addWidget(new kit::Skeleton(b, 14, false, column));
    }
    top->addLayout(second);
    body->addLayout(top);

    auto* description = new QVBoxLayout();
    description->setSpacing(gap);
    description->addWidget(new kit::Skeleton(90, 16, false, column));
    auto* full = new kit::Skeleton(column);
    // Only the height is fixed, so this line can grow with the column, unlike the 300 and 200 wide
    // lines below it.
    full->setFixedHeight(14);
    description->addWidget(full);
    description->addWidget(new kit::Skeleton(300, 14, false, column));
    description->addWidget(new kit::Skeleton(200, 14, false, column));
    body->addLayout(description);

    // Each tuple is one conversation item: the circle's diameter, then the widths of its two
    // lines.
    for (const auto& [avatar, line1, line2] :
         {std::tuple{36, 160, 120}, std::tuple{20, 200, 260}}) {
        auto* item = new QHBoxLayout();
        item->setContentsMargins(gap, gap, gap, gap);
        item->setSpacing(theme.rem_px(0.75));
        item->addWidget(new kit::Skeleton(avatar, avatar, true, column), 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout();
        lines->addWidget(new kit::Skeleton(line1, 16, false, column));
        lines->addWidget(new kit::Skeleton(line2, 14, false, column));
        item->addLayout(lines);
        item->addStretch();
        body->addLayout(item);
    }
    body->addStretch();
    return loading_;
}

// Builds the face with an empty text; `sync` fills in the message and its colour when there is an
// error to show. The stretches above and below keep the text in the middle of the height.
QWidget* OverviewTabWidget::build_error() {
    error_view_ = new QWidget(this);
    error_view_->setObjectName(QStringLiteral("github-pr-overview-error"));
    auto* layout = new QVBoxLayout(error_view_);
    error_ = new kit::Label(QString(), error_view_);
    error_->setObjectName(QStringLiteral("github-pr-overview-error-text"));
    error_->set_text_size_rem(0.875);
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(error_);
    layout->addStretch();
    return error_view_;
}

QString OverviewTabWidget::face() const {
    const QWidget* current = faces_->currentWidget();
    if (current == loading_) return QStringLiteral("loading");
    if (current == error_view_) return QStringLiteral("error");
    return QStringLiteral("overview");
}

void OverviewTabWidget::sync() {
    const auto& details = page_.details();
    if (!details) {
        const auto& error = page_.details_error();
        // With neither details nor an error the load is still running, so the placeholder shows.
        // The branch returns early and leaves the overview and `options_ref_` as they were, so
        // coming back to the same pull request needs no new options.
        faces_->setCurrentWidget(error ? error_view_ : loading_);
        if (error) {
            error_->setText(fw::to_qstring(*error));
            error_->set_color(kit::theme().danger_text());
        }
        return;
    }
    // "#123" in the Markdown views points at the repository on show.
    if (page_.pr_ref() != options_ref_) {
        options_ref_ = page_.pr_ref();
        overview_->set_markdown_options(page_.markdown_options());
    }
    faces_->setCurrentWidget(overview_);
    // `hasFocus` is true only when the panel itself holds the focus, as after `focus_content`
    // during loading. Focus the user has since moved elsewhere is therefore not pulled back by a
    // later `sync`.
    if (hasFocus()) overview_->list()->setFocus(Qt::OtherFocusReason);
}

void OverviewTabWidget::focus_content() {
    if (faces_->currentWidget() == overview_)
        overview_->list()->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void OverviewTabWidget::ask_to_leave() {
    auto* root = kit::Root::of(this);
    if (!root) return;
    // A question still up was about an earlier ask: this one takes its place.
    root->close_dialog(leave_dialog_);
    // The dialog's callbacks may run after the page is gone. They hold this guarded pointer
    // instead of `this` or `page_`, and the answer is dropped once it is null.
    QPointer<GithubPrDetailsPage> page(&page_);
    leave_dialog_ = ui::ask_to_discard_unsent_text(
        *root, QStringLiteral("pr-leave-unsent-dialog"),
        QStringLiteral("What you typed on this pull request has not been sent. ") +
            fw::to_qstring(page_.leave_consequence()),
        [page] {
            if (page) page->answer_leave(true);
        },
        [page] {
            if (page) page->answer_leave(false);
        });
}

} // namespace nubex::workspace::github_pr_page
