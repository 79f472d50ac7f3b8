#include "base/randomsource.h"

#include <QFile>
#include <QTest>

class TestRandomSource : public QObject
{
    Q_OBJECT

private slots:
    void scale_data();
    void scale();
    void firstDraws_data();
    void firstDraws();
    void seedingRestartsAtNextDraw();
    void drawsContinueWithoutSeeding();
    void tickCountIsMillisecondsSinceBoot();
    void seedFromClockTakesTickCount();
};

void TestRandomSource::scale_data()
{
    QTest::addColumn<quint32>("output");
    QTest::addColumn<int>("expected");

    QTest::newRow("zero") << 0u << 0;
    // The expected values fit output * 10 / 2^32 rounded down: 2^31 * 10 / 2^32 is 5, the letter
    // F.
    QTest::newRow("2^31 is F") << 0x80000000u << 5;
    QTest::newRow("largest") << 0xFFFFFFFFu << 9;
    // The two sides of a step: 429496729 * 10 is 4294967290, just below 2^32, while 429496730 * 10
    // is 4294967300, just above it.
    QTest::newRow("just below one tenth") << 429496729u << 0;
    QTest::newRow("one tenth") << 429496730u << 1;
    // The low digit of the output plays no part.
    QTest::newRow("9 is not 9") << 9u << 0;
    QTest::newRow("nine tenths") << 3865470567u << 9;
}

void TestRandomSource::scale()
{
    QFETCH(quint32, output);
    QFETCH(int, expected);
    QCOMPARE(RandomSource::scale(output, 10), expected);
}

void TestRandomSource::firstDraws_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("letters");

    // The first outputs of the published MT19937 for these seeds, scaled to
    // 0..9 and written as subject letters.
    QTest::newRow("seed 1") << 1u << QStringLiteral("EJHJABDJBC");
    QTest::newRow("seed 0") << 0u << QStringLiteral("FFHIGIFIEG");
    QTest::newRow("seed 5489") << 5489u << QStringLiteral("IBJIBJJCGD");
}

void TestRandomSource::firstDraws()
{
    QFETCH(quint32, seed);
    QFETCH(QString, letters);
    RandomSource source;
    source.seed(seed);
    QString drawn;
    for (int i = 0; i < letters.size(); ++i)
        drawn += QChar(65 + source.draw(10));
    QCOMPARE(drawn, letters);
}

void TestRandomSource::seedingRestartsAtNextDraw()
{
    RandomSource source;
    source.seed(7);
    // Starts the generator on seed 7, so that the seeding below has a running sequence to replace.
    source.draw(10);
    // Only the seed value that stands at the next draw counts.
    source.seed(3);
    source.seed(1);
    QCOMPARE(source.seedValue(), 1u);
    QString drawn;
    for (int i = 0; i < 8; ++i)
        drawn += QChar(65 + source.draw(10));
    // The first eight letters of the "seed 1" row above.
    QCOMPARE(drawn, QStringLiteral("EJHJABDJ"));
}

void TestRandomSource::drawsContinueWithoutSeeding()
{
    RandomSource a;
    a.seed(42);
    QList<int> once;
    for (int i = 0; i < 80; ++i)
        once << a.draw(10);

    RandomSource b;
    b.seed(42);
    QList<int> twice;
    for (int i = 0; i < 40; ++i)
        twice << b.draw(10);
    // No seeding between the two batches: the second must go on where the first stopped.
    for (int i = 0; i < 40; ++i)
        twice << b.draw(10);
    QCOMPARE(twice, once);
    // If the two halves were equal, a generator that restarted after 40 draws would pass the
    // comparison too.
    QVERIFY(once.mid(0, 40) != once.mid(40, 40));
}

namespace {

// The first figure of /proc/uptime, the time since boot in hundredths of a
// second cut off, as milliseconds; -1 without it.
qint64 uptimeMilliseconds()
{
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!uptime.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> figure = uptime.readAll().split(' ').value(0).split('.');
    return figure.value(0).toLongLong() * 1000 + figure.value(1).toLongLong() * 10;
}

} // namespace

void TestRandomSource::tickCountIsMillisecondsSinceBoot()
{
    const qint64 before = uptimeMilliseconds();
    if (before < 0)
        QSKIP("no /proc/uptime on this system");
    const quint32 ticks = RandomSource::tickCount();
    const qint64 after = uptimeMilliseconds();
#ifdef Q_OS_WIN
    // Under Wine: Windows' tick count runs on a clock of its own (the host's
    // monotonic one, which leaves out a suspend), in steps of 10 to 16 ms.
    constexpr qint64 slack = 2000;
#else
    // The clock of /proc/uptime, read before and after, brackets the tick
    // count but for the hundredths it cuts off; a count that runs a little
    // too fast or too slow falls out of it within seconds of boot.
    constexpr qint64 slack = 10;
#endif
    // Both wrap at 2^32 ms, the tick count as Windows' does.
    const quint32 low = static_cast<quint32>(before - slack);
    const quint32 width = static_cast<quint32>(after + slack - (before - slack));
    QVERIFY2(ticks - low <= width,
             qPrintable(
                 QStringLiteral("ticks %1, uptime %2 to %3 ms").arg(ticks).arg(before).arg(after)));
}

void TestRandomSource::seedFromClockTakesTickCount()
{
    RandomSource source;
    const quint32 before = RandomSource::tickCount();
    source.seedFromClock();
    const quint32 after = RandomSource::tickCount();
    // Comparing distances from before keeps this right when the count wraps: with before
    // 4294967290, a seed of 2 and after 4, it compares 8 with 10.
    QVERIFY(source.seedValue() - before <= after - before);
}

QTEST_APPLESS_MAIN(TestRandomSource)
#include "tst_randomsource.moc"
