# moc reads every header a header includes for the macros it might define,
# Qt's and the standard library's too: two seconds a header, nearly all of it
# in Qt's own headers. It is run through a wrapper (moc-own-headers.in) that
# passes it the project's include paths and, of Qt's, only the root and each
# module's global header (qglobal.h, qtwidgetsglobal.h, ...): the version,
# the system, the compiler and the configured features, which a header may
# test (QT_VERSION, QT_VERSION_CHECK, Q_OS_*, QT_CONFIG) and which moc must
# see as the compiler does, or it takes the other branch of such a test. The
# rest of Qt, declarations that moc never needs, stays unread, and a header
# takes a tenth of the time. Its moc output is the same as with every include
# path, but for the includes a few Qt headers ask moc to add to every output
# that read them (Q_MOC_INCLUDE: qtextdocument.h's <QtGui/qtextcursor.h>, in
# three of ours), which our moc output does not need.
#
# AUTOGEN runs moc again when its executable is newer than its output; the
# executable here is the wrapper, and a Qt upgrade installs its moc with the
# package's old file times. So the wrapper carries the real moc's checksum
# and is written again, at every build, when the checksum changes: the moc
# output of every header is then made again.
#
# Included, this file defines burnix_moc_own_headers() and burnix_automoc();
# run as a script (cmake -P), it writes the wrapper, as each build does
# through the target burnix_moc_identity.

function(_burnix_write_moc_wrapper template moc wrapper source_dir binary_dir)
  set(BURNIX_QT_MOC "${moc}")
  file(SHA256 "${moc}" BURNIX_MOC_SHA256)
  set(BURNIX_MOC_SOURCE_DIR "${source_dir}")
  set(BURNIX_MOC_BINARY_DIR "${binary_dir}")
  # Rewritten only when its text changes, so that an unchanged moc leaves
  # the moc outputs as they are.
  configure_file("${template}" "${wrapper}" @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  _burnix_write_moc_wrapper("${CMAKE_CURRENT_LIST_DIR}/moc-own-headers.in" "${BURNIX_QT_MOC}" "${BURNIX_MOC}"
    "${BURNIX_MOC_SOURCE_DIR}" "${BURNIX_MOC_BINARY_DIR}")
  return()
endif()

# Writes the wrapper of `moc` into the build folder, and sets BURNIX_MOC to
# its path.
function(burnix_moc_own_headers moc)
  set(wrapper "${CMAKE_BINARY_DIR}/moc-own-headers")
  _burnix_write_moc_wrapper("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/moc-own-headers.in" "${moc}" "${wrapper}"
    "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
  # Always run, and cheap (a checksum of moc); the wrapper is its byproduct,
  # so the moc steps rerun only when it was rewritten.
  add_custom_target(burnix_moc_identity
    COMMAND "${CMAKE_COMMAND}" "-DBURNIX_QT_MOC=${moc}" "-DBURNIX_MOC=${wrapper}"
            "-DBURNIX_MOC_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "-DBURNIX_MOC_BINARY_DIR=${CMAKE_BINARY_DIR}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    BYPRODUCTS "${wrapper}"
    COMMENT "Checking the moc that the moc wrapper runs"
    VERBATIM)
  set(BURNIX_MOC "${wrapper}" PARENT_SCOPE)
endfunction()

# Runs moc on the target's sources through the wrapper, after the check: a
# target's moc step waits for it under every generator.
function(burnix_automoc target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOMOC_EXECUTABLE "${BURNIX_MOC}")
  set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS burnix_moc_identity)
endfunction()
