#pragma once

// The pull-request page's view in a shown window (offscreen), driven with real mouse events.

#include "../github_page/home_widget_support.h"
#include "pr_page_test_support.h"
#include "workspace/github_pr_page/github_pr_page_widget.h"

namespace nubex::workspace::github_pr_page::testing {

// Screenshots go to this test binary's artifacts folder.
using github_page::testing::artifact;

// The shown page over a fixture of the page's tests (`PrPageFixture` or one built on it).
template <typename Base> class PrWidgetFixtureOn : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        page_ = this->make_page();
        widget_ = new GithubPrDetailsPageWidget(*page_);
        root_ = test::show_in_root(widget_);
        this->settle();
    }
    void TearDown() override {
        root_.reset();
        page_.reset();
        Base::TearDown();
    }

    // The widget named `id` on screen, else the first of that name: rows the Overview dropped
    // (scrolled away, or of the pull request shown before) linger hidden until deleted.
    template <typename T = QWidget> T* find(const QString& id) const {
        const auto all = root_->findChildren<T*>(id);
        for (T* w : all)
            if (w->isVisible()) return w;
        return all.isEmpty() ? nullptr : all.front();
    }
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
        this->settle();
    }

    std::unique_ptr<GithubPrDetailsPage> page_;
    std::unique_ptr<kit::Root> root_;
    GithubPrDetailsPageWidget* widget_ = nullptr;
};

using PrWidgetFixture = PrWidgetFixtureOn<PrPageFixture>;

} // namespace nubex::workspace::github_pr_page::testing
