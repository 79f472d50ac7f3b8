#include "lostdisplay.h"

#include "application.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void LostDisplayHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (ReportsLostDisplay(type, message)) {
        const QByteArray line = message.toLocal8Bit() + '\n';
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, line.constData(), line.size());
        std::_Exit(TApplication::ExitFailure);
    }
    // Every other message as Qt's own handler writes it on a terminal.
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

} // namespace

bool ReportsLostDisplay(QtMsgType type, const QString &message)
{
    return type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"));
}

void InstallLostDisplayHandler()
{
    qInstallMessageHandler(LostDisplayHandler);
}
