# Compiles and links as a Debian package build does: with the flags
# dpkg-buildflags gives for every hardening feature (the strong stack
# protector, fortified libc calls, read-only relocations bound at start-up,
# a position-independent program), so that the package made from this build
# is what Debian would make of it. The sanitizer build must not have them:
# AddressSanitizer replaces the libc calls that _FORTIFY_SOURCE checks.
if(STUNDENPLAN_SANITIZE)
    message(FATAL_ERROR "STUNDENPLAN_DEBIAN_BUILDFLAGS and STUNDENPLAN_SANITIZE do not go together")
endif()
find_program(TOOL_dpkg_buildflags dpkg-buildflags)
if(NOT TOOL_dpkg_buildflags)
    message(FATAL_ERROR "STUNDENPLAN_DEBIAN_BUILDFLAGS needs dpkg-buildflags (Debian package dpkg-dev): "
        "install it, or configure with -DSTUNDENPLAN_DEBIAN_BUILDFLAGS=OFF")
endif()

# dpkg-buildflags maps the directory it runs in to "." in file names
# (-ffile-prefix-map), as it maps a package's source tree.
function(stundenplan_dpkg_buildflags variable flags)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${TOOL_dpkg_buildflags} --get ${flags}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE value
        RESULT_VARIABLE result
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${flags} failed: ${result}")
    endif()
    set(${variable} "${value}" PARENT_SCOPE)
endfunction()

stundenplan_dpkg_buildflags(cppflags CPPFLAGS)
stundenplan_dpkg_buildflags(cxxflags CXXFLAGS)
stundenplan_dpkg_buildflags(ldflags LDFLAGS)
set(compile_flags "${cppflags} ${cxxflags}")

# Debian 13's dpkg-buildflags adds control-flow protection (CET) and stack
# clash protection to hardening=+all; Debian 12's does not yet, so they are
# added here wherever the compiler takes them.
include(CheckCXXCompilerFlag)
foreach(flag -fcf-protection -fstack-clash-protection)
    string(MAKE_C_IDENTIFIER "STUNDENPLAN_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag} AND NOT compile_flags MATCHES "(^| )${flag}( |=|$)")
        string(APPEND compile_flags " ${flag}")
    endif()
endforeach()

message(STATUS "Debian build flags: ${compile_flags}; linker: ${ldflags}")
separate_arguments(compile_flags UNIX_COMMAND "${compile_flags}")
separate_arguments(ldflags UNIX_COMMAND "${ldflags}")
add_compile_options(${compile_flags})
add_link_options(${ldflags})
