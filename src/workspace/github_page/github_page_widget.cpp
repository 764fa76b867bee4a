/*
 * Puts a page model on screen and keeps the widgets in step with it. The constructor builds two
 * faces in a stack, a sign-in card and a home view. From then on state flows one way: the page
 * changes, sync() reads it and updates the widgets. User actions go the other way, as calls on the
 * page or as dialogs. build_home() must have set the member pointers before the first sync() uses
 * them.
 */
#include "workspace/github_page/github_page_widget.h"

#include <algorithm>

#include <chrono>

#include <QApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/executor.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/root.h"
#include "kit/tab_bar.h"
#include "kit/tag.h"
#include "kit/theme.h"
#include "ui/status.h"
#include "ui/command_palette.h"
#include "ui/variable_list.h"
#include "workspace/feedback_dialog/feedback_dialog.h"
#include "workspace/github_page/github_page.h"
#include "workspace/github_page/manage_tabs_view.h"
#include "workspace/github_page/tab_dialog_widget.h"
#include "workspace/services/failure_view.h"
#include "workspace/services/page_commands.h"

namespace nubex::workspace::github_page {

namespace {

// Made hidden and without text, because no count is known yet; show_count() fills it in at the
// first signed-in sync.
kit::Tag* count_tag(const char* id, QWidget* parent) {
    auto* tag = new kit::Tag(QString(), parent);
    tag->setObjectName(QString::fromLatin1(id));
    tag->set_small(true);
    tag->hide();
    return tag;
}

// Zero hides the tag, so an empty list has no number beside its title. The text is set either way,
// so a hidden tag keeps no old number.
void show_count(kit::Tag* tag, std::uint64_t count) {
    tag->setVisible(count > 0);
    tag->set_text(QString::number(count));
}

// A section header: icon and title at the start, the count tag at the end.
QHBoxLayout* section_header(const QString& icon_path, const QString& title, const char* title_id,
                            QWidget* parent) {
    const auto& theme = kit::theme();
    auto* row = new QHBoxLayout();
    row->setSpacing(theme.rem_px(0.5));
    auto* icon = new kit::Icon(icon_path, parent);
    icon->set_icon_size(theme.rem_px(1));
    row->addWidget(icon);
    auto* label = new kit::Label(title, parent);
    label->setObjectName(QString::fromLatin1(title_id));
    label->set_bold(true);
    row->addWidget(label);
    return row;
}

} // namespace

// The page is held by reference and not owned, so it has to outlive the calls made into it. The
// order counts: faces and home first, then the connections, then the first sync().
GithubPageWidget::GithubPageWidget(GithubPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("github-page"));
    setFocusPolicy(Qt::StrongFocus);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    faces_ = new QStackedWidget(this);
    root->addWidget(faces_);
    sign_in_ = make_sign_in_card(page_, faces_);
    faces_->addWidget(sign_in_);
    home_ = new QWidget(faces_);
    home_->setObjectName(QStringLiteral("github-home"));
    build_home(home_);
    faces_->addWidget(home_);

