#include "workspace/github_pr_page/github_pr_page_widget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "api/github_shared.h"
#include "editor/editor.h"
#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/executor.h"
#include "framework/platform.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/popover.h"
#include "kit/popup_menu.h"
#include "kit/root.h"
#include "kit/spinner.h"
#include "kit/tab_bar.h"
#include "kit/tag.h"
#include "kit/theme.h"
#include "ui/command_palette.h"
#include "ui/status.h"
#include "workspace/feedback_dialog/feedback_dialog.h"
#include "workspace/github_pr_page/actions_menu.h"
#include "workspace/github_pr_page/changes/changes_model.h"
#include "workspace/github_pr_page/changes/changes_tab_widget.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/github_pr_page/overview/overview_tab_widget.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/page_commands.h"

namespace nubex::workspace::github_pr_page {

namespace {

kit::Hsla badge_color(api::github_shared::PullRequestRowState state) {
    const kit::Theme& theme = kit::theme();
    const kit::Hsla danger = theme.colors().danger;
    const auto c = api::github_shared::state_color(state, theme.is_dark(),
                                                   {danger.h, danger.s, danger.l, danger.a});
    return {c.h, c.s, c.l, c.a};
}

} // namespace

GithubPrDetailsPageWidget::GithubPrDetailsPageWidget(GithubPrDetailsPage& page, QWidget* parent)
    : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("github-pr-page"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(build_header());

    body_ = new QStackedWidget(this);
    overview_ = new OverviewTabWidget(page_, header_actions_, body_);
    changes_ = new ChangesTabWidget(page_, body_);
    body_->addWidget(overview_);
    body_->addWidget(changes_);
    column->addWidget(body_, 1);

    // Every page key is handled here, on the page root, so it answers wherever the focus is on
    // the page (its header's Back, Merge and Review included); the ones about the diff do
    // something only on the Changes tab.
    fw::on_action<ShowCommandPalette>(this, [this] { show_command_palette(); });
    fw::on_action<SwitchToPrBranch>(this, [this] {
        if (page_.local_project_state() == LocalProjectState::OtherBranch)
            page_.switch_to_pr_branch();
    });
    // With no comment to move to, the key goes on to whoever else takes it.
    fw::on_action<PreviousAnnotation>(this, [this] {
        return page_.changes().previous_review_comment(true) ? fw::Propagation::Stop
                                                             : fw::Propagation::Continue;
    });
    fw::on_action<NextAnnotation>(this, [this] {
        return page_.changes().next_review_comment(true) ? fw::Propagation::Stop
                                                         : fw::Propagation::Continue;
    });
    fw::on_action<ToggleDiffView>(this, [this] { page_.changes().set_split_diff_view(); });
    fw::on_action<PreviousPageTab>(this, [this] { page_.switch_tab(); });
    fw::on_action<NextPageTab>(this, [this] { page_.switch_tab(); });
    fw::on_action<ShowFileSearch>(this, [this] { page_.changes().show_file_search(); });
    fw::on_action<editor::Find>(this, [this] {
        if (page_.active_tab() == GithubPrTab::Changes) page_.changes().diff_editor().open_find();
    });
    // Escape closes the find bar only while it is open: otherwise it goes on to where the keys
    // are (a review comment's composer closes with it).
    fw::on_action<editor::CloseFind>(this, [this] {
        editor::Editor& diff = page_.changes().diff_editor();
        if (page_.active_tab() != GithubPrTab::Changes || !diff.find_open())
            return fw::Propagation::Continue;
        diff.close_find();
        return fw::Propagation::Stop;
    });

    connect(&page_, &GithubPrDetailsPage::changed, this, &GithubPrDetailsPageWidget::sync);
    connect(&page_, &GithubPrDetailsPage::changes_tab_shown, this,
            &GithubPrDetailsPageWidget::focus_changes_tab);
    connect(&page_, &GithubPrDetailsPage::notification_requested, this,
            [this](bool error, const QString& title, const QString& message) {
                auto* root = kit::Root::of(this);
                if (!root) return;
                kit::Notification note;
                note.kind = error ? kit::NotificationKind::Error : kit::NotificationKind::Info;
                note.title = title;
                note.message = message;
                root->push_notification(std::move(note));
            });
    // The window's side sheet (a repository's issue) goes, but text typed in it is not dropped
    // unasked: the sheet's own dismissal asks first.
    connect(&page_, &GithubPrDetailsPage::pull_request_opened, this, [this] {
        if (auto* root = kit::Root::of(this); root && root->has_sheet()) root->dismiss_sheet();
        focus_content_when_shown();
    });
    connect(&page_, &GithubPrDetailsPage::repointed, this,
            &GithubPrDetailsPageWidget::let_go_of_pull_request);
    connect(&page_, &GithubPrDetailsPage::window_activation_requested, this,
            [this] { kit::bring_window_to_front(window()); });
    connect(&kit::theme(), &kit::Theme::changed, this, &GithubPrDetailsPageWidget::sync);
    sync();
    // Built for a pull request being opened (the first one, by a link or a list).
    focus_content_when_shown();
}

// Opened from elsewhere (a link, a list): once the page is shown the keyboard focus goes to its
// content, not to whatever control of the window Qt handed it on the way.
void GithubPrDetailsPageWidget::focus_content_when_shown() {
    fw::executor().post_next_frame(this, [this] {
        // The workspace gives a page it shows the focus itself: that is no place to type or
        // scroll from. A control of the page that has it keeps it.
        const QWidget* focused = QApplication::focusWidget();
        if (!isVisible() || (focused && focused != this && isAncestorOf(focused))) return;
        if (page_.active_tab() == GithubPrTab::Overview) overview_->focus_content();
    });
}

void GithubPrDetailsPageWidget::let_go_of_pull_request() {
    // Closed first: a popover gives the keyboard back to its trigger as it closes. Open ones
    // live in the window's root, beside the page.
    for (kit::Popover* popover : window()->findChildren<kit::Popover*>()) {
        const QWidget* trigger = popover->trigger();
        if (popover->is_open() && trigger && isAncestorOf(trigger)) popover->close_popover();
    }
    changes_->close_file_search();
    // The control that had the keyboard belongs to the last pull request's page (a tab, a
    // button of the header, the file tree of a tab about to be hidden): the page takes it, as
    // the workspace gives it a page it shows, and hands it on to the content once shown.
    const QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
    focus_content_when_shown();
}

QWidget* GithubPrDetailsPageWidget::build_header() {
    const auto& theme = kit::theme();
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("pr-header"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    const auto style = [header] {
        header->setStyleSheet(QStringLiteral("#pr-header { border-bottom: 1px solid %1; }")
                                  .arg(kit::theme().colors().border.css()));
    };
    style();
    connect(&kit::theme(), &kit::Theme::changed, header, style);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(theme.rem_px(0.75), theme.rem_px(0.5), theme.rem_px(0.75),
                               theme.rem_px(0.25));
    layout->setSpacing(theme.rem_px(0.25));

    auto* row = new QHBoxLayout();
    row->setSpacing(theme.rem_px(0.5));
    back_ = new kit::Button(QString(), header);
    back_->setObjectName(QStringLiteral("pr-back"));
    back_->set_icon_path(QStringLiteral("icons/arrow-left.svg"));
    back_->set_variant(kit::ButtonVariant::Ghost);
    back_->set_tooltip(QStringLiteral("Back"));
    connect(back_, &QAbstractButton::clicked, this,
            [this] { navigation::navigate_back(page_.stores()); });
    row->addWidget(back_);

    // Before the details arrive (and after a failed load) two bars stand in for the title.
    title_faces_ = new QStackedWidget(header);
    title_faces_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    placeholders_ = new QWidget(title_faces_);
    placeholders_->setObjectName(QStringLiteral("pr-title-placeholder"));
    auto* bars = new QHBoxLayout(placeholders_);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(theme.rem_px(0.75));
    bars->addWidget(new kit::Skeleton(220, theme.rem_px(1), false, placeholders_));
    bars->addWidget(new kit::Skeleton(110, theme.rem_px(1), false, placeholders_));
    bars->addStretch();
    title_faces_->addWidget(placeholders_);

    title_row_ = new QWidget(title_faces_);
    auto* title_layout = new QHBoxLayout(title_row_);
    title_layout->setContentsMargins(0, 0, 0, 0);
    title_layout->setSpacing(theme.rem_px(0.5));
    title_ = new kit::ElidedLabel(QString(), title_row_);
    title_->setObjectName(QStringLiteral("pr-title"));
    title_->set_weight(500);
    title_layout->addWidget(title_);
    number_ = new kit::Label(QString(), title_row_);
    number_->setObjectName(QStringLiteral("pr-number"));
    number_->set_text_size_rem(0.875);
    number_->set_color_role(&kit::ThemeColors::muted_foreground);
    title_layout->addWidget(number_);
    // The state: the outlined status tag of its colour.
    badge_ = new ui::StatusTag(kit::Hsla{}, QString(), title_row_);
    badge_->setObjectName(QStringLiteral("pr-state-badge"));
    badge_->set_outline(true);
    title_layout->addWidget(badge_);
    title_layout->addStretch();
    title_faces_->addWidget(title_row_);
    row->addWidget(title_faces_, 1);

    header_actions_widget_ = new QWidget(header);
    header_actions_widget_->setObjectName(QStringLiteral("pr-header-actions"));
    header_actions_ = new QHBoxLayout(header_actions_widget_);
    header_actions_->setContentsMargins(0, 0, 0, 0);
    header_actions_->setSpacing(theme.rem_px(0.5));
    row->addWidget(header_actions_widget_);
    actions_ = new kit::Button(QString(), header);
    actions_->setObjectName(QStringLiteral("pr-actions-menu"));
    actions_->set_icon_path(QStringLiteral("icons/ellipsis.svg"));
    actions_->set_variant(kit::ButtonVariant::Ghost);
    actions_->set_tooltip(QStringLiteral("More actions"));
    connect(actions_, &QAbstractButton::clicked, this, [this] { open_actions_menu(); });
    row->addWidget(actions_);
    layout->addLayout(row);

    tabs_ = new kit::TabBar(header);
    tabs_->setObjectName(QStringLiteral("pr-details-tabs"));
    tabs_->add_tab(QStringLiteral("Overview"), QStringLiteral("pr-details-tab-overview"));
    tabs_->add_tab(QStringLiteral("Changes"), QStringLiteral("pr-details-tab-changes"));
    tabs_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    connect(tabs_, &kit::TabBar::tab_clicked, this,
            [this](int index) { page_.set_active_tab(static_cast<GithubPrTab>(index)); });
    layout->addWidget(tabs_, 0, Qt::AlignLeft);
    return header;
}

void GithubPrDetailsPageWidget::sync() {
    const auto& details = page_.details();
    // Until the details arrive, a summary the opener handed over stands in for them.
    const auto& summary = page_.preloaded_summary();
    title_faces_->setCurrentWidget(details || summary ? title_row_ : placeholders_);
    const auto show_title = [this](const std::string& title, std::uint64_t number,
                                   api::github_shared::PullRequestRowState state) {
        title_->set_text(fw::to_qstring(title));
        title_->setToolTip(fw::to_qstring(title.substr(0, 2000)));
        number_->setText(QStringLiteral("#%1").arg(number));
        badge_->set_text(fw::to_qstring(api::github_shared::state_chip_text(state)));
        badge_->set_color(badge_color(state));
    };
    if (details) {
        show_title(details->title, details->number,
                   api::github_shared::pull_request_row_state(details->merged_at, details->state,
                                                              details->draft));
    } else if (summary) {
        show_title(summary->title, summary->number,
                   api::github_shared::pull_request_row_state(summary->merged_at, summary->state,
                                                              summary->draft));
    }
    // A merged pull request has nothing left to merge or review.
    header_actions_widget_->setVisible(!(details && details->merged_at));
    // The menu's branch and draft requests run after it closed: its button shows they do.
    const bool menu_busy = page_.updating_branch() || page_.draft_updating();
    actions_->set_loading(menu_busy);
    actions_->set_tooltip(page_.updating_branch()  ? QStringLiteral("Updating branch...")
                          : page_.draft_updating() ? QStringLiteral("Changing draft state...")
                                                   : QStringLiteral("More actions"));

    const int tab = page_.active_tab() == GithubPrTab::Changes ? 1 : 0;
    tabs_->set_selected_index(tab);
    tabs_->tab(1)->set_trailing_tag(details ? QString::number(details->changed_files) : QString());
    body_->setCurrentIndex(tab);
    sync_actions_menu();
}

kit::PopupMenu* GithubPrDetailsPageWidget::open_actions_menu() {
    const auto inputs = actions_menu_inputs(page_.details(), page_.merge_readiness(),
                                            page_.updating_branch(), page_.draft_updating());
    auto* menu = new kit::PopupMenu(actions_, kit::Corner::TopRight);
    menu->setObjectName(QStringLiteral("pr-actions-menu-popover"));
    QPointer<GithubPrDetailsPage> page(&page_);
    const auto entries = actions_menu_entries(inputs);
    for (const auto& entry : entries) {
        std::function<void()> choose;
        switch (entry.action) {
        case ActionsMenuAction::ViewOnGithub:
            choose = [page, url = *inputs.web_url] {
                // Through the allow-list, like every other address that leaves the program.
                if (page) (void)page->platform().open_url(url);
            };
            break;
        case ActionsMenuAction::UpdateBranch:
            choose = [page] {
                if (page) page->update_branch();
            };
            break;
        case ActionsMenuAction::ReadyForReview:
        case ActionsMenuAction::ConvertToDraft:
            choose = [page, draft = entry.action == ActionsMenuAction::ConvertToDraft] {
                if (page) page->set_draft_state(draft);
            };
            break;
        }
        // Every entry can be chosen once it is enabled: the page's flags may change while the
        // menu is open.
        menu->add_item(fw::to_qstring(entry.label), fw::to_qstring(entry.icon), std::move(choose))
            ->setEnabled(!entry.disabled);
    }
    connect(menu, &kit::Popover::open_changed, menu, [menu](bool open) {
        if (!open) menu->deleteLater();
    });
    actions_menu_ = menu;
    menu->open();
    return menu;
}

void GithubPrDetailsPageWidget::sync_actions_menu() {
    if (!actions_menu_ || !actions_menu_->is_open()) return;
    const auto entries = actions_menu_entries(actions_menu_inputs(
        page_.details(), page_.merge_readiness(), page_.updating_branch(), page_.draft_updating()));
    const auto& items = actions_menu_->items();
    const bool same = entries.size() == items.size() &&
                      std::equal(entries.begin(), entries.end(), items.begin(),
                                 [](const ActionsMenuEntry& e, const kit::Button* item) {
                                     return item->label() == fw::to_qstring(e.label);
                                 });
    if (!same) {
        actions_menu_->close_popover();
        open_actions_menu();
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) items[i]->setEnabled(!entries[i].disabled);
}

void GithubPrDetailsPageWidget::show_command_palette() {
    auto* root = kit::Root::of(this);
    if (!root) return;
    ui::CommandPaletteOptions options;
    options.commands = page_.command_palette_commands();
    options.on_command = std::make_shared<ui::PaletteOnCommand>(
        [page = QPointer<GithubPrDetailsPage>(&page_),
         open_feedback = feedback_dialog::opener(*root, page_.stores())](
            ui::GitPageCommand command) -> ui::PaletteAnswer {
            if (!page) return std::nullopt;
            return page->run_palette_command(command, open_feedback);
        });
    ui::open_command_palette(*root, std::move(options));
}

void GithubPrDetailsPageWidget::focus_changes_tab() {
    changes_->focus_target()->setFocus(Qt::OtherFocusReason);
    // Again once the frame is drawn (a palette or a menu closing may take the focus back),
    // while the tab is still shown.
    fw::executor().post_next_frame(this, [this] {
        if (page_.active_tab() == GithubPrTab::Changes)
            changes_->focus_target()->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace nubex::workspace::github_pr_page
