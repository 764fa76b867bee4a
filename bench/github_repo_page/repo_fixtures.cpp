/*
 * Builds the replies of one large repository in memory from fixed seeds and counters, then writes
 * them to a folder together with routes.txt, which maps request patterns to the files.
 * write_fixture_folder drives the rest: it makes the paths and the readme once, hands them to the
 * reply builders, and collects file contents and routes side by side before it writes. The
 * builders share no changing state, so each can be called alone. What ties the replies together is
 * repeated input: the same number given to hex_sha, the same path list, the same readme text. A
 * change to such a value has to be made wherever it is used.
 */
#include "repo_fixtures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unordered_set>

#include "api/request.h"

namespace nubex::bench::repo_fixtures {

namespace {

// A small linear congruential generator: the same sequence on every machine.
class Random {
public:
    // The seed itself goes through one step of the generator, so small seeds do not start from
    // small states. The arithmetic is unsigned and wraps at 64 bits by design.
    explicit Random(std::uint64_t seed) : state_(seed * 6364136223846793005ull + 1442695040888963407ull) {}
    std::uint64_t next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat in short cycles, so they are dropped. What
        // remains is a 31-bit number, from 0 to 2147483647.
        return state_ >> 33;
    }
    // Returns 0 to n - 1. `n` must not be zero, because it is the divisor.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // The array's length is deduced from its type, so a list can grow without a change here. One
    // pick uses up one number of the sequence, and an added or removed pick therefore changes what
    // later draws return.
    template <typename T, std::size_t N> const T& pick(const T (&items)[N]) { return items[below(N)]; }

private:
    // Advanced by next() alone; two generators with the same seed give the same sequence.
    std::uint64_t state_;
};

// readme_markdown and details_reply index this list with a literal 32, so it must keep at least 32
// entries or they would read past its end. Reordering it changes the generated names.
const char* const WORDS[] = {"atlas",   "beacon", "cobalt", "delta",  "ember",  "falcon", "garnet", "harbor",
                             "iris",    "juniper", "kestrel", "lumen", "meadow", "nimbus", "orbit",  "prism",
                             "quartz",  "raven",  "sierra", "tundra", "umber",  "vertex", "willow", "yarrow",
                             "zephyr",  "anchor", "bramble", "cedar", "dune",   "fjord",  "grove",  "helix"};
// With 40 projects under each of these 8 folders, tree_paths works with 320 projects.
const char* const TOPS[] = {"apps", "packages", "services", "libs", "tools", "docs", "tests", "infra"};
const char* const MODULES[] = {"src",    "lib",   "components", "hooks", "utils",  "api",    "models",
                               "views",  "store", "internal",   "cmd",   "pkg",    "config", "fixtures",
                               "assets", "i18n",  "styles",     "proto", "schema", "handlers"};
const char* const EXTENSIONS[] = {".ts", ".tsx", ".rs", ".go", ".py", ".md", ".json", ".yaml", ".svg", ".png",
                                  ".c",  ".h",   ".cpp", ".java", ".kt", ".swift", ".sh", ".css", ".toml", ".sql"};
// These open the list that tree_paths returns. write_fixture_folder gives several of them their
// own text by the same names, so a rename has to be made in both places.
const char* const TOP_FILES[] = {"README.md", "LICENSE", "CONTRIBUTING.md", "package.json", "Cargo.toml",
                                 "go.work", ".gitignore", ".editorconfig", "Makefile", "CHANGELOG.md"};

// Gives 40 hex digits that depend on `n` alone. Different replies can thus name the same commit by
// passing the same number, as details_reply and commit.json do with 500.
std::string hex_sha(std::uint64_t n) {
    char buffer[41];
    std::uint64_t x = n * 0x9e3779b97f4a7c15ull + 0x632be59bd9b4e019ull;
    for (int i = 0; i < 40; ++i) {
        // A multiplication carries bits upwards only, and the digit is taken from the lowest four.
        // This shift brings high bits down first; without it the digits would depend on just the
        // low four bits of `n`, leaving 16 different results.
        x ^= x >> 31;
        x *= 0xbf58476d1ce4e5b9ull;
        buffer[i] = "0123456789abcdef"[x % 16];
    }
    // The 41st byte ends the text, which the conversion to std::string relies on.
    buffer[40] = 0;
    return buffer;
}

// The length is passed along because PNG data holds zero bytes, which would otherwise end the text
// early.
std::string to_base64(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

// Replaces an existing file. The parent folder is created first, which is what lets names such as
// files/0.json work in an empty directory. A file that cannot be opened gives false.
bool write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

} // namespace

// The result includes the surrounding quotes, so callers must not add their own. Bytes from 0x80
// up pass through unchanged, which keeps UTF-8 text intact.
std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Where char is signed, bytes of UTF-8 sequences are negative and would pass for
            // control characters without the cast.
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Returns exactly `count` distinct paths. The projects are built before `count` plays a part, so a
// shorter list is the beginning of a longer one. `count` must stay below the number of paths the
// word lists can form, or the last loop would never end.
std::vector<std::string> tree_paths(std::size_t count) {
    Random random(20260101);
    // Projects under the top folders, each with its own handful of folders, about twenty files
    // to a folder, as in a real monorepo.
    std::vector<std::vector<std::string>> projects;
    for (const char* top : TOPS) {
        for (int p = 0; p < 40; ++p) {
            const std::string root = std::string(top) + "/" + random.pick(WORDS) + "-" + random.pick(WORDS);
            std::vector<std::string> folders = {root, root + "/src", root + "/tests"};
            // 5 to 16 further folders, so with the three fixed ones a project has 8 to 19. The
            // same folder may be drawn twice, which only makes it more likely to receive files.
            const std::size_t extra = 5 + random.below(12);
            for (std::size_t f = 0; f < extra; ++f) {
                std::string folder = root + "/src";
                // One to three levels below src, for example src/hooks or src/api/models/views.
                const std::size_t depth = 1 + random.below(3);
                for (std::size_t d = 0; d < depth; ++d) folder += std::string("/") + random.pick(MODULES);
                folders.push_back(std::move(folder));
            }
            projects.push_back(std::move(folders));
        }
    }
    std::vector<std::string> paths;
    std::unordered_set<std::string> seen;
    paths.reserve(count);
    for (const char* file : TOP_FILES) {
        // A `count` below ten cuts the top-level files short, and zero gives an empty list.
        if (paths.size() == count) break;
        paths.emplace_back(file);
        seen.insert(file);
    }
    while (paths.size() < count) {
        // The project is drawn first and its folder second, so projects get about equal shares
        // whatever their number of folders. For 100000 paths that is 99990 / 320, or about 312
        // files to a project.
        const auto& folders = projects[random.below(projects.size())];
        std::string path = folders[random.below(folders.size())] + "/" + random.pick(WORDS);
        // Half of the names get a second word and a quarter get a number, independently of each
        // other, so atlas.ts, atlas_beacon.ts and atlas_beacon_42.ts can all occur.
        if (random.below(2) == 0) path += std::string("_") + random.pick(WORDS);
        if (random.below(4) == 0) path += std::string("_") + std::to_string(random.below(100));
        path += random.pick(EXTENSIONS);
        // A path seen before is dropped and the loop draws again. The set keeps its own copy, so
        // the path can still be moved into the list afterwards.
        if (seen.insert(path).second) paths.push_back(std::move(path));
    }
    return paths;
}

// Folders are not part of `paths`; they are derived from them and listed just before the first
// path that needs them, so a parent comes before its children. Only folders are checked for
// repeats, so the paths should be distinct. `truncated` sets the flag in the reply and does not
// shorten the list.
std::string tree_reply(const std::vector<std::string>& paths, bool truncated) {
    std::string out;
    // 190 bytes a path is a starting size only. The string grows when entries need more, so the
    // number affects speed and not the result.
    out.reserve(paths.size() * 190);
    out += "{\"sha\":\"" + hex_sha(1) + "\",\"url\":\"https://api.github.com/repos/" + OWNER + "/" + REPO +
           "/git/trees/main\",\"tree\":[";
    std::unordered_set<std::string> folders;
    std::uint64_t n = 0;
    bool first = true;
    // Folders and files draw on the same counter, so an entry's sha depends on its position, and
    // inserting one path changes the sha of the entries after it.
    const auto entry = [&](const std::string& path, bool folder) {
        if (!first) out += ',';
        first = false;
        const std::string sha = hex_sha(++n);
        out += "{\"path\":" + json_string(path) + ",\"mode\":\"" + (folder ? "040000" : "100644") + "\",\"type\":\"" +
               (folder ? "tree" : "blob") + "\",\"sha\":\"" + sha + "\"";
        // Sizes run from 200 to 40199 and are unrelated to the text served for a file. Folder
        // entries have no size, as in GitHub's own tree replies.
        if (!folder) out += ",\"size\":" + std::to_string(200 + n % 40000);
        out += ",\"url\":\"https://api.github.com/repos/" + std::string(OWNER) + "/" + REPO + "/git/" +
               (folder ? "trees/" : "blobs/") + sha + "\"}";
    };
    for (const auto& path : paths) {
        // Visits each slash in turn: apps/a/b.ts yields apps, then apps/a, and the file itself
        // follows after the loop. A top-level file has no slash and adds no folder.
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            std::string folder = path.substr(0, slash);
            if (folders.insert(folder).second) entry(folder, true);
        }
        entry(path, false);
    }
    out += "],\"truncated\":";
    out += truncated ? "true}" : "false}";
    return out;
}

