// Pictures named by outside text are fetched from a local HTTPS server whose self-signed
// certificate the test trusts: https only, public addresses only (the test lets its own
// loopback server through), bounded redirects, body and pixels, no cookies, SVG badges
// unwrapped in memory.

#include "markdown/image_fetch.h"
#include "markdown/image_store.h"
#include "view_test_support.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace nubex::markdown {
namespace {

using namespace test;

bool loopback_or_public(const api::IpAddress& address) {
    return api::is_public_address(address) ||
           (!address.v6 && address.bytes[0] == 127 && address.bytes[3] == 1);
}

std::string base64(const std::string& bytes) {
    return QByteArray::fromStdString(bytes).toBase64().toStdString();
}

class ImageFetch : public ::testing::Test {
  protected:
    void SetUp() override {
        policy.ca_file = server.ca_file();
        policy.allow_address = loopback_or_public;
        server.serve("/ok.png", {200, png_bytes(20, 10)});
        server.serve("/huge.png", {200, png_bytes(3000, 3000)});
        server.serve("/page.png", {404, "<html>gone</html>", "text/html"});
        // /hop0 leads to /hop1 and so on up to /hop6, which holds the picture. From /hop1 that
        // takes five redirects and from /hop0 six, so the two starting points fall on either side
        // of the default limit of five.
        for (int i = 0; i < 6; ++i)
            server.redirect("/hop" + std::to_string(i), "/hop" + std::to_string(i + 1));
        server.serve("/hop6", {200, png_bytes(6, 6)});
        server.redirect("/inward", "https://10.1.2.3/secret.png");
        const std::string badge_svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                                      "width=\"40\" height=\"20\"><image width=\"40\" "
                                      "height=\"20\" xlink:href=\"data:image/png;base64," +
                                      base64(png_bytes(40, 20)) + "\"/></svg>";
        server.serve("/badge.svg", {200, badge_svg, "image/svg+xml"});
        // The frame is 8 × 8 and the picture it names is 20 × 10. An expected size of 20 × 10
        // therefore shows that the picture was taken out of the SVG, and that its href was joined
        // to the SVG's own address to give /ok.png.
        server.serve("/linked.svg",
                     {200,
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
                      "<image href=\"ok.png\"/></svg>",
                      "image/svg+xml"});
        server.serve("/drawing.svg",
                     {200,
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"12\">"
                      "<rect width=\"30\" height=\"12\" fill=\"red\"/></svg>",
                      "image/svg+xml"});
        server.serve("/cookie.png",
                     {200, png_bytes(2, 2), "image/png", {{"Set-Cookie", "track=1; Path=/"}}});
    }

    // Each call makes its own client, so nothing that a client may hold carries over between
    // fetches. A client that cannot be made is reported as a failed fetch, which lets the callers
    // check one Result.
    Result<QImage> fetch(const std::string& address, const ImageFetchPolicy& with) {
        auto client = image_http_client(with);
        if (!client) return std::unexpected(client.error());
        return fetch_image(*client, address, with);
    }
    Result<QImage> fetch(const std::string& address) { return fetch(address, policy); }

