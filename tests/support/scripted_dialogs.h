#pragma once

#include "fake_plugin.h"

#include <QHash>
#include <QQueue>

namespace orvat::test {

// A dialog plug-in (file picker, file selector) whose user is a script: each
// call of a method takes the next answer queued for it. Without one the user
// cancels: "openFiles" answers an empty list, every other method null. Methods
// not in `methods` are not implemented.
class ScriptedDialogs : public FakePlugin
{
public:
    ScriptedDialogs(QString channel, QStringList methods);

    // The user picks `paths` in the next "pickFiles"/"openFiles" dialog.
    void choosePaths(const QString &method, const QStringList &paths);
    // The user chooses `path` in the next dialog of `method`.
    void choosePath(const QString &method, const QString &path);
    // Any answer, for malformed-answer tests.
    void answerNext(const QString &method, const QVariant &answer);

protected:
    MethodResult handle(const MethodCall &call) override;

private:
    QStringList m_methods;
    QHash<QString, QQueue<QVariant>> m_answers;
};

} // namespace orvat::test
