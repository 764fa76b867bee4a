/*
 * Builds the About page once and afterwards only refreshes the parts that vary. The constructor
 * lays out the header, the product texts, the version box, the check button and the status label,
 * then connects the page's and the theme's change signals to `sync`. A click goes to the page,
 * whose change signal leads back to `sync`, which reads the button's state and the status line
 * anew. The widget keeps no update state of its own, and the page must outlive it because it is
 * held by reference.
 */
#include "workspace/about_page/about_page_widget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "framework/strings.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "ui/command_table.h"
#include "workspace/about_page/about_page.h"
#include "workspace/feedback_dialog/feedback_dialog.h"
#include "workspace/services/page_commands.h"
#include "workspace/services/page_header.h"

namespace nubex::workspace::about_page {

// The button and the status label start as children of this widget; adding them to the layouts of
// `body` moves them under it.
AboutPageWidget::AboutPageWidget(AboutPage& page, QWidget* parent)
    : QWidget(parent), page_(page), check_(new kit::Button({}, this)),
      status_(new kit::Label({}, this)) {
    setObjectName(QStringLiteral("about-page"));
    setFocusPolicy(Qt::StrongFocus);
    const auto& t = kit::theme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(closable_page_header(this, page_.stores(), QStringLiteral("About"),
                                           QStringLiteral("close-about"),
                                           QStringLiteral("Close about")));

    // One measure for all the spacing: if it comes to 12 pixels, the body gets 24 at the sides and
    // 12 above and below.
    const int pad = t.rem_px(0.75);
    auto* body = new QWidget(this);
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(pad * 2, pad, pad * 2, pad);
    content->setSpacing(t.rem_px(0.75));
    auto* product = new kit::Label(QStringLiteral("Nubex Desktop"), body);
    product->setObjectName(QStringLiteral("about-product"));
    product->set_text_size_rem(1.5);
    product->set_bold(true);
    content->addWidget(product);
    auto* line = new kit::Label(QStringLiteral("Version information and update controls."), body);
    line->set_color_role(&kit::ThemeColors::muted_foreground);
    content->addWidget(line);

    auto* box = new QFrame(body);
    box->setObjectName(QStringLiteral("about-versions"));
    auto* versions = new QVBoxLayout(box);
    versions->setContentsMargins(pad, pad, pad, pad);
    auto* client = new kit::Label(
        QStringLiteral("Client version: ") + fw::to_qstring(page_.client_version()), box);
    client->setObjectName(QStringLiteral("about-client-version"));
    auto* build = new kit::Label(
        QStringLiteral("Build version: ") + fw::to_qstring(page_.build_version()), box);
    build->setObjectName(QStringLiteral("about-build-version"));
    versions->addWidget(client);
    versions->addWidget(build);
    // Run once now and again on each theme change, because the colour and radius are written into
    // the style sheet as plain text. The box is the connection's context, so the connection ends
    // with it.
    const auto style_box = [box] {
        const auto& theme = kit::theme();
        // The selector depends on the object name set above; it also keeps the border off other
        // frames inside the box.
        box->setStyleSheet(
            QStringLiteral("QFrame#about-versions { border: 1px solid %1;"
                           " border-radius: %2px; }")
                .arg(theme.colors().border.css(), QString::number(theme.radius_lg())));
    };
    style_box();
    connect(&kit::theme(), &kit::Theme::changed, box, style_box);
    content->addWidget(box);

    auto* buttons = new QHBoxLayout();
    check_->setObjectName(QStringLiteral("about-check-updates"));
    check_->set_icon_path(QStringLiteral("icons/refresh-ccw.svg"));
    connect(check_, &kit::Button::clicked, this, [this] { page_.check_for_updates(); });
    buttons->addWidget(check_);
    // Takes up the spare width, so the button is not stretched across the row.
    buttons->addStretch(1);
    content->addLayout(buttons);
    status_->setObjectName(QStringLiteral("about-update-status"));
    status_->setWordWrap(true);
    content->addWidget(status_);
    // Takes up the spare height and keeps the content at the top.
    content->addStretch(1);
    column->addWidget(body, 1);

    handle_general_command_palette(this, page_.stores(), ui::PalettePageKind::About,
                                   &feedback_dialog::opener);
    connect(&page_, &AboutPage::changed, this, &AboutPageWidget::sync);
    connect(&kit::theme(), &kit::Theme::changed, this, &AboutPageWidget::sync);
    // The button has no label until this first call, as no change signal has come yet.
    sync();
}

// Safe to repeat, since everything is set from the page's current values.
void AboutPageWidget::sync() {
    check_->set_label(page_.checking() ? QStringLiteral("Checking...")
                                       : QStringLiteral("Check for updates"));
    check_->set_loading(page_.checking());
    const auto line = page_.status_line();
    // Without a line the label is hidden and its old text stays in it unseen; the next line
    // overwrites it.
    status_->setVisible(line.has_value());
    if (!line) return;
    status_->setText(fw::to_qstring(line->text));
    const bool dark = kit::theme().is_dark();
    switch (line->tone) {
    case StatusLine::Tone::Neutral:
        status_->set_color_role(&kit::ThemeColors::muted_foreground);
        break;
    case StatusLine::Tone::Success:
        // A lighter green on dark themes, a darker one on light. The choice is made here, which is
        // why a theme change has to call `sync` again.
        status_->set_color(dark ? kit::hsl_deg(135, 75, 55) : kit::hsl_deg(140, 70, 40));
        break;
    case StatusLine::Tone::Error:
        status_->set_color(kit::theme().danger_text());
        break;
    }
}

} // namespace nubex::workspace::about_page
