/*
 * Loads fixtures, names output files, pumps the Qt event loop until a condition holds, and picks
 * items out of a view's list. A test with pictures starts its server, passes it to
 * trust_picture_server() before a view asks for a picture, and then polls the items with
 * wait_until(). The fixture and artifact folders come from macros set by the build.
 */
#pragma once

// Shared pieces of the viewer's widget tests: fixtures, the picture server hooked into the
// picture store, and waiting for background work.

#include "markdown/code_block.h"
#include "markdown/image_store.h"
#include "markdown/markdown_view.h"
#include "picture_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace nubex::markdown::test {

// Binary mode keeps the bytes and line ends as they are. A file that cannot be opened gives an
// empty string, not an error.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string read_fixture(const std::string& name) {
    return read_file(std::string(NUBEX_MARKDOWN_FIXTURES) + "/" + name);
}

// The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
// again: "aa" with "a" to "aa" gives "aaaa". `from` must not be empty, because an empty string is
// found at every position.
inline std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The review comments of fixtures/comments, in the order of their file names.
inline std::vector<std::string> read_comments() {
    std::vector<std::string> out;
    const QDir dir(QStringLiteral(NUBEX_MARKDOWN_FIXTURES "/comments"));
    for (const QString& name : dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        out.push_back(read_file(dir.filePath(name).toStdString()));
    return out;
}

// Lets the picture store reach `server` (a loopback address, trusted through its own
// certificate) and forgets every picture fetched before.
inline void trust_picture_server(const PictureServer& server) {
    ImageFetchPolicy policy;
    policy.ca_file = server.ca_file();
    policy.allow_address = [](const api::IpAddress& address) {
        return api::is_public_address(address) ||
               (!address.v6 && address.bytes[0] == 127 && address.bytes[1] == 0 &&
                address.bytes[2] == 0 && address.bytes[3] == 1);
    };
    ImageStore::global().set_policy(std::move(policy));
}

// The condition is checked first, so one that already holds returns at once without handling
// events. Otherwise events run on this thread between checks, which lets queued results from
// background work arrive. False means that the time ran out.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

// The pointer leads into the caller's vector, so keep that vector in a variable and unchanged
// while using it. If an id occurs twice, the first item is returned.
inline const MarkdownItem* find_item(const std::vector<MarkdownItem>& items, std::string_view id) {
    for (const auto& item : items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

inline std::vector<const MarkdownItem*> items_of(const std::vector<MarkdownItem>& items,
                                                 MarkdownItem::Kind kind) {
    std::vector<const MarkdownItem*> out;
    for (const auto& item : items) {
        if (item.kind == kind) out.push_back(&item);
    }
    return out;
}

inline QString artifact(const QString& name) {
    QDir dir(QStringLiteral(NUBEX_MARKDOWN_ARTIFACTS_DIR));
    // Creates the folder with any missing parents, and does no harm when it exists already.
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

} // namespace nubex::markdown::test
