# Shared helpers for the subsystem libraries, their tests and benchmarks.

set(QUARVEL_QT_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Concurrent Qt6::OpenGL Qt6::OpenGLWidgets)

# quarvel_library(<folder> [DEPS lib...] [EXTRA_SOURCES file...] [QT_LIBS Qt6::Core ...])
# Builds every .cpp of the folder (not its subfolders) into the static library quarvel_<folder>.
# QT_LIBS narrows the Qt modules it links (default: the GUI set).
function(quarvel_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_SOURCES;QT_LIBS" ${ARGN})
  if(NOT ARG_QT_LIBS)
    set(ARG_QT_LIBS ${QUARVEL_QT_LIBS})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.c"
       "${CMAKE_SOURCE_DIR}/${folder}/*.h")
  add_library(quarvel_${folder} STATIC ${sources} ${ARG_EXTRA_SOURCES})
  target_include_directories(quarvel_${folder} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(quarvel_${folder} PUBLIC ${ARG_DEPS} ${ARG_QT_LIBS})
  target_compile_options(quarvel_${folder} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# quarvel_tests(<folder> [DEPS lib...] [ALONE Suite.Case...] [GL_ALONE Suite.Case...])
# tests/<folder>/*.cpp become test_<folder> (offscreen Qt platform);
# tests/<folder>/gl/*.cpp become test_<folder>_gl, which needs a display (xvfb-run).
# One ctest per program: the cases of a program share one process (starting one
# sanitized Qt process per case cost more than most cases take). To run a single
# case: ./tests/<folder>/test_<folder> --gtest_filter='Suite.Case'. A case that must
# start in a fresh process is named in ALONE (GL_ALONE for the display program): it
# becomes its own ctest and the program's run leaves it out.
function(quarvel_add_test_program name alone)
  set(tests "")
  if(alone)
    list(JOIN alone ":" cases)
    add_test(NAME ${name} COMMAND ${name} "--gtest_filter=-${cases}")
    foreach(c IN LISTS alone)
      add_test(NAME ${name}.${c} COMMAND ${name} "--gtest_filter=${c}")
      list(APPEND tests ${name}.${c})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(tests ${name} ${tests} PARENT_SCOPE)
endfunction()

function(quarvel_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS;ALONE;GL_ALONE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp")
  if(sources)
    add_executable(test_${folder} ${sources})
    target_link_libraries(test_${folder} PRIVATE ${ARG_DEPS} quarvel_testmain GTest::gtest)
    quarvel_add_test_program(test_${folder} "${ARG_ALONE}")
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${folder})
  endif()
  file(GLOB gl_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/gl/*.cpp")
  if(gl_sources)
    add_executable(test_${folder}_gl ${gl_sources})
    target_link_libraries(test_${folder}_gl PRIVATE ${ARG_DEPS} quarvel_testmain GTest::gtest
                          OpenGL::GL ${GLU_LIBRARY})
    # The OpenGL driver keeps allocations past exit: no leak check there.
    quarvel_add_test_program(test_${folder}_gl "${ARG_GL_ALONE}")
    set_tests_properties(${tests} PROPERTIES LABELS gl
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:detect_stack_use_after_return=1")
  endif()
endfunction()
