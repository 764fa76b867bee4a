/*
 * Clicks and keys are sent to a Pagination and a Checkbox, and their state and signals are
 * checked. The list of pages to show is tested first as a plain function of current and total. The
 * widget test then finds page buttons by object name, so the pager is named before its pages are
 * set. In both widgets a change made from code is told apart from one made by the user.
 */
#include "kit/button.h"
#include "kit/checkbox.h"
#include "kit/pagination.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace nubex::kit;

namespace {

// Joins the pager's own name and the suffix, as in "pr-pagination" + "-page-2". The result is null
// when no such button exists, so callers check it before use.
Button* page_button(Pagination& pager, const QString& suffix) {
    return pager.findChild<Button*>(pager.objectName() + suffix);
}

} // namespace

TEST(Pagination, ShowsTheFirstLastAndCurrentPagesWithGaps) {
    struct Case {
        std::uint64_t current;
        std::uint64_t total;
        std::vector<std::uint64_t> shown; // 0: "…"
    };
    // With 20 pages each row has seven entries. Page 4 still joins the opening run 1 to 5, while
    // page 5 stands between two gaps, the first covering pages 2 and 3.
    const Case cases[] = {
        {1, 1, {1}},
        {2, 7, {1, 2, 3, 4, 5, 6, 7}},
        {1, 20, {1, 2, 3, 4, 5, 0, 20}},
        {4, 20, {1, 2, 3, 4, 5, 0, 20}},
        {5, 20, {1, 0, 4, 5, 6, 0, 20}},
        {16, 20, {1, 0, 15, 16, 17, 0, 20}},
        {17, 20, {1, 0, 16, 17, 18, 19, 20}},
        {20, 20, {1, 0, 16, 17, 18, 19, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " of " << c.total);
        EXPECT_EQ(Pagination::visible_pages(c.current, c.total), c.shown);
    }
}

TEST(Pagination, KeepsTheCurrentPageInRangeAndReportsEveryChoice) {
    Pagination pager;
    pager.setObjectName(QStringLiteral("pr-pagination"));
    pager.set_pages(9, 3);
    EXPECT_EQ(pager.current_page(), 3u);
    // Zero for both values is raised to page 1 of 1.
    pager.set_pages(0, 0);
    EXPECT_EQ(pager.current_page(), 1u);
    EXPECT_EQ(pager.total_pages(), 1u);

    pager.set_pages(2, 12);
    pager.show();
    QSignalSpy chosen(&pager, &Pagination::page_selected);
    // The page already shown is reported too: the owner reloads it.
    for (const char* suffix : {"-page-2", "-page-12", "-next", "-previous"}) {
        Button* button = page_button(pager, QString::fromLatin1(suffix));
        ASSERT_NE(button, nullptr) << suffix;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    ASSERT_EQ(chosen.size(), 4);
    EXPECT_EQ(chosen[0][0].value<std::uint64_t>(), 2u);
    EXPECT_EQ(chosen[1][0].value<std::uint64_t>(), 12u);
    // Clicking page 12 did not move the pager: next gives 2 + 1 = 3 and previous 2 - 1 = 1. The
    // owner moves it by calling set_pages.
    EXPECT_EQ(chosen[2][0].value<std::uint64_t>(), 3u);
    EXPECT_EQ(chosen[3][0].value<std::uint64_t>(), 1u);

    // At the first page there is no previous one; a gap is no button of a page.
    pager.set_pages(1, 12);
    EXPECT_FALSE(page_button(pager, QStringLiteral("-previous"))->isEnabled());
    // Page 1 of 12 shows 1 to 5, a gap and 12, so page 7 falls in the gap.
    EXPECT_EQ(page_button(pager, QStringLiteral("-page-7")), nullptr);
    EXPECT_TRUE(page_button(pager, QStringLiteral("-page-1"))->is_selected());
}

TEST(Checkbox, AClickOnTheBoxOrLabelFlipsItAndSetOnStaysSilent) {
    Checkbox box(QStringLiteral("Include draft pull requests"));
    // At its hinted size the right end of the widget is label, so the click at width - 4 tests the
    // label and the one at 4 the box.
    box.resize(box.sizeHint());
    box.show();
    QSignalSpy toggled(&box, &Checkbox::toggled);
    box.set_on(true);
    EXPECT_TRUE(box.is_on());
    EXPECT_EQ(toggled.size(), 0);

    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 4, box.height() / 2));
    EXPECT_FALSE(box.is_on());
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(4, box.height() / 2));
    EXPECT_TRUE(box.is_on());
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_FALSE(box.is_on());
    ASSERT_EQ(toggled.size(), 3);
    EXPECT_EQ(toggled[2][0].toBool(), false);
}
