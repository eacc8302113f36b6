# skyvane_install_command_link(<name>): <prefix>/bin/<name> as a relative link
# to the program folder's <name>, so that it holds under any prefix. The link
# joins the install's list of files, which the install manifest is made from.
function(skyvane_install_command_link name)
  install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    file(CREATE_LINK ../${SKYVANE_INSTALL_PROGRAM_DIR}/${name} \"\${_bin}/${name}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/bin/${name}\")
    message(STATUS \"Installing: \${_bin}/${name} -> ../${SKYVANE_INSTALL_PROGRAM_DIR}/${name}\")")
endfunction()
