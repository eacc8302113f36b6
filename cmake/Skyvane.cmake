# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
# A program of the program folder looks for our own libraries beside itself
# ($ORIGIN) and nowhere else, in the build as installed.
function(skyvane_program_folder_runpath target)
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
endfunction()

# skyvane_install_in_program_folder(<target> [<subfolder>]): installs a program
# or module of the build into the installed program folder (or a folder below
# it), and makes it part of skyvane_install_parts.
# skyvane_install_parts_include(<target>...): targets that make what an
# install(DIRECTORY) beside them copies from the build.
# skyvane_install_parts depends on everything `cmake --install` copies from the
# build: a test program that installs the build depends on it, so that building
# that program alone is enough for the install to find every file.
function(skyvane_install_in_program_folder target)
  set(_destination ${SKYVANE_INSTALL_PROGRAM_DIR})
  if(ARGC GREATER 1)
    set(_destination ${_destination}/${ARGV1})
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${_destination} LIBRARY DESTINATION ${_destination})
  add_dependencies(skyvane_install_parts ${target})
endfunction()

function(skyvane_install_parts_include)
  foreach(target ${ARGN})
    if(TARGET ${target})
      add_dependencies(skyvane_install_parts ${target})
    endif()
  endforeach()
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

# skyvane_compile_alone(<file>...): sources that stay out of the batches of
# eight (SKYVANE_UNITY), because their file-scope helpers are named like a
# neighbour's.
function(skyvane_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# skyvane_add_gtest(<name> SOURCES ... LIBS ... [LABELS <one label>] [ENV ...]
#                   [SEPARATE <file>...])
# One GoogleTest executable whose cases CTest discovers one by one. The Qt test
# programs compile without a precompiled header: GCC's header of Qt and
# GoogleTest made their batches a third slower, not faster. The others take the
# engine tests' header, with the -fPIC it was made with, whether or not they
# reach Qt through a library.
function(skyvane_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV;SEPARATE" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_SEPARATE)
    skyvane_compile_alone(${T_SEPARATE})
  endif()
  if("Qt6::Test" IN_LIST T_LIBS AND TARGET skyvane_qt_test)
    list(TRANSFORM T_LIBS REPLACE "^Qt6::Test$" skyvane_qt_test)
  elseif(TARGET skyvane_engine_test_pch)
    target_precompile_headers(${name} REUSE_FROM skyvane_engine_test_pch)
    target_compile_options(${name} PRIVATE -fPIC)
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

# skyvane_test_reads(<program> <target>...): what a test program reads or runs
# from the build's program folder (bin/: the shipped data, the SPICE kernels,
# the reference data, the help pages, helper programs), made by the targets
# given, so that building the program alone makes them too. Targets this build
# leaves out (the engine-only builds) are skipped.
function(skyvane_test_reads program)
  foreach(target ${ARGN})
    if(TARGET ${target})
      add_dependencies(${program} ${target})
    endif()
  endforeach()
endfunction()

# skyvane_add_test(<name> <command> [args...]): a test whose command is not a
# program of the build (xvfb-run, an interpreter), run through the tests'
# launcher as the programs of the build are (SKYVANE_TEST_LAUNCHER).
function(skyvane_add_test name)
  add_test(NAME ${name} COMMAND ${SKYVANE_TEST_LAUNCHER} ${ARGN})
  # Its properties are set after this call: look at them once the folder is read.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _skyvane_schedule_test [[${name}]])")
endfunction()

# CTest starts the tests of the highest COST first. A clean clone has no times
# of an earlier run, so every test costs the same and they start in the order
# they were added: the tests that share the virtual X display (RESOURCE_LOCK
# xvfb) run one after another for minutes, and those given a long TIMEOUT run
# for minutes each; started last, they would hold up the end of the run while
# the other cores idle. They start first.
function(_skyvane_schedule_test name)
  get_test_property(${name} RESOURCE_LOCK _locks)
  get_test_property(${name} TIMEOUT _timeout)
  if("xvfb" IN_LIST _locks OR (_timeout AND _timeout GREATER 300))
    set_tests_properties(${name} PROPERTIES COST 1000)
  endif()
endfunction()

# skyvane_add_pytest(<name> <script> [args...]): a Python check run with Debian's interpreter,
# which sees the python3-* oracle packages.
function(skyvane_add_pytest name script)
  skyvane_add_test(${name} ${SKYVANE_PYTHON} ${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS python)
endfunction()

# skyvane_add_test_folder(LIBS ... [INCLUDES ...] [DEPENDS ...] [LABEL <label>]
#                         [THREADS <name>...] [SEPARATE <name>...] [PROGRAMS <name>...])
# The test_<name>.cpp files of the calling folder become one program,
# <folder>_tests, where <folder> is the folder's path under tests/ with "_" for
# "/"; its tests are labelled LABEL (default "engine"). Files named
# test_*_stress.cpp, and those listed under THREADS, form <folder>_threads_tests,
# labelled "threads", which also runs under ThreadSanitizer. SEPARATE names files
# that compile alone; PROGRAMS names files that need a program of their own,
# <folder>_<name> (what their neighbours link or set up must not reach them).
# SKYVANE_TEST_PROGRAMS in the caller's scope lists the programs made.
function(skyvane_add_test_folder)
  cmake_parse_arguments(F "" "LABEL" "LIBS;INCLUDES;DEPENDS;THREADS;SEPARATE;PROGRAMS" ${ARGN})
  if(NOT F_LABEL)
    set(F_LABEL engine)
  endif()
  list(TRANSFORM F_SEPARATE APPEND .cpp)
  file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" _folder "${_folder}")
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  set(_plain)
  set(_threads)
  set(_made)
  foreach(src ${_sources})
    get_filename_component(name ${src} NAME_WE)
    if(name IN_LIST F_PROGRAMS)
      _skyvane_folder_program(${_folder}_${name} ${F_LABEL} ${src})
    elseif(name MATCHES "_stress$" OR name IN_LIST F_THREADS)
      list(APPEND _threads ${src})
    else()
      list(APPEND _plain ${src})
    endif()
  endforeach()
  if(_plain)
    _skyvane_folder_program(${_folder}_tests ${F_LABEL} ${_plain})
  endif()
  if(_threads)
    _skyvane_folder_program(${_folder}_threads_tests threads ${_threads})
  endif()
  set(SKYVANE_TEST_PROGRAMS ${_made} PARENT_SCOPE)
endfunction()

# One program of skyvane_add_test_folder, which holds the F_ arguments and _made.
function(_skyvane_folder_program target label)
  skyvane_add_gtest(${target} SOURCES ${ARGN} LIBS ${F_LIBS} LABELS ${label} SEPARATE ${F_SEPARATE})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${F_INCLUDES})
  if(F_DEPENDS)
    add_dependencies(${target} ${F_DEPENDS})
  endif()
  set(_made ${_made} ${target} PARENT_SCOPE)
endfunction()
