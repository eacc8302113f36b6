# The last install step, included by cmake_install.cmake with
# SKYVANE_MANIFEST_PROGRAM_DIR (lib/skyvane) and SKYVANE_MANIFEST_DOC_DIR
# (share/doc/skyvane) set. A prefix install registers
# the installed plug-ins and the helper through their own switches (the
# system's settings as root, else the user's); a staged install (DESTDIR, which
# the package build uses) registers nothing: the package's postinst does.
# Then it writes <program folder>/install-manifest.txt, which skyvane-uninstall
# reads:
#
#   Skyvane install manifest 1
#   prefix <absolute prefix>
#   package skyvane                        (the Debian package only)
#   registration <system|user> <group> <path relative to the prefix>
#                                          (in the package: what postinst registers)
#   dir <program folder or one of its folders, or the documentation folder>
#   file <path> | link <path>              (every installed file and link)
#   end <number of lines between the prefix line and this one>
#
# Paths are relative to the prefix; a line holds one path to its end.

set(_prefix "${CMAKE_INSTALL_PREFIX}")
get_filename_component(_prefix "${_prefix}" ABSOLUTE)
# The prefix with one closing slash, also for the root.
set(_base "${_prefix}/")
if(_prefix STREQUAL "/")
  set(_base "/")
endif()
set(_stage "$ENV{DESTDIR}")
set(_dir "${SKYVANE_MANIFEST_PROGRAM_DIR}")
set(_package "$ENV{SKYVANE_CPACK_PACKAGE}")
set(_lines "")

# Registration.
if(NOT _package STREQUAL "")
  # The package's postinst makes these, its prerm takes them away.
  list(APPEND _lines "registration system RotorControls ${_dir}/plugins/rotor"
                     "registration system Chronolink ${_dir}/chronolink")
elseif(NOT _stage STREQUAL "")
  message(STATUS "Not registering the plug-ins and the helper: DESTDIR is set (a package registers them when installed)")
else()
  execute_process(COMMAND id -u OUTPUT_VARIABLE _uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_uid STREQUAL "0")
    set(_scope system)
    set(_user_switch "")
  else()
    set(_scope user)
    set(_user_switch --user)
  endif()
  # Registers through the installed tool, which runs the plug-ins' and the
  # helper's own switches and says on standard error when it takes over a
  # registration another installation held; the manifest records what succeeded.
  function(_skyvane_register what group path)
    execute_process(COMMAND "${_prefix}/${_dir}/skyvane-regplugin" ${_user_switch} ${ARGN}
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
    string(STRIP "${err}" err)
    if(rc EQUAL 0)
      set(_lines ${_lines} "registration ${_scope} ${group} ${path}" PARENT_SCOPE)
      message(STATUS "Registered ${what} ${path} (${_scope})")
      # The tool's notes (a registration taken over), each on a line of its own.
      if(NOT err STREQUAL "")
        message(NOTICE "${err}")
      endif()
    else()
      message(WARNING "${what} ${path} could not be registered (${rc}): ${err}")
    endif()
  endfunction()
  _skyvane_register("the rotor plug-ins in" RotorControls ${_dir}/plugins/rotor "${_prefix}/${_dir}/plugins/rotor")
  _skyvane_register("the time server" Chronolink ${_dir}/chronolink --server "${_prefix}/${_dir}/chronolink")
endif()

# Every file and link installed so far, relative to the prefix; the program's
# folders are those that hold them under the program folder.
set(_manifest_path "${_base}${_dir}/install-manifest.txt")
set(_entries "")
set(_dirs "${_dir}")
# The package's documentation folder (the licences), the one folder of the
# program's own outside the program folder.
set(_doc_dir "${SKYVANE_MANIFEST_DOC_DIR}")
list(REMOVE_DUPLICATES CMAKE_INSTALL_MANIFEST_FILES)
foreach(_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  if(_file STREQUAL _manifest_path)
    continue()
  endif()
  string(LENGTH "${_base}" _length)
  string(SUBSTRING "${_file}" 0 ${_length} _head)
  if(NOT _head STREQUAL _base)
    message(FATAL_ERROR "Installed outside the prefix ${_prefix}: ${_file}")
  endif()
  string(SUBSTRING "${_file}" ${_length} -1 _relative)
  if(_relative MATCHES "\n")
    message(FATAL_ERROR "An installed path holds a line break: ${_file}")
  endif()
  if(IS_SYMLINK "${_stage}${_file}")
    list(APPEND _entries "link ${_relative}")
  else()
    list(APPEND _entries "file ${_relative}")
  endif()
  string(FIND "${_relative}" "${_dir}/" _at)
  if(_relative MATCHES "^${_doc_dir}/")
    list(APPEND _dirs "${_doc_dir}")
  elseif(_at EQUAL 0)
    get_filename_component(_parent "${_relative}" DIRECTORY)
    while(NOT _parent STREQUAL _dir)
      list(APPEND _dirs "${_parent}")
      get_filename_component(_parent "${_parent}" DIRECTORY)
    endwhile()
  endif()
endforeach()
list(REMOVE_DUPLICATES _dirs)
list(SORT _dirs)
list(SORT _entries)
foreach(_d IN LISTS _dirs)
  list(APPEND _lines "dir ${_d}")
endforeach()
list(APPEND _lines ${_entries})
if(NOT _package STREQUAL "")
  list(PREPEND _lines "package ${_package}")
endif()
list(LENGTH _lines _count)

set(_text "Skyvane install manifest 1\nprefix ${_prefix}\n")
foreach(_line IN LISTS _lines)
  string(APPEND _text "${_line}\n")
endforeach()
string(APPEND _text "end ${_count}\n")
file(WRITE "${_stage}${_manifest_path}" "${_text}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_manifest_path}")
message(STATUS "Installing: ${_stage}${_manifest_path}")
