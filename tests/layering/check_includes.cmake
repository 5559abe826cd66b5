# Fails when an #include "..." runs against the order of the rooms:
#   base <- codec <- platform <- archive <- app <- controls / windows, and cli over the core;
#   messages (the person's texts for the core's failures) over archive, for app and cli alike.
# A room may include itself and the rooms listed for it below. Platform files that use Qt form a
# room of their own (platform_qt), which the core and the tool may not reach; no Qt header is
# included below app/ except there. Run: cmake -DSOURCE_DIR=<tree> -P check_includes.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(allowed_base base)
set(allowed_codec base codec)
set(allowed_platform base codec platform)
set(allowed_platform_qt base codec platform platform_qt)
set(allowed_archive base codec platform archive)
set(allowed_messages base platform archive messages)
set(allowed_app base codec platform platform_qt archive messages app)
set(allowed_controls base controls resources)
set(allowed_windows base codec platform platform_qt archive messages app controls resources windows)
set(allowed_cli base codec platform archive messages cli)
set(allowed_resources resources)
set(rooms base codec platform archive messages app controls windows cli resources)
set(rooms_without_qt base codec platform archive messages cli)

# The platform files that use Qt, by their name without extension.
set(platform_qt_names)
file(GLOB platform_files "${SOURCE_DIR}/platform/*.h" "${SOURCE_DIR}/platform/*.cpp")
foreach(file IN LISTS platform_files)
    file(STRINGS "${file}" qt_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
    if(qt_includes)
        get_filename_component(stem "${file}" NAME_WE)
        list(APPEND platform_qt_names "${stem}")
    endif()
endforeach()

# The room of a path relative to the tree ("platform/files.h"), or empty for none of them.
function(room_of relative out)
    string(REGEX MATCH "^[^/]+" top "${relative}")
    set(room "")
    if(top IN_LIST rooms)
        set(room "${top}")
        if(top STREQUAL "platform")
            # A system's own side of a header (name_win32.cpp) belongs where the header does.
            get_filename_component(stem "${relative}" NAME_WE)
            string(REGEX REPLACE "_win32$" "" stem "${stem}")
            if(stem IN_LIST platform_qt_names)
                set(room platform_qt)
            endif()
        endif()
    endif()
    set(${out} "${room}" PARENT_SCOPE)
endfunction()

set(violations "")
foreach(room IN LISTS rooms)
    file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${room}/*.h"
         "${SOURCE_DIR}/${room}/*.cpp")
    foreach(source IN LISTS sources)
        room_of("${source}" from)
        file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS lines)
            if(line MATCHES "include[ \t]*\"([^\"]+)\"")
                set(target "${CMAKE_MATCH_1}")
                if(NOT target MATCHES "/")
                    continue()  # beside the including file, in its own room
                endif()
                room_of("${target}" to)
                if(to STREQUAL "")
                    string(APPEND violations "\n  ${source}: \"${target}\" is in no room")
                elseif(NOT to IN_LIST allowed_${from})
                    string(APPEND violations "\n  ${source} (${from}) -> \"${target}\" (${to})")
                endif()
            elseif(line MATCHES "include[ \t]*<Q" AND room IN_LIST rooms_without_qt
                   AND NOT from STREQUAL "platform_qt")
                string(APPEND violations "\n  ${source} (${from}) includes Qt: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "Includes against the order of the rooms:${violations}")
endif()
message(STATUS "Every include keeps to the order of the rooms.")
