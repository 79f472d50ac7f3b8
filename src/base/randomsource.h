// The one process-wide random source: a 32-bit seed value and an MT19937
// generator that is initialised from it lazily, at the first draw after the
// seed value was set. Two runs that seed the same value draw the same letters.
#pragma once

#include <cstdint>
#include <random>

class RandomSource
{
public:
    static RandomSource &global();

    // Sets the seed value; the generator restarts from it at the next draw.
    // The program seeds only from the clock; a fixed seed value, and reading
    // it back, is how the tests replay a run.
    void seed(std::uint32_t value);
    void seedFromClock();
    std::uint32_t seedValue() const { return m_seed; }

    // An integer from 0 to range - 1 taken from the high-order bits of one
    // 32-bit output, so that it does not depend on the output modulo range.
    int draw(int range);

    static int scale(std::uint32_t output, int range);
    // Milliseconds since the system started, wrapping at 2^32.
    static std::uint32_t tickCount();

private:
    std::uint32_t m_seed = 0;
    // The next draw initialises the generator from the seed value: no draw
    // was made yet, or the seed value was set since the last one.
    bool m_reseedPending = true;
    std::mt19937 m_generator;
};

// Seeds the process-wide random source from the tick count.
void Randomize();
// draw(range) of the process-wide random source.
int Random(int range);
