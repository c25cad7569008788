# While several people build one working tree, a folder may name files not written yet;
# -DQVX_SKIP_INCOMPLETE=ON skips such targets instead of failing. Off by default (and in CI).
option(QVX_SKIP_INCOMPLETE "Skip targets whose sources are not all present" OFF)
function(qvx_sources_present out)
  set(ok TRUE)
  foreach(f ${ARGN})
    if(NOT IS_ABSOLUTE ${f})
      set(f ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endif()
    if(NOT EXISTS ${f})
      set(ok FALSE)
    endif()
  endforeach()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

# qvx_add_library(name SOURCES ... LIBS ...): a subsystem library.
function(qvx_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  qvx_sources_present(present ${A_SOURCES})
  if(QVX_SKIP_INCOMPLETE AND NOT present)
    message(STATUS "Skipping ${name}: sources missing")
    return()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  target_compile_definitions(${name} PUBLIC
    QVX_VERSION="${PROJECT_VERSION}"
    QVX_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    QVX_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    QVX_VERSION_PATCH=${PROJECT_VERSION_PATCH})
endfunction()

# qvx_add_test(name SOURCES ... LIBS ... [GUI] [LABELS ...]): one QtTest program registered with CTest.
# Every test runs offscreen with HOME and XDG folders of its own, so no test touches the user's files.
function(qvx_add_test name)
  cmake_parse_arguments(A "GUI;SERVER" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  qvx_sources_present(present ${A_SOURCES})
  if(QVX_SKIP_INCOMPLETE AND NOT present)
    message(STATUS "Skipping ${name}: sources missing")
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test qvx_testsupport ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  add_test(NAME ${name} COMMAND ${name})
  set(labels ${A_LABELS})
  if(A_SERVER)
    list(APPEND labels server)
  endif()
  set(timeout 300)
  if(A_TIMEOUT)
    set(timeout ${A_TIMEOUT})
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QVX_PROG_DIR=${QVX_PROG_DIR};QVX_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT ${timeout}
    LABELS "${labels}")
endfunction()

# Adds every listed subdirectory that exists, so subsystems can land one at a time.
function(qvx_add_subdirectories)
  foreach(d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()
