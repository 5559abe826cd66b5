// Runs a program on Windows: CreateProcessW with a command line quoted as CommandLineToArgvW
// reads it back, standard output and error into files, standard input from a pipe or NUL.

#include <windows.h>

#include <stdexcept>
#include <thread>

#include "platform/win32_support.h"
#include "tests/support/cli_runner.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

using win32::Wide;

// One argument as the C runtime's parser takes it apart again: quotes around it, a quote inside
// escaped, and the backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t character : argument) {
        if (character == L'\\') {
            ++backslashes;
            continue;
        }
        if (character == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted += character;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

HANDLE InheritableFile(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE handle = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open a standard stream for the program");
    }
    return handle;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::optional<std::string>& stdinBytes) {
    TempFolder capture;
    const std::string outPath = capture / "out";
    const std::string errPath = capture / "err";
    const HANDLE out = InheritableFile(Wide(outPath), GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = InheritableFile(Wide(errPath), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE feed = INVALID_HANDLE_VALUE;
    if (stdinBytes) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!::CreatePipe(&in, &feed, &inherit, 0)) {
            throw std::runtime_error("CreatePipe failed");
        }
        ::SetHandleInformation(feed, HANDLE_FLAG_INHERIT, 0);
    } else {
        in = InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    }

    std::wstring commandLine = Quoted(Wide(program));
    for (const std::string& arg : args) {
        commandLine += L" " + Quoted(Wide(arg));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr,
                                          nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    ::CloseHandle(in);
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!started) {
        if (feed != INVALID_HANDLE_VALUE) {
            ::CloseHandle(feed);
        }
        throw std::runtime_error("cannot start " + program);
    }
    if (stdinBytes) {
        // Fed from a thread of its own, so that a program that stops reading early cannot
        // keep the test waiting.
        std::thread feeder([feed, &stdinBytes] {
            const char* data = stdinBytes->data();
            std::size_t left = stdinBytes->size();
            while (left > 0) {
                DWORD put = 0;
                const DWORD chunk = static_cast<DWORD>(left < (1u << 20) ? left : (1u << 20));
                if (!::WriteFile(feed, data, chunk, &put, nullptr) || put == 0) {
                    break;  // the program stopped reading; its exit code tells the rest
                }
                data += put;
                left -= put;
            }
            ::CloseHandle(feed);
        });
        ::WaitForSingleObject(process.hProcess, INFINITE);
        feeder.join();
    } else {
        ::WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    RunResult result;
    result.exitCode = static_cast<int>(exitCode);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

std::string QuobBinary() {
    return QUOB_BINARY;
}

RunResult RunQuob(const std::vector<std::string>& args,
                  const std::optional<std::string>& stdinBytes) {
    return RunProgram(QuobBinary(), args, stdinBytes);
}

}  // namespace quob::test
