// Renders READMEs and review comments offscreen to PNG files under the build folder, in the
// light and the dark theme, as artifacts to look at (they are not compared).

#include "kit/theme.h"
#include "view_test_support.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace nubex::markdown {
namespace {

using namespace test;

// The PNG format comes from the file name's suffix. A failed ASSERT leaves only this function, so
// the calling test still goes on to its next picture.
void save(QWidget& widget, const QString& name) {
    const QString path = artifact(name);
    ASSERT_TRUE(widget.grab().save(path));
    EXPECT_GT(QFileInfo(path).size(), 0);
}

TEST(Screenshot, ReadmeAndCommentsInBothThemes) {
    PictureServer server;
    trust_picture_server(server);
    server.serve("/logo.png", {200, png_bytes(96, 96)});
    server.serve("/graph.png", {200, png_bytes(640, 240)});
    // The server's address is known only at run time, so the fixture holds a placeholder for it.
    const std::string readme =
        replace_all(read_fixture("project_readme.md"), "{{server}}", server.base_url());
    const std::vector<std::string> comments = read_comments();

    for (const bool dark : {false, true}) {
        kit::theme().set_mode(dark ? kit::ThemeMode::Dark : kit::ThemeMode::Light);
        const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");

        MarkdownView view;
        MarkdownViewOptions options;
        options.repository = std::make_pair(std::string("tidepool"), std::string("tidepool"));
        view.set_options(options);
        view.set_markdown(readme);
        view.setAutoFillBackground(true);
        QPalette palette = view.palette();
        palette.setColor(QPalette::Window, kit::theme().colors().background.to_qcolor());
        view.setPalette(palette);
        view.resize(820, 600);
        (void)view.items();
        view.resize(820, view.heightForWidth(820));
        // Only pictures under the server's own address are waited for; others have nobody here to
        // serve them. The grab also needs the highlight queue to be empty, or code blocks could be
        // drawn before their colours arrive.
        ASSERT_TRUE(wait_until([&] {
            const auto items = view.items();
            for (const auto* picture : items_of(items, MarkdownItem::Kind::Picture)) {
                if (picture->text.starts_with(server.base_url()) && !picture->ready) return false;
            }
            return CodeBlockHighlightCache::shared()->pending_count() == 0;
        }));
        // The height is asked for again, now that pictures and highlighting are in, so that the
        // grab has the final height.
        view.resize(820, view.heightForWidth(820));
        save(view, QStringLiteral("readme-%1.png").arg(mode));

        QWidget page;
        page.setAutoFillBackground(true);
        page.setPalette(palette);
        auto* column = new QVBoxLayout(&page);
        for (const std::string& comment : comments) {
            auto* body = new MarkdownView(&page);
            body->set_options(options);
            body->set_markdown(comment);
            column->addWidget(body);
        }
        // The stretch takes the spare height, so short comments stay together at the top instead
        // of being spread over the page.
        column->addStretch(1);
        page.resize(720, 900);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();
        ASSERT_TRUE(
            wait_until([&] { return CodeBlockHighlightCache::shared()->pending_count() == 0; }));
        QCoreApplication::processEvents();
        save(page, QStringLiteral("comments-%1.png").arg(mode));
    }
    // The theme is shared by the whole process and the last pass leaves it dark, so light is put
    // back for tests that run later.
    kit::theme().set_mode(kit::ThemeMode::Light);
}

} // namespace
} // namespace nubex::markdown
