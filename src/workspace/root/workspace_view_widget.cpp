/*
 * Draws the main window's content from a WorkspaceView and turns clicks and actions back into
 * calls on it. The constructor builds the fixed parts once: two nested stacks, the outer one
 * choosing between loading view and workspace, the inner one choosing the page below the title
 * bar. After that the view's changed signal runs sync, which reads a fresh TitleBarState and the
 * router location and pushes both into the existing widgets. Page widgets are built on first need
 * and then kept, so a page keeps its widget while another one shows. Actions bubble up the widget
 * tree to this class, which either calls the view or sends them down again to the page on screen.
 */
#include "workspace/root/workspace_view_widget.h"

#include <functional>
#include <memory>

#include <QHBoxLayout>
#include <QSizePolicy>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/executor.h"
#include "framework/platform.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/notification.h"
#include "kit/root.h"
#include "kit/spinner.h"
#include "kit/tab_bar.h"
#include "kit/tag.h"
#include "kit/theme.h"
#include "ui/status.h"
#include "ui/command_table.h"
#include "ui/user_menu.h"
#include "workspace/about_page/about_page.h"
#include "workspace/about_page/about_page_widget.h"
#include "workspace/feedback_dialog/feedback_dialog.h"
#include "workspace/git_config_page/git_config_page.h"
#include "workspace/git_config_page/git_config_page_widget.h"
#include "workspace/git_page/git_page.h"
#include "workspace/git_page/git_page_widget.h"
#include "workspace/github_page/github_page.h"
#include "workspace/github_page/github_page_widget.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/github_pr_page/github_pr_page_widget.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/github_repo_page_widget.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/notices.h"
#include "workspace/services/page_commands.h"
#include "workspace/settings_page/settings_page.h"
#include "workspace/settings_page/settings_page_widget.h"
#include "workspace/updates/update_notification.h"

namespace nubex::workspace {

namespace {

// The stretch before the version label and the one after the spinner share the spare height, which
// keeps the pair centred vertically at any window size.
QWidget* make_loading_view(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("workspace-loading"));
    auto* column = new QVBoxLayout(view);
    column->setSpacing(kit::theme().rem_px(0.75));
    column->addStretch();
    auto* version = new QLabel(QStringLiteral("Nubex v" NUBEX_VERSION), view);
    version->setObjectName(QStringLiteral("workspace-loading-version"));
    version->setAlignment(Qt::AlignCenter);
    QFont font = version->font();
    font.setPixelSize(kit::theme().rem_px(0.875));
    version->setFont(font);
    column->addWidget(version);
    auto* spinner = new kit::Spinner(view);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addStretch();
    return view;
}

// The view of a page that has no view of its own yet: an empty widget that takes the focus so
// the page's key context is active.
QWidget* make_placeholder_page(Page& page, QWidget* parent) {
    // The object name is the page's id plus "-page", so an id of "x" gives "x-page".
    auto* widget = new QWidget(parent);
    widget->setObjectName(fw::to_qstring(page.id() + "-page"));
    widget->setFocusPolicy(Qt::StrongFocus);
    return widget;
}

} // namespace

