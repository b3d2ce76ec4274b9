#pragma once
// Runs a program and every process it starts under ptrace, with a seccomp
// filter that stops each of them only at the system calls that change
// files (writes, truncation, renames, removals, opens for writing, syncs).
// Each such call on a file inside a given folder is a write point; the run
// can be cut off at any of them with SIGKILL to the whole process tree
// before the call is carried out, as a kill -9 or a power cut would.

#include <filesystem>
#include <string>
#include <vector>

namespace kill_tracer {

struct WritePoint {
  std::string call;  // "write", "rename", ...
  std::string file;  // relative to the folder
};

struct TracedRun {
  bool traced = false;  // false: ptrace or seccomp is not available here
  std::string why;      // why not
  bool killed = false;
  int exitCode = -1;
  std::vector<WritePoint> points;  // in order, up to the kill
};

// Runs argv in its own process group with the environment of this process;
// killAt counts write points from 1 (0: never).
TracedRun Run(const std::vector<std::string>& argv, const std::filesystem::path& folder, long killAt);

// Kill points over a run's write points, at most `limit` of them: the first
// point of each call on each file (temporaries of one kind counting as one
// file), then as many of the last points as there is room for, spread evenly.
std::vector<long> KillPoints(const std::vector<WritePoint>& points, std::size_t limit);

}  // namespace kill_tracer
