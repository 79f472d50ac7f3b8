// Command benchmark: the time the window's commands take on a built window
// (offscreen), one cell write of the grid, and the number of times the
// timetable grid paints per click. Times vary with the machine's load; the
// targets are judged on instructions (commandcost).
#include "benchsupport.h"
#include "paintcounter.h"

#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Ten repetitions of each, reported as mean, median and spread.
void repeat(benchmark::internal::Benchmark *b)
{
    b->Repetitions(10)->ReportAggregatesOnly(true);
}

void generate(benchmark::State &state)
{
    for (auto _ : state)
        fstundenplan->bstundenplan->click();
}
BENCHMARK(generate)->Name("Stundenplan erzeugen (click)")->Apply(repeat);

void generateHandler(benchmark::State &state)
{
    for (auto _ : state)
        fstundenplan->bstundenplanClick(nullptr);
}
BENCHMARK(generateHandler)->Name("Stundenplan erzeugen (handler)")->Apply(repeat);

void clear(benchmark::State &state)
{
    for (auto _ : state)
        fstundenplan->bstundenplan_leeren->click();
}
BENCHMARK(clear)->Name("Stundenplan loeschen (click)")->Apply(repeat);

void clearStatistics(benchmark::State &state)
{
    for (auto _ : state)
        fstundenplan->bstatistik_leeren->click();
}
BENCHMARK(clearStatistics)->Name("Statistik loeschen (click)")->Apply(repeat);

void cellWrite(benchmark::State &state)
{
    const QString texts[2] = {QStringLiteral("A"), QStringLiteral("B")};
    int i = 0;
    for (auto _ : state)
        fstundenplan->tstundenplan->SetCells(3, 4, texts[++i & 1]);
}
BENCHMARK(cellWrite)->Name("one cell write")->Apply(repeat);

// Prints the medians beside their targets once the runs are done.
class Reporter : public benchmark::ConsoleReporter
{
public:
    Reporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run &run : reports)
            if (run.aggregate_name == "median")
                m_medians.emplace_back(
                    run.run_name.function_name,
                    run.GetAdjustedRealTime() /
                        (run.time_unit == benchmark::kNanosecond ? 1000.0 : 1.0));
    }
    void summarise() const
    {
        std::printf("\nMedians (us):\n");
        for (const auto &[name, us] : m_medians) {
            std::printf("  %-32s %9.2f\n", name.c_str(), us);
        }
    }

private:
    std::vector<std::pair<std::string, double>> m_medians;
};

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    if (!showMainWindow(application))
        return 1;

    // Paints of the timetable grid's cells per click, all repaints settled.
    PaintCounter counter;
    fstundenplan->tstundenplan->viewport()->installEventFilter(&counter);
    constexpr int clicks = 20;
    int total = 0;
    for (int i = 0; i < clicks; ++i) {
        if (!paintsDone(fstundenplan->lthema))
            return 1;
        counter.paints = 0;
        fstundenplan->bstundenplan->click();
        if (!paintsDone(fstundenplan->lthema))
            return 1;
        total += counter.paints;
    }
    std::printf("Timetable grid paints per \"Stundenplan erzeugen\" click: %.2f (target 1)\n\n",
                double(total) / clicks);

    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summarise();
    benchmark::Shutdown();
    return 0;
}
