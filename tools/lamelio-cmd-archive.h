#pragma once
// The archive commands of lamelio-cmd, on libzip:
//
//   pkzip ARCHIVE FILE...   adds or replaces the files in ARCHIVE.zip
//   zip2exe ARCHIVE         makes ARCHIVE.exe from ARCHIVE.zip
//   ARCHIVE.exe -o FILE...  restores the named files from ARCHIVE.exe
//
// A restore takes only the files it is given, each from the entry of its
// name (letter case aside), and only the blinds file zaluzie.dat and tables
// (NAME.dbf), each checked whole before all of them replace the working
// files together; other entries are left in the archive. The blinds file
// comes only with one table, the orders table, and only when every order's
// chain lies in it.
//
// ARCHIVE.exe is a plain zip archive under another name: this system has no
// self-extracting format, so the interpreter unpacks it when it is named as
// a command. Each returns the command's exit code.

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

int PackFiles(const std::vector<std::string>& args);
int MakeArchiveExe(const std::vector<std::string>& args);
// True for a command word that names an archive to unpack (NAME.exe).
inline bool IsArchiveExeCommand(const std::string& word) {
  if (word.size() <= 4) return false;
  std::string end = word.substr(word.size() - 4);
  for (char& c : end) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return end == ".EXE";
}
int UnpackArchiveExe(const std::string& name, const std::vector<std::string>& args);

// From lamelio-cmd.cpp: the one-line failure (exit code 1), the resolution
// of a DOS name, and the copy command.
int CmdFail(const std::string& message);
std::optional<std::filesystem::path> CmdResolve(const std::string& name, std::string& error);
int CmdCopy(const std::vector<std::string>& args);