    fw::on_action<ShowCommandPalette>(this, [this] { show_command_palette(); });
    // Connected after build_home(), because sync() and sync_counts() write to the labels and tags
    // made there.
    connect(&page_, &GithubPage::changed, this, &GithubPageWidget::sync);
    // The counts follow the lists' searches with every keystroke.
    connect(&page_.notification_list(), &fw::Model::changed, this, &GithubPageWidget::sync_counts);
    connect(&page_.repository_list(), &fw::Model::changed, this, &GithubPageWidget::sync_counts);
    connect(&page_, &GithubPage::signed_out, this, [this] {
        // Dialogs of the account that left close with it.
        for (const auto& dialog : dialogs_)
            if (dialog) dialog->close_dialog();
        // The closed handlers from open_dialog_tracked() post work and leave this vector alone, so
        // closing a dialog does not disturb the loop above.
        dialogs_.clear();
    });
    // The greeting, the date and the relative times follow the clock.
    clock_ = new QTimer(this);
    // 60,000 ms is one minute, so the texts may lag the clock by up to that long.
    clock_->setInterval(60'000);
    connect(clock_, &QTimer::timeout, this, [this] {
        sync();
        // sync() writes no list rows, so the three lists are asked to repaint on their own.
        pull_requests_->list_view()->viewport()->update();
        notifications_->list_view()->viewport()->update();
        repositories_->list_view()->viewport()->update();
    });
    clock_->start();
    sync();
}

void GithubPageWidget::build_home(QWidget* home) {
    const auto& theme = kit::theme();
    auto* body = new QVBoxLayout(home);
    const int pad = theme.rem_px(1);
    body->setContentsMargins(pad, pad, pad, pad);
    body->setSpacing(theme.rem_px(1.25));

    auto* header = new QVBoxLayout();
    header->setSpacing(theme.rem_px(0.125));
    greeting_ = new kit::Label(QString(), home);
    greeting_->setObjectName(QStringLiteral("github-home-greeting"));
    greeting_->set_bold(true);
    // A long name is cut rather than widening the page.
    greeting_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(greeting_);
    date_ = new kit::Label(QString(), home);
    date_->setObjectName(QStringLiteral("github-home-date"));
    date_->set_text_size_rem(0.75);
    date_->set_color_role(&kit::ThemeColors::muted_foreground);
    header->addWidget(date_);
    body->addLayout(header);

    auto* main_row = new QHBoxLayout();
    main_row->setSpacing(theme.rem_px(2.5));

    // Left: the saved tabs and the pull-request list, or the manage view.
    auto* left = new QVBoxLayout();
    left->setSpacing(theme.rem_px(0.5));
    tabs_ = new kit::TabBar(home);
    tabs_->setObjectName(QStringLiteral("github-home-pr-tabs"));
    // The QPointer makes a click do nothing once the page is gone. A negative index is dropped,
    // because cast to std::size_t it would become a huge number. No upper limit is checked, since
    // the bar holds one tab more than the saved ones.
    connect(tabs_, &kit::TabBar::tab_clicked, this, [page = QPointer<GithubPage>(&page_)](int index) {
        if (page && index >= 0) page->select_pull_request_tab(static_cast<std::size_t>(index));
    });
    left->addWidget(tabs_);
    content_ = new QStackedWidget(home);
    list_area_ = new QWidget(content_);
    auto* list_column = new QVBoxLayout(list_area_);
    list_column->setContentsMargins(0, 0, 0, 0);
    list_column->setSpacing(theme.rem_px(0.5));
    pull_requests_error_ = new FailureView(QStringLiteral("github-home-pull-requests-error"), list_area_);
    list_column->addWidget(pull_requests_error_);
    pull_requests_ = new ui::VariableList(&page_.pull_request_list(), list_area_);
    pull_requests_->setObjectName(QStringLiteral("github-home-pull-request-list"));
    list_column->addWidget(pull_requests_, 1);
    content_->addWidget(list_area_);
    manage_ = new ManageTabsView(page_, content_);
    content_->addWidget(manage_);
    // The card index is the number of tabs at the time the dialog opens. With three saved tabs it
    // is 3: a tab added at the end becomes card 3, and if none was added, focus_card() lowers it
    // to 2, the last card.
    connect(manage_, &ManageTabsView::add_requested, this, [this] {
        if (auto* root = kit::Root::of(this))
            open_dialog_tracked(open_tab_dialog(*root, page_, std::nullopt), page_.pull_request_tabs().size());
    });
    // The index is looked up by id at the time of the request, so it is the tab's place in the
    // page's present list.
    connect(manage_, &ManageTabsView::edit_requested, this, [this](const GithubHomePullRequestTab& tab) {
        if (auto* root = kit::Root::of(this))
            open_dialog_tracked(open_tab_dialog(*root, page_, tab), saved_tab_index(tab.id));
    });
    // After a deletion this index belongs to the card that moved up. Deleting card 1 of three puts
    // the focus on the new card 1; deleting card 2, the last, makes focus_card() fall back to card
    // 1.
    connect(manage_, &ManageTabsView::delete_requested, this, [this](const GithubHomePullRequestTab& tab) {
        if (auto* root = kit::Root::of(this))
            open_dialog_tracked(confirm_delete_pull_request_tab(*root, page_, tab), saved_tab_index(tab.id));
    });
    left->addWidget(content_, 1);
    main_row->addLayout(left, 1);

    // Right: notifications above "My Repositories", sharing the height equally whatever their
    // contents ask for. Its width follows the page's (`fit_columns`).
    auto* right_box = new QWidget(home);
    right_box->setObjectName(QStringLiteral("github-home-right-column"));
    right_box_ = right_box;
    main_row_ = main_row;
    auto* right = new QVBoxLayout(right_box);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(theme.rem_px(1.5));
    auto section = [&](const char* id) {
        auto* box = new QWidget(right_box);
        box->setObjectName(QString::fromLatin1(id));
        // Ignored makes the layout disregard the size hint. With the equal stretch below, a long
        // list cannot take height from the other section.
        box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme.rem_px(0.5));
        right->addWidget(box, 1);
        return column;
    };

