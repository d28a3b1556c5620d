/*
 * Finds the page's labels, makes sure there is one, and compares the first's text.
 */
#include "app/main/root_page.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(RootPage, ShowsTheProductName)
{
    orvat::RootPage page;
    const auto labels = page.findChildren<QLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first()->text(), QStringLiteral("Sorvane"));
}
