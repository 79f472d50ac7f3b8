// A fixed-size array whose valid indices run from First to Last, so that the
// module state reads as the subjects, days and periods it holds (day 1 is
// Monday, subject 1 is "A").
#pragma once

#include <array>
#include <cassert>
#include <cstddef>

template <typename T, int First, int Last> class IndexedArray
{
    static_assert(First <= Last);

public:
    static constexpr int Low = First;
    static constexpr int High = Last;

    T &operator[](int i)
    {
        assert(i >= First && i <= Last);
        return m_items[static_cast<std::size_t>(i - First)];
    }
    const T &operator[](int i) const
    {
        assert(i >= First && i <= Last);
        return m_items[static_cast<std::size_t>(i - First)];
    }

private:
    std::array<T, Last - First + 1> m_items{};
};
