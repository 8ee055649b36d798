/*
 * Starts a program as a child process, waits for it to end and returns its exit status with both
 * output streams as text. Each run truncates the same two files in the scratch folder, so runs
 * sharing a folder must follow one another. An earlier result survives a later run because its
 * text was read into strings.
 */
#pragma once
// Runs the built forwardline executable with arguments (no shell), its
// output captured through files in a scratch folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/AppPath.h"

extern char** environ;

namespace fl::test {

struct AppRun {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as empty text.
inline std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

inline AppRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& scratch) {
  const std::filesystem::path outFile = scratch / "stdout.txt", errFile = scratch / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  // These pointers reach into the strings of `all`, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  AppRun r;
  pid_t pid = 0;
  // Does not search PATH, and returns its error number instead of setting errno.
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return r;
  }
  int status = 0;
  // A wait cut short by a signal is retried; otherwise `status` would still be 0 and read as a
  // clean exit.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) ADD_FAILURE() << program << " died of signal " << WTERMSIG(status);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadWholeFile(outFile);
  r.err = ReadWholeFile(errFile);
  return r;
}

inline AppRun RunForwardline(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  return RunProgram(AppPath(), args, scratch);
}

}  // namespace fl::test
