#include "kit/root.h"
#include "kit/theme.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nubex"));
    nubex::kit::theme().apply(app);
    nubex::kit::Root window;
    window.setWindowTitle(QStringLiteral("Nubex"));
    window.resize(1200, 800);
    window.show();
    return QApplication::exec();
}
