# Each room (a top-level folder) is one library, and its headers are seen as "room/name.h" only by
# targets that link it: quob_room gives the library an include folder in the build tree that
# holds nothing but a link to the room's sources. Including a room one does not link then fails
# to compile; tests/layering checks the order of the rooms besides.

function(quob_room target room)
    set(folder ${CMAKE_BINARY_DIR}/rooms/${room})
    if(NOT IS_SYMLINK ${folder}/${room})
        file(MAKE_DIRECTORY ${folder})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${room} ${folder}/${room} RESULT failed SYMBOLIC)
        if(failed)
            # A file system without symbolic links: every room is seen, the layering test stays.
            message(STATUS "No link for the room ${room} (${failed}); its target sees the tree")
            set(folder ${CMAKE_SOURCE_DIR})
        endif()
    endif()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${folder}>)
endfunction()
