# Debian's hardening for the programs people install, taken from
# dpkg-buildflags (with every hardening feature asked for) for the optimised
# builds: the strong stack protector, checked libc calls, format strings
# checked, read-only relocations bound at start, position-independent
# executables. What this dpkg does not give yet (control-flow protection,
# stack clash protection) is added where the compiler has it, as newer dpkg
# versions do. scripts/package.sh checks the result with hardening-check.
# Sanitizer and fuzz builds check memory their own way and skip all this.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(quirelle_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")

# `variable` of dpkg-buildflags as a list, without the optimisation and
# debugging options, which are the build type's.
function(quirelle_buildflags variable out)
  set(flags "")
  if(QUIRELLE_DPKG_BUILDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${QUIRELLE_DPKG_BUILDFLAGS} --get ${variable}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      set(flags "")
    endif()
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

find_program(QUIRELLE_DPKG_BUILDFLAGS dpkg-buildflags)
quirelle_buildflags(CPPFLAGS quirelle_cppflags)
quirelle_buildflags(CXXFLAGS quirelle_cxxflags)
quirelle_buildflags(LDFLAGS quirelle_ldflags)
if(NOT QUIRELLE_DPKG_BUILDFLAGS)
  # Not a Debian system: the same set, spelled out.
  set(quirelle_cppflags -D_FORTIFY_SOURCE=2)
  set(quirelle_cxxflags -fstack-protector-strong -Wformat -Werror=format-security)
  set(quirelle_ldflags -Wl,-z,relro -Wl,-z,now)
endif()
foreach(flag -fcf-protection -fstack-clash-protection)
  string(MAKE_C_IDENTIFIER "quirelle_has${flag}" has)
  check_cxx_compiler_flag(${flag} ${has})
  if(${has} AND NOT flag IN_LIST quirelle_cxxflags)
    list(APPEND quirelle_cxxflags ${flag})
  endif()
endforeach()

# The C sources (none yet) would take the same.
add_compile_options("$<${quirelle_optimised}:${quirelle_cppflags};${quirelle_cxxflags}>")
add_link_options("$<${quirelle_optimised}:${quirelle_ldflags}>")
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
