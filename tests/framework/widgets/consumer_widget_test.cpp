/*
 * Checks how widgets follow provider state: rebuild() reads values through watch(), which also
 * subscribes the widget to them. A change made through a provider's notifier marks the widget for
 * a rebuild, which runs when the event loop next turns, so the tests change state, drain events
 * and then look at counts and texts. The container comes from the nearest ProviderScope above the
 * widget, and a widget outside any scope waits until it is in one. ProviderWatcher gives the same
 * service to a widget that is not a ConsumerWidget.
 */
#include "framework/state/provider.h"
#include "framework/widgets/consumer_widget.h"
#include "framework/widgets/provider_scope.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Two fields, so that a test can change the profile while the name stays the same.
struct Profile
{
    QString name;
    int visits = 0;
    bool operator==(const Profile &) const = default;
};

inline const StateProvider<QString> firstNameProvider(QStringLiteral("Lin"));
inline const StateProvider<QString> lastNameProvider(QStringLiteral("Wei"));
inline const StateProvider<bool> showDraftProvider(false);
inline const StateProvider<Profile> profileProvider(Profile{QStringLiteral("lin"), 0});
// Shared by the tests in this process, so a test that checks it sets it to 0 first.
int draftDisposals = 0;
// AutoDispose ends the value once nobody watches it, and the onDispose callback makes that visible
// as a count.
inline const Provider<QString> draftProvider(
    [](Ref &ref) {
        ref.onDispose([] { ++draftDisposals; });
        return QStringLiteral("draft");
    },
    AutoDispose);

// Shows "first last" (or the draft), counting its rebuilds.
class NameLabel : public ConsumerWidget
{
public:
    explicit NameLabel(QWidget *parent = nullptr)
        : ConsumerWidget(parent)
        , m_label(new QLabel(this))
    {}

    QString text() const { return m_label->text(); }
    int rebuilds = 0;

protected:
    // The set of watched providers depends on the branch taken: the draft flag and the draft, or
    // the flag and both names. What the latest run did not watch no longer triggers a rebuild.
    void rebuild() override
    {
        ++rebuilds;
        if (watch(showDraftProvider))
            m_label->setText(watch(draftProvider));
        else
            m_label->setText(watch(firstNameProvider) + QLatin1Char(' ') + watch(lastNameProvider));
    }

private:
    QLabel *m_label;
};

// Shows only the profile's name.
class ProfileName : public ConsumerWidget
{
public:
    using ConsumerWidget::ConsumerWidget;
    int rebuilds = 0;
    QString shown;

protected:
    void rebuild() override
    {
        ++rebuilds;
        // Watches the selected name and not the whole profile, so a change to visits alone causes
        // no rebuild.
        shown = watch(profileProvider.select([](const Profile &p) { return p.name; }));
    }
};

inline const StateProvider<QStringList> rowsProvider(QStringList{"a", "b", "c"});

// Shows each row through its own selection, made in a loop.
class RowList : public ConsumerWidget
{
public:
    using ConsumerWidget::ConsumerWidget;
    QStringList shown;

protected:
    void rebuild() override
    {
        shown.clear();
        // The three selections come from one lambda expression and so share one type; they differ
        // only in the captured i. Telling them apart by type alone would mix up the rows.
        for (int i = 0; i < 3; ++i)
            shown << watch(
                rowsProvider.select([i](const QStringList &rows) { return rows.at(i); }));
    }
};

// Writes through the notifier, as application code would, so that watchers hear of the change.
template <typename T> void set(ProviderContainer &c, const StateProvider<T> &p, T value)
{
    c.read(p.notifier()).setState(std::move(value));
}

} // namespace

TEST(ConsumerWidget, BuildsBeforeItIsFirstShownAndCoalescesChangesPerTurn)
{
    ProviderScope scope;
    auto *label = new NameLabel;
    scope.setChild(label);
    scope.show(); // polish runs the first build before the first frame
    EXPECT_EQ(label->rebuilds, 1);
    EXPECT_EQ(label->text(), QStringLiteral("Lin Wei"));
    test::drainEvents();
    // The build at polish time also settles the one due on the first turn, so draining adds no
    // second build.
    EXPECT_EQ(label->rebuilds, 1);

    set(scope.container(), firstNameProvider, QStringLiteral("Zhao"));
    set(scope.container(), lastNameProvider, QStringLiteral("Min"));
    set(scope.container(), firstNameProvider, QStringLiteral("Zhou"));
    EXPECT_EQ(label->rebuilds, 1); // nothing before the event loop turns
    // Three changes in one turn give one rebuild, which sees the final values: "Zhou" replaces
    // "Zhao" before anything is drawn from it.
    test::drainEvents();
    EXPECT_EQ(label->rebuilds, 2);
    EXPECT_EQ(label->text(), QStringLiteral("Zhou Min"));

    set(scope.container(), firstNameProvider, QStringLiteral("Zhou")); // equal: no update
    test::drainEvents();
    EXPECT_EQ(label->rebuilds, 2);
}

