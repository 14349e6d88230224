// Loading a module file: dlopen on POSIX systems, LoadLibraryA on Windows.
#include "ModuleHost.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hostlib {

LoadedModule::~LoadedModule() {
    if (handle_ == nullptr)
        return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

bool LoadedModule::load(const std::string& path, std::string* error) {
    path_ = path;
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        if (error != nullptr)
            *error =
                "cannot load module " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    handle_ = module;
    entry_ = reinterpret_cast<PluginEntryFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "main")));
#else
    std::string local = path.find('/') == std::string::npos ? "./" + path : path;
    int flags = RTLD_NOW | RTLD_LOCAL;
#if defined(TAMO_KEEP_MODULES_MAPPED)
    // The leak check runs at exit: a module unloaded before then, with the
    // libraries it pulled in, could not be named in its reports.
    flags |= RTLD_NODELETE;
#endif
    handle_ = dlopen(local.c_str(), flags);
    if (handle_ == nullptr) {
        if (error != nullptr)
            *error = "cannot load module " + path + ": " + dlerror();
        return false;
    }
    entry_ = reinterpret_cast<PluginEntryFunction>(dlsym(handle_, "main"));
#endif
    if (entry_ == nullptr) {
        if (error != nullptr)
            *error = "module " + path + " exports no entry function 'main'";
        return false;
    }
    return true;
}

} // namespace hostlib