// Holds the view by reference, and the handlers set up here reach it through this widget, so the
// view has to outlive it. The layout is built first, then the action handlers and signals are
// connected, and sync runs last because it touches nearly all the widgets created before it.
WorkspaceViewWidget::WorkspaceViewWidget(WorkspaceView& view, QWidget* parent)
    : QWidget(parent), view_(view) {
    setObjectName(QStringLiteral("workspace"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    content_ = new QStackedWidget(this);
    root->addWidget(content_);

    // The first widget added to a QStackedWidget becomes its current one, so the loading view is
    // what the stack holds until sync chooses.
    loading_ = make_loading_view(content_);
    content_->addWidget(loading_);

    workspace_ = new QWidget(content_);
    auto* column = new QVBoxLayout(workspace_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(workspace_);
    title_bar_ = bar;
    bar->setObjectName(QStringLiteral("workspace-title-bar"));
    bar->setFixedHeight(36);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    // Reads the colours anew on each call, so the same lambda serves for the first styling and for
    // later theme changes. The bar is also the context object of the connection below: the
    // connection ends when the bar is destroyed, and the captured pointer is not used after that.
    const auto style_bar = [bar] {
        const auto& colors = kit::theme().colors();
        bar->setStyleSheet(QStringLiteral("#workspace-title-bar { background: %1; border-bottom: 1px solid %2; }")
                               .arg(colors.title_bar.css(), colors.title_bar_border.css()));
    };
    style_bar();
    connect(&kit::theme(), &kit::Theme::changed, bar, style_bar);
    build_title_bar(bar);
    column->addWidget(bar);
    pages_ = new QStackedWidget(workspace_);
    // Stands in when the location matches no route, so the page stack has something to show and
    // routed_page_widget need not return null.
    no_page_ = new QWidget(pages_);
    pages_->addWidget(no_page_);
    column->addWidget(pages_, 1);
    content_->addWidget(workspace_);

    fw::on_action<OpenGitPage>(this, [this] { view_.open_git_page(); });
    fw::on_action<OpenGithubPage>(this, [this] { view_.open_github_page(); });
    fw::on_action<NavigateBack>(this, [this] { view_.navigate_back(); });
    fw::on_action<RefreshCurrentPage>(this, [this] { view_.refresh_current_page(); });
    fw::on_action<OpenGitConfigPage>(this, [this] { view_.open_git_config_page(); });
    fw::on_action<OpenSettingsPage>(this, [this] { view_.open_settings_page(); });
    fw::on_action<OpenAboutPage>(this, [this] { view_.open_about_page(); });
    // The palette and the file search belong to the page on screen, also while the title bar
    // has the keyboard focus.
    fw::on_action<ShowCommandPalette>(this, [this] { forward_to_page(ShowCommandPalette{}); });
    fw::on_action<ShowFileSearch>(this, [this] { forward_to_page(ShowFileSearch{}); });

    app_update::show_update_notifications(this, view_.updates());
    // Notices are shown and withdrawn by the same id: show_notice copies the notice's id into the
    // notification, and the withdrawn handler removes by that id.
    connect(&view_.notices(), &NoticeBoard::posted, this, &WorkspaceViewWidget::show_notice);
    connect(&view_.notices(), &NoticeBoard::withdrawn, this, [this](const QString& id) {
        if (auto* root = kit::Root::of(this)) root->remove_notification(id);
    });

    connect(&view_, &WorkspaceView::changed, this, &WorkspaceViewWidget::sync);
    // The signal reports later changes only, so the first state has to be pulled by hand.
    sync();
}

// Creates the controls and wires their clicks, but leaves visibility, tooltips, the badge's number
// and the update label to sync. The left group and the right group are separate rows with a
// stretch between them, so hiding a button in one group does not shift the other.
void WorkspaceViewWidget::build_title_bar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(kit::theme().rem_px(0.75), 0, kit::theme().rem_px(0.75), 0);

    auto* left = new QHBoxLayout();
    left->setSpacing(kit::theme().rem_px(0.75));
    dev_tag_ = new kit::Tag(QStringLiteral("DEV"), bar);
    dev_tag_->setObjectName(QStringLiteral("workspace-dev-tag"));
    left->addWidget(dev_tag_);
    tabs_ = new kit::TabBar(bar);
    tabs_->setObjectName(QStringLiteral("workspace-primary-navigation"));
    tabs_->add_tab(QStringLiteral("Git"));
    tabs_->add_tab(QStringLiteral("GitHub"));
    // With Maximum the size hint is the upper limit, so the tab bar does not grow into the free
    // space of the row.
    tabs_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    connect(tabs_, &kit::TabBar::tab_clicked, this,
            [this](int index) { view_.on_primary_navigation_select(index); });
    left->addWidget(tabs_);
    unread_badge_ = new ui::StatusTag(kit::theme().danger_text(), QString(), bar);
    unread_badge_->setObjectName(QStringLiteral("workspace-unread-badge"));
    unread_badge_->set_color_role(&kit::Theme::danger_text);
    left->addWidget(unread_badge_, 0, Qt::AlignVCenter);
    refresh_ = new kit::Button(QString(), bar);
    refresh_->setObjectName(QStringLiteral("workspace-global-refresh"));
    refresh_->set_icon_path(QStringLiteral("icons/refresh-ccw.svg"));
    refresh_->set_variant(kit::ButtonVariant::Ghost);
    // Goes through the action rather than calling the view directly. Dispatch starts at this
    // widget, where the handler registered in the constructor passes it on to
    // refresh_current_page.
    connect(refresh_, &QAbstractButton::clicked, this,
            [this] { fw::dispatch_action(this, RefreshCurrentPage{}); });
    left->addWidget(refresh_);
    row->addLayout(left);
    row->addStretch();

    auto* right = new QHBoxLayout();
    right->setSpacing(kit::theme().rem_px(0.5));
    update_ = new kit::Button(QString(), bar);
    update_->setObjectName(QStringLiteral("workspace-global-update-download"));
    update_->set_icon_path(QStringLiteral("icons/download.svg"));
    update_->set_variant(kit::ButtonVariant::Ghost);
    connect(update_, &QAbstractButton::clicked, &view_, &WorkspaceView::install_update);
    right->addWidget(update_);
    file_search_ = new kit::Button(QString(), bar);
    file_search_->setObjectName(QStringLiteral("workspace-global-file-search"));
    file_search_->set_icon_path(QStringLiteral("icons/file.svg"));
    file_search_->set_variant(kit::ButtonVariant::Ghost);
    // Starts at the routed page, not at this widget, since the page is what answers the search.
    connect(file_search_, &QAbstractButton::clicked, this, [this] { forward_to_page(ShowFileSearch{}); });
    right->addWidget(file_search_);
    command_palette_ = new kit::Button(QString(), bar);
    command_palette_->setObjectName(QStringLiteral("workspace-global-command-palette"));
    command_palette_->set_icon_path(QStringLiteral("icons/search.svg"));
    command_palette_->set_variant(kit::ButtonVariant::Ghost);
    connect(command_palette_, &QAbstractButton::clicked, this,
            [this] { forward_to_page(ShowCommandPalette{}); });
    right->addWidget(command_palette_);
    sign_in_ = new kit::Button(QStringLiteral("Sign in with GitHub"), bar);
    sign_in_->setObjectName(QStringLiteral("workspace-global-sign-in"));
    connect(sign_in_, &QAbstractButton::clicked, &view_, &WorkspaceView::start_sign_in);
    right->addWidget(sign_in_);
    // An empty layout that reserves the last place on the right. The account button comes and goes
    // in sync_account_menu and lands here each time, without having to find its position among the
    // other buttons.
    account_slot_ = new QHBoxLayout();
    account_slot_->setContentsMargins(0, 0, 0, 0);
    right->addLayout(account_slot_);
    row->addLayout(right);
}

namespace {

// Translates TitleBarState::account_active_page into the menu's own enum. The numbers are not
// those of WorkspaceView::PageIndex: 1 is Github here but GitConfig there, and 4 is GitConfig here
// but GithubPr there, so the two must not be cast into each other. Values without a case, such as
// 2 and 3, become Other.
ui::UserMenuPage user_menu_page(int active_page) {
    switch (active_page) {
    case 0: return ui::UserMenuPage::Git;
    case 1: return ui::UserMenuPage::Github;
    case 4: return ui::UserMenuPage::GitConfig;
    case 5: return ui::UserMenuPage::Settings;
    case 6: return ui::UserMenuPage::About;
    default: return ui::UserMenuPage::Other;
    }
}

} // namespace

// Fills a complete menu input from the state, compares it with the last one by a text key, and
// then removes, updates or creates the button. It runs on each sync outside loading, so the key
// keeps unrelated changes from touching the button.
void WorkspaceViewWidget::sync_account_menu(const TitleBarState& state) {
    using Trigger = ui::UserMenuTrigger;
    ui::UserMenuInput input;
    input.button_id = QStringLiteral("workspace-auth-menu");
    // show_account_menu decides first: when it is false the trigger is Nothing, even for a
    // signed-in user.
    input.trigger = !state.show_account_menu ? Trigger::Nothing
                    : state.signed_in        ? Trigger::SignedIn
                                             : Trigger::SignedOut;
    input.user_label = fw::to_qstring(state.account_name);
    if (state.account_avatar) input.avatar_url = fw::to_qstring(*state.account_avatar);
    input.current_page = user_menu_page(state.account_active_page);
    input.github_count = state.unread_badge.value_or(0);
    // Joins the values that can differ between two syncs. If the unread count goes from 3 to 4,
    // the last part differs and the button is given new input. The callbacks are left out because
    // they are the same each time; sign_out depends on signed_in, which the trigger already tells
    // apart whenever the menu is shown. A value added to the input that can change must be added
    // here too, or its changes go unnoticed.
    const QString key = QString::number(static_cast<int>(input.trigger)) + QLatin1Char('\n') +
                        input.user_label + QLatin1Char('\n') + input.avatar_url.value_or(QString()) +
                        QLatin1Char('\n') + QString::number(static_cast<int>(input.current_page)) +
                        QLatin1Char('\n') + QString::number(input.github_count);
    // account_key_ starts empty while a built key contains line breaks, so the first call gets
    // past this check.
    if (key == account_key_) return;
    account_key_ = key;

    // Wraps a WorkspaceView method as the shared function object the menu input takes. It captures
    // the view's address and not this widget, so the callback depends on the life of the view
    // alone.
    const auto callback = [view = &view_](void (WorkspaceView::*open)()) {
        return std::make_shared<std::function<void()>>([view, open] { (view->*open)(); });
    };
    input.git = callback(&WorkspaceView::open_git_page);
    input.github = callback(&WorkspaceView::open_github_page);
    input.git_config = callback(&WorkspaceView::open_git_config_page);
    input.settings = callback(&WorkspaceView::open_settings_page);
    input.about = callback(&WorkspaceView::open_about_page);
    if (state.signed_in) input.sign_out = callback(&WorkspaceView::sign_out);
    if (input.trigger == Trigger::Nothing) {
        if (account_) {
            // It may be running the click that changed the page: it goes after this turn.
            account_->hide();
            // The widget lives on until the event loop deletes it. Without its name, a lookup by
            // object name does not find it in the meantime.
            account_->setObjectName({});
            account_->deleteLater();
            account_ = nullptr;
        }
        return;
    }
    // The button is kept and given the new figures, so a menu open on it stays open.
    if (account_) {
        account_->set_input(input);
        return;
    }
    account_ = ui::user_menu_button(input, this);
    account_slot_->addWidget(account_);
}

void WorkspaceViewWidget::show_notice(const Notice& notice) {
    // Without a kit::Root above this widget there is nowhere to show the notification, and the
    // notice is dropped rather than kept for later.
    auto* root = kit::Root::of(this);
    if (!root) return;
    kit::Notification shown;
    shown.id = notice.id;
    shown.kind = kit::NotificationKind::Warning;
    shown.title = notice.title;
    shown.message = notice.message;
    // It stays until closed: the address is there to be copied.
    shown.auto_hide.reset();
    if (!notice.copy_text.isEmpty()) {
        // The content is a factory called with the parent to build under, so the text is copied
        // into the lambda: the notice is only a reference that may be gone by the time the button
        // is built or clicked.
        shown.content = [this, text = notice.copy_text](QWidget* parent) -> QWidget* {
            auto* copy = new kit::Button(QStringLiteral("Copy address"), parent);
            copy->setObjectName(QStringLiteral("notice-copy"));
            copy->set_button_size(kit::ButtonSize::Small);
            connect(copy, &QAbstractButton::clicked, this,
                    [this, text] { view_.platform().write_to_clipboard(fw::to_std(text)); });
            return copy;
        };
    }
    root->push_notification(std::move(shown));
}

void WorkspaceViewWidget::forward_to_page(const fw::Action& action) {
    // The page let the action pass and it bubbled back here: it ends with us.
    if (forwarding_) return;
    forwarding_ = true;
    fw::dispatch_action(routed_page_widget(), action);
    forwarding_ = false;
}

QWidget* WorkspaceViewWidget::page_widget(WorkspaceView::PageIndex index) {
    // A reference to the array slot, so the assignment below stores the new widget for later
    // calls. The page stack takes it as a child and owns it; the array merely points to it.
    QWidget*& widget = page_widgets_[index];
    if (!widget) {
        widget = make_page_widget(index);
        pages_->addWidget(widget);
    }
    return widget;
}

QWidget* WorkspaceViewWidget::make_page_widget(WorkspaceView::PageIndex index) {
    Page& page = view_.page(index);
    // The page object's real class picks the widget, not the index, so the view can change which
    // page sits at an index without a change here. A class with no match falls through to the
    // placeholder. A new page type needs its own cast above that last return.
    if (auto* git = qobject_cast<git_page::GitPage*>(&page))
        return new git_page::GitPageWidget(*git, view_.stores(), view_.keymap(), pages_);
    if (auto* settings = qobject_cast<settings_page::SettingsPage*>(&page))
        return new settings_page::SettingsPageWidget(*settings, pages_);
    if (auto* config = qobject_cast<git_config_page::GitConfigPage*>(&page)) {
        auto* widget = new git_config_page::GitConfigPageWidget(*config, view_.stores(), pages_);
        // The Git Config page offers only the general navigation rows.
        handle_general_command_palette(widget, view_.stores(), ui::PalettePageKind::GitConfig,
                                       &feedback_dialog::opener);
        return widget;
    }
    if (auto* about = qobject_cast<about_page::AboutPage*>(&page))
        return new about_page::AboutPageWidget(*about, pages_);
    if (auto* home = qobject_cast<github_page::GithubPage*>(&page))
        return new github_page::GithubPageWidget(*home, pages_);
    if (auto* pull_request = qobject_cast<github_pr_page::GithubPrDetailsPage*>(&page))
        return new github_pr_page::GithubPrDetailsPageWidget(*pull_request, pages_);
    if (auto* repository = qobject_cast<github_repo_page::GithubRepoPage*>(&page))
        return new github_repo_page::GithubRepoPageWidget(*repository, pages_);
    return make_placeholder_page(page, pages_);
}

// Finds the widget for the current location, building it if this is its first use; the call is
// therefore not a mere lookup, and sync relies on that to prepare a page early. Several patterns
// share a widget: 2, 3 and 9 all give the GithubRepo one, so moving between them does not switch
// the stack. Matched patterns without a case, such as 8, go to About.
QWidget* WorkspaceViewWidget::routed_page_widget() {
    const auto match = navigation::match_route(navigation::current_location(view_.stores()));
    if (!match) return no_page_;
    switch (match->pattern) {
    case 0: return page_widget(WorkspaceView::Git);
    case 1: return page_widget(WorkspaceView::GithubHome);
    case 2:
    case 3: return page_widget(WorkspaceView::GithubRepo);
    case 4:
    case 5: return page_widget(WorkspaceView::GithubPr);
    case 6: return page_widget(WorkspaceView::GitConfig);
    case 7: return page_widget(WorkspaceView::Settings);
    case 9: return page_widget(WorkspaceView::GithubRepo);
    default: return page_widget(WorkspaceView::About);
    }
}

// Brings the widgets in line with the view and can run any number of times. The order matters:
// route first, then the state, then sheet handling before the page switch, and focus at the very
// end.
void WorkspaceViewWidget::sync() {
    // Comes before title_bar_state because it writes the route to the stores that the state is
    // derived from. The result is kept for the focus step at the end; the early return for loading
    // loses nothing, as sync_route does nothing while the loading view shows.
    const bool moved_page = view_.sync_route();
    const auto state = view_.title_bar_state();
    const bool loading = state.show_loading_view;
    content_->setCurrentWidget(loading ? loading_ : workspace_);
    if (loading) {
        // The page is built behind the loading view, once the window is up: what it waits for
        // (the Git page's first changes) is then all that is left to draw when it comes.
        if (!page_prepared_) {
            // Set before the work is posted, so further syncs during loading do not queue it
            // again.
            page_prepared_ = true;
            fw::executor().post(this, [this] { routed_page_widget(); });
        }
        return;
    }

    fw::set_key_context(this, view_.key_context());
    // A side sheet opens below the title bar: its buttons (refresh, the pages) stay usable.
    if (auto* root = kit::Root::of(this)) root->set_sheet_top(title_bar_->height());
    // A side sheet belongs to the page it was opened on: hidden while another page shows and
    // back, typed text and all, with its page.
    QWidget* const next = routed_page_widget();
    if (auto* root = kit::Root::of(this); root && root->has_sheet()) {
        // A sheet not seen before is tied to the page the stack still shows, which is why this
        // must run before setCurrentWidget. If a sheet opened on the Git page is first noticed
        // while moving to Settings, currentWidget is still Git and next is Settings: the sheet is
        // hidden, and shown again once next is Git. Both members are QPointers, so they turn null
        // when their widget is destroyed.
        if (root->sheet() != sheet_) {
            sheet_ = root->sheet();
            sheet_page_ = pages_->currentWidget();
        }
        root->set_sheet_shown(next == sheet_page_);
    }
    pages_->setCurrentWidget(next);
    // The title bar and the notifications belong to the page on screen: a key pressed while
    // one of their controls has the keyboard reaches that page's key contexts and handlers,
    // as it would from inside the page.
    fw::set_focus_parent(title_bar_, next);
    if (auto* root = kit::Root::of(this)) fw::set_focus_parent(&root->notifications(), next);

    dev_tag_->setVisible(state.show_dev_tag);
    // The state uses -1 when neither tab applies, which clears the selection for pages such as
    // Settings.
    tabs_->set_selected_index(state.selected_tab);
    unread_badge_->setVisible(state.unread_badge.has_value());
    // The number is written only when there is one; a hidden badge keeps its old text until the
    // next count arrives.
    if (state.unread_badge) {
        unread_badge_->set_text(QString::number(*state.unread_badge));
    }
    refresh_->setVisible(state.show_refresh);
    refresh_->setEnabled(!state.refresh_loading);
    refresh_->set_loading(state.refresh_loading);
    // Looks the keystroke up on each sync instead of storing it, so a shortcut that was changed
    // shows up in the tooltips at the next sync.
    const auto key_text = [this](std::string_view id) {
        return fw::to_qstring(view_.tooltip_keystroke(id, window()).display_text());
    };
    refresh_->set_tooltip(fw::to_qstring(state.refresh_tooltip), key_text("refresh_current_page"));
    update_->setVisible(state.update_button.has_value());
    if (state.update_button) {
        update_->set_label(fw::to_qstring(*state.update_button));
        // A busy update button is disabled as well as drawn loading, so a click during the
        // download does not reach install_update again.
        update_->setEnabled(!state.update_button_busy);
        update_->set_loading(state.update_button_busy);
    }
    file_search_->setVisible(state.show_file_search);
    file_search_->set_tooltip(QStringLiteral("File search"), key_text("show_file_search"));
    command_palette_->set_tooltip(QStringLiteral("Command palette"),
                                  key_text("show_command_palette"));
    sign_in_->setVisible(state.show_sign_in);
    sync_account_menu(state);

    if (moved_page) {
        const auto route = navigation::current_route(view_.stores());
        auto target = WorkspaceView::About;
        // page_for_route returns a page and not an index, so the index is found by comparing
        // addresses. About stays the target if no page matches.
        for (std::size_t i = 0; i < WorkspaceView::PAGE_COUNT; ++i) {
            const auto index = static_cast<WorkspaceView::PageIndex>(i);
            if (&view_.page(index) == &view_.page_for_route(route)) target = index;
        }
        // Runs after the stack has switched, so the focus goes to the page now on screen. It is
        // skipped when the route kind stayed the same, which leaves the focus where the user put
        // it during ordinary updates.
        page_widget(target)->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace nubex::workspace
