#pragma once

#include <QStringList>
#include <QTemporaryDir>

class QWidget;

namespace orvat::test {

// What a screen makes of text from outside full of markup: its picture is a
// real file, watched (inotify) for any document that opens it.
//
//   OutsideTextProbe probe;
//   json creator = {{"display_name", probe.markup("林间晚风").toStdString()}, ...};
//   ... open the page, page->grab() ...
//   EXPECT_EQ(probe.markupLabels(page), QStringList());
//   EXPECT_EQ(probe.pictureOpenings(), 0);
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

    // How often the picture of markup() was opened since the last call: a
    // document read it, as it would read "/dev/zero" until the app dies.
    int pictureOpenings();

private:
    QTemporaryDir m_dir;
    QString m_picture;
    int m_watch = -1;
};

} // namespace orvat::test