// Returns `count` distinct names with the three fixed ones in front. branches_reply depends on
// that order, because it marks branches by their position.
std::vector<std::string> branch_names(std::size_t count) {
    Random random(1500);
    std::vector<std::string> names = {"main", "develop", "gh-pages"};
    std::unordered_set<std::string> seen(names.begin(), names.end());
    const char* const kinds[] = {"feature/", "fix/", "chore/", "release/", "dependabot/npm_and_yarn/", "user/"};
    while (names.size() < count) {
        std::string name = random.pick(kinds);
        // Release names look like release/3.12.x. Only 9 * 30 = 270 of them exist, so repeats are
        // common in a long list and are drawn again below.
        if (name == "release/") {
            name += std::to_string(1 + random.below(9)) + "." + std::to_string(random.below(30)) + ".x";
        } else {
            name += random.pick(WORDS);
            name += "-";
            name += random.pick(WORDS);
            name += "-" + std::to_string(random.below(5000));
        }
        if (seen.insert(name).second) names.push_back(std::move(name));
    }
    // Has an effect only for a `count` below three, where the loop never runs and the fixed names
    // are already too many.
    names.resize(count);
    return names;
}

// Marks the first two names as protected, which are main and develop for a list from branch_names.
// The sha and the commit address use the same number and so agree.
std::string branches_reply(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ',';
        out += "{\"name\":" + json_string(names[i]) + ",\"commit\":{\"sha\":\"" + hex_sha(100000 + i) +
               "\",\"url\":\"https://api.github.com/repos/" + OWNER + "/" + REPO + "/commits/" + hex_sha(100000 + i) +
               "\"},\"protected\":" + (i < 2 ? "true" : "false") + "}";
    }
    return out + "]";
}

