#pragma once

#include "app/models/friend/user_display_names.h"
#include "framework/state/provider.h"
#include "framework/widgets/consumer_widget.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace orvat {

enum class AppLifecycleState;

// The app's current resolver of shown names, one per container: widgets
// read it through userName() and redraw on `changed`, which fires whenever
// the resolver is another object.
class UserDisplayNameData : public QObject
{
    Q_OBJECT
public:
    UserDisplayNameData();

    const UserDisplayNames &names() const { return *m_names; }
    void setNames(std::shared_ptr<const UserDisplayNames> names);

signals:
    void changed();

private:
    std::shared_ptr<const UserDisplayNames> m_names;
};

std::shared_ptr<UserDisplayNameData> makeUserDisplayNameData(Ref &ref);
inline const Provider<std::shared_ptr<UserDisplayNameData>>
    userDisplayNameDataProvider(makeUserDisplayNameData);

// The name a widget shows for a user: the resolver of the widget's
// container (none: the name unchanged). Connect to the data's `changed` to
// follow remark edits.
QString userName(const QObject *context, const QString &name, const UserNameQuery &query = {});
// The data of the widget's container; null outside any.
UserDisplayNameData *userDisplayNameData(const QObject *context);

// Wraps every page: keeps the resolver of shown names current and loads the
// friend remarks: after it is created, whenever the session identity or its
// signed-in state changes, and (with a fresh friend list) whenever the
// application comes back to the foreground.
class UserDisplayNameScope : public ConsumerWidget
{
    Q_OBJECT
public:
    // The scope takes `child`.
    explicit UserDisplayNameScope(QWidget *child, QWidget *parent = nullptr);
    ~UserDisplayNameScope() override;

    QWidget *child() const { return m_child; }

protected:
    void rebuild() override;

private:
    enum class Load { IfNeeded, Refresh };
    void scheduleLoad(Load load);
    void load(Load load);
    void onLifecycle(AppLifecycleState state);

    QPointer<QWidget> m_child;
    bool m_listening = false;
    int m_lastLifecycle = -1;
};

} // namespace orvat
