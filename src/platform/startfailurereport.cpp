/*
 * Queues Qt's messages under a lock from construction until the destructor puts the previous
 * handler back and replays them in order; a fatal message ends the process instead.
 */
#include "platform/startfailurereport.h"

#include "platform/windowsystem.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

StartFailureReport::StartFailureReport(QString (*programTitle)(), int exitCode)
    : m_previous(qInstallMessageHandler(hold))
{
    title = programTitle;
    failureExitCode = exitCode;
}

StartFailureReport::~StartFailureReport()
{
    // Restored before the replay: a message logged during it would otherwise enter hold() and wait
    // on heldLock, which this thread holds.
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
        // Typically for want of a display: the user is told which one.
        QString program = title ? title() : QString();
        if (program.isEmpty())
            program = QStringLiteral("stundenplan");
        std::fprintf(stderr, "%s: cannot open the window: %s\n", qUtf8Printable(program),
                     qUtf8Printable(startFailure(WindowSystemEnvironment::current())));
        // Skips destructors, so the held messages are not replayed.
        std::_Exit(failureExitCode);
    }
    const QMutexLocker lock(&heldLock);
    // The category is copied because the context only borrows its text.
    heldMessages.append({type, QByteArray(context.category ? context.category : ""), message});
}
