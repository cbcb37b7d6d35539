// Runs the trel-compare program as a process of its own, for what only a real process shows:
// a standard output that is a full device, closed, or a pipe without a reader; the disposition
// of SIGPIPE; a limit on the size of the files it writes; an input that would block it.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace trel::test {

enum class StandardOutput { File, FullDevice, Closed, PipeWithoutReader };

struct ProgramSetup {
    std::string program = TREL_COMPARE_PROGRAM;  // a copy elsewhere, say
    // LD_LIBRARY_PATH left out of its environment (the sanitize preset's names the build's
    // modules), so that the program finds only the modules beside it.
    bool onlyModulesBeside = false;
    StandardOutput output = StandardOutput::File;
    bool ignoreSigpipe = false;
    std::optional<rlim_t> fileSizeLimit;      // bytes; writes beyond it fail with EFBIG
    std::optional<rlim_t> addressSpaceLimit;  // bytes (`ulimit -v`); thread stacks count
    // A run still going then is killed and reported as hung: it waited for something.
    std::chrono::milliseconds deadline{30000};
};

struct ProgramResult {
    bool hung = false;
    bool exited = false;  // else ended by `signal`
    int status = -1;      // the exit status when exited
    int signal = 0;
    std::string out, err;
};

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// REQUIRES: `scratch` names a writable folder for the captured output.
inline ProgramResult runProgram(const std::vector<std::string>& args, const std::string& scratch,
                                const ProgramSetup& setup = {}) {
    const std::string outPath = scratch + "/program-stdout", errPath = scratch + "/program-stderr";
    std::vector<std::string> all{setup.program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!setup.onlyModulesBeside || std::string_view(*e).rfind("LD_LIBRARY_PATH=", 0) != 0) {
            envp.push_back(*e);
        }
    }
    envp.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    if (setup.output == StandardOutput::PipeWithoutReader) {
        if (::pipe(pipeEnds) != 0) return {};
        ::close(pipeEnds[0]);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here to the exec.
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        switch (setup.output) {
            case StandardOutput::File:
                ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
                break;
            case StandardOutput::FullDevice:
                ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
                break;
            case StandardOutput::Closed:
                ::close(STDOUT_FILENO);
                break;
            case StandardOutput::PipeWithoutReader:
                ::dup2(pipeEnds[1], STDOUT_FILENO);
                break;
        }
        ::signal(SIGPIPE, setup.ignoreSigpipe ? SIG_IGN : SIG_DFL);
        if (setup.fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);  // so that the write fails with EFBIG instead
            const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (setup.addressSpaceLimit) {
            const rlimit limit{*setup.addressSpaceLimit, *setup.addressSpaceLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);

    ProgramResult result;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + setup.deadline;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            result.hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.exited = WIFEXITED(status);
    if (result.exited) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = fileText(outPath);
    result.err = fileText(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

}  // namespace trel::test
