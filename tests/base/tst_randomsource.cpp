/*
 * Checks the random source against fixed values and the system's clock. Scaling is tested alone
 * first, then whole sequences of draws from known seeds, then what seeding and not seeding do to a
 * sequence, and last the tick count and the seed taken from it. Draws are written as letters, 0 as
 * A up to 9 as J.
 */
#include "base/randomsource.h"

#include <QFile>
#include <QTest>

#include <cmath>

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

void TestRandomSource::tickCountIsMillisecondsSinceBoot()
{
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!uptime.open(QIODevice::ReadOnly))
        QSKIP("no /proc/uptime on this system");
    const double seconds = uptime.readAll().split(' ').value(0).toDouble();
    const quint32 expected = static_cast<quint32>(std::llround(seconds * 1000.0));
    const quint32 ticks = RandomSource::tickCount();
    // Both count from boot; they may differ by the time between the reads
    // (and /proc/uptime excludes nothing that CLOCK_BOOTTIME counts).
    const quint32 difference = ticks - expected;
    // The subtraction is unsigned, so ticks that are 5 behind give 0xFFFFFFFB. The second
    // condition accepts such values, which allows just under or about two seconds either way.
    QVERIFY2(difference < 2000u || difference > 0xFFFFFFFFu - 2000u,
             qPrintable(QStringLiteral("ticks %1, uptime %2 ms").arg(ticks).arg(expected)));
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
