#pragma once

// The home page's view in a shown window (offscreen), driven with real key and mouse events.

#include <QDir>
#include <QListView>
#include <QTest>

#include "framework/dispatch.h"
#include "framework/keymap.h"
#include "home_test_support.h"
#include "kit/button.h"
#include "kit/root.h"
#include "ui/variable_list.h"
#include "workspace/github_page/github_page_widget.h"

namespace nubex::workspace::github_page::testing {

// Where a test writes a screenshot: the build folder's artifacts of these tests.
inline QString artifact(const QString& name) {
    QDir dir(QStringLiteral(NUBEX_GITHUB_HOME_ARTIFACTS));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

inline void install_list_keys() {
    static fw::KeyDispatcher* dispatcher = [] {
        ui::init();
        auto* d = new fw::KeyDispatcher(fw::Keymap::global(), qApp);
        d->install();
        return d;
    }();
    (void)dispatcher;
}

class HomeWidgetFixture : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        install_list_keys();
        before_page();
        page_ = std::make_unique<GithubPage>(stores_, &platform_);
        widget_ = new GithubPageWidget(*page_);
        root_ = test::show_in_root(widget_, {1400, 900});
        settle();
    }
    void TearDown() override {
        root_.reset();
        page_.reset();
        settle();
        HomeFixture::TearDown();
    }

    // Runs in the configuration folder before the page is built (to store tabs, say).
    virtual void before_page() {}

    template <typename T = QWidget> T* find(const QString& id) const {
        return root_->findChild<T*>(id);
    }
    kit::Button* button(const QString& id) const { return find<kit::Button>(id); }
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }
    // A click at `pos` inside row `index` of a list (row coordinates: from its top-left).
    void click_row(ui::VariableList* list, int index, std::optional<QPoint> pos = std::nullopt) {
        const QRect rect = list->row_rect(index);
        QTest::mouseClick(list->list_view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          pos ? rect.topLeft() + *pos : rect.center());
        settle();
    }
    void press(Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = root_.get();
        QTest::keyClick(target, key);
        settle();
    }
    void type(const QString& text) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, text);
        settle();
    }

    std::unique_ptr<GithubPage> page_;
    std::unique_ptr<kit::Root> root_;
    GithubPageWidget* widget_ = nullptr;
};

} // namespace nubex::workspace::github_page::testing
