// What the compositor of the Wayland stage shows, asked of its seat
// (tests/stages/wayland/headlessseat.c) through the FIFO that
// WESTON_SEAT_FIFO names: the only way for a test to learn that the
// compositor has done with the windows it hid, as Qt 6.4 gives no public
// way to wait for the compositor's answers.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

// Waits until the seat lists no toplevel of this process, for at most
// timeoutMs; returns at once where no seat reads its FIFO (a compositor of
// another kind). Returns whether the compositor shows none.
inline bool waitUntilSeatShowsNoWindowOfOurs(int timeoutMs)
{
#ifdef Q_OS_UNIX
    const QByteArray fifo = qgetenv("WESTON_SEAT_FIFO");
    if (fifo.isEmpty())
        return true;
    const qint64 pid = QCoreApplication::applicationPid();
    const QDir runtime(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")));
    const QDeadlineTimer deadline(timeoutMs);
    for (int query = 0; !deadline.hasExpired(); ++query) {
        const QString answer =
            runtime.filePath(QStringLiteral("windows.%1.%2").arg(pid).arg(query));
        // Without a reader the open fails rather than blocking.
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return true;
        const QByteArray command = "windows " + QFile::encodeName(answer) + '\n';
        const bool sent = ::write(fd, command.constData(), command.size()) == command.size();
        ::close(fd);
        if (!sent || !QTest::qWaitFor([&answer] { return QFile::exists(answer); },
                                      int(deadline.remainingTime())))
            return false;
        QFile file(answer);
        const QByteArray lines = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.remove();
        // title x y width height activated pid ...
        bool ours = false;
        for (const QByteArray &line : lines.split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            ours = ours || (fields.size() > 6 && fields.at(6).toLongLong() == pid);
        }
        if (!ours)
            return true;
    }
    return false;
#else
    Q_UNUSED(timeoutMs);
    return true;
#endif
}
