/*
 * Declares the widget that sits above the posts in the home page's list, with the two structs that
 * connect it to the page. Data comes in through show(), which the page calls on each update with a
 * HomeHeaderInput. What the user does goes out through the callbacks in HomeHeaderActions, so the
 * header needs no view model or navigation of its own. After show(), the page reads shownView() to
 * learn which category is on screen.
 */
#pragma once

#include "app/models/home/home_content.h"
#include "home_page_rules.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QScrollArea;

namespace orvat {

// The parts appear in this header only through pointers, so their names are enough here. Code that
// calls into a part must include that part's own header.
class Clock;
class CompanionHomeEntry;
class HallCreatorCard;
class HomeActivityBanner;
class HomeEmptySection;
class HomeImagePlaceholder;
class HomeLoadingCard;
class HomeProgressStrip;
class HomeRefreshNotice;
class HomeSectionHeader;
class HomeStateCard;
class IndustryTabs;
class PrimaryOfflineNotice;
struct HomeRefreshStatus;

// What the header's parts do when used; the page fills it in.
struct HomeHeaderActions
{
    // The page sends this down the same path as a reload asked for by the list.
    std::function<void()> refresh;
    std::function<void()> treasure;
    std::function<void()> hallOfFame;
    // Carries the banner itself, so the page needs no lookup, unlike openSelectedBanner, which has
    // no argument and makes the page find the current slide at the moment of the call.
    std::function<void(const HomeBanner &)> openOperation;
    std::function<void()> openSelectedBanner;
    // Takes the index of the page now on screen. The page passes it to the view model, and
    // openSelectedBanner later depends on it.
    std::function<void(int)> bannerPageChanged;
    std::function<void(int)> selectCategory;
    std::function<void(const HomeCreator &)> openCreator;
    std::function<void(const HomeCreator &)> followCreator;
};

// What the header shows, from the page's state.
struct HomeHeaderInput
{
    // Borrowed for the length of one show() call: the page points it at a value held by a local of
    // its update(). Copy whatever is needed later.
    const HomeViewState *state = nullptr; // absent while loading
    std::exception_ptr error;             // only without a value
    // Borrowed like the state; it points at a local variable of the caller.
    const HomeRefreshStatus *status = nullptr;
    std::optional<qint64> viewerCreatorId;
};

// The top of the home's one list: the offline notice, the white entry
// section (notices, state cards, the progress strip, the banners, the
// companion card, the category chips and the category's operations), the
// featured creators and the title of the new creators' posts.
class HomeListHeader : public QWidget
{
    Q_OBJECT
public:
    // The actions are shared and read-only here: the header can call them but not replace them.
    // The page fills them in before it builds the header.
    HomeListHeader(std::shared_ptr<Clock> clock, std::shared_ptr<const HomeHeaderActions> actions,
                   QWidget *parent = nullptr);
    ~HomeListHeader() override;

    void show(const HomeHeaderInput &input);

    PrimaryOfflineNotice *offlineNotice() const { return m_offline; }
    // "home:" and the key of the category shown.
    const QString &shownView() const { return m_shownView; }
    HomeRefreshNotice *refreshNotice() const { return m_notice; }
    HomeStateCard *stateCard() const { return m_stateCard; }
    HomeStateCard *emptyCard() const { return m_emptyCard; }
    HomeProgressStrip *progressStrip() const { return m_progress; }
    HomeImagePlaceholder *bannerPlaceholder() const { return m_bannerPlaceholder; }
    HomeEmptySection *bannerEmpty() const { return m_bannerEmpty; }
    HomeActivityBanner *banner() const { return m_banner; }
    CompanionHomeEntry *companionEntry() const { return m_companion; }
    IndustryTabs *tabs() const { return m_tabs; }
    QList<QAbstractButton *> operationRows() const;
    QWidget *featuredSection() const { return m_featured; }
    HomeSectionHeader *featuredHeader() const { return m_featuredHeader; }
    QList<HomeLoadingCard *> creatorLoadingCards() const { return m_creatorLoading; }
    HomeEmptySection *featuredEmpty() const { return m_featuredEmpty; }
    QScrollArea *featuredScroll() const { return m_featuredScroll; }
    QList<HallCreatorCard *> creatorCards() const;
    HomeSectionHeader *postsHeader() const { return m_postsHeader; }

    // Tells Qt that the height depends on the width, so heightForWidth() has to answer for the
    // width it is given and not for the current one.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    // Qt reports changes such as font, style, palette and language here.
    void changeEvent(QEvent *event) override;

private:
    void buildEntry(QWidget *entry);
    void buildFeatured();
    void showEntry(const HomeHeaderInput &input, const QList<HomeCategory> &categories,
                   int selected, bool retaining);
    void showOperations(const QList<HomeBanner> &operations, bool retaining);
    void showFeatured(const HomeHeaderInput &input, bool retaining);
    int featuredHeight() const;
    void relayout();

    // Shared ownership keeps the clock alive for as long as the header exists.
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<const HomeHeaderActions> m_actions;
    PrimaryOfflineNotice *m_offline = nullptr;
    HomeRefreshNotice *m_notice = nullptr;
    HomeStateCard *m_stateCard = nullptr;
    HomeStateCard *m_emptyCard = nullptr;
    HomeProgressStrip *m_progress = nullptr;
    HomeImagePlaceholder *m_bannerPlaceholder = nullptr;
    HomeEmptySection *m_bannerEmpty = nullptr;
    HomeActivityBanner *m_banner = nullptr;
    CompanionHomeEntry *m_companion = nullptr;
    IndustryTabs *m_tabs = nullptr;
    QWidget *m_operations = nullptr;
    QList<QAbstractButton *> m_operationRows;
    QWidget *m_featured = nullptr;
    HomeSectionHeader *m_featuredHeader = nullptr;
    QWidget *m_creatorLoadingRow = nullptr;
    QList<HomeLoadingCard *> m_creatorLoading;
    HomeEmptySection *m_featuredEmpty = nullptr;
    QScrollArea *m_featuredScroll = nullptr;
    QWidget *m_creatorRow = nullptr;
    QList<HallCreatorCard *> m_creatorCards;
    HomeSectionHeader *m_postsHeader = nullptr;

    // The page compares this with the view it last reported, so it must be up to date when show()
    // returns.
    QString m_shownView;
    QStringList m_shownLabels;
    // -1 is no valid index, so it cannot be mistaken for a real selection before anything has been
    // shown.
    int m_shownSelected = -1;
    bool m_hadContent = false;
    // A copy by value, as are the other lists here, because the state behind the input does not
    // outlive the call to show().
    QList<HomeBanner> m_shownOperations;
    bool m_shownRetaining = false;
    QList<HomeCreator> m_shownCreators;
    std::optional<qint64> m_shownViewer;
    QList<HomeBanner> m_shownBanners;
    // Starts at -1 for the same reason as m_shownSelected: 0 would already mean the first banner.
    int m_shownBannerIndex = -1;
};

} // namespace orvat
