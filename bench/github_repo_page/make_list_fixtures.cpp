// Writes the large repository's fixture folder with its issue and pull-request lists and two
// issues for the sheet:
//   nubex_repo_lists_fixtures_writer DIR && nubex-fake-backend --port N --fixtures DIR

#include <QGuiApplication>

#include <cstdio>
#include <string>

#include "list_fixtures.h"
#include "repo_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    // The repository's pictures are painted with Qt.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    using namespace nubex::bench;
    std::string error = repo_fixtures::write_fixture_folder(argv[1]);
    if (error.empty())
        error = list_fixtures::append_list_fixtures(argv[1], repo_fixtures::OWNER, repo_fixtures::REPO, "ada");
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
