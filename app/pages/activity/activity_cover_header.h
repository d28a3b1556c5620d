#pragma once

#include <QWidget>

namespace orvat {

class OrvatIconButton;
class OrvatNetworkImage;

// The activity page's cover over black: 220 px high at the top of the page,
// shrinking to the 56 px bar as the page scrolls (the cover moving up at half
// the pace and darkening as it goes), with the round back button pinned at
// its start.
class ActivityCoverHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int expandedHeight = 220;
    static constexpr int collapsedHeight = 56;
    static constexpr auto fallbackCover = "assets/images/optimized/figma/home_banner.webp";

    explicit ActivityCoverHeader(QWidget *parent = nullptr);

    // An empty URL shows the packaged banner, which also stands in when the
    // cover fails to load.
    void setCoverUrl(const QString &url);
    // The page's scroll offset; the header takes the height that follows it.
    void setScrollOffset(int offset);
    int currentHeight() const;

    OrvatNetworkImage *cover() const { return m_cover; }
    OrvatIconButton *backButton() const { return m_back; }

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    OrvatNetworkImage *m_cover;
    QWidget *m_shade;
    OrvatIconButton *m_back;
    int m_offset = 0;
};

} // namespace orvat
