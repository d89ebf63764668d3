#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <exception>
#include <thread>

#include "platform/process.h"
#include "platform/win32_text.h"
#include "unicode/quote.h"

namespace vrn {
namespace {

void CloseH(HANDLE& h) {
  if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = nullptr;
}

// One pipe; only the child's end is made inheritable.
struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ~Pipe() {
    CloseH(read);
    CloseH(write);
  }
};

Error MakePipe(Pipe* p, bool child_reads) {
  if (!CreatePipe(&p->read, &p->write, nullptr, 0)) {
    return Error::New("pipe: " + SystemMessage(GetLastError()));
  }
  HANDLE child_end = child_reads ? p->read : p->write;
  if (!SetHandleInformation(child_end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    return Error::New("pipe: " + SystemMessage(GetLastError()));
  }
  return {};
}

std::string StartFailureText(const std::string& path, DWORD code) {
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return NotAtPathText(path);
  return "exec: " + QuoteLiteral(path) + ": " + SystemMessage(code);
}

// The name of an environment entry: the text before its first '=' after the
// first character (the system's own entries look like "=C:=C:\dir").
std::wstring_view EntryName(std::wstring_view entry) {
  return entry.substr(0, entry.find(L'=', 1));
}

bool NameBefore(const std::wstring& a, const std::wstring& b) {
  std::wstring_view na = EntryName(a), nb = EntryName(b);
  return CompareStringOrdinal(na.data(), static_cast<int>(na.size()), nb.data(),
                              static_cast<int>(nb.size()), TRUE) == CSTR_LESS_THAN;
}

// This process's environment as the child gets it (see PassedToChild): the
// block of NUL-ended entries, sorted by name without regard to case as
// CreateProcessW requires, and ended by one more NUL.
std::wstring ChildEnvironmentBlock() {
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p != L'\0'; p += std::wcslen(p) + 1) {
      std::wstring entry(p);
      // Only the name is converted: a value (the PIN's) is never copied.
      if (PassedToChild(Narrow(EntryName(entry)), true)) entries.push_back(std::move(entry));
    }
    FreeEnvironmentStringsW(block);
  }
  std::stable_sort(entries.begin(), entries.end(), NameBefore);
  std::wstring out;
  for (const std::wstring& entry : entries) out.append(entry).push_back(L'\0');
  if (entries.empty()) out.push_back(L'\0');  // an empty block is two NULs
  out.push_back(L'\0');
  return out;
}

// Starts the child with exactly the three given handles inherited and the
// environment of ChildEnvironmentBlock.
Result<HANDLE> Start(const std::string& path, const std::vector<std::string>& args, HANDLE in,
                     HANDLE out, HANDLE err) {
  HANDLE inherited[3] = {in, out, err};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<std::max_align_t> attr_buf(size / sizeof(std::max_align_t) + 1);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buf.data());
  if (!InitializeProcThreadAttributeList(attrs, 1, 0, &size) ||
      !UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 sizeof inherited, nullptr, nullptr)) {
    return {nullptr,
            Error::New("exec: " + QuoteLiteral(path) + ": " + SystemMessage(GetLastError()))};
  }
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in;
  si.StartupInfo.hStdOutput = out;
  si.StartupInfo.hStdError = err;
  si.lpAttributeList = attrs;

  std::wstring app = Widen(path);
  std::wstring cmd = Widen(WindowsCommandLine(path, args));
  std::wstring env = ChildEnvironmentBlock();
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessW(app.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, env.data(),
                           nullptr, &si.StartupInfo, &pi);
  DWORD code = ok ? 0 : GetLastError();
  DeleteProcThreadAttributeList(attrs);
  if (!ok) return {nullptr, Error::New(StartFailureText(path, code))};
  CloseHandle(pi.hThread);
  return {pi.hProcess, {}};
}

void FeedInput(HANDLE h, std::string_view input) {
  while (!input.empty()) {
    DWORD chunk = input.size() > 65536 ? 65536 : static_cast<DWORD>(input.size());
    DWORD n = 0;
    // A child that ends without reading its input breaks the pipe: not an error.
    if (!WriteFile(h, input.data(), chunk, &n, nullptr)) return;
    input.remove_prefix(n);
  }
}

void Drain(HANDLE h, std::string* sink) {
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) {
    if (sink != nullptr) sink->append(buf, n);
  }
}

Error Wait(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code))
    return Error::New("wait: " + SystemMessage(GetLastError()));
  if (code != 0) return Error::New(ExitStatusText(static_cast<long long>(code)));
  return {};
}

}  // namespace

Result<std::string> RunProgram(const std::string& path, const std::vector<std::string>& args,
                               std::string_view input) {
  if (path.find_first_of("\\/") == std::string::npos) return {"", Error::New(NotAtPathText(path))};
  Pipe in, out, err;
  if (Error e = MakePipe(&in, true)) return {"", e};
  if (Error e = MakePipe(&out, false)) return {"", e};
  if (Error e = MakePipe(&err, false)) return {"", e};
  auto [process, start_err] = Start(path, args, in.read, out.write, err.write);
  // Only the child keeps these ends; holding them would hide its end of output.
  CloseH(in.read);
  CloseH(out.write);
  CloseH(err.write);
  if (start_err) return {"", start_err};

  std::string collected;
  std::thread feeder([&] {
    FeedInput(in.write, input);
    CloseH(in.write);
  });
  std::thread drainer([&] { Drain(err.read, nullptr); });
  // Running out of memory on endless output must not end the process with
  // the threads still joinable: it is thrown again once they are done.
  std::exception_ptr failure;
  try {
    Drain(out.read, &collected);
  } catch (...) {
    failure = std::current_exception();
    std::string().swap(collected);
    Drain(out.read, nullptr);
  }
  feeder.join();
  drainer.join();
  if (failure) {
    (void)Wait(process);
    CloseHandle(process);
    std::rethrow_exception(failure);
  }
  Error wait_err = Wait(process);
  CloseHandle(process);
  return {collected, wait_err};
}

std::string SystemProgramPath(std::string_view name) {
  const UINT needed = GetSystemDirectoryW(nullptr, 0);
  if (needed == 0) return "";
  std::wstring dir(needed, L'\0');
  const UINT length = GetSystemDirectoryW(dir.data(), needed);
  if (length == 0 || length >= needed) return "";
  dir.resize(length);
  return Narrow(dir) + "\\" + std::string(name);
}

}  // namespace vrn
