// The GitHub home page's face while nobody is signed in: what signing in brings, and the
// button that starts it on the Git page.

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/button.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/pointer_hover.h"
#include "kit/theme.h"
#include "workspace/github_page/github_page.h"
#include "workspace/github_page/github_page_widget.h"

namespace nubex::workspace::github_page {

namespace {

// The strings are plain ASCII literals; the card turns them into QString with `fromLatin1`.
struct Feature {
    const char* icon;
    const char* title;
    const char* description;
};

constexpr Feature FEATURES[] = {
    {"icons/bell.svg", "GitHub notifications in-app",
     "Track unread threads and review work from a desktop inbox without bouncing back to the "
     "browser."},
    {"icons/folder.svg", "Browse repos, pull requests, and issues",
     "Open Overview, Readme, Code, Pull Requests, and Issues from one place inside Nubex."},
    {"icons/git-pull-request-arrow.svg", "Desktop pull request review",
     "Review changed files in inline or split diff mode with markdown and SVG previews plus full "
     "comment actions."},
    {"icons/git-branch.svg", "Branch-to-PR shortcuts",
     "Jump from the Git page to the pull request for the current branch, or open GitHub to create "
     "one when none exists."},
};

// A frame with the theme's border, `radius` pixels round, through theme changes.
QFrame* bordered(const QString& id, int radius, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(id);
    // The selector names the frame's own id, so the border does not spread to frames and labels
    // inside it. Ids must therefore differ between frames that need different styles.
    kit::follow_theme(*frame, [frame, radius] {
        kit::set_style_sheet(
            *frame, QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: %3px; }")
                        .arg(frame->objectName(), kit::theme().colors().border.css(),
                             QString::number(radius)));
    });
    return frame;
}

} // namespace

