// Start-up benchmark: starts a program, waits until its window titled
// "Stundenplan" is mapped, types c, and waits for the program to end.
// Measures the whole process: wall time from start to exit, CPU time (user
// and system) and peak resident memory, as the program's own wait4 figures
// report them; the programs run alternately. Then it runs each once under
// callgrind and counts the instructions of the same run, which vary far less
// than times on a busy machine.
//
// The first program is measured against each of the others, its baselines.
//
//   startbench RUNS NAME=PROGRAM NAME=BASELINE [NAME=BASELINE...]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <string>
#include <vector>

namespace {

struct Sample
{
    double wallMs;
    double cpuMs;
    double peakMiB;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool isOurWindow(Display *display, Window window)
{
    char *name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return false;
    const bool ours = std::strcmp(name, "Stundenplan") == 0;
    XFree(name);
    return ours;
}

// Waits for a MapNotify of a window titled "Stundenplan"; 0 after 60 s (a
// program under callgrind starts some fifty times slower).
Window waitForWindow(Display *display)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const int fd = ConnectionNumber(display);
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && isOurWindow(display, event.xmap.window))
                return event.xmap.window;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval timeout{0, 100000};
        select(fd + 1, &fds, nullptr, nullptr, &timeout);
    }
    return 0;
}

// Runs command (a program, found in PATH, and its arguments) through start,
// key c and exit; sample gets the process's own figures.
bool measure(const std::vector<std::string> &command, Sample &sample)
{
    const char *program = command.front().c_str();
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return false;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> argv;
        for (const std::string &word : command)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        execvp(program, argv.data());
        _exit(127);
    }
    const Window window = waitForWindow(display);
    if (!window) {
        std::fprintf(stderr, "%s: no window\n", program);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        XCloseDisplay(display);
        return false;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    const KeyCode c = XKeysymToKeycode(display, XK_c);
    XTestFakeKeyEvent(display, c, True, CurrentTime);
    XTestFakeKeyEvent(display, c, False, CurrentTime);
    XFlush(display);

    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    XCloseDisplay(display);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: ended with status %d\n", program, status);
        return false;
    }
    auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    sample.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    sample.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    sample.peakMiB = usage.ru_maxrss / 1024.0;
    return true;
}

// The instructions of one run under callgrind; 0 when it failed.
unsigned long long countInstructions(const std::string &program)
{
    char file[] = "/tmp/startbench-callgrind-XXXXXX";
    const int fd = mkstemp(file);
    if (fd < 0)
        return 0;
    close(fd);
    Sample ignored{};
    const bool ran = measure({"valgrind", "-q", "--tool=callgrind",
                              "--callgrind-out-file=" + std::string(file), program},
                             ignored);
    unsigned long long instructions = 0;
    if (FILE *out = std::fopen(file, "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, out))
            if (std::sscanf(line, "summary: %llu", &instructions) == 1)
                break;
        std::fclose(out);
    }
    std::remove(file);
    return ran ? instructions : 0;
}

// The target: the program's instructions from start to close against the
// window with a label, which loads the font database as the program does.
// Counted by callgrind, they are the same on a busy machine, so that a real
// regression stands out; CPU time, wall time and memory are figures beside
// them, which a busy machine moves.
constexpr const char *TargetBaseline = "label";
constexpr double InstructionTarget = 1.35;

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RUNS NAME=PROGRAM NAME=BASELINE [NAME=BASELINE...]\n",
                     argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<std::string> names, programs;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        names.push_back(arg.substr(0, eq));
        programs.push_back(arg.substr(eq + 1));
    }
    const size_t count = programs.size();
    std::vector<std::vector<Sample>> samples(count);
    for (int run = 0; run < runs; ++run) {
        for (size_t p = 0; p < count; ++p) {
            Sample sample{};
            if (!measure({programs[p]}, sample))
                return 1;
            samples[p].push_back(sample);
        }
    }

    std::vector<Sample> medians(count);
    for (size_t p = 0; p < count; ++p) {
        std::vector<double> wall, cpu, peak;
        for (const Sample &s : samples[p]) {
            wall.push_back(s.wallMs);
            cpu.push_back(s.cpuMs);
            peak.push_back(s.peakMiB);
        }
        medians[p] = {median(wall), median(cpu), median(peak)};
    }
    std::printf("Start to close, median of %d runs each (alternating):\n", runs);
    std::printf("  %-20s %10s %10s %14s\n", "", "CPU ms", "wall ms", "peak RSS MiB");
    for (size_t p = 0; p < count; ++p)
        std::printf("  %-20s %10.1f %10.1f %14.1f\n", names[p].c_str(), medians[p].cpuMs,
                    medians[p].wallMs, medians[p].peakMiB);
    for (size_t b = 1; b < count; ++b) {
        const double cpuRatio = medians[0].cpuMs / medians[b].cpuMs;
        const double wallRatio = medians[0].wallMs / medians[b].wallMs;
        const double memRatio = medians[0].peakMiB / medians[b].peakMiB;
        const std::string label = "ratio to " + names[b];
        std::printf("  %-20s %10.3f %10.3f %14.3f\n", label.c_str(), cpuRatio, wallRatio, memRatio);
    }

    std::printf("\nInstructions from start to close, under callgrind:\n");
    std::vector<unsigned long long> counts(count);
    for (size_t p = 0; p < count; ++p) {
        counts[p] = countInstructions(programs[p]);
        if (!counts[p]) {
            std::fprintf(stderr, "%s: no instruction count\n", programs[p].c_str());
            return 1;
        }
        std::printf("  %-20s %14llu\n", names[p].c_str(), counts[p]);
    }
    bool missed = false;
    bool targeted = false;
    for (size_t b = 1; b < count; ++b) {
        const double ratio = double(counts[0]) / double(counts[b]);
        const std::string label = "ratio to " + names[b];
        if (names[b] != TargetBaseline) {
            std::printf("  %-20s %14.3f\n", label.c_str(), ratio);
            continue;
        }
        targeted = true;
        missed = ratio > InstructionTarget;
        std::printf("  %-20s %14.3f   target at most %.2f (%s)\n", label.c_str(), ratio,
                    InstructionTarget, missed ? "MISSED" : "met");
    }
    if (!targeted) {
        std::fprintf(stderr, "no baseline named %s, which the target is against\n", TargetBaseline);
        return 1;
    }
    return missed ? 3 : 0;
}
