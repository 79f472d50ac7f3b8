/*
 * Holds back Qt's messages while a StartFailureReport exists and replays them through the previous
 * handler when it is destroyed. A fatal message instead prints one line for the user and ends the
 * process.
 */
#include "toolkit/startfailurereport.h"

#include "platform/windowsystem.h"
#include "toolkit/application.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// What the user is told when Qt cannot bring up its platform, typically for
// want of a display.
QString platformFailure()
{
    return startFailure(WindowSystemEnvironment::current());
}

} // namespace

StartFailureReport::StartFailureReport() : m_previous(qInstallMessageHandler(hold)) {}

StartFailureReport::~StartFailureReport()
{
    // Uninstalled before the replay, so that a message raised meanwhile does not enter hold, which
    // takes the same lock.
    qInstallMessageHandler(m_previous);
    const QMutexLocker lock(&heldLock);
    for (const Held &held : std::as_const(heldMessages))
        m_previous(held.type, QMessageLogContext(nullptr, 0, nullptr, held.category.constData()),
                   held.message);
    heldMessages.clear();
}

void StartFailureReport::hold(QtMsgType type, const QMessageLogContext &context,
                              const QString &message)
{
    if (type == QtFatalMsg) {
        QString program = TApplication::Title();
        if (program.isEmpty())
            program = QStringLiteral("stundenplan");
        std::fprintf(stderr, "%s: cannot open the window: %s\n", qUtf8Printable(program),
                     qUtf8Printable(platformFailure()));
        // Runs no destructors, so the held messages are not replayed.
        std::_Exit(TApplication::ExitFailure);
    }
    const QMutexLocker lock(&heldLock);
    // The category is copied because the context's pointer need not outlive this call.
    heldMessages.append({type, QByteArray(context.category ? context.category : ""), message});
}