// The same size and seed give the same picture. `seed` should not be negative, since it is turned
// into a hue.
std::string picture_png(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    // The two hues lie a third of the colour circle apart: seed 7 gives 329 and (329 + 120) % 360
    // = 89.
    gradient.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 140, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 47 + 120) % 360, 160, 140));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Six circles at sevenths of the width, each larger and more opaque than the last, alternating
    // above and below the middle. At 880 by 180 the radii go from 30 to 60, and the first centre
    // is at x 125, y 75.
    for (int i = 0; i < 6; ++i) {
        painter.setBrush(QColor(255, 255, 255, 40 + i * 20));
        const int r = height / 6 + i * 6;
        painter.drawEllipse(QPoint(width * (i + 1) / 7, height / 2 + ((i % 2) ? r / 2 : -r / 2)), r, r);
    }
    // Drawing has to be finished before the image is read for saving.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension to derive it from.
    image.save(&buffer, "PNG");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Uses no random numbers; words, figures and code follow from the section number. `min_bytes` is a
// lower bound, checked between whole sections, so the text ends somewhat above it. The embedded
// pictures count towards it, and larger pictures therefore mean fewer sections.
std::string readme_markdown(std::size_t min_bytes) {
    const std::string banner = "data:image/png;base64," + to_base64(picture_png(880, 180, 1));
    const std::string diagram = "data:image/png;base64," + to_base64(picture_png(480, 240, 7));
    std::string md;
    md += "<p align=\"center\"><img src=\"" + banner + "\" alt=\"Atlas\" width=\"880\"></p>\n\n";
    md += "# Atlas\n\n";
    md += "> [!NOTE]\n> Atlas is a **monorepo** of apps, services and shared libraries. Start with the "
          "[contributing guide](CONTRIBUTING.md) and the [documentation](docs/).\n\n";
    md += "[![build](https://img.shields.io/badge/build-passing-brightgreen)](#) "
          "[![license](https://img.shields.io/badge/license-Apache--2.0-blue)](LICENSE)\n\n";
    md += "## Contents\n\n- [Getting started](#getting-started)\n- [Architecture](#architecture)\n"
          "- [Packages](#packages)\n- [Benchmarks](#benchmarks)\n\n";
    int section = 0;
    // A small `min_bytes` that the introduction already reaches gives no sections at all, only the
    // introduction and the licence.
    while (md.size() < min_bytes) {
        ++section;
        const std::string n = std::to_string(section);
        md += "## Section " + n + ": the " + WORDS[section % 32] + " service\n\n";
        // Section 1 takes word 1, beacon, and word 7, harbor, so its link goes to
        // services/beacon-harbor/README.md and its issue is #101.
        md += "The `" + std::string(WORDS[section % 32]) + "` service handles *requests* from the edge, "
              "keeps ~~no~~ **very little** state and talks to [its peers](services/" + WORDS[section % 32] +
              "-" + WORDS[(section * 7) % 32] + "/README.md). See issue #" + std::to_string(100 + section) +
              " for the history of its design, and the notes in `docs/adr/" + n + ".md`.\n\n";
        md += "1. Install the toolchain with `make setup`.\n2. Run `make dev SERVICE=" + std::string(WORDS[section % 32]) +
              "`.\n3. Open <http://localhost:" + std::to_string(3000 + section) + ">.\n   - nested item one\n"
              "   - nested item **two**\n\n";
        md += "| Endpoint | Method | p50 (ms) | p99 (ms) | Notes |\n|:---|:---:|---:|---:|---|\n";
        // In section 1, row 0 reads /v1/beacon, GET, 3 + 7 = 10 ms and 40 + 13 = 53 ms. Rows 0, 3
        // and 6 stream the body and the others are cached.
        for (int row = 0; row < 8; ++row) {
            md += "| `/v1/" + std::string(WORDS[(section + row) % 32]) + "` | " + (row % 2 ? "POST" : "GET") + " | " +
                  std::to_string(3 + (section * 7 + row * 5) % 40) + " | " + std::to_string(40 + (section * 13 + row * 17) % 400) +
                  " | " + (row % 3 ? "cached" : "streams the body") + " |\n";
        }
        md += "\n";
        // The code language changes with each section and repeats after four: Rust in section 1,
        // Python in 2, shell in 3, TypeScript in 4. Except in the shell block, the function name
        // carries the section number.
        switch (section % 4) {
        case 0:
            md += "```ts\nexport async function fetch" + n + "(id: string): Promise<Record<string, number>> {\n"
                  "  const response = await client.get(`/v1/items/${id}`, { retries: 3 });\n"
                  "  if (!response.ok) throw new Error(`failed: ${response.status}`);\n"
                  "  return response.json() as Promise<Record<string, number>>;\n}\n```\n\n";
            break;
        case 1:
            md += "```rust\npub fn checksum_" + n + "(bytes: &[u8]) -> u32 {\n"
                  "    bytes.iter().fold(0u32, |acc, b| acc.rotate_left(5) ^ u32::from(*b))\n}\n```\n\n";
            break;
        case 2:
            md += "```python\ndef summarize_" + n + "(rows: list[dict]) -> dict:\n"
                  "    \"\"\"Totals per key, skipping empty rows.\"\"\"\n"
                  "    totals = {}\n    for row in rows:\n        for key, value in row.items():\n"
                  "            totals[key] = totals.get(key, 0) + value\n    return totals\n```\n\n";
            break;
        default:
            md += "```bash\n# Rebuild and run the " + std::string(WORDS[section % 32]) + " tests\n"
                  "make -C services/" + WORDS[section % 32] + " test -j8 && echo \"ok\"\n```\n\n";
        }
        // Sections 1, 6, 11 and so on. The whole picture is embedded again each time, so these
        // sections are much longer than the rest.
        if (section % 5 == 1)
            md += "![Architecture of section " + n + "](" + diagram + ")\n\n";
        if (section % 6 == 2)
            md += "> [!WARNING]\n> Changing the wire format of `" + std::string(WORDS[section % 32]) +
                  "` needs a migration; read [the guide](docs/migrations.md) first.\n\n";
        // The blank line after the summary is needed: without it Markdown treats what follows as
        // raw HTML and shows the fence as plain text.
        md += "<details><summary>Configuration of section " + n + "</summary>\n\n```yaml\nservice: " +
              WORDS[section % 32] + "\nreplicas: " + std::to_string(2 + section % 5) +
              "\nlimits:\n  cpu: 500m\n  memory: 256Mi\n```\n\n</details>\n\n---\n\n";
    }
    md += "## License\n\nApache-2.0, see [LICENSE](LICENSE).\n";
    return md;
}

