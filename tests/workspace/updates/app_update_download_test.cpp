/*
 * Downloads a made-up package from a local HTTPS server and checks the written file, its
 * permissions, the error messages and what stays on disk, then how a file name is taken from an
 * address. The fixture sets up a temporary folder, the options and a server whose routes each act
 * out one behaviour. A test describes the package with info_for, points it at a route, calls
 * download_update and looks at files(). Handlers run on server threads, so the state they share
 * with a test is atomic.
 */
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <httplib.h>

#include <gtest/gtest.h>

#include "core/sha256.h"
#include "support/https_server.h"
#include "workspace/updates/app_update_download.h"

namespace nubex::workspace::app_update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 1,048,909 bytes, so the last block of a transfer is a partial one. The values repeat every 253
// bytes, out of step with power-of-two buffers: a block lost, doubled or misplaced changes the
// content.
const std::string PACKAGE = [] {
    std::string out(1024 * 1024 + 333, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(i * 7 % 253);
    return out;
}();

// The defaults describe PACKAGE truthfully. A test overrides just the digest or the size it wants
// to be false, so one check fails at a time.
UpdateInfo info_for(std::string url, std::string sha = sha256_hex(PACKAGE),
                    std::uint64_t size = PACKAGE.size()) {
    UpdateInfo info;
    info.latest_version = "1.3.0";
    info.artifact = {std::move(url), std::move(sha), size};
    return info;
}

unsigned mode_of(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

class DownloadTest : public ::testing::Test {
  protected:
    DownloadTest() {
        // mkdtemp writes the chosen name over the X's in place, so it needs a writable string. The
        // updates folder below it is not created here: the download has to make it, with the right
        // permissions.
        std::string pattern = (fs::temp_directory_path() / "nubex-updates-XXXXXX").string();
        config_ = mkdtemp(pattern.data());
        options_.folder = config_ / "nubex" / "updates";
        options_.ca_file = server_.ca_file();
        options_.low_speed_time = 1s;
    }
    ~DownloadTest() override {
        // The handler of /stall loops until this is set. It must be set before the members are
        // destroyed, or the server would go down with a handler still waiting.
        release_ = true;
        fs::remove_all(config_);
    }
    std::string url(const char* path) const { return server_.base_url() + path; }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        // A download refused early may not have created the folder, which counts as no files. The
        // iterator has no fixed order, so the tests expect one name at most.
        if (!fs::exists(options_.folder)) return out;
        for (const auto& e : fs::directory_iterator(options_.folder))
            out.push_back(e.path().filename().string());
        return out;
    }

    fs::path config_;
    DownloadOptions options_;
    // The counter and the flag come before server_, whose handlers use them through this: they
    // exist before the first request and outlive the server.
    std::atomic<int> requests_{0};
    std::atomic<bool> release_{false};
    test::HttpsServer server_{[this](httplib::Server& s) {
        s.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            // Runs before a route is matched, so unknown paths and each hop of a redirect count
            // too. Unhandled passes the request on to its route.
            ++requests_;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        s.Get("/nubex_1.3.0_amd64.deb", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(PACKAGE, "application/vnd.debian.binary-package");
        });
        s.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/nubex_1.3.0_amd64.deb");
        });
        // Sent in chunks, without a length, ending one byte short.
        s.Get("/short", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](std::size_t offset, httplib::DataSink& sink) {
                                                 // The offset is the number of bytes already sent.
                                                 // The first call sends 1,048,908 and the second ends
                                                 // the body properly, so only a count of the bytes
                                                 // shows that one is missing.
                                                 if (offset > 0) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return sink.write(PACKAGE.data(), PACKAGE.size() - 1);
                                             });
        });
        // Sent in chunks, without a length: more bytes than announced, without end.
        s.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](std::size_t, httplib::DataSink& sink) {
                                                 // Sixteen blocks make 1,048,576 bytes, still within
                                                 // the package size; the seventeenth goes past it.
                                                 return sink.write(PACKAGE.data(), 64 * 1024);
                                             });
        });
        s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(PACKAGE.size(), "application/octet-stream",
                                     [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         // The full length is announced, but after 4096 bytes the
                                         // connection stays open and silent.
                                         if (offset == 0) return sink.write(PACKAGE.data(), 4096);
                                         while (!release_) std::this_thread::sleep_for(10ms);
                                         return false;
                                     });
        });
        s.Get("/to-http", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://127.0.0.1:9/nubex_1.3.0_amd64.deb");
        });
    }};
};

