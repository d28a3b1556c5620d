/*
 * Draws a thousand identifiers and checks each against the version 4 pattern, whose fixed 4 and
 * [89ab] digit carry the version and variant bits, then that none repeats.
 */
#include "framework/crypto/uuid.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace orvat;

TEST(Uuid, V4IsCanonicalLowerCaseAndUnique)
{
    static const QRegularExpression canonical(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = Uuid::v4();
        ASSERT_TRUE(canonical.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000);
}
