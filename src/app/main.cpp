#include "kit/root.h"
#include "kit/theme.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nubex"));
    auto& theme = nubex::kit::theme();
    theme.apply(app);
    // A changed mode or font size restyles the whole application.
    QObject::connect(&theme, &nubex::kit::Theme::changed, &app, [&app, &theme] { theme.apply(app); });
    nubex::kit::Root window;
    window.setWindowTitle(QStringLiteral("Nubex"));
    window.resize(1200, 800);
    window.show();
    return QApplication::exec();
}
