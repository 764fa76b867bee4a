#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nubex"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Nubex"));
    window.resize(1200, 800);
    window.show();
    return QApplication::exec();
}
