// Instructions that the window's commands cost, counted by callgrind: run
// under `valgrind --tool=callgrind --collect-atstart=no`, it counts only the
// measured stretches and writes one dump for each. Without valgrind it runs
// the same steps uncounted.
//
// "Stundenplan erzeugen" is measured twice: the handler alone, and the click
// with everything up to the repainted grid on screen. Each figure is the
// mean of Repetitions runs, after one run that fills Qt's caches.
#include "benchsupport.h"

#include <valgrind/callgrind.h>

#include <functional>

namespace {

constexpr int Repetitions = 20;

// Lets every posted event and paint of the window run.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void count(const char *name, const std::function<void()> &step)
{
    step();
    settle();
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < Repetitions; ++i) {
        CALLGRIND_TOGGLE_COLLECT;
        step();
        CALLGRIND_TOGGLE_COLLECT;
    }
    CALLGRIND_DUMP_STATS_AT(name);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    if (!showMainWindow(application))
        return 1;
    settle();

    count("handler", [] { fstundenplan->bstundenplanClick(fstundenplan->bstundenplan); });
    count("click and repaint", [] {
        fstundenplan->bstundenplan->click();
        settle();
    });
    return 0;
}
