/*
 * Checks the two kinds of id: a random version 4 UUID that changes with each call, and a
 * repeatable hex digest of a seed.
 */
#include "app/api/client/request_ids.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orvat;

TEST(RequestIds, NextIsAFreshLowerCaseUuidAndStableIsTheSha256OfTheSeed)
{
    // Anchored, because an unanchored match would also accept a UUID inside a longer string.
    static const QRegularExpression uuidV4(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    const QString a = RequestIds::next();
    EXPECT_TRUE(uuidV4.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, RequestIds::next());

    EXPECT_EQ(RequestIds::stable(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(RequestIds::stable(QStringLiteral("群公告")),
              RequestIds::stable(QStringLiteral("群公告")));
}
