#pragma once

// The Git page against the fake backend, for the session and pull-request tests: the page can
// sign in, and its repository's pushes go to a local bare remote while its GitHub binding
// comes from a second remote with a GitHub address (never contacted).

#include <string>

#include "api/client.h"
#include "git_page_test_support.h"
#include "support/fake_backend.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/stores.h"
#include "workspace/root/workspace_view.h"

namespace nubex::workspace::git_page::testing {

// main tracks origin (a bare repository); "github" names acme/web. Without the GitHub remote
// every remote can be fetched.
struct GithubRepo {
    git::testing::TempDir remote_dir;
    TestRepo repo;
    explicit GithubRepo(bool github_remote = true) {
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        repo.git({"init", "-q", "--bare", remote_dir.str()});
        repo.git({"remote", "add", "origin", remote_dir.str()});
        if (github_remote) repo.git({"remote", "add", "github", "https://github.com/acme/web.git"});
        repo.git({"push", "-q", "-u", "origin", "main"});
    }
    // Someone else adds theirs.txt on the remote's `branch`; the branch's new tip.
    std::string push_theirs(const std::string& branch) {
        TestRepo other;
        other.git({"pull", "-q", remote_dir.str(), branch});
        other.write("theirs.txt", "theirs\n");
        other.commit_all("theirs");
        other.git({"push", "-q", remote_dir.str(), "HEAD:" + branch});
        return other.head();
    }
    // A local branch with one commit that is not on any remote.
    void local_branch(const std::string& name) {
        repo.git({"checkout", "-q", "-b", name});
        repo.write(name + ".txt", name + "\n");
        repo.commit_all("work on " + name);
    }
};

class BackendPageTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        ASSERT_EQ(backend_.load_fixtures(NUBEX_BACKEND_FIXTURES), "");
        api::ApiClientOptions options;
        options.base_url = backend_.base_url();
        client_.emplace(options);
        stores_.set(WorkspaceApi{*client_});
    }
    // The clients go before the backend: an idle kept-alive connection would hold its
    // shutdown for seconds.
    void TearDown() override {
        PageTest::TearDown();
        stores_.remove<WorkspaceApi>();
        client_.reset();
    }
    // The page on `repo`, signed in through a callback code.
    GitPage& signed_in_page(const std::string& repo) {
        GitPage& page = make_page(repo);
        page.exchange_auth_code("the-code");
        settle();
        return page;
    }
    bool signed_in() const { return auth_state::is_signed_in(stores_); }
    bool signed_out() const {
        return std::holds_alternative<auth_state::Unauthenticated>(
            auth_state::current_auth_state(stores_));
    }
    std::vector<test::RecordedRequest> requests_to(const std::string& method,
                                                   const std::string& path) const {
        std::vector<test::RecordedRequest> out;
        for (const auto& r : backend_.requests())
            if (r.method == method && r.path == path) out.push_back(r);
        return out;
    }
    std::string location() const { return navigation::current_location(stores_); }

    test::FakeBackend backend_;
    std::optional<api::ApiClient> client_;
};

// The create reply's pull request, numbered `number`.
inline std::string created_reply(int number) {
    return R"({"pullRequest":{"number":)" + std::to_string(number) +
           R"(,"title":"t","state":"open","created_at":"c","draft":false,"updated_at":"u",)"
           R"("author":{"login":"alice"},"labels":[],"repository":{"owner":"acme","repo":"web"}}})";
}

} // namespace nubex::workspace::git_page::testing
