# strelk_add_test(name SOURCES a.cpp ... [LIBS lib ...] [XVFB])
# One QtTest program, run by CTest inside a throw-away HOME and XDG tree.
# XVFB runs it under a virtual X server (the web engine needs one);
# otherwise it runs on the offscreen platform.
set(STRELK_SHARED_DIR "${CMAKE_SOURCE_DIR}/../shared" CACHE PATH
    "Folder with the shared reference material (DWG samples)")

function(strelk_add_test name)
  cmake_parse_arguments(T "XVFB" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    STRELK_SHARED_DIR="${STRELK_SHARED_DIR}"
    STRELK_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(T_XVFB)
    set(display xvfb)
  else()
    set(display offscreen)
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-isolated.sh ${display} $<TARGET_FILE:${name}>)
endfunction()
