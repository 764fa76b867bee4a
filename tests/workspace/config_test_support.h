/*
 * Isolates a test from the user's settings by changing environment variables, which belong to the
 * whole process. SetUp records the old values before it changes one, and TearDown puts them back
 * and removes the folder, so a derived fixture that overrides either has to call the base method.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace nubex::workspace::config::testing {

// Points the configuration root at a fresh temporary folder for one test and restores the
// environment afterwards.
class ConfigFolder : public ::testing::Test {
protected:
    void SetUp() override {
        save("XDG_CONFIG_HOME", saved_xdg_, had_xdg_);
        save("HOME", saved_home_, had_home_);
        save("NUBEX_PROFILE", saved_profile_, had_profile_);
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/nubex-config-XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        unsetenv("NUBEX_PROFILE");
    }
    void TearDown() override {
        restore("XDG_CONFIG_HOME", saved_xdg_, had_xdg_);
        restore("HOME", saved_home_, had_home_);
        restore("NUBEX_PROFILE", saved_profile_, had_profile_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::filesystem::path db_file() const { return root_ / "nubex" / "nubex.sqlite"; }

    std::filesystem::path root_;

private:
    static void save(const char* name, std::string& value, bool& had) {
        const char* v = std::getenv(name);
        // Tells a variable set to "" from one that is not set, since the saved value is empty in
        // both cases.
        had = v != nullptr;
        value = v ? v : "";
    }
    static void restore(const char* name, const std::string& value, bool had) {
        if (had) setenv(name, value.c_str(), 1);
        else unsetenv(name);
    }
    std::string saved_xdg_, saved_home_, saved_profile_;
    bool had_xdg_ = false, had_home_ = false, had_profile_ = false;
};

} // namespace nubex::workspace::config::testing
