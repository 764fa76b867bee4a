// Writes the large repository's fixture folder for the fake backend:
//   nubex_repo_page_fixtures DIR && nubex-fake-backend --port N --fixtures DIR

#include <QGuiApplication>

#include <cstdio>
#include <string>

#include "repo_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    // The pictures are painted with Qt.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string error = nubex::bench::repo_fixtures::write_fixture_folder(argv[1]);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