    PictureServer server;
    ImageFetchPolicy policy;
};

TEST_F(ImageFetch, PicturesDecodeOrFailWithAReason) {
    const std::string base = server.base_url();
    struct Case {
        std::string_view name;
        std::string address;
        std::optional<QSize> size; // nothing: the fetch fails
    };
    // The http case keeps the port of the HTTPS server, so it passes when the scheme is changed
    // and the port is left alone.
    const Case cases[] = {
        {"a PNG", base + "/ok.png", QSize(20, 10)},
        {"http is upgraded to https",
         "http://127.0.0.1:" + std::to_string(server.port()) + "/ok.png", QSize(20, 10)},
        {"five redirects are followed", base + "/hop1", QSize(6, 6)},
        {"six are too many", base + "/hop0", std::nullopt},
        {"a redirect inward is refused", base + "/inward", std::nullopt},
        {"an error page", base + "/page.png", std::nullopt},
        {"an SVG badge wrapping one PNG", base + "/badge.svg", QSize(40, 20)},
        {"an SVG badge wrapping a relative picture", base + "/linked.svg", QSize(20, 10)},
        {"an SVG drawing is rendered", base + "/drawing.svg", QSize(30, 12)},
        {"a data address", "data:image/png;base64," + base64(png_bytes(3, 4)), QSize(3, 4)},
        {"a data address that is not base64", "data:image/png,abc", std::nullopt},
        {"a local file", "file:///etc/hostname", std::nullopt},
        {"another scheme", "ftp://127.0.0.1/a.png", std::nullopt},
        {"a relative path", "img/a.png", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = fetch(c.address);
        // Stops at a mismatch, because the size check below reads *c.size and needs both sides to
        // agree. The message comes from error() in the failing branch alone, since a Result that
        // holds a picture has no error to read.
        ASSERT_EQ(image.has_value(), c.size.has_value()) << (image ? "" : image.error().message());
        if (image) {
            EXPECT_EQ(image->size(), *c.size);
        }
    }
    // Badges are unwrapped in memory: nothing lands in the shared temporary folder.
    EXPECT_TRUE(QDir::temp().entryList({QStringLiteral("nubex-badge-*")}).isEmpty());
}

TEST_F(ImageFetch, SizeLimitsApplyToTheBodyAndTheDecodedPixels) {
    EXPECT_EQ(ImageFetchPolicy{}.max_body_bytes, 20u * 1024 * 1024);
    EXPECT_EQ(ImageFetchPolicy{}.max_redirects, 5);
    ImageFetchPolicy small = policy;
    // A PNG takes 57 bytes besides its pixel data: 8 of signature, 25 of IHDR, 12 around IDAT and
    // 12 of IEND. Sixty-four is thus too few for the 20 × 10 picture. A data address, which sends
    // no request, must obey the same limit.
    small.max_body_bytes = 64;
    EXPECT_FALSE(fetch(server.base_url() + "/ok.png", small));
    EXPECT_FALSE(fetch("data:image/png;base64," + base64(png_bytes(20, 10)), small));
    ImageFetchPolicy few_pixels = policy;
    few_pixels.max_decoded_megabytes = 16; // 3000 × 3000 × 4 bytes is 36 MB
    EXPECT_FALSE(fetch(server.base_url() + "/huge.png", few_pixels));
    EXPECT_TRUE(fetch(server.base_url() + "/huge.png"));
}

TEST_F(ImageFetch, PrivateAddressesAreRefusedEvenByName) {
    // Built from the defaults and not copied from the fixture, since a copy would bring the
    // loopback exception along. The certificate stays trusted, so it cannot be the cause of the
    // refusal.
    ImageFetchPolicy public_only;
    public_only.ca_file = server.ca_file();
    const std::string port = std::to_string(server.port());
    // The second address is a name, so the check has to look at what localhost resolves to.
    for (const std::string& address :
         {"https://127.0.0.1:" + port + "/ok.png", "https://localhost:" + port + "/ok.png"}) {
        SCOPED_TRACE(address);
        const auto image = fetch(address, public_only);
        ASSERT_FALSE(image);
        EXPECT_NE(image.error().message().find("non-public"), std::string::npos)
            << image.error().message();
    }
    EXPECT_EQ(server.count("/ok.png"), 0u); // refused before connecting
}

TEST_F(ImageFetch, TheServerMustProveItselfAndGetsNoCookies) {
    ImageFetchPolicy untrusted = policy;
    untrusted.ca_file.clear(); // the system's certificates do not know the test's
    EXPECT_FALSE(fetch(server.base_url() + "/ok.png", untrusted));

    // One client serves both requests, because the fetch helper would make a new one each time and
    // could not show a cookie being carried over. The cookie comes first and has Path=/, so a
    // client that kept it would send it with /ok.png.
    auto client = image_http_client(policy);
    ASSERT_TRUE(client);
    ASSERT_TRUE(fetch_image(*client, server.base_url() + "/cookie.png", policy));
    ASSERT_TRUE(fetch_image(*client, server.base_url() + "/ok.png", policy));
    for (const auto& request : server.requests())
        EXPECT_EQ(request.cookie, "") << request.path;
}

TEST(LoneSvgPicture, OnlyASingleWrappedPictureIsUnwrapped) {
    // The accepted forms vary the spelling: xlink:href or plain href, either kind of quote, an
    // upper-case tag, and a tag without its closing slash. The refused ones hold a second picture,
    // another shape or no href, where one address could not stand for the whole drawing.
    EXPECT_EQ(lone_svg_picture_href("<svg><image xlink:href=\"data:x\"/></svg>"), "data:x");
    EXPECT_EQ(lone_svg_picture_href("<svg><IMAGE href='p.png'></svg>"), "p.png");
    EXPECT_FALSE(lone_svg_picture_href("<svg><image href='a'/><image href='b'/></svg>"));
    EXPECT_FALSE(lone_svg_picture_href("<svg><rect/><image href='a'/></svg>"));
    EXPECT_FALSE(lone_svg_picture_href("<svg><image width='1'/></svg>"));
}

TEST(ImageStoreTest, FetchesEachAddressOnceOnABoundedPool) {
    PictureServer server;
    ImageStore store;
    ImageFetchPolicy policy;
    policy.ca_file = server.ca_file();
    policy.allow_address = loopback_or_public;
    store.set_policy(policy);
    // The widths run from 4 to 13, so a picture's width tells which address it came from: p3 is 4
    // + 3 = 7 wide.
    for (int i = 0; i < 10; ++i)
        server.serve("/p" + std::to_string(i) + ".png", {200, png_bytes(4 + i, 4)});
    QSignalSpy finished(&store, &ImageStore::image_finished);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(store.request(server.base_url() + "/p" + std::to_string(i) + ".png"),
                  ImageStore::State::Loading);
    const std::string missing = server.base_url() + "/missing.png";
    store.request(missing);
    EXPECT_EQ(store.running_jobs(), ImageStore::MAX_RUNNING_JOBS);
    // Ten pictures and the missing one make eleven, as a failure is announced by the same signal.
    ASSERT_TRUE(wait_until([&] { return finished.count() == 11; }));
    EXPECT_EQ(store.request(server.base_url() + "/p3.png"), ImageStore::State::Ready);
    ASSERT_TRUE(store.image(server.base_url() + "/p3.png"));
    EXPECT_EQ(store.image(server.base_url() + "/p3.png")->width(), 7);
    // A failure is remembered: asking again fetches nothing.
    EXPECT_EQ(store.request(missing), ImageStore::State::Failed);
    EXPECT_FALSE(store.error(missing).empty());
    // Leaves time for a wrongly repeated fetch to reach the server before its requests are
    // counted.
    QTest::qWait(20);
    EXPECT_EQ(server.count("/missing.png"), 1u);
    EXPECT_EQ(server.count("/p3.png"), 1u);
}

TEST(ImageStoreTest, AttachmentsResolveOnceThroughTheResolver) {
    ImageStore store;
    int calls = 0;
    const auto resolver =
        std::make_shared<const std::function<std::optional<std::string>(const std::string&)>>(
            [&calls](const std::string& url) -> std::optional<std::string> {
                ++calls;
                if (url.ends_with("/bad")) return std::nullopt;
                return url + "?signed";
            });
    const std::string good = "https://github.com/user-attachments/assets/good";
    const std::string bad = "https://github.com/user-attachments/assets/bad";
    EXPECT_EQ(store.resolve_attachment(good, resolver), good); // until it resolves
    EXPECT_EQ(store.resolve_attachment(bad, resolver), bad);
    QSignalSpy resolved(&store, &ImageStore::attachment_resolved);
    ASSERT_TRUE(wait_until([&] { return resolved.count() == 2; }));
    EXPECT_EQ(store.resolve_attachment(good, resolver), good + "?signed");
    // An address that the resolver gives nothing for stays as it was, and that answer is kept too:
    // four asks with the resolver make two calls.
    EXPECT_EQ(store.resolve_attachment(bad, resolver), bad);
    EXPECT_EQ(calls, 2);
    // With no resolver the plain address comes back, although its signed form is already known.
    EXPECT_EQ(store.resolve_attachment(good, nullptr), good);
}

} // namespace
} // namespace nubex::markdown
