# Windows builds: the target `deploy` lays out a folder that runs as is
# (STUNDENPLAN_DEPLOY_DIR), and `installer` makes the downloads from it. The
# tests of a Windows build run under Wine where it is cross-built
# (tests/stages/windows).

set(STUNDENPLAN_DEPLOY_DIR "${CMAKE_BINARY_DIR}/stundenplan" CACHE PATH
    "Folder that `deploy` fills with the program and the DLLs it needs")

# Where the DLLs come from: Qt's own folder and, for MinGW, the folders of
# the compiler's runtime (libstdc++, libgcc, winpthread).
set(stundenplan_runtime_dirs "$<TARGET_FILE_DIR:Qt6::Core>")
if(MINGW)
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
            OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}")
            message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know ${dll}")
        endif()
        get_filename_component(dir "${path}" DIRECTORY)
        get_filename_component(dir "${dir}" REALPATH)
        list(APPEND stundenplan_runtime_dirs "${dir}")
    endforeach()
    list(REMOVE_DUPLICATES stundenplan_runtime_dirs)
endif()

# The platform plugin and the native style, each in the subfolder that Qt
# searches beside the executable. Since Qt 6.7 the windowsvista style, which
# draws through the system's theme as the common controls' visual styles do,
# lives in the plugin qmodernwindowsstyle (with Qt's own windows11); before,
# in qwindowsvistastyle.
if(TARGET Qt6::QModernWindowsStylePlugin)
    set(STUNDENPLAN_STYLE_PLUGIN Qt6::QModernWindowsStylePlugin)
else()
    set(STUNDENPLAN_STYLE_PLUGIN Qt6::QWindowsVistaStylePlugin)
endif()
set(stundenplan_plugins)
foreach(plugin Qt6::QWindowsIntegrationPlugin ${STUNDENPLAN_STYLE_PLUGIN})
    get_target_property(type ${plugin} QT_PLUGIN_TYPE)
    list(APPEND stundenplan_plugins "${type}=$<TARGET_FILE:${plugin}>")
endforeach()

# stundenplan_deploy(NAME DESTINATION TARGET...): the target NAME lays out
# DESTINATION with the executables of the TARGETs.
function(stundenplan_deploy name destination)
    set(executables)
    foreach(target IN LISTS ARGN)
        list(APPEND executables "$<TARGET_FILE:${target}>")
    endforeach()
    # Lists pass through the command line as one argument each.
    string(REPLACE ";" "$<SEMICOLON>" executables "${executables}")
    string(REPLACE ";" "$<SEMICOLON>" plugins "${stundenplan_plugins}")
    string(REPLACE ";" "$<SEMICOLON>" directories "${stundenplan_runtime_dirs}")
    set(tools)
    if(CMAKE_CROSSCOMPILING)
        list(APPEND tools "-DOBJDUMP=${CMAKE_OBJDUMP}")
    endif()
    if(MINGW AND CMAKE_STRIP)
        list(APPEND tools "-DSTRIP=${CMAKE_STRIP}")
    endif()
    # strip writes the time of the build into what it shrinks, unless
    # SOURCE_DATE_EPOCH names another.
    set(stamped)
    if(CMAKE_HOST_UNIX)
        set(stamped ${PROJECT_SOURCE_DIR}/scripts/stamped.sh)
    endif()
    add_custom_target(${name}
        COMMAND ${stamped} ${CMAKE_COMMAND} "-DDESTINATION=${destination}" "-DEXECUTABLES=${executables}"
                "-DPLUGINS=${plugins}" "-DDIRECTORIES=${directories}" ${tools}
                -P "${PROJECT_SOURCE_DIR}/cmake/deploywindows.cmake"
        DEPENDS ${ARGN}
        COMMENT "Laying out ${destination}"
        VERBATIM)
endfunction()

stundenplan_deploy(deploy "${STUNDENPLAN_DEPLOY_DIR}" stundenplan)

# The two downloads from that folder, named with the project's version:
# stundenplan-VERSION-setup.exe and stundenplan-VERSION-windows-x64.zip in
# STUNDENPLAN_DOWNLOADS_DIR (scripts/windows-installer.sh), with the time of
# the last commit in every file (scripts/stamped.sh).
set(STUNDENPLAN_DOWNLOADS_DIR "${CMAKE_BINARY_DIR}" CACHE PATH
    "Folder that `installer` writes the Windows installer and zip into")
if(CMAKE_HOST_UNIX)
    add_custom_target(installer
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/stamped.sh
                ${PROJECT_SOURCE_DIR}/scripts/windows-installer.sh
                ${STUNDENPLAN_DEPLOY_DIR} ${PROJECT_VERSION} ${STUNDENPLAN_DOWNLOADS_DIR}
        COMMENT "Making the installer and the zip in ${STUNDENPLAN_DOWNLOADS_DIR}"
        VERBATIM)
    add_dependencies(installer deploy)
endif()
