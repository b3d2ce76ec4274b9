#pragma once
// Child processes, started without a shell and waited for.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct ProcessResult {
  int startError = 0;     // DOS error number when the program could not be started; 0 when it ran
  int exitCode = 0;       // the program's exit code (128 + signal when killed)
  bool timedOut = false;  // stopped by the program after its time limit
};

// Runs argv[0] (a path, or a name looked up on PATH) with argv as its
// arguments and waits for it. Its standard input is `input`; its standard
// output and error are appended to outputLog, or discarded when that is empty.
ProcessResult RunProcess(const std::vector<std::string>& argv, std::string_view input = {},
                         const std::filesystem::path& outputLog = {});

// Runs argv like RunProcess, its standard input read from inputFd and its
// standard output and error written to outputFd. A child that neither reads
// on nor ends for idleLimit (ten times that once it has read all its input)
// is killed with its process group (timedOut). A child whose end cannot be
// waited for counts as failed (exitCode -1).
// extraEnvironment ("NAME=value") is added to the program's own.
ProcessResult RunProcessOnFiles(const std::vector<std::string>& argv, int inputFd, int outputFd,
                                std::chrono::milliseconds idleLimit,
                                const std::vector<std::string>& extraEnvironment = {});

// The folder of the running program (where its companion programs live).
std::filesystem::path ProgramFolder();