    auto* notes = section("github-home-notifications-section");
    auto* notes_header = section_header(QStringLiteral("icons/bell.svg"), QStringLiteral("Notifications"),
                                        "github-home-notifications-title", right_box);
    // The unread count: a filled pill in the danger colour, the smallest step.
    unread_badge_ = new ui::StatusTag(kit::theme().danger_text(), QString(), right_box);
    unread_badge_->setObjectName(QStringLiteral("github-home-unread-badge"));
    unread_badge_->set_color_role(&kit::Theme::danger_text);
    unread_badge_->set_size(ui::StatusTagSize::XSmall);
    unread_badge_->hide();
    notes_header->addWidget(unread_badge_);
    notes_header->addStretch(1);
    notification_count_ = count_tag("github-home-notification-count", right_box);
    notes_header->addWidget(notification_count_);
    notes->addLayout(notes_header);
    notifications_error_ = new FailureView(QStringLiteral("github-home-notifications-error"), right_box);
    notes->addWidget(notifications_error_);
    notifications_ = new ui::VariableList(&page_.notification_list(), right_box);
    notifications_->setObjectName(QStringLiteral("github-home-notification-list"));
    notes->addWidget(notifications_, 1);

    auto* repos = section("github-home-repositories-section");
    auto* repos_header = section_header(QStringLiteral("icons/folder.svg"), QStringLiteral("My Repositories"),
                                        "github-home-repositories-title", right_box);
    repos_header->addStretch(1);
    repository_count_ = count_tag("github-home-repository-count", right_box);
    repos_header->addWidget(repository_count_);
    repos->addLayout(repos_header);
    repositories_error_ = new FailureView(QStringLiteral("github-home-repositories-error"), right_box);
    repos->addWidget(repositories_error_);
    repositories_ = new ui::VariableList(&page_.repository_list(), right_box);
    repositories_->setObjectName(QStringLiteral("github-home-repository-list"));
    repos->addWidget(repositories_, 1);
    main_row->addWidget(right_box);
    // Needs right_box_ and main_row_, set above. The widget may not have its final width yet, so
    // resizeEvent() repeats the calculation.
    fit_columns();

    body->addLayout(main_row, 1);
}

