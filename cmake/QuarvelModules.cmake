# Subsystems that stand on heavy libraries (FFmpeg, HDF5, Qt Data Visualization and
# Multimedia, the keyring) are built into modules the program loads on first use,
# so that starting the program does not load a hundred shared libraries it may
# never need. A module holds only its folder's objects and that folder's outside
# libraries; the lower folders' code it calls is the executable's own, which
# exports its symbols (a second copy in the module would hold state of its own).

set(QUARVEL_MODULE_DIR "${CMAKE_BINARY_DIR}/modules")
set(QUARVEL_MODULE_EXPORTS "${QUARVEL_MODULE_DIR}/program-symbols.rsp")
set_property(GLOBAL PROPERTY QUARVEL_MODULE_TARGETS "")

# quarvel_module(<folder>): program/modules/<folder>Module.cpp defines the entry
# the loader calls; the result is <module dir>/libquarvel_module_<folder>.so.
function(quarvel_module folder)
  quarvel_module_from(${folder} "${CMAKE_SOURCE_DIR}/program/modules/${folder}Module.cpp"
                      $<TARGET_OBJECTS:quarvel_${folder}>)
  target_include_directories(quarvel_module_${folder} PRIVATE
                             $<TARGET_PROPERTY:quarvel_${folder},INCLUDE_DIRECTORIES>)
  target_compile_definitions(quarvel_module_${folder} PRIVATE
                             $<TARGET_PROPERTY:quarvel_${folder},COMPILE_DEFINITIONS>)
  get_target_property(deps quarvel_${folder} LINK_LIBRARIES)
  list(FILTER deps EXCLUDE REGEX "^quarvel_")
  target_link_libraries(quarvel_module_${folder} PRIVATE ${deps})
endfunction()

# quarvel_module_from(<name> <source>...): a module of these sources alone.
function(quarvel_module_from name)
  add_library(quarvel_module_${name} MODULE ${ARGN})
  target_include_directories(quarvel_module_${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(quarvel_module_${name} PRIVATE Qt6::Core)
  set_target_properties(quarvel_module_${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${QUARVEL_MODULE_DIR}"
                        AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  set_property(GLOBAL APPEND PROPERTY QUARVEL_MODULE_TARGETS quarvel_module_${name})
endfunction()

# Once, after every module is defined: the list of the program's own symbols the modules
# call, which each executable that loads them must contain and export.
function(quarvel_module_symbols)
  get_property(modules GLOBAL PROPERTY QUARVEL_MODULE_TARGETS)
  set(libraries "")
  foreach(folder IN LISTS QUARVEL_FOLDERS)
    if(TARGET quarvel_${folder})
      list(APPEND libraries "$<TARGET_FILE:quarvel_${folder}>")
    endif()
  endforeach()
  set(files "")
  foreach(m IN LISTS modules)
    list(APPEND files "$<TARGET_FILE:${m}>")
  endforeach()
  add_custom_command(OUTPUT "${QUARVEL_MODULE_EXPORTS}"
    COMMAND python3 "${CMAKE_SOURCE_DIR}/scripts/module_symbols.py" "${QUARVEL_MODULE_EXPORTS}" ${libraries} -- ${files}
    DEPENDS ${modules} ${libraries} "${CMAKE_SOURCE_DIR}/scripts/module_symbols.py"
    COMMENT "Symbols the program's modules take from the executable" VERBATIM)
  add_custom_target(quarvel_module_symbols DEPENDS "${QUARVEL_MODULE_EXPORTS}")
endfunction()

# quarvel_loads_modules(<executable>): it pulls in and exports what the modules
# call, and is built after them.
function(quarvel_loads_modules target)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  target_link_options(${target} PRIVATE "LINKER:@${QUARVEL_MODULE_EXPORTS}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${QUARVEL_MODULE_EXPORTS}")
  add_dependencies(${target} quarvel_module_symbols)
endfunction()
