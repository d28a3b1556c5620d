/*
 * Checks that text from outside stays literal in the app's labels, whichever way it gets there.
 * Both tests fill labels with the markup of an OutsideTextProbe, paint the page through grab(),
 * then ask the probe which labels read markup and whether its picture was opened. The first
 * expects nothing to be found; the second builds two labels that do read it, so an empty result in
 * the first can't come from a probe that sees nothing.
 */
#include "app/components/common/text/orvat_label.h"
#include "app/components/common/text/orvat_text_label.h"
#include "outside_text_probe.h"

#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

TEST(OrvatLabel, ShowsMarkupAsTypedUnlessTheAppBuiltIt)
{
    OutsideTextProbe probe;
    const QString intro = probe.markup(QStringLiteral("周末骑行"));
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *made = new OrvatLabel(intro);
    auto *later = new OrvatLabel;
    later->setText(intro);
    QLabel *styled = orvatTextLabel(intro, OrvatTextStyles::bodyMedium);
    auto *built = new OrvatLabel;
    useBuiltMarkup(built);
    // Escaping turns the brackets in the intro into entities, so the bold tag written here is the
    // one live tag.
    built->setText(QStringLiteral("<b>%1</b> 加入了群聊").arg(intro.toHtmlEscaped()));
    for (QLabel *label : std::initializer_list<QLabel *>{made, later, styled, built})
        layout->addWidget(label);
    page.resize(360, 640);
    page.show();
    page.grab(); // lays out and paints every label

    EXPECT_EQ(made->textFormat(), Qt::PlainText);
    EXPECT_EQ(made->text(), intro) << "the text is kept as it came";
    EXPECT_EQ(probe.markupLabels(&page), QStringList());
    EXPECT_EQ(probe.pictureOpenings(), 0);
    // The probe's picture is 200 pixels high, so a label that laid it out would ask for at least
    // that.
    EXPECT_LT(made->sizeHint().height(), 200) << "the picture is not shown";
}

TEST(OrvatLabel, TheProbeFindsWhatWouldBeReadAsMarkup)
{
    OutsideTextProbe probe;
    const QString name = probe.markup(QStringLiteral("林间晚风"));
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *bare = new QLabel(name); // as Qt makes one: AutoText
    bare->setObjectName(QStringLiteral("bare"));
    auto *careless = new OrvatLabel;
    careless->setObjectName(QStringLiteral("careless"));
    useBuiltMarkup(careless);
    careless->setText(QStringLiteral("<b>%1</b>").arg(name)); // not escaped
    layout->addWidget(bare);
    layout->addWidget(careless);
    page.resize(360, 640);
    page.show();
    page.grab();

    const QStringList found = probe.markupLabels(&page);
    // Stops on a wrong count, since the lines below index the list.
    ASSERT_EQ(found.size(), 2) << found.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(found[0].startsWith(QLatin1String("bare (QLabel)")));
    EXPECT_TRUE(found[1].startsWith(QLatin1String("careless (orvat::OrvatLabel)")));
    EXPECT_GT(probe.pictureOpenings(), 0) << "their picture was read";
}
