#pragma once

// The application's widget style: the platform's own, except for the standard icons that Qt's
// widgets show without being asked (the menu bar's overflow button), which are drawn from the
// kit's icon set in the theme's colours. Qt's style would load them as PNG files through its
// image reader, which opens every image-format plugin installed (a dozen libraries and their
// decoders) to ask which one reads the file: at start, before the window is drawn.
#include <QProxyStyle>

namespace nubex::kit {

class Style final : public QProxyStyle {
public:
    Style();

    QIcon standardIcon(StandardPixmap standard_icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace nubex::kit
