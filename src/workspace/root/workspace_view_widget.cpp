#include "workspace/root/workspace_view_widget.h"

#include <QHBoxLayout>
#include <QSizePolicy>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/popup_menu.h"
#include "kit/root.h"
#include "kit/spinner.h"
#include "kit/tab_bar.h"
#include "kit/tag.h"
#include "kit/theme.h"
#include "ui/command_table.h"
#include "workspace/about_page/about_page.h"
#include "workspace/git_config_page/git_config_page.h"
#include "workspace/git_config_page/git_config_page_widget.h"
#include "workspace/about_page/about_page_widget.h"
#include "workspace/git_page/git_page.h"
#include "workspace/git_page/git_page_widget.h"
#include "workspace/github_page/github_page.h"
#include "workspace/github_page/github_page_widget.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/github_pr_page/github_pr_page_widget.h"
#include "workspace/navigation/navigation.h"
#include "workspace/settings_page/settings_page.h"
#include "workspace/settings_page/settings_page_widget.h"
#include "workspace/updates/update_notification.h"
#include "workspace/services/page_commands.h"

namespace nubex::workspace {

namespace {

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
    auto* widget = new QWidget(parent);
    widget->setObjectName(fw::to_qstring(page.id() + "-page"));
    widget->setFocusPolicy(Qt::StrongFocus);
    return widget;
}

} // namespace

WorkspaceViewWidget::WorkspaceViewWidget(WorkspaceView& view, QWidget* parent)
    : QWidget(parent), view_(view) {
    setObjectName(QStringLiteral("workspace"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    content_ = new QStackedWidget(this);
    root->addWidget(content_);

    loading_ = make_loading_view(content_);
    content_->addWidget(loading_);

    workspace_ = new QWidget(content_);
    auto* column = new QVBoxLayout(workspace_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(workspace_);
    bar->setObjectName(QStringLiteral("workspace-title-bar"));
    bar->setFixedHeight(36);
    bar->setAttribute(Qt::WA_StyledBackground, true);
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

    app_update::show_update_notifications(this, view_.updates());

    connect(&view_, &WorkspaceView::changed, this, &WorkspaceViewWidget::sync);
    sync();
}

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
    tabs_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    connect(tabs_, &kit::TabBar::tab_clicked, this,
            [this](int index) { view_.on_primary_navigation_select(index); });
    left->addWidget(tabs_);
    unread_badge_ = new kit::Tag(QString(), bar);
    unread_badge_->setObjectName(QStringLiteral("workspace-unread-badge"));
    unread_badge_->set_small(true);
    left->addWidget(unread_badge_);
    refresh_ = new kit::Button(QString(), bar);
    refresh_->setObjectName(QStringLiteral("workspace-global-refresh"));
    refresh_->set_icon_path(QStringLiteral("icons/refresh-ccw.svg"));
    refresh_->set_variant(kit::ButtonVariant::Ghost);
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
    connect(file_search_, &QAbstractButton::clicked, this,
            [this] { fw::dispatch_action(this, ShowFileSearch{}); });
    right->addWidget(file_search_);
    command_palette_ = new kit::Button(QString(), bar);
    command_palette_->setObjectName(QStringLiteral("workspace-global-command-palette"));
    command_palette_->set_icon_path(QStringLiteral("icons/search.svg"));
    command_palette_->set_variant(kit::ButtonVariant::Ghost);
    connect(command_palette_, &QAbstractButton::clicked, this,
            [this] { fw::dispatch_action(this, ShowCommandPalette{}); });
    right->addWidget(command_palette_);
    sign_in_ = new kit::Button(QStringLiteral("Sign in with GitHub"), bar);
    sign_in_->setObjectName(QStringLiteral("workspace-global-sign-in"));
    connect(sign_in_, &QAbstractButton::clicked, &view_, &WorkspaceView::start_sign_in);
    right->addWidget(sign_in_);
    account_ = new kit::Button(QString(), bar);
    account_->setObjectName(QStringLiteral("workspace-auth-menu"));
    account_->set_icon_path(QStringLiteral("icons/user.svg"));
    account_->set_variant(kit::ButtonVariant::Ghost);
    connect(account_, &QAbstractButton::clicked, this, &WorkspaceViewWidget::show_account_menu);
    right->addWidget(account_);
    row->addLayout(right);
}

void WorkspaceViewWidget::show_account_menu() {
    const TitleBarState state = view_.title_bar_state();
    auto* menu = new kit::PopupMenu(account_, kit::Corner::BottomRight);
    menu->setObjectName(QStringLiteral("workspace-auth-menu-popover"));
    if (state.signed_in) {
        menu->add_item(fw::to_qstring(state.account_name), QString(), nullptr);
        menu->add_separator();
    }
    menu->add_item(QStringLiteral("Git Config"), QStringLiteral("icons/settings-2.svg"),
                   [this] { view_.open_git_config_page(); }, QStringLiteral("workspace-auth-menu-git-config"));
    menu->add_item(QStringLiteral("Settings"), QStringLiteral("icons/sliders-horizontal.svg"),
                   [this] { view_.open_settings_page(); }, QStringLiteral("workspace-auth-menu-settings"));
    menu->add_item(QStringLiteral("About"), QStringLiteral("icons/info.svg"),
                   [this] { view_.open_about_page(); }, QStringLiteral("workspace-auth-menu-about"));
    if (state.signed_in) {
        menu->add_separator();
        menu->add_item(QStringLiteral("Sign out"), QStringLiteral("icons/x.svg"),
                       [this] { view_.sign_out(); }, QStringLiteral("workspace-auth-menu-sign-out"));
    }
    connect(menu, &kit::Popover::open_changed, menu, [menu](bool open) {
        if (!open) menu->deleteLater();
    });
    menu->open();
}

QWidget* WorkspaceViewWidget::page_widget(WorkspaceView::PageIndex index) {
    QWidget*& widget = page_widgets_[index];
    if (!widget) {
        widget = make_page_widget(index);
        pages_->addWidget(widget);
    }
    return widget;
}

QWidget* WorkspaceViewWidget::make_page_widget(WorkspaceView::PageIndex index) {
    Page& page = view_.page(index);
    if (auto* git = qobject_cast<git_page::GitPage*>(&page))
        return new git_page::GitPageWidget(*git, view_.stores(), view_.keymap(), pages_);
    if (auto* settings = qobject_cast<settings_page::SettingsPage*>(&page))
        return new settings_page::SettingsPageWidget(*settings, pages_);
    if (auto* config = qobject_cast<git_config_page::GitConfigPage*>(&page)) {
        auto* widget = new git_config_page::GitConfigPageWidget(*config, view_.stores(), pages_);
        // The Git Config page offers only the general navigation rows.
        handle_general_command_palette(widget, view_.stores(), ui::PalettePageKind::GitConfig);
        return widget;
    }
    if (auto* about = qobject_cast<about_page::AboutPage*>(&page))
        return new about_page::AboutPageWidget(*about, pages_);
    if (auto* home = qobject_cast<github_page::GithubPage*>(&page))
        return new github_page::GithubPageWidget(*home, pages_);
    if (auto* pull_request = qobject_cast<github_pr_page::GithubPrDetailsPage*>(&page))
        return new github_pr_page::GithubPrDetailsPageWidget(*pull_request, pages_);
    return make_placeholder_page(page, pages_);
}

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
    default: return page_widget(WorkspaceView::About);
    }
}

