# What a Windows program carries and needs beside it.

# quob_windows_resources(TARGET DESCRIPTION): the box icon and a version resource (the file's
# properties in Explorer: product, version, copyright).
function(quob_windows_resources target description)
    set(QUOB_PROGRAM_NAME ${target})
    set(QUOB_PROGRAM_DESCRIPTION "${description}")
    set(QUOB_ICON_FILE ${PROJECT_SOURCE_DIR}/resources/icons/quob.ico)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/resources/windows/program.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()

# quob_windows_qt_runtime(): Qt's DLLs and plugins, the compiler's runtime that they link, Qt's
# Russian texts and a qt.conf that finds them, copied beside the programs in the build tree (so
# that quob-gui.exe and the tests start from there) and installed beside them. Qt 6.4 has no
# deployment tool for this; Qt finds the plugins in the folders next to the program.
function(quob_windows_qt_runtime)
    set(folder ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    set(copies)
    set(installed_libraries)
    foreach(library Qt6::Core Qt6::Gui Qt6::Widgets)
        list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different
             $<TARGET_FILE:${library}> ${folder})
        list(APPEND installed_libraries $<TARGET_FILE:${library}>)
    endforeach()
    # Only the tests link QtTest; it is not installed.
    if(BUILD_TESTING)
        find_package(Qt6 REQUIRED COMPONENTS Test)
        list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different
             $<TARGET_FILE:Qt6::Test> ${folder})
    endif()
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
            message(FATAL_ERROR "${CMAKE_CXX_COMPILER} knows no ${dll}, which Qt's DLLs need")
        endif()
        list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${path} ${folder})
        list(APPEND installed_libraries ${path})
    endforeach()
    set(plugins
        platforms Qt6::QWindowsIntegrationPlugin
        platforms Qt6::QOffscreenIntegrationPlugin
        platforms Qt6::QMinimalIntegrationPlugin
        styles Qt6::QWindowsVistaStylePlugin
        imageformats Qt6::QICOPlugin)
    while(plugins)
        list(POP_FRONT plugins kind plugin)
        if(NOT TARGET ${plugin})
            continue()
        endif()
        list(APPEND copies
             COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/${kind}
             COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${plugin}> ${folder}/${kind})
        install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${CMAKE_INSTALL_BINDIR}/${kind})
    endwhile()
    # Qt's own words (dialog buttons, the file dialog) in Russian, as on Linux: the host's files
    # are of the same Qt version.
    set(translation /usr/share/qt6/translations/qtbase_ru.qm)
    if(EXISTS ${translation})
        list(APPEND copies
             COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/translations
             COMMAND ${CMAKE_COMMAND} -E copy_if_different ${translation} ${folder}/translations)
        install(FILES ${translation} DESTINATION ${CMAKE_INSTALL_BINDIR}/translations)
    endif()
    set(qt_conf ${CMAKE_CURRENT_BINARY_DIR}/qt.conf)
    file(WRITE ${qt_conf} "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_conf} ${folder})
    add_custom_target(quob_windows_qt_runtime ALL ${copies} VERBATIM
                      COMMENT "Qt's DLLs and plugins beside the programs")
    install(FILES ${installed_libraries} ${qt_conf} DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
