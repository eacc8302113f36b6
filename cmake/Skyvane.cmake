# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
# A program of the program folder looks for our own libraries beside itself
# ($ORIGIN) and nowhere else, in the build as installed.
function(skyvane_program_folder_runpath target)
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
endfunction()

function(skyvane_add_subdirs)
  file(GLOB _dirs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _dirs)
  foreach(dir ${_dirs})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# skyvane_add_view_library(<name> QT <Qt components> SOURCES ... LIBS ...)
# A static library of Qt views in the calling folder: its sources, the Qt
# components it links besides LIBS, the shared precompiled Qt header. Nothing
# in the engine-only builds.
function(skyvane_add_view_library name)
  cmake_parse_arguments(L "" "" "QT;SOURCES;LIBS" ${ARGN})
  if(SKYVANE_ENGINE_ONLY)
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS ${L_QT})
  list(TRANSFORM L_QT PREPEND "Qt6::")
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_LIBS} ${L_QT})
  target_precompile_headers(${name} REUSE_FROM skyvane_ui)
endfunction()

# skyvane_add_ids([STRINGS <.def>...] [COMMANDS <.def>...])
# A folder's own message texts (SKYVANE_STRING lines) and command ids
# (SKYVANE_COMMAND lines): they join the string table and the generated id
# headers beside resources/strings and resources/ids (model/CMakeLists.txt),
# so a view folder carries its names without editing the central tables; a
# number or a name that another table already has still stops the build.
function(skyvane_add_ids)
  cmake_parse_arguments(I "" "" "STRINGS;COMMANDS" ${ARGN})
  list(TRANSFORM I_STRINGS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  list(TRANSFORM I_COMMANDS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_property(TARGET skyvane_model APPEND PROPERTY SKYVANE_STRING_FILES ${I_STRINGS})
  set_property(TARGET skyvane_model APPEND PROPERTY SKYVANE_COMMAND_FILES ${I_COMMANDS})
endfunction()

# A test program of several files compiles them in batches of eight, each batch
# one unit: most of a test file's compile time is parsing the Qt and program
# headers it shares with its neighbours. Files listed as SEPARATE (helpers of
# file scope named like a neighbour's) compile on their own.
option(SKYVANE_UNITY_TESTS "Compile the files of a test program in batches" ON)
function(skyvane_batch_test_units name)
  get_target_property(_sources ${name} SOURCES)
  list(LENGTH _sources _count)
  if(SKYVANE_UNITY_TESTS AND _count GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# skyvane_add_gtest(<name> SOURCES ... LIBS ... [LABELS <one label>] [ENV ...] [QT_PCH]
#                   [SEPARATE <file>...])
# One GoogleTest executable whose cases CTest discovers one by one. QT_PCH: a
# program that reaches Qt only through a library still takes the Qt tests'
# precompiled header (Qt makes it position-independent, -fPIC, which the engine
# tests' header was not made with).
function(skyvane_add_gtest name)
  cmake_parse_arguments(T "QT_PCH" "" "SOURCES;LIBS;LABELS;ENV;SEPARATE" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  skyvane_batch_test_units(${name})
  if(T_SEPARATE)
    set_source_files_properties(${T_SEPARATE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  if("Qt6::Test" IN_LIST T_LIBS AND TARGET skyvane_qt_test)
    list(TRANSFORM T_LIBS REPLACE "^Qt6::Test$" skyvane_qt_test)
    target_precompile_headers(${name} REUSE_FROM skyvane_test_pch)
  elseif(T_QT_PCH AND TARGET skyvane_test_pch)
    target_precompile_headers(${name} REUSE_FROM skyvane_test_pch)
  elseif(TARGET skyvane_engine_test_pch)
    target_precompile_headers(${name} REUSE_FROM skyvane_engine_test_pch)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # SKYVANE_SOURCE_DIR, SKYVANE_TEST_DATA_DIR and SKYVANE_BINARY_DIR (TestPaths.h).
  target_link_libraries(${name} PRIVATE skyvane_test_paths)
  # Discovered tests cannot carry a list of labels (the discovery script splits
  # it into separate properties), so each test has exactly one label.
  list(LENGTH T_LABELS _label_count)
  if(_label_count GREATER 1)
    message(FATAL_ERROR "${name}: give a test one label, not ${T_LABELS}")
  endif()
  set(_props LABELS "${T_LABELS}")
  if(T_ENV)
    list(APPEND _props ENVIRONMENT "${T_ENV}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${_props})
  if(T_LABELS STREQUAL "threads")
    add_dependencies(skyvane_threads_tests ${name})
  endif()
endfunction()

# skyvane_add_pytest(<name> <script> [args...]): a Python check run with Debian's interpreter,
# which sees the python3-* oracle packages.
function(skyvane_add_pytest name script)
  add_test(NAME ${name} COMMAND ${SKYVANE_PYTHON} ${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS python)
endfunction()

# skyvane_add_test_folder(PREFIX <prefix> LIBS ... [INCLUDES ...] [DEPENDS ...]
#                         [LABEL <label>] [THREADS <name>...])
# Every test_<name>.cpp of the calling folder becomes the executable
# <prefix>_test_<name>. Tests are labelled LABEL (default "engine"); files named
# test_*_stress.cpp, and those listed under THREADS, are labelled "threads" so
# that they also run under ThreadSanitizer.
function(skyvane_add_test_folder)
  cmake_parse_arguments(F "" "PREFIX;LABEL" "LIBS;INCLUDES;DEPENDS;THREADS" ${ARGN})
  if(NOT F_LABEL)
    set(F_LABEL engine)
  endif()
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(src ${_sources})
    get_filename_component(name ${src} NAME_WE)
    set(label ${F_LABEL})
    if(name MATCHES "_stress$" OR name IN_LIST F_THREADS)
      set(label threads)
    endif()
    set(target ${F_PREFIX}_${name})
    skyvane_add_gtest(${target} SOURCES ${src} LIBS ${F_LIBS} LABELS ${label})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${F_INCLUDES})
    if(F_DEPENDS)
      add_dependencies(${target} ${F_DEPENDS})
    endif()
  endforeach()
endfunction()