TEST_F(DownloadTest, APackageIsStreamedVerifiedAndMovedIntoAPrivateFolder) {
    std::vector<std::uint64_t> progress;
    options_.on_progress = [&](std::uint64_t n) { progress.push_back(n); };
    // The digest may come in upper case; a redirect to https is followed.
    std::string upper = sha256_hex(PACKAGE);
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    const auto ready = download_update(info_for(url("/moved"), upper), options_);
    ASSERT_TRUE(ready) << ready.error().chain();
    // The name comes from the final segment of the announced address.
    EXPECT_EQ(ready->installer_path, options_.folder / "moved");
    EXPECT_EQ(files(), std::vector<std::string>{"moved"});
    std::ifstream in(ready->installer_path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    // A plain comparison, so that a failure does not print a megabyte of binary data.
    EXPECT_TRUE(written == PACKAGE);
    EXPECT_EQ(mode_of(options_.folder), 0700u);
    EXPECT_EQ(mode_of(ready->installer_path), 0600u);
    ASSERT_FALSE(progress.empty());
    // Checked before the second download, which adds its own reports to the same vector.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), PACKAGE.size());

    // A second download of the same version replaces the first.
    fs::permissions(options_.folder, fs::perms::owner_all | fs::perms::group_read);
    const auto again = download_update(info_for(url("/moved")), options_);
    ASSERT_TRUE(again);
    EXPECT_EQ(files(), std::vector<std::string>{"moved"});
    EXPECT_EQ(mode_of(options_.folder), 0700u); // made private again
}

TEST_F(DownloadTest, EachFailureHasItsMessageAndLeavesNothingBehind) {
    const std::string sha = sha256_hex(PACKAGE);
    const std::string size = std::to_string(PACKAGE.size());
    struct Case {
        const char* name;
        UpdateInfo info;
        std::string message;
        bool fetches;
    };
    // The first seven cases fail during or after a request, the last five before one is made. With
    // a size of 1000 the announced length already gives the error, while /short and /endless
    // announce none and are caught by counting. The digest with spaces is 1 + 62 + 1 = 64
    // characters long, so a check of the length alone would let it through.
    const Case cases[] = {
        {"wrong hash", info_for(url("/nubex_1.3.0_amd64.deb"), std::string(64, 'a')),
         "update artifact checksum mismatch", true},
        {"body one byte short", info_for(url("/short"), sha),
         "update artifact size mismatch: expected " + size + " bytes, got " +
             std::to_string(PACKAGE.size() - 1) + " bytes",
         true},
        {"announced length differs", info_for(url("/nubex_1.3.0_amd64.deb"), sha, 1000),
         "update artifact size mismatch: expected 1000 bytes, the server announced " + size +
             " bytes",
         true},
        {"body past the size", info_for(url("/endless"), sha),
         "update artifact size mismatch: expected " + size + " bytes, got more", true},
        {"stalled", info_for(url("/stall")), "update download stalled", true},
        {"redirect to http", info_for(url("/to-http")),
         "update download redirected to an address that is not https", true},
        {"missing", info_for(url("/gone")),
         "update artifact download failed with status 404 Not Found", true},
        {"http address", info_for("http://127.0.0.1:9/p.deb"),
         "update artifact address is not https", false},
        {"empty", info_for(url("/p.deb"), sha, 0),
         "update artifact size is not between 1 byte and 2 GiB", false},
        {"past the cap", info_for(url("/p.deb"), sha, MAX_PACKAGE_SIZE + 1),
         "update artifact size is not between 1 byte and 2 GiB", false},
        {"short digest", info_for(url("/p.deb"), sha.substr(1)),
         "update artifact checksum is not 64 hexadecimal digits", false},
        {"digest with spaces", info_for(url("/p.deb"), " " + sha.substr(2) + " "),
         "update artifact checksum is not 64 hexadecimal digits", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = requests_;
        const auto started = std::chrono::steady_clock::now();
        const auto result = download_update(c.info, options_);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.message);
        EXPECT_EQ(requests_ > before, c.fetches);
        // The cases share one folder, so a file left by one would also fail those after it.
        EXPECT_TRUE(files().empty());
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    }
}

TEST_F(DownloadTest, CancellingStopsARunningDownloadAndRemovesItsFile) {
    std::atomic<bool> cancel{false};
    options_.on_progress = [&](std::uint64_t) { cancel = true; };
    options_.is_cancelled = [&] { return cancel.load(); };
    // Far above the 10 seconds allowed below, so the stall limit cannot be what ends the download.
    // The first progress report asks for the cancel, and /stall then sends nothing more that could
    // wake the client.
    options_.low_speed_time = 30s;
    const auto started = std::chrono::steady_clock::now();
    const auto result = download_update(info_for(url("/stall")), options_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "update download cancelled");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(files().empty());
}

TEST_F(DownloadTest, AFolderThatIsALinkIsRefused) {
    fs::create_directories(config_ / "elsewhere");
    fs::create_directories(options_.folder.parent_path());
    fs::create_directory_symlink(config_ / "elsewhere", options_.folder);
    const auto result = download_update(info_for(url("/nubex_1.3.0_amd64.deb")), options_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(),
              "updates directory is not a private folder of this user: " + options_.folder.string());
    // The link's target must stay untouched: the refusal comes before anything is written through
    // it.
    EXPECT_TRUE(fs::is_empty(config_ / "elsewhere"));
}

TEST(PackageFileName, TheAddressesLastSegmentMadeSafeOrTheDefaultName) {
    struct Case {
        std::string url;
        std::string name;
    };
    // 200 letters are cut to 124, which with ".deb" makes 128 characters: the stem is shortened
    // and the extension kept.
    const std::string long_stem(200, 'a');
    // The query is cut off before the last slash is looked for, or the first case would be named
    // "def". Outer spaces are trimmed, inner ones become an underscore, and the two bytes of an
    // accented letter become a single one. Percent escapes are not decoded, so "%2e%2e" cannot
    // turn into "..". An empty segment or one with a leading dot gives the default name.
    const Case cases[] = {
        {"https://h/d/Setup 1.2.exe?sig=abc/def", "Setup_1.2.exe"},
        {"https://h/d/nubex_1.3.0_amd64.deb", "nubex_1.3.0_amd64.deb"},
        {"https://h/d/caf\xc3\xa9.deb", "caf_.deb"},
        {"https://h/d/ nubex.deb ", "nubex.deb"},
        {"https://h/d/", "nubex-2.0.0-update.bin"},
        {"https://h/d/?sig=1", "nubex-2.0.0-update.bin"},
        {"https://h/d/.", "nubex-2.0.0-update.bin"},
        {"https://h/d/..", "nubex-2.0.0-update.bin"},
        {"https://h/d/.bashrc", "nubex-2.0.0-update.bin"},
        {"https://h/d/%2e%2e", "_2e_2e"},
        {"https://h/d/" + long_stem + ".deb", std::string(124, 'a') + ".deb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        UpdateInfo info;
        info.latest_version = "2.0.0";
        info.artifact.url = c.url;
        EXPECT_EQ(package_file_name(info), c.name);
    }
    UpdateInfo odd;
    // The version goes into the default name and is cleaned as well: the slash becomes an
    // underscore, so the dots before it no longer lead out of the folder.
    odd.latest_version = "../2.0";
    EXPECT_EQ(package_file_name(odd), "nubex-.._2.0-update.bin");
}

} // namespace
} // namespace nubex::workspace::app_update
