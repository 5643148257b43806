# Installs the build into a fresh prefix and checks that the two programs,
# the help page, the icon, the menu entry, the metainfo and the man page are
# in place, and that the desktop's validators accept the menu entry and the
# metainfo. Run as: cmake -DBUILD_DIR=... -DPREFIX=... -P InstallCheck.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()

set(id example.quillmark.Reelshift)
set(expected
  bin/reelshift
  bin/reelshift-cli
  share/reelshift/help/index.html
  share/applications/${id}.desktop
  share/metainfo/${id}.metainfo.xml
  share/icons/hicolor/scalable/apps/${id}.svg
  share/icons/hicolor/16x16/apps/${id}.png
  share/icons/hicolor/48x48/apps/${id}.png
  share/icons/hicolor/256x256/apps/${id}.png
  share/man/man1/reelshift-cli.1)
foreach(file ${expected})
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The installed programs run.
execute_process(COMMAND ${PREFIX}/bin/reelshift-cli formats RESULT_VARIABLE failed OUTPUT_QUIET)
if(NOT failed EQUAL 0)
  message(FATAL_ERROR "the installed reelshift-cli did not run: ${failed}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                        ${PREFIX}/bin/reelshift --help
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_QUIET)
if(NOT failed EQUAL 0 OR NOT said MATCHES "quit-after")
  message(FATAL_ERROR "the installed reelshift did not run: ${failed}")
endif()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(NOT DESKTOP_FILE_VALIDATE OR NOT APPSTREAMCLI)
  message(FATAL_ERROR "desktop-file-validate and appstreamcli are needed (scripts/setup)")
endif()
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/share/applications/${id}.desktop
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT failed EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${failed}\n${said}")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net
                        ${PREFIX}/share/metainfo/${id}.metainfo.xml
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT failed EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${failed}\n${said}")
endif()
file(REMOVE_RECURSE ${PREFIX})
