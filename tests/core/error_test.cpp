/*
 * Checks that errors nest: `context` wraps an error in a new one that has the old as its cause,
 * `chain` joins the messages from the outside in, and `fail` makes a Result that holds an error.
 */
#include "core/error.h"

#include <gtest/gtest.h>

namespace nubex {
namespace {

TEST(Error, ContextBecomesTheOutermostMessageAndKeepsTheCause) {
    const Error inner("object not found", "not_found");
    const Error outer = inner.context("read HEAD commit").context("load history");
    EXPECT_EQ(outer.message(), "load history");
    EXPECT_EQ(outer.chain(), "load history: read HEAD commit: object not found");
    ASSERT_NE(outer.cause(), nullptr);
    EXPECT_EQ(outer.cause()->message(), "read HEAD commit");
    // The kind was given to the innermost error, two causes down, and is still found.
    EXPECT_TRUE(outer.has_kind("not_found"));
    EXPECT_FALSE(outer.has_kind("unauthorized"));
}

TEST(Error, FailMakesAnUnexpectedResult) {
    const Result<int> r = fail("Branch name cannot be empty");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "Branch name cannot be empty");
    EXPECT_EQ(r.error().cause(), nullptr);
}

} // namespace
} // namespace nubex
