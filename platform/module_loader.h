// The parts of the programs whose libraries are large (the HEIF and JPEG XL
// decoders, the OCR engine) live in modules of their own, installed beside
// the programs: lib/quirelle/FOLDER/ next to their bin/ folder
// (/usr/lib/quirelle/FOLDER/ in the package). Each is loaded the first time
// it is needed, so that a run that never needs one never loads its
// libraries nor pays for their start-up.
//
// A module exports one C function that takes nothing and returns a pointer
// to what it offers (a table of functions, of a type the module and its
// callers share).
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

namespace quirelle {

struct ModuleName {
    const char* folder;  // "decoders": lib/quirelle/decoders/
    const char* file;    // "quirelle-heif.so"
    const char* symbol;  // the exported function
};

// lib/quirelle/`folder` beside the folder of the running program.
std::filesystem::path ModuleFolder(const char* folder);

// Loads the module (RTLD_NOW, its libraries kept to itself) and finds its
// function; null, with the loader's words (dlerror) in `failure`, when
// either is missing.
void* LoadModuleFunction(const ModuleName& name, std::string& failure);

// One module whose function returns a `const T*`, loaded at most once for
// the life of the process, from any thread. It is never unloaded, as what
// it made may outlive its caller.
template <typename T>
class LoadedModule {
public:
    explicit constexpr LoadedModule(ModuleName name) : m_name(name) {}
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // What the module's function returned; null when the module cannot be
    // loaded or gives nothing, and then failure() says why.
    const T* Get() {
        std::call_once(m_once, [this] {
            using Function = const T* (*)();
            if (void* function = LoadModuleFunction(m_name, m_failure))
                m_entry = reinterpret_cast<Function>(function)();
            if (!m_entry && m_failure.empty())
                m_failure = path().string() + ": " + m_name.symbol + " gave nothing";
        });
        return m_entry;
    }
    // Why Get failed, for the user; empty before it has.
    const std::string& failure() const { return m_failure; }
    // The same without the module's path it begins with, for a message
    // that names the module itself.
    std::string failureAfterPath() const {
        const std::string named = path().string() + ": ";
        if (m_failure.size() > named.size() && m_failure.compare(0, named.size(), named) == 0)
            return m_failure.substr(named.size());
        return m_failure;
    }
    std::filesystem::path path() const { return ModuleFolder(m_name.folder) / m_name.file; }

private:
    const ModuleName m_name;
    std::once_flag m_once;
    const T* m_entry = nullptr;
    std::string m_failure;
};

}  // namespace quirelle
