/*
 * Checks the menu item hint's timing and placement: activating starts both the show and the hide
 * timers, showing places the hint beside the cursor at the text's size plus padding, and a new
 * activation hides the old hint at once.
 */
#include "menu/MenuItemHint.h"

#include <QCursor>
#include <gtest/gtest.h>

TEST(MenuItemHint, ShowsAfterThePauseAndHidesCountingFromTheStart) {
    TMenuItemHint hint;
    EXPECT_EQ(hint.showTimer.interval(), 500);
    EXPECT_EQ(hint.hideTimer.interval(), 2500);

    hint.DoActivateHint(QStringLiteral("Germany"));
    EXPECT_TRUE(hint.showTimer.isActive());
    EXPECT_TRUE(hint.hideTimer.isActive());
    EXPECT_FALSE(hint.isVisible());

    hint.ShowHintAction();
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.pos(), QCursor::pos() + QPoint(16, 16));
    const QRect text = QFontMetrics(hint.font()).boundingRect(QStringLiteral("Germany"));
    // Worked: a text 50 pixels wide and 14 high gives a 56 × 18 hint.
    EXPECT_EQ(hint.size(), QSize(text.width() + 6, text.height() + 4));
    EXPECT_TRUE(hint.hideTimer.isActive()) << "showing does not restart the hide pause";

    hint.DoActivateHint(QStringLiteral("France")); // the next item hides the old hint at once
    EXPECT_FALSE(hint.isVisible());
    hint.HideHintAction();
    EXPECT_FALSE(hint.hideTimer.isActive());
}

TEST(MenuItemHint, EmptyTextShowsNothing) {
    TMenuItemHint hint;
    hint.DoActivateHint(QString());
    hint.ShowHintAction();
    EXPECT_FALSE(hint.isVisible());
}
