# Installs into a scratch prefix and checks that the programs, the desktop files and the
# manuals arrive.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f bin/quorvia bin/quorvia-cli share/applications/quorvia.desktop
          share/mime/packages/quorvia.xml share/icons/hicolor/scalable/apps/quorvia.svg
          share/doc/quorvia/manual.html share/man/man1/quorvia.1.gz share/man/man1/quorvia-cli.1.gz
          share/doc/quorvia/copyright share/doc/quorvia/changelog.Debian.gz
          share/bash-completion/completions/quorvia-cli)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
file(READ "${PREFIX}/share/mime/packages/quorvia.xml" mime)
if(NOT mime MATCHES "pattern=\"\\*\\.quor\"")
  message(FATAL_ERROR "the MIME type does not cover *.quor")
endif()
file(READ "${PREFIX}/share/applications/quorvia.desktop" desktop)
if(NOT desktop MATCHES "MimeType=application/x-quorvia-session;")
  message(FATAL_ERROR "the desktop entry does not open session files")
endif()
