#pragma once

// The pull-request page's tests: the home page's signed-in backend (user, lists) with generated
// pull requests served beside it, the manual executor and the captured reports.

#include <memory>
#include <string>

#include "../github_page/home_test_support.h"
#include "api/json_writer.h"
#include "support/pr_fixtures.h"
#include "workspace/config/config.h"
#include "workspace/github_pr_page/github_pr_page.h"

namespace nubex::workspace::github_pr_page::testing {

using github_page::testing::Reports;

class PrPageFixture : public github_page::testing::HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        sign_in();
        serve(small_, 42);
        test::PrFixtureOptions other = small_;
        other.number = 7;
        other.seed = 9;
        serve(other, 7);
    }

    // Requests still queued would otherwise meet a backend that is shutting down.
    void TearDown() override {
        settle();
        HomeFixture::TearDown();
    }

    void serve(const test::PrFixtureOptions& options, std::uint64_t number) {
        test::PrFixtureOptions o = options;
        o.number = number;
        test::serve_pr_fixture(backend_, test::generate_pr_fixture(o), number);
    }
    // Replaces one reply of pull request `number` ("" for the details, or "/commits", ...).
    void answer(std::uint64_t number, const std::string& suffix, int status, std::string body) {
        backend_.on("GET", "/github/pr/" + std::to_string(number) + suffix,
                    test::FakeReply(status, std::move(body)));
    }

    // Every file of every pull request reads the same text: "text line 1" to "text line N".
    void serve_every_file(int lines) {
        std::string text;
        for (int i = 1; i <= lines; ++i) text += "text line " + std::to_string(i) + "\n";
        api::JsonWriter w;
        w.begin_object();
        w.key("content");
        w.value_text(text);
        w.end_object();
        backend_.on("GET", "/github/file", test::FakeReply(200, w.take()));
    }

    std::unique_ptr<GithubPrDetailsPage> make_page() {
        auto page = std::make_unique<GithubPrDetailsPage>(stores_, platform_);
        stores_.set(GithubPrDetailsPageHandle{page.get()});
        return page;
    }

    void open(GithubPrDetailsPage& page, std::uint64_t number, PrOpenTarget target = {}) {
        page.open_pull_request("acme", "web", number, std::nullopt, target);
    }

    std::string location() const { return navigation::current_location(stores_); }

    test::PrFixtureOptions small_;
};

} // namespace nubex::workspace::github_pr_page::testing
