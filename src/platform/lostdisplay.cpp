#include "platform/lostdisplay.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

std::atomic<int> LostDisplayExitCode{0};
// Qt's messages come from any of its threads.
std::atomic<QtMessageHandler> Previous{nullptr};

std::atomic_flag Ending = ATOMIC_FLAG_INIT;

void endOnLostDisplay(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!reportsLostDisplay(type, message)) {
        Previous.load()(type, context, message);
        return;
    }
    // More than one of Qt's threads may see the connection break (Wayland's
    // event threads do): the first says so and ends the run; the others
    // wait for that end, as returning would let Qt end it with its own code.
    if (Ending.test_and_set()) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    Previous.load()(type, context, message);
    std::_Exit(LostDisplayExitCode);
}

} // namespace

bool reportsLostDisplay(QtMsgType type, const QString &message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
        return false;
    return message.startsWith(QLatin1String("The X11 connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void installLostDisplayHandler(int exitCode)
{
    LostDisplayExitCode = exitCode;
    static const bool installed = [] {
        // Stored before it can be called.
        Previous = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(endOnLostDisplay);
        return true;
    }();
    Q_UNUSED(installed);
}
