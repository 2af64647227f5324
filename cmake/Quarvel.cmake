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

# quarvel_tests(<folder> [DEPS lib...])
# tests/<folder>/*.cpp become test_<folder> (offscreen Qt platform);
# tests/<folder>/gl/*.cpp become test_<folder>_gl, which needs a display (xvfb-run).
function(quarvel_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp")
  if(sources)
    add_executable(test_${folder} ${sources})
    target_link_libraries(test_${folder} PRIVATE ${ARG_DEPS} quarvel_testmain GTest::gtest)
    gtest_discover_tests(test_${folder} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${folder}
      DISCOVERY_TIMEOUT 60)
  endif()
  file(GLOB gl_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/gl/*.cpp")
  if(gl_sources)
    add_executable(test_${folder}_gl ${gl_sources})
    target_link_libraries(test_${folder}_gl PRIVATE ${ARG_DEPS} quarvel_testmain GTest::gtest
                          OpenGL::GL ${GLU_LIBRARY})
    # The OpenGL driver keeps allocations past exit: no leak check there.
    gtest_discover_tests(test_${folder}_gl DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS gl ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