TEST(ConsumerWidget, AWidgetNeverShownStillBuildsOnTheNextTurn)
{
    ProviderScope scope;
    // Declared after the scope, so it is destroyed first and detaches itself. In the other order
    // the parent would try to delete an object on the stack.
    NameLabel label(&scope);
    // The base constructor cannot reach this class's rebuild(), since the derived part does not
    // exist yet, so the first build has to come later.
    EXPECT_EQ(label.rebuilds, 0);
    test::drainEvents();
    EXPECT_EQ(label.rebuilds, 1);
    EXPECT_EQ(label.text(), QStringLiteral("Lin Wei"));
}

TEST(ConsumerWidget, WhatARebuildNoLongerWatchesIsDropped)
{
    draftDisposals = 0;
    ProviderScope scope;
    auto *label = new NameLabel;
    scope.setChild(label);
    test::drainEvents();

    set(scope.container(), showDraftProvider, true);
    test::drainEvents();
    EXPECT_EQ(label->text(), QStringLiteral("draft"));
    // Kept as a starting point, so the check below is about the change that follows and not about
    // how many builds came before.
    const int rebuilds = label->rebuilds;
    set(scope.container(), firstNameProvider, QStringLiteral("unwatched now"));
    test::drainEvents();
    EXPECT_EQ(label->rebuilds, rebuilds);

    // Back to names: the draft, watched by nobody else, ends.
    set(scope.container(), showDraftProvider, false);
    test::drainEvents();
    // The flag change makes the label rebuild without the draft, which takes away its last
    // watcher.
    EXPECT_FALSE(scope.container().exists(draftProvider));
    EXPECT_EQ(draftDisposals, 1);
}

TEST(ConsumerWidget, SubscriptionsEndWithTheWidget)
{
    draftDisposals = 0;
    ProviderScope scope;
    set(scope.container(), showDraftProvider, true);
    auto *label = new NameLabel;
    scope.setChild(label);
    test::drainEvents();
    EXPECT_TRUE(scope.container().exists(draftProvider));

    // The label was the draft's only watcher, so deleting it must release the subscription and
    // dispose the value once.
    delete label;
    test::drainEvents();
    EXPECT_FALSE(scope.container().exists(draftProvider));
    EXPECT_EQ(draftDisposals, 1);
    set(scope.container(), showDraftProvider, false); // nobody left to update
    test::drainEvents();
}

TEST(ConsumerWidget, ASelectedPartUpdatesOnlyWhenItChanges)
{
    ProviderScope scope;
    auto *name = new ProfileName;
    scope.setChild(name);
    test::drainEvents();
    EXPECT_EQ(name->shown, QStringLiteral("lin"));

    set(scope.container(), profileProvider, Profile{QStringLiteral("lin"), 5});
    test::drainEvents();
    // Still the first build: visits went from 0 to 5, but the selected name is equal to the old
    // one.
    EXPECT_EQ(name->rebuilds, 1);
    set(scope.container(), profileProvider, Profile{QStringLiteral("wei"), 5});
    test::drainEvents();
    EXPECT_EQ(name->rebuilds, 2);
    EXPECT_EQ(name->shown, QStringLiteral("wei"));
}

TEST(ConsumerWidget, SelectionsMadeInALoopEachCount)
{
    ProviderScope scope;
    auto *list = new RowList;
    scope.setChild(list);
    test::drainEvents();
    set(scope.container(), rowsProvider, QStringList{"a", "b", "z"});
    test::drainEvents();
    // Only the last row changed, so the new text appears only if the selection for index 2 has its
    // own subscription.
    EXPECT_EQ(list->shown, (QStringList{"a", "b", "z"}));
}

