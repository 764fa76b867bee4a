// What the program writes and reads as numbers reads the same under a comma-decimal desktop
// locale as under C: the counts on badges, the repository's size and language shares, the
// number field of the settings, the colours of the style sheets and the floats of JSON replies.

#include <QLineEdit>
#include <QTest>

#include "api/json_reader.h"
#include "common/test_locale.h"
#include "kit/number_field.h"
#include "kit/theme.h"
#include "ui/compact_count.h"
#include "workspace/github_repo_page/repo_page_rules.h"

#include <gtest/gtest.h>

namespace nubex {
namespace {

using workspace::github_repo_page::format_percentage;
using workspace::github_repo_page::format_repository_size;

double read_json_float(const std::string& text) {
    api::JsonReader reader(text, api::JsonReader::Input::Bytes);
    double value = -1;
    EXPECT_TRUE(reader.read_f64(value)) << text;
    return value;
}

TEST(NumbersUnderLocale, EveryPlaceWritesAndReadsAPointUnderCAndACommaDecimalLocale) {
    ASSERT_TRUE(test_locale::provide_comma_decimal_locale())
        << "de_DE.UTF-8 is missing and localedef could not build it (the locales package)";
    for (const char* name : test_locale::LOCALES) {
        SCOPED_TRACE(name);
        test_locale::ScopedLocale locale(name);
        ASSERT_TRUE(locale.active());

        EXPECT_EQ(ui::format_compact_count(1000), "1k");
        EXPECT_EQ(ui::format_compact_count(1500), "1.5k");
        EXPECT_EQ(ui::format_compact_count(2'000'000), "2M");
        EXPECT_EQ(ui::format_compact_count(2'500'000), "2.5M");
        EXPECT_EQ(format_repository_size(1536), "1.5 MB");
        EXPECT_EQ(format_repository_size(3 * 1'048'576), "3.0 GB");
        EXPECT_EQ(format_percentage(62.5), "62.5%");

        EXPECT_DOUBLE_EQ(read_json_float("2.5"), 2.5);
        EXPECT_DOUBLE_EQ(read_json_float("-1.25e1"), -12.5);
        // Too small for a double: the nearest value, never the "1" before the point.
        EXPECT_EQ(read_json_float("1.5e-400"), 0.0);

        const kit::Hsla half = kit::hsla(0, 0, 0, 0.5f);
        EXPECT_TRUE(half.css().endsWith(QStringLiteral(", 0.500)"))) << half.css().toStdString();

        kit::NumberField field;
        field.set_range(8, 32);
        field.set_step(0.5);
        field.set_value(14.5);
        EXPECT_EQ(field.input()->text(), QStringLiteral("14.5"));
        field.input()->clear();
        QTest::keyClicks(field.input(), QStringLiteral("16.5"));
        QTest::keyClick(field.input(), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(field.value(), 16.5);
    }
}

} // namespace
} // namespace nubex
