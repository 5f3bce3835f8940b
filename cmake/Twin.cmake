# The runner's twin (tests/twin): the same shell and SDL backends as `runner`, with a test
# compiled-code table whose rows run the scenario a test names; end-to-end tests start it. Its
# game mode plays the real game, with the control file's reader and probes of tests/support.
# Without the test suites (-DQX_BUILD_TESTS=OFF) it is built only when asked for: scripts/soak.sh
# measures the game in it there.
set(QX_TESTS_DIR ${CMAKE_SOURCE_DIR}/tests)
file(GLOB QX_TWIN_SOURCES CONFIGURE_DEPENDS ${QX_TESTS_DIR}/twin/*.cpp)
add_executable(runner_twin ${QX_TWIN_SOURCES} ${QX_TESTS_DIR}/support/MixerWorkload.cpp
               ${QX_TESTS_DIR}/support/GameControl.cpp ${QX_TESTS_DIR}/support/GameProbe.cpp)
target_include_directories(runner_twin PRIVATE ${CMAKE_SOURCE_DIR} ${QX_TESTS_DIR})
target_link_libraries(runner_twin PRIVATE runner_core runner_backends)
if(QX_THREADS_TESTS_ONLY)
  # No threads test plays the game: that build's twin has no game mode and needs no game code.
  target_compile_definitions(runner_twin PRIVATE QX_TWIN_WITHOUT_GAME=1)
else()
  target_link_libraries(runner_twin PRIVATE game)
endif()
set_target_properties(runner_twin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
if(NOT QX_BUILD_TESTS)
  set_target_properties(runner_twin PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
