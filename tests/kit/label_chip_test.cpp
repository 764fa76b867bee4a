/*
 * Puts a LabelChip through its calls and checks its remove button, its background colours and its
 * avatar. The button does not exist until the chip is made removable, and its clicks come out as
 * the chip's remove_clicked signal. Colours are read back from a grabbed image of the chip.
 */
#include "kit/label_chip.h"

#include "kit/avatar.h"
#include "kit/button.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace nubex::kit;

TEST(LabelChip, RemoveButtonReportsClicksOnlyWhileEnabled) {
    LabelChip chip(QStringLiteral("bug"));
    EXPECT_EQ(chip.remove_button(), nullptr);
    chip.set_removable(true);
    ASSERT_NE(chip.remove_button(), nullptr);
    chip.remove_button()->setObjectName(QStringLiteral("pr-label-remove-bug"));
    chip.show();
    QSignalSpy removed(&chip, &LabelChip::remove_clicked);

    auto* button = chip.findChild<Button*>(QStringLiteral("pr-label-remove-bug"));
    ASSERT_EQ(button, chip.remove_button());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(removed.count(), 1);
    chip.set_remove_enabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(removed.count(), 1);

    // The old pointer is read once more below, so the chip has to hide its button here and not
    // delete it at once.
    chip.set_removable(false);
    EXPECT_TRUE(button->isHidden());
}

TEST(LabelChip, PaintsItsOwnColoursOrTheNeutralOnes) {
    LabelChip chip(QStringLiteral("good first issue"));
    // No layout sizes this chip, and the sample points below are worked out from its width and
    // height.
    chip.resize(chip.sizeHint());
    chip.set_colors(ChipColors{hsl_deg(0, 76, 49), hsl_deg(0, 0, 100), hsl_deg(0, 76, 49)});
    // Sampled in the right-hand padding, clear of the caption and the rounded edge.
    const QImage custom = chip.grab().toImage();
    const QColor inside = custom.pixelColor(chip.width() - 4, chip.height() / 2);
    // hsl(0, 76%, 49%) is about RGB (220, 30, 30), well inside both limits.
    EXPECT_GT(inside.red(), 180);
    EXPECT_LT(inside.green(), 80);

    chip.set_colors(std::nullopt);
    const QImage neutral = chip.grab().toImage();
    const QColor plain = neutral.pixelColor(chip.width() - 4, chip.height() / 2);
    // The chip's own colours are gone, so the pixel has to match the theme's secondary colour
    // exactly, not just within limits.
    EXPECT_EQ(plain.rgb(), Theme::global().colors().secondary.to_qcolor().rgb());
}

TEST(LabelChip, ShowsAPersonsAvatarBeforeTheText) {
    LabelChip chip(QStringLiteral("octocat"));
    chip.set_avatar(QStringLiteral("octocat"), {});
    ASSERT_NE(chip.avatar(), nullptr);
    EXPECT_EQ(chip.avatar()->initials(), QStringLiteral("O"));
    EXPECT_EQ(chip.text(), QStringLiteral("octocat"));
}
