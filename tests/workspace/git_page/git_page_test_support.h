#pragma once

// The Git page's tests: a page over real repositories in temporary folders, driven by the
// manual executor, with a recorder in place of crash reporting.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "config_test_support.h"
#include "fixture.h"
#include "framework/executor.h"
#include "framework/fake_platform.h"
#include "framework/stores.h"
#include "git/merge.h"
#include "workspace/config/config.h"
#include "workspace/git_page/git_page.h"
#include "workspace/git_page/work_tree_monitor.h"

namespace nubex::workspace::git_page {

class GitPageTestAccess {
public:
    static std::uint64_t watch_reads(const GitPage& page) { return page.watch_reads_; }
    // Loses the change events gathered so far, as a file system that sends none would.
    static void drop_monitor_events(GitPage& page) {
        if (page.monitor_) page.monitor_->take_changes();
    }
    // Spawned gits of the page's operations give up after this much silence.
    static void set_git_idle_timeout(GitPage& page, std::chrono::milliseconds limit) {
        page.git_idle_timeout_ = limit;
    }
    // What selecting another repository and closing the page do to running operations.
    static void cancel_operations(GitPage& page) { page.cancel_operations(); }
};

namespace testing {

using git::testing::TestRepo;

// What the page reported, in order.
struct Recorded {
    std::vector<std::pair<std::string, crash::JsonMap>> breadcrumbs;
    std::vector<std::tuple<std::string, std::string, crash::JsonMap>> unexpected;
    std::vector<std::tuple<std::string, std::string, crash::JsonMap>> expected;

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& b : breadcrumbs) out.push_back(b.first);
        return out;
    }
    const crash::JsonMap* breadcrumb(const std::string& message) const {
        for (const auto& b : breadcrumbs)
            if (b.first == message) return &b.second;
        return nullptr;
    }
};

struct Shown {
    QString id, title, message;
};

// The editor the file view will supply, reduced to what the page asks of it.
class TestEditor final : public OpenFileEditor {
public:
    explicit TestEditor(std::string path) : path_(std::move(path)) {}
    std::string path() const override { return path_; }
    bool is_dirty() const override { return dirty; }
    bool has_conflicts() override { return conflicts; }
    bool is_read_only() const override { return read_only; }
    void accept_all_conflicts(bool incoming) override {
        accepted.push_back(incoming);
        conflicts = false;
    }
    void reload_diff() override { ++reloads; }
    void set_diff_layout(bool split) override { this->split = split; }
    void set_ignore_whitespace(bool ignore) override { ignore_whitespace = ignore; }
    void save(std::function<void(Status)> done) override {
        ++saves;
        if (on_save) on_save();
        dirty = false;
        if (done) done({});
    }

    bool dirty = false;
    bool conflicts = false;
    bool read_only = false;
    std::vector<bool> accepted; // the sides every accept-all kept, in order
    bool split = false;
    bool ignore_whitespace = false;
    int reloads = 0;
    int saves = 0;
    // What a save writes, as the file view's editor writes its text.
    std::function<void()> on_save;

private:
    std::string path_;
};

// f.txt changed on main ("ours") and on branch other ("theirs") since their common commit;
// with `merge`, main is left in the middle of the conflicted merge of other.
inline void diverge_on_f(TestRepo& repo, bool merge) {
    repo.git({"checkout", "-q", "-b", "other"});
    repo.write("f.txt", "theirs\n");
    repo.commit_all("theirs");
    repo.git({"checkout", "-q", "main"});
    repo.write("f.txt", "ours\n");
    repo.commit_all("ours");
    if (merge) repo.git_raw({"merge", "other"});
}

// f.txt changed on main ("main change") and, one commit a summary, on branch topic since
// their common commit; topic is checked out, ready to be rebased onto main with conflicts.
inline void diverge_topic(TestRepo& repo, const std::vector<std::string>& topic_commits = {"topic change"}) {
    repo.git({"checkout", "-q", "-b", "topic"});
    for (const auto& summary : topic_commits) {
        repo.write("f.txt", summary + "\n");
        repo.commit_all(summary);
    }
    repo.git({"checkout", "-q", "main"});
    repo.write("f.txt", "main\n");
    repo.commit_all("main change");
    repo.git({"checkout", "-q", "topic"});
}

// The PNG bytes of a red picture of that size.
inline std::string png_bytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Whether the palette the page asked for has a row titled `title`.
inline bool palette_offers(const PaletteRequest& request, const char* title) {
    return std::any_of(request.rows.begin(), request.rows.end(), [&](const ui::PaletteCommand& row) {
        return row.title == QString::fromLatin1(title);
    });
}

// A repository with one commit and a bare remote it tracks.
struct WithRemote {
    git::testing::TempDir remote_dir;
    TestRepo repo;
    WithRemote() {
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        repo.git({"init", "-q", "--bare", remote_dir.str()});
        repo.git({"remote", "add", "origin", remote_dir.str()});
        repo.git({"push", "-q", "-u", "origin", "main"});
    }
};

