#pragma once

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

class QWidget;

namespace orvat::test {

// What a screen makes of text from outside full of markup. While a probe
// lives, every resource a document asks for is recorded (and refused).
//
//   OutsideTextProbe probe;
//   json creator = {{"display_name", probe.markup("林间晚风").toStdString()}, ...};
//   ... open the page ...
//   EXPECT_EQ(probe.markupLabels(page), QStringList());
//   EXPECT_TRUE(probe.requestedResources().isEmpty());
class OutsideTextProbe
{
public:
    OutsideTextProbe();
    ~OutsideTextProbe();
    OutsideTextProbe(const OutsideTextProbe &) = delete;
    OutsideTextProbe &operator=(const OutsideTextProbe &) = delete;

    // `plain` followed by markup that would read a picture from the disk,
    // pose as the app's own heading and table, and link out.
    QString markup(const QString &plain) const;

    // Every label under `root` (itself included) that reads its text as
    // markup: its format is not plain and it is not marked as markup the app
    // built, or its built markup holds a tag of markup() unescaped. One line
    // each: "objectName (class): text".
    QStringList markupLabels(const QWidget *root) const;

    const QList<QUrl> &requestedResources() const { return m_requested; }

private:
    QTemporaryDir m_dir;
    QString m_picture;
    QList<QUrl> m_requested;
};

} // namespace orvat::test
