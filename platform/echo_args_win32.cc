// Tests only: the child that process_win32_test starts. By its first argument:
//   args     writes each further argument as UTF-8, each followed by one NUL
//   stdin    copies standard input to standard output
//   env      writes each entry of its environment block as UTF-8, each
//            followed by one NUL, in the block's order
//   exit N   writes a line to standard error and ends with status N
// Built with -municode: the arguments come from the C runtime's own parsing
// of the command line, as in every program that process start runs.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;  // ends in the NUL that WideCharToMultiByte wrote
}

void WriteEnvironment() {
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) {
    std::string entry = Utf8(p);
    std::fwrite(entry.data(), 1, entry.size(), stdout);
  }
  FreeEnvironmentStringsW(block);
}

int CopyInput() {
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
    if (std::fwrite(buf, 1, n, stdout) != n) return 1;
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"args") {
    for (int i = 2; i < argc; ++i) {
      std::string arg = Utf8(argv[i]);
      std::fwrite(arg.data(), 1, arg.size(), stdout);
    }
    return 0;
  }
  if (mode == L"stdin") return CopyInput();
  if (mode == L"env") {
    WriteEnvironment();
    return 0;
  }
  if (mode == L"exit" && argc == 3) {
    std::fputs("failing on purpose\n", stderr);
    return static_cast<int>(std::wcstoul(argv[2], nullptr, 10));
  }
  std::fputs("usage: echo_args args ARG... | stdin | env | exit N\n", stderr);
  return 2;
}
