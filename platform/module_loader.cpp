/*
 * Locates a module from the running program's own path, opens it and returns its exported function
 * untyped; LoadedModule casts and calls it.
 */
#include "platform/module_loader.h"

#include <dlfcn.h>

#include <system_error>

namespace quirelle {

std::filesystem::path ModuleFolder(const char* folder) {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::path("/usr/lib/quirelle") / folder;
    // Two parents drop the program's name and its bin folder: /opt/q/bin/app with "decoders" gives
    // /opt/q/lib/quirelle/decoders.
    return program.parent_path().parent_path() / "lib" / "quirelle" / folder;
}

void* LoadModuleFunction(const ModuleName& name, std::string& failure) {
    const std::filesystem::path file = ModuleFolder(name.folder) / name.file;
    // Its libraries stay its own (RTLD_LOCAL): nothing else in the process
    // resolves against them.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        failure = error ? error : file.string();
        return nullptr;
    }
    void* function = ::dlsym(handle, name.symbol);
    // The message starts with the path and a colon, the prefix failureAfterPath strips.
    if (!function)
        failure = file.string() + ": " + name.symbol + " is missing";
    return function;
}

}  // namespace quirelle
