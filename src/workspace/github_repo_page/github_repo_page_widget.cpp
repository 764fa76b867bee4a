/*
 * Builds the repository page's widget and mirrors the page model into it. Input such as clicks,
 * actions and scroll keys goes to the model or to the tab on show; the model answers with its
 * changed signal, and sync then copies title, selected tab, counts and content back into the
 * widgets. Tab bar, stacked body and RepoPageTab share one index order, which sync relies on. The
 * palettes and dialogs opened here hang on the window's kit::Root, so without a root they are not
 * shown, and their callbacks hold guarded pointers because the page or widget may be gone when
 * they run.
 */
#include "workspace/github_repo_page/github_repo_page_widget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/executor.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/root.h"
#include "kit/scroll_area.h"
#include "kit/tab_bar.h"
#include "kit/theme.h"
#include "ui/command_palette.h"
#include "ui/file_search.h"
#include "ui/unsent_text_dialog.h"
#include "workspace/feedback_dialog/feedback_dialog.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/repo_code_widget.h"
#include "workspace/github_repo_page/repo_file_view_widget.h"
#include "workspace/github_repo_page/repo_overview_widget.h"
#include "workspace/github_repo_page/repo_page_lists.h"
#include "workspace/github_repo_page/repo_page_lists_widget.h"
#include "workspace/github_repo_page/repo_page_parts.h"
#include "workspace/github_repo_page/repo_readme_widget.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/page_commands.h"

