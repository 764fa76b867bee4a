/*
 * Adds an offscreen window to a page fixture: show() builds the view over a GitPage inside a root
 * window, waits until it is exposed and lets it catch up. Clicks are sent through QTest and end in
 * the same pumping, so a test can check their results on the next line. Base must supply settle(),
 * stores_ and TearDown().
 */
#pragma once

// The Git page's view in an offscreen window, over any of the page fixtures.

#include <memory>

#include <QApplication>
#include <QTest>

#include "framework/keymap.h"
#include "kit/root.h"
#include "ui/assets.h"
#include "workspace/git_page/git_page.h"
#include "workspace/git_page/git_page_widget.h"

namespace nubex::workspace::git_page::testing {

template <typename Base> class PageWindowTest : public Base {
  protected:
    void show(GitPage& page) {
        static const ui::EmbeddedAssets assets;
        // Only a pointer is handed over, hence the static object.
        kit::set_asset_source(&assets);
        root_ = std::make_unique<kit::Root>();
        widget_ = new GitPageWidget(page, this->stores_, keymap_);
        root_->set_view(widget_);
        root_->resize(1200, 800);
        root_->show();
        QApplication::setActiveWindow(root_.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
        pump();
    }
    // Model changes reach the view after the executor ran; Qt delivers the rest.
    void pump() {
        for (int i = 0; i < 3; ++i) {
            this->settle();
            QCoreApplication::processEvents();
        }
    }
    void TearDown() override {
        // The view was built over Base's stores_, so the window goes before Base tears down.
        root_.reset();
        Base::TearDown();
    }
    void click(QWidget* widget, QPoint at) {
        QTest::mouseMove(widget, at);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
        pump();
    }
    void click(QWidget* widget) { click(widget, widget->rect().center()); }
    template <typename T> T* find(const char* id) const {
        return root_->findChild<T*>(QString::fromLatin1(id));
    }

    fw::Keymap keymap_;
    std::unique_ptr<kit::Root> root_;
    GitPageWidget* widget_ = nullptr;
};

} // namespace nubex::workspace::git_page::testing