void WorkspaceViewWidget::sync() {
    const bool moved_page = view_.sync_route();
    const auto state = view_.title_bar_state();
    const bool loading = !state.show_account_menu;
    content_->setCurrentWidget(loading ? loading_ : workspace_);
    if (loading) return;

    fw::set_key_context(this, view_.key_context());
    pages_->setCurrentWidget(routed_page_widget());

    dev_tag_->setVisible(state.show_dev_tag);
    tabs_->set_selected_index(state.selected_tab);
    unread_badge_->setVisible(state.unread_badge.has_value());
    if (state.unread_badge) {
        unread_badge_->set_text(QString::number(*state.unread_badge));
        unread_badge_->set_color(kit::theme().danger_text());
    }
    refresh_->setVisible(state.show_refresh);
    refresh_->setEnabled(!state.refresh_loading);
    refresh_->set_loading(state.refresh_loading);
    const auto key_text = [this](std::string_view id) {
        return fw::to_qstring(view_.tooltip_keystroke(id, window()).display_text());
    };
    refresh_->set_tooltip(fw::to_qstring(state.refresh_tooltip), key_text("refresh_current_page"));
    update_->setVisible(state.update_button.has_value());
    if (state.update_button) {
        update_->set_label(fw::to_qstring(*state.update_button));
        update_->setEnabled(!state.update_button_busy);
        update_->set_loading(state.update_button_busy);
    }
    file_search_->setVisible(state.show_file_search);
    file_search_->set_tooltip(QStringLiteral("File search"), key_text("show_file_search"));
    command_palette_->set_tooltip(QStringLiteral("Command palette"),
                                  key_text("show_command_palette"));
    sign_in_->setVisible(state.show_sign_in);
    account_->setVisible(state.show_account_menu);

    if (moved_page) {
        const auto route = navigation::current_route(view_.stores());
        auto target = WorkspaceView::About;
        for (std::size_t i = 0; i < WorkspaceView::PAGE_COUNT; ++i) {
            const auto index = static_cast<WorkspaceView::PageIndex>(i);
            if (&view_.page(index) == &view_.page_for_route(route)) target = index;
        }
        page_widget(target)->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace nubex::workspace