std::string readme_reply(const std::string& markdown) {
    return "{\"content\":" + json_string(markdown) + ",\"path\":\"README.md\"}";
}

// Builds three JSON lists first and then places them in the reply. Some values are repeated in
// write_fixture_folder and must match there, such as the 12480 stars of unstarred.json, which is
// one less than in starred.json.
std::string details_reply() {
    std::string languages = "[";
    const char* const names[] = {"TypeScript", "Rust", "Go", "Python", "Kotlin", "Swift", "Shell", "CSS"};
    // The three arrays are read by the same index up to 8, so they must stay equally long. An
    // empty colour is written as null, which gives the reply one language without a colour.
    const char* const colors[] = {"#3178c6", "#dea584", "#00ADD8", "3572A5", "#A97BFF", "#F05138", "#89e051", ""};
    // The shares add up to 100. The sizes below are computed from the index instead and only
    // follow the same falling order.
    const double shares[] = {41.2, 22.5, 14.1, 9.7, 5.3, 3.9, 2.2, 1.1};
    for (int i = 0; i < 8; ++i) {
        if (i > 0) languages += ',';
        languages += "{\"name\":\"" + std::string(names[i]) + "\",\"color\":" +
                     (colors[i][0] ? "\"" + std::string(colors[i]) + "\"" : std::string("null")) +
                     ",\"size\":" + std::to_string(1000 * (9 - i)) + ",\"percentage\":" + std::to_string(shares[i]) + "}";
    }
    languages += "]";
    std::string contributors = "[";
    // The logins are distinct as long as there are no more than 32. The contributors_count of 342
    // is a fixed number, larger than this list.
    for (int i = 0; i < 30; ++i) {
        if (i > 0) contributors += ',';
        contributors += "{\"login\":\"" + std::string(WORDS[i % 32]) + "-dev\",\"avatar_url\":\"\"}";
    }
    contributors += "]";
    std::string commits = "[";
    // One message has a body after a blank line, so the messages need json_string to escape their
    // line breaks.
    const char* const messages[] = {"Speed up the tree builder for large folders",
                                    "Fix the flaky retry test in the gateway",
                                    "Bump the toolchain to the latest stable release",
                                    "Document the release process\n\nWith screenshots.",
                                    "Add tracing to the ingest pipeline",
                                    "Remove the deprecated v0 endpoints"};
    // The index is the last digit of the day, so the loop must not go past ten commits. Commit 1
    // is dated 2026-02-11, and commit 5 is back in January, on the 15th. The authors are words 0,
    // 3, 6 up to 15, which are also among the contributors.
    for (int i = 0; i < 6; ++i) {
        if (i > 0) commits += ',';
        commits += "{\"sha\":\"" + hex_sha(500 + i) + "\",\"message\":" + json_string(messages[i]) +
                   ",\"committed_at\":\"2026-0" + std::to_string(1 + i % 5) + "-1" + std::to_string(i) +
                   "T10:00:00Z\",\"author_login\":\"" + WORDS[i * 3 % 32] + "-dev\",\"author_avatar_url\":null}";
    }
    commits += "]";
    return std::string("{\"node_id\":\"R_kgDOAtlas\",\"name\":\"") + REPO + "\",\"full_name\":\"" + OWNER + "/" + REPO +
           "\",\"viewer_has_starred\":false,\"description\":\"A monorepo of apps, services and shared libraries "
           "that power the Atlas platform.\",\"homepage\":\"atlas.example.dev\",\"language\":\"TypeScript\","
           "\"default_branch\":\"main\",\"stargazers_count\":12480,\"forks_count\":1532,\"subscribers_count\":311,"
           "\"size\":1843200,\"pushed_at\":\"2026-05-20T08:00:00Z\",\"html_url\":\"https://github.com/" +
           OWNER + "/" + REPO + "\",\"owner\":{\"login\":\"" + OWNER + "\",\"avatar_url\":null},"
           "\"license\":{\"key\":\"apache-2.0\",\"name\":\"Apache License 2.0\",\"spdx_id\":\"Apache-2.0\"},"
           "\"languages\":" + languages + ",\"recent_commits\":" + commits + ",\"contributors\":" + contributors +
           ",\"contributors_count\":342}";
}

