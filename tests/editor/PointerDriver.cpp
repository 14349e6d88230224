#include "PointerDriver.h"

#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

PointerDriver::~PointerDriver() {
    if (process_ != nullptr)
        CloseHandle(process_);
}

bool PointerDriver::start(const std::string& arguments) {
    if (process_ != nullptr) {
        CloseHandle(process_);
        process_ = nullptr;
    }
    // Wine starts programs of the host system given by their path.
    std::string command = "Z:\\usr\\bin\\xdotool " + arguments;
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    return true;
}

bool PointerDriver::finished() {
    return process_ == nullptr || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
}

#else

PointerDriver::~PointerDriver() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool PointerDriver::start(const std::string& arguments) {
    if (pid_ > 0)
        waitpid(pid_, nullptr, 0);
    pid_ = 0;
    std::vector<std::string> words;
    std::string word;
    for (char c : arguments + " ") {
        if (c == ' ') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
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
        pid_ = 0;
        return true;
    }
    return false;
}

#endif