void GithubPageWidget::fit_columns() {
    // The pull requests keep room for their titles: the right column gives way first, down to
    // its minimum; past that both shrink together.
    const auto& theme = kit::theme();
    // Takes off the body's two side margins and the gap between the columns. The 1 rem repeats the
    // margin set in build_home(), so the two must change together. With a rem of 16 px and a width
    // of 1200, row is 1200 - 32 - 40 = 1128.
    const int row = width() - 2 * theme.rem_px(1) - main_row_->spacing();
    // In the same example the left column's 35 rem are 560 px, which leaves 568 for the right one.
    // At a width of 1400 the rest is 768, cut to 600; at 900 it is 268, raised to the minimum of
    // 320, and the left column gets 508.
    const int right = std::clamp(row - theme.rem_px(LEFT_COLUMN_COMFORT_REM), theme.rem_px(RIGHT_COLUMN_MIN_REM),
                                 RIGHT_COLUMN_PX);
    // The minimum is compared too, because the box can happen to have the right width without
    // being fixed to it.
    if (right_box_->width() != right || right_box_->minimumWidth() != right) right_box_->setFixedWidth(right);
}

void GithubPageWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit_columns();
}

void GithubPageWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A hidden page leaves its pending focus request untaken, so this sync() is where a request
    // made before the page was shown is carried out.
    sync();
}

// Rebuilds the bar only when the tabs' ids, names or order changed; the count tags and the
// selection are set on each call.
void GithubPageWidget::sync_tabs() {
    const auto& tabs = page_.pull_request_tabs();
    std::vector<std::string> names;
    names.reserve(tabs.size());
    // One key for each tab, such as "t1", a line break and "Mine". The line break keeps id "ab"
    // with name "c" apart from id "a" with name "bc".
    for (const auto& entry : tabs) names.push_back(entry.tab.id + '\n' + entry.tab.name);
    // The count test matters on a first run without saved tabs: both key lists are empty and
    // equal, but the bar has 0 tabs and needs 1, the pinned one.
    if (names != tab_names_ || tabs_->count() != static_cast<int>(tabs.size()) + 1) {
        tabs_->clear();
        for (std::size_t i = 0; i < tabs.size(); ++i)
            tabs_->add_tab(fw::to_qstring(tabs[i].tab.name),
                           QStringLiteral("github-home-pr-tab-%1").arg(i));
        // Always in reach, however many tabs scroll before it.
        tabs_->add_pinned_tab(QStringLiteral("Manage tabs"), QStringLiteral("github-home-manage-tabs-tab"),
                              QStringLiteral("icons/settings-2.svg"));
        tab_names_ = std::move(names);
    }
    // A count not known yet (the tab was never fetched, or was edited since) shows no tag
    // rather than a 0 the list would contradict once it is opened.
    for (std::size_t i = 0; i < tabs.size(); ++i)
        tabs_->tab(static_cast<int>(i))
            ->set_trailing_tag(tabs[i].counted ? QString::number(tabs[i].rows.size()) : QString());
    tabs_->set_selected_index(static_cast<int>(page_.selected_tab_index()));
}

// Runs from the constructor, the page's changes, the clock and showEvent(), so it often finds
// nothing new and must not depend on what set it off.
void GithubPageWidget::sync() {
    const bool signed_in = page_.signed_in();
    faces_->setCurrentWidget(signed_in ? home_ : sign_in_);
    // The pending focus is taken and its result ignored, so it moves nothing while the card shows.
    // The home widgets keep their old content, hidden, until the next signed-in pass.
    if (!signed_in) {
        (void)page_.take_pending_focus();
        const QString reason = fw::to_qstring(page_.signed_out_reason());
        // Found by object name, so the card from make_sign_in_card() must contain a kit::Label
        // with exactly this name.
        auto* line = sign_in_->findChild<kit::Label*>(QStringLiteral("github-access-reason"));
        line->setText(reason);
        line->setVisible(!reason.isEmpty());
        return;
    }
    // One reading of the clock serves both lines, so they cannot fall on different sides of
    // midnight.
    const auto now = std::chrono::system_clock::now();
    const auto user = page_.user();
    // Without a user the function gets a null pointer; otherwise the pointer leads into the local
    // value above and holds only for this call.
    greeting_->setText(fw::to_qstring(greeting_line(now, user ? &*user : nullptr)));
    date_->setText(fw::to_qstring(date_line(now)));

    sync_tabs();
    const bool manage = page_.manage_view_shown();
    content_->setCurrentWidget(manage ? static_cast<QWidget*>(manage_) : list_area_);
    // The manage view connects to no page signal itself, so this call is what refreshes its cards.
    // The rebuild is skipped while another tab is shown.
    if (manage) manage_->sync();
    pull_requests_error_->set_failure(page_.pull_requests_error());

    sync_counts();
    notifications_error_->set_failure(page_.notifications_error());
    repositories_error_->set_failure(page_.repositories_error());

    // The pull-request search takes the focus once the page is on screen.
    if (isVisible() && page_.take_pending_focus()) {
        // The sign-in is tested again, because the account may have left before the next frame.
        // Visibility is tested before the request is taken, so a hidden page keeps it for a later
        // sync().
        fw::executor().post_next_frame(this, [this] {
            if (page_.signed_in()) page_.pull_request_list().focus();
        });
    }
}

