# Read by cpack before each generator runs the install scripts.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(ENV{SKYVANE_CPACK_PACKAGE} "${CPACK_PACKAGE_NAME}")
endif()
