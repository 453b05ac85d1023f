# lptsend_library_option(NAME MODULE DESCRIPTION)
#
# An adapter that needs a library found by pkg-config is built as the
# setting NAME says (a cache string):
#   AUTO  with the library when pkg-config finds MODULE (the default)
#   ON    with it: a configure error when it is not found
#   OFF   without it, not looked for
# A static build (LPTSEND_STATIC) links no such library: AUTO is OFF
# there and ON is a configure error.
#
# Sets, in the caller's scope, NAME_ENABLED (TRUE or FALSE) and, when it is
# TRUE, NAME_TARGET: the imported target to link (PkgConfig::NAME_LIB).
# Another adapter's library is one more call, e.g.
#   lptsend_library_option(LPTSEND_FOO libfoo "The foo adapter on libfoo")
include_guard(GLOBAL)

function(lptsend_library_option name module description)
  set(${name} AUTO CACHE STRING "${description}: AUTO, ON or OFF")
  set_property(CACHE ${name} PROPERTY STRINGS AUTO ON OFF)
  string(TOUPPER "${${name}}" wanted)
  if(wanted MATCHES "^(ON|YES|TRUE|Y|1)$")
    set(wanted ON)
  elseif(wanted MATCHES "^(OFF|NO|FALSE|N|0)$")
    set(wanted OFF)
  elseif(NOT wanted STREQUAL "AUTO")
    message(FATAL_ERROR "${name}=${${name}}: give AUTO, ON or OFF")
  endif()
  if(wanted STREQUAL "ON" AND LPTSEND_STATIC)
    message(FATAL_ERROR "${name}=ON with LPTSEND_STATIC=ON: a static build links no ${module}. "
                        "Configure with -D${name}=OFF (or AUTO) for a static build.")
  endif()

  set(enabled FALSE)
  if(NOT wanted STREQUAL "OFF" AND NOT LPTSEND_STATIC)
    find_package(PkgConfig)
    if(PKG_CONFIG_FOUND)
      pkg_check_modules(${name}_LIB IMPORTED_TARGET GLOBAL ${module})
    endif()
    if(${name}_LIB_FOUND)
      set(enabled TRUE)
    elseif(wanted STREQUAL "ON")
      message(FATAL_ERROR "${name}=ON, but pkg-config finds no ${module}. Install its "
                          "development package (scripts/deps.sh lists it), or configure with "
                          "-D${name}=AUTO or OFF to build without it.")
    endif()
  endif()
  message(STATUS "${description}: ${enabled} (${name}=${${name}})")
  set(${name}_ENABLED ${enabled} PARENT_SCOPE)
  if(enabled)
    set(${name}_TARGET PkgConfig::${name}_LIB PARENT_SCOPE)
  endif()
endfunction()
