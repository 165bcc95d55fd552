# iniview_add_test(NAME SOURCES... [LIBS libs...] [ENV vars...] [LABELS labels...] [TIMEOUT s])
#     Builds one GoogleTest program from SOURCES and registers it with CTest.
# iniview_add_test(NAME COMMAND command args... [ENV vars...] [LABELS labels...] [TIMEOUT s])
#     Registers a test that COMMAND runs (a script, a tool), as given.
# Every test is added here, so each has a label and a bound on its time (300 seconds unless
# TIMEOUT says). Widget tests pass ENV QT_QPA_PLATFORM=offscreen so they run without a display.
function(iniview_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;COMMAND;ENV;LABELS" ${ARGN})
    if(NOT ARG_LABELS)
        message(FATAL_ERROR "iniview_add_test(${name}): a test needs LABELS")
    endif()
    if(ARG_COMMAND)
        if(ARG_SOURCES OR ARG_LIBS)
            message(FATAL_ERROR "iniview_add_test(${name}): COMMAND goes without SOURCES or LIBS")
        endif()
        add_test(NAME ${name} COMMAND ${ARG_COMMAND})
    else()
        add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
        add_test(NAME ${name} COMMAND ${name})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${ARG_ENV}"
        LABELS "${ARG_LABELS}"
        TIMEOUT ${ARG_TIMEOUT})
endfunction()
