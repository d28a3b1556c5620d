/*
 * Plays a dialog's user by taking answers from one first-in, first-out queue per method, filled by
 * the test before handle() is called.
 */
#include "scripted_dialogs.h"

namespace orvat::test {

ScriptedDialogs::ScriptedDialogs(QString channel, QStringList methods)
    : FakePlugin(std::move(channel))
    , m_methods(std::move(methods))
{}

void ScriptedDialogs::choosePaths(const QString &method, const QStringList &paths)
{
    // Going through QVariant turns the string list into a list of variants, the same type as the
    // empty list a cancelled "openFiles" answers.
    answerNext(method, QVariant(paths).toList());
}

void ScriptedDialogs::choosePath(const QString &method, const QString &path)
{
    answerNext(method, path);
}

void ScriptedDialogs::answerNext(const QString &method, const QVariant &answer)
{
    m_answers[method].enqueue(answer);
}

MethodResult ScriptedDialogs::handle(const MethodCall &call)
{
    // This comes before the queue lookup, so an answer queued for an unlisted method is never
    // taken.
    if (!m_methods.contains(call.method))
        return MethodResult::notImplemented();
    auto queued = m_answers.find(call.method);
    if (queued != m_answers.end() && !queued->isEmpty())
        return MethodResult::success(queued->dequeue());
    if (call.method == QLatin1String("openFiles"))
        return MethodResult::success(QVariantList());
    return MethodResult::success();
}

} // namespace orvat::test