std::string file_reply(const std::string& text) { return "{\"content\":" + json_string(text) + "}"; }

// Returns an empty text on success, or a message about the first file that failed, with the files
// before it left in place. routes.txt is replaced, so routes that are to be appended must come
// after this call.
std::string write_fixture_folder(const std::string& dir) {
    namespace fs = std::filesystem;
    const fs::path root(dir);
    // The last column must match a name in `files`; nothing here checks that. The sign-out route
    // has a dash there and no file is written for it.
    std::vector<std::string> routes = {
        "# A large repository, nubex-labs/atlas, for trying the repository page by hand.",
        "# METHOD PATTERN STATUS FILE",
        "POST /auth/exchange 200 exchange.json",
        "GET /users/me 200 user.json",
        "POST /api/auth/sign-out 200 -",
        "GET /github/notifications 200 notifications.json",
        "GET /github/repos/me 200 my_repositories.json",
        "POST /github/pr/search 200 search.json",
        "POST /github/pr/filter-options 200 filter_options.json",
    };
    std::vector<std::pair<std::string, std::string>> files = {
        {"exchange.json", "{\"token\":\"fixture-session-token\"}"},
        {"user.json", "{\"id\":\"usr_ada\",\"name\":\"Ada Lovelace\",\"email\":\"ada@example.test\","
                      "\"emailVerified\":true,\"image\":null,\"githubLogin\":\"ada\",\"createdAt\":\"2025-01-02T03:04:05Z\"}"},
        {"notifications.json", "{\"notifications\":[]}"},
        {"my_repositories.json",
         std::string("{\"repositories\":[{\"owner\":\"") + OWNER + "\",\"repo\":\"" + REPO + "\",\"full_name\":\"" + OWNER +
             "/" + REPO + "\",\"description\":\"A monorepo of apps, services and shared libraries\",\"private\":false,"
             "\"owner_avatar_url\":null,\"updated_at\":\"2026-05-20T08:00:00Z\"}]}"},
        {"search.json", "{\"pullRequests\":[]}"},
        {"filter_options.json", "{\"options\":{\"labels\":[],\"authors\":[],\"assignees\":[]}}"},
    };

    const std::string base = std::string("/github/repos/") + OWNER + "/" + REPO;
    // The list is kept because the samples below are looked up in it, so a path with its own text
    // also appears in tree.json.
    const auto paths = tree_paths(100000);
    // At least 131072 bytes. The same text goes into readme.json and into the reply for README.md
    // as a plain file.
    const std::string readme = readme_markdown(128 * 1024);
    files.emplace_back("details.json", details_reply());
    files.emplace_back("branches.json", branches_reply(branch_names(1500)));
    files.emplace_back("tree.json", tree_reply(paths));
    files.emplace_back("readme.json", readme_reply(readme));
    files.emplace_back("starred.json", "{\"viewer_has_starred\":true,\"stargazers_count\":12481}");
    files.emplace_back("unstarred.json", "{\"viewer_has_starred\":false,\"stargazers_count\":12480}");
    // Repeats the message and sha of the first recent commit in details_reply, so the two replies
    // describe the same commit.
    files.emplace_back("commit.json", "{\"message\":\"Speed up the tree builder for large folders\",\"sha\":\"" +
                                          hex_sha(500) + "\",\"html_url\":\"https://github.com/" + OWNER + "/" + REPO +
                                          "/commit/" + hex_sha(500) + "\"}");
    files.emplace_back("asset.json", "{\"contentBase64\":\"" + to_base64(picture_png(640, 360, 3)) + "\"}");
    files.emplace_back("file_generic.json",
                       file_reply("// The fixture backend serves this text for files it has no text of its own for.\n"));
    routes.push_back("GET " + base + " 200 details.json");
    routes.push_back("GET " + base + "/branches 200 branches.json");
    routes.push_back("GET " + base + "/trees/{ref} 200 tree.json");
    routes.push_back("GET " + base + "/readme 200 readme.json");
    routes.push_back("PUT " + base + "/star 200 starred.json");
    routes.push_back("DELETE " + base + "/star 200 unstarred.json");
    // The Pull Requests and Issues tabs load their lists too: empty ones here.
    files.emplace_back("pull_requests.json", "{\"pullRequests\":[],\"page\":1,\"perPage\":30,\"totalPages\":1,\"pullRequestCount\":0}");
    files.emplace_back("issues.json", "{\"issues\":[],\"issueCount\":0,\"page\":1,\"perPage\":30,\"totalPages\":1}");
    routes.push_back("GET " + base + "/pr 200 pull_requests.json");
    routes.push_back("GET " + base + "/issues 200 issues.json");
    routes.push_back("GET /github/file/commit 200 commit.json");
    routes.push_back("GET /github/file/asset 200 asset.json");
    routes.push_back("GET /github/file 200 file_generic.json");

    // Files with their own text: one of each kind the Code tab shows differently.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"README.md", readme},
        {"LICENSE", "Apache License\nVersion 2.0, January 2004\nhttp://www.apache.org/licenses/\n"},
        {"package.json", "{\n  \"name\": \"atlas\",\n  \"private\": true,\n  \"workspaces\": [\"apps/*\", \"packages/*\"],\n"
                         "  \"scripts\": { \"build\": \"turbo run build\", \"test\": \"turbo run test\" }\n}\n"},
        {"Cargo.toml", "[workspace]\nmembers = [\"libs/*\", \"services/*\"]\nresolver = \"2\"\n\n[profile.release]\nlto = true\n"},
        {"Makefile", "SERVICE ?= gateway\n\n.PHONY: dev test\ndev:\n\t$(MAKE) -C services/$(SERVICE) run\n\ntest:\n\tcargo test --workspace\n"},
        {"CONTRIBUTING.md", "# Contributing\n\n1. Fork the repository.\n2. Create a branch.\n3. Open a pull request.\n\n"
                            "| Check | Command |\n|---|---|\n| lint | `make lint` |\n| tests | `make test` |\n"},
    };
    // The first generated file (below the top folder) of some languages gets real-looking text.
    const auto sample = [&](const char* extension) -> std::optional<std::string> {
        // Takes the first match in list order. The slash test skips top-level files, so .md does
        // not find README.md, and .ts does not match a .tsx file because the whole ending is
        // compared. Without a match the sample is left out.
        for (const auto& path : paths)
            if (path.ends_with(extension) && path.find('/') != std::string::npos) return path;
        return std::nullopt;
    };
    // The six fixed texts take the numbers 0 to 5, and the generated samples follow, up to 10 when
    // each language is found.
    std::vector<std::pair<std::string, std::string>> samples = texts;
    if (auto p = sample(".ts"))
        samples.emplace_back(*p, "import { client } from \"../api\";\n\nexport interface Item {\n  id: string;\n  score: number;\n}\n\n"
                                 "export async function load(id: string): Promise<Item> {\n  const reply = await client.get(`/items/${id}`);\n"
                                 "  if (!reply.ok) {\n    throw new Error(`request failed: ${reply.status}`);\n  }\n  return reply.json();\n}\n");
    if (auto p = sample(".rs"))
        samples.emplace_back(*p, "use std::collections::HashMap;\n\n/// Counts the words of a text.\npub fn count(text: &str) -> HashMap<&str, usize> {\n"
                                 "    let mut counts = HashMap::new();\n    for word in text.split_whitespace() {\n"
                                 "        *counts.entry(word).or_insert(0) += 1;\n    }\n    counts\n}\n");
    if (auto p = sample(".py"))
        samples.emplace_back(*p, "from dataclasses import dataclass\n\n\n@dataclass\nclass Point:\n    x: float\n    y: float\n\n"
                                 "    def length(self) -> float:\n        return (self.x ** 2 + self.y ** 2) ** 0.5\n");
    if (auto p = sample(".svg"))
        samples.emplace_back(*p, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"120\" viewBox=\"0 0 240 120\">\n"
                                 "  <rect width=\"240\" height=\"120\" rx=\"16\" fill=\"#3178c6\"/>\n"
                                 "  <circle cx=\"60\" cy=\"60\" r=\"36\" fill=\"#f4d35e\"/>\n"
                                 "  <path d=\"M120 90 L150 30 L180 90 Z\" fill=\"#ee964b\"/>\n</svg>\n");
    if (auto p = sample(".md"))
        samples.emplace_back(*p, "# Notes\n\nA page of the docs with a table and code.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```go\nfunc main() {}\n```\n");
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Files are named by number, so the folders of a repository path need not be recreated on
        // disk: README.md is served from files/0.json.
        const std::string name = "files/" + std::to_string(i) + ".json";
        files.emplace_back(name, file_reply(samples[i].second));
        // The path stands in a query string and is therefore encoded.
        routes.push_back("GET /github/file?path=" + api::form_encode(samples[i].first) + " 200 " + name);
    }

    for (const auto& [name, bytes] : files) {
        if (!write_file(root / name, bytes)) return "cannot write " + (root / name).string();
    }
    std::string listing;
    // The last line ends with a line break too, so routes appended later start on a line of their
    // own.
    for (const auto& line : routes) listing += line + "\n";
    // Written last, so the new list of routes appears only once the files it names have been
    // written.
    if (!write_file(root / "routes.txt", listing)) return "cannot write routes.txt";
    return {};
}

} // namespace nubex::bench::repo_fixtures
