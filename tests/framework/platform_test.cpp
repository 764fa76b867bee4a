/*
 * Exercises the services the program takes from the desktop: opening links, clipboard, folder
 * prompts and stored credentials, together with the decoding of images and SVG. The fake platform
 * runs under a manual executor, so its answers arrive when the test calls run_until_idle. The real
 * credential store is driven through await, which pumps Qt events until the task delivers. The
 * image tests call plain functions and check both the result and the size limit.
 */
#include "framework/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QImage>

#include "framework/fake_platform.h"
#include "framework/images.h"

namespace nubex::fw {
namespace {

TEST(OpenUrl, OnlyHttpHttpsAndMailtoReachTheSystem) {
    struct Case {
        std::string_view url;
        bool opened;
    };
    const Case cases[] = {
        {"https://github.com/o/r/pull/5", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/x", true},
        {"mailto:someone@example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"nubex://auth/callback?code=1", false},
        {"ftp://example.com/f", false},
        {"data:text/html,hi", false},
        {"https://", false},
        {"mailto:", false},
        {"/relative/path", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // A new fake for each case keeps the list of opened links at zero or one entry.
        FakePlatformServices platform;
        // The predicate and open_url must give the same verdict; a refused link must also leave no
        // trace among the opened ones.
        EXPECT_EQ(is_openable_url(c.url), c.opened);
        const Status result = platform.open_url(c.url);
        EXPECT_EQ(result.has_value(), c.opened);
        EXPECT_EQ(platform.opened_urls().size(), c.opened ? 1u : 0u);
        if (!c.opened) {
            EXPECT_EQ(result.error().message(),
                      "Refused to open \"" + std::string(c.url) +
                          "\": only http, https and mailto links can be opened.");
        }
    }
}

TEST(SystemPlatformServices, RefusesOtherSchemesBeforeTheSystemSeesThem) {
    // These are the real services, so only a link that must be refused is tried and the test opens
    // nothing on the desktop.
    SystemPlatformServices platform;
    EXPECT_FALSE(platform.open_url("file:///tmp").has_value());
}

TEST(FakePlatformServices, RecordsClipboardFolderPromptsAndCredentials) {
    // Continuations wait in this executor until run_until_idle. It is declared before the scope
    // that refers to it, so it is destroyed after it.
    ManualExecutor executor;
    ScopedExecutor scope(executor);
    QObject receiver;
    FakePlatformServices platform;
    platform.write_to_clipboard("abc");
    EXPECT_EQ(platform.read_from_clipboard(), "abc");

    // The outer optional tells whether the continuation ran, the inner one holds the answer, which
    // may be no folder.
    std::optional<std::optional<std::string>> chosen;
    // The returned task has to stay in a variable, since dropping it would cancel the
    // continuation.
    auto prompt = platform.prompt_for_folder(nullptr, "Pick one", "/repos").then(
        &receiver, [&](std::optional<std::string> path) { chosen = std::move(path); });
    EXPECT_EQ(platform.folder_prompts(), 1u);
    EXPECT_EQ(platform.folder_prompt_start(), "/repos");
    EXPECT_TRUE(platform.answer_folder_prompt("/repos/a"));
    executor.run_until_idle();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, std::optional<std::string>("/repos/a"));
    // The one prompt was answered above, so a further answer finds nothing waiting and is turned
    // down.
    EXPECT_FALSE(platform.answer_folder_prompt(std::nullopt));

    auto write = platform.write_credentials("nubex_auth", {"bearer", "token"});
    // Three layers are told apart here: whether the continuation ran, whether the read succeeded,
    // and whether an entry was found.
    std::optional<Result<std::optional<Credentials>>> read;
    auto reading = platform.read_credentials("nubex_auth").then(
        &receiver, [&](Result<std::optional<Credentials>> r) { read = std::move(r); });
    executor.run_until_idle();
    ASSERT_TRUE(read.has_value() && read->has_value() && read->value().has_value());
    EXPECT_EQ(*read->value(), (Credentials{"bearer", "token"}));

    // A failing store still completes its task: the continuation runs and receives the error in
    // its Status.
    platform.fail_credentials("no secret service");
    std::optional<Status> written;
    auto failing = platform.write_credentials("nubex_auth", {"bearer", "x"})
                       .then(&receiver, [&](Status s) { written = std::move(s); });
    executor.run_until_idle();
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(written->has_value());
}

bool secret_service_registered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a connection there is no bus to ask, so both checks come before the query.
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

// Waits for a task on the calling thread by processing Qt events until the value arrives or the
// time is up. An empty optional means a timeout, which callers check before they look at the
// task's own Result.
template <typename T> std::optional<T> await(Task<T> task, int timeout_ms = 20000) {
    QObject receiver;
    std::optional<T> out;
    // Declared after receiver and out, so it is destroyed first: on a timeout the task is dropped
    // while the variables its continuation refers to still exist.
    auto waiting = std::move(task).then(&receiver, [&](T value) { out = std::move(value); });
    QElapsedTimer clock;
    clock.start();
    while (!out && clock.elapsed() < timeout_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return out;
}

// Writes, reads and deletes a secret through the system keychain. scripts/test runs the tests
// inside a private D-Bus session with an unlocked keyring and sets
// NUBEX_REQUIRE_SECRET_SERVICE=1, so there this test must really run.
TEST(SystemCredentialStore, WritesReadsAndDeletesASecret) {
    const char* required = std::getenv("NUBEX_REQUIRE_SECRET_SERVICE");
    // A missing service normally skips the test, but fails it when the variable is exactly "1", so
    // an environment that promises a keyring cannot pass by skipping.
    if (!secret_service_registered()) {
        if (required && std::string(required) == "1") {
            FAIL() << "no Secret Service on the session bus, but NUBEX_REQUIRE_SECRET_SERVICE=1";
        }
        GTEST_SKIP() << "no Secret Service on the session bus";
    }
    SystemPlatformServices platform("nubex-tests");
    const std::string target = "nubex_auth.test";
    // The length is given because a plain C string would end at the zero byte. The colon and the
    // zero byte must both survive the round trip.
    const Credentials credentials{"bearer", std::string("to:ken\0with bytes", 16)};

    auto written = await(platform.write_credentials(target, credentials));
    ASSERT_TRUE(written.has_value()) << "write timed out";
    ASSERT_TRUE(written->has_value()) << written->error().chain();

    auto read = await(platform.read_credentials(target));
    ASSERT_TRUE(read.has_value()) << "read timed out";
    ASSERT_TRUE(read->has_value()) << read->error().chain();
    ASSERT_TRUE(read->value().has_value());
    EXPECT_EQ(*read->value(), credentials);

    auto deleted = await(platform.delete_credentials(target));
    ASSERT_TRUE(deleted.has_value()) << "delete timed out";
    ASSERT_TRUE(deleted->has_value()) << deleted->error().chain();

    // Reading an entry that is not there is a success with an empty value, not an error, so the
    // Result is checked first and the optional after it.
    auto missing = await(platform.read_credentials(target));
    ASSERT_TRUE(missing.has_value());
    ASSERT_TRUE(missing->has_value()) << missing->error().chain();
    EXPECT_FALSE(missing->value().has_value());
}

// Encodes a one-colour image in memory. Such a picture compresses well, so its PNG bytes stay far
// smaller than the decoded pixels that the limit is about.
QByteArray png_of(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(DecodeImage, DecodesWithinTheLimitAndRefusesLargerImagesAndGarbage) {
    auto small = decode_image(png_of(4, 3));
    ASSERT_TRUE(small.has_value()) << small.error().chain();
    EXPECT_EQ(small->size(), QSize(4, 3));

    // 1024 x 1024 ARGB needs 4 MB: refused under a 1 MB limit before allocation.
    const QByteArray four_mb = png_of(1024, 1024);
    // The same bytes pass with a limit of 8 MB and fail with 1 MB, which shows that the limit
    // decides and not the data.
    EXPECT_TRUE(decode_image(four_mb, 8).has_value());
    auto big = decode_image(four_mb, 1);
    ASSERT_FALSE(big.has_value());
    EXPECT_EQ(big.error().message(), "decode image");

    EXPECT_FALSE(decode_image(QByteArray("not an image")).has_value());
}

TEST(RenderSvg, RendersAtTheGivenOrOwnSizeAndRefusesBadInput) {
    const QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='20'>"
        "<rect width='10' height='20' fill='#00ff00'/></svg>";
    auto own = render_svg(svg);
    ASSERT_TRUE(own.has_value()) << own.error().chain();
    // With no size given, the width and height attributes of the SVG decide.
    EXPECT_EQ(own->size(), QSize(10, 20));
    // A pixel from the middle proves that the rectangle was painted and that the result is not
    // just a blank image of the right size.
    EXPECT_EQ(own->pixelColor(5, 10), QColor(0, 255, 0));

    auto scaled = render_svg(svg, QSize(40, 80));
    ASSERT_TRUE(scaled.has_value());
    EXPECT_EQ(scaled->size(), QSize(40, 80));

    EXPECT_FALSE(render_svg("<svg").has_value());
    // At four bytes a pixel this size would take about 40 GB, so it has to be refused by
    // calculation and not by trying to allocate it.
    auto huge = render_svg(svg, QSize(100000, 100000), 64);
    ASSERT_FALSE(huge.has_value());
    EXPECT_EQ(huge.error().message(), "SVG image is too large to render");
}

} // namespace
} // namespace nubex::fw