// Also connected straight to two of the lists, so a keystroke in their search updates these
// numbers without a full sync().
void GithubPageWidget::sync_counts() {
    unread_badge_->setVisible(page_.unread_count() > 0);
    unread_badge_->set_text(QString::number(page_.unread_count()));
    show_count(notification_count_, page_.notification_row_count());
    show_count(repository_count_, page_.repository_row_count());
}

// Gives the number of tabs when the id is not found. For ids a, b and c it returns 1 for b and 3
// for x; focus_card() accepts the 3 and uses the last card.
std::size_t GithubPageWidget::saved_tab_index(const std::string& id) const {
    const auto& tabs = page_.pull_request_tabs();
    std::size_t i = 0;
    while (i < tabs.size() && tabs[i].tab.id != id) ++i;
    return i;
}

void GithubPageWidget::open_dialog_tracked(QPointer<kit::Dialog> dialog, std::size_t card) {
    // Entries of dialogs that are gone are dropped whenever another is opened, so the vector does
    // not pile up. It holds weak pointers and keeps no dialog alive.
    std::erase_if(dialogs_, [](const QPointer<kit::Dialog>& d) { return d.isNull(); });
    if (!dialog) return;
    // The manage view rebuilt its cards while the dialog was open: the button that opened it is
    // gone, and the focus goes back to the card in its place rather than leaving the view.
    connect(dialog, &kit::Dialog::closed, this, [this, card] {
        // After the change the dialog made has reached the view.
        fw::executor().post(this, [this, card] {
            // By now another tab may be selected or the sign-in card may be showing; then the
            // focus stays where it is.
            if (!page_.manage_view_shown() || !manage_->isVisible()) return;
            const QWidget* focus = QApplication::focusWidget();
            if (focus && manage_->isAncestorOf(focus)) return;
            manage_->focus_card(card);
        });
    });
    dialogs_.push_back(std::move(dialog));
}

// Returns null when the widget is inside no kit::Root, because the palette then has nothing to
// open over.
ui::CommandPalette* GithubPageWidget::show_command_palette() {
    auto* root = kit::Root::of(this);
    if (!root) return nullptr;
    ui::CommandPaletteOptions options;
    options.commands = page_.palette_commands();
    // The palette may still be open when the page is gone, so the callback holds the page weakly
    // and answers with a message in that case. The feedback opener is made now, while the root and
    // the page's stores are at hand.
    options.on_command = std::make_shared<ui::PaletteOnCommand>(
        [page = QPointer<GithubPage>(&page_),
         open_feedback = feedback_dialog::opener(*root, page_.stores())](
            ui::GitPageCommand command) -> ui::PaletteAnswer {
            if (!page) return QStringLiteral("Command not available.");
            return page->handle_command(command, open_feedback);
        });
    return ui::open_command_palette(*root, std::move(options));
}

} // namespace nubex::workspace::github_page
