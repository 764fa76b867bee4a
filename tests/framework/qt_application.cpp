// Every framework test runs with a QApplication (offscreen); gtest_main provides main().
#include <gtest/gtest.h>

#include <QApplication>

namespace {

// gtest calls SetUp before the first test and TearDown after the last, so the application exists
// during every test body.
class QtApplicationEnvironment final : public testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv, so they are static and outlive it.
        static int argc = 1;
        static char name[] = "nubex_framework_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

// Registered during static initialisation, before main runs the tests; gtest owns and deletes the
// environment.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
