#include "platform/lostdisplay.h"

#include <QString>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int> LostDisplayExitCode{0};
// Qt's messages come from any of its threads.
std::atomic<QtMessageHandler> Previous{nullptr};

void EndOnLostDisplay(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Previous.load()(type, context, message);
    if (ReportsLostDisplay(type, message))
        std::_Exit(LostDisplayExitCode);
}

} // namespace

bool ReportsLostDisplay(QtMsgType type, const QString &message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
        return false;
    return message.startsWith(QLatin1String("The X11 connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void InstallLostDisplayHandler(int exitCode)
{
    LostDisplayExitCode = exitCode;
    static const bool installed = [] {
        // Stored before it can be called.
        Previous = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(EndOnLostDisplay);
        return true;
    }();
    Q_UNUSED(installed);
}