namespace nubex::workspace::github_repo_page {

GithubRepoPageWidget::GithubRepoPageWidget(GithubRepoPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("github-repo-page"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Creates title_ and tabs_, which sync writes to, so it has to come before the first sync at
    // the end of the constructor.
    column->addWidget(build_header());
    body_ = new QStackedWidget(this);
    body_->setObjectName(QStringLiteral("github-repo-body"));
    overview_ = new RepoOverviewWidget(page_, body_);
    readme_ = new RepoReadmeWidget(page_, body_);
    code_ = new RepoCodeWidget(page_, body_);
    pull_requests_ = make_pull_requests_tab(page_, body_);
    issues_ = make_issues_tab(page_, body_);
    // The order must match the add_tab calls in build_header: sync uses one index for both the tab
    // bar and the stack. The casts give the braced list a single element type, without which the
    // loop would not compile.
    for (QWidget* tab : {static_cast<QWidget*>(overview_), static_cast<QWidget*>(readme_),
                         static_cast<QWidget*>(code_), pull_requests_, issues_})
        body_->addWidget(tab);
    column->addWidget(body_, 1);

    fw::on_action<ShowCommandPalette>(this, [this] { show_command_palette(); });
    fw::on_action<ShowFileSearch>(this, [this] { show_file_search(); });
    fw::on_action<NextPageTab>(this, [this] { page_.select_next_tab(); });
    fw::on_action<PreviousPageTab>(this, [this] { page_.select_previous_tab(); });
    // Back from the page or from its issue sheet closes the sheet (asking about unsent text).
    fw::on_action<NavigateBack>(this, [this] { page_.go_back(); });
    // The widgets keep no state of their own about the repository: whatever the model changes
    // reaches the screen through sync.
    connect(&page_, &GithubRepoPage::changed, this, &GithubRepoPageWidget::sync);
    connect(&kit::theme(), &kit::Theme::changed, this, &GithubRepoPageWidget::sync);
    // Page focus goes to this widget itself, which is what lets keyPressEvent receive the
    // scrolling keys. The other targets put the keyboard in the search field of the issue or pull
    // request list.
    connect(&page_, &GithubRepoPage::focus_requested, this, [this](RepoPageFocus target) {
        if (target == RepoPageFocus::Page) setFocus(Qt::OtherFocusReason);
        else focus_list_search(target == RepoPageFocus::IssueSearch ? issues_ : pull_requests_);
    });
    // The request may come when no sheet is open or the widget is not under a root, and then
    // nothing is closed.
    connect(&page_, &GithubRepoPage::sheet_close_requested, this, [this] {
        if (auto* root = kit::Root::of(this); root && root->has_sheet()) root->close_sheet();
    });
    connect(&page_, &GithubRepoPage::kept_drafts_question_requested, this,
            [this](std::uint64_t number, std::size_t count, const std::function<void()>& discard,
                   const std::function<void()>& keep) {
                auto* root = kit::Root::of(this);
                if (!root) return;
                // The count includes the issue that is named. With number 12 and count 3 the text
                // reads "issue #12 and 2 other issues"; with count 1 it reads "issue #12".
                const QString on = count == 1 ? QStringLiteral("issue #%1").arg(number)
                                              : QStringLiteral("issue #%1 and %2 other issues").arg(number).arg(count - 1);
                ui::ask_to_discard_unsent_text(
                    *root, QStringLiteral("github-repo-kept-unsent-dialog"),
                    QStringLiteral("What you typed on %1 has not been sent. Quitting discards it.").arg(on), discard,
                    keep);
            });
    // The signals connected above report later changes, so the state the page already has is drawn
    // once here.
    sync();
}

QWidget* GithubRepoPageWidget::build_header() {
    const auto& theme = kit::theme();
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("github-repo-header"));
    paint_with_theme(header, &kit::ThemeColors::sidebar, &kit::ThemeColors::title_bar_border);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(theme.rem_px(0.75), theme.rem_px(0.5), theme.rem_px(0.75), theme.rem_px(0.5));
    column->setSpacing(theme.rem_px(0.25));
    auto* title_row = new QHBoxLayout;
    title_row->setSpacing(theme.rem_px(0.5));
    auto* back = new kit::Button(QString(), header);
    back->setObjectName(QStringLiteral("repo-back"));
    back->set_icon_path(QStringLiteral("icons/arrow-left.svg"));
    back->set_variant(kit::ButtonVariant::Ghost);
    back->set_button_size(kit::ButtonSize::Small);
    back->set_tooltip(QStringLiteral("Back"));
    connect(back, &kit::Button::clicked, this, [this] { page_.go_back(); });
    title_row->addWidget(back);
    title_ = new kit::Label(QString(), header);
    title_->setObjectName(QStringLiteral("github-repo-title"));
    title_->set_text_size_rem(0.875);
    QFont font = title_->font();
    font.setWeight(QFont::Medium);
    title_->setFont(font);
    title_row->addWidget(title_);
    title_row->addStretch(1);
    column->addLayout(title_row);

    tabs_ = new kit::TabBar(header);
    tabs_->setObjectName(QStringLiteral("github-repo-tabs"));
    tabs_->add_tab(QStringLiteral("Overview"), QStringLiteral("github-repo-tab-overview"));
    tabs_->add_tab(QStringLiteral("Readme"), QStringLiteral("github-repo-tab-readme"));
    tabs_->add_tab(QStringLiteral("Code"), QStringLiteral("github-repo-tab-code"));
    tabs_->add_tab(QStringLiteral("Pull Requests"), QStringLiteral("github-repo-tab-pulls"));
    tabs_->add_tab(QStringLiteral("Issues"), QStringLiteral("github-repo-tab-issues"));
    // A click just tells the model. The bar's selection is set from the model in sync, so the two
    // cannot drift apart when the tab changes by key or command.
    connect(tabs_, &kit::TabBar::tab_clicked, this, [this](int index) { page_.select_tab(tab_from_index(index)); });
    column->addWidget(tabs_);
    return header;
}

// Takes an index in tab bar order, 0 for Overview to 4 for Issues; the stack gives null for an
// index it does not hold.
QWidget* GithubRepoPageWidget::tab_widget(int index) const { return body_->widget(index); }

void GithubRepoPageWidget::keyPressEvent(QKeyEvent* event) {
    // Stays null on the Code, Pull Requests and Issues tabs, whose keys go straight to the base
    // class.
    QAbstractScrollArea* area = nullptr;
    if (page_.active_tab() == RepoPageTab::Overview) area = overview_->scroll_area();
    if (page_.active_tab() == RepoPageTab::Readme) area = readme_->scroll_area();
    // The event is accepted when the key did scroll. Otherwise the base class gets it, which
    // leaves it to the parent widget.
    if (area && area->isVisible() && kit::scroll_by_key(*area, *event)) return event->accept();
    QWidget::keyPressEvent(event);
}

void GithubRepoPageWidget::sync() {
    title_->setText(fw::to_qstring(page_.title()));
    // The enumerator's value is used directly as the index, so reordering RepoPageTab means
    // reordering the tabs and the stack as well.
    const int active = static_cast<int>(page_.active_tab());
    tabs_->set_selected_index(active);
    // A total not known yet shows no number; one that could not be loaded shows "!", and the
    // tooltip says why.
    const auto show_count = [](kit::Button* tab, std::optional<std::uint64_t> count,
                               const std::optional<FailureText>& failure) {
        // A known total wins over a failure: with a count of 12 and a later error the tab still
        // shows 12 and has no tooltip. A known total of 0 shows "0", not an empty tag.
        const bool failed = failure && !count;
        tab->set_trailing_tag(failed  ? QStringLiteral("!")
                              : count ? QString::number(*count)
                                      : QString());
        tab->set_tooltip(failed ? fw::to_qstring(failure->text) : QString());
    };
    show_count(tabs_->tab(3), page_.lists().pull_request_count(), page_.lists().pull_requests_error());
    show_count(tabs_->tab(4), page_.lists().issue_count(), page_.lists().issues_error());
    body_->setCurrentIndex(active);
    // Only the tab on show is refreshed, which saves work on the hidden ones. The two list tabs
    // fall to the default, as nothing is synced for them here.
    switch (page_.active_tab()) {
    case RepoPageTab::Overview:
        overview_->sync();
        break;
    case RepoPageTab::Readme:
        readme_->sync();
        break;
    case RepoPageTab::Code:
        code_->sync();
        break;
    default:
        break;
    }
}

// Returns null when the widget is not under a root. Commands are listed as they stand at this
// moment, so a later change of sign-in does not alter an open palette.
ui::CommandPalette* GithubRepoPageWidget::show_command_palette() {
    auto* root = kit::Root::of(this);
    if (!root) return nullptr;
    ui::CommandPaletteOptions options;
    options.commands = page_.palette_commands();
    options.on_command = std::make_shared<ui::PaletteOnCommand>(
        [page = QPointer<GithubRepoPage>(&page_),
         open_feedback = feedback_dialog::opener(*root, page_.stores())](
            ui::GitPageCommand command) -> ui::PaletteAnswer {
            // The palette may still be open after the page has gone; the guarded pointer is then
            // null and the palette gets this text as its answer.
            if (!page) return QStringLiteral("Command not available.");
            return page->run_palette_command(command, open_feedback);
        });
    return ui::open_command_palette(*root, std::move(options));
}

ui::SearchFilePalette* GithubRepoPageWidget::show_file_search() {
    auto* root = kit::Root::of(this);
    auto entries = page_.file_search_entries();
    // There are no entries when another tab than Code is active or the file tree is empty, and
    // then no search opens.
    if (!root || !entries) return nullptr;
    // The text takes the keyboard once the palette has closed.
    const auto focus_editor = [view = QPointer<GithubRepoPageWidget>(this)] {
        // The widget can be destroyed between this call and the next frame, so the pointer is
        // tested again inside.
        fw::executor().post_next_frame(view, [view] {
            if (view) view->code()->file_view()->focus_editor();
        });
    };
    return ui::open_file_search(
        *root, std::move(*entries), true,
        [page = QPointer<GithubRepoPage>(&page_), focus_editor](const QString& path, std::uint8_t) {
            // The keyboard moves to the editor just when the file did open; after a failure it is
            // left where it is.
            if (page && page->open_file_path(fw::to_std(path))) focus_editor();
        },
        [page = QPointer<GithubRepoPage>(&page_), focus_editor](const QString& text) {
            // A typed text can also be a GitHub address or a path the tree does not list.
            // open_typed_path handles those itself and returns false, so the editor does not take
            // the keyboard.
            if (page && page->open_typed_path(fw::to_std(text))) focus_editor();
        });
}

} // namespace nubex::workspace::github_repo_page
