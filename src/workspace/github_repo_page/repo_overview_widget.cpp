/*
 * Shows the overview of one repository, drawn from the details the page holds. Control enters
 * through sync, which chooses between a centred message and the scrolled content and calls rebuild
 * only when its key of details serial and theme has moved. A rebuild makes a fresh widget tree,
 * while sync_star only refreshes the star, its count and its error in the tree that is already
 * there. The builders and sync_star dereference page_.details() without a check, so they may run
 * only from the last branch of sync. Sizes and several colours are resolved while building, so a
 * theme change has to replace the tree.
 */
#include "workspace/github_repo_page/repo_overview_widget.h"

#include <chrono>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "api/github_shared.h"
#include "core/relative_time.h"
#include "core/utf8.h"
#include "framework/platform.h"
#include "framework/strings.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/flow_layout.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/scroll_area.h"
#include "kit/theme.h"
#include "ui/commit_row.h"
#include "ui/compact_count.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/repo_page_parts.h"
#include "workspace/github_repo_page/repo_page_rules.h"
#include "workspace/services/back_stop_scroll.h"
#include "workspace/services/failure_view.h"

namespace nubex::workspace::github_repo_page {

namespace {

// The widest column is exactly its two parts and the gap between them: 280 for the side, 40 for
// the spacing set in rebuild and 580 for the main part make 900. A change to one of these needs
// the others to follow.
constexpr int MAX_WIDTH = 900;
constexpr int SIDE_WIDTH = 280;
constexpr int MAIN_WIDTH = 580;
// Contributors beyond this number are not drawn as avatars but counted in the "+N" label.
constexpr std::size_t MAX_CONTRIBUTORS = 12;

// The API colour and the kit colour are separate types with the same four parts. The braces fill
// the target by position, so the order h, s, l, a matters.
kit::Hsla to_kit(const api::github_shared::Hsla& c) { return {c.h, c.s, c.l, c.a}; }

// Muted text gets its colour as a role, a pointer to a ThemeColors member, not as a resolved
// value. The parent may be null when the label is handed to fact_row, which adopts it.
kit::Label* text(const QString& content, double rem, QWidget* parent, bool muted = false) {
    auto* label = new kit::Label(content, parent);
    label->set_text_size_rem(rem);
    if (muted) label->set_color_role(&kit::ThemeColors::muted_foreground);
    return label;
}

// Starts from the font the label already has and changes only its weight, so the other font
// settings stay as text() left them.
kit::Label* section_title(const QString& title, QWidget* parent) {
    auto* label = text(title, 0.875, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// The language bar: one segment per share, its width the share of the bar (not normalised).
class LanguageBar final : public QWidget {
public:
    // The bar keeps its own copy of the shares, because painting happens long after the local
    // vector in build_side is gone.
    LanguageBar(std::vector<LanguageShare> shares, QWidget* parent) : QWidget(parent), shares_(std::move(shares)) {
        setObjectName(QStringLiteral("repo-language-bar"));
        setFixedHeight(8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kit::theme().radius(), kit::theme().radius());
        // Clipping to the rounded outline lets the segments be plain rectangles: whichever of them
        // touches an end of the bar gets its round corners from the clip.
        painter.setClipPath(clip);
        qreal x = 0;
        for (const auto& share : shares_) {
            // Percentages run from 0 to 100. On a bar 280 px wide a share of 62.5 gives 175 px,
            // and the next segment starts at x = 175. Widths stay fractional, so rounding errors
            // do not add up along the bar. Shares that sum to less than 100 leave the right end
            // unpainted.
            const qreal w = width() * (static_cast<float>(share.percentage) / 100.0f);
            const kit::Hsla color = share.color ? to_kit(*share.color) : kit::theme().colors().muted_foreground;
            painter.fillRect(QRectF(x, 0, w, height()), color.to_qcolor());
            x += w;
        }
    }

private:
    std::vector<LanguageShare> shares_;
};

// The colour dot in front of a language name. A radius of 4 on an 8 px square makes it a full
// circle. Its colour is fixed at construction, so a new theme reaches it only through a rebuild.
class Swatch final : public QWidget {
public:
    Swatch(kit::Hsla color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_.to_qcolor());
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }

private:
    kit::Hsla color_;
};

// Installs the layout on the widget and clears the margins that Qt would otherwise take from the
// style. Callers that want padding, such as the star button, set their margins afterwards.
QHBoxLayout* row_layout(QWidget* row, int gap) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    return layout;
}

QVBoxLayout* column_layout(QWidget* column, int gap) {
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    return layout;
}

// A "Repository info" row: the muted label at the start, the value at the end.
QWidget* fact_row(const QString& label, QWidget* value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = row_layout(row, kit::theme().rem_px(0.5));
    layout->addWidget(text(label, 0.875, row, true));
    layout->addStretch(1);
    // The value may arrive without a parent, as the labels from build_side do; from here on the
    // row owns it and deletes it.
    value->setParent(row);
    layout->addWidget(value);
    return row;
}

} // namespace

// Both states, the message and the scroll area, are made once and stay in the stack for the
// widget's life; only the content inside the scroll area is replaced. The closing sync picks the
// first state, so the widget is right even if the page already has its details.
RepoOverviewWidget::RepoOverviewWidget(GithubRepoPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("github-repo-overview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    states_ = new QStackedWidget(this);
    layout->addWidget(states_);
    message_ = new CentredMessage(QStringLiteral("github-repo-overview-message"), false, states_);
    states_->addWidget(message_);
    scroll_ = new kit::ScrollArea(states_);
    scroll_->setObjectName(QStringLiteral("github-repo-overview-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    states_->addWidget(scroll_);
    // The route is computed by a callback and not stored, because the page can move to another
    // repository while this widget lives. Without an owner there is no route to name, and the
    // callback returns an empty string.
    back_stop_ = new BackStopScroll(page_.stores(), *scroll_, "repo-overview", [this] {
        if (page_.owner().empty()) return std::string();
        return route_for_tab(page_.owner(), page_.repo(), RepoPageTab::Overview);
    });
    connect(&kit::theme(), &kit::Theme::changed, this, [this] {
        // A key made by sync contains a slash and so is never empty; clearing the stored one
        // forces a rebuild even when the new theme is as dark or light as the old. If a message is
        // on show, the rebuild waits until details are shown again.
        built_for_.clear();
        sync();
    });
    sync();
}

// The order of the branches decides what wins. Loading is announced only when there are no details
// yet, so a reload leaves the present content readable. An error comes next and hides even details
// that are still held. Only then does a missing repository get its own message.
void RepoOverviewWidget::sync() {
    const auto& details = page_.details();
    if (!details && page_.details_loading()) {
        message_->set_text(QStringLiteral("Loading repository details..."));
    } else if (page_.details_error()) {
        message_->set_failure(*page_.details_error());
    } else if (!details) {
        message_->set_text(QStringLiteral("No repository selected"));
    } else {
        // With a details serial of 7 the key is "7/1" on a dark theme and "7/0" on a light one.
        // Calls to sync that change neither keep the widget tree.
        const std::string key = std::to_string(page_.details_serial()) + "/" + std::to_string(kit::theme().is_dark());
        if (key != built_for_) {
            built_for_ = key;
            rebuild();
        }
        // Runs on every sync that shows content, not only after a rebuild, so the star follows the
        // page without new widgets. It has to come after rebuild, because it writes into widgets
        // that build_header creates.
        sync_star();
        states_->setCurrentWidget(scroll_);
        return;
    }
    states_->setCurrentWidget(message_);
}

// Builds the whole tree off screen and puts it into the scroll area in one go at the end. The
// details must be present, since each builder reads them directly.
void RepoOverviewWidget::rebuild() {
    const auto& theme = kit::theme();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("github-repo-overview-content"));
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(theme.rem_px(1), theme.rem_px(1.5), theme.rem_px(1), theme.rem_px(1.5));
    auto* column = new QWidget(content);
    column->setMaximumWidth(MAX_WIDTH);
    auto* layout = column_layout(column, theme.rem_px(1));
    layout->addWidget(build_header(column));
    auto* sections = new QWidget(column);
    auto* sections_layout = row_layout(sections, 40);
    sections_layout->setAlignment(Qt::AlignTop);
    sections_layout->addWidget(build_side(sections), 0, Qt::AlignTop);
    sections_layout->addWidget(build_recent(sections), 1, Qt::AlignTop);
    layout->addWidget(sections);
    layout->addStretch(1);
    outer->addStretch(1);
    // The weight of 100 against 1 on either side gives the column nearly all the width until it
    // reaches MAX_WIDTH; beyond that the two outer stretches share the rest and keep it centred.
    outer->addWidget(column, 100);
    outer->addStretch(1);
    // The old content goes with its widgets; the scroll area takes the new one.
    back_stop_->content_replaced();
    // QScrollArea deletes its previous widget here, and the old star icon, count and error view go
    // with it. That leaves nothing dangling, because build_header has already pointed the members
    // at the new ones.
    scroll_->setWidget(content);
    content_ = content;
}

// Besides laying out the header, this sets star_icon_, star_count_ and star_error_. They are left
// without their real state here, and sync_star fills them in right after the rebuild.
QWidget* RepoOverviewWidget::build_header(QWidget* parent) {
    const auto& theme = kit::theme();
    const auto& details = *page_.details();
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("repo-overview-header"));
    auto* layout = column_layout(header, theme.rem_px(1));
    layout->setContentsMargins(0, 0, 0, theme.rem_px(1));

    auto* top = new QWidget(header);
    auto* top_layout = row_layout(top, theme.rem_px(0.75));
    auto* avatar = new kit::Avatar(top);
    avatar->setObjectName(QStringLiteral("repo-owner-avatar"));
    avatar->set_name(fw::to_qstring(details.owner.login));
    if (details.owner.avatar_url) avatar->set_url(fw::to_qstring(*details.owner.avatar_url));
    top_layout->addWidget(avatar);
    auto* name = text(fw::to_qstring(details.full_name), 1.125, top);
    name->setObjectName(QStringLiteral("repo-full-name"));
    QFont font = name->font();
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    top_layout->addWidget(name);
    top_layout->addStretch(1);

    auto* star = new ClickableRow(QStringLiteral("repo-toggle-star"), top);
    auto* star_layout = row_layout(star, theme.rem_px(0.25));
    star_layout->setContentsMargins(theme.rem_px(0.5), theme.rem_px(0.25), theme.rem_px(0.5), theme.rem_px(0.25));
    star_icon_ = new kit::Icon(QStringLiteral("icons/star.svg"), star);
    star_icon_->set_icon_size(theme.rem_px(0.875));
    star_layout->addWidget(star_icon_);
    star_count_ = text(QString(), 0.75, star);
    star_count_->setObjectName(QStringLiteral("repo-star-count"));
    star_layout->addWidget(star_count_);
    // The click goes straight to the page, which owns the star's state; the widgets here change
    // only when sync_star reads that state back.
    connect(star, &ClickableRow::clicked, &page_, &GithubRepoPage::toggle_star);
    top_layout->addWidget(star);
    auto* forks = text(QStringLiteral("Forks ") + fw::to_qstring(ui::format_compact_count(details.forks_count)), 0.75, top);
    forks->setObjectName(QStringLiteral("repo-forks"));
    top_layout->addWidget(forks);
    auto* watchers = text(QStringLiteral("Watchers ") + fw::to_qstring(ui::format_compact_count(details.subscribers_count)),
                          0.75, top);
    watchers->setObjectName(QStringLiteral("repo-watchers"));
    top_layout->addWidget(watchers);
    layout->addWidget(top);

    // A description of nothing but whitespace counts as missing. The trimmed text serves only for
    // this test; the label gets the description as it was written.
    const bool described = details.description && !utf8::trim_whitespace(*details.description).empty();
    auto* description = text(described ? fw::to_qstring(*details.description) : QStringLiteral("No description provided."),
                             0.875, header, true);
    description->setObjectName(QStringLiteral("repo-description"));
    description->setWordWrap(true);
    layout->addWidget(description);
    star_error_ = new FailureView(QStringLiteral("repo-star-error"), header);
    star_error_->set_text_size_rem(0.75);
    layout->addWidget(star_error_);

    // The header's bottom border.
    auto* border = new QWidget(header);
    border->setFixedHeight(1);
    border->setObjectName(QStringLiteral("repo-overview-header-border"));
    paint_with_theme(border, &kit::ThemeColors::border);
    layout->addWidget(border);
    return header;
}

// Copies the star's state from the page into the header that is on show. It needs details and a
// header that has been built, which sync guarantees by calling it last.
void RepoOverviewWidget::sync_star() {
    const auto& details = *page_.details();
    const auto& theme = kit::theme();
    star_icon_->set_path(details.viewer_has_starred ? QStringLiteral("icons/star-filled.svg")
                                                    : QStringLiteral("icons/star.svg"));
    // The filled star has its own yellow for each theme, lighter on dark (0.62) than on light
    // (0.42), while the empty star uses the muted colour of the theme.
    if (details.viewer_has_starred)
        star_icon_->set_color(theme.is_dark() ? kit::hsla(0.13333334f, 0.9f, 0.62f, 1) : kit::hsla(0.12777779f, 0.9f, 0.42f, 1));
    else
        star_icon_->set_color(theme.colors().muted_foreground);
    star_count_->setText(fw::to_qstring(ui::format_compact_count(details.stargazers_count)));
    star_error_->set_failure(page_.star_error());
}

// Stacks the facts, the languages and the contributors in a column of fixed width. The last two
// sections are left out entirely when their lists are empty, so no title stands above nothing.
QWidget* RepoOverviewWidget::build_side(QWidget* parent) {
    const auto& theme = kit::theme();
    const auto& details = *page_.details();
    auto* side = new QWidget(parent);
    side->setObjectName(QStringLiteral("repo-overview-side"));
    side->setFixedWidth(SIDE_WIDTH);
    auto* layout = column_layout(side, theme.rem_px(1));

    // Repository info.
    auto* info = new QWidget(side);
    auto* info_layout = column_layout(info, theme.rem_px(0.5));
    info_layout->addWidget(section_title(QStringLiteral("Repository info"), info));
    auto* facts = new QWidget(info);
    auto* facts_layout = column_layout(facts, theme.rem_px(0.25));
    // The age of the last push is worked out once per build and stays as it is until the next
    // rebuild.
    const auto now = std::chrono::system_clock::now();
    const QString pushed = details.pushed_at ? fw::to_qstring(relative_time::format_relative_time(*details.pushed_at, now))
                                             : QStringLiteral("Unknown");
    facts_layout->addWidget(fact_row(QStringLiteral("Last push"), text(pushed, 0.875, nullptr), facts));
    facts_layout->addWidget(
        fact_row(QStringLiteral("Size"), text(fw::to_qstring(format_repository_size(details.size)), 0.875, nullptr), facts));
    if (details.license)
        facts_layout->addWidget(
            fact_row(QStringLiteral("License"), text(fw::to_qstring(details.license->name), 0.875, nullptr), facts));
    // An empty or blank homepage drops the row, whereas a missing push date still gets its row
    // with "Unknown".
    if (details.homepage && !utf8::trim_whitespace(*details.homepage).empty()) {
        auto* link = new ClickableRow(QStringLiteral("repo-info-homepage-link"));
        link->set_hover_background(false);
        auto* link_layout = row_layout(link, 0);
        auto* link_text = text(QString(), 0.875, link);
        link_text->set_color(theme.colors().link);
        const QString shown = fw::to_qstring(homepage_display_text(*details.homepage));
        // The text is cut by the label's own font metrics, so this has to follow the text size set
        // above. Anything wider than 160 px ends in an ellipsis, and the tooltip keeps the full
        // text.
        link_text->setText(link_text->fontMetrics().elidedText(shown, Qt::ElideRight, 160));
        link_text->setToolTip(shown);
        link_layout->addWidget(link_text);
        connect(link, &ClickableRow::clicked, &page_, &GithubRepoPage::open_homepage);
        facts_layout->addWidget(fact_row(QStringLiteral("Homepage"), link, facts));
    }
    info_layout->addWidget(facts);
    layout->addWidget(info);

    if (!details.languages.empty()) {
        const auto shares = language_shares(details.languages);
        auto* languages = new QWidget(side);
        languages->setObjectName(QStringLiteral("repo-languages"));
        auto* languages_layout = column_layout(languages, theme.rem_px(0.5));
        languages_layout->addWidget(section_title(QStringLiteral("Languages"), languages));
        languages_layout->addWidget(new LanguageBar(shares, languages));
        for (const auto& share : shares) {
            auto* row = new QWidget(languages);
            auto* row_layout_ = row_layout(row, theme.rem_px(0.375));
            // Falls back to the same muted colour as LanguageBar does, so a language without a
            // colour has a dot that matches its segment.
            row_layout_->addWidget(new Swatch(share.color ? to_kit(*share.color) : theme.colors().muted_foreground, row));
            row_layout_->addWidget(text(fw::to_qstring(share.name), 0.875, row));
            row_layout_->addStretch(1);
            row_layout_->addWidget(text(fw::to_qstring(format_percentage(share.percentage)), 0.75, row));
            languages_layout->addWidget(row);
        }
        layout->addWidget(languages);
    }

    if (!details.contributors.empty()) {
        auto* contributors = new QWidget(side);
        contributors->setObjectName(QStringLiteral("repo-contributors"));
        auto* contributors_layout = column_layout(contributors, theme.rem_px(0.5));
        contributors_layout->addWidget(section_title(QStringLiteral("Contributors"), contributors));
        auto* avatars = new QWidget(contributors);
        // Every avatar but the first is pulled 4 px over the one before.
        auto* flow = new kit::FlowLayout(avatars, -4);
        flow->setContentsMargins(0, 0, 0, 0);
        // Caps the avatars without assuming that the list is long enough: 5 contributors give 5
        // avatars, 30 give 12.
        const std::size_t shown = std::min(details.contributors.size(), MAX_CONTRIBUTORS);
        for (std::size_t i = 0; i < shown; ++i) {
            const auto& person = details.contributors[i];
            auto* avatar = new kit::Avatar(avatars);
            avatar->setObjectName(QStringLiteral("contributor-") + fw::to_qstring(person.login));
            avatar->setToolTip(fw::to_qstring(person.login));
            avatar->set_name(fw::to_qstring(person.login));
            if (!person.avatar_url.empty()) avatar->set_url(fw::to_qstring(person.avatar_url));
            flow->addWidget(avatar);
        }
        // The total can exceed the number of people listed. With 40 contributors and 12 avatars
        // shown the label says "+28". The comparison also keeps the unsigned subtraction from
        // wrapping around.
        if (details.contributors_count > shown) {
            auto* more = text(QStringLiteral("+") + fw::to_qstring(ui::format_compact_count(details.contributors_count - shown)),
                              0.75, avatars, true);
            more->setObjectName(QStringLiteral("repo-contributors-more"));
            // The extra 4 px cancel the overlap of the flow layout, which leaves a real gap of
            // 0.25 rem after the last avatar.
            more->setContentsMargins(theme.rem_px(0.25) + 4, 0, 0, 0);
            flow->addWidget(more);
        }
        contributors_layout->addWidget(avatars);
        layout->addWidget(contributors);
    }
    layout->addStretch(1);
    return side;
}

QWidget* RepoOverviewWidget::build_recent(QWidget* parent) {
    const auto& theme = kit::theme();
    const auto& details = *page_.details();
    auto* main = new QWidget(parent);
    main->setObjectName(QStringLiteral("repo-overview-main"));
    main->setMaximumWidth(MAIN_WIDTH);
    auto* layout = column_layout(main, theme.rem_px(1));
    // Without commits the column stays as an empty widget and has no title, so rebuild can place
    // it beside the side column in either case.
    if (details.recent_commits.empty()) {
        layout->addStretch(1);
        return main;
    }
    layout->addWidget(section_title(QStringLiteral("Recent activity"), main));
    for (std::size_t i = 0; i < details.recent_commits.size(); ++i) {
        const auto& commit = details.recent_commits[i];
        auto* row = new ClickableRow(QStringLiteral("repo-overview-recent-commit-") + QString::number(i), main);
        auto* row_layout_ = row_layout(row, 0);
        const int pad = theme.rem_px(0.5);
        row_layout_->setContentsMargins(pad, pad, pad, pad);
        ui::github_rows::CommitRowData data{commit.sha, commit.message, commit.committed_at, commit.author_login,
                                            commit.author_avatar_url};
        row_layout_->addWidget(ui::github_rows::render_commit_row(
            data,
            [this](const std::string& sha) {
                // Copying a hash does nothing when the page has no platform to offer a clipboard.
                if (page_.platform()) page_.platform()->write_to_clipboard(sha);
            },
            row));
        // The row remembers its position in recent_commits, not the commit. This holds as long as
        // the rows are built anew for each new details serial, which the key in sync takes care
        // of.
        connect(row, &ClickableRow::clicked, this, [this, i] { page_.open_recent_commit(i); });
        layout->addWidget(row);
    }
    layout->addStretch(1);
    return main;
}

} // namespace nubex::workspace::github_repo_page
