# Read by cpack (CPACK_PROJECT_CONFIG_FILE, through the file the build
# generates beside CPackConfig.cmake) before it builds the Debian package:
# fills the Depends field.
#
# dpkg-shlibdeps looks at the program and the password helper only. The
# LibreOffice plug-in is left out on purpose: the program loads it on first
# use and the export falls back when LibreOffice is missing, so LibreOffice's
# libraries are no hard dependency (libreoffice-calc is a Recommends).
# CPack's own CPACK_DEBIAN_PACKAGE_SHLIBDEPS cannot leave a file out, hence
# this. The generated file sets:
#   AMV_DEB_ELF_FILES         the executables to look at
#   AMV_DEB_DEPENDS_EXTRA     what they need at run time without linking it
#   AMV_DEB_DEPENDS_FALLBACK  the libraries they link, unversioned, used
#                             when dpkg-shlibdeps is missing or fails
#   AMV_DEB_WORK_DIR          a scratch folder for dpkg-shlibdeps

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

# The shared-library dependencies of AMV_DEB_ELF_FILES, versioned, or ""
# when dpkg-shlibdeps cannot say.
function(amv_dependencias_das_bibliotecas resultado)
  set(${resultado} "" PARENT_SCOPE)
  find_program(AMV_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT AMV_DPKG_SHLIBDEPS)
    message(STATUS "dpkg-shlibdeps not found: unversioned Depends")
    return()
  endif()
  # dpkg-shlibdeps wants to run in a source package: an empty debian/control.
  file(MAKE_DIRECTORY "${AMV_DEB_WORK_DIR}/debian")
  file(TOUCH "${AMV_DEB_WORK_DIR}/debian/control")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C "${AMV_DPKG_SHLIBDEPS}" -O ${AMV_DEB_ELF_FILES}
    WORKING_DIRECTORY "${AMV_DEB_WORK_DIR}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE saida ERROR_VARIABLE erros)
  file(REMOVE_RECURSE "${AMV_DEB_WORK_DIR}")
  if(NOT rc EQUAL 0 OR NOT saida MATCHES "shlibs:Depends=([^\n]+)")
    message(STATUS "dpkg-shlibdeps failed (${erros}): unversioned Depends")
    return()
  endif()
  set(${resultado} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

amv_dependencias_das_bibliotecas(amv_bibliotecas)
if(amv_bibliotecas STREQUAL "")
  set(amv_bibliotecas "${AMV_DEB_DEPENDS_FALLBACK}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${amv_bibliotecas}, ${AMV_DEB_DEPENDS_EXTRA}")