// Builds a scroll area holding a centred card, which has the sign-in panel on top and the grid of
// features below. The widgets belong to `parent` through Qt's parent chain. Sizes in rem are
// turned into pixels once, here, so the margins and spacings set below stay as computed.
QWidget* make_sign_in_card(GithubPage& page, QWidget* parent) {
    const auto& theme = kit::theme();
    auto* scroll = new QScrollArea(parent);
    kit::rehover_on_scroll(*scroll);
    scroll->setObjectName(QStringLiteral("github-access"));
    // Lets the container follow the width of the viewport; without it the container would keep its
    // own size and the stretches beside the card would have no spare width to share.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* container = new QWidget(scroll);
    auto* outer = new QHBoxLayout(container);
    outer->setContentsMargins(0, theme.rem_px(5), 0, 0);
    outer->addStretch(1);

    auto* card = new QWidget(container);
    card->setObjectName(QStringLiteral("github-access-card"));
    // 900 px wide where the window allows, narrower only when it must be.
    card->setMaximumWidth(900);
    // The cap keeps the minimum from passing the maximum. With a rem of 16 px the minimum is 480;
    // with 32 px, 30 rem would be 960 and the cap makes it 900.
    card->setMinimumWidth(std::min(900, theme.rem_px(30)));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(card);
    const int pad = theme.rem_px(1);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(theme.rem_px(1));

    auto* panel = bordered(QStringLiteral("github-access-panel"), 0, card);
    auto* panel_column = new QVBoxLayout(panel);
    panel_column->setContentsMargins(pad, pad, pad, pad);
    panel_column->setSpacing(theme.rem_px(1));
    auto* row = new QHBoxLayout();
    row->setSpacing(theme.rem_px(0.75));
    const int badge_side = theme.rem_px(3);
    // A radius of half the side turns the square into a circle: a side of 48 px gives 24. The
    // fixed size below keeps the layout from stretching it out of shape.
    auto* badge = bordered(QStringLiteral("github-access-badge"), badge_side / 2, panel);
    badge->setFixedSize(badge_side, badge_side);
    auto* badge_box = new QVBoxLayout(badge);
    badge_box->setContentsMargins(0, 0, 0, 0);
    auto* mark = new kit::Icon(QStringLiteral("icons/github.svg"), badge);
    mark->set_icon_size(theme.rem_px(1.5));
    badge_box->addWidget(mark, 0, Qt::AlignCenter);
    row->addWidget(badge, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout();
    text->setSpacing(theme.rem_px(0.25));
    auto* title = new kit::Label(QStringLiteral("Sign in to bring GitHub work into the app."), panel);
    title->setObjectName(QStringLiteral("github-access-title"));
    title->set_text_size_rem(1.875);
    title->set_bold(true);
    // Wrapping lets the title narrow with the card; as a single line it would force the panel to
    // its full text width.
    title->setWordWrap(true);
    text->addWidget(title);
    auto* body = new kit::Label(
        QStringLiteral("Sign in with GitHub to unlock notifications, repository browsing, pull request "
                       "reviews, issues, and branch-to-PR shortcuts in one place."),
        panel);
    body->set_text_size_rem(0.875);
    body->set_color_role(&kit::ThemeColors::muted_foreground);
    body->setWordWrap(true);
    text->addWidget(body);
    // Why the program ended the last session, when it did (the view fills it in).
    auto* reason = new kit::Label(QString(), panel);
    reason->setObjectName(QStringLiteral("github-access-reason"));
    reason->set_text_size_rem(0.875);
    reason->set_color_role(&kit::Theme::danger_text);
    reason->setWordWrap(true);
    // A hidden widget takes no room in the layout, so no gap is left under the body text while
    // there is no reason to show.
    reason->hide();
    text->addWidget(reason);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, theme.rem_px(1), 0, 0);
    auto* sign_in = new kit::Button(QStringLiteral("Sign in with GitHub"), panel);
    sign_in->setObjectName(QStringLiteral("github-access-sign-in"));
    sign_in->set_icon_path(QStringLiteral("icons/github.svg"));
    sign_in->set_variant(kit::ButtonVariant::Primary);
    // With `page` as the context object the connection ends when the page is destroyed, so the
    // captured reference is not used after that. The stores are asked for at the click, not while
    // the card is built.
    QObject::connect(sign_in, &QAbstractButton::clicked, &page,
                     [&page] { GitPageHandle::start_sign_in(page.stores()); });
    buttons->addWidget(sign_in);
    // Takes the spare width, so the button keeps its natural size at the left.
    buttons->addStretch(1);
    text->addLayout(buttons);
    // The stretch gives the text all the width the badge leaves.
    row->addLayout(text, 1);
    panel_column->addLayout(row);
    column->addWidget(panel);

    auto* grid = new QGridLayout();
    grid->setSpacing(theme.rem_px(0.75));
    for (std::size_t i = 0; i < std::size(FEATURES); ++i) {
        const Feature& f = FEATURES[i];
        // The index makes each id unique, which the style sheet selector in `bordered` relies on.
        auto* box = bordered(QStringLiteral("github-access-feature-%1").arg(i),
                             static_cast<int>(theme.radius()), card);
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(pad, pad, pad, pad);
        lines->setSpacing(theme.rem_px(0.75));
        auto* icon = new kit::Icon(QString::fromLatin1(f.icon), box);
        icon->set_icon_size(theme.rem_px(1.25));
        lines->addWidget(icon);
        auto* feature_title = new kit::Label(QString::fromLatin1(f.title), box);
        feature_title->set_text_size_rem(0.875);
        feature_title->set_bold(true);
        lines->addWidget(feature_title);
        auto* description = new kit::Label(QString::fromLatin1(f.description), box);
        description->set_text_size_rem(0.875);
        description->set_color_role(&kit::ThemeColors::muted_foreground);
        description->setWordWrap(true);
        description->setMaximumWidth(400);
        lines->addWidget(description);
        // Boxes in one grid row share a height; the stretch collects the surplus at the bottom, so
        // icons and titles line up at the top.
        lines->addStretch(1);
        // Fills two columns row by row: index 2 goes to row 1, column 0, and index 3 to row 1,
        // column 1.
        grid->addWidget(box, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    column->addLayout(grid);
    column->addStretch(1);

    // The factor of 100 against 1 on each side gives the card nearly all the width until it
    // reaches its maximum. Beyond that the side stretches share the rest equally: in 1400 px the
    // card takes 900 and about 250 stay on either side.
    outer->addWidget(card, 100, Qt::AlignTop);
    outer->addStretch(1);
    // Done last because a scroll area needs the widget's layout in place before it takes the
    // widget over.
    scroll->setWidget(container);
    return scroll;
}

} // namespace nubex::workspace::github_page
