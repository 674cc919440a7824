include_guard(GLOBAL)
include(GoogleTest)

# Warnings are errors for our own targets only; third-party code (googletest) keeps its defaults.
function(vokrm_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
    endif()
endfunction()

# Registers a GoogleTest executable with ctest.
#   vokrm_add_gtest(<target> [LABELS <label>...])
# Natively every test case becomes its own ctest test. When cross-compiling, each test
# runs through the emulator (Wine), where a process start is expensive, so the whole
# executable is one ctest test instead.
function(vokrm_add_gtest target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LABELS")
    if(CMAKE_CROSSCOMPILING)
        add_test(NAME ${target} COMMAND ${target})
        if(arg_LABELS)
            set_tests_properties(${target} PROPERTIES LABELS "${arg_LABELS}")
        endif()
    elseif(arg_LABELS)
        gtest_discover_tests(${target} PROPERTIES LABELS "${arg_LABELS}")
    else()
        gtest_discover_tests(${target})
    endif()
endfunction()
