# Writes the build's include/vek/Revision.h: the source revision the build comes from, and the
# version with it ("1.1.0 (716abe5)"). Run at configure time and again at every build, so that a
# new HEAD reaches the DLL and vekinfo without a new configuration; the header is rewritten only
# when its text changes, so an unchanged HEAD rebuilds nothing.
#   cmake -DSOURCE=<tree> -DGIT=<git or empty> -DVERSION=<x.y.z> -DOUT=<header> -P Revision.cmake
cmake_minimum_required(VERSION 3.25)
set(revision "")
if(GIT)
  execute_process(COMMAND "${GIT}" -C "${SOURCE}" rev-parse --short HEAD
                  OUTPUT_VARIABLE revision RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    set(revision "")
  endif()
endif()
# Outside a checkout (a source archive, no git, a tree git refuses to read) the revision is unknown.
if(NOT revision MATCHES "^[0-9a-f]+$")
  set(revision "unknown")
endif()
file(CONFIGURE OUTPUT "${OUT}" CONTENT [[
/* Written by cmake/Revision.cmake at every build: the source revision of this build. */
#ifndef VEK_REVISION_H
#define VEK_REVISION_H
#define VEK_REVISION "@revision@"
#define VEK_VERSION_WITH_REVISION "@VERSION@ (@revision@)"
#endif
]] @ONLY)
