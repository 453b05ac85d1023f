# The layers of the source tree as CMake targets, each able to include only
# the headers of the layers it uses.
#
# Every layer gets an include root of its own under build/layers/, holding
# symbolic links to its headers only: the root of `platform` links
# platform/*.h and platform/console/, not platform/linux/, which is the root
# of `platform_linux`. A target that does not name a layer in USES has no
# path to that layer's headers, so `#include "platform/linux/..."` in
# upload/ is a compile error.
#
# The adapters' setting parsers know no operating system: they sit in their
# adapter's folder (platform/linux/ADAPTER/*_options.*) but form the layer
# `adapter_options`, whose root links only those headers, so such a parser
# that includes an OS header of platform/linux/ fails to compile.

set(LPTSEND_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)

# The include root of each layer: what `#include "<folder>/..."` reaches.
function(lptsend_layer_root layer)
  set(root ${LPTSEND_LAYER_ROOTS}/${layer})
  if(layer STREQUAL "platform")
    file(MAKE_DIRECTORY ${root}/platform)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.h)
    foreach(header ${headers})
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${root}/platform/${name} SYMBOLIC)
    endforeach()
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/platform/console ${root}/platform/console SYMBOLIC)
  elseif(layer STREQUAL "adapter_options")
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/linux/*/*_options.h)
    foreach(header ${headers})
      file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${header})
      get_filename_component(folder ${root}/${name} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${header} ${root}/${name} SYMBOLIC)
    endforeach()
  elseif(layer STREQUAL "platform_linux")
    file(MAKE_DIRECTORY ${root}/platform)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/platform/linux ${root}/platform/linux SYMBOLIC)
  else()
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${root}/${layer} SYMBOLIC)
  endif()
endfunction()

# lptsend_sees(TARGET SCOPE LAYER...): TARGET may include those layers' headers.
function(lptsend_sees target scope)
  foreach(layer ${ARGN})
    # Made afresh once every configure run, so that a header added to
    # platform/ is linked into an existing build tree too.
    get_property(made GLOBAL PROPERTY LPTSEND_LAYER_ROOT_${layer})
    if(NOT made)
      lptsend_layer_root(${layer})
      set_property(GLOBAL PROPERTY LPTSEND_LAYER_ROOT_${layer} TRUE)
    endif()
    target_include_directories(${target} ${scope} ${LPTSEND_LAYER_ROOTS}/${layer})
  endforeach()
endfunction()

# lptsend_layer(NAME SOURCES GLOB... [EXCLUDE GLOB...] USES LAYER... [LINKS TARGET...]):
# the static library lptsend_NAME of the sources the globs find but the
# files EXCLUDE finds (paths from the source root: the build's choice
# between two files, another layer's files in the same folders), seeing the headers of the layers in USES (its own
# among them) and linking LINKS.
function(lptsend_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "SOURCES;EXCLUDE;USES;LINKS")
  set(globs "")
  foreach(pattern ${LAYER_SOURCES})
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${pattern})
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  foreach(pattern ${LAYER_EXCLUDE})
    file(GLOB excluded CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${pattern})
    if(excluded)
      list(REMOVE_ITEM sources ${excluded})
    endif()
  endforeach()
  add_library(lptsend_${name} STATIC ${sources})
  lptsend_sees(lptsend_${name} PRIVATE ${LAYER_USES})
  if(LAYER_LINKS)
    target_link_libraries(lptsend_${name} PUBLIC ${LAYER_LINKS})
  endif()
endfunction()

# Every layer's root, for the tests, benchmarks and fuzzers, which may look
# at any of them.
set(LPTSEND_ALL_LAYERS platform adapter_options platform_linux device link upload program)

# lptsend_layer_check(NAME LAYER SOURCE WILL_FAIL): a test that compiles
# SOURCE with exactly the include paths of layer LAYER; with WILL_FAIL the
# compile must fail because a header is not found (an include across the
# graph; a compile that fails for another reason fails the test), else it
# must succeed.
function(lptsend_layer_check name layer source will_fail)
  add_test(NAME ${name}
           COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only
                   "-I$<JOIN:$<TARGET_PROPERTY:lptsend_${layer},INCLUDE_DIRECTORIES>,;-I>"
                   ${CMAKE_SOURCE_DIR}/cmake/layer_check/${source}
           COMMAND_EXPAND_LISTS)
  if(will_fail)
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION
                         "No such file or directory|file not found")
  endif()
endfunction()
