/*
 * Builds a header row of title, stretch and close button, and ties both the button and the page's
 * CloseWorkspacePage action to the same step back in navigation.
 */
#include "workspace/services/page_header.h"

#include <QHBoxLayout>
#include <QString>

#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "workspace/navigation/navigation.h"

namespace nubex::workspace {

QWidget* closable_page_header(QWidget* page, fw::GlobalStores& stores, const QString& title,
                              const QString& close_id, const QString& close_tooltip) {
    auto* header = new QWidget(page);
    auto* row = new QHBoxLayout(header);
    // In rem, so the padding follows the base font size in force when the header is built; the
    // left side gets twice the amount.
    const int pad = kit::theme().rem_px(0.75);
    row->setContentsMargins(pad * 2, pad, pad, pad);
    auto* label = new kit::Label(title, header);
    label->set_text_size_rem(1.125);
    label->set_bold(true);
    row->addWidget(label);
    row->addStretch(1);
    auto* close = new kit::Button({}, header);
    close->setObjectName(close_id);
    close->set_icon_path(QStringLiteral("icons/close.svg"));
    close->set_variant(kit::ButtonVariant::Ghost);
    close->set_tooltip(close_tooltip);
    // The page is the connection's context, so the connection ends with it; the stores are
    // captured by reference and must outlive the page.
    QObject::connect(close, &kit::Button::clicked, page,
                     [&stores] { navigation::navigate_back(stores); });
    row->addWidget(close);
    fw::on_action<CloseWorkspacePage>(page, [&stores] { navigation::navigate_back(stores); });
    return header;
}

} // namespace nubex::workspace
