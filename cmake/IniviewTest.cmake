# iniview_add_test(NAME SOURCES... [LIBS libs...] [ENV vars...] [LABELS labels...])
# Builds one GoogleTest program and registers it with CTest. Widget tests pass
# ENV QT_QPA_PLATFORM=offscreen so they run without a display.
function(iniview_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${ARG_ENV}"
        LABELS "${ARG_LABELS}"
        TIMEOUT 300)
endfunction()
