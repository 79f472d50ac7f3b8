# Lays out a folder that runs on Windows as is, as windeployqt would: the
# executables, the Qt plugins the program loads in their subfolders, and every
# DLL they import that is not Windows' own, found in the Qt and compiler
# runtime folders. Run in script mode:
#
#   cmake -DDESTINATION=dir -DEXECUTABLES=a.exe;b.exe
#         -DPLUGINS=platforms=.../qwindows.dll;styles=.../qwindowsvistastyle.dll
#         -DDIRECTORIES=qt/bin;... [-DOBJDUMP=...-objdump] [-DSTRIP=...-strip]
#         -P deploywindows.cmake
#
# OBJDUMP is for a cross build; on Windows CMake finds its own tool. STRIP
# is for MinGW builds.
cmake_minimum_required(VERSION 3.22)

foreach(variable DESTINATION EXECUTABLES DIRECTORIES)
    if(NOT ${variable})
        message(FATAL_ERROR "deploywindows.cmake needs -D${variable}=...")
    endif()
endforeach()

# A folder left from an earlier layout could hide a DLL that is missing now.
file(REMOVE_RECURSE "${DESTINATION}")
file(MAKE_DIRECTORY "${DESTINATION}")
file(COPY ${EXECUTABLES} DESTINATION "${DESTINATION}")

set(modules)
foreach(plugin IN LISTS PLUGINS)
    string(REGEX REPLACE "=.*" "" subfolder "${plugin}")
    string(REGEX REPLACE "^[^=]*=" "" path "${plugin}")
    file(COPY "${path}" DESTINATION "${DESTINATION}/${subfolder}")
    list(APPEND modules "${path}")
endforeach()

set(search ${DIRECTORIES})
if(OBJDUMP)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${OBJDUMP}")
    # Windows ignores the case of a DLL's name; the file system here does
    # not. CMake up to 3.25 lowercases the imported names and looks for
    # those, so that Qt6Core.dll would never be found; later CMake looks for
    # the name as imported. It searches a folder of links under both names.
    set(search "${DESTINATION}.links")
    file(REMOVE_RECURSE "${search}")
    file(MAKE_DIRECTORY "${search}")
    foreach(dir IN LISTS DIRECTORIES)
        file(GLOB dlls "${dir}/*.dll")
        foreach(dll IN LISTS dlls)
            get_filename_component(name "${dll}" NAME)
            string(TOLOWER "${name}" lower)
            foreach(link IN ITEMS "${name}" "${lower}")
                if(NOT EXISTS "${search}/${link}")
                    file(CREATE_LINK "${dll}" "${search}/${link}" SYMBOLIC)
                endif()
            endforeach()
        endforeach()
    endforeach()
endif()
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${EXECUTABLES}
    MODULES ${modules}
    DIRECTORIES ${search}
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved
    # The API sets are names Windows resolves itself; System32 holds the rest
    # of Windows' own DLLs on a Windows build machine.
    PRE_EXCLUDE_REGEXES "^api-ms-win-" "^ext-ms-"
    POST_EXCLUDE_REGEXES "[/\\\\][Ss][Yy][Ss][Tt][Ee][Mm]32[/\\\\]")

# In a cross build Windows' own DLLs cannot be found, so they come back
# unresolved; a Qt or a compiler runtime DLL among them is a missing one.
set(missing)
foreach(name IN LISTS unresolved)
    if(name MATCHES "^([Qq][Tt]6|lib)")
        list(APPEND missing "${name}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "not found in ${DIRECTORIES}: ${missing}")
endif()

# Each DLL under its own name, not the lowercase one of its link.
foreach(dll IN LISTS resolved)
    if(IS_SYMLINK "${dll}")
        file(READ_SYMLINK "${dll}" dll)
    endif()
    file(COPY "${dll}" DESTINATION "${DESTINATION}")
endforeach()
if(OBJDUMP)
    file(REMOVE_RECURSE "${search}")
endif()

# MinGW leaves symbol tables in the runtime DLLs (libstdc++ has 20 MiB of
# them) that nothing at run time reads.
if(STRIP)
    file(GLOB_RECURSE binaries "${DESTINATION}/*.dll" "${DESTINATION}/*.exe")
    execute_process(COMMAND "${STRIP}" --strip-unneeded ${binaries} COMMAND_ERROR_IS_FATAL ANY)
endif()

list(LENGTH resolved count)
message(STATUS "${DESTINATION}: ${count} DLLs beside the executables")
