#pragma once

#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class BinaryMessenger;

// The one slot that keeps unsent capture events across restarts, as text.
class GroupCapturePersistence
{
public:
    virtual ~GroupCapturePersistence() = default;

    // The stored text, or nothing.
    virtual QCoro::Task<std::optional<QString>> readQueue() = 0;
    // Replaces the stored text; failures propagate.
    virtual QCoro::Task<> writeQueue(QString value) = 0;
    virtual QCoro::Task<> clearQueue() = 0;
};

// The slot behind the screen-capture control channel. Without a plug-in a
// read finds nothing and a clear has nothing to do; a write fails, since the
// events it should keep are not kept.
class NativeGroupCapturePersistence final : public GroupCapturePersistence
{
public:
    explicit NativeGroupCapturePersistence(BinaryMessenger *messenger);

    QCoro::Task<std::optional<QString>> readQueue() override;
    QCoro::Task<> writeQueue(QString value) override;
    QCoro::Task<> clearQueue() override;

private:
    BinaryMessenger *m_messenger;
};

std::shared_ptr<GroupCapturePersistence> makeGroupCapturePersistence(Ref &ref);
inline const Provider<std::shared_ptr<GroupCapturePersistence>>
    groupCapturePersistenceProvider(makeGroupCapturePersistence);

} // namespace orvat
