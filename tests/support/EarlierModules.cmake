# The collation module as earlier versions built it, made from the project's own history, so that
# the tests write a branch file as a till that still loads one does. Each is built only where the
# checkout holds that commit; the tests that need one say so and skip without it.
# EARLIER_MODULE_DEFINITIONS: BRANCH_EARLIER_MODULE_<commit>="<path>" for each one built.
set(EARLIER_MODULE_COMMITS 0fb081e 14ab6f8)
set(EARLIER_MODULE_FILES
  src/platform/db/ext/sqlsrvcoll.cpp src/platform/db/SqliteCollation.h
  src/platform/db/SqliteCollation.cpp src/platform/db/SqliteDateCollation.cpp
  src/platform/db/DbValue.h src/platform/db/DbValue.cpp src/platform/db/DateText.h
  src/platform/db/DateText.cpp)
set(EARLIER_MODULE_DEFINITIONS)
find_package(Git QUIET)
foreach(commit IN LISTS EARLIER_MODULE_COMMITS)
  if(NOT GIT_FOUND)
    break()
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_SOURCE_DIR} cat-file -e ${commit}^{commit}
                  RESULT_VARIABLE absent OUTPUT_QUIET ERROR_QUIET)
  if(absent)
    continue()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/earlier-modules/${commit})
  set(sources)
  foreach(f IN LISTS EARLIER_MODULE_FILES)
    get_filename_component(sub ${dir}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${sub})
    if(NOT EXISTS ${dir}/${f})
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_SOURCE_DIR} show ${commit}:${f}
                      OUTPUT_FILE ${dir}/${f})
    endif()
    if(f MATCHES "\\.cpp$")
      list(APPEND sources ${dir}/${f})
    endif()
  endforeach()
  add_library(sqlsrvcoll_${commit} MODULE ${sources})
  target_include_directories(sqlsrvcoll_${commit} PRIVATE ${dir}/src
    $<TARGET_PROPERTY:SQLite::SQLite3,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(sqlsrvcoll_${commit} PRIVATE Qt6::Core)
  target_link_options(sqlsrvcoll_${commit} PRIVATE -Wl,-Bsymbolic-functions)
  # Named as the module it was, each in a folder of its own.
  set_target_properties(sqlsrvcoll_${commit} PROPERTIES AUTOMOC OFF OUTPUT_NAME sqlsrvcoll
                        LIBRARY_OUTPUT_DIRECTORY ${dir})
  list(APPEND EARLIER_MODULE_DEFINITIONS
       "BRANCH_EARLIER_MODULE_${commit}=\"$<TARGET_FILE:sqlsrvcoll_${commit}>\"")
endforeach()
