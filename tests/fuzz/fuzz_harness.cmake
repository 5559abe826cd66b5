# quob_add_fuzz_harness(NAME SOURCE LIBRARIES... CORPUS FOLDER)
#
# Every build turns the harness into NAME_replay, an ordinary program that feeds each file of its
# checked-in corpus to the harness, run by ctest so an input that once failed keeps passing.
# With QUOB_FUZZ (the fuzz preset) it is also NAME, the libFuzzer program that grows the corpus:
#   build/fuzz/bin/NAME -max_len=65536 NEW_FINDS_FOLDER CORPUS_FOLDER
add_library(quob_fuzz_replay_main OBJECT ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
target_link_libraries(quob_fuzz_replay_main PRIVATE quob_options)

function(quob_add_fuzz_harness name)
    cmake_parse_arguments(PARSE_ARGV 1 harness "" "SOURCE;CORPUS" "LIBRARIES")
    add_executable(${name}_replay ${harness_SOURCE})
    target_link_libraries(${name}_replay PRIVATE quob_fuzz_replay_main ${harness_LIBRARIES})
    add_test(NAME fuzz_replay.${name} COMMAND ${name}_replay ${harness_CORPUS})
    set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS fuzz_replay TIMEOUT 300)

    if(QUOB_FUZZ)
        add_executable(${name} ${harness_SOURCE})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${name} PRIVATE ${harness_LIBRARIES})
    endif()
endfunction()
