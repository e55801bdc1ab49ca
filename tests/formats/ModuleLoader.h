#pragma once

// Loading a plug-in binary as a host does, on Linux (dlopen) and on Windows
// (LoadLibrary), so the same checks run against both builds.

#include <string>

#if defined(_WIN32)
#include <windows.h>

namespace module_loader
{
using Handle = HMODULE;

inline Handle open(std::string path)
{
    for (auto& c : path)
        if (c == '/')
            c = '\\';
    return LoadLibraryA(path.c_str());
}

inline void* symbol(Handle module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(module, name));
}

inline std::string lastError()
{
    return "Windows error " + std::to_string(GetLastError());
}
} // namespace module_loader
#else
#include <dlfcn.h>

namespace module_loader
{
using Handle = void*;

inline Handle open(const std::string& path)
{
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

inline void* symbol(Handle module, const char* name)
{
    return dlsym(module, name);
}

inline std::string lastError()
{
    const char* error = dlerror();
    return error != nullptr ? error : "";
}
} // namespace module_loader
#endif
