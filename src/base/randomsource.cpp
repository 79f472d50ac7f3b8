/*
 * Seeding only records a value; the next draw restarts the shared generator from it before taking
 * a number.
 */
#include "base/randomsource.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#endif

RandomSource &RandomSource::global()
{
    static RandomSource source;
    return source;
}

void RandomSource::seed(std::uint32_t value)
{
    m_seed = value;
    m_reseedPending = true;
}

void RandomSource::seedFromClock()
{
    seed(tickCount());
}

int RandomSource::draw(int range)
{
    // Of several seeds set between two draws, only the last takes effect.
    if (m_reseedPending) {
        m_generator.seed(m_seed);
        m_reseedPending = false;
    }
    return scale(static_cast<std::uint32_t>(m_generator()), range);
}

int RandomSource::scale(std::uint32_t output, int range)
{
    // Keeps the top half of the 64-bit product: output 2147483648 with range 26 gives 13.
    return static_cast<int>((std::uint64_t{output} * static_cast<std::uint64_t>(range)) >> 32);
}

std::uint32_t RandomSource::tickCount()
{
#ifdef _WIN32
    return GetTickCount();
#else
    // CLOCK_BOOTTIME keeps counting through suspend, as the Windows tick count does.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    // For example, 5 s and 250000000 ns give 5250 ms.
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    // Drops the high bits, so the count wraps after about 49.7 days.
    return static_cast<std::uint32_t>(ms);
#endif
}

void Randomize()
{
    RandomSource::global().seedFromClock();
}

int Random(int range)
{
    return RandomSource::global().draw(range);
}