// f.txt committed as "base", topic diverged from main as `diverge_topic` leaves it, and the
// rebase of topic onto main stopped on its first commit's conflict: a rebase the page's Git
// layer runs, or, with `git_runs_it`, one git runs itself (which libgit2 cannot continue).
inline void stop_topic_rebase(TestRepo& repo, bool git_runs_it,
                              const std::vector<std::string>& topic_commits = {"topic change"}) {
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_topic(repo, topic_commits);
    if (git_runs_it)
        repo.git_raw({"rebase", "main"});
    else
        ASSERT_FALSE(git::rebase_onto(repo.root(), {"main", false}));
}

class PageTest : public config::testing::ConfigFolder {
protected:
    void TearDown() override {
        page_.reset();
        executor_.run_until_idle();
        ConfigFolder::TearDown();
    }

    GitPageReporter reporter() {
        GitPageReporter r;
        r.breadcrumb = [this](const std::string& m, crash::JsonMap d) {
            recorded_.breadcrumbs.emplace_back(m, std::move(d));
        };
        r.unexpected_error = [this](const std::string& op, const Error& e, crash::JsonMap d) {
            recorded_.unexpected.emplace_back(op, e.chain(), std::move(d));
        };
        r.expected_error = [this](const std::string& op, const std::string& t, crash::JsonMap d) {
            recorded_.expected.emplace_back(op, t, std::move(d));
        };
        return r;
    }

    // A page whose most recent repository is `repo` (none: no recent repository), loaded.
    GitPage& make_page(std::optional<std::string> repo = std::nullopt) {
        if (repo) {
            EXPECT_TRUE(config::record_recent_repository(*repo));
        }
        page_ = std::make_unique<GitPage>(stores_, platform_, reporter());
        QObject::connect(page_.get(), &GitPage::notification_requested, page_.get(),
                         [this](const QString& id, const QString& title, const QString& message) {
                             shown_.push_back({id, title, message});
                         });
        QObject::connect(page_.get(), &GitPage::notice_requested, page_.get(),
                         [this](const QString& id, NoticeKind kind, const QString& title, const QString& message) {
                             notices_.push_back({kind, title, message, id});
                         });
        QObject::connect(page_.get(), &GitPage::notice_withdrawn, page_.get(),
                         [this](const QString& id) { withdrawn_.push_back(id); });
        QObject::connect(page_.get(), &GitPage::confirm_requested, page_.get(),
                         [this](const ConfirmRequest& r) { confirms_.push_back(r); });
        QObject::connect(page_.get(), &GitPage::unsaved_changes_requested, page_.get(),
                         [this](const UnsavedChangesRequest& r) { unsaved_.push_back(r); });
        settle();
        return *page_;
    }

    void settle() { executor_.run_until_idle(); }
    // What the page hands its view to open the palette with, once the lists are read: one
    // request, or none when the page opens no palette.
    std::vector<PaletteRequest> open_palette(GitPage& page, bool branch_picker = false) {
        std::vector<PaletteRequest> opened;
        const auto connection = QObject::connect(&page, &GitPage::palette_requested, &page,
                                                 [&](const PaletteRequest& r) { opened.push_back(r); });
        page.show_command_palette(branch_picker);
        settle();
        QObject::disconnect(connection);
        return opened;
    }
    // f.txt resolved to `text` and staged, then the rebase continued (by a commit, which
    // continues it, with `by_commit`).
    void resolve_and_continue(GitPage& page, TestRepo& repo, const std::string& text,
                              bool by_commit = false) {
        repo.write("f.txt", text);
        repo.git({"add", "f.txt"});
        page.reload_status();
        settle();
        if (by_commit)
            page.commit();
        else
            page.continue_rebase();
        settle();
    }
    // A force push as the user makes it: the question, then its confirmation.
    void force_push_confirmed(GitPage& page) {
        const auto asked = confirms_.size();
        page.force_push();
        settle();
        ASSERT_EQ(confirms_.size(), asked + 1);
        const auto confirm = confirms_.back().on_confirm;
        confirm();
    }
    // One cycle of the watch loop.
    void tick() { executor_.advance(GitPage::WATCH_INTERVAL); }

    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& e : page_->status_entries()) out.push_back(e.path);
        return out;
    }

    fw::ManualExecutor executor_;
    fw::ScopedExecutor scoped_{executor_};
    fw::GlobalStores stores_;
    fw::FakePlatformServices platform_;
    Recorded recorded_;
    std::vector<Shown> shown_;
    struct Notice {
        NoticeKind kind;
        QString title, message;
        QString id;
    };
    std::vector<Notice> notices_;
    // The identities of the notices and failure notifications the page took away, in order.
    std::vector<QString> withdrawn_;
    std::vector<ConfirmRequest> confirms_;
    std::vector<UnsavedChangesRequest> unsaved_;
    std::unique_ptr<GitPage> page_;
};

} // namespace testing
} // namespace nubex::workspace::git_page
