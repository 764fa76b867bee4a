// One QApplication for every test of a binary, created before the first test runs;
// gtest_main provides main(). Every test starts from the application's own look: a test that
// applies the program's theme (its font, palette and style sheet on the whole application) has
// it taken back when it ends, so no test measures text in a font an earlier test left behind.
#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

#include <gtest/gtest.h>

namespace {

class QtApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        // Tests need no display unless the caller asks for a real one.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "nubex_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        font_ = QApplication::font();
        palette_ = QApplication::palette();
        style_sheet_ = app_->styleSheet();
    }
    // Puts back what a test changed of the application's look.
    static void restore() {
        if (!app_) return;
        if (app_->styleSheet() != style_sheet_) app_->setStyleSheet(style_sheet_);
        if (QApplication::palette() != *palette_) QApplication::setPalette(*palette_);
        if (QApplication::font() != *font_) QApplication::setFont(*font_);
    }
    void TearDown() override {
        font_.reset();
        palette_.reset();
        delete app_;
        app_ = nullptr;
    }

private:
    static inline QApplication* app_ = nullptr;
    // Taken once the application exists; a font or palette made before it would be Qt's
    // fallback.
    static inline std::optional<QFont> font_;
    static inline std::optional<QPalette> palette_;
    static inline QString style_sheet_;
};

class LookRestorer final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { QtApplicationEnvironment::restore(); }
};

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
[[maybe_unused]] const bool restorer = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LookRestorer);
    return true;
}();

} // namespace
