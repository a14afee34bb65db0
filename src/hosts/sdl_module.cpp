// Loading the SDL2 module: it sits beside the executable (the directory of /proc/self/exe), so
// a build and an installed copy each find their own.  It is loaded once and never unloaded,
// since SDL keeps threads and handlers of its own until the process ends.
#include "hosts/sdl_module.h"

#include <climits>

#include <dlfcn.h>
#include <unistd.h>

namespace basic {

namespace {

struct LoadedModule {
    const SdlModule* table = nullptr;
    std::string error;
};

// The executable's directory with its final slash; "" when it cannot be told.
std::string executable_directory() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof path)) return "";
    std::string dir(path, static_cast<size_t>(n));
    return dir.substr(0, dir.rfind('/') + 1);
}

LoadedModule load_module() {
#if BASIC_HAVE_SDL2
    std::string dir = executable_directory();
    if (dir.empty()) return {nullptr, "не найден каталог программы (/proc/self/exe)"};
    void* handle = dlopen((dir + BASIC_SDL_MODULE_FILE).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {nullptr, std::string("модуль SDL2 не загружен: ") + dlerror()};
    auto entry = reinterpret_cast<SdlModuleEntry>(dlsym(handle, sdl_module_entry));
    const SdlModule* table = entry ? entry() : nullptr;
    if (table && table->version == sdl_module_version) return {table, ""};
    std::string why = !table ? "в модуле SDL2 нет таблицы функций"
                             : "модуль SDL2 версии " + std::to_string(table->version) +
                                   ", нужна версия " + std::to_string(sdl_module_version);
    dlclose(handle);
    return {nullptr, dir + BASIC_SDL_MODULE_FILE + ": " + why};
#else
    return {nullptr, "программа собрана без SDL2"};
#endif
}

}  // namespace

const SdlModule* load_sdl_module(std::string& error) {
    static const LoadedModule loaded = load_module();
    error = loaded.error;
    return loaded.table;
}

}  // namespace basic
