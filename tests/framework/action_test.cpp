/*
 * Checks that the global action registry holds the program's actions, builds them by name and
 * refuses bad requests with exact messages. The registry tests read it through a const reference,
 * and the table of refusals complements the loop that builds everything else. The last test leaves
 * the registry aside and compares and clones action objects directly, using VariableListConfirm
 * for its field.
 */
#include "framework/app_actions.h"

#include <gtest/gtest.h>

namespace nubex::fw {
namespace {

TEST(ActionRegistry, HoldsEveryActionOfTheProgramUnderItsName) {
    const ActionRegistry& registry = ActionRegistry::global();
    // Counting by prefix makes an added or dropped action fail the test, so these totals must
    // change together with the action list. A name under another prefix adds to no count but still
    // gets the metadata checks.
    std::size_t workspace = 0, editor = 0, list = 0;
    for (auto name : registry.names()) {
        if (name.starts_with("workspace::")) ++workspace;
        else if (name.starts_with("editor::")) ++editor;
        else if (name.starts_with("ui_variable_list::")) ++list;
        const ActionEntry* entry = registry.find(name);
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(entry->json_schema.has_value());
        EXPECT_TRUE(entry->deprecated_aliases.empty());
        EXPECT_FALSE(entry->deprecation_message.has_value());
        EXPECT_FALSE(entry->documentation.has_value());
    }
    EXPECT_EQ(workspace, 25u);
    EXPECT_EQ(editor, 44u);
    EXPECT_EQ(list, 4u);
    // The size covers the whole qualified name: 16 characters for ui_variable_list, 2 for the
    // colons and 18 for VariableListCancel make 36.
    EXPECT_EQ(std::string_view(ui_variable_list::VariableListCancel::NAME).size(), 36u);
    EXPECT_EQ(std::string_view(ui_variable_list::VariableListConfirm::NAME).size(), 37u);
    EXPECT_EQ(std::string_view(ui_variable_list::VariableListSelectUp::NAME).size(), 38u);
    EXPECT_EQ(std::string_view(ui_variable_list::VariableListSelectDown::NAME).size(), 40u);
}

TEST(ActionRegistry, BuildsParameterlessActionsFromAnyJsonOrNone) {
    const ActionRegistry& registry = ActionRegistry::global();
    for (auto name : registry.names()) {
        // Confirm refuses to build with or without JSON, which RefusesWhatCannotBeBuilt checks.
        if (name == ui_variable_list::VariableListConfirm::NAME) continue;
        // An action without parameters must accept valid JSON of a shape it has no use for, so
        // null, an object, an array and a string are tried besides no JSON.
        for (std::optional<std::string_view> json :
             {std::optional<std::string_view>{}, std::optional<std::string_view>{"null"},
              std::optional<std::string_view>{"{\"secondary\": true}"},
              std::optional<std::string_view>{"[1, 2]"}, std::optional<std::string_view>{"\"x\""}}) {
            SCOPED_TRACE(std::string(name) + " " + std::string(json.value_or("(none)")));
            auto built = registry.build(name, json);
            ASSERT_TRUE(built.has_value()) << built.error().message();
            EXPECT_EQ((*built)->name(), name);
        }
    }
    auto toggle = registry.build("workspace::ToggleDiffView");
    ASSERT_TRUE(toggle.has_value());
    EXPECT_TRUE((*toggle)->is<workspace::ToggleDiffView>());
}

TEST(ActionRegistry, RefusesWhatCannotBeBuilt) {
    const ActionRegistry& registry = ActionRegistry::global();
    struct Case {
        std::string_view name;
        std::optional<std::string_view> json;
        std::string_view message;
    };
    // Confirm is refused even with well-formed JSON. OpenGitPage takes no parameters and builds
    // from valid JSON above, so its failure on a lone brace shows that the argument is parsed all
    // the same.
    const Case cases[] = {
        {"ui_variable_list::VariableListConfirm", std::nullopt,
         "ui_variable_list::VariableListConfirm cannot be built from JSON"},
        {"ui_variable_list::VariableListConfirm", "{\"secondary\": true}",
         "ui_variable_list::VariableListConfirm cannot be built from JSON"},
        {"workspace::Nope", std::nullopt, "no action named \"workspace::Nope\""},
        {"workspace::OpenGitPage", "{", "invalid JSON argument for action workspace::OpenGitPage"},
        {"workspace::OpenGitPage", "", "invalid JSON argument for action workspace::OpenGitPage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto built = registry.build(c.name, c.json);
        ASSERT_FALSE(built.has_value());
        EXPECT_EQ(built.error().message(), c.message);
    }
}

TEST(Action, EqualityAndCloneFollowKindAndFields) {
    const workspace::OpenGitPage git;
    const workspace::OpenGithubPage github;
    const ui_variable_list::VariableListConfirm plain(false);
    const ui_variable_list::VariableListConfirm secondary(true);
    EXPECT_TRUE(git.equals(workspace::OpenGitPage{}));
    EXPECT_FALSE(git.equals(github));
    EXPECT_FALSE(plain.equals(secondary));
    EXPECT_TRUE(secondary.equals(ui_variable_list::VariableListConfirm(true)));
    auto copy = secondary.clone();
    ASSERT_TRUE(copy->is<ui_variable_list::VariableListConfirm>());
    EXPECT_TRUE(copy->as<ui_variable_list::VariableListConfirm>()->secondary);
    EXPECT_TRUE(*copy == secondary);
    EXPECT_EQ(copy->name(), "ui_variable_list::VariableListConfirm");
}

} // namespace
} // namespace nubex::fw
