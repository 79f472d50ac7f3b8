/*
 * Looks up a handler's slot by name in Bind and later calls it through Application->Dispatch, so
 * the application object must exist when a bound event fires.
 */
#include "notifyevent.h"

#include "application.h"

bool TNotifyEvent::Bind(QObject *target, const QString &name)
{
    const QByteArray signature = QMetaObject::normalizedSignature(
        QStringLiteral("%1(QObject*)").arg(name).toLatin1().constData());
    const QMetaObject *meta = target->metaObject();
    const int index = meta->indexOfSlot(signature.constData());
    if (index < 0)
        return false;
    // Reached only after a match, so a failed Bind leaves any earlier binding in place.
    m_target = target;
    m_method = meta->method(index);
    return true;
}

void TNotifyEvent::Fire(QObject *sender) const
{
    if (!IsBound())
        return;
    QObject *target = m_target.data();
    const QMetaMethod method = m_method;
    Application->Dispatch([target, method, sender] {
        // The class's own moc-generated call, so that a throwing handler
        // unwinds only through our frames (QMetaMethod::invoke would add Qt's).
        const QMetaObject *meta = method.enclosingMetaObject();
        QObject *senderArg = sender;
        void *args[] = {nullptr, &senderArg};
        // static_metacall counts from the declaring class's own first method: with a methodOffset
        // of 5, methodIndex 7 becomes 2.
        meta->d.static_metacall(target, QMetaObject::InvokeMetaMethod,
                                method.methodIndex() - meta->methodOffset(), args);
    });
}
