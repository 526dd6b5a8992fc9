# SPDX-License-Identifier: MIT
# Starts tabulink without parameters under several platform settings. Where no window can open it
# must write its one line to standard error and exit with 1 (not abort inside Qt), which it is
# given a minute to do (a bound for a hang only); where one can, it runs its event loop, so it is
# still running when a limit of 3 seconds ends it (a slower machine only makes that more certain).
#   cmake -DTABULINK=path/to/tabulink -DWORK=scratch/folder -P no_display_test.cmake

set(message "tabulink: cannot open a window (no display); 'tabulink --help' shows the command line")
file(REMOVE_RECURSE "${WORK}")
# An empty runtime folder: no Wayland compositor's socket in it.
file(MAKE_DIRECTORY "${WORK}/runtime")
set(failures 0)

# "-" leaves a variable unset.
function(check name expect display wayland_display platform)
  foreach(variable DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE)
    unset(ENV{${variable}})
  endforeach()
  set(ENV{XDG_RUNTIME_DIR} "${WORK}/runtime")
  if(NOT display STREQUAL "-")
    set(ENV{DISPLAY} "${display}")
  endif()
  if(NOT wayland_display STREQUAL "-")
    set(ENV{WAYLAND_DISPLAY} "${wayland_display}")
  endif()
  if(NOT platform STREQUAL "-")
    set(ENV{QT_QPA_PLATFORM} "${platform}")
  endif()
  if(expect STREQUAL "refused")
    set(limit 60)
  else()
    set(limit 3)
  endif()
  execute_process(COMMAND "${TABULINK}" WORKING_DIRECTORY "${WORK}" TIMEOUT ${limit}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect STREQUAL "refused")
    if(NOT status STREQUAL "1" OR NOT err STREQUAL "${message}\n" OR NOT out STREQUAL "")
      message(SEND_ERROR "${name}: status '${status}', stdout '${out}', stderr '${err}'")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(NOT status MATCHES "timeout")
    message(SEND_ERROR "${name}: ended with status '${status}' and stderr '${err}'")
    math(EXPR failures "${failures} + 1")
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

check("no display, no platform chosen" refused - - -)
check("X11 chosen, no display" refused - - xcb)
check("a display that nobody serves" refused ":31999" - -)
check("Wayland chosen, no compositor" refused - wayland-9 wayland)
check("a list of platforms, none able" refused - - "xcb;wayland:option")
check("offscreen counts as able" runs - - offscreen)
check("a list with an able platform" runs - - "xcb;offscreen")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