TEST(ConsumerWidget, FindsTheNearestScopeThroughItsParents)
{
    ProviderScope outer;
    // The override applies to this container alone. The last name is not overridden, so the inner
    // label shows "Inner Wei".
    ProviderScope inner({firstNameProvider.overrideWithValue(QStringLiteral("Inner"))});
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    auto *deep = new NameLabel;
    layout->addWidget(deep);
    inner.setChild(box);
    auto *shallow = new NameLabel;
    outer.setChild(shallow);
    test::drainEvents();
    // The label sits inside a plain box, so the lookup has to climb past a parent that is no
    // scope.
    EXPECT_EQ(deep->text(), QStringLiteral("Inner Wei"));
    EXPECT_EQ(shallow->text(), QStringLiteral("Lin Wei"));
    EXPECT_EQ(ProviderScope::containerOf(deep), &inner.container());
    EXPECT_EQ(ProviderScope::containerOf(nullptr), nullptr);
}

TEST(ConsumerWidget, OutsideAnyScopeItWaitsAndBuildsOnceItIsInOne)
{
    // Polished (as a layout's size query does) and past its first turn while
    // in no scope, then moved in: the widget itself, or a box above it.
    enum class Moved { Widget, BoxAbove, BoxTwoAbove };
    for (const Moved moved : {Moved::Widget, Moved::BoxAbove, Moved::BoxTwoAbove}) {
        SCOPED_TRACE(int(moved));
        ProviderScope scope;
        auto *label = new NameLabel;
        QWidget *top = label;
        const int levels = moved == Moved::Widget ? 0 : moved == Moved::BoxAbove ? 1 : 2;
        // Wraps the label in 0, 1 or 2 boxes; top ends up as the outermost widget, the one that is
        // moved.
        for (int i = 0; i < levels; ++i) {
            auto *box = new QWidget;
            (new QVBoxLayout(box))->addWidget(top);
            top = box;
        }
        top->ensurePolished();
        test::drainEvents();
        EXPECT_EQ(label->rebuilds, 0) << "nothing to build from yet, and nothing failed";

        // With a box above it, the label's own parent does not change here. The move happens
        // further up, and the label has to notice it all the same.
        scope.setChild(top);
        test::drainEvents();
        EXPECT_EQ(label->rebuilds, 1);
        EXPECT_EQ(label->text(), QStringLiteral("Lin Wei"));
        set(scope.container(), firstNameProvider, QStringLiteral("Zhao"));
        test::drainEvents();
        EXPECT_EQ(label->text(), QStringLiteral("Zhao Wei")) << "it watches from then on";
    }
}

TEST(ConsumerWidget, AWidgetMovedBetweenScopelessParentsWaitsForTheScope)
{
    ProviderScope scope;
    QWidget loose;
    auto *label = new NameLabel(&loose);
    test::drainEvents();
    auto *elsewhere = new QWidget;
    // The label must now wait on its new parent: it is this one that enters the scope below, while
    // the old parent never does.
    label->setParent(elsewhere); // still no scope above it
    test::drainEvents();
    EXPECT_EQ(label->rebuilds, 0);
    scope.setChild(elsewhere);
    test::drainEvents();
    EXPECT_EQ(label->text(), QStringLiteral("Lin Wei"));
}

TEST(ProviderWatcherTest, AnyWidgetCanWatchWithAHelper)
{
    ProviderContainer container;
    QLabel label;
    int updates = 0;
    // The callback uses the watcher inside its own initialiser. That works because it runs first
    // at updateNow(), when the watcher is complete.
    ProviderWatcher watcher(&label, [&] {
        ++updates;
        label.setText(watcher.watch(firstNameProvider));
    });
    // The label is in no scope, so the container has to be handed over before anything is watched.
    watcher.useContainer(container);
    watcher.updateNow();
    EXPECT_EQ(label.text(), QStringLiteral("Lin"));

    QStringList heard;
    // Registering does not report the current value: the list holds just the later "Min".
    watcher.listen(lastNameProvider, [&](const QString &next) { heard << next; });
    set(container, lastNameProvider, QStringLiteral("Min"));
    EXPECT_EQ(heard, QStringList{"Min"}); // listeners are synchronous

    set(container, firstNameProvider, QStringLiteral("Zhao"));
    test::drainEvents();
    // One update from updateNow() and one from the changed first name. The last name is listened
    // to, not watched, so its change adds none.
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(label.text(), QStringLiteral("Zhao"));
}
