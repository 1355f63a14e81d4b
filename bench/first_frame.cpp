// Start-up of a whole program as a person sees it: the time from starting the process until its
// first frame reaches the X server, and the peak memory of the process, against a second program
// started the same way (a bare Qt window). Runs on its own X display (bench/first-frame.sh starts
// one), so the only windows drawn are the program's.
//   bench_first_frame [--runs N] [--settle-ms MS] PROGRAM [ARG...] --versus PROGRAM [ARG...]
// A frame counts when the X server sees the first drawing into a top-level window (the DAMAGE
// extension). The program then runs on for the settle time, so that work it put off until after
// its first frame counts towards its memory, and is ended with SIGTERM.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double firstFrameS = 0;
    double peakMiB = 0;
};

struct Program {
    std::vector<std::string> argv;
    std::vector<Run> runs;
};

class Display {
public:
    Display()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            fail("cannot open the X display (run under bench/first-frame.sh or xvfb-run)");
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present)
            fail("the X server has no DAMAGE extension");
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::unique_ptr<xcb_damage_query_version_reply_t, decltype(&std::free)> version(
            xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr),
            &std::free);
        if (!version)
            fail("the DAMAGE extension does not answer");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~Display() { xcb_disconnect(connection_); }

    // Starts the program and waits for its first frame; false when it ended or took too long.
    bool measure(const Program& program, int settleMs, Run& run)
    {
        drain();
        std::vector<char*> argv;
        for (const std::string& a : program.argv)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        const Clock::time_point start = Clock::now();
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            std::fprintf(stderr, "cannot start %s\n", argv[0]);
            return false;
        }
        const bool framed = waitForFirstFrame(pid, start, run);
        if (framed)
            pumpFor(settleMs);
        kill(pid, SIGTERM);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        run.peakMiB = double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
        return framed;
    }

private:
    [[noreturn]] static void fail(const char* what)
    {
        std::fprintf(stderr, "bench_first_frame: %s\n", what);
        std::exit(2);
    }

    bool waitForFirstFrame(pid_t pid, Clock::time_point start, Run& run)
    {
        const Clock::time_point giveUp = start + std::chrono::seconds(20);
        while (Clock::now() < giveUp) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const uint8_t type = event->response_type & 0x7F;
                if (type == XCB_CREATE_NOTIFY) {
                    // Every top-level window of the program reports its drawing from now on.
                    auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                    xcb_damage_create(connection_, xcb_generate_id(connection_), created->window,
                                      XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(connection_);
                } else if (type == damageEvent_) {
                    run.firstFrameS = std::chrono::duration<double>(Clock::now() - start).count();
                    std::free(event);
                    return true;
                }
                std::free(event);
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::fprintf(stderr, "the program ended before showing a frame\n");
                return false;
            }
            pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&p, 1, 50);
        }
        std::fprintf(stderr, "no frame within 20 s\n");
        return false;
    }

    // Lets the program run on; events keep coming, and are dropped.
    void pumpFor(int ms)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&p, 1, 20);
            drain();
        }
    }

    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            std::free(event);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename Field>
std::vector<double> column(const Program& p, Field field)
{
    std::vector<double> values;
    for (const Run& r : p.runs)
        values.push_back(r.*field);
    return values;
}

int usage()
{
    std::fputs("usage: bench_first_frame [--runs N] [--settle-ms MS] PROGRAM [ARG...] --versus PROGRAM [ARG...]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 15, settleMs = 1000;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (i + 1 >= argc)
            return usage();
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--settle-ms") == 0)
            settleMs = std::atoi(argv[i + 1]);
        else
            return usage();
    }
    Program programs[2];
    int which = 0;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--versus") == 0 && which == 0)
            which = 1;
        else
            programs[which].argv.push_back(argv[i]);
    }
    if (runs < 1 || settleMs < 0 || programs[0].argv.empty() || programs[1].argv.empty())
        return usage();

    Display display;
    // Taken in turns, so that whatever else the machine does falls on both alike.
    for (int run = 0; run < runs; ++run) {
        for (Program& p : programs) {
            Run r;
            if (!display.measure(p, settleMs, r)) {
                std::fprintf(stderr, "bench_first_frame: %s failed\n", p.argv[0].c_str());
                return 1;
            }
            p.runs.push_back(r);
        }
    }

    std::printf("%-40s %16s %16s\n", "program (median of runs)", "first frame (s)", "peak memory (MiB)");
    double frame[2], memory[2];
    for (int k = 0; k < 2; ++k) {
        const Program& p = programs[k];
        frame[k] = median(column(p, &Run::firstFrameS));
        memory[k] = median(column(p, &Run::peakMiB));
        const auto [fastest, slowest] = std::minmax_element(p.runs.begin(), p.runs.end(),
            [](const Run& a, const Run& b) { return a.firstFrameS < b.firstFrameS; });
        const std::string name = p.argv[0].substr(p.argv[0].rfind('/') + 1);
        std::printf("%-40s %16.3f %16.1f   (%d runs, first frame %.3f to %.3f s)\n", name.c_str(), frame[k],
                    memory[k], runs, fastest->firstFrameS, slowest->firstFrameS);
    }
    std::printf("ratio: first frame %.2f x, peak memory %.2f x\n", frame[0] / frame[1], memory[0] / memory[1]);
    return 0;
}
