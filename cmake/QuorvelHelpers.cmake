# Shared build settings: every target of ours compiles with the same warnings.
function(quorvel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion)
endfunction()

# quorvel_library(NAME SOURCES ... [DEPS ...]): one static library per source folder.
function(quorvel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  quorvel_warnings(${name})
  # Its folder under src/, for the include check (quorvel_write_library_map).
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY QUORVEL_LIBRARY_FOLDERS "${name}=${folder}")
endfunction()

# Writes <build>/quorvel-libraries.txt: per library of ours its folder under src/ and the
# libraries it links, as the build has them. scripts/check-includes reads it.
function(quorvel_write_library_map)
  get_property(entries GLOBAL PROPERTY QUORVEL_LIBRARY_FOLDERS)
  set(content "")
  foreach(entry ${entries})
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 folder)
    string(APPEND content
           "${name}\t${folder}\t$<JOIN:$<TARGET_PROPERTY:${name},LINK_LIBRARIES>,\t>\n")
  endforeach()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/quorvel-libraries.txt CONTENT "${content}")
endfunction()

# quorvel_test(NAME SOURCES ... [LIBS ...] [GUI] [LABELS ...]): one test executable per test file.
function(quorvel_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  quorvel_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set(env "QUORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUORVEL_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(ARG_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen" "QTWEBENGINE_DISABLE_SANDBOX=1"
         "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# Adds a subfolder only once it has code: lets subsystems arrive one at a time.
macro(quorvel_optional_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endmacro()
