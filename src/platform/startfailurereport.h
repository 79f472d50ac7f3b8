#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

// While Qt starts: a platform that it cannot bring up ends the program with
// one line and the exit code given, where Qt would abort with a core dump
// after several lines of its own. Qt's messages wait until it has started,
// and then go on as they came; when it fails, the one line stands for them.
class StartFailureReport
{
public:
    // programTitle: names the program in the line; asked for only when the
    // platform fails, as Qt knows the executable's path by then.
    StartFailureReport(QString (*programTitle)(), int exitCode);
    ~StartFailureReport();
    StartFailureReport(const StartFailureReport &) = delete;
    StartFailureReport &operator=(const StartFailureReport &) = delete;

private:
    struct Held
    {
        QtMsgType type;
        QByteArray category;
        QString message;
    };
    // Qt's message handler is a plain function, so what it holds is static;
    // Qt's threads may report too.
    static inline QMutex heldLock;
    static inline QList<Held> heldMessages;
    static inline QString (*title)() = nullptr;
    static inline int failureExitCode = 1;

    static void hold(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler m_previous;
};
