/*
 * Runs xdotool as a separate process and plays lists of steps as real pointer and key input. The
 * Windows half starts it as a program of the host system and learns its result through a status
 * file; the other half forks a child and reaps it. A PointerRun starts its thread on construction,
 * sends each step through runToEnd, waits for the step's effect and stops at the first failure.
 * The owner may read the failure text once the run reports that it has finished.
 */
#include "PointerDriver.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

namespace {
// Starts a program of the host system (wine runs them given by their path);
// its process handle, null when wine gives none. False when it cannot start.
bool startHostProgram(const std::string& command, HANDLE* process) {
    // CreateProcessA takes a non-const command line, so it gets a writable copy with its own
    // terminator.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    if (info.hThread != nullptr)
        CloseHandle(info.hThread);
    *process = info.hProcess;
    return true;
}
} // namespace

PointerDriver::~PointerDriver() {
    if (process_ != nullptr)
        CloseHandle(process_);
}

bool PointerDriver::start(const std::string& arguments) {
    // Closing the handle only forgets the earlier process; it does not end it.
    if (process_ != nullptr) {
        CloseHandle(process_);
        process_ = nullptr;
    }
    HANDLE process = nullptr;
    if (!startHostProgram("Z:\\usr\\bin\\xdotool " + arguments, &process))
        return false;
    process_ = process;
    return true;
}

bool PointerDriver::finished() {
    // The zero timeout makes this a poll that does not block.
    return process_ == nullptr || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
}

bool PointerDriver::runToEnd(const std::string& arguments) {
    // Wine gives no handle to wait on for a program of the host system: a
    // shell runs xdotool and then writes its exit status to a file of the
    // host's temporary folder, which the Z: drive shows.
    static int counter = 0;
    // Process id and counter give each call its own file, so it does not read another call's
    // status.
    const std::string name =
        "tamo-pointer-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    const std::string hostPath = "/tmp/" + name;
    const std::string windowsPath = "Z:\\tmp\\" + name;
    std::string command =
        "Z:\\bin\\sh -c \"xdotool " + arguments + "; echo $? > " + hostPath + "\"";
    HANDLE process = nullptr;
    if (!startHostProgram(command, &process))
        return false;
    if (process != nullptr)
        CloseHandle(process);
    // The unsigned difference stays right when the tick count wraps to zero.
    const DWORD start = GetTickCount();
    std::string status;
    while (status.empty() && GetTickCount() - start < 10000) {
        Sleep(1);
        FILE* file = std::fopen(windowsPath.c_str(), "rb");
        if (file == nullptr)
            continue;
        char text[16] = {};
        // The file can be seen before the status is written, so only text with its line end
        // counts.
        if (std::fgets(text, sizeof text, file) != nullptr && std::strchr(text, '\n') != nullptr)
            status = text;
        std::fclose(file);
    }
    DeleteFileA(windowsPath.c_str());
    // After ten seconds without a status the string is empty, which counts as failure too.
    return status == "0\n";
}

#else

PointerDriver::~PointerDriver() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool PointerDriver::start(const std::string& arguments) {
    // Waits for the earlier child to end, so it is reaped before its id is forgotten.
    if (pid_ > 0)
        waitpid(pid_, nullptr, 0);
    pid_ = 0;
    std::vector<std::string> words;
    std::string word;
    // The added space closes the last word. Repeated spaces give no empty words, and quotes have
    // no meaning here.
    for (char c : arguments + " ") {
        if (c == ' ') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // These pointers lead into program and words, which must not change until execvp has read
    // them.
    std::vector<char*> argv;
    std::string program = "xdotool";
    argv.push_back(program.data());
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        execvp("xdotool", argv.data());
        // Leaves without running the parent's exit handlers. A missing xdotool thus shows up as
        // status 127, not as a false from start.
        _exit(127);
    }
    pid_ = child;
    return true;
}

bool PointerDriver::finished() {
    if (pid_ <= 0)
        return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Once reaped, the id may be reused, so the destructor must not signal it.
        pid_ = 0;
        return true;
    }
    return false;
}

bool PointerDriver::runToEnd(const std::string& arguments) {
    PointerDriver driver;
    if (!driver.start(arguments))
        return false;
    int status = 0;
    const bool waited = waitpid(driver.pid_, &status, 0) == driver.pid_;
    // Already reaped: cleared so that the local driver's destructor does not signal it.
    driver.pid_ = 0;
    return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#endif

PointerRun::PointerRun(std::vector<PointerStep> steps)
    : steps_(std::move(steps)), thread_([this] { run(); }) {}

PointerRun::~PointerRun() {
    thread_.join();
}

void PointerRun::run() {
    for (const PointerStep& step : steps_) {
        if (!PointerDriver::runToEnd(step.arguments)) {
            failure_ = "xdotool failed: " + step.arguments;
            break;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (step.effect && !step.effect() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The effect is asked once more after the wait, so it must stay true once reached.
        if (step.effect && !step.effect()) {
            failure_ = "no effect within 5 s of: " + step.arguments;
            break;
        }
    }
    // After a failed step nothing may stay held for the tests that follow.
    if (!failure_.empty())
        PointerDriver::runToEnd("mouseup 1 keyup shift keyup alt keyup ctrl");
    // Set last: whoever sees finished() true may then read failure_, a plain string.
    finished_ = true;
}
